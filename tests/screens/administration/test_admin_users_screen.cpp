// The users and students screen against a loopback backend, driven as an administrator, a
// receptionist and a hostel warden would: the route's first list, the role chips, the search
// and the student sort, the summary and the empty panel, the delete confirmations and a screen
// closed while its delete runs.
#include "screens/administration/admin_summary.h"
#include "screens/administration/admin_users_screen.h"
#include "student_profile/student_profile_sheet.h"
#include "screens/screen_fixture.h"
#include "services/school_api_service.h"
#include "support/api_outcome.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/dialogs.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/loading_page.h"
#include "widgets/record_list_model.h"
#include "widgets/action_card_view.h"
#include "widgets/attachment_actions.h"
#include "widgets/chip_row.h"
#include "support/card_clicks.h"
#include "support/pictures.h"
#include "support/text_contrast.h"
#include "support/wheel.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

namespace {

// The tests share the canned replies built at the top, the fixture f and the guarded pointer
// screen. Most of them call openAs, which registers the replies, signs in and opens the route,
// then wait for loaded() before they read rows, cards or labels. Expected counts, names and delete
// paths follow from the canned rows, so a changed row changes the tests that name it. Row menus
// are reached by actionsOf and choose, and dialog answers are preloaded before the action that
// asks for them. The cleanup slot resets the dialogs and tears the fixture down after each data
// row.
Json staffOf(const QString &role)
{
    // A role other than teacher or driver gets a successful reply with an empty data array.
    Json rows = Json::array();
    if (role == QLatin1String("teacher")) {
        // The position of these three rows matters: the delete tests pick rows 0, 1 and 2 and
        // expect the ids 1, 2 and 77.
        rows.push_back(Json{{"id", 1}, {"name", "Priya Verma"}, {"email", "priya@school.test"}, {"phone", "9876500001"}, {"subject", "Maths"}});
        // Only this e-mail holds "@north", which the search test uses to show that a match may
        // come from the e-mail alone.
        rows.push_back(Json{{"id", 2}, {"name", "Rohit Kulkarni"}, {"email", "rohit@north.test"}, {"phone", "9876500002"}});
        // Neither id nor name is given, so a delete has to fall back on userId, and namesOf yields
        // an empty string for this row.
        rows.push_back(Json{{"userId", 77}, {"email", "nameless@school.test"}});
    } else if (role == QLatin1String("driver")) {
        // The name matches the search "ram", so the row stays visible when the driver chip is
        // clicked with that search typed in.
        rows.push_back(Json{{"id", 8}, {"name", "Ramesh Yadav"}, {"vehicle_number", "MH 12 AB 4521"}});
    }
    return Json{{"success", true}, {"data", rows}};
}

// The rows arrive in an order that none of the four sorts gives, so each sort has to move
// something. The lower-case "meera" shows whether names are compared without regard to case, and
// the two Class 5 pupils show how a tie is settled.
Json students()
{
    Json rows = Json::array();
    rows.push_back(Json{{"id", 11}, {"name", "meera Nair"}, {"class_name", "Class 5"}});
    rows.push_back(Json{{"id", 12}, {"name", "Arjun Menon"}, {"class_name", "Class 5"}});
    rows.push_back(Json{{"id", 13}, {"name", "Vivaan Mehta"}, {"class_name", "Nursery"}});
    rows.push_back(Json{{"id", 14}, {"name", "Dhruv Saxena"}, {"class_name", "Class 2"}});
    // This row has no class and carries its name under the other key, so it tests both the place
    // of a missing class and the name fallback.
    rows.push_back(Json{{"id", 15}, {"student_name", "Kiran"}});
    return Json{{"success", true}, {"data", rows}};
}

// Gives an empty string when no toast is up, so comparing with "" checks that nothing was shown.
QString toastText()
{
    QWidget *toast = AppFeedback::currentToast();
    auto *message = toast ? toast->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage")) : nullptr;
    return message ? message->text() : QString();
}

// Lists the names in the order shown, after search and sort. A row with neither key still adds an
// entry, an empty one, so the list's length equals the number of rows.
QStringList namesOf(const AdminUsersScreen *screen)
{
    QStringList names;
    for (const Json &row : screen->shownRows())
        names << json::textOf(row, {"name", "student_name"});
    return names;
}

} // namespace

