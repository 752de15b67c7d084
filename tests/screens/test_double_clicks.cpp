// A double click on the real screens, as the window system delivers it (the second click 60 or
// 150 ms after the first by the events' time stamps, or a third 110 ms after that), after the
// first click's work has ended: the list reloaded with another card under the pointer, the
// button unlocked again, the sheet closed over the page. The change goes to the backend once,
// and nothing else opens: no second verification, publication, assignment, review or save, and
// no pass, homework, cell or van sheet opened by a later click. A day pager's Previous and Next
// step on every click, however quick.
#include "core/dialogs.h"
#include "screens/academics/homework_screen.h"
#include "screens/academics/homework_sheet.h"
#include "screens/academics/day_pagers.h"
#include "screens/academics/ptm_screen.h"
#include "screens/documents/certificate_generator_screen.h"
#include "screens/documents/id_card_generator_screen.h"
#include "screens/hostel/hostel_allocations_screen.h"
#include "screens/hostel/hostel_assign_sheet.h"
#include "screens/registers/front_office_frame.h"
#include "screens/registers/office_card_delegate.h"
#include "screens/registers/office_card_model.h"
#include "screens/registers/office_register_screens.h"
#include "screens/timetable/class_timetable_grid_screen.h"
#include "screens/timetable/timetable_grid.h"
#include "screens/timetable/timetable_management_screen.h"
#include "screens/transport/staff_van_screen.h"
#include "screens/transport/van_grid.h"
#include "screens/transport/van_management_view.h"
#include "screens/transport/van_sheets.h"
#include "services/alert_sound_player.h"
#include "services/map_tile_config.h"
#include "support/environment.h"
#include "support/settle.h"
#include "support/window_clicks.h"
#include "support/workspace_fixture.h"
#include "widgets/form_fields.h"
#include "widgets/loading_page.h"
#include "widgets/van_alert_coordinator.h"
#include "workspace/feature_registers.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QtTest>

#include <functional>

using namespace qb;
using namespace qb::test;

namespace {

// Each value picks one case in open() and appears in the rows of actsOnce_data(). A value added
// here needs its own case, because open() otherwise falls through to an empty Target and the test
// stops at "the screen did not open".
enum class Place {
    verifyDocument,   // Document Management, Missing: "Verify" on a card, the list reloads without it
    publishCertificate, // the certificate studio's Publish (admin)
    publishIdCard,    // the ID-card studio's Publish (receptionist)
    assignRefused,    // Assign Students of the hostel sheet, refused by the backend
    approveLeave,     // "Approve" on a leave request, the list reloads without it
    saveGatepass,     // the gate pass form's Save closes the sheet over the passes
    publishHomework,  // the homework sheet's Publish closes it over the homework list
    saveCell,         // a timetable cell's Save closes its sheet over the grid
    updateVan,        // Update Van closes the sheet over the reloaded van cards
};

// Wraps data in the success envelope used by the canned replies below. An empty list or object
// must still be passed explicitly, as in ok(Json::array()).
Json ok(const Json &data)
{
    return Json{{"success", true}, {"data", data}};
}

// Where the first click goes, the change it sends, and when its work has ended.
struct Target
{
    // A QPointer because the first click may close the sheet that holds this button, and the
    // widget can then be deleted while the Target is still in use. It is null when the screen
    // could not be brought up, which actsOnce() checks first.
    QPointer<QWidget> widget;
    // Left as a default QPoint for whole buttons. It is set where the exact spot matters: the
    // painted buttons of a list's viewport, and the cell sheet's Save.
    QPoint at;
    QByteArray method;
    // Compared with startsWith in changesTo(), so "/api/office/documents/" counts a PUT to .../7
    // and one to .../6 alike. That is how a second click that hits a different record is still
    // counted.
    QString path; // the change's path, or the start of the paths of its kind
    // Polled after the first click for up to 15 seconds. It has to turn true at the moment a
    // second click could do harm, such as when the button is enabled again or the next card has
    // moved up. If it were true earlier, the later clicks might land on a busy screen and the test
    // would prove little.
    std::function<bool()> done;
};

} // namespace

// QFETCH and addColumn need the enum known to Qt's meta-type system. The macro specializes a Qt
// template, so it must stand at global scope after the enum is complete, which is why the
// anonymous namespace is closed here and opened again below.
Q_DECLARE_METATYPE(Place)

namespace {

// Selects the case in openPager(), and in the test also the path whose requests are counted at the
// end.
enum class Pager {
    homeworkPrevious, // Homework's day pager, "Previous": a day back on each click
    ptmNext,          // the meetings' date pager, the next arrow: the next meeting date on each click
};

} // namespace

Q_DECLARE_METATYPE(Pager)

class DoubleClicksTest : public QObject
{
    Q_OBJECT

    WorkspaceFixture f;
    // The list that serveRecords() serves and dropRecord() shortens. There is one for the whole
    // fixture, so a test can have a single changing list; other replies are fixed when they are
    // registered.
    Json m_records;

