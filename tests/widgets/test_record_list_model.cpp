// The list model over records, its search-and-sort model and its pager, each run under
// QAbstractItemModelTester: search over chosen keys and over every value, sorting, paging with
// "Load more", a reset and rows added at the end; and the card delegate's rows.
#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "support/environment.h"
#include "support/settle.h"
#include "widgets/record_list_model.h"
#include "widgets/form_fields.h"
#include "widgets/loading_page.h"
#include "widgets/record_list_view.h"
#include "widgets/top_bar.h"
#include "core/fonts.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <QDate>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>

#include <memory>

using namespace qb;

namespace {

// Six students: nested objects and lists, 12 and 12.0, true, false and null among the values.
JsonList students()
{
    // The ids run from 1 to 6 in list order, so a record's row is its id minus one. rowsOfIds and
    // sort rely on that, so a record added here must continue the numbering. Some records leave
    // out hostel, guardian or tags altogether, which is a different case from holding null.
    return parseJson(QByteArray(R"([
        {"id":1,"name":"Ravi Kumar","class":"5","fee":12,"hostel":true,"joined":"2024-06-01",
         "guardian":{"name":"Anita Kumar","phone":"9876500001"},"tags":["prefect"]},
        {"id":2,"name":"Meera Sharma","class":"6","fee":12.0,"hostel":false,"joined":"2023-04-15",
         "guardian":{"name":"Rakesh Sharma","phone":null},"tags":[]},
        {"id":3,"name":"Kabir Rao","class":"5","fee":450.5,"hostel":null,"joined":null,
         "guardian":null,"tags":["choir","chess"]},
        {"id":4,"name":"Asha Verma","class":null,"fee":300,"joined":"2024-06-01",
         "guardian":{"name":"Vikram Verma","contacts":[{"kind":"mobile","value":"9123400004"}]}},
        {"id":5,"name":"Zoya Khan","class":"6","fee":75,"hostel":true,"joined":"2022-01-10","tags":["Sharma Prize"]},
        {"id":6,"name":"ravi patel","class":"7","fee":0,"hostel":false,"joined":"2025-02-28"}
    ])")).value().get<JsonList>();
}

// Many records named "Student 1" … for paging.
JsonList numbered(int count, int from = 1)
{
    // The ids run from "from" up to from + count - 1: numbered(3, 200) gives 200, 201 and 202. The
    // number stands both in the id and in the name, so a search for digits finds it in either.
    JsonList list;
    for (int i = from; i < from + count; ++i)
        list.push_back(Json{{"id", i}, {"name", "Student " + std::to_string(i)}});
    return list;
}

// Sort key of the Joined column. A value that is no ISO date gives an invalid QVariant, which the
// sort test expects before the real dates in ascending order.
QVariant dateOf(const Json &record)
{
    const QDate date = QDate::fromString(json::text(json::find(record, "joined")), Qt::ISODate);
    return date.isValid() ? QVariant(date) : QVariant();
}

// Sort key of the Fee column. As numbers 75 comes before 300, while as texts it would come after;
// 12 and 12.0 become the same key. A fee that is not a number gives an invalid QVariant.
QVariant numberOf(const Json &record)
{
    const std::optional<double> value = json::number(json::find(record, "fee"));
    return value ? QVariant(*value) : QVariant();
}

} // namespace

