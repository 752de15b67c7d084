// The class timetable screen against a loopback backend, driven as its users would: the three
// lists asked for together, the subjects and teachers for managers only, the failure panel and
// Retry, what a view-only user and a manager are offered, the class picker, the Row tool with
// its stored lists, and the deletion of a row.
#include "core/dialogs.h"
#include "screens/screen_fixture.h"
#include "screens/timetable/class_timetable_grid_screen.h"
#include "screens/timetable/timetable_custom_period_dialog.h"
#include "screens/timetable/timetable_generator_sheet.h"
#include "screens/timetable/timetable_grid.h"
#include "screens/timetable/timetable_management_screen.h"
#include "screens/timetable/timetable_parts.h"
#include "screens/timetable/timetable_period_sheet.h"
#include "screens/timetable/timetable_quick_rows.h"
#include "screens/timetable/timetable_rules.h"
#include "widgets/unavailable_screen.h"
#include "core/async.h"
#include "support/environment.h"
#include "support/fake_platform.h"
#include "timetable_menu.h"
#include "widgets/action_menu.h"
#include "widgets/app_feedback.h"
#include "widgets/choice_sheet.h"
#include "widgets/elided_label.h"
#include "widgets/form_fields.h"
#include "widgets/loading_page.h"
#include "widgets/save_routine.h"
#include "widgets/server_state.h"

#include <QAbstractItemModelTester>
#include <QListView>
#include <QNetworkReply>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

Json envelopeOf(const Json &data)
{
    return Json{{"success", true}, {"data", data}};
}

Json classes()
{
    return Json::array({Json{{"id", 5}, {"name", "Class 5"}, {"section", "A"}},
                        Json{{"id", 6}, {"name", "Class 5"}, {"section", "B"}},
                        Json{{"id", 7}, {"name", "Nursery"}}});
}

Json periods()
{
    return Json::array({Json{{"id", 2}, {"name", "Period 2"}, {"start_time", "08:40"}, {"end_time", "09:20"}, {"sort_order", 2}, {"class_id", 5}},
                        Json{{"id", 1}, {"name", "Period 1"}, {"start_time", "08:00:00"}, {"end_time", "08:40:00"}, {"sort_order", "1"}, {"class_id", 5}},
                        Json{{"id", 3}, {"name", "First"}, {"start_time", "09:00"}, {"end_time", "09:45"}, {"sort_order", 1}, {"class_id", 6}}});
}

Json entry(int id, int classId, const char *day, const char *start, const char *end, const char *subject)
{
    return Json{{"id", id}, {"class_id", classId}, {"weekday", day}, {"start_time", start}, {"end_time", end},
                {"subject", subject}, {"teacher_name", "Priya Verma - Maths"}};
}

Json entries()
{
    return Json::array({entry(11, 5, "Monday", "08:00", "08:40", "Maths"), entry(12, 5, "Saturday", "08:00", "08:40", "Hindi"),
                        entry(13, 5, "Saturday", "08:40", "09:20", "Art"), entry(14, 6, "Saturday", "09:00", "09:45", "Music"),
                        entry(15, 5, "saturday", "08:40", "09:20", "Lower case")});
}

} // namespace

class TimetableScreenTest : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    QPointer<ClassTimetableGridScreen> screen;

    void routes(int listStatus = 200)
    {
        f.backend->on("GET", QStringLiteral("/api/admin/classes"), CannedReply::json(envelopeOf(classes())));
        f.backend->on("GET", QStringLiteral("/api/timetable/periods"), CannedReply::json(envelopeOf(periods()), listStatus));
        f.backend->on("GET", QStringLiteral("/api/timetable/entries"), CannedReply::json(envelopeOf(entries())));
        f.backend->on("GET", QStringLiteral("/api/subjects"), CannedReply::json(envelopeOf(Json::array({Json{{"id", 1}, {"name", "Maths"}}}))));
        f.backend->on("GET", QStringLiteral("/api/admin/users"), CannedReply::json(envelopeOf(Json::array({Json{{"id", 102}, {"name", "Priya Verma"}}}))));
        for (int id : {11, 12, 13, 14, 15})
            f.backend->on("DELETE", QStringLiteral("/api/timetable/entries/%1").arg(id), CannedReply::json(envelopeOf(nullptr)));
        for (int id : {1, 2, 3}) {
            f.backend->on("DELETE", QStringLiteral("/api/timetable/periods/%1").arg(id), CannedReply::json(envelopeOf(nullptr)));
            f.backend->on("PUT", QStringLiteral("/api/timetable/periods/%1").arg(id), CannedReply::json(envelopeOf(Json{{"id", id}})));
        }
        f.backend->on("POST", QStringLiteral("/api/timetable/periods"), CannedReply::json(envelopeOf(Json{{"id", 99}}), 201));
    }

    bool openAs(const char *role, bool wait = true, Json user = {})
    {
        f.setUp();
        routes();
        if (user.is_null()) {
            user = backendUser(role);
            user["id"] = 102;
            user["name"] = "Priya Verma";
        }
        f.auth = f.signedIn(nullptr, false, user);
        return openScreen(wait);
    }

    bool openScreen(bool wait = true)
    {
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/timetable"), [auth] { return new TimetableManagementScreen(*auth); }))
            return false;
        auto *page = qobject_cast<TimetableManagementScreen *>(f.navigator->currentPage());
        screen = page ? page->grid() : nullptr;
        if (!screen)
            return false;
        return !wait || QTest::qWaitFor([this] { return screen->page()->state() == LoadingPage::State::content; }, 10000);
    }

    bool loaded()
    {
        return QTest::qWaitFor([this] { return !screen->page()->isLoading() && screen->page()->state() == LoadingPage::State::content; }, 10000);
    }

    TimetableGridView *grid() const { return f.find<TimetableGridView>(QStringLiteral("timetableGrid")); }

    QStringList menuItems()
    {
        click(f.find<QToolButton>(QStringLiteral("timetableMenuButton")));
        ActionMenu *menu = nullptr;
        if (!QTest::qWaitFor([&] { return (menu = screen->findChild<ActionMenu *>(QStringLiteral("timetableOptionsMenu"))) && menu->isVisible(); }))
            return {QStringLiteral("no menu")};
        QStringList texts;
        for (QAction *action : menu->actions())
            texts << action->text();
        menu->close();
        return texts;
    }

    void clickHeading(TimetableHeaderView *header, int section)
    {
        const int at = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
        const QPoint point = header->orientation() == Qt::Horizontal ? QPoint(at, header->height() / 2) : QPoint(header->width() / 2, at);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, point);
    }

    QStringList sent(const QByteArray &method) const
    {
        QStringList out;
        for (const RecordedRequest &r : f.backend->requests()) {
            if (r.method == method)
                out << r.path;
        }
        return out;
    }

    TimetablePeriodSheet *periodSheet() const { return f.find<TimetablePeriodSheet>(QStringLiteral("periodSheet")); }

    int requestsFor(const QByteArray &method, const QString &path) const
    {
        int n = 0;
        for (const RecordedRequest &r : f.backend->requests())
            n += r.method == method && r.path == path;
        return n;
    }

    void triggerMenu(const QString &value)
    {
        click(f.find<QToolButton>(QStringLiteral("timetableMenuButton")));
        ActionMenu *menu = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (menu = screen->findChild<ActionMenu *>(QStringLiteral("timetableOptionsMenu"))) && menu->isVisible(); }));
        QAction *action = menu->findChild<QAction *>(QStringLiteral("timetableMenu_") + value);
        QVERIFY(action);
        action->trigger();
        menu->close();
    }

    static void pickRow(ChoiceSheet *sheet, int row)
    {
        QVERIFY(sheet);
        QTest::mouseClick(sheet->list()->viewport(), Qt::LeftButton, {}, sheet->list()->visualRect(sheet->list()->model()->index(row, 0)).center());
    }

    // The body of the last entry written.
    Json lastWrite() const
    {
        Json body;
        for (const RecordedRequest &r : f.backend->requests()) {
            if (r.method != "GET" && r.path.startsWith(QLatin1String("/api/timetable/entries")))
                body = r.json();
        }
        return body;
    }

    TimetableQuickRowsSheet *quickRowsSheet() const { return f.find<TimetableQuickRowsSheet>(QStringLiteral("quickRowsSheet")); }

