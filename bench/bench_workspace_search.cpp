// The module workspace's list work on a 5,000-item register: preparing the loaded items
// (newest first over the date keys, texts for the search), and what every keystroke in the
// search field runs: filter, the selectable ids, and the tiles of the first page.

#include "screens/workspace/feature_list_rules.h"
#include "screens/workspace/feature_registers.h"

#include <QTest>

using namespace qb;

class BenchWorkspaceSearch : public QObject
{
    Q_OBJECT

    static constexpr int kItems = 5'000;
    std::vector<Json> items;

    static std::vector<Json> makeItems()
    {
        const char *const names[] = {"Aarav", "Ananya", "Kabir", "Diya", "Ishita", "Vihaan", "Meera", "Arjun"};
        const char *const reasons[] = {"Dental appointment", "Family function", "Fever since morning", "Eye check-up",
                                       "Sports trials", "Festival at home"};
        std::vector<Json> list;
        list.reserve(kItems);
        for (int i = 0; i < kItems; ++i) {
            Json item = Json::object();
            item["id"] = i + 1;
            item["student_name"] = std::string(names[i % 8]) + " " + std::to_string(i);
            item["parent_name"] = "Parent " + std::to_string(i);
            item["pickup_person"] = std::string(names[(i + 3) % 8]) + " Sharma";
            item["pickup_person_phone"] = "98" + std::to_string(10000000 + i);
            item["relation"] = i % 2 ? "mother" : "father";
            item["class_name"] = "Class " + std::to_string(i % 12 + 1);
            item["section"] = std::string(1, char('A' + i % 4));
            item["reason"] = reasons[i % 6];
            item["status"] = i % 3 ? "approved" : "pending";
            item["verification_code"] = std::to_string(100000 + i * 7 % 900000);
            item["created_at"] = QDateTime(QDate(2025, 1, 1), QTime(8, 0)).addSecs(qint64(i) * 3571).toString(Qt::ISODate).toStdString();
            list.push_back(std::move(item));
        }
        return list;
    }

    // One keystroke: filter, ids of the matches, titles and subtitles of the first page.
    static int keystroke(const featureList::Register &reg, const FeatureScreenConfig &config, const QString &typed)
    {
        const std::vector<int> matches = reg.matches(featureList::queryOf(typed));
        const QSet<QString> selectable = reg.idsOf(matches);
        const int shown = featureList::shownCount(1, int(matches.size()));
        int length = int(selectable.size());
        for (int i = 0; i < shown; ++i) {
            const Json &item = reg.item(matches[size_t(i)]);
            length += int(config.titleOf(item).size() + config.subtitleOf(item).size());
        }
        return length;
    }

private slots:
    void initTestCase() { items = makeItems(); }

    // Once per load: order by date and read the texts searched.
    void prepareRegister()
    {
        QBENCHMARK {
            const featureList::Register reg(items, {});
            QVERIFY(reg.size() == kItems);
        }
    }

    void keystroke_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("first letter") << "a";
        QTest::newRow("a name") << "kabir 12";
        QTest::newRow("a phone number") << "9810004";
        QTest::newRow("nothing matches") << "zzzz";
        QTest::newRow("field cleared") << "";
    }
    void keystroke()
    {
        QFETCH(QString, typed);
        const FeatureScreenConfig config = registers::gatepass();
        const featureList::Register reg(items, {});
        int sink = 0;
        QBENCHMARK {
            sink += keystroke(reg, config, typed);
        }
        QVERIFY(sink >= 0);
    }
};

QTEST_MAIN(BenchWorkspaceSearch)
#include "bench_workspace_search.moc"
