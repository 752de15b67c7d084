// The hostel workspace as tables: the tools of every role, the nine registers field by field,
// the item texts of the registers, the dashboard's figures and the width rules of the page.

#include "core/icons.h"
#include "screens/hostel/hostel_workspace_rules.h"
#include "screens/hostel/hostel_registers.h"
#include "support/feature_config_text.h"
#include "support/environment.h"

#include <QTest>

using namespace qb;
using namespace qb::hostel;
using namespace qb::test;

// Makes the optional role known to Qt's meta-type system, so that it can be a column of the data
// tables and be read back by QFETCH. The macro has to stand at global scope and ahead of the first
// use, hence its place before the anonymous namespace and the type's full name.
Q_DECLARE_METATYPE(std::optional<qb::UserRole>)

namespace {

// Keeps the order of the tools, so comparing the result with a list of titles checks the sequence
// as well as the choice of tools.
QStringList titles(const QList<HostelTool> &tools)
{
    QStringList out;
    for (const HostelTool &tool : tools)
        out << tool.title;
    return out;
}

// The titles stand in the order in which allTools() yields them; a tool moved there has to move
// here too. The two lists below keep the same order with titles left out: the parent lacks the
// setup, the visitors, the room inspection and the incidents.
const QStringList kAll = {"Hostel & Room Setup", "Daily Attendance", "Leave & Outing", "Gate Activity",
                          "Visitor Register",    "Complaints",       "Maintenance",    "Mess Menu",
                          "Mess Feedback",       "Room Inspection",  "Incidents"};
const QStringList kParent = {"Daily Attendance", "Leave & Outing", "Gate Activity", "Complaints",
                             "Maintenance",      "Mess Menu",      "Mess Feedback"};
// Unlike the parent, these roles get the setup; they have neither the gate activity nor the mess
// feedback.
const QStringList kStaff = {"Hostel & Room Setup", "Daily Attendance", "Leave & Outing",
                            "Complaints",          "Maintenance",      "Mess Menu"};

} // namespace

