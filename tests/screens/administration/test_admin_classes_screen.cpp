// The class management screen driven as a user would, against the loopback backend: the two
// loads and the failure panel, groups, order and search through the widgets, the selection by
// tap, press-and-hold and Ctrl+click, "Select All"/"Clear All" over a search, the bulk delete on
// the wire with its spinner and toasts (a second press while it runs sends nothing), the selection after a reload, the deletes of one
// section and of one level, and the pages the tiles and menus open.
#include "screens/screen_fixture.h"

#include "context/theme_provider.h"
#include "core/dialogs.h"
#include "screens/administration/admin_classes_list.h"
#include "screens/administration/admin_classes_screen.h"
#include "screens/administration/admin_summary.h"
#include "screens/home/tab_bodies.h"
#include "support/environment.h"
#include "support/wait_for.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/loading_page.h"
#include "widgets/progress_ring.h"

#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

// The same path serves two purposes: GET loads the list and DELETE with a body is the bulk delete,
// so checks that concern one of them go through countWith or lastWith with a method. A single
// section is deleted at this path plus "/" and its id.
const QString kSections = QStringLiteral("/api/admin/classes");
const QString kLevels = QStringLiteral("/api/admin/class-levels");

// Gives an empty string when no toast is up or its label is not found, so comparing with "" checks
// that nothing was announced.
QString toastText()
{
    QWidget *toast = AppFeedback::currentToast();
    auto *message = toast ? toast->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage")) : nullptr;
    return message ? message->text() : QString();
}

Json J(const char *text)
{
    return Json::parse(text);
}

// Sections of three levels and one level without a section.
const char *const kSectionRows = R"([
 {"id":5,"name":"10th","section":"A","class_level_id":10,"class_level_name":"10th","teacher_name":"Priya","student_count":31,"capacity":40,"room_no":"204"},
 {"id":"05","name":"10th","section":"B","class_level_id":10,"class_level_name":"10th"},
 {"id":"x","name":"2nd","section":"A","class_level_id":2,"class_level_name":"2nd"},
 {"id":7,"name":"2nd","section":"B","class_level_id":2,"class_level_name":"2nd"},
 {"name":"Nursery","section":"Rose"}])";
// The ids come in the order 10, 2, 9, which is not the order on screen: the list sorts them as
// 2nd, 9th, 10th, while a plain text sort would put "10th" first. Level 9 has no section row, so
// it stands in the list as a level card of its own.
const char *const kLevelRows = R"([{"id":10,"name":"10th"},{"id":2,"name":"2nd"},{"id":9,"name":"9th"}])";

} // namespace