// The three models form a chain: records holds the data, search filters and sorts it, and pages
// shows the first part of what search lets through. Tests change one link and look at the result
// further down. Test functions share the members, but init builds them anew before each one and
// each data row.
class RecordListModelTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<RecordListModel> records;
    std::unique_ptr<RecordFilterModel> search;
    std::unique_ptr<RecordPager> pages;
    // One tester for each model of the chain. They check the model's indexes and signals whenever
    // it changes and report through Qt Test, so a test can fail on a broken signal even where its
    // own comparisons hold.
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;

    // The records' ids as the pager shows them, top to bottom.
    QList<int> shownIds() const
    {
        // Only rows the pager has opened so far are counted. recordAt is given the pager's own
        // index, so this also exercises the way back through both proxies. A record without a
        // whole-number id shows as -1.
        QList<int> ids;
        for (int row = 0; row < pages->rowCount(); ++row)
            ids << int(json::wholeNumber(json::find(RecordListModel::recordAt(pages->index(row, 0)), "id")).value_or(-1));
        return ids;
    }
    // The same one level up, before paging: this lists the matches beyond the first page too.
    QList<int> matchedIds() const
    {
        QList<int> ids;
        for (int row = 0; row < search->rowCount(); ++row)
            ids << int(json::wholeNumber(json::find(RecordListModel::recordAt(search->index(row, 0)), "id")).value_or(-1));
        return ids;
    }
    // Each record's row in the search, as mapFromSource gives it (-1: not shown).
    QList<int> rowsOfRecords() const
    {
        QList<int> rows;
        for (int row = 0; row < records->rowCount(); ++row) {
            // Column 1 instead of 0 makes sure that the mapping holds for cells beyond the first
            // column.
            const QModelIndex shown = search->mapFromSource(records->index(row, 1));
            rows << (shown.isValid() ? shown.row() : -1);
        }
        return rows;
    }
    // The rows rowsOfRecords should give for the ids shown, in that order.
    static QList<int> rowsOfIds(const QList<int> &ids, int records)
    {
        // Each record starts as not shown, then every id puts its position at row id - 1. For the
        // ids {6, 1} of 6 records the result is {1, -1, -1, -1, -1, 0}. The ids must lie between 1
        // and the record count, without repeats.
        QList<int> rows(records, -1);
        for (qsizetype i = 0; i < ids.size(); ++i)
            rows[ids.at(i) - 1] = int(i);
        return rows;
    }

