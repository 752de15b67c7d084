// The office fee view's work after each load of 5,000 student rows in 60 classes: filling in the
// class ids of the rows that came without one from the class list, grouping and sorting the rows
// into class tiles, and building the class list (the tile records and every tile's texts), as a
// search or a chosen class runs it again.
// Unpaired: a floor doing the same work (the same class tiles and texts built with plain Qt
// containers, compared tile by tile) is not written yet, so QtTest's time per run is printed
// alone, with no ratio.

#include "screens/fees/office_fee_rules.h"
#include "widgets/record_list_model.h"

#include <QTest>

using namespace qb;

class BenchOfficeFeeGrouping : public QObject
{
    Q_OBJECT

    static constexpr int kRows = 5'000;
    static constexpr int kClasses = 60;
    JsonList rows;
    JsonList classes;

private slots:
    void initTestCase()
    {
        const char *const names[] = {"Aarav", "Ananya", "Kabir", "Diya", "Ishita", "Vihaan", "Meera", "Arjun"};
        for (int c = 0; c < kClasses; ++c)
            classes.push_back(Json{{"id", c + 1}, {"name", "Class " + std::to_string(c / 5 + 1)}, {"section", std::string(1, char('A' + c % 5))}});
        for (int i = 0; i < kRows; ++i) {
            const int c = (i * 7) % kClasses; // the reply is not ordered by class
            Json row{{"id", 10000 + i},
                     {"name", std::string(names[i % 8]) + " " + std::to_string(i)},
                     {"class_name", "Class " + std::to_string(c / 5 + 1)},
                     {"section", std::string(1, char('A' + c % 5))},
                     {"paid", 1500 * (i % 4)},
                     {"due", i % 3 ? 0.0 : 2250.5}};
            if (i % 4) // a quarter came through the older form without a class id
                row["class_id"] = c + 1;
            rows.push_back(std::move(row));
        }
    }

    void fillClassIds()
    {
        size_t filled = 0;
        QBENCHMARK { filled = fees::fillClassIds(rows, classes).size(); }
        QCOMPARE(filled, size_t(kRows));
    }

    void groupAndSort()
    {
        const JsonList complete = fees::fillClassIds(rows, classes);
        size_t groups = 0;
        QBENCHMARK { groups = fees::groupByClass(complete).size(); }
        QCOMPARE(groups, size_t(kClasses));
    }

    // The class list as the view builds it: the tile records for the model, then every tile's
    // title and line as the painted cards read them.
    void buildClassList()
    {
        const std::vector<fees::ClassGroup> groups = fees::groupByClass(fees::fillClassIds(rows, classes));
        RecordListModel model;
        qsizetype characters = 0;
        QBENCHMARK {
            JsonList records;
            records.reserve(groups.size());
            for (const fees::ClassGroup &group : groups)
                records.push_back(group.group);
            model.setRecords(std::move(records));
            for (int row = 0; row < model.rowCount(); ++row) {
                const Json &group = model.record(row);
                characters += fees::classTileTitle(group).size() + fees::classTileLine(fees::groupTotals(group)).size();
            }
        }
        QVERIFY(characters > 0);
    }
};

QTEST_MAIN(BenchOfficeFeeGrouping)
#include "bench_office_fee_grouping.moc"