// Qt Test runs each private slot between init and cleanup, so the fixture and both row sets start
// anew for every test and every data row. The usual path is open(), then clicks on the list's
// viewport or on widgets found by object name, then checks on the model, the screen and the
// requests the backend recorded.
class TestAdminClassesScreen : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    // The reply handlers read this when a request arrives, not when they are registered. A test
    // can therefore change the rows between two loads and the next reload shows the change.
    Json m_sections;
    Json m_levels;

    // Null while another kind of page is on top, so a wait on screen() after pop() ends when the
    // class list is back. The helpers that use it need this screen to be the current page.
    AdminClassesScreen *screen() const { return qobject_cast<AdminClassesScreen *>(f.navigator->currentPage()); }
    ClassListModel *model() const { return screen()->list()->classModel(); }

    // Registers both replies before the page exists, because the page loads as it opens. Gives
    // null when the page does not open or its load does not end, so tests wrap the call in
    // QVERIFY.
    AdminClassesScreen *open()
    {
        f.backend->on("GET", kSections, [this](const RecordedRequest &) { return CannedReply::json(envelope(m_sections)); });
        f.backend->on("GET", kLevels, [this](const RecordedRequest &) { return CannedReply::json(envelope(m_levels)); });
        Json user = backendUser("admin");
        // This id has to reach the wire: loadsBothListsAndGroupsThem expects the section request
        // to carry school_id=3.
        user["school_id"] = 3;
        f.auth = f.signedIn(nullptr, false, user);
        if (!f.open(QStringLiteral("/admin-classes"), [this] { return new AdminClassesScreen(*f.auth); }))
            return nullptr;
        f.navigator->addRoute(QStringLiteral("/admin-sections"), [](const RouteSettings &) { return standIn(QStringLiteral("/admin-sections")); });
        AdminClassesScreen *s = screen();
        // Both loads must be over before a test looks at the rows; the limit is 10 seconds.
        if (!QTest::qWaitFor([s] { return !s->page()->isLoading(); }, 10000))
            return nullptr;
        return s;
    }

    // The QTRY macros leave just this helper when they fail, and the calling test would run on.
    // Callers therefore ask QTest::currentTestFailed() right after it.
    void reloadAndWait()
    {
        const int before = f.requestsTo(kSections);
        screen()->reload();
        // The request is awaited before the loading state, so that the next wait cannot pass on
        // the state from before the reload.
        QTRY_COMPARE(f.requestsTo(kSections), before + 1);
        QTRY_VERIFY(!screen()->page()->isLoading());
    }

    // The list as "header:<key>", "tile:<title>" and "level:<name>" lines.
    QStringList shown() const
    {
        QStringList lines;
        for (int i = 0; i < model()->rowCount(); ++i) {
            const auto kind = model()->item(i).kind;
            const QString text = model()->data(model()->index(i), Qt::DisplayRole).toString();
            lines << (kind == ClassListModel::Kind::header ? QStringLiteral("header:")
                      : kind == ClassListModel::Kind::tile ? QStringLiteral("tile:")
                                                           : QStringLiteral("level:"))
                         + text;
        }
        return lines;
    }

    // Gives the row's rectangle in viewport coordinates, which is what QTest::mouseClick on the
    // viewport needs. It holds until the list scrolls or its rows change, so take it again after
    // either.
    QRect rowRect(int index) const
    {
        ClassListView *list = screen()->list();
        // Scrolling comes first: the rectangle of a row out of view lies outside the viewport, and
        // a click there would miss it.
        list->scrollTo(model()->index(index));
        return list->visualRect(model()->index(index));
    }
    // Looks at tiles alone, so a header or a level card with the same text is not taken for one.
    // Gives -1 when the tile is absent, for instance when a search hides it; clickAt turns that
    // into a failure.
    int tileOf(const QString &title) const
    {
        for (int i = 0; i < model()->rowCount(); ++i)
            if (model()->item(i).kind == ClassListModel::Kind::tile && model()->data(model()->index(i), Qt::DisplayRole) == title)
                return i;
        return -1;
    }
    // Without a point, the click lands 40 pixels from the row's left edge at half its height,
    // which the screen takes as a tap on the row itself. Pass a point in viewport coordinates to
    // hit a button inside the row, as deleteALevelFromItsCard does.
    void clickAt(int index, Qt::KeyboardModifiers modifiers = {}, std::optional<QPoint> at = std::nullopt)
    {
        QVERIFY(index >= 0);
        const QRect rect = rowRect(index);
        QTest::mouseClick(screen()->list()->viewport(), Qt::LeftButton, modifiers, at.value_or(QPoint(rect.left() + 40, rect.center().y())));
    }
    void clickTile(const QString &title, Qt::KeyboardModifiers modifiers = {}) { clickAt(tileOf(title), modifiers); }

    QString summaryValue() const { return f.find<AdminSummaryCard>(QStringLiteral("adminSummaryCard"))->value(); }
    QWidget *selectionBar() const { return f.find<QWidget>(QStringLiteral("adminClassesSelectionBar")); }
    QString selectionText() const { return f.find<QLabel>(QStringLiteral("adminClassesSelectionCount"))->text(); }
    QPushButton *selectAllButton() const { return f.find<QPushButton>(QStringLiteral("adminClassesSelectAll")); }

    bool detailOpened() const { return modalNamed(f.navigator, QStringLiteral("classDetailSheet")).isOpen(); }
    void closeDetail() const { modalNamed(f.navigator, QStringLiteral("classDetailSheet")).close(); }

    // Clicks the menu spot of an unticked tile and hands back the menu once it exists, or null
    // when it does not appear in time. On a ticked tile the same spot toggles the tick instead, so
    // untick it first.
    QMenu *openTileMenu(const QString &title)
    {
        const int index = tileOf(title);
        const QRect rect = rowRect(index);
        QTest::mouseClick(screen()->list()->viewport(), Qt::LeftButton, {}, ClassListDelegate::menuRect(rect).center());
        QMenu *menu = nullptr;
        // The condition assigns the menu while it polls, so the variable holds the found menu when
        // the wait succeeds.
        if (!test::waitOrFail([&] { return (menu = screen()->findChild<QMenu *>(QStringLiteral("classActionsMenu"))) != nullptr; },
                              "the class actions menu to open"))
            return nullptr;
        return menu;
    }

    // Runs through the whole record without stopping, so a later match replaces an earlier one;
    // null means no such request. The path is compared without its query, which is kept apart in
    // rawQuery. Callers read through the result directly, so make sure first that the request was
    // sent.
    const RecordedRequest *lastWith(const QByteArray &method, const QString &path) const
    {
        const RecordedRequest *found = nullptr;
        for (const RecordedRequest &r : f.backend->requests())
            if (r.method == method && r.path == path)
                found = &r;
        return found;
    }
    // Each comparison gives true or false, which adds 1 or 0 to the count. Unlike a count by path
    // alone, this keeps the bulk DELETE apart from the GET on the same path.
    int countWith(const QByteArray &method, const QString &path) const
    {
        int n = 0;
        for (const RecordedRequest &r : f.backend->requests())
            n += r.method == method && r.path == path;
        return n;
    }

