/*
 * Gives a timetable test everything between an empty fixture and a user's click. The functions
 * build JSON replies, the harness registers them on the loopback backend, signs a user in, opens
 * the route and keeps a guarded pointer to the grid screen that the other steps work through. The
 * order matters: set-up and routes come first, then the sign-in, then the opening, and openAs runs
 * all of them. The replies are canned, so a write changes nothing that a later list returns; tests
 * check writes through the recorded requests instead.
 */
#pragma once
// The class timetable's screen tests share one set-up: the loopback backend's lists (three
// classes, their periods and entries, one subject and one teacher), opening "/timetable" as a
// role, and the steps a user takes (the menu, a heading, a cell, a choice sheet's row).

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

namespace qb::test::timetableScreen {

// A null payload is kept as "data": null beside success true, which is what the DELETE routes
// answer.
inline Json envelopeOf(const Json &data)
{
    return Json{{"success", true}, {"data", data}};
}

// Classes 5 and 6 share a name and differ only in their section, while 7 has no section key at
// all. Class 7 also owns no period and no entry below, so it is the one with an empty timetable.
inline Json classes()
{
    return Json::array({Json{{"id", 5}, {"name", "Class 5"}, {"section", "A"}},
                        Json{{"id", 6}, {"name", "Class 5"}, {"section", "B"}},
                        Json{{"id", 7}, {"name", "Nursery"}}});
}

// The rows arrive out of order and in mixed forms: sort_order is the number 2 in one and the text
// "1" in another, and times come with and without seconds. Sorted by sort_order, class 5 reads
// Period 1 (08:00 to 08:40), then Period 2 (08:40 to 09:20).
inline Json periods()
{
    return Json::array({Json{{"id", 2}, {"name", "Period 2"}, {"start_time", "08:40"}, {"end_time", "09:20"}, {"sort_order", 2}, {"class_id", 5}},
                        Json{{"id", 1}, {"name", "Period 1"}, {"start_time", "08:00:00"}, {"end_time", "08:40:00"}, {"sort_order", "1"}, {"class_id", 5}},
                        Json{{"id", 3}, {"name", "First"}, {"start_time", "09:00"}, {"end_time", "09:45"}, {"sort_order", 1}, {"class_id", 6}}});
}

// Each entry gets the same teacher_name, with " - Maths" after the name, whereas the users route
// gives the plain "Priya Verma".
inline Json entry(int id, int classId, const char *day, const char *start, const char *end, const char *subject)
{
    return Json{{"id", id}, {"class_id", classId}, {"weekday", day}, {"start_time", start}, {"end_time", end},
                {"subject", subject}, {"teacher_name", "Priya Verma - Maths"}};
}

// Entries 13 and 15 claim the same slot of class 5, 08:40 to 09:20, and differ in the case of the
// weekday, "Saturday" against "saturday". The times of each entry equal those of a period of its
// class, such as 14 and the period "First" of class 6.
inline Json entries()
{
    return Json::array({entry(11, 5, "Monday", "08:00", "08:40", "Maths"), entry(12, 5, "Saturday", "08:00", "08:40", "Hindi"),
                        entry(13, 5, "Saturday", "08:40", "09:20", "Art"), entry(14, 6, "Saturday", "09:00", "09:45", "Music"),
                        entry(15, 5, "saturday", "08:40", "09:20", "Lower case")});
}

// Test classes inherit from this to reach the protected members. The screen pointer is a QPointer,
// so it turns null once the page is destroyed rather than dangling.
class TimetableScreenHarness
{
protected:
    ScreenFixture f;
    QPointer<ClassTimetableGridScreen> screen;

    // listStatus reaches the periods list alone; the other lists still answer normally. openAs
    // uses the default, so a test of a failing list has to register its own status before the
    // screen asks.
    void routes(int listStatus = 200)
    {
        f.backend->on("GET", QStringLiteral("/api/admin/classes"), CannedReply::json(envelopeOf(classes())));
        f.backend->on("GET", QStringLiteral("/api/timetable/periods"), CannedReply::json(envelopeOf(periods()), listStatus));
        f.backend->on("GET", QStringLiteral("/api/timetable/entries"), CannedReply::json(envelopeOf(entries())));
        f.backend->on("GET", QStringLiteral("/api/subjects"), CannedReply::json(envelopeOf(Json::array({Json{{"id", 1}, {"name", "Maths"}}}))));
        f.backend->on("GET", QStringLiteral("/api/admin/users"), CannedReply::json(envelopeOf(Json::array({Json{{"id", 102}, {"name", "Priya Verma"}}}))));
        // These ids repeat those of entries(), and the next loop those of periods(). A row added
        // there needs its id here too, or its requests have no route.
        for (int id : {11, 12, 13, 14, 15})
            f.backend->on("DELETE", QStringLiteral("/api/timetable/entries/%1").arg(id), CannedReply::json(envelopeOf(nullptr)));
        for (int id : {1, 2, 3}) {
            f.backend->on("DELETE", QStringLiteral("/api/timetable/periods/%1").arg(id), CannedReply::json(envelopeOf(nullptr)));
            f.backend->on("PUT", QStringLiteral("/api/timetable/periods/%1").arg(id), CannedReply::json(envelopeOf(Json{{"id", id}})));
        }
        // The new id 99 is in no list, so a reload after the POST still returns the three original
        // periods.
        f.backend->on("POST", QStringLiteral("/api/timetable/periods"), CannedReply::json(envelopeOf(Json{{"id", 99}}), 201));
    }