// Each slot ending in _data fills the table of the slot that has the same name without the ending,
// and Qt Test runs that slot once per row. The slots without a table run once. The class holds no
// fields, so no row depends on another having run before.
class HostelWorkspaceRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void toolsOfEachRole_data()
    {
        QTest::addColumn<std::optional<UserRole>>("role");
        QTest::addColumn<QStringList>("tools");
        // An empty optional stands for nobody signed in, which is expected to give the parent's
        // tools and not an empty page.
        QTest::newRow("no user") << std::optional<UserRole>() << kParent;
        // Written as pairs so that the role serves both as the row's name and as its input. Empty
        // braces, as for the accountant, mean that the role is shown no tool at all.
        const QList<std::pair<UserRole, QStringList>> rows = {
            {UserRole::parent, kParent},
            {UserRole::teacher, kStaff},
            {UserRole::admin, kAll},
            {UserRole::driver, kStaff},
            {UserRole::receptionist, kStaff},
            {UserRole::officeExecutive, kStaff},
            {UserRole::librarian, kStaff},
            {UserRole::libraryStaff, kStaff},
            {UserRole::hostelWarden, kAll},
            {UserRole::securityGuard, {"Gate Activity", "Visitor Register"}},
            {UserRole::accountant, {}},
            {UserRole::messManager, {"Mess Menu", "Mess Feedback"}},
            {UserRole::hostelStaff, {"Maintenance"}},
            {UserRole::superAdmin, kAll},
        };
        // newRow copies the name it is given, so the temporary text behind qPrintable may end with
        // the statement.
        for (const auto &[role, tools] : rows)
            QTest::newRow(qPrintable(roleName(role))) << std::optional<UserRole>(role) << tools;
    }
    void toolsOfEachRole()
    {
        QFETCH(std::optional<UserRole>, role);
        QFETCH(QStringList, tools);
        const QList<HostelTool> shown = toolsFor(role);
        // Compares length, members and order in one go. It comes before the loop, so a wrong set
        // of tools is reported as such and not as a wrong flag on one of them.
        QCOMPARE(titles(shown), tools);
        // Only the setup tool opens the set-up, and it has no slug.
        for (const HostelTool &tool : shown)
            QCOMPARE(tool.opensSetup, !tool.slug.has_value());
    }

    // Flattens each tool to one line of title, subtitle, icon name and slug, so that a mismatch
    // shows the whole tool. The word "setup" in the last place is put in by the test for the tool
    // without a slug.
    void theTools()
    {
        QStringList lines;
        // The arg call with several texts fills all markers in a single pass, so a percent sign
        // and digit inside a title or subtitle would not be replaced in turn.
        for (const HostelTool &tool : allTools())
            lines << QStringLiteral("%1 | %2 | %3 | %4")
                         .arg(tool.title, tool.subtitle, icons::featherName(tool.icon), tool.slug.value_or(QStringLiteral("setup")));
        // The parentheses around the list are needed: the preprocessor does not see braces as
        // grouping and would split the macro's arguments at the commas.
        QCOMPARE(lines, (QStringList{
                            "Hostel & Room Setup | Buildings, floors, rooms and student allocations. | home | setup",
                            "Daily Attendance | Morning, evening and night roll call. | check-square | attendance",
                            "Leave & Outing | Leave requests and approval status. | calendar | leave-requests",
                            "Gate Activity | Student entry, exit and return record. | log-out | gate-events",
                            "Visitor Register | Check in, check out and visitor verification. | users | visitors",
                            "Complaints | Student complaints and resolution tracking. | alert-circle | complaints",
                            "Maintenance | Electrical, plumbing, cleaning and repairs. | settings | maintenance",
                            "Mess Menu | Daily meals, counts and food waste. | coffee | mess-menu",
                            "Mess Feedback | Meal ratings and student feedback. | message-circle | mess-feedback",
                            "Room Inspection | Inspection notes and action required. | clipboard | inspections",
                            "Incidents | Discipline and emergency incident records. | shield | incidents",
                        }));
    }

    // The fields column holds one line per field in the form that describe() gives: key, label, a
    // number, the kind of value, the picker or "-", the preset or "none", and whether the field is
    // required. A text preset stands in quotes, so "P" is a value and none is the lack of one.
    void registers_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<QStringList>("fields");
        // Builds the expected settings from the three things in which the registers differ: title,
        // slug and the roles that may create. The rest is the same for all nine, so a register
        // that gets its own delete rule, flag or search needs more than this helper.
        const auto settings = [](const char *title, const char *slug, const char *create) {
            const QString path = QStringLiteral("/hostel/") + QLatin1String(slug);
            // The one slug fills all four path places, as arg replaces every %1: "complaints"
            // gives /hostel/complaints four times, then none twice. The title likewise returns in
            // the text for the empty list.
            return QStringList{QStringLiteral("title: ") + QLatin1String(title),
                               QStringLiteral("paths: %1 | %1 | %1 | %1 | none | none").arg(path),
                               QStringLiteral("create: ") + QLatin1String(create),
                               "delete: default",
                               "review: default",
                               "flags: -",
                               "search: Search | every value",
                               QStringLiteral("empty: No %1 records yet. Add the first record using the button below.").arg(QLatin1String(title)),
                               "item functions: title, subtitle, status"};
        };
        // Both dates and the reason are required, while the status is optional because it starts
        // as "P".
        QTest::newRow("leave") << "leave-requests" << "calendar"
                               << settings("Hostel Leave Requests", "leave-requests", "parent, admin, hostelWarden, superAdmin")
                               << QStringList{"student_id | Student | 1 | text | student picker | none | required",
                                              "from_date | From Date | 1 | text | date | none | required",
                                              "to_date | To Date | 1 | text | date | none | required",
                                              "reason | Reason | 3 | text | - | none | required",
                                              "status | Status: P pending / A approved / R rejected | 1 | text | - | \"P\" | optional",
                                              "review_note | Review Note | 2 | text | - | none | optional"};
        // The event type is required and has no preset, so the user has to enter one of the codes.
        // The parent sees this tool but is not among the roles that create.
        QTest::newRow("gate") << "gate-events" << "log-out"
                              << settings("Hostel Gate Activity", "gate-events", "admin, hostelWarden, securityGuard, superAdmin")
                              << QStringList{"student_id | Student | 1 | text | student picker | none | required",
                                             "event_type | Event: E entry / X exit / R return / Z emergency | 1 | text | - | none | required",
                                             "verification_ref | Gate pass / QR reference | 1 | text | - | none | optional",
                                             "note | Note | 2 | text | - | none | optional"};
        // The visitor's name is the one required field; a visitor can be entered without a
        // student.
        QTest::newRow("visitors") << "visitors" << "users"
                                  << settings("Visitor Register", "visitors", "admin, hostelWarden, securityGuard, superAdmin")
                                  << QStringList{"student_id | Student | 1 | text | student picker | none | optional",
                                                 "visitor_name | Visitor Name | 1 | text | - | none | required",
                                                 "phone | Phone | 1 | phone | - | none | optional",
                                                 "relationship | Relationship | 1 | text | - | none | optional",
                                                 "id_reference | ID Reference | 1 | text | - | none | optional",
                                                 "status | Status: P expected / I in / O out / D denied | 1 | text | - | \"P\" | optional",
                                                 "note | Note | 2 | text | - | none | optional"};
        // Category, priority and status carry presets and are therefore optional; a student and a
        // title are what the user must give.
        QTest::newRow("complaints") << "complaints" << "alert-circle"
                                    << settings("Hostel Complaints", "complaints", "parent, admin, hostelWarden, superAdmin")
                                    << QStringList{"student_id | Student | 1 | text | student picker | none | required",
                                                   "category | Category code: EL / PL / CL / OT | 1 | text | - | \"OT\" | optional",
                                                   "title | Complaint Title | 1 | text | - | none | required",
                                                   "details | Details | 4 | text | - | none | optional",
                                                   "priority | Priority: L / M / H | 1 | text | - | \"M\" | optional",
                                                   "status | Status: O open / W working / R resolved | 1 | text | - | \"O\" | optional",
                                                   "resolution_note | Resolution Note | 2 | text | - | none | optional"};
        // The one register whose creating roles include the hostel staff, matching the single tool
        // they are shown. It is tied to a room, which is optional, and not to a student.
        QTest::newRow("maintenance") << "maintenance" << "settings"
                                     << settings("Maintenance Requests", "maintenance",
                                                 "parent, admin, hostelWarden, hostelStaff, superAdmin")
                                     << QStringList{"room_id | Room ID | 1 | text | room picker | none | optional",
                                                    "category | Category code: EL / PL / CL / OT | 1 | text | - | \"OT\" | optional",
                                                    "title | Request Title | 1 | text | - | none | required",
                                                    "details | Details | 4 | text | - | none | optional",
                                                    "priority | Priority: L / M / H | 1 | text | - | \"M\" | optional",
                                                    "status | Status: O / A assigned / W working / R resolved | 1 | text | - | \"O\" | optional",
                                                    "assigned_to | Assigned Staff | 1 | text | staff picker | none | optional",
                                                    "resolution_note | Resolution Note | 2 | text | - | none | optional"};
        // The mess manager creates here but not in the feedback register, although both tools are
        // shown to that role. The three counts are of the number kind.
        QTest::newRow("mess menu") << "mess-menu" << "coffee"
                                   << settings("Mess Menu", "mess-menu", "admin, hostelWarden, messManager, superAdmin")
                                   << QStringList{"hostel_name | Hostel Name | 1 | text | - | none | optional",
                                                  "service_date | Service Date | 1 | text | date | none | required",
                                                  "meal_type | Meal: B breakfast / L lunch / D dinner | 1 | text | - | none | required",
                                                  "menu_items | Menu Items | 3 | text | - | none | required",
                                                  "diet_note | Special Diet Note | 1 | text | - | none | optional",
                                                  "planned_meals | Planned Meals | 1 | number | - | none | optional",
                                                  "served_meals | Served Meals | 1 | number | - | none | optional",
                                                  "waste_count | Food Wastage Count | 1 | number | - | none | optional"};
        QTest::newRow("mess feedback") << "mess-feedback" << "message-circle"
                                       << settings("Mess Feedback", "mess-feedback", "parent, admin, hostelWarden, superAdmin")
                                       << QStringList{"student_id | Student | 1 | text | student picker | none | required",
                                                      "menu_id | Menu ID | 1 | number | - | none | optional",
                                                      "rating | Rating (1 to 5) | 1 | number | - | none | optional",
                                                      "feedback | Feedback | 3 | text | - | none | optional"};
        // Here the status is required and has a preset as well, unlike the status fields of the
        // other registers, which are optional.
        QTest::newRow("inspections") << "inspections" << "clipboard"
                                     << settings("Room Inspections", "inspections", "admin, hostelWarden, superAdmin")
                                     << QStringList{"room_id | Room ID | 1 | text | room picker | none | required",
                                                    "inspection_date | Inspection Date | 1 | text | date | none | required",
                                                    "status | Status: P pass / A action required | 1 | text | - | \"P\" | required",
                                                    "note | Inspection Notes | 3 | text | - | none | optional"};
        // The date is optional here, whereas the date fields of the other registers are required.
        QTest::newRow("incidents") << "incidents" << "shield"
                                   << settings("Hostel Incidents", "incidents", "admin, hostelWarden, superAdmin")
                                   << QStringList{"student_id | Student | 1 | text | student picker | none | required",
                                                  "severity | Severity: L / M / H | 1 | text | - | \"M\" | optional",
                                                  "title | Incident Title | 1 | text | - | none | required",
                                                  "details | Details | 4 | text | - | none | optional",
                                                  "status | Status: O open / R resolved / C closed | 1 | text | - | \"O\" | optional",
                                                  "occurred_at | Occurred On | 1 | text | date | none | optional"};
    }
    void registers()
    {
        QFETCH(QString, slug);
        QFETCH(QString, icon);
        QFETCH(QStringList, settings);
        QFETCH(QStringList, fields);
        const std::optional<FeatureScreenConfig> config = hostelRegisters::featureConfig(slug);
        // A failed QVERIFY leaves the slot at once, which keeps the dereferences below from
        // reaching an empty optional.
        QVERIFY(config);
        QCOMPARE(describe(*config), settings);
        QCOMPARE(icons::featherName(config->icon), icon);
        QVERIFY(!config->extraActions);
        QStringList shown;
        // The fields are described one by one and compared apart from the settings, so a failure
        // names either the register or the field line that differs.
        for (const FeatureField &field : config->fields)
            shown << describe(field);
        QCOMPARE(shown, fields);
    }

    // A tool's slug need not have a register: "attendance" belongs to a tool that opens a screen
    // of its own. An unknown slug and a null one give an empty optional too, not a default
    // register.
    void noRegisterForOtherSlugs()
    {
        QVERIFY(!hostelRegisters::featureConfig(QStringLiteral("attendance")));
        QVERIFY(!hostelRegisters::featureConfig(QString()));
        QVERIFY(!hostelRegisters::featureConfig(QStringLiteral("rooms")));
    }

    // The rows fix which key of a record wins for title and subtitle, and the difference between a
    // key that is missing or null, which passes the choice on, and one that is empty, which ends
    // it.
    void itemTexts_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("status");
        QTest::newRow("nothing: the register's title") << "inspections" << "{}" << "Room Inspections" << "" << "";
        QTest::newRow("title first") << "complaints" << R"({"title":"Fan","student_name":"Aarav","status":"O"})"
                                     << "Fan" << "" << "O";
        // Presence decides, not content: the empty title is taken, so neither the student's name
        // nor the register's title steps in.
        QTest::newRow("an empty title is taken") << "complaints" << R"({"title":"","student_name":"Aarav"})" << "" << "" << "";
        QTest::newRow("a null title is not") << "leave-requests" << R"({"title":null,"student_name":"Aarav","status":"P"})"
                                             << "Aarav" << "" << "P";
        QTest::newRow("visitor, then menu") << "visitors" << R"({"visitor_name":"Lakshmi","menu_items":"Poha"})" << "Lakshmi"
                                            << "" << "";
        QTest::newRow("menu items") << "mess-menu" << R"({"menu_items":"Poha, eggs","service_date":"2025-03-14"})"
                                    << "Poha, eggs" << "2025-03-14" << "";
        // Room, event time and note are joined by " • ". The numbers 12 and 1 become texts, the
        // time is shown as it was sent, and with no name or title in the record the register's
        // title is used.
        QTest::newRow("room, event and note") << "gate-events"
                                              << R"({"room_number":12,"event_at":"2025-03-14T08:40:00","note":"Dentist","status":1})"
                                              << "Hostel Gate Activity" << "12 • 2025-03-14T08:40:00 • Dentist" << "1";
        // One date at most goes into the subtitle, picked by the code's order of keys and not by
        // the record's: attendance_date wins although from_date comes first in the text.
        QTest::newRow("the first date present") << "leave-requests"
                                                << R"({"from_date":"2025-03-20","attendance_date":"2025-03-14","reason":"Home"})"
                                                << "Hostel Leave Requests" << "2025-03-14 • Home" << "";
        // The empty note is chosen ahead of the details and then dropped as blank, which leaves
        // nothing to show.
        QTest::newRow("an empty note hides the details") << "maintenance" << R"({"note":"","details":"Leaks"})"
                                                         << "Maintenance Requests" << "" << "";
        QTest::newRow("a null note does not") << "maintenance" << R"({"note":null,"details":"Leaks"})"
                                              << "Maintenance Requests" << "Leaks" << "";
        // The room of two spaces counts as blank and is left out. The date keeps its own spaces,
        // so its trailing one and the separator's leading one make the two spaces before the dot.
        QTest::newRow("blank parts are dropped, kept parts untrimmed")
            << "incidents" << R"({"room_number":"  ","service_date":" 2025-03-14 ","reason":"x"})"
            << "Hostel Incidents" << " 2025-03-14  • x" << "";
    }
    void itemTexts()
    {
        QFETCH(QString, slug);
        QFETCH(QString, item);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QString, status);
        // Dereferenced unchecked: a row of this table has to name a slug that has a register.
        const FeatureScreenConfig config = *hostelRegisters::featureConfig(slug);
        // Text that does not parse turns into an empty Json instead of failing, so a typing error
        // in a row shows up as wrong texts further down.
        const Json record = parseJson(item.toUtf8()).value_or(Json());
        QCOMPARE(config.titleOf(record), title);
        QCOMPARE(config.subtitleOf(record), subtitle);
        // A missing status and an empty one compare equal here, so the table's "" covers both.
        QCOMPARE(featureStatusText(config, record).value_or(QString()), status);
    }

    // The values stand in the order of the tiles: occupied of beds, available beds, pending
    // leaves, open issues, gate events, absences. The active column is a figure read by its key
    // and not a tile.
    void figures_data()
    {
        QTest::addColumn<QString>("dashboard");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("active");
        QTest::newRow("empty") << "{}" << QStringList{"0/0", "0", "0", "0", "0", "0"} << "0";
        QTest::newRow("not a map") << "[1,2]" << QStringList{"0/0", "0", "0", "0", "0", "0"} << "0";
        // Open issues is the sum of complaints and maintenance, here 2 + 2 = 4; the other tiles
        // show their figures directly.
        QTest::newRow("all figures")
            << R"({"active_allocations":9,"occupied_beds":9,"beds":14,"available_beds":6,"pending_leaves":2,
                   "open_complaints":2,"open_maintenance":2,"gate_events_today":3,"today_absent":1})"
            << QStringList{"9/14", "6", "2", "4", "3", "1"} << "9";
        // With maintenance missing the sum is 3 + 0. The beds keep the form in which they were
        // sent, so 12.0 does not become 12.
        QTest::newRow("complaints alone") << R"({"open_complaints":3,"beds":12.0})" << QStringList{"0/12.0", "0", "0", "3", "0", "0"}
                                          << "0";
        QTest::newRow("null figures") << R"({"occupied_beds":null,"pending_leaves":null,"open_maintenance":null})"
                                      << QStringList{"0/0", "0", "0", "0", "0", "0"} << "0";
        // A text can be shown but does not count in the sum: "3" adds 0, and 0 + 2 gives 2.
        QTest::newRow("texts shown as sent, not summed")
            << R"({"occupied_beds":"7","beds":"10","open_complaints":"3","open_maintenance":2})"
            << QStringList{"7/10", "0", "0", "2", "0", "0"} << "0";
        // The sum keeps its fraction, 1.5 + 2 = 3.5, while a whole sum such as the 4 above is
        // shown without a decimal point.
        QTest::newRow("a fraction in the sum") << R"({"open_complaints":1.5,"open_maintenance":2})"
                                               << QStringList{"0/0", "0", "0", "3.5", "0", "0"} << "0";
        // Neither the list nor the boolean counts as a number, so both add 0; true is not taken as
        // 1.
        QTest::newRow("a list is no number") << R"({"open_complaints":[3],"open_maintenance":true})"
                                             << QStringList{"0/0", "0", "0", "0", "0", "0"} << "0";
    }
    void figures()
    {
        QFETCH(QString, dashboard);
        QFETCH(QStringList, values);
        QFETCH(QString, active);
        const Json reply = parseJson(dashboard.toUtf8()).value_or(Json());
        QStringList labels;
        QStringList shown;
        for (const Metric &metric : metrics(reply)) {
            labels << metric.label + QLatin1Char(' ') + icons::featherName(metric.icon);
            shown << metric.value;
        }
        // Checked for every row, the broken replies included: the tiles, their order and their
        // icons do not depend on what the dashboard sent.
        QCOMPARE(labels, (QStringList{"Occupied users", "Available Beds home", "Pending Leaves calendar",
                                      "Open Issues alert-circle", "Gate Today log-out", "Absent Today user-x"}));
        QCOMPARE(shown, values);
        QCOMPARE(figure(reply, "active_allocations"), active);
    }

    // The columns by the list's width, the cards and tiles filling the width there is (less a
    // scroll bar of 12 where one shows).
    void widths_data()
    {
        // The available width is the list's less the padding on both sides, and less the scroll
        // bar in the rows that have one: 1200 - 2 * 24 = 1152, and 599 - 2 * 16 = 567.
        QTest::addColumn<int>("list");
        QTest::addColumn<int>("available");
        QTest::addColumn<int>("padding");
        QTest::addColumn<int>("card");
        QTest::addColumn<int>("tile");
        // Three cards share the width less two gaps of 12: (1152 - 24) / 3 = 376.
        QTest::newRow("1200") << 1200 << 1152 << 24 << 376 << 170;
        QTest::newRow("900: three cards") << 900 << 852 << 24 << 276 << 170;
        // The number of columns goes by the list's width and not by the available one, so a scroll
        // bar narrows the cards, (840 - 24) / 3 = 272, but does not drop one from the row.
        // Otherwise its appearing could change the very layout that called for it.
        QTest::newRow("900 beside a scroll bar: still three") << 900 << 840 << 24 << 272 << 170;
        QTest::newRow("899: two cards") << 899 << 867 << 16 << 427 << 170;
        QTest::newRow("600: tiles 170") << 600 << 568 << 16 << 278 << 170;
        // Below 600 the tile is half of the width less a gap of 10, rounded down: (567 - 10) / 2 =
        // 278. The card has its own gap of 12, hence 277.
        QTest::newRow("599: tiles two to a row") << 599 << 567 << 16 << 277 << 278;
        QTest::newRow("560: two cards") << 560 << 528 << 16 << 258 << 259;
        QTest::newRow("560 beside a scroll bar: two tiles still fill it") << 560 << 516 << 16 << 252 << 253;
        // A single card has no gap to give up and takes the whole 527.
        QTest::newRow("559: one card") << 559 << 527 << 16 << 527 << 258;
    }
    void widths()
    {
        QFETCH(int, list);
        QFETCH(int, available);
        QFETCH(int, padding);
        QFETCH(int, card);
        QFETCH(int, tile);
        QCOMPARE(outerPadding(list), padding);
        QCOMPARE(toolCardWidth(list, available), card);
        QCOMPARE(tileWidth(list, available), tile);
        // A row of them fits the width.
        const int columns = toolColumns(list);
        // Guards against a row wider than its room, whatever the rounding. At 899 two cards of 427
        // and a gap of 12 make 866 of 867; rounding up would give 868 and no longer fit.
        QVERIFY(columns * card + (columns - 1) * kCardGap <= available);
        // Applies to compact tiles alone, as the others have a fixed width of 170 and are not
        // sized to fill a row.
        if (compactTiles(list))
            QVERIFY(2 * tile + kTileGap <= available);
    }

    void capabilityCards_data()
    {
        QTest::addColumn<std::optional<UserRole>>("role");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QStringList>("chips");
        // The heading column joins the card's heading and its icon name by a space; an empty
        // heading means that no card is expected.
        QTest::newRow("mess manager") << std::optional<UserRole>(UserRole::messManager) << "Mess Manager access coffee"
                                      << QStringList{"Daily menu and meal planning", "Breakfast, lunch and dinner counts",
                                                     "Diet notes and food-waste tracking", "Student meal feedback review"};
        QTest::newRow("hostel staff") << std::optional<UserRole>(UserRole::hostelStaff)
                                      << "Hostel Staff / Maintenance access settings"
                                      << QStringList{"Assigned maintenance requests",
                                                     "Room, electrical, plumbing and cleaning work",
                                                     "Priority and task-status updates",
                                                     "Resolution notes and maintenance history"};
        // The remaining roles come from allRoles() and not from a list kept here, so a role added
        // there gets a row by itself that expects no card.
        for (UserRole role : allRoles())
            if (role != UserRole::messManager && role != UserRole::hostelStaff)
                QTest::newRow(qPrintable(roleName(role))) << std::optional<UserRole>(role) << "" << QStringList{};
        // Nobody signed in gets the parent's tools but, like the parent, no card.
        QTest::newRow("no user") << std::optional<UserRole>() << "" << QStringList{};
    }
    void capabilityCards()
    {
        QFETCH(std::optional<UserRole>, role);
        QFETCH(QString, heading);
        QFETCH(QStringList, chips);
        const std::optional<Capability> capability = capabilityOf(role);
        // Checks both directions, a missing card as well as one too many. The test below it then
        // guards the dereference for the rows without a card.
        QCOMPARE(capability.has_value(), !heading.isEmpty());
        if (capability) {
            QCOMPARE(capability->heading + QLatin1Char(' ') + icons::featherName(capability->icon), heading);
            QCOMPARE(capability->chips, chips);
        }
    }
};

// The class with Q_OBJECT lives in a .cpp file, so its moc output is included at the end, after
// the class is complete. Without it the meta-object through which Qt Test finds the slots would be
// undefined.
QB_TEST_MAIN(HostelWorkspaceRulesTest)
#include "test_hostel_workspace_rules.moc"