    // Counts the changes received since the fixture was set up, by method and start of path. The
    // method matters because a list and the POST that adds to it often share one path, as with
    // "/api/homework".
    int changesTo(const QByteArray &method, const QString &prefix) const
    {
        int n = 0;
        for (const RecordedRequest &r : f.backend->requests())
            n += r.method == method && r.path.startsWith(prefix);
        return n;
    }
    // Gives 0 before a navigator exists. actsOnce() compares the number before and after the later
    // clicks, so a sheet that rightly stays open, like the refused assignment's, does not count as
    // a new one.
    int modalsOpen() const { return f.navigator ? int(f.navigator->overlay()->modals().size()) : 0; }
    template <typename T>
    T *page() const
    {
        // Null when the current page is of another type, so callers can use it both as a lookup
        // and as a check that the expected screen came up. It needs an existing navigator.
        return qobject_cast<T *>(f.navigator->currentPage());
    }
    // Finds the named widget the user would see. A sheet may hold several widgets of one name with
    // some hidden, so the first match of a plain findChild could be the wrong one. Returns null
    // with no sheet open or no match showing.
    QWidget *shownInSheet(const QString &name) const
    {
        QWidget *sheet = f.sheet();
        if (!sheet)
            return nullptr;
        // isVisibleTo(sheet) asks whether the widget would show whenever the sheet does, so the
        // answer does not depend on the window around the sheet.
        for (QWidget *w : sheet->findChildren<QWidget *>(name))
            if (w->isVisibleTo(sheet))
                return w;
        return nullptr;
    }

    // Scrolls every scroll area around widget until it is in view, as a user does before clicking it.
    static void scrollIntoView(QWidget *widget)
    {
        // Pending layout requests are delivered first, for all objects, because the scrolling
        // below works from the widget's current geometry. Without this a freshly built page could
        // be scrolled to a stale position.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Goes from the innermost scroll area outwards, so nested areas each bring the widget into
        // their own view. A null widget skips the loop.
        for (QWidget *up = widget ? widget->parentWidget() : nullptr; up; up = up->parentWidget())
            if (auto *area = qobject_cast<QScrollArea *>(up))
                area->ensureWidgetVisible(widget, 4, 4);
    }

    // A list the backend serves as it is now, each record of it a change may take away.
    void serveRecords(const QString &path, Json records)
    {
        m_records = std::move(records);
        // The handler reads m_records when a request arrives, not now, so a reload after
        // dropRecord() gets the shortened list from the same registration.
        f.backend->on("GET", path, [this](const RecordedRequest &) { return CannedReply::json(ok(m_records)); });
    }
    // Ids are numbers in the records but text when cut from a path, so they are compared as text:
    // 7 matches "7". An unknown id leaves the list as it was.
    void dropRecord(const QString &id)
    {
        // Built as an array from the start, so that dropping the last record still serves an empty
        // list and not a null.
        Json kept = Json::array();
        for (const Json &record : m_records)
            if (json::text(json::find(record, "id")) != id)
                kept.push_back(record);
        m_records = kept;
    }
    // A change to path/<id> answered with success, the record taken out of the list.
    void takeAwayOnChange(const QByteArray &method, const QString &prefix)
    {
        f.backend->otherwise([this, method, prefix](const RecordedRequest &r) {
            // The slash keeps a request to the list's own path from being taken for a change to
            // one record.
            if (r.method == method && r.path.startsWith(prefix + QLatin1Char('/'))) {
                // The size plus one skips the prefix and its slash: "/api/leave-requests/5" gives
                // "5". All that follows is taken as the id, so a path with a further segment would
                // match no record and leave the list at its old length.
                dropRecord(r.path.mid(prefix.size() + 1));
                return CannedReply::json(ok(Json::object()));
            }
            // A request that is not such a change gets a definite failure, so the screen has an
            // answer to handle instead of waiting.
            return CannedReply::json(Json{{"success", false}, {"message", "Not served"}}, 404);
        });
    }

