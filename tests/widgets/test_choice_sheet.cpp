// The searchable single-choice sheet as a user meets it: the query focused at once, the options
// in the caller's order filtered by what is typed, the check mark on the current value, the
// always-shown first row and the text for no match; a click gives the row's value back and a
// dismissal gives none.
#include "core/navigator.h"
#include "core/overlay.h"
#include "support/await.h"
#include "support/environment.h"
#include "support/navigation.h"
#include "widgets/choice_sheet.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QtTest>

using namespace qb;
using namespace qb::test;

// Lets a SheetHeights value travel as a test-data column, which noMatchKeepsTheHeadingInPlace
// needs. The macro specialises a Qt template, so it stands at global scope, outside the unnamed
// namespace, and names the type in full.
Q_DECLARE_METATYPE(qb::SheetHeights)

namespace {

// Several tests rest on these labels: "mat" is in two that are not neighbours, "maths" only in
// Applied Maths, "scie" only in Science. Each value is the option's place counted from 1, so a
// wrong row shows as a wrong number.
std::vector<ChoiceOption> subjects()
{
    return {{1, QStringLiteral("English")},
            {2, QStringLiteral("Mathematics")},
            {3, QStringLiteral("Hindi")},
            {4, QStringLiteral("Applied Maths")},
            {5, QStringLiteral("Science")}};
}

// Reads the rows through the model it is given; handed the list view's own model, it tells what is
// left after the filter, in the order shown.
QStringList labels(const QAbstractItemModel *model)
{
    QStringList out;
    for (int row = 0; row < model->rowCount(); ++row)
        out << model->index(row, 0).data().toString();
    return out;
}

// Returns every marked row, not just the first, so a missing mark and a second mark both fail the
// comparison.
QStringList marked(const QAbstractItemModel *model)
{
    QStringList out;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data(ChoiceListModel::CurrentRole).toBool())
            out << model->index(row, 0).data().toString();
    }
    return out;
}

} // namespace

// Each test follows one course: open() starts a pick, the sheet is driven with keys or clicks, the
// overlay is seen to be empty, and only then is the task awaited for its answer. Only the
// check-mark test works on the model alone.
class ChoiceSheetTest : public QObject
{
    Q_OBJECT

    QPointer<Navigator> navigator;

    // Opens the sheet and waits until it shows; the running pick is handed back.
    ChoiceSheet *open(QCoro::Task<std::optional<QVariant>> &task, std::vector<ChoiceOption> options, QVariant selected,
                      ChoiceSheetSetup setup)
    {
        // The running pick is stored in the caller's task before the wait, so its answer can still
        // be collected once the sheet has gone. The caller checks the returned pointer itself,
        // because QVERIFY can only leave the function it stands in.
        task = pickChoice(std::move(options), std::move(selected), std::move(setup));
        return waitForShown<ChoiceSheet>(navigator);
    }

private slots:
    void init()
    {
        navigator = showBlankNavigator();
        QVERIFY(navigator);
    }
    // Qt Test runs this after each data row, also when a failed check has left the test early with
    // its sheet still open, so the next row starts from a new navigator.
    void cleanup() { destroyNavigator(navigator); }

