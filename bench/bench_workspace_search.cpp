// The module workspace's list work on a 5,000-item register: taking in the loaded items
// (newest first over the date keys, texts for the search), and what a keystroke in the search
// field runs: filter, the selectable ids, and the tiles of the first page.
// Unpaired: a floor doing the same work (the same order, matches and first page's texts from plain
// Qt containers, compared item by item) is not written yet, so QtTest's time per run is printed
// alone, with no ratio.

#include "workspace/feature_list_rules.h"
#include "workspace/feature_registers.h"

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

    // What the screen does after the search changes: the ids of the matches, and the titles
    // and subtitles of the first page.
    static int tiles(const featureList::ListModels &list, const FeatureScreenConfig &config)
    {
        int length = int(list.matchIds().size());
        for (int row = 0; row < list.shownCount(); ++row) {
            const Json &item = list.shownItem(row);
            length += int(config.titleOf(item).size() + config.subtitleOf(item).size());
        }
        return length;
    }

private slots:
    void initTestCase() { items = makeItems(); }

    // Once per load: order by date, then the first search reads the texts searched.
    void prepareRegister()
    {
        QObject owner;
        featureList::ListModels list(&owner);
        QBENCHMARK {
            list.setSearchText(QString());
            list.setItems(items);
            list.setSearchText(QStringLiteral("a"));
            QVERIFY(list.items()->rowCount() == kItems);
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
    // Two keystrokes: the last letter taken back, then typed again (or the field cleared from
    // one letter).
    void keystroke()
    {
        QFETCH(QString, typed);
        const FeatureScreenConfig config = registers::gatepass();
        QObject owner;
        featureList::ListModels list(&owner);
        list.setItems(items);
        list.setSearchText(QStringLiteral("a")); // every text read once, as after the first keystroke
        const QString before = typed.isEmpty() ? QStringLiteral("a") : typed.chopped(1);
        int sink = 0;
        QBENCHMARK {
            list.setSearchText(before);
            list.setSearchText(typed);
            sink += tiles(list, config);
        }
        QVERIFY(sink >= 0);
    }
};

QTEST_MAIN(BenchWorkspaceSearch)
#include "bench_workspace_search.moc"