    // The certificate studio (an admin's) or the ID-card studio (a receptionist's) with one pupil.
    Target openStudio(bool certificate)
    {
        // One class and one pupil are served, so the studio has a single possible recipient and
        // the POST path can be fixed to pupil 1001.
        f.backend->on("GET", QStringLiteral("/api/admin/classes"),
                      CannedReply::json(ok(Json::array({Json{{"id", 5}, {"name", "Class 5"}, {"section", "A"}}}))));
        f.backend->on("GET", QStringLiteral("/api/meta/students"),
                      CannedReply::json(ok(Json::array({Json{{"id", 1001}, {"name", "Ananya Rao"}, {"class_id", 5}, {"class_name", "Class 5"},
                                                             {"section", "A"}, {"roll_no", "3"}, {"admission_no", "A-1001"}}}))));
        f.backend->on("GET", QStringLiteral("/api/admin/users"), CannedReply::json(ok(Json::array())));
        f.backend->on("POST", QStringLiteral("/api/students/1001/documents"), CannedReply::json(ok(Json{{"id", 90}}), 201));
        Json user = backendUser(certificate ? "admin" : "receptionist");
        user["school_name"] = "Greenfield Public School";
        f.auth = f.signedIn(nullptr, false, user);
        AuthProvider *auth = f.auth.get();
        // The return type is spelled out because the two branches return pointers to different
        // screens. Only the auth pointer is captured; f.auth keeps the provider.
        const auto build = [auth, certificate]() -> QWidget * {
            if (certificate)
                return CertificateGeneratorScreen::forRoute(*auth);
            return IdCardGeneratorScreen::forRoute(*auth);
        };
        // The page is looked up again on every poll, since it may not be there yet, and a null
        // page counts as not loaded.
        const auto studentsIn = [this, certificate] {
            if (certificate)
                return page<CertificateGeneratorScreen>() && !page<CertificateGeneratorScreen>()->isLoadingStudents();
            return page<IdCardGeneratorScreen>() && !page<IdCardGeneratorScreen>()->isLoading();
        };
        // An empty Target means failure here and in the cases of open(). Its null widget makes
        // actsOnce() fail with a message before anything is clicked.
        if (!f.open(certificate ? QStringLiteral("/certificates") : QStringLiteral("/id-cards"), build)
            || !QTest::qWaitFor(studentsIn, 10000))
            return {};
        auto *publish = f.find<QPushButton>(certificate ? QStringLiteral("certificatePublish") : QStringLiteral("idCardPublish"));
        // Publish may lie below the visible part of the page. The click is delivered through the
        // window at a position, so the button has to be in view to be under the pointer.
        scrollIntoView(publish);
        const QString published = certificate ? QStringLiteral("Certificate content published.") : QStringLiteral("ID card content published.");
        // Done means one request, the success toast, and the button enabled again. The last
        // condition matters most: a disabled button would ignore a second click anyway, so the
        // test waits until only the double-click handling can stop it.
        return {publish, {}, "POST", QStringLiteral("/api/students/1001/documents"), [this, publish, published] {
                    return f.requestsTo(QStringLiteral("/api/students/1001/documents")) == 1 && currentToastText() == published
                           && publish && publish->isEnabled();
                }};
    }

    // The screen of a day pager, its button to click and the day it shows (as a number of steps
    // from the day it opened on).
    struct Stepper
    {
        QPointer<QAbstractButton> button;
        // Counts upwards from 0 in the pager's own direction, so one test can check a pager that
        // goes back and one that goes forward.
        std::function<int()> steps;
    };

    // Brings up the screen and waits until the pager can be clicked. On failure the Stepper's
    // button is null, which the caller checks before calling steps, as that function is empty too.
    Stepper openPager(Pager pager)
    {
        switch (pager) {
        case Pager::homeworkPrevious: {
            f.backend->on("GET", QStringLiteral("/api/homework"),
                          CannedReply::json(ok(Json::array({Json{{"id", 1}, {"title", "Fractions"}, {"subject", "Mathematics"},
                                                                 {"due_date", ss(QDate::currentDate().toString(Qt::ISODate))}}}))));
            f.auth = f.signedIn(nullptr, false, backendUser("teacher"));
            AuthProvider *auth = f.auth.get();
            if (!f.open(QStringLiteral("/homework"), [auth] { return new HomeworkScreen(*auth); }))
                return {};
            auto *screen = page<HomeworkScreen>();
            auto *days = f.find<OnlineDatePager>(QStringLiteral("homeworkPager"));
            // The pager is waited for because the screen may still be loading when open() returns.
            if (!screen || !days || !QTest::qWaitFor([days] { return days->isVisible(); }, 10000))
                return {};
            // Going back makes the distance to today grow: with the date three days before today
            // selected, daysTo() gives 3, which is three steps.
            return {days->previousButton(), [screen] { return int(screen->selectedDate().daysTo(QDate::currentDate())); }};
        }
        case Pager::ptmNext: {
            Json sessions = Json::array();
            // Days 3 to 7 give five meeting dates, indexes 0 to 4. Four clicks from index 0 end
            // exactly on the last date, so a row with more clicks needs more dates here. The date
            // text is built for one-digit days.
            for (int day = 3; day <= 7; ++day)
                sessions.push_back(Json{{"id", day}, {"date", "2025-03-0" + std::to_string(day)}, {"time", "10:00 AM"},
                                        {"subject", "Maths"}, {"student", "Kabir"}, {"teacher", "Priya"}, {"teacher_id", 9}});
            f.backend->on("GET", QStringLiteral("/api/ptm"), CannedReply::json(ok(sessions)));
            f.backend->on("GET", QStringLiteral("/api/meta/classes"), CannedReply::json(ok(Json::array())));
            f.auth = f.signedIn(nullptr, false, backendUser("parent"));
            AuthProvider *auth = f.auth.get();
            if (!f.open(QStringLiteral("/ptm"), [auth] { return new PtmScreen(*auth); }))
                return {};
            auto *screen = page<PtmScreen>();
            auto *dates = f.find<PtmDatePager>(QStringLiteral("ptmPager"));
            // Next must be enabled, as a click on a disabled arrow would not step. The index must
            // be 0 because it is used directly as the number of steps.
            if (!screen || !dates || !QTest::qWaitFor([dates] { return dates->isVisible() && dates->nextButton()->isEnabled(); }, 10000)
                || screen->selectedDateIndex() != 0)
                return {};
            return {dates->nextButton(), [screen] { return screen->selectedDateIndex(); }};
        }
        }
        return {};
    }