    void rowsForAQuery_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("trim");
        QTest::addColumn<bool>("firstRow");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("noMatchShown");
        const QStringList all{"English", "Mathematics", "Hindi", "Applied Maths", "Science"};
        QTest::newRow("empty query keeps the given order") << "" << false << false << all << false;
        QTest::newRow("mat anywhere, any case") << "mat" << false << false << QStringList{"Mathematics", "Applied Maths"} << false;
        QTest::newRow("upper-case query") << "MATHS" << false << false << QStringList{"Applied Maths"} << false;
        // "Applied Maths" does hold a blank followed by "mat", but an "h" comes next, so the
        // trailing blank in the query rules it out and nothing matches.
        QTest::newRow("blanks count untrimmed") << " mat " << false << false << QStringList{} << true;
        QTest::newRow("blanks trimmed away") << "  MAT " << true << false << QStringList{"Mathematics", "Applied Maths"} << false;
        QTest::newRow("first row stays on a match") << "hin" << true << true << QStringList{"All subjects", "Hindi"} << false;
        // The one case with both on screen: the first row does not count as a match, so the
        // no-match text shows, while the list stays visible because it still has that row.
        QTest::newRow("first row stays on no match") << "zz" << true << true << QStringList{"All subjects"} << true;
        QTest::newRow("no match") << "zz" << false << false << QStringList{} << true;
    }
    void rowsForAQuery()
    {
        QFETCH(QString, query);
        QFETCH(bool, trim);
        QFETCH(bool, firstRow);
        QFETCH(QStringList, shown);
        QFETCH(bool, noMatchShown);
        ChoiceSheetSetup setup;
        setup.searchHint = QStringLiteral("Select Subject");
        setup.trimQuery = trim;
        setup.noMatchText = QStringLiteral("No matching subject found");
        if (firstRow)
            setup.firstRow = ChoiceOption{QStringLiteral("all"), QStringLiteral("All subjects")};
        QCoro::Task<std::optional<QVariant>> task;
        ChoiceSheet *sheet = open(task, subjects(), 2, setup);
        QVERIFY(sheet);
        // Attached before the typing, so the model's signals are checked at each change of the
        // filter and a breach fails this test.
        QAbstractItemModelTester tester(sheet->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The keys arrive one by one, so the filter also passes through each shorter query. The
        // empty query sends no key and so checks the sheet as it opens.
        QTest::keyClicks(sheet->searchField(), query);
        // Compared at once, without retrying: the rows have to be filtered by the time the key
        // press returns.
        QCOMPARE(labels(sheet->list()->model()), shown);
        auto *empty = sheet->findChild<QLabel *>(QStringLiteral("choiceEmpty"));
        QCOMPARE(empty->isVisible(), noMatchShown);
        // The label carries its text even while hidden, so this holds for the data rows with
        // matches too.
        QCOMPARE(empty->text(), QStringLiteral("No matching subject found"));
        QCOMPARE(sheet->list()->isVisible(), !shown.isEmpty());
        QTest::keyClick(sheet->searchField(), Qt::Key_Escape);
        QTRY_VERIFY(!navigator->overlay()->hasModal());
        // An empty optional means the sheet was dismissed; the current value 2 it was opened with
        // is not handed back as if it had been chosen.
        QVERIFY(!awaitTask(std::move(task)).has_value());
    }

    void theCheckMarkFollowsTheValue_data()
    {
        QTest::addColumn<QVariant>("selected");
        QTest::addColumn<QStringList>("marked");
        // subjects() writes its values as plain int, so this row needs the comparison to match by
        // number across integer types.
        QTest::newRow("a current value") << QVariant(qint64(2)) << QStringList{"Mathematics"};
        QTest::newRow("as another integer type") << QVariant(2) << QStringList{"Mathematics"};
        QTest::newRow("no value") << QVariant() << QStringList{};
        QTest::newRow("a value no option has") << QVariant(99) << QStringList{};
        // The first row takes part in the marking like an option, although the query does not
        // filter it.
        QTest::newRow("the first row's value") << QVariant(QStringLiteral("all")) << QStringList{"All subjects"};
    }
    void theCheckMarkFollowsTheValue()
    {
        QFETCH(QVariant, selected);
        QFETCH(QStringList, marked);
        ChoiceListModel model(subjects(), selected, ChoiceOption{QStringLiteral("all"), QStringLiteral("All subjects")}, false);
        // The leading :: is needed because QFETCH declares a local variable named marked, which
        // hides the function.
        QCOMPARE(::marked(&model), marked);
        // The query drops English, so Mathematics moves from row 2 to row 1, under the first row.
        // A mark kept by row number would now sit on Applied Maths.
        model.setQuery(QStringLiteral("math"));
        QCOMPARE(::marked(&model), marked); // the mark stays with its row while the rows filter
    }

    void aClickGivesTheRowsValue()
    {
        ChoiceSheetSetup setup;
        setup.searchHint = QStringLiteral("Select Day");
        // Two options with one label are both listed; the one clicked decides.
        std::vector<ChoiceOption> days{{QStringLiteral("Monday"), QStringLiteral("Monday")},
                                       {QStringLiteral("Activity"), QStringLiteral("Activity Day")},
                                       {QStringLiteral("Activity 2"), QStringLiteral("Activity Day")}};
        QCoro::Task<std::optional<QVariant>> task;
        ChoiceSheet *sheet = open(task, days, QStringLiteral("Monday"), setup);
        QVERIFY(sheet);
        // The query is focused at once, captioned with the title.
        QTRY_COMPARE(QApplication::focusWidget(), sheet->searchField());
        QCOMPARE(sheet->searchField()->placeholderText(), QStringLiteral("Select Day"));
        QTest::keyClicks(sheet->searchField(), QStringLiteral("act"));
        QCOMPARE(labels(sheet->list()->model()), (QStringList{"Activity Day", "Activity Day"}));
        // Row 1 of the filtered rows is the third option, since Monday is filtered out. The
        // rectangle is in viewport coordinates, which is why the click below goes to the viewport
        // and not to the list itself.
        const QRect second = sheet->list()->visualRect(sheet->list()->model()->index(1, 0));
        QTest::mouseClick(sheet->list()->viewport(), Qt::LeftButton, {}, second.center());
        QTRY_VERIFY(!navigator->overlay()->hasModal());
        const std::optional<QVariant> chosen = awaitTask(std::move(task));
        QVERIFY(chosen);
        // The two labels are equal, so only the value can tell which row was taken.
        QCOMPARE(chosen->toString(), QStringLiteral("Activity 2"));
    }

    void theKeyboardPicksToo()
    {
        QCoro::Task<std::optional<QVariant>> task;
        ChoiceSheet *sheet = open(task, subjects(), {}, {});
        QVERIFY(sheet);
        // Enter with one row left takes it.
        QTest::keyClicks(sheet->searchField(), QStringLiteral("scie"));
        QTest::keyClick(sheet->searchField(), Qt::Key_Return);
        QTRY_VERIFY(!navigator->overlay()->hasModal());
        // Moving the task out ends the first pick; the same variable then takes the second one,
        // and the sheet pointer is set anew with it.
        std::optional<QVariant> chosen = awaitTask(std::move(task));
        QVERIFY(chosen);
        QCOMPARE(chosen->toInt(), 5);

        // Down walks into the list; Enter there takes the current row.
        sheet = open(task, subjects(), {}, {});
        QVERIFY(sheet);
        QTest::keyClick(sheet->searchField(), Qt::Key_Down);
        // The keys for the list wait until the focus has really moved there.
        QTRY_VERIFY(sheet->list()->hasFocus());
        QTest::keyClick(sheet->list(), Qt::Key_Down);
        QTest::keyClick(sheet->list(), Qt::Key_Return);
        QTRY_VERIFY(!navigator->overlay()->hasModal());
        chosen = awaitTask(std::move(task));
        QVERIFY(chosen);
        // The first Down makes row 0 current as it enters the list and the second moves to row 1,
        // Mathematics, whose value is 2. Had the first only moved the focus, the answer would be
        // 1.
        QCOMPARE(chosen->toInt(), 2);
    }

    // A query with no match: the text takes the list's place, and the heading and the search
    // field stay where they were, in a sheet of given height and in one as high as its rows.
    void noMatchKeepsTheHeadingInPlace_data()
    {
        QTest::addColumn<SheetHeights>("heights");
        QTest::newRow("given height") << SheetHeights{0.72, 0.4, 0.9};
        // Default heights stand for a sheet that takes its height from its rows.
        QTest::newRow("as high as its rows") << SheetHeights{};
    }
    void noMatchKeepsTheHeadingInPlace()
    {
        QFETCH(SheetHeights, heights);
        ChoiceSheetSetup setup;
        setup.title = QStringLiteral("Select class / section");
        setup.searchHint = QStringLiteral("Search class or section");
        setup.noMatchText = QStringLiteral("No matching class found");
        setup.heights = heights;
        QCoro::Task<std::optional<QVariant>> task;
        ChoiceSheet *sheet = open(task, subjects(), {}, setup);
        QVERIFY(sheet);
        auto *title = sheet->findChild<QLabel *>(QStringLiteral("choiceTitle"));
        QWidget *window = sheet->window();
        // Gives a widget's rectangle in window coordinates, so a move of the whole sheet shows up
        // as well as a move inside it. The size is part of the rectangle, so equality also rules
        // out a resize.
        const auto placeOf = [window](QWidget *w) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); };
        QTRY_VERIFY(title->isVisible());
        const QRect titleBefore = placeOf(title);
        const QRect searchBefore = placeOf(sheet->searchField());
        const QRect listBefore = placeOf(sheet->list());
        QTest::keyClicks(sheet->searchField(), QStringLiteral("zz"));
        auto *empty = sheet->findChild<QLabel *>(QStringLiteral("choiceEmpty"));
        QTRY_VERIFY(empty->isVisible());
        // The layout may settle only after some turns of the event loop, so the title is retried;
        // the search field is then compared directly.
        QTRY_COMPARE(placeOf(title), titleBefore);
        QCOMPARE(placeOf(sheet->searchField()), searchBefore);
        // The text stands where the list stood, right under the search field.
        QTRY_COMPARE(placeOf(empty).top(), listBefore.top());
        // The text fills the height the list had, give or take two pixels, so the sheet does not
        // shrink around it.
        QVERIFY(placeOf(empty).height() >= listBefore.height() - 2);
        QTest::keyClick(sheet->searchField(), Qt::Key_Escape);
        QTRY_VERIFY(!navigator->overlay()->hasModal());
        QVERIFY(!awaitTask(std::move(task)).has_value());
    }

    // A sheet as high as its rows shows them all when the window has room, and a long list
    // takes the whole room the window has (past eight rows) before it scrolls; the sheet keeps
    // its height while the user types.
    void theListShowsTheRowsTheWindowHasRoomFor_data()
    {
        QTest::addColumn<int>("options");
        QTest::newRow("five subjects") << 5;
        QTest::newRow("eleven roles") << 11;
        QTest::newRow("sixty classes") << 60;
    }
    void theListShowsTheRowsTheWindowHasRoomFor()
    {
        QFETCH(int, options);
        std::vector<ChoiceOption> many;
        for (int i = 1; i <= options; ++i)
            many.push_back({i, QStringLiteral("Class %1").arg(i)});
        ChoiceSheetSetup setup;
        setup.searchHint = QStringLiteral("Select Class");
        QCoro::Task<std::optional<QVariant>> task;
        ChoiceSheet *sheet = open(task, many, {}, setup);
        QVERIFY(sheet);
        QListView *list = sheet->list();
        QWidget *card = sheet->parentWidget();
        // Until the list is laid out its row rectangles are of no use, and the row height measured
        // next decides which branch is checked.
        QTRY_VERIFY(list->isVisible() && list->viewport()->height() > 0);
        const int rowHeight = list->visualRect(list->model()->index(0, 0)).height();
        const int room = navigator->height() - 48; // a sheet leaves the window's top free
        int whole = 0;
        // Counts the rows that lie wholly inside the viewport; a row cut off at the edge does not
        // count. It starts from zero on each call because QTRY_COMPARE calls it repeatedly, and it
        // leaves the count in whole for the failure message.
        const auto countWhole = [&] {
            whole = 0;
            for (int row = 0; row < options; ++row)
                whole += list->viewport()->rect().contains(list->visualRect(list->model()->index(row, 0))) ? 1 : 0;
            return whole;
        };
        // The measured sizes choose the branch, not the data row. With rows 50 high and a field of
        // 40, five options need 250 + 40 + 48 = 338, while sixty need 3088.
        if (options * rowHeight + sheet->searchField()->height() + 48 < room) {
            QTRY_COMPARE(countWhole(), options);
            QCOMPARE(list->verticalScrollBar()->maximum(), 0);
        } else {
            QTRY_COMPARE(card->height(), room);
            QVERIFY2(countWhole() > 8, qPrintable(QStringLiteral("%1 rows shown whole").arg(whole)));
            QVERIFY(list->verticalScrollBar()->maximum() > 0);
        }
        const int height = card->height();
        // "1" leaves some rows in each case but never all: one of five, three of eleven (1, 10,
        // 11) and fifteen of sixty. The list therefore shrinks without giving way to the no-match
        // text.
        QTest::keyClicks(sheet->searchField(), QStringLiteral("1"));
        QTRY_VERIFY(list->model()->rowCount() < options);
        QCOMPARE(card->height(), height);
        QTest::keyClick(sheet->searchField(), Qt::Key_Escape);
        QTRY_VERIFY(!navigator->overlay()->hasModal());
        QVERIFY(!awaitTask(std::move(task)).has_value());
    }

    void aHeadingAndItsNames()
    {
        ChoiceSheetSetup setup;
        setup.title = QStringLiteral("Select class / section");
        setup.searchHint = QStringLiteral("Search class or section");
        // The prefix replaces "choice" in the object names, which the other tests use to find the
        // title and the no-match text.
        setup.namePrefix = QStringLiteral("reportClass");
        setup.heights = {0.72, 0.4, 0.9};
        QCoro::Task<std::optional<QVariant>> task;
        ChoiceSheet *sheet = open(task, subjects(), {}, setup);
        QVERIFY(sheet);
        QCOMPARE(sheet->objectName(), QStringLiteral("reportClassSheet"));
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("reportClassTitle"))->text(), setup.title);
        QVERIFY(sheet->findChild<QLineEdit *>(QStringLiteral("reportClassSearch")));
        QVERIFY(modalNamed(navigator, QStringLiteral("reportClassSheet")).isValid());
        // The first of the three heights is the one the modal reports as its height fraction.
        QCOMPARE(modalNamed(navigator, QStringLiteral("reportClassSheet")).heightFraction(), 0.72);
        QVERIFY(navigator->findChild<QWidget *>(QStringLiteral("reportClassScrim")));
        // Closing through the handle, with no key or click in the sheet, also ends the pick
        // without a value.
        modalNamed(navigator, QStringLiteral("reportClassSheet")).close();
        QVERIFY(!awaitTask(std::move(task)).has_value());
    }
};

QB_TEST_MAIN(ChoiceSheetTest)
#include "test_choice_sheet.moc"