// Qt Test runs init and cleanup around every data row, not just around every test function, so
// each row works with a new backend, session and screen.
class AdminUsersScreenTest : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    // Turns null by itself when the screen is destroyed, which closedWhileDeleting waits for and
    // loaded() checks before it uses the pointer.
    QPointer<AdminUsersScreen> screen;

    // The replies are registered before the route is opened, because opening the screen starts its
    // first requests. Returns null when the route does not open, and callers wrap the call in
    // QVERIFY so that the test stops there.
    AdminUsersScreen *openAs(const char *role, bool studentMode, bool hostel = true)
    {
        f.setUp();
        // The reply is built from the role in the query, so the rows on the screen also tell which
        // role was asked for.
        f.backend->on("GET", QStringLiteral("/api/admin/users"), [](const RecordedRequest &r) {
            return CannedReply::json(staffOf(r.query.queryItemValue(QStringLiteral("role"))));
        });
        f.backend->on("GET", QStringLiteral("/api/admin/classes"), CannedReply::json(Json{{"success", true}, {"data", Json::array()}}));
        f.backend->on("GET", QStringLiteral("/api/meta/students"), CannedReply::json(students()));
        Json user = backendUser(role);
        // The hostel flag belongs to the user record and so has to be set before that record is
        // signed in.
        user["hostel_enabled"] = hostel;
        f.auth = f.signedIn(nullptr, false, user);
        AuthProvider *auth = f.auth.get();
        const QString route = studentMode ? QStringLiteral("/admin-students") : QStringLiteral("/admin-users");
        if (!f.open(route, [auth, studentMode] {
                return new AdminUsersScreen(*auth, studentMode ? QStringLiteral("student") : QStringLiteral("teacher"), studentMode);
            }))
            return nullptr;
        // The cast gives null if another page ended up on top, which the caller's QVERIFY then
        // catches.
        screen = qobject_cast<AdminUsersScreen *>(f.navigator->currentPage());
        return screen;
    }

    // Asks the list's delegate for the card of a model row, so titles, lines and pills can be
    // compared as data without reading pixels. The row counts in the shown order.
    ActionCard cardOf(int row) const
    {
        return screen->list()->cardDelegate()->cardAt(screen->list()->model()->index(row, 0));
    }

    // Leaves the colours out; rowCard compares text and colour together.
    static QStringList pillTexts(const ActionCard &card)
    {
        QStringList texts;
        for (const CardPill &pill : card.pills)
            texts << pill.text;
        return texts;
    }

    // A failed load never makes this true, so a QTRY_VERIFY on it runs into its timeout instead of
    // going on with an empty screen.
    bool loaded() const { return screen && screen->page()->state() == LoadingPage::State::content; }

    // Opens the actions menu of a row as a user would: a click on the card's menu sign.
    QMenu *actionsOf(int row)
    {
        ActionCardView *list = screen->list();
        if (!clickOnCard(list, row))
            return nullptr;
        // The popup is read straight after the click, without waiting. Null, when no menu is open,
        // is caught by the first check in choose.
        return qobject_cast<QMenu *>(QApplication::activePopupWidget());
    }

    // A failed check returns from this helper alone: Qt Test marks the test as failed, but the
    // caller's next line still runs.
    void choose(QMenu *menu, const QString &actionName)
    {
        QVERIFY(menu);
        auto *action = menu->findChild<QAction *>(actionName);
        QVERIFY2(action, qPrintable(actionName));
        // The menu is closed first so that no popup is open while the action's handler runs. The
        // action was looked up before that and is triggered at once, before control goes back to
        // the event loop.
        menu->close();
        action->trigger();
    }