    // Does everything up to the click under test: sets the replies, signs in with the role, opens
    // the screen, fills in the sheet and says where to click. The replies are registered before
    // the screen opens, since it starts loading at once. Nothing here presses the target itself.
    Target open(Place place)
    {
        switch (place) {
        case Place::verifyDocument: {
            const QString missing = QStringLiteral("/api/office/documents/missing");
            // Three records, so that verifying the first leaves others to move up. With 7 gone,
            // Kabir Singh's record 6 stands where the pointer still is, and an unguarded second
            // click would send a PUT for it.
            serveRecords(missing, Json::array({Json{{"id", 7}, {"student_name", "Ananya Rao"}, {"document_type", "Birth Certificate"}},
                                               Json{{"id", 6}, {"student_name", "Kabir Singh"}, {"document_type", "Aadhaar"}},
                                               Json{{"id", 5}, {"student_name", "Diya Verma"}, {"document_type", "Transfer Certificate"}}}));
            takeAwayOnChange("PUT", QStringLiteral("/api/office/documents"));
            f.auth = f.signedIn(nullptr, false, backendUser("office_executive"));
            AuthProvider *auth = f.auth.get();
            if (!f.open(QStringLiteral("/office-documents"), [auth] { return new OfficeRegisterScreen(documentRegister(), *auth); }))
                return {};
            auto *screen = page<OfficeRegisterScreen>();
            // The three cards must be in the list before the action's point is worked out from row
            // 0.
            if (!screen || !QTest::qWaitFor([screen] { return !screen->isLoading() && screen->cards()->rowCount() == 3; }, 10000))
                return {};
            // The click goes to the list's viewport, because the card's button is an area drawn by
            // the delegate and not a widget of its own.
            return {screen->list()->viewport(), screen->actionPoint(0, OfficeCardDelegate::cornerButton), "PUT",
                    QStringLiteral("/api/office/documents/"), [this, screen, missing] {
                        // Two requests are the first load and the reload after the PUT. The row
                        // count and the title then show that the next card really has taken the
                        // first one's place.
                        return f.requestsTo(missing) == 2 && !screen->isLoading() && screen->cards()->rowCount() == 2
                               && screen->cards()->card(0).title == QLatin1String("Kabir Singh");
                    }};
        }
        case Place::publishCertificate:
            return openStudio(true);
        case Place::publishIdCard:
            return openStudio(false);
        case Place::assignRefused: {
            f.backend->on("GET", QStringLiteral("/api/hostel/allocations"), CannedReply::json(ok(Json::array())));
            f.backend->on("GET", QStringLiteral("/api/hostel/rooms"),
                          CannedReply::json(ok(Json::array({Json{{"id", 1}, {"hostel_name", "Boys Hostel"}, {"room_number", "2"},
                                                                 {"capacity", "4"}, {"occupied_count", 1}}}))));
            f.backend->on("GET", QStringLiteral("/api/admin/classes"), CannedReply::json(ok(Json::array({Json{{"id", 5}, {"name", "Class 5"}, {"section", "A"}}}))));
            f.backend->on("GET", QStringLiteral("/api/meta/students"),
                          CannedReply::json(ok(Json::array({Json{{"id", 1009}, {"name", "Anika Banerjee"}}}))));
            // The refusal keeps the sheet open with its choices intact, so the same button is
            // ready to send the same assignment again.
            f.backend->on("POST", QStringLiteral("/api/hostel/allocations"),
                          CannedReply::json(Json{{"success", false}, {"message", "Anika Banerjee already has a hostel room."}}, 422));
            f.signIn("hostel_warden");
            AuthProvider *auth = f.auth.get();
            if (!f.openPage(QStringLiteral("/hostel/allocations"), [auth] { return new HostelAllocationsScreen(*auth, true); }))
                return {};
            auto *screen = page<HostelAllocationsScreen>();
            if (!screen || !QTest::qWaitFor([screen] { return !screen->page()->isLoading(); }, 10000))
                return {};
            screen->assignAction()->trigger();
            HostelAssignSheet *sheet = nullptr;
            // The sheet is assigned inside the condition, so the pointer found by the successful
            // poll is the one used afterwards.
            if (!QTest::qWaitFor([&] { return (sheet = f.navigator->findChild<HostelAssignSheet *>()) && sheet->isVisible(); }, 10000))
                return {};
            QComboBox *classes = sheet->classPicker();
            // The picker's text joins the served name and section: "Class 5" and "A" give "Class 5
            // - A". A change to either reply must be matched here.
            classes->setCurrentIndex(classes->findText(QStringLiteral("Class 5 - A")));
            // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the
            // user. It is sent by hand so that the sheet reacts as it would to a real choice.
            emit classes->activated(classes->currentIndex());
            if (!QTest::qWaitFor([sheet] { return !sheet->isLoadingStudents() && !sheet->loadedStudents().empty(); }, 10000))
                return {};
            auto *students = qobject_cast<QStandardItemModel *>(sheet->studentView()->model());
            // Checking the only pupil served gives the assignment someone to send. The wait above
            // guarantees that row 0 exists.
            students->item(0)->setCheckState(Qt::Checked);
            QPushButton *assign = sheet->assignButton();
            // Nothing is reloaded after a refusal, so the end is read from the refusal's toast and
            // the unlocked button instead of a request count.
            return {assign, {}, "POST", QStringLiteral("/api/hostel/allocations"), [assign] {
                        return currentToastText() == QLatin1String("Anika Banerjee already has a hostel room.") && assign && assign->isEnabled();
                    }};
        }
        case Place::approveLeave: {
            const QString leaves = QStringLiteral("/api/leave-requests");
            // Both requests are pending, so whichever is left after the approval still offers
            // Approve at the same spot.
            serveRecords(leaves, Json::array({Json{{"id", 5}, {"student_name", "Ananya Rao"}, {"from_date", "2026-12-17"}, {"reason", "Fever"}, {"status", "Pending"}},
                                              Json{{"id", 4}, {"student_name", "Kabir Singh"}, {"from_date", "2026-12-18"}, {"reason", "Wedding"}, {"status", "Pending"}}}));
            takeAwayOnChange("PUT", leaves);
            f.signIn("teacher");
            if (!f.openWorkspace(registers::studentLeave(true)))
                return {};
            // The other request takes the approved one's place once the list is read again.
            const QString approved = f.tile(0).id;
            // rows() is checked before tile(0) is read. A different id shows that the other
            // request moved up, and mayReview that it can be approved, so the second click has a
            // real button under it. The id is taken from the tile rather than assumed from the
            // order served.
            return {f.list()->viewport(), f.pointOf(0, TilePart::approve), "PUT", leaves + QLatin1Char('/'), [this, leaves, approved] {
                        return f.listRequests(leaves) == 2 && f.screen->state() != ModuleFeatureScreen::State::loading && f.rows() > 0
                               && f.tile(0).id != approved && f.tile(0).mayReview;
                    }};
        }
        case Place::saveGatepass: {
            const QString passes = QStringLiteral("/api/gatepasses");
            Json list = Json::array();
            // Ids 20 down to 9 make twelve passes, enough to put tiles behind the sheet. When the
            // sheet closes, the second click can fall on one of them.
            for (int id = 20; id > 8; --id)
                list.push_back(Json{{"id", id}, {"pickup_person", "Pickup " + std::to_string(id)}, {"reason", "Doctor visit"}, {"status", "approved"}});
            serveRecords(passes, list);
            // The POST does not add to m_records, so the reloaded list has the same twelve passes.
            f.backend->on("POST", passes, CannedReply::json(ok(Json{{"id", 21}}), 201));
            Json parent = Json::parse(R"({"id":7,"name":"Meera","school_name":"Green Vale","role":"parent",)"
                                      R"("students":[{"id":41,"name":"Kabir","class_name":"Grade 5","section":"A"}]})");
            parent["must_change_password"] = false;
            f.auth = f.signedIn(nullptr, false, parent);
            if (!f.openWorkspace(registers::gatepass()))
                return {};
            click(f.barButton(QStringLiteral("featureAdd")));
            // The form must be showing before its fields are filled. The loop below puts in the
            // remaining text fields, and a field that cannot be found ends the setup as a failure.
            if (!QTest::qWaitFor([this] { return f.sheet() && f.sheet()->isVisible(); }, 10000) || !f.choose(QStringLiteral("relationField"), QStringLiteral("Father")))
                return {};
            for (const auto &[name, text] : {std::pair{"pickupPersonField", "Raju"}, std::pair{"pickupPersonPhoneField", "9876543210"}}) {
                auto *line = qobject_cast<QLineEdit *>(shownInSheet(QString::fromLatin1(name)));
                if (!line)
                    return {};
                typeInto(line, QString::fromLatin1(text));
            }
            auto *reason = qobject_cast<QPlainTextEdit *>(shownInSheet(QStringLiteral("reasonField")));
            if (!reason)
                return {};
            reason->setPlainText(QStringLiteral("Doctor visit"));
            // The sheet is gone and the list has been read twice, once on opening and once after
            // the save. listRequests() is used because the POST goes to the same path as the list.
            return {shownInSheet(QStringLiteral("featureFormSave")), {}, "POST", passes, [this, passes] {
                        return !f.sheet() && f.listRequests(passes) == 2 && f.screen->state() != ModuleFeatureScreen::State::loading;
                    }};
        }
        case Place::publishHomework: {
            const QString homework = QStringLiteral("/api/homework");
            Json list = Json::array();
            // All twelve are due today, the day the screen opens on, so the list behind the sheet
            // is filled with items a stray click could open.
            for (int id = 1; id <= 12; ++id)
                list.push_back(Json{{"id", id}, {"title", "Chapter " + std::to_string(id)}, {"class_id", 5}, {"class_name", "Class 5 - A"},
                                    {"subject", "Mathematics"}, {"due_date", ss(QDate::currentDate().toString(Qt::ISODate))},
                                    {"created_at", ss(QDate::currentDate().toString(Qt::ISODate))}});
            serveRecords(homework, list);
            f.backend->on("POST", homework, CannedReply::json(ok(Json{{"id", 40}}), 201));
            f.backend->on("GET", QStringLiteral("/api/admin/classes"), CannedReply::json(ok(Json::array({Json{{"id", 5}, {"name", "Class 5"}, {"section", "A"}}}))));
            f.backend->on("GET", QStringLiteral("/api/subjects"), CannedReply::json(ok(Json::array({Json{{"id", 19}, {"name", "Mathematics"}}}))));
            f.auth = f.signedIn(nullptr, false, backendUser("teacher"));
            AuthProvider *auth = f.auth.get();
            if (!f.open(QStringLiteral("/homework"), [auth] { return new HomeworkScreen(*auth); }))
                return {};
            auto *screen = page<HomeworkScreen>();
            // The first load is waited for so that the count of three requests below has a known
            // start.
            if (!screen || !QTest::qWaitFor([this, homework] { return f.requestsTo(homework) == 1; }, 10000))
                return {};
            launch(screen->showAddDialog(std::nullopt));
            HomeworkSheet *sheet = nullptr;
            // A class has to be chosen before publishing. The sheet gets it from the loaded
            // classes, so its presence is waited for as well as the sheet's.
            if (!QTest::qWaitFor([&] { return (sheet = f.find<HomeworkSheet>(QStringLiteral("homeworkSheet"))) && sheet->classId().has_value(); }, 10000))
                return {};
            QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("homeworkTitleField")), QStringLiteral("Fractions"));
            QTest::keyClicks(sheet->findChild<QPlainTextEdit *>(QStringLiteral("homeworkInstructionsField")), QStringLiteral("Do 1 to 12."));
            // The three requests to this path are the first list, the POST and the list read
            // again. Publishing and reloading share one path, unlike the van case, where two are
            // enough.
            return {sheet->findChild<QPushButton *>(QStringLiteral("homeworkSaveButton")), {}, "POST", homework, [this, homework] {
                        return !f.find<HomeworkSheet>(QStringLiteral("homeworkSheet")) && f.requestsTo(homework) == 3;
                    }};
        }
        case Place::saveCell: {
            // Both periods belong to class 5, the one class served, so the grid has rows to show
            // for it.
            const Json period1 = Json{{"id", 1}, {"name", "Period 1"}, {"start_time", "08:00"}, {"end_time", "08:40"}, {"sort_order", 1}, {"class_id", 5}};
            const Json period2 = Json{{"id", 2}, {"name", "Period 2"}, {"start_time", "08:40"}, {"end_time", "09:20"}, {"sort_order", 2}, {"class_id", 5}};
            f.backend->on("GET", QStringLiteral("/api/admin/classes"), CannedReply::json(ok(Json::array({Json{{"id", 5}, {"name", "Class 5"}, {"section", "A"}}}))));
            f.backend->on("GET", QStringLiteral("/api/timetable/periods"), CannedReply::json(ok(Json::array({period1, period2}))));
            f.backend->on("GET", QStringLiteral("/api/timetable/entries"), CannedReply::json(ok(Json::array())));
            f.backend->on("GET", QStringLiteral("/api/subjects"), CannedReply::json(ok(Json::array({Json{{"id", 1}, {"name", "Maths"}}}))));
            f.backend->on("GET", QStringLiteral("/api/admin/users"), CannedReply::json(ok(Json::array())));
            f.backend->on("POST", QStringLiteral("/api/timetable/entries"), CannedReply::json(ok(Json{{"id", 50}}), 201));
            f.auth = f.signedIn(nullptr, false, backendUser("admin"));
            AuthProvider *auth = f.auth.get();
            if (!f.open(QStringLiteral("/timetable"), [auth] { return new TimetableManagementScreen(*auth); }))
                return {};
            auto *management = page<TimetableManagementScreen>();
            ClassTimetableGridScreen *screen = management ? management->grid() : nullptr;
            if (!screen || !QTest::qWaitFor([screen] { return screen->page()->state() == LoadingPage::State::content; }, 10000))
                return {};
            auto *grid = f.find<TimetableGridView>(QStringLiteral("timetableGrid"));
            // visualRect() is in viewport coordinates, so the click is sent to the viewport. The
            // cell at row 2, column 0 has no entry, as the entries reply is empty, so saving
            // creates one with a POST.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(screen->gridModel()->index(2, 0)).center());
            QPushButton *save = nullptr;
            if (!QTest::qWaitFor([&] { return (save = f.find<QPushButton>(QStringLiteral("cellSaveButton"))) && save->isVisible(); }, 10000))
                return {};
            // Near the top of the button, which stands over the grid's last row.
            return {save, QPoint(save->width() / 2, 6), "POST", QStringLiteral("/api/timetable/entries"), [this, screen] {
                        // At least three requests: the first entries, the POST and the reload. A
                        // lower bound is used so that a further read of the entries does not keep
                        // this from turning true.
                        return !f.find<QWidget>(QStringLiteral("cellSheet")) && !screen->page()->isLoading()
                               && f.requestsTo(QStringLiteral("/api/timetable/entries")) >= 3;
                    }};
        }
        case Place::updateVan: {
            // The coordinator is a single object for the whole process, so alerts left from
            // elsewhere are cleared before the screen opens. cleanup() does this again for the
            // tests that follow.
            VanAlertCoordinator::instance().reset();
            AlertSoundPlayer::setTiming({0, 0, 0});
            // Map tiles are pointed at a local path, so the test does not depend on the network.
            // cleanup() removes the override.
            MapTileConfig::setOverride(QStringLiteral("file:///nowhere/"), QStringLiteral("file:///nowhere/"));
            const QString vans = QStringLiteral("/api/admin/vans");
            Json list = Json::array();
            // Nine vans give a grid of cards behind the sheet, with plates from "PB 65 AX 101" to
            // "PB 65 AX 109". The first is van 1, the id the PUT reply is registered for.
            for (int id = 1; id <= 9; ++id)
                list.push_back(Json{{"id", id}, {"plate_number", "PB 65 AX 10" + std::to_string(id)}, {"route_name", "Route " + std::to_string(id)},
                                    {"driver_name", "Gurpreet"}, {"student_count", 4}});
            serveRecords(vans, list);
            f.backend->on("GET", QStringLiteral("/api/van/alerts"), CannedReply::json(ok(Json::array())));
            f.backend->on("PUT", QStringLiteral("/api/admin/van/1"), CannedReply::json(ok(Json{{"id", 1}})));
            f.auth = f.signedIn(nullptr, false, backendUser("admin"));
            AuthProvider *auth = f.auth.get();
            if (!f.open(QStringLiteral("/van"), [auth] { return VanScreen::create(*auth); }))
                return {};
            auto *screen = page<StaffVanScreen>();
            if (!screen || !QTest::qWaitFor([screen] { return !screen->page()->isLoading() && screen->manageView()->vans()->rowCount() == 9; }, 10000))
                return {};
            // The edit sheet is opened by a direct call, not a mouse click, so that the click on
            // Update Van is the first one in the sequence being tested.
            screen->manageView()->grid()->activatePart(0, VanCardDelegate::Part::edit);
            if (!QTest::qWaitFor([] { return VanSheet::current() && VanSheet::current()->isVisible(); }, 10000))
                return {};
            auto *save = VanSheet::current()->findChild<QPushButton *>(QStringLiteral("vanSaveButton"));
            // The slash after "van" keeps the list's "/api/admin/vans" out of the count, while an
            // update of a different van would still be counted. Two requests to the list are the
            // load and the reload after saving.
            return {save, {}, "PUT", QStringLiteral("/api/admin/van/"), [this, screen, vans] {
                        return !VanSheet::current() && f.requestsTo(vans) == 2 && !screen->page()->isLoading();
                    }};
        }
        }
        return {};
    }