private slots:
    // Dialogs is reached through static calls and so outlives a single test. It is reset before
    // and after each one, so that no answer or recorded question carries over.
    void init()
    {
        f.setUp();
        Dialogs::reset();
        m_sections = J(kSectionRows);
        m_levels = J(kLevelRows);
    }
    void cleanup()
    {
        f.tearDown();
        // A test can end with an answer still unused: aSecondPressWhileTheDeleteRunsSendsNothing
        // preloads two and needs one. Left in place, the spare would answer a dialog of the next
        // test.
        Dialogs::reset();
    }

    void loadsBothListsAndGroupsThem()
    {
        QVERIFY(open());
        QCOMPARE(f.requestsTo(kSections), 1);
        QCOMPARE(f.requestsTo(kLevels), 1);
        QCOMPARE(lastWith("GET", kSections)->rawQuery, QByteArray("school_id=3"));
        // Levels go by their number, 2, 9, 10, and Nursery, which has none, comes last. Nursery
        // has no level row at all; its group comes from the section alone. Within a group the
        // sections go by name, though the rows arrive with 10th first.
        QCOMPARE(shown(), (QStringList{"header:2nd", "tile:2nd - A", "tile:2nd - B", "header:9th", "level:9th", "header:10th",
                                       "tile:10th - A", "tile:10th - B", "header:Nursery", "tile:Nursery - Rose"}));
        // Row 0 is the header of 2nd, which counts its two sections.
        QCOMPARE(model()->data(model()->index(0), ClassListModel::CountRole).toInt(), 2);
        // Row 3 is the header of 9th. The level card below it is a placeholder and does not count
        // as a section.
        QCOMPARE(model()->data(model()->index(3), ClassListModel::CountRole).toInt(), 0);
        // The card counts groups, not sections: 2nd, 9th, 10th and Nursery make 4, while there are
        // five sections.
        QCOMPARE(summaryValue(), QStringLiteral("4"));
        QVERIFY(!selectionBar()->isVisible());
    }

    void searchAndOrder_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<bool>("empty");
        // The opposite order turns the whole list round, so Nursery, last before, now comes first.
        QTest::newRow("12 to 1") << "" << false << QStringList{"Nursery", "10th", "9th", "2nd"} << false;
        // Blanks around the text are ignored. Sections 2nd - B and 10th - B match, so two groups
        // stay and the summary reads 2; 9th has no section that could match and goes with its
        // card.
        QTest::newRow("a section name in every level, counted as groups") << " B " << true << QStringList{"2nd", "10th"} << false;
        QTest::newRow("a level name hides the others, placeholders included") << "10TH" << true << QStringList{"10th"} << false;
        QTest::newRow("nothing matches: the empty panel") << "zzz" << true << QStringList{} << true;
    }
    // Applies the search, and the order where the row asks for it, then runs the same checks
    // before and after a reload. Ascending is what the screen starts with, so the sort menu is
    // opened for the descending row alone.
    void searchAndOrder()
    {
        QFETCH(QString, search);
        QFETCH(bool, ascending);
        QFETCH(QStringList, headers);
        QFETCH(bool, empty);
        QVERIFY(open());
        typeInto(f.field(QStringLiteral("adminClassesSearch")), search);
        if (!ascending) {
            click(f.find<QToolButton>(QStringLiteral("adminClassesSortButton")));
            QMenu *menu = nullptr;
            QTRY_VERIFY(menu = screen()->findChild<QMenu *>(QStringLiteral("adminClassesSortMenu")));
            menu->findChild<QAction *>(QStringLiteral("sortDescending"))->trigger();
            // Triggering an action from code does not close its menu, and an open popup would take
            // the clicks that follow.
            menu->close();
            QCOMPARE(f.find<QToolButton>(QStringLiteral("adminClassesSortButton"))->text(), QStringLiteral("Sort 12-1"));
        }
        // A QCOMPARE that fails in here leaves the lambda and not the test. A failure of the first
        // call is caught by the currentTestFailed() test after the reload; the second call is the
        // last statement, so nothing can run on after it.
        const auto check = [&] {
            QStringList keys;
            for (const QString &line : shown())
                if (line.startsWith(QLatin1String("header:")))
                    keys << line.mid(7);
            QCOMPARE(keys, headers);
            // The summary follows the search: it counts the groups still shown, down to 0 when
            // nothing matches.
            QCOMPARE(summaryValue(), QString::number(headers.size()));
            QCOMPARE(f.find<QWidget>(QStringLiteral("adminEmptyState"))->isVisible(), empty);
            QCOMPARE(screen()->list()->isVisible(), !empty);
        };
        check();
        // The text as typed, the search it gives and the order live through a reload.
        reloadAndWait();
        // The waits inside reloadAndWait end just that helper, so a failed reload has to be
        // noticed here.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(f.field(QStringLiteral("adminClassesSearch"))->text(), search);
        check();
    }

    // The screen needs both lists, so either load failing on its own must bring up the panel.
    void failedLoadShowsThePanel_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::newRow("sections") << kSections;
        QTest::newRow("levels") << kLevels;
    }
    void failedLoadShowsThePanel()
    {
        QFETCH(QString, failing);
        QVERIFY(open());
        // Replaces the good reply after open(), so the first load succeeds and the reload fails.
        // The panel thus has to take the place of a list that was already on screen.
        f.backend->on("GET", failing, CannedReply::json(Json{{"success", false}, {"message", "Database is down"}}, 500));
        reloadAndWait();
        if (QTest::currentTestFailed())
            return;
        auto *panel = f.find<QWidget>(QStringLiteral("adminClassesFailure"));
        QVERIFY(panel && panel->isVisible());
        // The panel uses its own fixed wording; the server's "Database is down" appears in neither
        // label.
        QCOMPARE(panel->findChild<QLabel *>(QStringLiteral("serverStateTitle"))->text(), QStringLiteral("No data available"));
        QCOMPARE(panel->findChild<QLabel *>(QStringLiteral("serverStateMessage"))->text(), QStringLiteral("Please try again after a moment."));
        // Its button loads again.
        f.backend->on("GET", failing, [this, failing](const RecordedRequest &) {
            return CannedReply::json(envelope(failing == kSections ? m_sections : m_levels));
        });
        auto *retry = panel->findChild<QPushButton *>();
        QVERIFY(retry);
        // By now the good reply is registered again, so a press that really loads brings the list
        // back, and the wait below would run out if it did not.
        click(retry);
        QTRY_VERIFY(screen()->list()->isVisible());
    }

    void tapOpensTheDetailOnlyWhileNothingIsTicked()
    {
        QVERIFY(open());
        clickTile(QStringLiteral("10th - A"));
        QTRY_VERIFY(detailOpened());
        closeDetail();
        // The sheet must be gone before the next click, which is meant for the list beneath it.
        QTRY_VERIFY(!detailOpened());

        // Ctrl+click ticks, then a plain tap toggles.
        clickTile(QStringLiteral("10th - A"), Qt::ControlModifier);
        QCOMPARE(screen()->selectedSectionIds(), QStringList{"5"});
        QVERIFY(selectionBar()->isVisible());
        QCOMPARE(selectionText(), QStringLiteral("1 section(s) selected"));
        clickTile(QStringLiteral("2nd - B"));
        // The ids come in the order they were ticked, as text, even where the row holds a number:
        // 7 becomes "7".
        QCOMPARE(screen()->selectedSectionIds(), (QStringList{"5", "7"}));
        QVERIFY(model()->data(model()->index(tileOf(QStringLiteral("2nd - B"))), ClassListModel::SelectedRole).toBool());
        // A tile without an id is offered to the detail even now, which opens nothing for it;
        // Ctrl+click on it does nothing.
        clickTile(QStringLiteral("Nursery - Rose"), Qt::ControlModifier);
        QCOMPARE(screen()->selectedSectionIds(), (QStringList{"5", "7"}));
        clickTile(QStringLiteral("Nursery - Rose"));
        QVERIFY(!detailOpened());
        QCOMPARE(screen()->selectedSectionIds(), (QStringList{"5", "7"}));
        // A tap on a ticked tile's tick unticks it (the menu is not offered while ticked).
        const QRect rect = rowRect(tileOf(QStringLiteral("2nd - B")));
        // This is the spot where an unticked tile has its menu button, so the click shows that the
        // tick state decides what the same place does.
        QTest::mouseClick(screen()->list()->viewport(), Qt::LeftButton, {}, ClassListDelegate::menuRect(rect).center());
        QCOMPARE(screen()->selectedSectionIds(), QStringList{"5"});
        QVERIFY(!screen()->findChild<QMenu *>(QStringLiteral("classActionsMenu")));
        clickTile(QStringLiteral("10th - A"));
        // Unticking the last tile ends the selection mode, which hides the bar and gives a plain
        // tap its first meaning again.
        QVERIFY(screen()->selectedSectionIds().isEmpty());
        QVERIFY(!selectionBar()->isVisible());
    }

    // Follows both ends of a press: the hold that runs out and the one cut short. The timer's
    // timeout is raised by hand, so the test checks the 500 ms setting without sitting through it.
    void pressAndHoldTicks()
    {
        QVERIFY(open());
        QWidget *viewport = screen()->list()->viewport();
        const QRect rect = rowRect(tileOf(QStringLiteral("2nd - A")));
        QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(rect.left() + 40, rect.center().y()));
        QTimer *hold = screen()->holdTimer();
        QVERIFY(hold->isActive());
        QCOMPARE(hold->interval(), 500);
        // The hold runs out while the button is down: the tile is ticked, the release opens nothing.
        hold->stop();
        // QTimer's timeout signal is private and cannot be emitted by a plain call, but it can be
        // invoked by name. The timer was stopped just before, so the real timeout cannot tick the
        // tile a second time.
        QMetaObject::invokeMethod(hold, "timeout");
        QCOMPARE(screen()->selectedSectionIds(), QStringList{"x"});
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(rect.left() + 40, rect.center().y()));
        // The release that ends a hold must not count as a tap, which would untick the tile at
        // once.
        QCOMPARE(screen()->selectedSectionIds(), QStringList{"x"});
        QVERIFY(!detailOpened());
        // A press released early is a tap.
        const QRect other = rowRect(tileOf(QStringLiteral("2nd - B")));
        QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(other.left() + 40, other.center().y()));
        QVERIFY(hold->isActive());
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(other.left() + 40, other.center().y()));
        QVERIFY(!hold->isActive());
        // With "x" already ticked, a tap toggles instead of opening the detail, so the short press
        // adds "7".
        QCOMPARE(screen()->selectedSectionIds(), (QStringList{"x", "7"}));
    }

    void selectAllActsOnTheVisibleSections()
    {
        QVERIFY(open());
        clickTile(QStringLiteral("10th - A"), Qt::ControlModifier);
        typeInto(f.field(QStringLiteral("adminClassesSearch")), QStringLiteral("2nd"));
        // The button looks at the visible sections alone: 5 is ticked but hidden by the search,
        // and neither x nor 7 is ticked, so it still offers to select.
        QCOMPARE(selectAllButton()->text(), QStringLiteral("Select All"));
        click(selectAllButton());
        // The visible sections are added behind the earlier tick, which keeps its place: 5, then x
        // and 7.
        QCOMPARE(screen()->selectedSectionIds(), (QStringList{"5", "x", "7"}));
        QCOMPARE(selectionText(), QStringLiteral("3 section(s) selected"));
        QCOMPARE(selectAllButton()->text(), QStringLiteral("Clear All"));
        click(selectAllButton());
        // The ticked section the search hides stays ticked and counted.
        QCOMPARE(screen()->selectedSectionIds(), QStringList{"5"});
        QCOMPARE(selectionText(), QStringLiteral("1 section(s) selected"));
        typeInto(f.field(QStringLiteral("adminClassesSearch")), QString());
        // With the search gone four sections with ids are visible and one of them is ticked, so
        // the button offers to select again.
        QCOMPARE(selectAllButton()->text(), QStringLiteral("Select All"));
    }

    void bulkDelete_data()
    {
        QTest::addColumn<QStringList>("tick");       // tile titles, ticked by Ctrl+click
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("sent");        // empty: nothing is sent
        QTest::addColumn<QString>("toast");
        // The reply says 9 although two ids are sent, which shows that the toast takes the
        // server's number and not the size of the request.
        QTest::newRow("the count of the reply") << QStringList{"10th - A", "2nd - B"} << QByteArray(R"({"deleted_count":9})")
                                                << QByteArray(R"({"class_ids":[5,7]})") << "9 section(s) deleted";
        // Without deleted_count the toast falls back on the ids sent, here 5 and 7, hence 2.
        QTest::newRow("no count: the number of ids") << QStringList{"10th - A", "2nd - B"} << QByteArray("{}")
                                                     << QByteArray(R"({"class_ids":[5,7]})") << "2 section(s) deleted";
        // The four ticks have the ids 5, "05", "x" and 7. Both 5 and "05" read as the integer 5
        // and are sent once, "x" is no integer and is dropped, so [5,7] goes out.
        QTest::newRow("duplicates and non-integers left out") << QStringList{"10th - A", "10th - B", "2nd - A", "2nd - B"}
                                                              << QByteArray(R"({"deleted_count":2})")
                                                              << QByteArray(R"({"class_ids":[5,7]})") << "2 section(s) deleted";
        // The one ticked id is "x", so the list to send is empty; the delete ends without a
        // request and without a toast.
        QTest::newRow("no integer id: nothing sent") << QStringList{"2nd - A"} << QByteArray("{}") << QByteArray() << "";
    }
    // Presses delete, checks the question, then follows one of two paths. With nothing to send,
    // the action ends and the ticks stay; otherwise the held reply keeps the delete running until
    // the busy state has been looked at.
    void bulkDelete()
    {
        QFETCH(QStringList, tick);
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, sent);
        QFETCH(QString, toast);
        QVERIFY(open());
        f.backend->on("DELETE", kSections, [reply](const RecordedRequest &) {
            CannedReply r = CannedReply::json(envelope(J(reply.constData())));
            // A held reply is kept back until releaseHeld(). Without it the delete could be over
            // before the spinner and the disabled button are checked.
            r.held = true;
            return r;
        });
        for (const QString &title : tick)
            clickTile(title, Qt::ControlModifier);
        // The bar counts ticks by their id as text, so "5" and "05" are two here although they
        // become one id in the request.
        QCOMPARE(selectionText(), QString::number(tick.size()) + QStringLiteral(" section(s) selected"));
        // The answer has to be in place before the press, because the question is answered during
        // the click; the line that reads asked() does so without a wait.
        Dialogs::preload(Dialogs::Answer::yes());
        QSignalSpy finished(screen(), &AdminClassesScreen::actionFinished);
        auto *button = f.find<QToolButton>(QStringLiteral("adminClassesDeleteSelected"));
        click(button);
        const Dialogs::Asked asked = Dialogs::asked().last();
        QCOMPARE(asked.title, QStringLiteral("Delete selected sections"));
        // The question names the number of ticks, not of ids that will be sent: the row with
        // duplicates asks about 4 and sends 2.
        QCOMPARE(asked.text, QStringLiteral("Delete %1 selected section(s)? Students in these sections will be unassigned, but no "
                                            "student record will be deleted.").arg(tick.size()));
        if (sent.isEmpty()) {
            // actionFinished is emitted even when nothing is sent, which gives the test something
            // to wait for before it checks that no request came.
            QTRY_COMPARE(finished.count(), 1);
            QVERIFY(f.backend->settle());
            QCOMPARE(countWith("DELETE", kSections), 0);
            QCOMPARE(screen()->selectedSectionIds().size(), tick.size());
            return;
        }
        QTRY_COMPARE(countWith("DELETE", kSections), 1);
        QCOMPARE(lastWith("DELETE", kSections)->json(), J(sent.constData()));
        // While it runs: disabled, the spinner in place of the icon, and a second press sends nothing.
        QVERIFY(screen()->isDeletingSelection());
        QVERIFY(!button->isEnabled());
        QVERIFY(f.find<ProgressRing>(QStringLiteral("adminClassesDeleteSpinner"))->isVisible());
        // Calls the action directly, since a click on the disabled button would not reach it. This
        // shows that the action itself refuses to run twice; the count of 1 further down is the
        // proof.
        launch(screen()->deleteSelectedSections());
        // Taken before the reply is let go, because the successful delete starts a reload that
        // would otherwise already be in the number.
        const int loads = countWith("GET", kSections);
        f.backend->releaseHeld();
        QTRY_COMPARE(finished.count(), 1);
        QTRY_COMPARE(toastText(), toast);
        QCOMPARE(countWith("DELETE", kSections), 1);
        QVERIFY(screen()->selectedSectionIds().isEmpty());
        QVERIFY(!f.find<ProgressRing>(QStringLiteral("adminClassesDeleteSpinner"))->isVisible());
        QTRY_COMPARE(countWith("GET", kSections), loads + 1);
    }

    // A refusal has to leave everything ready for another try: the ticks stay, the button works
    // again and the list is not reloaded, so the GET count is still the 1 from opening. The toast
    // carries the server's own message.
    void failedBulkDeleteKeepsTheSelection()
    {
        QVERIFY(open());
        f.backend->on("DELETE", kSections, CannedReply::json(Json{{"success", false}, {"message", "Sections are locked"}}, 422));
        clickTile(QStringLiteral("10th - A"), Qt::ControlModifier);
        Dialogs::preload(Dialogs::Answer::yes());
        QSignalSpy finished(screen(), &AdminClassesScreen::actionFinished);
        click(f.find<QToolButton>(QStringLiteral("adminClassesDeleteSelected")));
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(toastText(), QStringLiteral("Sections are locked"));
        QCOMPARE(screen()->selectedSectionIds(), QStringList{"5"});
        QVERIFY(f.find<QToolButton>(QStringLiteral("adminClassesDeleteSelected"))->isEnabled());
        QCOMPARE(countWith("GET", kSections), 1);
    }

    void aSecondPressWhileTheDeleteRunsSendsNothing()
    {
        QVERIFY(open());
        f.backend->on("DELETE", kSections, [](const RecordedRequest &) {
            CannedReply r = CannedReply::json(envelope(Json::object()));
            r.held = true;
            return r;
        });
        clickTile(QStringLiteral("10th - A"), Qt::ControlModifier);
        clickTile(QStringLiteral("2nd - B"), Qt::ControlModifier);
        auto *button = f.find<QToolButton>(QStringLiteral("adminClassesDeleteSelected"));
        // Both presses would be confirmed: only the delete in flight keeps the second from going.
        Dialogs::preload(Dialogs::Answer::yes());
        Dialogs::preload(Dialogs::Answer::yes());
        QSignalSpy finished(screen(), &AdminClassesScreen::actionFinished);
        click(button);
        QTRY_COMPARE(countWith("DELETE", kSections), 1);
        QTRY_VERIFY(!button->isEnabled());
        click(button);
        // One question for two presses: the second did not even get as far as asking, although an
        // answer was ready for it.
        QCOMPARE(Dialogs::asked().size(), 1);
        f.backend->releaseHeld();
        // The reply is an empty object without a count, so the 2 comes from the ids sent.
        QTRY_COMPARE(toastText(), QStringLiteral("2 section(s) deleted"));
        QTRY_COMPARE(finished.count(), 1);
        // One request, each ticked class in it once.
        QCOMPARE(countWith("DELETE", kSections), 1);
        QCOMPARE(lastWith("DELETE", kSections)->json(), J(R"({"class_ids":[5,7]})"));
        QVERIFY(!selectionBar()->isVisible());
    }

    // A selection must not hold ids that no longer exist. After 7 is deleted on its own, the
    // reload drops it from the ticks, and the next bulk delete asks about and sends 5 alone.
    void aSectionDeletedAloneLeavesTheSelection()
    {
        QVERIFY(open());
        clickTile(QStringLiteral("10th - A"), Qt::ControlModifier);
        clickTile(QStringLiteral("2nd - B"), Qt::ControlModifier);
        // 2nd - B is deleted on its own (as the class detail does); the reload no longer has it.
        f.backend->on("DELETE", kSections + QStringLiteral("/7"), [this](const RecordedRequest &) {
            // Index 3 is the fourth row, id 7, which is 2nd - B. It goes when the DELETE arrives,
            // so the reload that follows no longer finds it.
            m_sections.erase(3);
            return CannedReply::json(envelope(nullptr));
        });
        Dialogs::preload(Dialogs::Answer::yes());
        const int loads = countWith("GET", kSections);
        launch(screen()->confirmDeleteClass(model()->record(tileOf(QStringLiteral("2nd - B")))));
        QTRY_COMPARE(countWith("GET", kSections), loads + 1);
        // The selection is trimmed against the new rows, so it is read once the load has ended and
        // not when the request has just arrived.
        QTRY_VERIFY(!screen()->page()->isLoading());
        QCOMPARE(screen()->selectedSectionIds(), QStringList{"5"});
        QCOMPARE(selectionText(), QStringLiteral("1 section(s) selected"));
        f.backend->on("DELETE", kSections, CannedReply::json(envelope(Json::object())));
        Dialogs::preload(Dialogs::Answer::yes());
        click(f.find<QToolButton>(QStringLiteral("adminClassesDeleteSelected")));
        // The first 19 characters reach just past the number, "Delete 1 selected s", which is
        // enough to see that the deleted section is no longer counted.
        QCOMPARE(Dialogs::asked().last().text.left(19), QStringLiteral("Delete 1 selected s"));
        QTRY_COMPARE(countWith("DELETE", kSections), 1);
        QCOMPARE(lastWith("DELETE", kSections)->json(), J(R"({"class_ids":[5]})"));
        QTRY_COMPARE(toastText(), QStringLiteral("1 section(s) deleted"));
    }

    void deleteOneSection_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("toast");
        QTest::newRow("deleted") << true << 200 << "Class deleted successfully";
        QTest::newRow("refused") << true << 422 << "This class has students on the bus list";
        // The backend would accept this delete, so the missing request can come from the answer
        // "no" alone.
        QTest::newRow("cancelled") << false << 200 << "";
    }
    // All three rows take the same way through the tile's menu and get the same question. They
    // differ in whether a request is sent, what the toast says and whether the list is loaded
    // again.
    void deleteOneSection()
    {
        QFETCH(bool, confirm);
        QFETCH(int, status);
        QFETCH(QString, toast);
        QVERIFY(open());
        const QString path = kSections + QStringLiteral("/5");
        f.backend->on("DELETE", path, CannedReply::json(status == 200 ? envelope(nullptr)
                                                                     : Json{{"success", false}, {"message", "This class has students on the bus list"}},
                                                        status));
        Dialogs::preload(confirm ? Dialogs::Answer::yes() : Dialogs::Answer::no());
        QSignalSpy finished(screen(), &AdminClassesScreen::actionFinished);
        QMenu *menu = openTileMenu(QStringLiteral("10th - A"));
        QVERIFY(menu);
        QStringList entries;
        for (QAction *action : menu->actions())
            entries << action->text();
        QCOMPARE(entries, (QStringList{"Edit", "Promote", "Delete"}));
        menu->findChild<QAction *>(QStringLiteral("classActionDelete"))->trigger();
        menu->close();
        // A cancelled delete also emits actionFinished, so one wait serves the three rows.
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(Dialogs::asked().last().title, QStringLiteral("Delete Class"));
        QCOMPARE(Dialogs::asked().last().text, QStringLiteral("Delete 10th - A? Students linked to this class will be unassigned."));
        QCOMPARE(countWith("DELETE", path), confirm ? 1 : 0);
        QCOMPARE(toastText(), toast);
        // The opening load is 1. A delete that went through adds a reload and makes it 2; a
        // refusal or a cancel leaves it at 1.
        QTRY_COMPARE(countWith("GET", kSections), status == 200 && confirm ? 2 : 1);
    }

    void deleteALevelFromItsCard()
    {
        QVERIFY(open());
        const QString path = kLevels + QStringLiteral("/9");
        f.backend->on("DELETE", path, CannedReply::json(envelope(nullptr)));
        Dialogs::preload(Dialogs::Answer::yes());
        QSignalSpy finished(screen(), &AdminClassesScreen::actionFinished);
        // The level is looked up by its id as text, though the row holds the number 9.
        const int card = model()->indexOfLevel(QStringLiteral("9"));
        // The point decides the action: the delete spot asks to remove the level, while a click
        // elsewhere on the same card opens the section page, as the "a level card" row of
        // pagesTheScreenOpens shows.
        clickAt(card, {}, ClassListDelegate::deleteRect(rowRect(card)).center());
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(Dialogs::asked().last().title, QStringLiteral("Delete class"));
        QCOMPARE(Dialogs::asked().last().text, QStringLiteral("Delete 9th? It has no sections, students, or academic records yet."));
        QCOMPARE(countWith("DELETE", path), 1);
        QTRY_COMPARE(toastText(), QStringLiteral("9th deleted"));
        QTRY_COMPARE(countWith("GET", kLevels), 2);
    }

    // The tab is built outside the navigator, so screen() and the helpers based on it do not work
    // here. That is also why the replies are registered again instead of through open().
    void theClassesHomeTabIsTheScreenWithoutBack()
    {
        f.backend->on("GET", kSections, [this](const RecordedRequest &) { return CannedReply::json(envelope(m_sections)); });
        f.backend->on("GET", kLevels, [this](const RecordedRequest &) { return CannedReply::json(envelope(m_levels)); });
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        ThemeProvider theme(ThemeMode::light);
        // Declared after the theme, the body is destroyed before it, so the theme it was given
        // outlives it.
        std::unique_ptr<QWidget> body(buildTabBody(TabBody{TabScreen::adminClasses}, *f.auth, theme));
        auto *tab = qobject_cast<AdminClassesScreen *>(body.get());
        QVERIFY(tab);
        QTRY_VERIFY(!tab->page()->isLoading());
        // Five sections and the card of 9th, the level without one, make six; the four headers are
        // not counted here.
        QCOMPARE(int(tab->rows().size()), 6);
        auto *back = tab->findChild<QWidget *>(QStringLiteral("backButton"));
        // Having no back button and having a hidden one are both accepted. isVisible() would prove
        // nothing, as the test does not show the tab.
        QVERIFY(!back || back->isHidden());
    }

    // The text in "how" picks the way in: "card" clicks the level card, a name starting with
    // "classAction" is an entry of a tile's menu, and the others are entries of the screen's
    // overflow menu. A new row must follow this naming to take the right branch.
    void pagesTheScreenOpens_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("feature"); // a route, or the name of the sheet that opens
        QTest::newRow("a level card") << "card" << "/admin-sections";
        QTest::newRow("Promote") << "classActionPromote" << "classPromotionSheet";
        QTest::newRow("Sessions") << "classesMenuSessions" << "/admin-sessions";
        QTest::newRow("Promotion") << "classesMenuPromotion" << "schoolPromotionSheet";
    }
    // Opens one page or sheet, then goes back and checks that the list was not loaded again. A
    // leading slash in "feature" marks a route, checked against the navigator's pages; a name
    // without one is looked up as a modal.
    void pagesTheScreenOpens()
    {
        QFETCH(QString, how);
        QFETCH(QString, feature);
        f.backend->on("GET", QStringLiteral("/api/meta/students"), CannedReply::json(envelope(Json::array())));
        f.backend->on("GET", QStringLiteral("/api/admin/academic-sessions"), CannedReply::json(envelope(Json::array())));
        QVERIFY(open());
        if (how == u"card") {
            // Uses the default point of clickAt, which lies off the card's delete button.
            clickAt(model()->indexOfLevel(QStringLiteral("9")));
        } else if (how.startsWith(u"classAction")) {
            QMenu *menu = openTileMenu(QStringLiteral("2nd - B"));
            QVERIFY(menu);
            menu->findChild<QAction *>(how)->trigger();
            menu->close();
        } else {
            click(f.find<QToolButton>(QStringLiteral("adminClassesMenuButton")));
            QMenu *menu = nullptr;
            QTRY_VERIFY(menu = screen()->findChild<QMenu *>(QStringLiteral("adminClassesOverflow")));
            QStringList entries;
            for (QAction *action : menu->actions())
                entries << action->text();
            QCOMPARE(entries, (QStringList{"Sessions", "Promotion", "Default Levels (1st-12th)", "Refresh"}));
            menu->findChild<QAction *>(how)->trigger();
            menu->close();
        }
        if (feature.startsWith(u'/')) {
            QTRY_COMPARE(f.pages().last(), feature);
            // Coming back does not reload the list.
            const int loads = f.requestsTo(kSections);
            f.navigator->pop();
            QTRY_VERIFY(screen());
            // Lets the backend come to rest before the count, so that a reload started late would
            // still be seen.
            QVERIFY(f.backend->settle());
            QCOMPARE(f.requestsTo(kSections), loads);
        } else {
            QTRY_VERIFY(modalNamed(f.navigator, feature).isOpen());
            // Closing the sheet without preparing does not reload the list.
            const int loads = f.requestsTo(kSections);
            modalNamed(f.navigator, feature).close();
            QTRY_VERIFY(!modalNamed(f.navigator, feature).isOpen());
            QVERIFY(f.backend->settle());
            QCOMPARE(f.requestsTo(kSections), loads);
        }
    }
};

QB_TEST_MAIN(TestAdminClassesScreen)
#include "test_admin_classes_screen.moc"