private slots:
    // closedWhileDeleting ends with one preloaded answer unused, so the dialogs are reset between
    // tests; otherwise a later dialog could meet an answer not meant for it.
    void init() { Dialogs::reset(); }
    // Qt Test calls this after a failed check too, so the tests need no teardown of their own.
    void cleanup()
    {
        Dialogs::reset();
        f.tearDown();
    }

    void theRouteListsTeachers()
    {
        QVERIFY(openAs("admin", false));
        QTRY_VERIFY(loaded());
        const RecordedRequest *asked = f.lastTo(QStringLiteral("/api/admin/users"));
        QVERIFY(asked);
        QCOMPARE(asked->query.queryItemValue(QStringLiteral("role")), QStringLiteral("teacher"));
        QVERIFY(f.find<QPushButton>(QStringLiteral("roleChip_teacher"))->isChecked());
        QCOMPARE(screen->roles().last(), QStringLiteral("admin"));
        QVERIFY(f.find<QPushButton>(QStringLiteral("roleChip_admin")));
        QCOMPARE(f.find<QLabel>(QStringLiteral("adminSummaryLabel"))->text(), QStringLiteral("Teacher"));
        // All three canned teachers count, including the one without a name.
        QCOMPARE(f.find<QLabel>(QStringLiteral("adminSummaryValue"))->text(), QStringLiteral("3"));
        QCOMPARE(f.find<QLabel>(QStringLiteral("adminSummaryCaption"))->text(), QStringLiteral("Add and manage teacher accounts from here."));
        QCOMPARE(f.find<QPushButton>(QStringLiteral("adminUsersAddButton"))->text(), QStringLiteral("Add Teacher"));
        // The sort button exists in staff mode as well and is only hidden, so its visibility is
        // checked and not its absence.
        QVERIFY(!f.find<QToolButton>(QStringLiteral("adminUsersSortButton"))->isVisible());
    }

    // The last two columns are the expected results: both chips for the administrator with a
    // hostel, neither for the receptionist without one.
    void chipsByRoleAndHostel_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("hostel");
        QTest::addColumn<bool>("adminChip");
        QTest::addColumn<bool>("wardenChip");
        QTest::newRow("administrator, hostel") << "admin" << true << true << true;
        QTest::newRow("receptionist, no hostel") << "receptionist" << false << false << false;
    }

    void chipsByRoleAndHostel()
    {
        QFETCH(QString, role);
        QFETCH(bool, hostel);
        QVERIFY(openAs(qPrintable(role), false, hostel));
        QTRY_VERIFY(loaded());
        // QTEST compares with the column of the current data row that its second argument names.
        QTEST(f.find<QPushButton>(QStringLiteral("roleChip_admin")) != nullptr, "adminChip");
        QTEST(f.find<QPushButton>(QStringLiteral("roleChip_hostel_warden")) != nullptr, "wardenChip");
    }

    void aChipReloadsAndKeepsTheSearch()
    {
        QVERIFY(openAs("admin", false));
        QTRY_VERIFY(loaded());
        // The blanks and capitals are typed on purpose: the query is trimmed and lower-cased to
        // "ram", while the field must keep the text as typed, also after the reload.
        typeInto(f.field(QStringLiteral("adminUsersSearch")), QStringLiteral("  RAM "));
        QCOMPARE(screen->searchQuery(), QStringLiteral("ram"));
        const QString sortBefore = screen->sortKey();
        f.find<QPushButton>(QStringLiteral("roleChip_driver"))->click();
        // Two waits are needed: the request is recorded before its reply has reached the list, so
        // seeing the driver role asked for does not yet mean that the rows have changed.
        QTRY_COMPARE(f.lastTo(QStringLiteral("/api/admin/users"))->query.queryItemValue(QStringLiteral("role")), QStringLiteral("driver"));
        QTRY_COMPARE(namesOf(screen), QStringList{QStringLiteral("Ramesh Yadav")});
        QCOMPARE(f.field(QStringLiteral("adminUsersSearch"))->text(), QStringLiteral("  RAM "));
        QCOMPARE(screen->searchQuery(), QStringLiteral("ram"));
        QCOMPARE(screen->sortKey(), sortBefore);
        QVERIFY(f.find<QPushButton>(QStringLiteral("roleChip_driver"))->isChecked());
        QVERIFY(!f.find<QPushButton>(QStringLiteral("roleChip_teacher"))->isChecked());
        QCOMPARE(f.find<QPushButton>(QStringLiteral("adminUsersAddButton"))->text(), QStringLiteral("Add Driver"));
        // The summary card's accent follows the chosen role, and the driver's card carries the
        // vehicle number as its second pill.
        QCOMPARE(f.find<AdminSummaryCard>(QStringLiteral("adminSummaryCard"))->accent(), Palette::warning.pick());
        QCOMPARE(pillTexts(cardOf(0)), (QStringList{"Driver", "MH 12 AB 4521"}));
    }

    // Every role chip reads whole on one line, at least 92 wide and clear of the scroll bar, in
    // the app's theme: at 1280 × 720, at 1920 × 1080 (the chips fit, after the window grew from
    // a size where they did not) and in a narrower window (the screen as a tab beside the home's
    // side bar). The label is read from the row's painted pixels: its ink spans the text's whole
    // natural width and lies inside what the row shows. Where the chips do not fit, the wheel
    // over them moves the row sideways to the last one.
    void roleChipsReadWholeAndTheRowScrolls_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("1280 x 720") << QSize(1280, 720);
        QTest::newRow("1920 x 1080") << QSize(1920, 1080);
        QTest::newRow("760 x 720") << QSize(760, 720);
        // The Staff tab of the home frame, beside its side bar (1280 x 720, and 1920 x 1080 at
        // 150 %) and in the centred column of a 1920 x 1080 window.
        QTest::newRow("Staff tab, 1280 x 720") << QSize(1016, 720);
        QTest::newRow("Staff tab, 1920 x 1080") << QSize(1180, 1080);
    }
    void roleChipsReadWholeAndTheRowScrolls()
    {
        QFETCH(QSize, window);
        // The theme is applied before the screen is built, since the label widths measured below
        // depend on it. The guard puts it back on every way out, including the return inside a
        // failed check.
        const auto theme = applyTestTheme(false);
        const auto plain = qScopeGuard([] { resetTestTheme(); });
        QVERIFY(openAs("admin", false));
        QTRY_VERIFY(loaded());
        screen->window()->resize(window);
        auto *row = f.find<ChipRow>(QStringLiteral("adminUsersChips"));
        QVERIFY(row);
        // Waits until the new size has reached the row, which is 32 narrower than the window: 1248
        // in a window 1280 wide. Measuring earlier would use the old layout.
        QTRY_COMPARE(row->width(), window.width() - 32);
        QList<QPushButton *> chips;
        // Collected in role order, so the first and last entries serve as the two ends of the row
        // further down.
        for (const QString &role : screen->roles())
            chips << f.find<QPushButton>(QStringLiteral("roleChip_") + role);
        QVERIFY(chips.size() > 8);
        QWidget *view = row->viewport();
        QScrollBar *bar = row->horizontalScrollBar();
        // Worked out from the natural width of the row's content and not from the scroll bar, so
        // that the bar can be checked against it.
        const bool overflows = row->widget()->sizeHint().width() > row->width();
        QCOMPARE(bar->isVisible(), overflows); // at once: no bar over the chips after the window grew
        if (overflows)
            QVERIFY(bar->maximum() > 0);
        for (QPushButton *chip : std::as_const(chips)) {
            // A chip beyond the edge has to be scrolled into view before it is measured, or the
            // check that it lies inside the viewport would fail.
            row->showChip(chip);
            QVERIFY2(chip->width() >= 92, qPrintable(chip->text()));
            // The chip's rectangle in viewport coordinates, the same ones the grabbed picture
            // uses.
            const QRect shown(chip->mapTo(view, QPoint()), chip->size());
            QVERIFY2(view->rect().contains(shown), qPrintable(chip->text()));
            // Both positions are mapped to the row so that they can be compared: the bar must
            // start below the chip's lower edge.
            if (bar->isVisible())
                QVERIFY(bar->mapTo(row, QPoint()).y() > view->mapTo(row, QPoint()).y() + shown.bottom());
            // The label's ink in what the row shows: every pixel that stands out from the chip's
            // ground inside its border.
            const QImage seen = view->grab().toImage();
            // On a scaled display the picture has more pixels than the widget has units, so
            // positions are multiplied by this ratio and measured sizes divided by it.
            const qreal dpr = seen.devicePixelRatio();
            // Two units are cut from each side so that the chip's border does not count as ink.
            const QRect inside = shown.adjusted(2, 2, -2, -2);
            // Left and top are rounded up, right and bottom down, so the scanned area never
            // reaches outside the inset. At a ratio of 1.5, a left edge of 13 gives 19.5 and so
            // pixel 20.
            const QRect pixels(QPoint(qCeil(inside.left() * dpr), qCeil(inside.top() * dpr)),
                               QPoint(int(inside.right() * dpr), int(inside.bottom() * dpr)));
            // The ground colour is taken near the left edge at half height, so the label must not
            // reach that far left.
            const QRgb ground = seen.pixel(pixels.left() + 1, pixels.center().y());
            // Starts as a null rectangle, which the first ink pixel replaces and the later ones
            // extend. With no ink at all the width stays 0 and the width check fails.
            QRect inkPixels;
            // Pixels with a contrast of 1.25 or less against the ground are passed over, so faint
            // shading does not widen the measured label.
            for (int y = pixels.top(); y <= pixels.bottom(); ++y)
                for (int x = pixels.left(); x <= pixels.right(); ++x)
                    if (contrastRatio(seen.pixel(x, y), ground) > 1.25)
                        inkPixels |= QRect(x, y, 1, 1);
            const QSize ink(qRound(inkPixels.width() / dpr), qRound(inkPixels.height() / dpr));
            // The box of the drawn glyphs and not the advance width, since only the glyphs leave
            // ink.
            const QRect natural = QFontMetrics(chip->font()).tightBoundingRect(chip->text());
            // Allows for smoothing and rounding: a text 50 wide passes with ink from 48 to 53. A
            // cut or elided label falls short, and stray marks beside the text go over.
            QVERIFY2(ink.width() >= natural.width() - 2 && ink.width() <= natural.width() + 3,
                     qPrintable(QStringLiteral("%1: ink %2 wide, text %3").arg(chip->text()).arg(ink.width()).arg(natural.width())));
            QVERIFY2(ink.height() >= natural.height() - 1,
                     qPrintable(QStringLiteral("%1: ink %2 high, text %3").arg(chip->text()).arg(ink.height()).arg(natural.height())));
        }
        // When every chip fits there is nothing to scroll, so the wheel part applies to the
        // overflowing windows only.
        if (!overflows)
            return;

        // The wheel over the first chip moves the row towards its end, and back.
        bar->setValue(0);
        QPushButton *first = chips.first();
        QPushButton *last = chips.last();
        const int firstAt = first->mapTo(row, QPoint()).x();
        // The last chip must be out of view at the start, otherwise finding it in view later would
        // prove nothing about the wheel.
        QVERIFY(!view->rect().contains(QRect(last->mapTo(view, QPoint()), last->size())));
        // Turned over a chip and not over the row itself, because that is where the pointer rests
        // in use; the chip must not swallow the wheel.
        turnWheel(first, -1);
        QTRY_VERIFY(first->mapTo(row, QPoint()).x() < firstAt);
        // The number of turns is capped, at 36 for nine chips, so a row that does not move ends in
        // the failed comparison below and not in an endless loop.
        for (int turns = 0; turns < 4 * chips.size() && bar->value() < bar->maximum(); ++turns)
            turnWheel(row, -1);
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(view->rect().contains(QRect(last->mapTo(view, QPoint()), last->size())));
        turnWheel(row, 1);
        QVERIFY(bar->value() < bar->maximum());
    }

    // One row's card: name, avatar sign or photo, the lines and the coloured pills in order.
    void rowCard_data()
    {
        // The row is JSON text as the backend would send it. Each expected pill is written as its
        // text, a bar and the colour's name, so one list comparison covers text, colour and order.
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<bool>("studentMode");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("avatar");
        QTest::addColumn<QString>("photo");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("pills");

        const QString blue = Palette::brand.pick().name();
        const QString amber = Palette::warning.pick().name();
        const QString green = Palette::success.pick().name();
        const QString orange = Palette::accent.pick().name();
        // The title keeps the lower-case "priya" as sent, while the avatar letter is the capital
        // P.
        QTest::newRow("teacher with subject and phone")
            << QByteArray(R"({"id":1,"name":"priya Verma","email":"priya@school.test","phone":"98765","subject":"Maths"})")
            << false << "priya Verma" << "P" << "" << QStringList{"priya@school.test", "98765"}
            << QStringList{"Teacher|" + blue, "Maths|" + amber};
        // A missing name and an empty one differ: without the key the card falls back to "User"
        // and U, while an empty value leaves the title empty and gives a question mark. The empty
        // phone in the next row adds no line.
        QTest::newRow("no name key: User, U") << QByteArray(R"({"id":2,"email":"x@school.test"})") << false << "User"
                                             << "U" << "" << QStringList{"x@school.test"} << QStringList{"Teacher|" + blue};
        QTest::newRow("empty name: ?") << QByteArray(R"({"id":3,"name":"","phone":""})") << false << "" << "?" << ""
                                       << QStringList{} << QStringList{"Teacher|" + blue};
        // The avatar letter is still set when there is a photo.
        QTest::newRow("photo path made absolute")
            << QByteArray(R"({"id":4,"name":"Anil","profile_photo_url":"/storage/staff/anil.jpg"})") << false << "Anil"
            << "A" << "/storage/staff/anil.jpg" << QStringList{} << QStringList{"Teacher|" + blue};
        // The order of the pills is part of the check: role, class, father, mother, birth,
        // vehicle. Date and age share one pill, "DOB 2015-04-02, 11 yrs".
        QTest::newRow("student, every pill in order")
            << QByteArray(R"({"id":11,"name":"Meera","class_name":"Class 5 - A","father_name":"Suresh","mother_name":"Latha",)"
                          R"("date_of_birth":"2015-04-02","age":11,"vehicle_no":"KA 01 7788"})")
            << true << "Meera" << "M" << "" << QStringList{}
            << QStringList{"Student|" + blue, "Class 5 - A|" + green, "Father Suresh|" + blue, "Mother Latha|" + orange,
                           "DOB 2015-04-02, 11 yrs|" + orange, "KA 01 7788|" + blue};
        // An empty age counts as no age, so the pill ends after the date with no comma or "yrs".
        QTest::newRow("birth without age") << QByteArray(R"({"id":12,"name":"Ravi","date_of_birth":"2016-01-09","age":""})")
                                           << true << "Ravi" << "R" << "" << QStringList{}
                                           << QStringList{"Student|" + blue, "DOB 2016-01-09|" + orange};
    }

    // Sets the backend up itself instead of calling openAs, because it needs a list with exactly
    // the one row under test.
    void rowCard()
    {
        QFETCH(QByteArray, row);
        QFETCH(bool, studentMode);
        // The parsed row is dereferenced unchecked, so the JSON in the data table has to be valid.
        const Json reply{{"success", true}, {"data", Json::array({*parseJson(row)})}};
        f.setUp();
        // The staff and the student path get the same reply, so either mode loads the row.
        f.backend->on("GET", QStringLiteral("/api/admin/users"), CannedReply::json(reply));
        f.backend->on("GET", QStringLiteral("/api/admin/classes"), CannedReply::json(Json{{"success", true}, {"data", Json::array()}}));
        f.backend->on("GET", QStringLiteral("/api/meta/students"), CannedReply::json(reply));
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        AuthProvider *auth = f.auth.get();
        QVERIFY(f.open(studentMode ? QStringLiteral("/admin-students") : QStringLiteral("/admin-users"), [auth, studentMode] {
            return new AdminUsersScreen(*auth, studentMode ? QStringLiteral("student") : QStringLiteral("teacher"), studentMode);
        }));
        screen = qobject_cast<AdminUsersScreen *>(f.navigator->currentPage());
        QTRY_VERIFY(loaded());
        QCOMPARE(screen->list()->model()->rowCount(), 1);

        const ActionCard card = cardOf(0);
        QTEST(card.title, "title");
        QTEST(card.avatarText, "avatar");
        QFETCH(QString, photo);
        // An empty photo column means that the card must have no image at all. Otherwise the
        // expected address comes from the same resolver that attachments use, so the test does not
        // depend on the backend's port.
        if (photo.isEmpty())
            QVERIFY(!card.avatarImage.isValid());
        else
            QCOMPARE(card.avatarImage, QUrl(AttachmentActions::resolveUrl(photo)));
        QTEST(card.lines, "lines");
        QStringList pills;
        for (const CardPill &pill : card.pills)
            pills << pill.text + QLatin1Char('|') + pill.color.name();
        QTEST(pills, "pills");
    }

    void searchAndSummary_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("name, capitals and blanks") << "  PRIYA " << QStringList{"Priya Verma"};
        QTest::newRow("inside the e-mail") << "@north" << QStringList{"Rohit Kulkarni"};
        // The expected name is an empty string and not an empty list: the row is found by its
        // e-mail but has no name to show.
        QTest::newRow("a row without a name by its e-mail") << "nameless" << QStringList{""};
        // The digits begin the phone numbers of two canned teachers, so an empty result shows that
        // phones are not searched.
        QTest::newRow("never the phone") << "98765" << QStringList{};
        QTest::newRow("nothing matches") << "zzz" << QStringList{};
    }

    void searchAndSummary()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, names);
        QVERIFY(openAs("admin", false));
        QTRY_VERIFY(loaded());
        // Counted before typing, so that the last check can show the search works on the rows
        // already loaded.
        const int requests = f.requestsTo(QStringLiteral("/api/admin/users"));
        typeInto(f.field(QStringLiteral("adminUsersSearch")), typed);
        // Read without waiting, so the filter has to take effect while the text is being typed.
        QCOMPARE(namesOf(screen), names);
        // The summary counts the rows left by the search: 1 for "PRIYA", 0 for "zzz".
        QCOMPARE(f.find<QLabel>(QStringLiteral("adminSummaryValue"))->text(), QString::number(names.size()));
        auto *empty = f.find<AdminEmptyState>(QStringLiteral("adminEmptyState"));
        QCOMPARE(empty->isVisible(), names.isEmpty());
        // The panel's text is compared even while the panel is hidden, since it follows the role
        // and not the number of rows.
        QCOMPARE(empty->title(), QStringLiteral("No teacher accounts"));
        QCOMPARE(empty->message(), QStringLiteral("Tap the add button to create a new teacher account."));
        QCOMPARE(f.requestsTo(QStringLiteral("/api/admin/users")), requests); // no reload
    }

    void studentsSortFromTheMenu_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("names");
        // Nursery comes before Class 2 and Class 2 before Class 5. Within Class 5 Arjun precedes
        // meera in both directions, so only the class order is reversed, not the names inside it.
        // Kiran has no class and stands last going up, first going down.
        QTest::newRow("Class (1 to 12)") << "class_asc" << QStringList{"Vivaan Mehta", "Dhruv Saxena", "Arjun Menon", "meera Nair", "Kiran"};
        QTest::newRow("Class (12 to 1)") << "class_desc" << QStringList{"Kiran", "Arjun Menon", "meera Nair", "Dhruv Saxena", "Vivaan Mehta"};
        // With a case-sensitive comparison "meera" would come after Vivaan; here she stands
        // between Kiran and Vivaan.
        QTest::newRow("Name (A to Z)") << "name_asc" << QStringList{"Arjun Menon", "Dhruv Saxena", "Kiran", "meera Nair", "Vivaan Mehta"};
        QTest::newRow("Name (Z to A)") << "name_desc" << QStringList{"Vivaan Mehta", "meera Nair", "Kiran", "Dhruv Saxena", "Arjun Menon"};
    }

    void studentsSortFromTheMenu()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, names);
        QVERIFY(openAs("hostel_warden", true));
        QTRY_VERIFY(loaded());
        // The role chips exist in student mode too but stay hidden.
        QVERIFY(!f.find<QWidget>(QStringLiteral("adminUsersChips"))->isVisible());
        QCOMPARE(f.find<QPushButton>(QStringLiteral("adminUsersAddButton"))->text(), QStringLiteral("Add Student"));
        auto *sort = f.find<QToolButton>(QStringLiteral("adminUsersSortButton"));
        QVERIFY(sort->isVisible());
        QCOMPARE(sort->toolTip(), QStringLiteral("Sort Students"));
        sort->click();
        QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // Class ascending is the order before any choice, so its entry must already be checked.
        QVERIFY(menu->findChild<QAction *>(QStringLiteral("sort_class_asc"))->isChecked());
        choose(menu, QStringLiteral("sort_") + key);
        QCOMPARE(screen->sortKey(), key);
        QCOMPARE(namesOf(screen), names);
        // Sorting drops no row, so the count stays at 5, including the pupil without a class.
        QCOMPARE(f.find<QLabel>(QStringLiteral("adminSummaryValue"))->text(), QStringLiteral("5"));
    }

    void unreachableStudentsShowTheFailurePanel()
    {
        f.setUp();
        // This test registers no path of its own, so the catch-all answers the student list with
        // status 500.
        f.backend->otherwise([](const RecordedRequest &) { return CannedReply::json(Json::object(), 500); });
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        AuthProvider *auth = f.auth.get();
        QVERIFY(f.open(QStringLiteral("/admin-students"), [auth] { return new AdminUsersScreen(*auth, QStringLiteral("student"), true); }));
        screen = qobject_cast<AdminUsersScreen *>(f.navigator->currentPage());
        QTRY_COMPARE(screen->page()->state(), LoadingPage::State::failed);
        auto *panel = f.find<QWidget>(QStringLiteral("adminUsersFailure"));
        QVERIFY(panel);
        QVERIFY(panel->findChild<QLabel *>() != nullptr);
        QStringList texts;
        // The labels are gathered whatever their names are, so the panel may be laid out
        // differently as long as both texts are in it.
        for (auto *label : panel->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY(texts.contains(QStringLiteral("No data available")));
        QVERIFY(texts.contains(QStringLiteral("Please try again after a moment.")));
    }

    // A tap on a student's card opens the profile sheet with the row; a staff card does nothing.
    void cardTap_data()
    {
        QTest::addColumn<bool>("studentMode");
        QTest::newRow("student") << true;
        QTest::newRow("staff") << false;
    }
    void cardTap()
    {
        QFETCH(bool, studentMode);
        QVERIFY(openAs("admin", studentMode));
        QTRY_VERIFY(loaded());
        ActionCardView *list = screen->list();
        // Copied before the tap, to be compared with what the sheet was given. The front of the
        // shown rows and model row 0 are the same record.
        const Json row = screen->shownRows().front();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
        if (studentMode) {
            QTRY_VERIFY(modalNamed(f.navigator, QStringLiteral("studentProfileSheet")).isValid());
            auto *sheet = qobject_cast<StudentProfileSheet *>(modalNamed(f.navigator, QStringLiteral("studentProfileSheet")).content());
            QVERIFY(sheet);
            QCOMPARE(sheet->student(), row);
            // Closed here so that no sheet is left open when the fixture is torn down.
            modalNamed(f.navigator, QStringLiteral("studentProfileSheet")).close();
        } else {
            // An absence cannot be waited for, so the backend is settled first to give a late
            // effect of the tap time to appear.
            QVERIFY(f.backend->settle());
            QVERIFY(!modalNamed(f.navigator, QStringLiteral("studentProfileSheet")).isValid());
            QCOMPARE(f.navigator->currentPage(), screen.data());
        }
    }

    void deleting_data()
    {
        QTest::addColumn<bool>("studentMode");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("answer");  // "yes", "no", "dismiss"
        QTest::addColumn<int>("status");      // the backend's answer to the delete
        QTest::addColumn<QString>("path");    // the delete sent, empty for none
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("reloaded");
        QTest::newRow("Cancel sends nothing") << false << 0 << "no" << 200 << "" << "" << false;
        QTest::newRow("closing the dialog sends nothing") << false << 0 << "dismiss" << 200 << "" << "" << false;
        // The backend's own message, "Deleted", differs from the expected toast: a success shows
        // the screen's text, while the refused delete below shows the backend's.
        QTest::newRow("a staff delete") << false << 1 << "yes" << 200 << "/api/admin/users/2" << "User deleted successfully" << true;
        QTest::newRow("only userId") << false << 2 << "yes" << 200 << "/api/admin/users/77" << "User deleted successfully" << true;
        QTest::newRow("a refused delete keeps the list") << false << 0 << "yes" << 403 << "/api/admin/users/1" << "Not allowed here" << false;
        // Row 0 is the pupil with id 13, although the backend sends id 11 first: the default class
        // order puts Nursery on top.
        QTest::newRow("a student delete") << true << 0 << "yes" << 200 << "/api/admin/students/13" << "Student deleted successfully" << true;
    }

    void deleting()
    {
        QFETCH(bool, studentMode);
        QFETCH(int, row);
        QFETCH(QString, answer);
        QFETCH(int, status);
        QFETCH(QString, path);
        QFETCH(QString, toast);
        QFETCH(bool, reloaded);
        QVERIFY(openAs("admin", studentMode));
        // Only the refused delete reaches this path, so its body says that the delete failed; the
        // status comes from the data row.
        f.backend->on("DELETE", QStringLiteral("/api/admin/users/1"), CannedReply::json(Json{{"success", false}, {"message", "Not allowed here"}}, status));
        for (const char *p : {"/api/admin/users/2", "/api/admin/users/77", "/api/admin/students/13"})
            f.backend->on("DELETE", QString::fromLatin1(p), CannedReply::json(Json{{"success", true}, {"message", "Deleted"}}, status));
        QTRY_VERIFY(loaded());
        const QString listPath = studentMode ? QStringLiteral("/api/meta/students") : QStringLiteral("/api/admin/users");
        // Counted after the first load, so a reload shows as exactly one more request.
        const int loads = f.requestsTo(listPath);
        const QStringList before = namesOf(screen);
        // The answer has to be waiting before the action runs, because the dialog takes it when it
        // asks.
        if (answer == QLatin1String("yes"))
            Dialogs::preload(Dialogs::Answer::yes());
        else if (answer == QLatin1String("no"))
            Dialogs::preload(Dialogs::Answer::no());
        else
            Dialogs::preload(Dialogs::Answer::cancel());
        // Connected before the menu is used, so a signal sent during the trigger itself is counted
        // too. It is expected once in every case, also when the dialog is cancelled.
        QSignalSpy finished(screen.data(), &AdminUsersScreen::deleteFinished);
        choose(actionsOf(row), QStringLiteral("userActionDelete"));
        QTRY_COMPARE(finished.count(), 1);
        const Dialogs::Asked asked = Dialogs::asked().last();
        QCOMPARE(asked.title, studentMode ? QStringLiteral("Delete Student") : QStringLiteral("Delete User"));
        // A row without a name is called "User" or "Student" in the question, so the userId row
        // asks "Delete User? This action cannot be undone."
        const QString name = json::textOf(screen->shownRows()[size_t(row)], {"name"}, studentMode ? "Student" : "User");
        QCOMPARE(asked.text, QStringLiteral("Delete ") + name + QStringLiteral("? This action cannot be undone."));
        int deletes = 0;
        // Goes through all recorded requests instead of asking for the expected path, so a delete
        // sent to a wrong address is caught as well.
        for (const RecordedRequest &r : f.backend->requests()) {
            if (r.method == "DELETE") {
                ++deletes;
                QCOMPARE(r.path, path);
            }
        }
        QCOMPARE(deletes, path.isEmpty() ? 0 : 1);
        QCOMPARE(toastText(), toast);
        if (reloaded)
            QTRY_COMPARE(f.requestsTo(listPath), loads + 1);
        else {
            // Leaves time for an unwanted reload to arrive before the count is compared.
            QVERIFY(f.backend->settle());
            QCOMPARE(f.requestsTo(listPath), loads);
        }
        if (!reloaded)
            QCOMPARE(namesOf(screen), before);
    }

    // A delete cannot be started twice while it runs; a screen closed meanwhile shows nothing.
    void closedWhileDeleting()
    {
        QVERIFY(openAs("admin", false));
        CannedReply held = CannedReply::json(Json{{"success", true}});
        // The backend keeps this reply back until releaseHeld, which holds the delete in its
        // running state.
        held.held = true;
        f.backend->on("DELETE", QStringLiteral("/api/admin/users/2"), held);
        QTRY_VERIFY(loaded());
        // Two answers are preloaded though only one should be used: the one left over later proves
        // that the second start opened no dialog.
        Dialogs::preload(Dialogs::Answer::yes());
        Dialogs::preload(Dialogs::Answer::yes());
        choose(actionsOf(1), QStringLiteral("userActionDelete"));
        // Once the request has arrived the delete is under way, so the second attempt really falls
        // inside it.
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/admin/users/2")), 1);
        choose(actionsOf(1), QStringLiteral("userActionDelete"));
        QCOMPARE(Dialogs::pendingAnswers(), 1); // the second start asked nothing
        const int loads = f.requestsTo(QStringLiteral("/api/admin/users"));
        launch(f.navigator->replace(QStringLiteral("/home")), QStringLiteral("leave the screen"));
        // The guarded pointer turns null only when the screen is destroyed, so the held reply is
        // released to a screen that no longer exists.
        QTRY_VERIFY(!screen);
        // The count of 1 confirms that the delete was still waiting for its reply when the screen
        // went away.
        QCOMPARE(f.backend->releaseHeld(), 1);
        // A later request through the same backend has its answer once the held one is in.
        SchoolApiService other(RequestFunnel::makeClient());
        const QString token = f.auth->accessToken().value_or(QString());
        QCOMPARE(outcomeOf(other.getAdminUsers(token, QStringLiteral("driver"))).ok(), true);
        QVERIFY(!AppFeedback::currentToast());
        QCOMPARE(f.requestsTo(QStringLiteral("/api/admin/users")), loads + 1); // only the later request
    }
};

QTEST_MAIN(AdminUsersScreenTest)
#include "test_admin_users_screen.moc"