private slots:
    void init()
    {
        records = std::make_unique<RecordListModel>();
        // A column is a heading, a reader for the text and, where the text would sort wrongly, a
        // reader for the sort key. Name has no third part and sorts by its text.
        records->setColumns({{QStringLiteral("Name"), RecordListModel::text("name")},
                             {QStringLiteral("Fee"), RecordListModel::text("fee"), numberOf},
                             {QStringLiteral("Joined"), RecordListModel::text("joined"), dateOf}});
        // The readers are, in order, the title, the subtitle, the chips, the trailing text and one
        // more that stays empty here. readersMakeTheColumnsAndTheCard depends on that empty one,
        // as it compares the whole set of card parts.
        records->setCard({RecordListModel::text("name"), RecordListModel::textOf({"class", "id"}),
                          [](const Json &r) {
                              QStringList chips;
                              // Some students have no tags key, so the pointer is tested before
                              // the list is read. They get no chips, just like a student whose
                              // list is empty.
                              if (const Json *tags = json::find(r, "tags"); tags && tags->is_array())
                                  for (const Json &tag : *tags)
                                      chips << json::text(tag);
                              return chips;
                          },
                          RecordListModel::text("fee"), {}});
        search = std::make_unique<RecordFilterModel>();
        search->setSourceModel(records.get());
        pages = std::make_unique<RecordPager>(10);
        pages->setSourceModel(search.get());
        // The testers are attached while the models are still empty, so they see each load,
        // append, search and sort that a test makes.
        for (QAbstractItemModel *model : {static_cast<QAbstractItemModel *>(records.get()),
                                          static_cast<QAbstractItemModel *>(search.get()),
                                          static_cast<QAbstractItemModel *>(pages.get())})
            testers.push_back(std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::QtTest));
    }
    void cleanup()
    {
        // Taken down against the order of building: the testers point at the models, pages at
        // search, and search at records. Each object goes while the one it refers to still exists.
        testers.clear();
        pages.reset();
        search.reset();
        records.reset();
        // The dark flag is shared by the whole program, and cardRows ends with it switched on.
        // Without this line the next test would start in the dark theme.
        ThemeProvider::setDarkFlag(false);
    }

    void readersMakeTheColumnsAndTheCard()
    {
        records->setRecords(students());
        QCOMPARE(records->columnCount(), 3);
        QCOMPARE(records->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Fee"));
        // 12.0 keeps its written form; the sort key is the number.
        QCOMPARE(records->index(1, 1).data().toString(), QStringLiteral("12.0"));
        // The display text and the sort key of one cell differ on purpose: the text stays "12.0"
        // as written, and the key is the plain number.
        QCOMPARE(records->index(1, 1).data(RecordListModel::SortRole).toDouble(), 12.0);
        QCOMPARE(records->index(0, 0).data(RecordListModel::TitleRole).toString(), QStringLiteral("Ravi Kumar"));
        // The first present key: a null class falls back to the id.
        QCOMPARE(records->index(3, 0).data(RecordListModel::SubtitleRole).toString(), QStringLiteral("4"));
        QCOMPARE(records->index(2, 0).data(RecordListModel::ChipsRole).toStringList(),
                 (QStringList{QStringLiteral("choir"), QStringLiteral("chess")}));
        // Compared for equality, not bit by bit, so a part that is wrongly reported fails as well.
        // Record 1 has class 5, one tag and a fee, and init gives no reader for any further part.
        QCOMPARE(records->index(0, 0).data(RecordListModel::CardPartsRole).toInt(),
                 RecordListModel::HasSubtitle | RecordListModel::HasChips | RecordListModel::HasTrailing);
    }

    void searchText_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("ids");
        // An empty key list means that every value is searched, nested ones included.
        const QStringList all;
        QTest::newRow("empty text: everything") << all << "" << QList<int>{1, 2, 3, 4, 5, 6};
        QTest::newRow("letter case does not count") << all << "RAVI" << QList<int>{1, 6};
        QTest::newRow("a number by its text") << all << "450.5" << QList<int>{3};
        // Record 4 matches through the contact number 9123400004, which sits in an object inside a
        // list inside guardian.
        QTest::newRow("12 is in 12, in 12.0 and in a phone number") << all << "12" << QList<int>{1, 2, 4};
        QTest::newRow("12.0 only in 12.0") << all << "12.0" << QList<int>{2};
        QTest::newRow("true by its text") << all << "true" << QList<int>{1, 5};
        QTest::newRow("false by its text") << all << "fals" << QList<int>{2, 6};
        QTest::newRow("null reads as no text") << all << "null" << QList<int>{};
        QTest::newRow("inside a nested object") << all << "rakesh" << QList<int>{2};
        QTest::newRow("inside a list") << all << "chess" << QList<int>{3};
        QTest::newRow("inside objects in a list") << all << "91234" << QList<int>{4};
        QTest::newRow("keys are not values") << all << "guardian" << QList<int>{};
        // Record 1 holds both "Ravi Kumar" and the class "5". Values must stay separated in the
        // searched text, or a match could run from one into the next.
        QTest::newRow("no match spans two values") << all << "kumar5" << QList<int>{};
        // Record 5 has the tag "Sharma Prize", which a search limited to the name must not find.
        QTest::newRow("one key") << QStringList{"name"} << "sharma" << QList<int>{2};
        QTest::newRow("a key holding an object") << QStringList{"guardian"} << "sharma" << QList<int>{2};
        QTest::newRow("keys skip null and absent values") << QStringList{"class", "hostel"} << "6" << QList<int>{2, 5};
        QTest::newRow("a key no record has") << QStringList{"section"} << "5" << QList<int>{};
        // The fees 12.0, 450.5, 300 and 0 contain the digit. Record 2 matches only because 12.0
        // keeps its written form; record 1, with a plain 12, does not match.
        QTest::newRow("numbers under a key") << QStringList{"fee"} << "0" << QList<int>{2, 3, 4, 6};
    }
    void searchText()
    {
        QFETCH(QStringList, keys);
        QFETCH(QString, text);
        QFETCH(QList<int>, ids);
        records->setRecords(students());
        search->setSearchKeys(keys);
        // With keys set but no text yet, nothing is filtered out and each record maps to its own
        // row. The later checks start from this state.
        QCOMPARE(rowsOfRecords(), rowsOfIds({1, 2, 3, 4, 5, 6}, 6));
        search->setSearchText(text);
        QCOMPARE(matchedIds(), ids);
        // A record maps to its row of the answer, or to none, after each keystroke.
        QCOMPARE(rowsOfRecords(), rowsOfIds(ids, 6));
        // Clearing the text brings every record back.
        search->setSearchText({});
        // An empty text must undo the filter completely, in the row count and in the mapping.
        QCOMPARE(search->rowCount(), 6);
        QCOMPARE(rowsOfRecords(), rowsOfIds({1, 2, 3, 4, 5, 6}, 6));
    }

    void sort_data()
    {
        QTest::addColumn<int>("column");
        // The order travels as an int and is cast back to Qt::SortOrder in sort.
        QTest::addColumn<int>("order");
        QTest::addColumn<QList<int>>("ids");
        // Column -1 is Qt's way of asking a proxy for no sorting.
        QTest::newRow("unsorted keeps the records' order") << -1 << int(Qt::AscendingOrder) << QList<int>{1, 2, 3, 4, 5, 6};
        // "ravi patel" follows "Ravi Kumar" and precedes "Zoya Khan". Compared with letter case,
        // the small r would put it last.
        QTest::newRow("name, letter case ignored") << 0 << int(Qt::AscendingOrder) << QList<int>{4, 3, 2, 1, 6, 5};
        QTest::newRow("name, descending") << 0 << int(Qt::DescendingOrder) << QList<int>{5, 6, 1, 2, 3, 4};
        // 12 and 12.0 are equal: they keep their order, in both directions.
        QTest::newRow("fee as numbers") << 1 << int(Qt::AscendingOrder) << QList<int>{6, 1, 2, 5, 4, 3};
        // Not the ascending list read backwards: records 1 and 2 tie at 12 and stay in the order
        // 1, 2. Swapping the arguments of the comparison keeps ties in place, while reversing the
        // result would not.
        QTest::newRow("fee, descending") << 1 << int(Qt::DescendingOrder) << QList<int>{3, 4, 5, 1, 2, 6};
        // Without a date first; the same date keeps its order.
        QTest::newRow("dates") << 2 << int(Qt::AscendingOrder) << QList<int>{3, 5, 2, 1, 4, 6};
        QTest::newRow("dates, latest first") << 2 << int(Qt::DescendingOrder) << QList<int>{6, 1, 4, 2, 5, 3};
    }
    void sort()
    {
        QFETCH(int, column);
        QFETCH(int, order);
        QFETCH(QList<int>, ids);
        records->setRecords(students());
        search->sort(column, Qt::SortOrder(order));
        QCOMPARE(matchedIds(), ids);
        QCOMPARE(rowsOfRecords(), rowsOfIds(ids, 6));
        // A search keeps the order of what it keeps.
        search->setSearchText(QStringLiteral("a"));
        // The expectation is built by walking the sorted ids and keeping those whose searchable
        // text holds the letter. It therefore checks the order along with the choice of records.
        QList<int> expected;
        const JsonList all = students();
        for (int id : ids) {
            // Ids count from 1 and the list from 0, so id 4 is read at position 3.
            const Json &r = all.at(size_t(id - 1));
            if (RecordFilterModel::searchableText(r).contains(QLatin1Char('a')))
                expected << id;
        }
        QCOMPARE(matchedIds(), expected);
    }

    void pagingWithLoadMore()
    {
        records->setRecords(numbered(25));
        // The button follows the pager by itself: the test never updates it, and its text and
        // visibility must change with each click and each search.
        LoadMoreButton more(pages.get());
        QCOMPARE(pages->rowCount(), 10);
        QCOMPARE(pages->remaining(), 15);
        QCOMPARE(more.text(), QStringLiteral("Load more (15)"));
        // The button is never put on screen in this test, so isVisible would be false in any case.
        // isHidden tells whether the button itself was hidden.
        QVERIFY(!more.isHidden());
        more.click();
        QCOMPARE(pages->rowCount(), 20);
        QCOMPARE(more.text(), QStringLiteral("Load more (5)"));
        more.click();
        // The third page has only 5 records left, so the count stops at 25 and does not go on to
        // 30.
        QCOMPARE(pages->rowCount(), 25);
        QCOMPARE(pages->remaining(), 0);
        QVERIFY(more.isHidden());
        QCOMPARE(shownIds().last(), 25);
        // A new search starts again on the first page of its matches.
        search->setSearchText(QStringLiteral("student 1"));
        QCOMPARE(search->rowCount(), 11); // 1, 10 … 19
        // Three pages were open before the search. Had they stayed open, all 11 matches would
        // show.
        QCOMPARE(pages->rowCount(), 10);
        QCOMPARE(more.text(), QStringLiteral("Load more (1)"));
        QVERIFY(!more.isHidden());
        // Fewer matches than a page: no button.
        search->setSearchText(QStringLiteral("student 2"));
        QCOMPARE(pages->rowCount(), 7); // 2, 20 … 25
        QVERIFY(more.isHidden());
    }

    void resetAndRowsAddedAtTheEnd()
    {
        records->setRecords(numbered(25));
        search->setSearchText(QStringLiteral("1"));
        // Twelve of the 25 records hold a "1": 1, 10 to 19, and 21. Opening the second page first
        // makes the fall back to one page visible after the reset.
        pages->loadMore();
        QCOMPARE(pages->pages(), 2);
        // A reset (a reload) keeps the search and goes back to the first page.
        records->setRecords(numbered(40, 100));
        QCOMPARE(search->searchText(), QStringLiteral("1"));
        QCOMPARE(search->rowCount(), 40); // 100 … 139 all hold a "1"
        QCOMPARE(pages->pages(), 1);
        QCOMPARE(pages->rowCount(), 10);
        QCOMPARE(shownIds().first(), 100);
        // Records added at the end are searched too; every change of the matches starts the
        // pages again.
        pages->loadMore();
        // Of 200, 201 and 202 only 201 holds a "1", so the matches grow from 40 to 41, and 31 of
        // them remain behind the first page.
        records->appendRecords(numbered(3, 200));
        QCOMPARE(search->rowCount(), 41); // 201 only
        QCOMPARE(pages->pages(), 1);
        QCOMPARE(pages->remaining(), 31);
        // Straight over the records, added rows keep the pages.
        RecordPager direct(10);
        QAbstractItemModelTester tester(&direct, QAbstractItemModelTester::FailureReportingMode::QtTest);
        direct.setSourceModel(records.get());
        direct.loadMore();
        records->appendRecords(numbered(5, 300));
        QCOMPARE(direct.pages(), 2);
        QCOMPARE(direct.rowCount(), 20);
        // The records now number 40 from the reset, 3 from the first append and 5 from the second.
        // Two pages of 10 are open.
        QCOMPARE(direct.remaining(), 48 - 20);
        // Clearing the records must pass through the search as far as the pager, which then has
        // neither rows nor a remainder.
        records->clear();
        QCOMPARE(pages->rowCount(), 0);
        QCOMPARE(pages->remaining(), 0);
    }

    void searchWhileWorkersPrepareTheTexts_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("text");
        // The number of matches among the seven different records of one copy, counting the one
        // added in the test itself.
        QTest::addColumn<int>("perCopy");
        QTest::newRow("every value") << QStringList{} << "sharma" << 2;
        QTest::newRow("numbers by their text") << QStringList{} << "12" << 3;
        QTest::newRow("one key") << QStringList{"name"} << "ravi" << 2;
        QTest::newRow("letter case beyond ASCII") << QStringList{} << "ÜNAL ÇELIK" << 1;
        // The lower-case form of this letter is an i followed by a combining dot, so the lowered
        // text is longer than the value it came from. The typed text and the prepared one must
        // still agree.
        QTest::newRow("a capital lower-cased into two letters") << QStringList{"class"} << "İ" << 1;
        QTest::newRow("nothing matches") << QStringList{} << "xyz" << 0;
    }
    void searchWhileWorkersPrepareTheTexts()
    {
        // A list long enough for the workers: copies of the students and one name beyond ASCII.
        // A search typed at once after the load does not wait for them.
        QFETCH(QStringList, keys);
        QFETCH(QString, text);
        QFETCH(int, perCopy);
        // With no waiting time the search has to answer while the workers may still be busy, which
        // is the case under test.
        RecordFilterModel::setSearchWait(0);
        // The waiting time is static and so shared by every filter. The guard puts it back even
        // when a failed check returns early from the function.
        const auto restore = qScopeGuard([] { RecordFilterModel::setSearchWait(RecordFilterModel::kSearchWaitMs); });
        JsonList few = students();
        few.push_back(Json{{"id", 7}, {"name", "Ünal Çelik"}, {"class", "İ"}});
        // The division rounds down and can lose up to 6 rows, while the two extra copies add 14.
        // The list is thus at least 8 rows longer than kPrepareHereRows, whatever that constant
        // is.
        const int copies = RecordFilterModel::kPrepareHereRows / int(few.size()) + 2;
        JsonList many;
        for (int copy = 0; copy < copies; ++copy)
            many.insert(many.end(), few.begin(), few.end());
        // What the same search finds in one copy, on the UI thread.
        RecordListModel oneCopy;
        oneCopy.setRecords(few);
        RecordFilterModel direct;
        direct.setSourceModel(&oneCopy);
        direct.setSearchKeys(keys);
        direct.setSearchText(text);
        QCOMPARE(direct.rowCount(), perCopy);
        // The matches of one copy repeat every seven rows. For "ravi" they are rows 0 and 5, then
        // 7 and 12, and so on. Rows are compared instead of ids because the ids repeat from copy
        // to copy.
        QList<int> expected;
        for (int copy = 0; copy < copies; ++copy)
            for (int row = 0; row < direct.rowCount(); ++row)
                expected << copy * int(few.size()) + direct.mapToSource(direct.index(row, 0)).row();
        const auto sourceRows = [](const RecordFilterModel &model) {
            QList<int> rows;
            for (int row = 0; row < model.rowCount(); ++row)
                rows << model.mapToSource(model.index(row, 0)).row();
            return rows;
        };

        RecordListModel list;
        RecordFilterModel filter;
        QAbstractItemModelTester tester(&filter, QAbstractItemModelTester::FailureReportingMode::QtTest);
        filter.setSourceModel(&list);
        filter.setSearchKeys(keys);
        QList<int> announced;
        connect(&filter, &RecordFilterModel::matchCountChanged, &filter, [&announced](int count) { announced << count; });
        list.setRecords(many);
        // Set directly after the load, without returning to the event loop, so nothing the workers
        // queue for this thread can have arrived yet.
        filter.setSearchText(text);
        // QTRY_VERIFY keeps the event loop running while it waits, which lets the workers' results
        // be delivered. A plain QVERIFY would look only once.
        QTRY_VERIFY(filter.searchTextsReady());
        QTRY_COMPARE(sourceRows(filter), expected);
        // Only whole answers are announced: every record before the search, then its matches.
        QVERIFY(!announced.isEmpty());
        QCOMPARE(announced.last(), expected.size());
        // Two counts are allowed: the full list from before the search, and the final number of
        // matches. Anything else would be a half-finished answer shown to the user.
        for (const int count : std::as_const(announced))
            QVERIFY2(count == expected.size() || count == int(many.size()), qPrintable(QString::number(count)));
        // With every text prepared, the same search finds the same rows.
        filter.setSearchText({});
        QCOMPARE(filter.rowCount(), int(many.size()));
        filter.setSearchText(text);
        QCOMPARE(sourceRows(filter), expected);

        // A new load while the workers still read the one before: the search finds the new
        // records only (the first record left out, so every row moves up by one).
        list.setRecords(many);
        // Leaving out the first record shifts each remaining row, so texts prepared for the
        // earlier load would point at the wrong records if they were still used.
        JsonList fewer(many.begin() + 1, many.end());
        list.setRecords(std::move(fewer));
        // Row 0 has gone and the others move up by one: for "ravi" the rows 0, 5, 7, 12 become 4,
        // 6, 11.
        QList<int> moved;
        for (const int row : std::as_const(expected))
            if (row > 0)
                moved << row - 1;
        QTRY_VERIFY(filter.searchTextsReady());
        QTRY_COMPARE(sourceRows(filter), moved);
    }

    void otherSourcesAreSearchedByTheirTexts()
    {
        // Over another model the search reads every column's text, and reads a changed row again.
        QStandardItemModel source;
        // The source model takes ownership of the items appended to it.
        for (const auto &[name, fee] : {std::pair{"Alpha", "12"}, std::pair{"Beta", "30"}, std::pair{"Gamma", "12.5"}})
            source.appendRow({new QStandardItem(QString::fromLatin1(name)), new QStandardItem(QString::fromLatin1(fee))});
        RecordFilterModel filter;
        QAbstractItemModelTester tester(&filter, QAbstractItemModelTester::FailureReportingMode::QtTest);
        filter.setSourceModel(&source);
        filter.setSearchText(QStringLiteral("12"));
        QCOMPARE(filter.rowCount(), 2);
        // Beta's fee goes from 30 to 120 and now contains "12". The row was hidden until then, so
        // the filter has to react to changes in rows it does not show.
        source.item(1, 1)->setText(QStringLiteral("120"));
        QCOMPARE(filter.rowCount(), 3);
        filter.sort(0, Qt::DescendingOrder);
        QCOMPARE(filter.index(0, 0).data().toString(), QStringLiteral("Gamma"));
        // This is the row in the source, where Gamma is third, although the filter shows it first.
        // Beta then leads the descending order.
        source.removeRow(2);
        QCOMPARE(filter.rowCount(), 2);
        QCOMPARE(filter.index(0, 0).data().toString(), QStringLiteral("Beta"));
    }

    void cardRows()
    {
        records->setRecords(students());
        RecordListView view;
        view.setModel(pages.get());
        view.resize(600, 400);
        view.show();
        // The row rectangles read below depend on the view having been shown and laid out at its
        // size.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // No widget per row: the rows are painted.
        QCOMPARE(view.viewport()->findChildren<QWidget *>().size(), 0);
        // Every row is as high as the first (the chips' line is kept for rows without chips).
        const QRect first = view.visualRect(pages->index(0, 0));
        // The first student has one chip and the second an empty list, so equal heights show that
        // the chips' line is reserved.
        const QRect second = view.visualRect(pages->index(1, 0));
        QCOMPARE(first.height(), second.height());
        QVERIFY(first.height() > 60);
        // Drawn from the palette: the card's ground is the card colour in both themes.
        for (const bool dark : {false, true}) {
            ThemeProvider::setDarkFlag(dark);
            view.viewport()->update();
            const QImage shot = view.viewport()->grab().toImage();
            // A point halfway across the card and 3 pixels below its top edge. The comparison
            // needs a spot where only the ground is painted, so a change to the card's padding or
            // border may require moving it.
            const QPoint inside = RecordCardDelegate::cardRect(first).topLeft() + QPoint(first.width() / 2, 3);
            QCOMPARE(QColor(shot.pixel(inside)).name(), Palette::card.pick(dark).name());
        }
    }

    // The trailing text of a card: a text that fits its column is drawn whole, whatever the
    // fractions of its advance; only a text wider than a third of the card is cut.
    void trailingTextIsCutOnlyWhenItDoesNotFit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<int>("weight");
        QTest::addColumn<int>("innerWidth");
        QTest::addColumn<bool>("fits");
        // Short texts of the kinds a card shows: sizes, amounts, a date and plain words. Their
        // widths differ in the fractions, which is where rounding a column could cut a text.
        const QStringList texts{"3.84 MB", "1.74 GB", "869.75 MB", "0 B", "₹ 12,500.00", "12 Dec 2026", "Paid", "Wi", "1.1"};
        struct Face
        {
            const char *family;
            int pixelSize;
            int weight;
        };
        const Face faces[] = {{"Inter", 13, 600}, {"Inter", 12, 400}, {"Inter", 15, 700}, {"Inter", 11, 500},
                              {"Noto Sans", 13, 600}, {"Noto Sans", 14, 400}, {"DejaVu Sans", 13, 700}};
        for (const Face &face : faces) {
            for (const QString &text : texts) {
                // Nine texts in seven faces make 63 rows. At an inner width of 600 the column may
                // take 200, and all of them are expected to fit.
                QTest::addRow("%s %d/%d: %s", face.family, face.pixelSize, face.weight, qPrintable(text))
                    << text << QString::fromLatin1(face.family) << face.pixelSize << face.weight << 600 << true;
            }
        }
        // A third of 240 leaves 80 for the text, too little for this one at 13 pixels.
        QTest::newRow("wider than a third of the card") << "869.75 MB of 1024.00 MB" << "Inter" << 13 << 600 << 240 << false;
        QTest::newRow("no room at all") << "3.84 MB" << "Inter" << 13 << 600 << 0 << false;
        // An empty text counts as fitting: it must come back empty, without an ellipsis.
        QTest::newRow("no text") << "" << "Inter" << 13 << 600 << 600 << true;
    }
    void trailingTextIsCutOnlyWhenItDoesNotFit()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(int, pixelSize);
        QFETCH(int, weight);
        QFETCH(int, innerWidth);
        QFETCH(bool, fits);
        // The families named in the rows have to be available before a QFont is made from them, or
        // the text would be measured in a substitute.
        loadAppFonts();
        QFont font(family);
        font.setPixelSize(pixelSize);
        font.setWeight(QFont::Weight(weight));
        const RecordCardDelegate::TrailingText shown = RecordCardDelegate::trailingText(text, font, innerWidth);
        // The floating-point metrics keep the fraction of the advance. A text 47.3 wide does not
        // fit a column of 47, which rounded whole-number metrics could hide.
        const QFontMetricsF metrics(font);
        // A whole-number division: the limits are 200, 80 and 0 for the inner widths used in the
        // rows.
        QVERIFY(shown.width <= innerWidth / 3);
        // What is drawn fits the column it is drawn in.
        QVERIFY2(metrics.horizontalAdvance(shown.text) <= shown.width,
                 qPrintable(QStringLiteral("%1 is %2 wide in a column of %3").arg(shown.text).arg(metrics.horizontalAdvance(shown.text)).arg(shown.width)));
        if (fits)
            QCOMPARE(shown.text, text);
        else
            QVERIFY(shown.text != text);
    }

    // A list page as screens build it, at the main window's size in both themes: ten cards and
    // "Load more" below them. With QB_SHOTS_DIR set, each is saved there for a look by eye.
    void listPageAtWindowSize_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void listPageAtWindowSize()
    {
        QFETCH(bool, dark);
        loadAppFonts();
        ThemeProvider::setDarkFlag(dark);
        const AppThemeData theme = dark ? AppTheme::buildDark(Palette::brand.pick()) : AppTheme::buildLight(Palette::brand.pick());
        qApp->setPalette(theme.toPalette());
        qApp->setStyleSheet(theme.styleSheet());
        // Palette, style sheet and dark flag belong to the whole application. The guard is
        // declared before the window, so it runs after the window has been destroyed, also when a
        // check returns early.
        const auto restore = qScopeGuard([] {
            qApp->setStyleSheet({});
            qApp->setPalette(QPalette());
            ThemeProvider::setDarkFlag(false);
        });
        // Five copies of the six students give 30 records: ten shown and 20 left for the button.
        JsonList many = students();
        for (int i = 0; i < 4; ++i) {
            JsonList more = students();
            many.insert(many.end(), more.begin(), more.end());
        }
        // Replaces the card from init: the date becomes the trailing text, and the last reader is
        // now filled. It gives "Hostel" where the flag is true and an invalid QVariant elsewhere.
        records->setCard({RecordListModel::text("name"), RecordListModel::textOf({"class", "id"}),
                          [](const Json &r) {
                              QStringList chips;
                              if (const Json *tags = json::find(r, "tags"); tags && tags->is_array())
                                  for (const Json &tag : *tags)
                                      chips << json::text(tag);
                              return chips;
                          },
                          RecordListModel::text("joined"),
                          [](const Json &r) { return json::flag(json::find(r, "hostel")) ? QVariant(QStringLiteral("Hostel")) : QVariant(); }});
        records->setRecords(many);

        // The window lives on the stack and goes at the end of this function, with the widgets it
        // owns. The pager they read from is a member and lasts until cleanup.
        QWidget window;
        window.setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto *bar = new TopBar(QStringLiteral("Students"), true, {}, &window);
        layout->addWidget(bar);
        auto *page = new LoadingPage(&window);
        bar->addAction(page->refreshAction(), QStringLiteral("refresh-cw"));
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(24, 16, 24, 16);
        column->addWidget(makeInputField(content, QStringLiteral("searchField"), QStringLiteral("Search students"),
                                         QStringLiteral("search"), true));
        auto *list = new RecordListView(content);
        list->setModel(pages.get());
        // The stretch gives the list the height that is left over, so the button below it keeps
        // its own.
        column->addWidget(list, 1);
        auto *more = new LoadMoreButton(pages.get(), content);
        column->addWidget(more);
        page->setContent(content);
        layout->addWidget(page, 1);
        // The records are already in the model, so the load has nothing to fetch: the coroutine
        // finishes with a dummy number, and the second function ignores it and returns true. Its
        // only use is to bring the page to its content state.
        page->setLoad<int>([]() -> QCoro::Task<int> { co_return 1; }, [](int &) { return true; });
        page->load();
        window.resize(1280, 720);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(page->state(), LoadingPage::State::content);
        // Unlike isHidden, isVisible also needs the parents to be shown, so this holds only once
        // the page displays its content.
        QTRY_VERIFY(more->isVisible());
        QVERIFY(qb::test::drainEvents()); // laid out before it is painted
        QVERIFY(more->isVisible());
        QCOMPARE(more->text(), QStringLiteral("Load more (20)"));
        const QRect first = list->visualRect(pages->index(0, 0));
        const QImage shot = list->viewport()->grab().toImage();
        // The same point as in cardRows, here under the application's style sheet and palette, so
        // neither may change the card's ground.
        QCOMPARE(QColor(shot.pixel(RecordCardDelegate::cardRect(first).topLeft() + QPoint(first.width() / 2, 3))).name(),
                 Palette::card.pick(dark).name());
        const QString folder = qEnvironmentVariable("QB_SHOTS_DIR");
        // Without the variable nothing is written. With it, a picture that cannot be saved fails
        // the test, and each theme has its own file name so that one does not overwrite the other.
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            QVERIFY(window.grab().save(QDir(folder).filePath(dark ? QStringLiteral("kit_list_dark.png") : QStringLiteral("kit_list_light.png"))));
        }
    }
};

QB_TEST_MAIN(RecordListModelTest)
#include "test_record_list_model.moc"