private slots:
    void init() { Dialogs::reset(); }
    void cleanup() { f.tearDown(); }

    void theThreeListsAreAskedForTogether()
    {
        f.setUp();
        routes();
        for (const char *path : {"/api/admin/classes", "/api/timetable/periods", "/api/timetable/entries"}) {
            CannedReply held = CannedReply::json(envelopeOf(QString::fromLatin1(path).endsWith(QLatin1String("classes")) ? classes()
                                                            : QString::fromLatin1(path).endsWith(QLatin1String("periods")) ? periods()
                                                                                                                              : entries()));
            held.held = true;
            f.backend->on("GET", QString::fromLatin1(path), held);
        }
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        QVERIFY(openScreen(false));
        QTRY_COMPARE(requestsFor("GET", QStringLiteral("/api/admin/classes")) + requestsFor("GET", QStringLiteral("/api/timetable/periods"))
                         + requestsFor("GET", QStringLiteral("/api/timetable/entries")),
                     3);
        // Nothing has answered yet; the subjects and teachers come after the three lists.
        QCOMPARE(requestsFor("GET", QStringLiteral("/api/subjects")), 0);
        QVERIFY(screen->page()->isLoading());
        QTRY_VERIFY(f.backend->releaseHeld() >= 0 && !screen->page()->isLoading());
        QTRY_COMPARE(requestsFor("GET", QStringLiteral("/api/subjects")), 1);
        const RecordedRequest *teachers = f.lastTo(QStringLiteral("/api/admin/users"));
        QVERIFY(teachers);
        QCOMPARE(teachers->query.queryItemValue(QStringLiteral("role")), QStringLiteral("teacher"));
    }

    void subjectsAndTeachersAreForManagersOnly_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("asked");
        QTest::newRow("admin") << "admin" << 1;
        QTest::newRow("receptionist") << "receptionist" << 1;
        QTest::newRow("office executive") << "office_executive" << 1;
        QTest::newRow("teacher") << "teacher" << 0;
        QTest::newRow("parent") << "parent" << 0;
    }
    void subjectsAndTeachersAreForManagersOnly()
    {
        QFETCH(QString, role);
        QFETCH(int, asked);
        QVERIFY(openAs(role.toLatin1().constData()));
        QCOMPARE(requestsFor("GET", QStringLiteral("/api/subjects")), asked);
        QCOMPARE(requestsFor("GET", QStringLiteral("/api/admin/users")), asked);
    }

    void theGridShowsWhenSubjectsAndTeachersFail()
    {
        f.setUp();
        routes();
        f.backend->on("GET", QStringLiteral("/api/subjects"), CannedReply::json(Json{{"message", "no"}}, 500));
        f.backend->on("GET", QStringLiteral("/api/admin/users"), CannedReply::json(Json{{"message", "no"}}, 500));
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        QVERIFY(openScreen());
        QVERIFY(grid()->isVisible());
        QCOMPARE(screen->gridModel()->columnCount(), 2);
    }

    void aFailedListShowsTheFailurePanel()
    {
        f.setUp();
        routes(500);
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        QVERIFY(openScreen(false));
        QTRY_COMPARE(screen->page()->state(), LoadingPage::State::failed);
        auto *panel = f.find<ServerState>(QStringLiteral("timetableFailure"));
        QVERIFY(panel && panel->isVisible());
        QVERIFY(!f.find<QWidget>(QStringLiteral("appBarTitle"))->isVisible());
        QStringList texts;
        for (QLabel *label : panel->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY(texts.contains(QStringLiteral("Timetable unavailable")));
        QVERIFY(texts.contains(QStringLiteral("Please try again after a moment.")));
        // Retry loads again, and this time the lists come.
        f.backend->on("GET", QStringLiteral("/api/timetable/periods"), CannedReply::json(envelopeOf(periods())));
        const int before = requestsFor("GET", QStringLiteral("/api/timetable/periods"));
        QCOMPARE(panel->actionButton()->text(), QStringLiteral("Retry"));
        QVERIFY(f.find<QPushButton>(QStringLiteral("timetableFailureBack"))->isVisible());
        click(panel->actionButton());
        QTRY_COMPARE(requestsFor("GET", QStringLiteral("/api/timetable/periods")), before + 1);
        QVERIFY(loaded());
    }

    // The failure fills the screen without its app bar; its own Back leaves the screen.
    void theFailurePanelHasAWayBack()
    {
        f.setUp();
        routes(500);
        f.auth = f.signedIn(nullptr, false, backendUser("teacher"));
        AuthProvider *auth = f.auth.get();
        QVERIFY(f.open(QStringLiteral("/more"), [] { return new QWidget; }));
        f.navigator->addRoute(QStringLiteral("/timetable"), [auth](const RouteSettings &) { return new TimetableManagementScreen(*auth); });
        QWidget *first = f.navigator->currentPage();
        launch(f.navigator->push(QStringLiteral("/timetable")));
        QPushButton *back = nullptr;
        QTRY_VERIFY((back = f.find<QPushButton>(QStringLiteral("timetableFailureBack"))) && back->isVisible());
        click(back);
        QTRY_COMPARE(f.navigator->currentPage(), first);
    }

    void noTokenShowsTheFailurePanel()
    {
        f.setUp();
        routes();
        f.auth = f.restored(); // nobody signed in
        QVERIFY(openScreen(false));
        QTRY_COMPARE(screen->page()->state(), LoadingPage::State::failed);
        QVERIFY(f.find<ServerState>(QStringLiteral("timetableFailure"))->isVisible());
        QCOMPARE(requestsFor("GET", QStringLiteral("/api/timetable/periods")), 0);
        QVERIFY(!screen->canManage());
    }

    void viewOnlyUsers_data()
    {
        QTest::addColumn<QString>("role");
        QTest::newRow("teacher") << "teacher";
        QTest::newRow("parent") << "parent";
    }
    void viewOnlyUsers()
    {
        QFETCH(QString, role);
        QVERIFY(openAs(role.toLatin1().constData()));
        QVERIFY(!screen->canManage());
        QVERIFY(f.find<QToolButton>(QStringLiteral("refreshButton"))->isVisible());
        QVERIFY(!f.find<QToolButton>(QStringLiteral("saveTimetableButton"))->isVisible());
        QVERIFY(!f.find<QPushButton>(QStringLiteral("timetableRowTool"))->isVisible());
        QCOMPARE(menuItems(), QStringList{QStringLiteral("Share timetable JPG")});
        // Headings and day cells are inert: no toast, no dialog.
        QVERIFY(!grid()->periodHeader()->isInteractive());
        clickHeading(grid()->periodHeader(), 0);
        clickHeading(grid()->dayHeader(), 0);
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, grid()->visualRect(screen->gridModel()->index(0, 0)).center());
        QCoreApplication::processEvents();
        QVERIFY(toastText().isEmpty());
        QVERIFY(!f.navigator->overlay()->hasModal());
        // The class field still opens the picker.
        click(f.find<QWidget>(QStringLiteral("timetableClassField")));
        QTRY_VERIFY(f.find<ChoiceSheet>(QStringLiteral("timetableClassSheet")));
        f.navigator->overlay()->modals().constLast().close();
        QTRY_VERIFY(!f.navigator->overlay()->hasModal());
    }

    void managers_data()
    {
        QTest::addColumn<QString>("role");
        QTest::newRow("admin") << "admin";
        QTest::newRow("receptionist") << "receptionist";
        QTest::newRow("office executive") << "office_executive";
    }
    void managers()
    {
        QFETCH(QString, role);
        QVERIFY(openAs(role.toLatin1().constData()));
        QVERIFY(screen->canManage());
        QVERIFY(f.find<QToolButton>(QStringLiteral("saveTimetableButton"))->isVisible());
        QVERIFY(f.find<QPushButton>(QStringLiteral("timetableRowTool"))->isVisible());
        QVERIFY(f.find<QPushButton>(QStringLiteral("timetableColumnTool"))->isVisible());
        QCOMPARE(menuItems(), (QStringList{"Setup periods", "Quick rows", "Share timetable JPG", "Import timetable", "Export timetable",
                                           "Import info"}));
        QVERIFY(grid()->periodHeader()->isInteractive());
        // A heading opens its column's sheet, a cell its editor.
        clickHeading(grid()->periodHeader(), 0);
        QTRY_VERIFY(periodSheet());
        QCOMPARE(periodSheet()->mode(), TimetablePeriodSheet::Mode::edit);
        f.navigator->overlay()->modals().constLast().close();
        QTRY_VERIFY(!periodSheet());
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, grid()->visualRect(screen->gridModel()->index(0, 0)).center());
        QTRY_VERIFY(f.find<QWidget>(QStringLiteral("cellSheet")));
    }

    // The grid's card reaches the right edge of its area at every window width: a few periods
    // widen to fill it; many keep their least width and scroll sideways, the last column
    // reachable.
    void theGridTakesItsWidth_data()
    {
        QTest::addColumn<int>("periodCount");
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("8 periods, 1280") << 8 << 1280 << false;
        QTest::newRow("8 periods, 1920") << 8 << 1920 << false;
        QTest::newRow("2 periods, 800") << 2 << 800 << false;
        QTest::newRow("14 periods, 1280") << 14 << 1280 << true;
    }
    void theGridTakesItsWidth()
    {
        QFETCH(int, periodCount);
        QFETCH(int, windowWidth);
        QFETCH(bool, scrolls);
        f.setUp();
        routes();
        Json many = Json::array();
        for (int i = 0; i < periodCount; ++i)
            many.push_back(Json{{"id", 100 + i}, {"name", ss(QStringLiteral("Period %1").arg(i + 1))},
                                {"start_time", ss(timetable::minutesToTime(480 + 40 * i))},
                                {"end_time", ss(timetable::minutesToTime(520 + 40 * i))}, {"sort_order", i + 1}, {"class_id", 5}});
        f.backend->on("GET", QStringLiteral("/api/timetable/periods"), CannedReply::json(envelopeOf(many)));
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        QVERIFY(openScreen());
        f.navigator->window()->resize(windowWidth, 720);
        QWidget *area = f.find<QWidget>(QStringLiteral("timetableGridArea"));
        QWidget *card = f.find<QWidget>(QStringLiteral("timetableGridCard"));
        TimetableGridView *table = grid();
        QTRY_COMPARE(card->mapTo(area, QPoint(card->width(), 0)).x(), area->width());
        QTRY_COMPARE(table->horizontalScrollBar()->isVisible(), scrolls);
        for (int column = 0; column < periodCount; ++column)
            QVERIFY(table->columnWidth(column) >= TimetableGridView::kPeriodColumnWidth);
        if (!scrolls) {
            // The last column ends where the visible table ends.
            const int last = table->columnViewportPosition(periodCount - 1) + table->columnWidth(periodCount - 1);
            QVERIFY2(std::abs(last - table->viewport()->width()) <= 1, qPrintable(QStringLiteral("%1 vs %2").arg(last).arg(table->viewport()->width())));
        } else {
            table->horizontalScrollBar()->setValue(table->horizontalScrollBar()->maximum());
            const int last = table->columnViewportPosition(periodCount - 1) + table->columnWidth(periodCount - 1);
            QVERIFY(last <= table->viewport()->width());
        }
    }

    void theGridOfTheFirstClass()
    {
        QVERIFY(openAs("admin"));
        QCOMPARE(screen->selectedClassId().value_or(0), 5);
        QCOMPARE(f.find<TimetablePickerTile>(QStringLiteral("timetableClassField"))->value(), QStringLiteral("Class 5 - A"));
        QCOMPARE(f.find<TimetableMetricPill>(QStringLiteral("timetablePeriods"))->value(), QStringLiteral("2"));
        QCOMPARE(f.find<TimetableMetricPill>(QStringLiteral("timetableFilled"))->value(), QStringLiteral("4"));
        TimetableGridModel *model = screen->gridModel();
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Period 1"));
        QCOMPARE(model->headerData(0, Qt::Horizontal, TimetableGridModel::TimesRole).toString(), QStringLiteral("08:00-08:40"));
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("Maths"));
        QCOMPARE(model->index(0, 0).data(TimetableGridModel::TeacherRole).toString(), QStringLiteral("Priya Verma"));
        QCOMPARE(model->index(5, 1).data().toString(), QStringLiteral("Art"));
        // The geometry: the columns widen to fill the card (see theGridTakesItsWidth).
        QVERIFY(grid()->columnWidth(0) >= TimetableGridView::kPeriodColumnWidth);
        QCOMPARE(grid()->rowHeight(0), TimetableGridView::kDayRowHeight);
        QCOMPARE(grid()->periodHeader()->height(), TimetableGridView::kHeadingHeight);
        QCOMPARE(grid()->dayHeader()->width(), TimetableGridView::kDayColumnWidth);
    }

    void choosingAClassSendsNothing()
    {
        QVERIFY(openAs("admin"));
        const int before = f.backend->count();
        f.fake.preferences->values.insert(QStringLiteral("timetable_hidden_days_7"), QStringList{"Saturday"});
        click(f.find<QWidget>(QStringLiteral("timetableClassField")));
        ChoiceSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = f.find<ChoiceSheet>(QStringLiteral("timetableClassSheet"))));
        QCOMPARE(sheet->model()->index(0, 0).data(ChoiceListModel::CurrentRole).toBool(), true);
        typeInto(sheet->searchField(), QStringLiteral("nur"));
        QCOMPARE(sheet->list()->model()->rowCount(), 1);
        QTest::mouseClick(sheet->list()->viewport(), Qt::LeftButton, {}, sheet->list()->visualRect(sheet->list()->model()->index(0, 0)).center());
        QTRY_COMPARE(screen->selectedClassId().value_or(0), 7);
        QCOMPARE(f.backend->count(), before);
        // Nursery has no periods: the empty state, and its own day lists.
        QVERIFY(f.find<ServerState>(QStringLiteral("timetableNoPeriods"))->isVisible());
        QCOMPARE(screen->timetableDays().size(), 5);
    }

    void emptyStateRetry_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("reloads");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        QTest::newRow("admin opens the period set-up")
            << "admin" << false << "Setup periods" << "Set up periods from the school's start time, end time and number of periods.";
        QTest::newRow("teacher reloads")
            << "teacher" << true << "Refresh" << "This class's timetable has not been set up yet. Please check again later.";
    }
    void emptyStateRetry()
    {
        QFETCH(QString, role);
        QFETCH(bool, reloads);
        QFETCH(QString, button);
        QFETCH(QString, message);
        f.setUp();
        routes();
        f.backend->on("GET", QStringLiteral("/api/timetable/periods"), CannedReply::json(envelopeOf(Json::array())));
        f.backend->on("GET", QStringLiteral("/api/timetable/entries"), CannedReply::json(envelopeOf(Json::array())));
        f.auth = f.signedIn(nullptr, false, backendUser(role.toLatin1().constData()));
        QVERIFY(openScreen());
        auto *empty = f.find<ServerState>(QStringLiteral("timetableNoPeriods"));
        QVERIFY(empty->isVisible());
        // The button says what it does, and the message names nothing the role lacks.
        QCOMPARE(empty->actionButton()->text(), button);
        QStringList texts;
        for (QLabel *label : empty->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY2(texts.contains(message), qPrintable(texts.join(u'|')));
        const int before = requestsFor("GET", QStringLiteral("/api/timetable/periods"));
        click(empty->actionButton());
        if (reloads) {
            QTRY_COMPARE(requestsFor("GET", QStringLiteral("/api/timetable/periods")), before + 1);
        } else {
            QTRY_VERIFY(f.find<TimetableGeneratorSheet>(QStringLiteral("generatorSheet")));
            QCOMPARE(requestsFor("GET", QStringLiteral("/api/timetable/periods")), before);
        }
    }

    void theRowTool()
    {
        QVERIFY(openAs("admin"));
        f.fake.preferences->values.insert(QStringLiteral("timetable_hidden_days_5"), QStringList{"Saturday"});
        f.fake.preferences->values.insert(QStringLiteral("timetable_hidden_days_6"), QStringList{"Friday"});
        // The stored lists are read again when the class is chosen again.
        click(f.find<QWidget>(QStringLiteral("timetableClassField")));
        ChoiceSheet *classes = nullptr;
        QTRY_VERIFY((classes = f.find<ChoiceSheet>(QStringLiteral("timetableClassSheet"))));
        QTest::mouseClick(classes->list()->viewport(), Qt::LeftButton, {}, classes->list()->visualRect(classes->list()->model()->index(0, 0)).center());
        QTRY_VERIFY(!screen->timetableDays().contains(QStringLiteral("Saturday")));

        click(f.find<QPushButton>(QStringLiteral("timetableRowTool")));
        QLineEdit *name = nullptr;
        QTRY_VERIFY((name = f.find<QLineEdit>(QStringLiteral("addRowDayField"))) && name->hasFocus());
        typeInto(name, QStringLiteral("monday"));
        click(f.find<QPushButton>(QStringLiteral("addRowButton")));
        QTRY_COMPARE(toastText(), QStringLiteral("This row already exists"));
        QCOMPARE(toastKind(), QStringLiteral("refusal"));
        QVERIFY(f.navigator->overlay()->hasModal());

        // A hidden standard day comes back in its place, after Friday.
        auto *routine = f.find<QWidget>(QStringLiteral("addRowSheet"))->findChild<SaveRoutine *>();
        QSignalSpy busy(routine, &SaveRoutine::runningChanged);
        typeInto(name, QStringLiteral(" saturday "));
        click(f.find<QPushButton>(QStringLiteral("addRowButton")));
        QTRY_VERIFY(!f.navigator->overlay()->hasModal());
        QCOMPARE(busy.size(), 2);
        QCOMPARE(busy.at(0).at(0).toBool(), true);
        QCOMPARE(screen->timetableDays(), (QStringList{"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}));
        QCOMPARE(f.fake.preferences->values.value(QStringLiteral("timetable_custom_days_5")).toStringList(), QStringList{"saturday"});
        QCOMPARE(f.fake.preferences->values.value(QStringLiteral("timetable_hidden_days_5")).toStringList(), QStringList{});
        // Another class's lists stay as they were; nothing went to the backend.
        QCOMPARE(f.fake.preferences->values.value(QStringLiteral("timetable_hidden_days_6")).toStringList(), QStringList{"Friday"});
        QVERIFY(!f.fake.preferences->values.contains(QStringLiteral("timetable_custom_days_6")));

        // A new day is added as typed, without the blanks, as the last row.
        QTRY_VERIFY(!f.find<QLineEdit>(QStringLiteral("addRowDayField")));
        click(f.find<QPushButton>(QStringLiteral("timetableRowTool")));
        QTRY_VERIFY((name = f.find<QLineEdit>(QStringLiteral("addRowDayField"))));
        typeInto(name, QStringLiteral("  Sunday "));
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_VERIFY(!f.navigator->overlay()->hasModal());
        QCOMPARE(screen->timetableDays().constLast(), QStringLiteral("Sunday"));
        QCOMPARE(screen->gridModel()->rowCount(), 7);
    }

    void aFailedStoreShowsItsText()
    {
        QVERIFY(openAs("admin"));
        f.fake.preferences->failWrites = true;
        click(f.find<QPushButton>(QStringLiteral("timetableRowTool")));
        QLineEdit *name = nullptr;
        QTRY_VERIFY((name = f.find<QLineEdit>(QStringLiteral("addRowDayField"))));
        typeInto(name, QStringLiteral("Sunday"));
        click(f.find<QPushButton>(QStringLiteral("addRowButton")));
        QTRY_VERIFY(toastText().contains(QStringLiteral("write failed")));
        QVERIFY(f.navigator->overlay()->hasModal());
        QVERIFY(!screen->timetableDays().contains(QStringLiteral("Sunday")));
    }

    void deletingARow()
    {
        QVERIFY(openAs("admin"));
        f.fake.preferences->values.insert(QStringLiteral("timetable_custom_days_5"), QStringList{"Exam Day"});
        CannedReply held = CannedReply::json(envelopeOf(nullptr));
        held.held = true;
        f.backend->on("DELETE", QStringLiteral("/api/timetable/entries/12"), held);
        const int row = int(screen->gridModel()->days().indexOf(QStringLiteral("Saturday")));
        QCOMPARE(row, 5);

        // "Cancel" deletes nothing.
        Dialogs::preload(Dialogs::Answer::no());
        clickHeading(grid()->dayHeader(), row);
        QTRY_COMPARE(Dialogs::pendingAnswers(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(requestsFor("DELETE", QStringLiteral("/api/timetable/entries/12")), 0);

        Dialogs::preload(Dialogs::Answer::yes());
        clickHeading(grid()->dayHeader(), row);
        QTRY_COMPARE(requestsFor("DELETE", QStringLiteral("/api/timetable/entries/12")), 1);
        const Dialogs::Asked asked = Dialogs::asked().constLast();
        QCOMPARE(asked.title, QStringLiteral("Delete Row"));
        QCOMPARE(asked.text, QStringLiteral("Delete Saturday row and remove all timetable entries saved under this day?"));
        // One at a time: the second waits for the first.
        QCOMPARE(requestsFor("DELETE", QStringLiteral("/api/timetable/entries/13")), 0);
        const int periodsBefore = requestsFor("GET", QStringLiteral("/api/timetable/periods"));
        f.backend->releaseHeld();
        QTRY_COMPARE(requestsFor("DELETE", QStringLiteral("/api/timetable/entries/13")), 1);
        // The day is hidden for this class only, and everything loads again.
        QTRY_COMPARE(requestsFor("GET", QStringLiteral("/api/timetable/periods")), periodsBefore + 1);
        QVERIFY(loaded());
        QCOMPARE(requestsFor("DELETE", QStringLiteral("/api/timetable/entries/14")), 0);
        QCOMPARE(requestsFor("DELETE", QStringLiteral("/api/timetable/entries/15")), 0);
        QCOMPARE(f.fake.preferences->values.value(QStringLiteral("timetable_hidden_days_5")).toStringList(), QStringList{"Saturday"});
        QCOMPARE(f.fake.preferences->values.value(QStringLiteral("timetable_custom_days_5")).toStringList(), QStringList{"Exam Day"});
        QVERIFY(!f.fake.preferences->values.contains(QStringLiteral("timetable_hidden_days_6")));
        // Hidden in any letter case: the lower-case entry (not deleted) makes no row either.
        QVERIFY(!timetable::containsDay(screen->timetableDays(), QStringLiteral("Saturday")));
    }

    void aFailedDeletionStopsThere()
    {
        QVERIFY(openAs("admin"));
        f.backend->on("DELETE", QStringLiteral("/api/timetable/entries/12"), CannedReply::json(Json{{"message", "Entry is locked"}}, 422));
        Dialogs::preload(Dialogs::Answer::yes());
        clickHeading(grid()->dayHeader(), 5);
        QTRY_COMPARE(toastText(), QStringLiteral("Entry is locked"));
        QCOMPARE(requestsFor("DELETE", QStringLiteral("/api/timetable/entries/13")), 0);
        QVERIFY(!f.fake.preferences->values.contains(QStringLiteral("timetable_hidden_days_5")));
        QVERIFY(screen->timetableDays().contains(QStringLiteral("Saturday")));
    }

    void addingAColumn()
    {
        QVERIFY(openAs("admin"));
        CannedReply held = CannedReply::json(envelopeOf(Json{{"id", 99}, {"created_at", "now"}}), 201);
        held.held = true;
        f.backend->on("POST", QStringLiteral("/api/timetable/periods"), held);
        click(f.find<QPushButton>(QStringLiteral("timetableColumnTool")));
        QTRY_VERIFY(periodSheet());
        TimetablePeriodSheet *sheet = periodSheet();
        QCOMPARE(sheet->mode(), TimetablePeriodSheet::Mode::add);
        // After Period 2 (08:40 to 09:20): the next number, 40 minutes from its end.
        QCOMPARE(sheet->nameField()->text(), QStringLiteral("Period 3"));
        QCOMPARE(sheet->startField()->text(), QStringLiteral("09:20"));
        QCOMPARE(sheet->endField()->text(), QStringLiteral("10:00"));
        typeInto(sheet->startField(), QStringLiteral("10:00"));
        click(sheet->saveButton());
        QTRY_COMPARE(toastText(), QStringLiteral("Enter valid start/end time"));
        QCOMPARE(toastKind(), QStringLiteral("refusal"));
        QCOMPARE(requestsFor("POST", QStringLiteral("/api/timetable/periods")), 0);
        typeInto(sheet->startField(), QStringLiteral("9:5"));
        typeInto(sheet->endField(), QStringLiteral(" 10:0 "));
        click(sheet->saveButton());
        QTRY_COMPARE(requestsFor("POST", QStringLiteral("/api/timetable/periods")), 1);
        // A second press while the request runs sends nothing.
        QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
        QCOMPARE(QString::fromUtf8(f.lastTo(QStringLiteral("/api/timetable/periods"))->body),
                 QStringLiteral(R"({"name":"Period 3","start_time":"09:05","end_time":"10:00","sort_order":3,"class_id":5,)"
                                R"("class_name":"Class 5 - A"})"));
        const int reloads = requestsFor("GET", QStringLiteral("/api/timetable/periods"));
        f.backend->releaseHeld();
        QTRY_VERIFY(!periodSheet());
        QTRY_COMPARE(requestsFor("GET", QStringLiteral("/api/timetable/periods")), reloads + 1);
        QCOMPARE(requestsFor("POST", QStringLiteral("/api/timetable/periods")), 1);
    }

    void aRefusedColumnKeepsItsSheet()
    {
        QVERIFY(openAs("admin"));
        f.backend->on("POST", QStringLiteral("/api/timetable/periods"),
                      CannedReply::json(Json{{"success", false}, {"message", "The name has already been taken."}}, 422));
        click(f.find<QPushButton>(QStringLiteral("timetableColumnTool")));
        QTRY_VERIFY(periodSheet());
        typeInto(periodSheet()->nameField(), QStringLiteral("Games"));
        click(periodSheet()->saveButton());
        QTRY_COMPARE(toastText(), QStringLiteral("The name has already been taken."));
        QVERIFY(periodSheet());
        QCOMPARE(periodSheet()->nameField()->text(), QStringLiteral("Games"));
        QVERIFY(periodSheet()->saveButton()->isEnabled());
        QCOMPARE(screen->gridModel()->columnCount(), 2);
    }

    void editingAPeriod()
    {
        QVERIFY(openAs("admin"));
        clickHeading(grid()->periodHeader(), 0);
        QTRY_VERIFY(periodSheet());
        TimetablePeriodSheet *sheet = periodSheet();
        QCOMPARE(sheet->nameField()->text(), QStringLiteral("Period 1"));
        QCOMPARE(sheet->startField()->text(), QStringLiteral("08:00"));
        QCOMPARE(sheet->endField()->text(), QStringLiteral("08:40"));
        typeInto(sheet->endField(), QStringLiteral("25:99"));
        click(sheet->saveButton());
        QTRY_COMPARE(toastText(), QStringLiteral("Enter valid start/end time"));
        QCOMPARE(requestsFor("PUT", QStringLiteral("/api/timetable/periods/1")), 0);
        typeInto(sheet->nameField(), QStringLiteral(" Assembly "));
        typeInto(sheet->endField(), QStringLiteral("8:45"));
        click(sheet->saveButton());
        QTRY_COMPARE(requestsFor("PUT", QStringLiteral("/api/timetable/periods/1")), 1);
        // The whole record as loaded, its three keys replaced.
        QCOMPARE(QString::fromUtf8(f.lastTo(QStringLiteral("/api/timetable/periods/1"))->body),
                 QStringLiteral(R"({"id":1,"name":"Assembly","start_time":"08:00","end_time":"08:45","sort_order":"1","class_id":5})"));
        QTRY_VERIFY(!periodSheet());
        QVERIFY(loaded());
    }

    void deletingAColumn()
    {
        QVERIFY(openAs("admin"));
        f.fake.preferences->values.insert(QStringLiteral("timetable_hidden_days_5"), QStringList{"Saturday"});
        CannedReply held = CannedReply::json(envelopeOf(nullptr));
        held.held = true;
        f.backend->on("DELETE", QStringLiteral("/api/timetable/entries/13"), held);
        clickHeading(grid()->periodHeader(), 1);
        QTRY_VERIFY(periodSheet());
        Dialogs::preload(Dialogs::Answer::no());
        click(periodSheet()->deleteButton());
        QTRY_COMPARE(Dialogs::pendingAnswers(), 0);
        QCoreApplication::processEvents();
        QVERIFY(sent("DELETE").isEmpty());
        QCOMPARE(Dialogs::asked().constLast().title, QStringLiteral("Delete Column"));
        QCOMPARE(Dialogs::asked().constLast().text,
                 QStringLiteral("Delete Period 2 column and remove entries saved under this period?"));

        Dialogs::preload(Dialogs::Answer::yes());
        click(periodSheet()->deleteButton());
        QTRY_COMPARE(sent("DELETE").size(), 1);
        QCOMPARE(sent("DELETE"), QStringList{"/api/timetable/entries/13"});
        f.backend->releaseHeld();
        // Every day's entry at the column's exact times (a hidden day's too), then the column.
        QTRY_COMPARE(sent("DELETE"), (QStringList{"/api/timetable/entries/13", "/api/timetable/entries/15",
                                                  "/api/timetable/periods/2"}));
        QTRY_VERIFY(!periodSheet());
        QVERIFY(loaded());
    }

    TimetableGeneratorSheet *generator()
    {
        click(f.find<QToolButton>(QStringLiteral("timetableMenuButton")));
        ActionMenu *menu = nullptr;
        if (!QTest::qWaitFor([&] { return (menu = screen->findChild<ActionMenu *>(QStringLiteral("timetableOptionsMenu"))) && menu->isVisible(); }))
            return nullptr;
        menu->actions().constFirst()->trigger();
        menu->close();
        TimetableGeneratorSheet *sheet = nullptr;
        if (!QTest::qWaitFor([&] { return (sheet = f.find<TimetableGeneratorSheet>(QStringLiteral("generatorSheet"))) != nullptr; }))
            return nullptr;
        return sheet;
    }

    QStringList nameTexts(TimetableGeneratorSheet *sheet)
    {
        QStringList texts;
        for (QLineEdit *field : sheet->nameFields())
            texts << field->text();
        return texts;
    }

    void theNameFieldsFollowTheTotal()
    {
        QVERIFY(openAs("admin"));
        TimetableGeneratorSheet *sheet = generator();
        QVERIFY(sheet);
        QCOMPARE(sheet->nameFields().size(), 8);
        typeInto(sheet->nameFields().at(1), QStringLiteral("Assembly"));
        typeInto(sheet->totalField(), QStringLiteral("25"));
        QCOMPARE(sheet->nameFields().size(), 20);
        QVERIFY(sheet->nameList()->height() <= 220);
        typeInto(sheet->totalField(), QStringLiteral("ab"));
        QCOMPARE(nameTexts(sheet), QStringList{"Period 1"});
        typeInto(sheet->totalField(), QStringLiteral("3"));
        QCOMPARE(nameTexts(sheet), (QStringList{"Period 1", "Period 2", "Period 3"}));
        typeInto(sheet->nameFields().at(2), QStringLiteral("Games"));
        sheet->totalField()->setFocus();
        sheet->totalField()->selectAll();
        QTest::keyClicks(sheet->totalField(), QStringLiteral("4")); // typed over the selection
        QCOMPARE(nameTexts(sheet), (QStringList{"Period 1", "Period 2", "Games", "Period 4"}));
        // The checks come before anything is sent.
        typeInto(sheet->endField(), QStringLiteral("07:00"));
        click(sheet->createButton());
        QTRY_COMPARE(toastText(), QStringLiteral("Enter valid start/end time"));
        QVERIFY(sent("POST").isEmpty() && sent("PUT").isEmpty());
    }

    // Regenerating 8 periods as 6: 1 to 6 updated in place, 7 and 8 deleted, the hidden days
    // cleared; a period without a usable sort order and the second of a sort order stay.
    void regeneratingAClass()
    {
        f.setUp();
        routes();
        Json stored = Json::array();
        for (int i = 1; i <= 8; ++i)
            stored.push_back(Json{{"id", 100 + i}, {"name", "Old " + std::to_string(i)}, {"start_time", "07:00"}, {"end_time", "07:30"},
                                  {"sort_order", i}, {"class_id", 6}, {"room_number", "R" + std::to_string(i)}});
        stored.push_back(Json{{"id", 120}, {"name", "Twin"}, {"sort_order", 2}, {"class_id", 6}, {"start_time", "09:00"}});
        stored.push_back(Json{{"id", 121}, {"name", "Loose"}, {"sort_order", "x"}, {"class_id", 6}});
        stored.push_back(Json{{"id", 130}, {"name", "Other class"}, {"sort_order", 7}, {"class_id", 5}});
        f.backend->on("GET", QStringLiteral("/api/timetable/periods"), CannedReply::json(envelopeOf(stored)));
        for (int id : {101, 102, 103, 104, 105, 106, 107, 108, 120, 121, 130}) {
            f.backend->on("PUT", QStringLiteral("/api/timetable/periods/%1").arg(id), CannedReply::json(envelopeOf(Json{{"id", id}, {"updated", true}})));
            f.backend->on("DELETE", QStringLiteral("/api/timetable/periods/%1").arg(id), CannedReply::json(envelopeOf(nullptr)));
        }
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        QVERIFY(openScreen());
        QCOMPARE(screen->selectedClassId().value_or(0), 5); // class 5 has a period of its own
        f.fake.preferences->values.insert(QStringLiteral("timetable_hidden_days_6"), QStringList{"Saturday"});
        TimetableGeneratorSheet *sheet = generator();
        QVERIFY(sheet);
        // Another class than the one shown.
        click(sheet->classField());
        ChoiceSheet *classes = nullptr;
        QTRY_VERIFY((classes = f.find<ChoiceSheet>(QStringLiteral("generatorClassSheet"))));
        QTest::mouseClick(classes->list()->viewport(), Qt::LeftButton, {}, classes->list()->visualRect(classes->list()->model()->index(1, 0)).center());
        QTRY_COMPARE(sheet->classField()->value(), QStringLiteral("Class 5 - B"));
        typeInto(sheet->totalField(), QStringLiteral("6"));
        typeInto(sheet->nameFields().at(2), QStringLiteral(""));
        f.backend->clearRequests();
        click(sheet->createButton());
        QTRY_VERIFY(!f.find<TimetableGeneratorSheet>(QStringLiteral("generatorSheet")));
        QStringList writes;
        for (const RecordedRequest &r : f.backend->requests()) {
            if (r.method != "GET")
                writes << QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path;
        }
        QCOMPARE(writes, (QStringList{"PUT /api/timetable/periods/101", "PUT /api/timetable/periods/102", "PUT /api/timetable/periods/103",
                                      "PUT /api/timetable/periods/104", "PUT /api/timetable/periods/105", "PUT /api/timetable/periods/106",
                                      "DELETE /api/timetable/periods/107", "DELETE /api/timetable/periods/108"}));
        // In place: every other key kept, the new ones laid over them; an emptied name is the number.
        const RecordedRequest *third = f.lastTo(QStringLiteral("/api/timetable/periods/103"));
        QCOMPARE(QString::fromUtf8(third->body),
                 QStringLiteral(R"({"id":103,"name":"Period 3","start_time":"10:00","end_time":"11:00","sort_order":3,"class_id":6,)"
                                R"("room_number":"R3","class_name":"Class 5 - B"})"));
        QCOMPARE(f.fake.preferences->values.value(QStringLiteral("timetable_hidden_days_6")).toStringList(), QStringList{});
        // The grid shows the generated class and loads again.
        QCOMPARE(screen->selectedClassId().value_or(0), 6);
        QVERIFY(loaded());
        QCOMPARE(screen->selectedClassId().value_or(0), 6);
    }

    void aRefusedTableEndsTheBusyState()
    {
        QVERIFY(openAs("admin"));
        f.backend->on("PUT", QStringLiteral("/api/timetable/periods/1"), CannedReply::json(Json{{"success", false}, {"message", "Locked period"}}, 422));
        TimetableGeneratorSheet *sheet = generator();
        QVERIFY(sheet);
        click(sheet->createButton());
        QTRY_COMPARE(toastText(), QStringLiteral("Locked period"));
        QVERIFY(f.find<TimetableGeneratorSheet>(QStringLiteral("generatorSheet")));
        QTRY_VERIFY(sheet->createButton()->isEnabled());
        QCOMPARE(sent("PUT"), QStringList{"/api/timetable/periods/1"});
        QVERIFY(sent("POST").isEmpty());
    }

    QWidget *cellSheet() const { return f.find<QWidget>(QStringLiteral("cellSheet")); }

    void openCell(int row, int column)
    {
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, grid()->visualRect(screen->gridModel()->index(row, column)).center());
        QTRY_VERIFY(cellSheet());
    }

    void savingACell()
    {
        f.setUp();
        routes();
        f.backend->on("GET", QStringLiteral("/api/subjects"),
                      CannedReply::json(envelopeOf(Json::array({Json{{"id", 1}, {"name", "Maths"}}, Json{{"id", 2}, {"name", "Science"}}}))));
        f.backend->on("PUT", QStringLiteral("/api/timetable/entries/11"), CannedReply::json(envelopeOf(Json{{"id", 11}})));
        f.backend->on("POST", QStringLiteral("/api/timetable/entries"), CannedReply::json(envelopeOf(Json{{"id", 50}}), 201));
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        QVERIFY(openScreen());
        // Monday, Period 1 holds "Maths" without ids: a custom label.
        openCell(0, 0);
        auto *subject = f.find<TimetablePickerTile>(QStringLiteral("cellSubjectField"));
        QCOMPARE(subject->value(), QStringLiteral("Maths"));
        QVERIFY(f.find<QPushButton>(QStringLiteral("cellClearButton")));
        click(subject);
        ChoiceSheet *choices = nullptr;
        QTRY_VERIFY((choices = f.find<ChoiceSheet>(QStringLiteral("cellSubjectSheet"))));
        QTest::mouseClick(choices->list()->viewport(), Qt::LeftButton, {}, choices->list()->visualRect(choices->list()->model()->index(1, 0)).center());
        QTRY_COMPARE(subject->value(), QStringLiteral("Science"));
        click(f.find<QPushButton>(QStringLiteral("cellSaveButton")));
        QTRY_COMPARE(requestsFor("PUT", QStringLiteral("/api/timetable/entries/11")), 1);
        QCOMPARE(QString::fromUtf8(f.lastTo(QStringLiteral("/api/timetable/entries/11"))->body),
                 QStringLiteral(R"({"class_id":5,"class_name":"Class 5 - A","subject_id":2,"subject":"Science","teacher_id":null,)"
                                R"("teacher_name":"","weekday":"Monday","start_time":"08:00","end_time":"08:40"})"));
        QTRY_VERIFY(!cellSheet());
        QVERIFY(loaded());

        // An empty cell is created; a custom period clears the subject.
        openCell(1, 1);
        QVERIFY(!f.find<QPushButton>(QStringLiteral("cellClearButton")));
        click(f.find<QPushButton>(QStringLiteral("cellAddPeriodButton")));
        TimetableCustomPeriodDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = f.find<TimetableCustomPeriodDialog>(QStringLiteral("customPeriodContent"))));
        QTest::keyClicks(dialog->field(), QStringLiteral(" Assembly "));
        QVERIFY(dialog->chip(1)->isChecked());
        click(dialog->applyButton());
        QTRY_COMPARE(f.find<TimetablePickerTile>(QStringLiteral("cellSubjectField"))->value(), QStringLiteral("Assembly"));
        click(f.find<QPushButton>(QStringLiteral("cellSaveButton")));
        QTRY_COMPARE(requestsFor("POST", QStringLiteral("/api/timetable/entries")), 1);
        Json created;
        for (const RecordedRequest &r : f.backend->requests()) {
            if (r.method == "POST")
                created = r.json();
        }
        QCOMPARE(created["subject"], Json("Assembly"));
        QCOMPARE(created["subject_id"], Json(nullptr));
        QCOMPARE(created["weekday"], Json("Tuesday"));
        QTRY_VERIFY(!cellSheet());
    }

    void clearingAndCopyingACell()
    {
        QVERIFY(openAs("admin"));
        openCell(0, 0);
        click(f.find<QPushButton>(QStringLiteral("cellClearButton")));
        QTRY_COMPARE(requestsFor("DELETE", QStringLiteral("/api/timetable/entries/11")), 1);
        QTRY_VERIFY(!cellSheet());
        QVERIFY(loaded());

        // Saturday is the last row: no next day.
        openCell(5, 1);
        click(f.find<QPushButton>(QStringLiteral("cellNextDayButton")));
        QTRY_COMPARE(toastText(), QStringLiteral("No next day available"));
        QVERIFY(cellSheet());
        f.navigator->overlay()->modals().constLast().close();
        QTRY_VERIFY(!cellSheet());

        // Full week writes every row, its own included (Saturday's existing entry updated).
        f.backend->on("POST", QStringLiteral("/api/timetable/entries"), CannedReply::json(envelopeOf(Json{{"id", 60}}), 201));
        f.backend->on("PUT", QStringLiteral("/api/timetable/entries/13"), CannedReply::json(envelopeOf(Json{{"id", 13}})));
        openCell(5, 1);
        f.backend->clearRequests();
        click(f.find<QPushButton>(QStringLiteral("cellFullWeekButton")));
        QTRY_COMPARE(toastText(), QStringLiteral("Duplicated to full week"));
        QStringList writes;
        for (const RecordedRequest &r : f.backend->requests()) {
            if (r.method != "GET")
                writes << QString::fromLatin1(r.method) + QLatin1Char(' ') + r.json()["weekday"].get<std::string>().c_str();
        }
        QCOMPARE(writes, (QStringList{"POST Monday", "POST Tuesday", "POST Wednesday", "POST Thursday", "POST Friday", "PUT Saturday"}));
    }

    void saveTimetable()
    {
        QVERIFY(openAs("admin"));
        const int before = requestsFor("GET", QStringLiteral("/api/timetable/entries"));
        click(f.find<QToolButton>(QStringLiteral("saveTimetableButton")));
        QTRY_COMPARE(toastText(), QStringLiteral("Timetable content saved"));
        QTRY_COMPARE(requestsFor("GET", QStringLiteral("/api/timetable/entries")), before + 1);
        QVERIFY(loaded());

        // Without columns there is nothing to save.
        f.fake.preferences->values.clear();
        click(f.find<QWidget>(QStringLiteral("timetableClassField")));
        ChoiceSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = f.find<ChoiceSheet>(QStringLiteral("timetableClassSheet"))));
        QTest::mouseClick(sheet->list()->viewport(), Qt::LeftButton, {}, sheet->list()->visualRect(sheet->list()->model()->index(2, 0)).center());
        QTRY_COMPARE(screen->selectedClassId().value_or(0), 7);
        const int after = requestsFor("GET", QStringLiteral("/api/timetable/entries"));
        click(f.find<QToolButton>(QStringLiteral("saveTimetableButton")));
        QTRY_COMPARE(toastText(), QStringLiteral("Create timetable before saving"));
        QCOMPARE(toastKind(), QStringLiteral("refusal"));
        QCOMPARE(requestsFor("GET", QStringLiteral("/api/timetable/entries")), after);
    }

    void f5Refreshes()
    {
        QVERIFY(openAs("teacher"));
        const int before = requestsFor("GET", QStringLiteral("/api/timetable/entries"));
        screen->setFocus();
        QTest::keyClick(screen, Qt::Key_F5);
        QTRY_COMPARE(requestsFor("GET", QStringLiteral("/api/timetable/entries")), before + 1);
        QVERIFY(loaded());
        QCOMPARE(screen->selectedClassId().value_or(0), 5);
    }

    void aParentOfClass5B()
    {
        f.setUp();
        routes();
        Json user = backendUser("parent");
        user["students"] = Json::array({Json{{"id", "s1"}, {"name", "Ira"}, {"class_name", "Class 5"}, {"section", "B"}}});
        f.auth = f.signedIn(nullptr, false, user);
        QVERIFY(openScreen());
        QCOMPARE(screen->selectedClassId().value_or(0), 6);
    }

    void theCustomPeriodDialog()
    {
        QVERIFY(openAs("admin"));
        openCell(1, 1);
        click(f.find<QPushButton>(QStringLiteral("cellAddPeriodButton")));
        TimetableCustomPeriodDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = f.find<TimetableCustomPeriodDialog>(QStringLiteral("customPeriodContent"))));
        QTRY_VERIFY(dialog->field()->hasFocus());
        QStringList chips;
        for (int i = 0; dialog->chip(i); ++i)
            chips << dialog->chip(i)->text();
        QCOMPARE(chips, (QStringList{"Lunch Break", "Assembly", "Recess", "Library", "Sports / PT", "Zero Period", "Activity Period",
                                     "Study Hall", "Club Activity", "Moral Science", "Free Period"}));
        // Apply does nothing while the field is blank.
        QTest::keyClicks(dialog->field(), QStringLiteral("   "));
        click(dialog->applyButton());
        QVERIFY(f.find<TimetableCustomPeriodDialog>(QStringLiteral("customPeriodContent")));
        // A chip fills the field and shows selected; typing on unselects it.
        click(dialog->chip(3));
        QCOMPARE(dialog->field()->text(), QStringLiteral("Library"));
        QVERIFY(dialog->chip(3)->isChecked());
        QTest::keyClicks(dialog->field(), QStringLiteral(" Hour"));
        QVERIFY(!dialog->chip(3)->isChecked());
        click(f.find<QPushButton>(QStringLiteral("customPeriodCancel")));
        QTRY_VERIFY(!f.find<TimetableCustomPeriodDialog>(QStringLiteral("customPeriodContent")));
        QCOMPARE(f.find<TimetablePickerTile>(QStringLiteral("cellSubjectField"))->value(), QStringLiteral("Subject"));
        // Applied: the label replaces the subject, the teacher stays.
        click(f.find<QPushButton>(QStringLiteral("cellAddPeriodButton")));
        QTRY_VERIFY((dialog = f.find<TimetableCustomPeriodDialog>(QStringLiteral("customPeriodContent"))));
        click(dialog->chip(0));
        click(dialog->applyButton());
        QTRY_COMPARE(f.find<TimetablePickerTile>(QStringLiteral("cellSubjectField"))->value(), QStringLiteral("Lunch Break"));
    }

    void aSecondPressSendsNothing_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("writes");
        QTest::newRow("Save") << "cellSaveButton" << 1;
        QTest::newRow("Next Day") << "cellNextDayButton" << 1;
        QTest::newRow("Full Week") << "cellFullWeekButton" << 6;
    }
    void aSecondPressSendsNothing()
    {
        QFETCH(QString, button);
        QFETCH(int, writes);
        QVERIFY(openAs("admin"));
        CannedReply held = CannedReply::json(envelopeOf(Json{{"id", 70}}), 201);
        held.held = true;
        f.backend->on("POST", QStringLiteral("/api/timetable/entries"), held);
        f.backend->on("PUT", QStringLiteral("/api/timetable/entries/11"), held);
        f.backend->on("PUT", QStringLiteral("/api/timetable/entries/12"), held);
        openCell(0, 0);
        f.backend->clearRequests();
        auto *pressed = f.find<QPushButton>(button);
        click(pressed);
        QTRY_COMPARE(f.backend->count(), 1);
        // Busy: every button and field is inert, a second press sends nothing.
        QVERIFY(!pressed->isEnabled());
        QTest::mouseClick(pressed, Qt::LeftButton);
        QVERIFY(!f.find<QPushButton>(QStringLiteral("cellSaveButton"))->isEnabled());
        // The copies go one after another: each release lets exactly one more through.
        for (int sent = 1; sent <= writes; ++sent) {
            QTRY_COMPARE(f.backend->count(), sent);
            QCOMPARE(f.backend->releaseHeld(), 1);
        }
        QTRY_VERIFY(!cellSheet());
        QCOMPARE(int(sent("POST").size() + sent("PUT").size()), writes);
    }

    void closingTheSheetDuringASaveChangesNothing()
    {
        QVERIFY(openAs("admin"));
        CannedReply held = CannedReply::json(envelopeOf(Json{{"id", 11}, {"subject", "Changed"}}));
        held.held = true;
        f.backend->on("PUT", QStringLiteral("/api/timetable/entries/11"), held);
        openCell(0, 0);
        const std::vector<Json> before = screen->entries();
        f.backend->clearRequests();
        click(f.find<QPushButton>(QStringLiteral("cellSaveButton")));
        QTRY_COMPARE(f.backend->count(), 1);
        f.navigator->overlay()->modals().constLast().close();
        QTRY_VERIFY(!cellSheet());
        QCOMPARE(f.backend->releaseHeld(), 1);
        // Every reply in flight answered (the app's network managers are the application's children).
        QVERIFY(QTest::qWaitFor([] { return qApp->findChildren<QNetworkReply *>().isEmpty(); }));
        QCOMPARE(screen->entries(), before);
        QCOMPARE(sent("GET"), QStringList{});
        QVERIFY(!screen->page()->isLoading());
    }

    void aRefusalKeepsTheSheet()
    {
        QVERIFY(openAs("admin"));
        f.backend->on("PUT", QStringLiteral("/api/timetable/entries/11"),
                      CannedReply::json(Json{{"success", false}, {"message", "This teacher already has Class 5 - B on Monday at 08:00."}}, 422));
        openCell(0, 0);
        auto *teacher = f.find<TimetablePickerTile>(QStringLiteral("cellTeacherField"));
        click(teacher);
        QTRY_VERIFY(f.find<ChoiceSheet>(QStringLiteral("cellTeacherSheet")));
        pickRow(f.find<ChoiceSheet>(QStringLiteral("cellTeacherSheet")), 0);
        QTRY_COMPARE(teacher->value(), QStringLiteral("Priya Verma"));
        f.backend->clearRequests();
        click(f.find<QPushButton>(QStringLiteral("cellSaveButton")));
        QTRY_COMPARE(toastText(), QStringLiteral("This teacher already has Class 5 - B on Monday at 08:00."));
        QVERIFY(cellSheet());
        QTRY_VERIFY(f.find<QPushButton>(QStringLiteral("cellSaveButton"))->isEnabled());
        QCOMPARE(teacher->value(), QStringLiteral("Priya Verma"));
        QCOMPARE(f.find<TimetablePickerTile>(QStringLiteral("cellSubjectField"))->value(), QStringLiteral("Maths"));
        QCOMPARE(sent("GET"), QStringList{});

        // A refused Clear keeps the entry and the sheet.
        f.backend->on("DELETE", QStringLiteral("/api/timetable/entries/11"),
                      CannedReply::json(Json{{"success", false}, {"message", "Entry is locked"}}, 422));
        click(f.find<QPushButton>(QStringLiteral("cellClearButton")));
        QTRY_COMPARE(toastText(), QStringLiteral("Entry is locked"));
        QVERIFY(cellSheet());
        QVERIFY(timetable::entryFor(screen->entries(), 5, QStringLiteral("Monday"), screen->gridModel()->periods()[0]));
    }

    void copiesWithNothingChosen_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("Next Day") << "cellNextDayButton";
        QTest::newRow("Full Week") << "cellFullWeekButton";
    }
    void copiesWithNothingChosen()
    {
        QFETCH(QString, button);
        QVERIFY(openAs("admin"));
        openCell(1, 1);
        f.backend->clearRequests();
        click(f.find<QPushButton>(button));
        QTRY_COMPARE(toastText(), QStringLiteral("Select subject, period name, or teacher first"));
        QCOMPARE(toastKind(), QStringLiteral("refusal"));
        QVERIFY(cellSheet());
        QCOMPARE(f.backend->count(), 0);
    }

    void fullWeekOverACustomDay()
    {
        f.setUp();
        routes();
        f.fake.preferences->values.insert(QStringLiteral("timetable_custom_days_5"), QStringList{"Exam Day"});
        f.backend->on("POST", QStringLiteral("/api/timetable/entries"), CannedReply::json(envelopeOf(Json{{"id", 60}}), 201));
        f.backend->on("PUT", QStringLiteral("/api/timetable/entries/11"), CannedReply::json(envelopeOf(Json{{"id", 11}})));
        f.backend->on("PUT", QStringLiteral("/api/timetable/entries/12"), CannedReply::json(envelopeOf(Json{{"id", 12}})));
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        QVERIFY(openScreen());
        openCell(0, 0);
        f.backend->clearRequests();
        click(f.find<QPushButton>(QStringLiteral("cellFullWeekButton")));
        QTRY_COMPARE(toastText(), QStringLiteral("Duplicated to full week"));
        QStringList writes;
        for (const RecordedRequest &r : f.backend->requests()) {
            if (r.method != "GET")
                writes << QString::fromLatin1(r.method) + QLatin1Char(' ') + r.json()["weekday"].get<std::string>().c_str() + QLatin1Char(' ')
                              + r.json()["start_time"].get<std::string>().c_str();
        }
        QCOMPARE(writes, (QStringList{"PUT Monday 08:00", "POST Tuesday 08:00", "POST Wednesday 08:00", "POST Thursday 08:00",
                                      "POST Friday 08:00", "PUT Saturday 08:00", "POST Exam Day 08:00"}));
        QTRY_VERIFY(!cellSheet());
        QVERIFY(loaded());
    }

    // "Add New Subject" posts the typed name while the dialog stays open: a refusal shows in
    // the dialog, which keeps the name; the created subject closes it and fills the cell.
    void addingASubject_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("refusal"); // empty: created
        QTest::newRow("created") << 201 << "";
        QTest::newRow("refused") << 422 << "The subject name has already been taken.";
        QTest::newRow("a server failure") << 500 << "The server could not add the subject.";
    }
    void addingASubject()
    {
        QFETCH(int, status);
        QFETCH(QString, refusal);
        QVERIFY(openAs("admin"));
        f.backend->on("POST", QStringLiteral("/api/subjects"),
                      refusal.isEmpty() ? CannedReply::json(envelopeOf(Json{{"id", 3}, {"name", "Music"}}), status)
                                        : CannedReply::json(Json{{"success", false}, {"message", refusal.toStdString()}}, status));
        f.backend->on("POST", QStringLiteral("/api/timetable/entries"), CannedReply::json(envelopeOf(Json{{"id", 61}}), 201));
        openCell(1, 1);
        const QString before = f.find<TimetablePickerTile>(QStringLiteral("cellSubjectField"))->value();
        click(f.find<QPushButton>(QStringLiteral("cellAddSubjectButton")));
        QLineEdit *name = nullptr;
        QTRY_VERIFY((name = f.find<QLineEdit>(QStringLiteral("subjectNameField"))) && name->isVisible());
        typeInto(name, QStringLiteral(" Music "));
        click(f.find<QPushButton>(QStringLiteral("subjectDialogAdd")));
        QTRY_COMPARE(requestsFor("POST", QStringLiteral("/api/subjects")), 1);
        QCOMPARE(f.lastTo(QStringLiteral("/api/subjects"))->json(), Json({{"name", "Music"}}));
        if (!refusal.isEmpty()) {
            QLabel *error = nullptr;
            QTRY_VERIFY((error = f.find<QLabel>(QStringLiteral("subjectDialogError"))) && error->isVisible());
            QCOMPARE(error->text(), refusal);
            QVERIFY(f.find<QLineEdit>(QStringLiteral("subjectNameField"))->isVisible());
            QCOMPARE(f.find<QLineEdit>(QStringLiteral("subjectNameField"))->text(), QStringLiteral(" Music "));
            QTRY_VERIFY(f.find<QPushButton>(QStringLiteral("subjectDialogAdd"))->isEnabled());
            QCOMPARE(f.find<TimetablePickerTile>(QStringLiteral("cellSubjectField"))->value(), before);
            click(f.find<QPushButton>(QStringLiteral("subjectDialogCancel")));
            QTRY_VERIFY(!f.find<QLineEdit>(QStringLiteral("subjectNameField")));
            QVERIFY(cellSheet());
            return;
        }
        QTRY_VERIFY(!f.find<QLineEdit>(QStringLiteral("subjectNameField")));
        QTRY_COMPARE(f.find<TimetablePickerTile>(QStringLiteral("cellSubjectField"))->value(), QStringLiteral("Music"));
        click(f.find<QPushButton>(QStringLiteral("cellSaveButton")));
        QTRY_COMPARE(requestsFor("POST", QStringLiteral("/api/timetable/entries")), 1);
        QCOMPARE(lastWrite()["subject_id"], Json(3));
        QCOMPARE(lastWrite()["subject"], Json("Music"));
    }

    void quickRowsWithoutAClass()
    {
        f.setUp();
        routes();
        f.backend->on("GET", QStringLiteral("/api/admin/classes"), CannedReply::json(envelopeOf(Json::array())));
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        QVERIFY(openScreen(false));
        QVERIFY(QTest::qWaitFor([this] { return !screen->page()->isLoading(); }));
        QVERIFY(!screen->selectedClassId());
        // What "Quick rows" runs (the menu is not offered without classes).
        launch(screen->openQuickRowsEditor());
        QTRY_VERIFY(f.find<ChoiceSheet>(QStringLiteral("timetableClassSheet")));
        f.navigator->overlay()->modals().constLast().close();
        QTRY_VERIFY(!f.navigator->overlay()->hasModal());
        QCoreApplication::processEvents();
        QVERIFY(!quickRowsSheet());
        QVERIFY(!f.find<TimetableGeneratorSheet>(QStringLiteral("generatorSheet")));
    }

    void quickRows_data()
    {
        QTest::addColumn<QString>("initialDay");
        QTest::addColumn<QString>("shown");
        QTest::newRow("first day") << "" << "Monday";
        QTest::newRow("a day of the class") << "Saturday" << "Saturday";
        QTest::newRow("an unknown day") << "Holiday" << "Monday";
        QTest::newRow("a hidden day") << "Friday" << "Monday";
    }
    void quickRows()
    {
        QFETCH(QString, initialDay);
        QFETCH(QString, shown);
        f.setUp();
        routes();
        f.fake.preferences->values.insert(QStringLiteral("timetable_hidden_days_5"), QStringList{"Friday"});
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        QVERIFY(openScreen());
        if (initialDay.isEmpty())
            triggerMenu(QStringLiteral("quick_rows"));
        else
            QMetaObject::invokeMethod(screen, [this, initialDay] { launch(screen->openQuickRowsEditor(initialDay)); });
        TimetableQuickRowsSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = quickRowsSheet()));
        QCOMPARE(sheet->dayField()->value(), shown);
        QCOMPARE(sheet->classField()->value(), QStringLiteral("Class 5 - A"));
        QCOMPARE(sheet->rows().size(), 2);
    }

    void quickRowsAfterAnEdit()
    {
        QVERIFY(openAs("admin"));
        f.backend->on("POST", QStringLiteral("/api/timetable/entries"),
                      CannedReply::json(envelopeOf(Json{{"id", 80}, {"subject", "Lunch Break"}}), 201));
        triggerMenu(QStringLiteral("quick_rows"));
        TimetableQuickRowsSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = quickRowsSheet()));
        // Monday: Period 1 holds Maths (filled), Period 2 is empty.
        QCOMPARE(sheet->rows().at(0)->button()->toolTip(), QStringLiteral("Edit"));
        QCOMPARE(sheet->rows().at(1)->button()->toolTip(), QStringLiteral("Add"));
        QVERIFY(!sheet->rows().at(1)->isFilled());
        // Switch to Wednesday and fill its second period.
        click(sheet->dayField());
        QTRY_VERIFY(f.find<ChoiceSheet>(QStringLiteral("quickRowsDaySheet")));
        pickRow(f.find<ChoiceSheet>(QStringLiteral("quickRowsDaySheet")), 2);
        QTRY_COMPARE(sheet->dayField()->value(), QStringLiteral("Wednesday"));
        click(sheet->rows().at(1)->button());
        QTRY_VERIFY(cellSheet());
        click(f.find<QPushButton>(QStringLiteral("cellAddPeriodButton")));
        TimetableCustomPeriodDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = f.find<TimetableCustomPeriodDialog>(QStringLiteral("customPeriodContent"))));
        click(dialog->chip(0));
        click(dialog->applyButton());
        QTRY_COMPARE(f.find<TimetablePickerTile>(QStringLiteral("cellSubjectField"))->value(), QStringLiteral("Lunch Break"));
        click(f.find<QPushButton>(QStringLiteral("cellSaveButton")));
        QTRY_VERIFY(!cellSheet());
        QTRY_VERIFY((sheet = quickRowsSheet()) && sheet->rows().size() == 2 && sheet->rows().at(1)->isFilled());
        QCOMPARE(sheet->dayField()->value(), QStringLiteral("Wednesday"));
        QCOMPARE(sheet->rows().at(1)->subjectText(), QStringLiteral("Lunch Break"));
        QCOMPARE(sheet->rows().at(1)->button()->toolTip(), QStringLiteral("Edit"));
        QCOMPARE(lastWrite()["weekday"], Json("Wednesday"));
    }

    void quickRowsOfAClassWithoutPeriods()
    {
        QVERIFY(openAs("admin"));
        triggerMenu(QStringLiteral("quick_rows"));
        TimetableQuickRowsSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = quickRowsSheet()));
        click(sheet->classField());
        QTRY_VERIFY(f.find<ChoiceSheet>(QStringLiteral("timetableClassSheet")));
        pickRow(f.find<ChoiceSheet>(QStringLiteral("timetableClassSheet")), 2); // Nursery
        QTRY_VERIFY(f.find<TimetableGeneratorSheet>(QStringLiteral("generatorSheet")));
        QTRY_VERIFY(!quickRowsSheet());
        QCOMPARE(screen->selectedClassId().value_or(0), 7);
    }

    void aQuickRowWithOnlyATeacher()
    {
        f.setUp();
        routes();
        f.backend->on("GET", QStringLiteral("/api/timetable/entries"),
                      CannedReply::json(envelopeOf(Json::array({Json{{"id", 21}, {"class_id", 5}, {"weekday", "Monday"}, {"start_time", "08:40"},
                                                                     {"end_time", "09:20"}, {"teacher_name", "Asha Rao - Hindi"}}}))));
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        QVERIFY(openScreen());
        triggerMenu(QStringLiteral("quick_rows"));
        TimetableQuickRowsSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = quickRowsSheet()));
        TimetableQuickRow *row = sheet->rows().at(1);
        QVERIFY(row->isFilled());
        QCOMPARE(row->findChild<ElidedLabel *>(QStringLiteral("quickRowSubject"))->text(), QStringLiteral("-"));
        QCOMPARE(row->findChild<ElidedLabel *>(QStringLiteral("quickRowTeacher"))->text(), QStringLiteral("Asha Rao"));
        QCOMPARE(row->findChild<ElidedLabel *>(QStringLiteral("quickRowPeriod"))->text(), QStringLiteral("Period 2"));
    }
};

QB_TEST_MAIN(TimetableScreenTest)
#include "test_timetable_screen.moc"
