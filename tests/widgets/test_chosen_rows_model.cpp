// The rows a screen chose of a record list: shown in the screen's order, rows the records do not
// have left out, each row's record read through it, and emptied when the records change; the
// model passes Qt's model tester throughout.
#include "widgets/chosen_rows_model.h"
#include "widgets/record_list_model.h"

#include <QAbstractItemModelTester>
#include <QtTest>

using namespace qb;

namespace {

std::vector<Json> namesOf(std::initializer_list<const char *> names)
{
    std::vector<Json> records;
    for (const char *name : names)
        records.push_back(Json{{"name", name}});
    return records;
}

QStringList shown(const ChosenRowsModel &model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << QString::fromStdString(RecordListModel::recordAt(model.index(row, 0)).value("name", std::string()));
    return names;
}

} // namespace

class ChosenRowsModelTest : public QObject
{
    Q_OBJECT

private slots:
    void showsTheChosenRows_data()
    {
        QTest::addColumn<std::vector<int>>("rows");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("all, in the records' order") << std::vector<int>{0, 1, 2, 3} << QStringList{"Asha", "Kabir", "Meera", "Zoya"};
        QTest::newRow("a search's rows, sorted the other way") << std::vector<int>{3, 1} << QStringList{"Zoya", "Kabir"};
        QTest::newRow("rows the records lack left out") << std::vector<int>{-1, 2, 9} << QStringList{"Meera"};
        QTest::newRow("none") << std::vector<int>{} << QStringList{};
    }
    void showsTheChosenRows()
    {
        QFETCH(std::vector<int>, rows);
        QFETCH(QStringList, names);
        RecordListModel records;
        records.setColumns({{QStringLiteral("Name"), RecordListModel::text("name")}});
        records.setRecords(namesOf({"Asha", "Kabir", "Meera", "Zoya"}));
        ChosenRowsModel chosen;
        QAbstractItemModelTester tester(&chosen, QAbstractItemModelTester::FailureReportingMode::QtTest);
        chosen.setSourceModel(&records);
        chosen.setRows(rows);
        QCOMPARE(shown(chosen), names);
        QCOMPARE(chosen.columnCount(), 1);
        for (int row = 0; row < chosen.rowCount(); ++row) {
            QCOMPARE(chosen.index(row, 0).data().toString(), names.at(row));
            QCOMPARE(chosen.mapFromSource(chosen.mapToSource(chosen.index(row, 0))), chosen.index(row, 0));
        }
        // New records empty the choice until rows are chosen again.
        records.setRecords(namesOf({"Ira"}));
        QCOMPARE(chosen.rowCount(), 0);
        chosen.setRows({0});
        QCOMPARE(shown(chosen), QStringList{"Ira"});
        records.appendRecords(namesOf({"Dev"}));
        QCOMPARE(chosen.rowCount(), 0);
    }
};

QTEST_MAIN(ChosenRowsModelTest)
#include "test_chosen_rows_model.moc"