private slots:
    // Qt Test runs init() and cleanup() around every data row, so each row starts with a new
    // fixture and request counts from zero.
    void init() { f.setUp(); }
    void cleanup()
    {
        // The fixture goes first, so the van screen is no longer using the map and alert settings
        // when they are put back.
        f.tearDown();
        MapTileConfig::setOverride({}, {});
        VanAlertCoordinator::instance().reset();
    }

    void actsOnce_data()
    {
        QTest::addColumn<Place>("place");
        // The gap is written into the events' time stamps and not slept through. The real time
        // between clicks depends on how long the first one's work takes.
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<int>("presses"); // the clicks after the first, gapMs apart
        QTest::newRow("Verify, the list reloaded, 60 ms") << Place::verifyDocument << 60 << 1;
        QTest::newRow("Verify, the list reloaded, 150 ms") << Place::verifyDocument << 150 << 1;
        QTest::newRow("certificate studio Publish") << Place::publishCertificate << 150 << 1;
        QTest::newRow("ID-card studio Publish") << Place::publishIdCard << 150 << 1;
        QTest::newRow("refused Assign Hostel Students") << Place::assignRefused << 150 << 1;
        QTest::newRow("Approve a leave, the list reloaded") << Place::approveLeave << 60 << 1;
        QTest::newRow("gate pass Save over the passes") << Place::saveGatepass << 150 << 1;
        QTest::newRow("Publish homework over the list") << Place::publishHomework << 150 << 1;
        QTest::newRow("timetable cell Save over the grid") << Place::saveCell << 150 << 1;
        QTest::newRow("Update Van over the van cards") << Place::updateVan << 150 << 1;
        // With three presses the later clicks are stamped 110 and 220 ms after the first. The
        // third is close to the second but further from the first than the 150 ms rows, so this
        // covers a guard that measures from the first click alone.
        QTest::newRow("Verify, three presses 110 ms apart") << Place::verifyDocument << 110 << 2;
        QTest::newRow("certificate studio Publish, three presses 110 ms apart") << Place::publishCertificate << 110 << 2;
        QTest::newRow("ID-card studio Publish, three presses 110 ms apart") << Place::publishIdCard << 110 << 2;
        QTest::newRow("Update Van, three presses 110 ms apart") << Place::updateVan << 110 << 2;
    }

    // Clicks once, lets the work finish, notes the state, clicks again at the same place and
    // checks that nothing changed. The order matters: a state noted before the work has ended
    // would include changes the first click is still making.
    void actsOnce()
    {
        QFETCH(Place, place);
        QFETCH(int, gapMs);
        QFETCH(int, presses);
        const Target target = open(place);
        QVERIFY2(target.widget, "the screen did not open");
        // Keeps the window and the place of the first click. Later clicks are repeated there, not
        // on the widget, which may have closed, so they reach whatever now lies under the pointer.
        const WindowClick first = clickInWindow(target.widget, target.at);
        QVERIFY2(first.window, "the target is not under the pointer");
        // The first click's work has ended before the second click arrives.
        QTRY_VERIFY_WITH_TIMEOUT(target.done(), 15000);
        QVERIFY(f.backend->settle());
        QVERIFY(drainEvents());
        // Checked before the second click too, so that a first click that sent nothing or sent
        // twice is not blamed on the later ones.
        QCOMPARE(changesTo(target.method, target.path), 1);
        const QStringList pages = f.pages();
        const int modals = modalsOpen();

        for (int press = 1; press <= presses; ++press) {
            // Each gap is measured from the first click: with gapMs 110, presses 1 and 2 come at
            // 110 and 220 ms.
            clickAgain(first, gapMs * press);
            QVERIFY(drainEvents());
        }
        // A wrongly sent second change may still be on its way. The backend is settled and the
        // replies handled before counting, or such a change could be overlooked and the test pass
        // too early.
        QVERIFY(f.backend->settle());
        QVERIFY(repliesHandled());
        QCOMPARE(changesTo(target.method, target.path), 1);
        QCOMPARE(f.pages(), pages);
        QCOMPARE(modalsOpen(), modals);
        // A menu or drop-down opened by a later click is neither a page nor a modal, so the two
        // comparisons above would not notice it.
        QVERIFY(!QApplication::activePopupWidget());
    }

    void steppingButtonTakesEveryClick_data()
    {
        QTest::addColumn<Pager>("pager");
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<int>("clicks");
        // Four clicks fall at 0, 150, 300 and 450 ms, so the run holds more than one pair quick
        // enough to be taken for a double click.
        QTest::newRow("Homework's Previous, four clicks 150 ms apart") << Pager::homeworkPrevious << 150 << 4;
        QTest::newRow("Homework's Previous, twice 250 ms apart") << Pager::homeworkPrevious << 250 << 2;
        QTest::newRow("the meetings' next date, four clicks 150 ms apart") << Pager::ptmNext << 150 << 4;
    }

    // Each click of a quick hand steps once, the pager staying under the pointer.
    void steppingButtonTakesEveryClick()
    {
        QFETCH(Pager, pager);
        QFETCH(int, gapMs);
        QFETCH(int, clicks);
        const Stepper stepper = openPager(pager);
        QVERIFY2(stepper.button, "the pager did not show");
        // The steps are compared as absolute numbers below, so the pager has to start at 0.
        QCOMPARE(stepper.steps(), 0);
        const WindowClick first = clickInWindow(stepper.button);
        QVERIFY2(first.window, "the pager's button is not under the pointer");
        // The first step is awaited before the next click, so that each later result can be tied
        // to one click.
        QTRY_COMPARE(stepper.steps(), 1);
        for (int click = 1; click < clicks; ++click) {
            clickAgain(first, gapMs * click);
            // Click number 1 of the loop is the second overall and must bring the count to 2. A
            // swallowed click leaves the count behind and fails here, at the click that was lost.
            QTRY_COMPARE(stepper.steps(), click + 1);
        }
        // A step delivered late would show only after the remaining events have run, so the final
        // count is compared again once they have.
        QVERIFY(drainEvents());
        QCOMPARE(stepper.steps(), clicks);
        // One request for the whole run: stepping moves through the list already loaded and does
        // not read it again on each click.
        QCOMPARE(f.requestsTo(pager == Pager::homeworkPrevious ? QStringLiteral("/api/homework") : QStringLiteral("/api/ptm")), 1);
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in this source
// file and not in a header.
QB_TEST_MAIN(DoubleClicksTest)
#include "test_double_clicks.moc"