    // A null user means one built from the role, with id 102 and the name of the teacher in the
    // users list. A user passed in is taken as it is, and role is then ignored.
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

    // Needs f.auth to be set, as the page is built on it. False means the route did not open, the
    // page has another type or it has no grid. With wait false it returns without looking at the
    // loading state, so a test can examine the screen before its lists are in.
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

    // Stricter than the wait in openScreen: the content must show and no load may be running,
    // which suits waiting after a reload. It dereferences screen, so open the screen first.
    bool loaded()
    {
        return QTest::qWaitFor([this] { return !screen->page()->isLoading() && screen->page()->state() == LoadingPage::State::content; }, 10000);
    }

    TimetableGridView *grid() const { return f.find<TimetableGridView>(QStringLiteral("timetableGrid")); }

    QStringList menuItems()
    {
        click(f.find<QToolButton>(QStringLiteral("timetableMenuButton")));
        ActionMenu *menu = nullptr;
        // The search is repeated on each poll because the menu may not exist right after the
        // click; the assignment leaves the found menu in the outer variable. On a timeout the list
        // holds "no menu", which a failed comparison prints, unlike an empty list.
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
        // The click lands in the middle of the section along the header's own axis: a section at
        // 120 that is 80 long gives 160. The position counts from the viewport, so a section
        // scrolled out of sight gives a point outside it.
        const int at = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
        const QPoint point = header->orientation() == Qt::Horizontal ? QPoint(at, header->height() / 2) : QPoint(header->width() / 2, at);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, point);
    }

    // Paths keep the order in which the requests were recorded, repeats included.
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
        // The comparison binds tighter than +=, so each matching request adds 1 and the others 0.
        for (const RecordedRequest &r : f.backend->requests())
            n += r.method == method && r.path == path;
        return n;
    }

    // Finds the item by its object name, so value is the suffix after "timetableMenu_" and not the
    // text shown. A failed QVERIFY leaves this helper only; the calling test runs on.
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
        // The row must be scrolled into view, since the click goes to its rectangle within the
        // viewport.
        QTest::mouseClick(sheet->list()->viewport(), Qt::LeftButton, {}, sheet->list()->visualRect(sheet->list()->model()->index(row, 0)).center());
    }

    // The body of the last entry written.
    Json lastWrite() const
    {
        // Each match overwrites the one before, so the last write wins and no write leaves a null
        // Json. The prefix also covers paths with an id, so a PUT or DELETE of one entry counts as
        // a write.
        Json body;
        for (const RecordedRequest &r : f.backend->requests()) {
            if (r.method != "GET" && r.path.startsWith(QLatin1String("/api/timetable/entries")))
                body = r.json();
        }
        return body;
    }

    TimetableQuickRowsSheet *quickRowsSheet() const { return f.find<TimetableQuickRowsSheet>(QStringLiteral("quickRowsSheet")); }

    TimetableGeneratorSheet *generator()
    {
        click(f.find<QToolButton>(QStringLiteral("timetableMenuButton")));
        ActionMenu *menu = nullptr;
        if (!QTest::qWaitFor([&] { return (menu = screen->findChild<ActionMenu *>(QStringLiteral("timetableOptionsMenu"))) && menu->isVisible(); }))
            return nullptr;
        // Takes the generator to be the first item, so the order of the menu matters here, and the
        // menu must not be empty.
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

    QWidget *cellSheet() const { return f.find<QWidget>(QStringLiteral("cellSheet")); }

    // Row and column are those of the grid's model, and the cell must be in view. The wait accepts
    // whichever cell sheet is found, so close an earlier one first.
    void openCell(int row, int column)
    {
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, grid()->visualRect(screen->gridModel()->index(row, column)).center());
        QTRY_VERIFY(cellSheet());
    }

};

} // namespace qb::test::timetableScreen
