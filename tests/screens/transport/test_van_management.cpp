// The staff view of the van screen against the loopback backend: the grid's columns and card
// heights, the card's readings and parts by rights, the empty panel, the van sheet (bodies,
// paths, an id needing encoding, a failed create), the delete confirmation and the assignment
// of students across classes; the model keeps its rows across reloads.
#include "screens/screen_fixture.h"
#include "screens/transport/van_test_support.h"

#include "core/app_theme.h"
#include "core/dialogs.h"
#include "screens/transport/van_grid.h"
#include "screens/transport/van_management_view.h"
#include "screens/transport/van_records.h"
#include "screens/transport/staff_van_screen.h"
#include "screens/transport/van_sheets.h"
#include "support/environment.h"
#include "support/list_place.h"
#include "support/navigation.h"
#include "support/pictures.h"
#include "support/settle.h"
#include "widgets/form_builder.h"
#include "widgets/form_fields.h"
#include "widgets/loading_page.h"
#include "widgets/server_state.h"
#include "widgets/van_alert_coordinator.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QToolButton>

using namespace qb;
using namespace qb::test;
using namespace qb::transport;

namespace {

const QString kAssign = QStringLiteral("/api/admin/van/assign-students");
const QString kCreate = QStringLiteral("/api/admin/van/create");

// The parse result is dereferenced unchecked, so the callers pass JSON literals that are known to
// be well formed.
Json parsed(const char *text)
{
    return *parseJson(std::string_view(text));
}

// The two records are deliberately uneven and several tests lean on that. The first has a number
// as its id and spaces around its plate; the second has a text id holding a slash and a space, and
// no plate, driver, student count or trip flag. Tidying them would take away what deleteVan,
// vanSheetSends and assignAcrossClasses check.
Json twoVans()
{
    return Json::array({Json{{"id", 7}, {"plate_number", " PB 65 AX 1024 "}, {"driver_name", "Gurpreet"}, {"driver_phone", "98140"},
                             {"route_name", "Sectors"}, {"student_count", 4}, {"is_trip_active", true}},
                        Json{{"id", "7/8 x"}, {"route_name", "Route B"}}});
}

} // namespace

// Tests that need the whole screen set their replies on the fixture's backend first, open the
// screen for a role with openAs, wait for the rows to arrive and then act on the grid. gridColumns
// and actionRow build their widget alone, and the label and card text tests call plain functions.
class TestVanManagement : public QObject
{
    Q_OBJECT

    ScreenFixture f;

    // Returns the pointer instead of checking it here, because QVERIFY only leaves the function it
    // stands in. Each test therefore checks the screen for null itself before using it.
    StaffVanScreen *openAs(const char *role, QSize size = QSize(1280, 720)) { return openVanScreen<StaffVanScreen>(f, backendUser(role), size); }

private slots:
    // Runs before each data row as well as each test. The replies set here are defaults: a test
    // that sets the same method and path again replaces them, as reloadUpdatesInPlace does with a
    // third van.
    void init()
    {
        setUpVanTest(f, false);
        // Questions asked and answers preloaded are kept statically, outside the fixture. Left
        // over from an earlier row, they would upset deleteVan, which expects exactly one
        // question.
        Dialogs::reset();
        f.backend->on("GET", kVans, CannedReply::json(envelope(twoVans())));
        f.backend->on("GET", kAlerts, CannedReply::json(envelope(Json::array())));
    }
    // Qt Test calls this after a failed row too, so an answer that was preloaded but not used up
    // cannot reach the next test.
    void cleanup()
    {
        tearDownVanTest(f);
        Dialogs::reset();
    }

    // The only break is at 700. The rows at 1100 and 1600 are there to show that a wider grid
    // still stays at three columns.
    void gridColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("699") << 699 << 2;
        QTest::newRow("700") << 700 << 3;
        QTest::newRow("1099") << 1099 << 3;
        QTest::newRow("1100") << 1100 << 3;
        QTest::newRow("1600") << 1600 << 3;
    }
    void gridColumns()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        VanListModel model;
        // Set on the model before setVans, so that the signals and indexes of the filling itself
        // are checked too; a breach fails the test.
        QAbstractItemModelTester tester(&model);
        // Five vans leave a second row at two and at three columns, which the cellRect(columns)
        // check needs. They all carry the id 1, and the height check below still expects room for
        // five, so records with the same id must not be merged.
        std::vector<Json> vans(5, Json{{"id", 1}});
        model.setVans(vans);
        VanGridView grid;
        grid.setVanModel(&model);
        // The cards stand half a gap in from the grid's edges; width is the row they share.
        grid.resize(width + kVanGridGap, 100);
        grid.show();
        QTRY_COMPARE(grid.columns(), columns);
        // Cells side by side across the width, then the next row.
        QCOMPARE(grid.cellRect(columns - 1).top(), grid.cellRect(0).top());
        QVERIFY(grid.cellRect(columns).top() > grid.cellRect(0).top());
        // QRect::right() is left + width - 1, the last pixel inside the rectangle, hence the - 1.
        // The last cell must reach the grid's edge exactly, even where the width does not divide
        // evenly by the columns.
        QCOMPARE(grid.cellRect(columns - 1).right(), width + kVanGridGap - 1);
        // Division rounded up: two columns give (5 + 1) / 2 = 3 rows, three columns give (5 + 2) /
        // 3 = 2.
        const int rows = (5 + columns - 1) / columns;
        // The height of 100 given to resize does not last: the grid sets its own height to hold
        // all its rows, so it is the page around it that scrolls.
        QCOMPARE(grid.height(), rows * (vanCardHeight(false) + kVanGridGap));
    }

    // The columns a user sees at a width: the screen opened that wide, its painted first row
    // read along a line through the cards' tops (above their icons), the runs of card colour
    // counted; the cards span the row from the left margin to the right one.
    void columnsShownAtWidths_data()
    {
        QTest::addColumn<int>("available"); // the width inside the view's 16-pixel margins
        QTest::addColumn<int>("columns");
        QTest::newRow("566") << 566 << 2;
        QTest::newRow("699") << 699 << 2;
        QTest::newRow("700") << 700 << 3;
        QTest::newRow("990") << 990 << 3;
        QTest::newRow("1099") << 1099 << 3;
        QTest::newRow("1100") << 1100 << 3;
        QTest::newRow("1248") << 1248 << 3;
        QTest::newRow("1600") << 1600 << 3;
    }
    void columnsShownAtWidths()
    {
        QFETCH(int, available);
        QFETCH(int, columns);
        Json vans = Json::array();
        // Four vans, one more than the widest row holds, so a grid that went to a fourth column
        // would show four runs of card colour and fail.
        for (int i = 1; i <= 4; ++i)
            vans.push_back(Json{{"id", i}, {"plate_number", "PB 65 " + std::to_string(i)}});
        f.backend->on("GET", kVans, CannedReply::json(envelope(vans)));
        // Adds the two 16-pixel margins back on: 700 available needs a screen 732 wide.
        const int width = available + 32;
        StaffVanScreen *screen = openAs("teacher", QSize(width, 900));
        QVERIFY(screen);
        VanGridView *grid = screen->manageView()->grid();
        QTRY_VERIFY(grid->isVisible() && grid->model()->rowCount() == 4);
        // Half a gap down from the grid's top is the top edge of the first cards; 12 more pixels
        // put the line inside them but still above the icons, which would otherwise break a card
        // into several runs.
        const int y = grid->mapTo(screen, QPoint(0, 0)).y() + kVanGridGap / 2 + 12;
        // RGB32 pixels read back with full alpha, as QColor::rgb() gives them, so the two can be
        // compared with a plain ==.
        const QImage picture = screen->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRgb card = Palette::card.pick(false).rgb();
        const QList<std::pair<int, int>> runs = runsAlong(picture, y, [card](QRgb pixel) { return pixel == card; });
        QVERIFY2(runs.size() == columns, qPrintable(QStringLiteral("%1 cards in the row").arg(runs.size())));
        // The row is filled: the first card starts at the left margin, the last ends at the right.
        QVERIFY2(std::abs(runs.first().first - 16) <= 2, qPrintable(QString::number(runs.first().first)));
        // The last pixel before the right margin is width - 1 - 16. At 1248 available the screen
        // is 1280 wide and the last card should end at 1263, give or take 2.
        QVERIFY2(std::abs(runs.last().second - (width - 17)) <= 2, qPrintable(QString::number(runs.last().second)));
    }

    // Heights and footer parts by rights.
    void cardByRights_data()
    {
        // The footer with edit and remove makes a card 40 pixels taller. The three roles that may
        // manage vans share one height, the teacher's card is the lower one.
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("manage");
        QTest::newRow("teacher") << "teacher" << 180 << false;
        QTest::newRow("admin") << "admin" << 220 << true;
        QTest::newRow("receptionist") << "receptionist" << 220 << true;
        QTest::newRow("office executive") << "office_executive" << 220 << true;
    }
    void cardByRights()
    {
        QFETCH(QString, role);
        QFETCH(int, height);
        QFETCH(bool, manage);
        // The temporary byte array lives until the end of this statement, so the pointer is good
        // for the call but must not be kept beyond it.
        StaffVanScreen *screen = openAs(role.toLatin1().constData());
        QVERIFY(screen);
        VanGridView *grid = screen->manageView()->grid();
        QTRY_COMPARE(screen->manageView()->vans()->rowCount(), 2);
        const QRect card = VanCardDelegate::cardRect(grid->cellRect(0));
        QCOMPARE(card.height(), height);
        // partRect answers with an invalid rectangle for a part the card does not have, so
        // isValid() tells whether the part is there at all. Assign, checked below, is there for
        // each of these roles.
        QCOMPARE(VanCardDelegate::partRect(VanCardDelegate::Part::edit, grid->cellRect(0), manage).isValid(), manage);
        QCOMPARE(VanCardDelegate::partRect(VanCardDelegate::Part::remove, grid->cellRect(0), manage).isValid(), manage);
        QVERIFY(VanCardDelegate::partRect(VanCardDelegate::Part::assign, grid->cellRect(0), manage).isValid());
        // A teacher's edit press does nothing.
        QSignalSpy edits(grid, &VanGridView::editRequested);
        grid->activatePart(0, VanCardDelegate::Part::edit);
        // The grid itself holds the signal back when the rights are missing, so a caller of
        // activatePart need not check them first. For the managing roles the same call emits once.
        QCOMPARE(edits.count(), manage ? 1 : 0);
        Dialogs::reset();
    }

    void cardFacts_data()
    {
        QTest::addColumn<QString>("van");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("students");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("link");
        // With no fields at all, each reading has a fallback or is empty. The driver line puts
        // "Driver: " before the name, and the name's own fallback is "Driver", which gives
        // "Driver: Driver".
        QTest::newRow("nothing") << R"({})" << "School Van" << "Driver: Driver" << "" << "" << "0 students" << "IDLE" << "Logs ➔";
        QTest::newRow("live, trimmed") << R"({"plate_number": " PB 65 ", "driver_name": " Gurpreet ", "driver_phone": " 981 ",
                                             "route_name": " R1 ", "student_count": 4, "is_trip_active": true})"
                                       << "PB 65" << "Driver: Gurpreet" << "981" << "R1" << "4 students" << "● LIVE" << "Track ➔";
        // Only the JSON value true counts as a running trip. The number 1 here and the text "true"
        // in the next row both read as idle, and the link follows the state: Track with LIVE, Logs
        // with IDLE.
        QTest::newRow("trip active 1 is idle") << R"({"is_trip_active": 1})" << "School Van" << "Driver: Driver" << "" << "" << "0 students"
                                               << "IDLE" << "Logs ➔";
        // The count is read more loosely than the trip flag: the text "12" is accepted as well as
        // a number.
        QTest::newRow("trip active text is idle") << R"({"is_trip_active": "true", "student_count": "12"})" << "School Van"
                                                  << "Driver: Driver" << "" << "" << "12 students" << "IDLE" << "Logs ➔";
        // Texts are trimmed before the fallback is chosen, so a plate of spaces becomes "School
        // Van" and a phone of spaces becomes empty.
        QTest::newRow("blank plate") << R"({"plate_number": "   ", "driver_phone": "  "})" << "School Van" << "Driver: Driver" << "" << ""
                                     << "0 students" << "IDLE" << "Logs ➔";
    }
    void cardFacts()
    {
        QFETCH(QString, van);
        QFETCH(QString, title);
        QFETCH(QString, driver);
        QFETCH(QString, phone);
        QFETCH(QString, route);
        QFETCH(QString, students);
        QFETCH(QString, state);
        QFETCH(QString, link);
        const VanCardFacts facts = vanCardFacts(parsed(van.toUtf8().constData()));
        QCOMPARE(facts.title, title);
        QCOMPARE(facts.driverLine, driver);
        QCOMPARE(facts.driverPhone, phone);
        QCOMPARE(facts.route, route);
        QCOMPARE(facts.students, students);
        QCOMPARE(facts.state(), state);
        QCOMPARE(facts.link(), link);
    }

    void labelsAndSearch_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("classText");
        QTest::addColumn<QString>("studentText");
        // Both label functions get the same record. They take "name" first, which is why the class
        // label reads "Aarav - A" here; with "name" missing, as in the next row, the class label
        // turns to class_name and the student label to student_name.
        QTest::newRow("full") << R"({"name": "Aarav", "class_name": "Class 5", "section": "A"})" << "Aarav - A" << "Aarav | Class 5 - A";
        QTest::newRow("fallback keys") << R"({"class_name": "Class 5", "student_name": "Ira"})" << "Class 5" << "Ira | Class 5";
        // Spaces are only looked at to decide whether a part is blank. The section of two spaces
        // drops out together with its dash, while " Ira " keeps its spaces, unlike the texts on
        // the van card.
        QTest::newRow("blanks left out, kept untrimmed") << R"({"name": " Ira ", "section": "  "})" << " Ira " << " Ira ";
        QTest::newRow("nothing") << R"({})" << "Class" << "Student";
    }
    void labelsAndSearch()
    {
        QFETCH(QString, record);
        QFETCH(QString, classText);
        QFETCH(QString, studentText);
        const Json value = parsed(record.toUtf8().constData());
        QCOMPARE(classLabel(value), classText);
        QCOMPARE(studentLabel(value), studentText);
        const JsonList students{Json{{"id", 1}, {"name", "Aarav"}, {"class_name", "Class 5"}}, Json{{"id", 2}, {"name", "Ira"}, {"class_name", "LKG"}}};
        // The search text is trimmed and its case ignored, and the class is searched as well as
        // the name: "  CLASS 5 " finds Aarav through class_name and leaves out Ira in LKG.
        QCOMPARE(filterStudents(students, QStringLiteral("  CLASS 5 ")).size(), size_t(1));
        // A search of spaces only counts as no search and keeps both students.
        QCOMPARE(filterStudents(students, QStringLiteral("   ")).size(), size_t(2));
        QCOMPARE(filterStudents(students, QStringLiteral("zz")).size(), size_t(0));
    }

    // Every empty-state and hint text a role reads, against the controls that role is shown:
    // a text that names a control is only ever read where that control is on screen.
    void hintsNameOnlyShownControls_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("failing");
        QTest::addColumn<QString>("hint");
        const QString add = QStringLiteral("Click the + button at the top right to add a van.");
        const QString later = QStringLiteral("School vans will appear here once configured.");
        const QString noVan = QStringLiteral("Ask the school admin to assign a van to the selected student.");
        const QString again = QStringLiteral("Please try again after a moment.");
        QTest::newRow("admin") << "admin" << false << add;
        // The receptionist and the office executive may edit and remove vans, as cardByRights
        // shows, yet they read the same text as a teacher. The hint must not be chosen by that
        // right alone.
        QTest::newRow("receptionist") << "receptionist" << false << later;
        QTest::newRow("teacher") << "teacher" << false << later;
        QTest::newRow("office executive") << "office_executive" << false << later;
        QTest::newRow("parent") << "parent" << false << noVan;
        QTest::newRow("librarian") << "librarian" << false << noVan;
        // A failed request must not read as "no van assigned", so this row expects the text about
        // trying again.
        QTest::newRow("parent, live van failing") << "parent" << true << again;
    }
    void hintsNameOnlyShownControls()
    {
        QFETCH(QString, role);
        QFETCH(bool, failing);
        QFETCH(QString, hint);
        f.backend->on("GET", kVans, CannedReply::json(envelope(Json::array())));
        // Set for each role, so that whichever screen the role gets finds an answer. A null van
        // means that none is assigned; the 500 stands for a backend in trouble.
        f.backend->on("GET", QStringLiteral("/api/van/live/s1"),
                      failing ? CannedReply::json(Json{{"success", false}, {"message", "Down"}}, 500) : CannedReply::json(envelope(Json{{"van", Json()}})));
        // Every role's view of "/van", the staff's and the parent's.
        VanScreen *screen = openVanScreen(f, backendUser(role.toLatin1().constData()));
        QVERIFY(screen);
        QStringList shown;
        // The lambda runs again on each retry, so it clears the list first. Once the wait
        // succeeds, shown holds the texts of that same moment, and the checks below go on from
        // there.
        QTRY_VERIFY2([&] {
            shown.clear();
            // Labels on hidden panels are left out: only a text the role can read now has to match
            // a control on screen.
            for (QLabel *label : screen->findChildren<QLabel *>())
                if (label->isVisible() && !label->text().isEmpty())
                    shown << label->text();
            return shown.contains(hint);
        }(), qPrintable(shown.join(QStringLiteral(" | "))));
        // Controls a text may name, each with the button that must then be on screen.
        const QList<std::pair<QString, QString>> named{
            {QStringLiteral("+ button"), QStringLiteral("addVanButton")},
            {QStringLiteral("Track All Vans Live"), QStringLiteral("trackAllVansButton")},
            {QStringLiteral("Track Student Van"), QStringLiteral("trackStudentVan")},
            {QStringLiteral("Refresh"), QStringLiteral("refreshButton")},
            {QStringLiteral("Retry"), QStringLiteral("refreshButton")},
        };
        // Goes through each visible text, not just the expected hint, so any other text on the
        // page that names one of these controls is held to the same rule.
        for (const QString &text : std::as_const(shown)) {
            for (const auto &[phrase, control] : named) {
                if (!text.contains(phrase, Qt::CaseInsensitive))
                    continue;
                auto *button = screen->findChild<QWidget *>(control);
                // A missing button fails here with its name, as a null pointer ends the condition
                // before isVisible() is called.
                QVERIFY2(button && button->isVisible(), qPrintable(QStringLiteral("\"%1\" names %2, which is not shown").arg(text, control)));
            }
        }
        // Only the admin row has this hint. Following it proves that the button does what the text
        // says, beyond being visible.
        if (hint.contains(QStringLiteral("+ button"))) {
            // The + the hint names opens the van sheet.
            QTest::mouseClick(screen->findChild<QWidget *>(QStringLiteral("addVanButton")), Qt::LeftButton);
            QTRY_VERIFY(VanSheet::current());
            QStringList sheetTexts;
            for (QLabel *label : VanSheet::current()->findChildren<QLabel *>())
                sheetTexts << label->text();
            QVERIFY2(sheetTexts.contains(QStringLiteral("Create Van")), qPrintable(sheetTexts.join(QStringLiteral(" | "))));
        }
    }

    // "Track All Vans Live" beside "Track Student Van" from 600 wide.
    void actionRow_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("both");
        QTest::newRow("599") << 599 << false;
        QTest::newRow("600") << 600 << true;
    }
    void actionRow()
    {
        QFETCH(int, width);
        QFETCH(bool, both);
        // The view stands alone, without a screen or a backend: present hands it the records
        // directly. The width is therefore the view's own, with no margins to add.
        VanManagementView view;
        view.present(twoVans().get<std::vector<Json>>(), {}, false);
        view.resize(width, 900);
        view.show();
        QTRY_COMPARE(view.trackAllButton()->isVisible(), both);
        QVERIFY(view.trackStudentButton()->isVisible());
        QSignalSpy all(&view, &VanManagementView::trackAllRequested);
        if (both) {
            view.trackAllButton()->click();
            QCOMPARE(all.count(), 1);
        }
    }

    // Reloads change rows in place: no reset, the rows that stayed the same untouched.
    void reloadUpdatesInPlace()
    {
        StaffVanScreen *screen = openAs("admin");
        QVERIFY(screen);
        VanListModel *model = screen->manageView()->vans();
        // The first load has to be over before the spies are set up, or its inserted rows would be
        // counted with those of the reload.
        QTRY_COMPARE(model->rowCount(), 2);
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        Json vans = twoVans();
        // One van changes, one is added at the end and the first stays as it was. The expected
        // signals follow from that: one dataChanged for row 1, one insertion, nothing for row 0.
        vans[1]["student_count"] = 3;
        vans.push_back(Json{{"id", 9}});
        f.backend->on("GET", kVans, CannedReply::json(envelope(vans)));
        screen->reload();
        QTRY_COMPARE(model->rowCount(), 3);
        // A reset would make attached views drop their current item and selection, so a reload has
        // to get by without one.
        QCOMPARE(resets.count(), 0);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 1);
        QCOMPARE(inserted.count(), 1);
    }

    // The van sheet's bodies and paths; an id that needs encoding stays one segment.
    void vanSheetSends_data()
    {
        QTest::addColumn<int>("row"); // -1: the title bar's add
        QTest::addColumn<QString>("method");
        QTest::addColumn<QByteArray>("rawPath");
        QTest::addColumn<QString>("button");
        QTest::newRow("create") << -1 << "POST" << QByteArray("/api/admin/van/create") << "Save Van";
        QTest::newRow("edit") << 0 << "PUT" << QByteArray("/api/admin/van/7") << "Update Van";
        // The slash must go out as %2F and the space as %20. The test compares rawPath because a
        // decoded path would read the same whether the slash was encoded or not.
        QTest::newRow("edit, id to encode") << 1 << "PUT" << QByteArray("/api/admin/van/7%2F8%20x") << "Update Van";
    }
    void vanSheetSends()
    {
        QFETCH(int, row);
        QFETCH(QString, method);
        QFETCH(QByteArray, rawPath);
        QFETCH(QString, button);
        // Answers the requests that have no reply of their own, which here means the POST or PUT
        // of the sheet.
        f.backend->otherwise([](const RecordedRequest &) { return CannedReply::json(envelope(Json{{"id", 11}})); });
        StaffVanScreen *screen = openAs("admin");
        QVERIFY(screen);
        QTRY_COMPARE(screen->manageView()->vans()->rowCount(), 2);
        if (row < 0)
            f.find<QToolButton>(QStringLiteral("addVanButton"))->click();
        else
            screen->manageView()->grid()->activatePart(row, VanCardDelegate::Part::edit);
        QTRY_VERIFY(VanSheet::current());
        // QPointer turns null when the sheet is destroyed, which is how the test sees that a
        // successful save has closed it.
        QPointer<VanSheet> sheet = VanSheet::current();
        auto *save = sheet->findChild<QPushButton *>(QStringLiteral("vanSaveButton"));
        QCOMPARE(save->text(), button);
        typeInto(sheet->findChild<QLineEdit *>(QStringLiteral("plateNumberField")), QStringLiteral("  PB 10 AB 1234 "));
        typeInto(sheet->findChild<QLineEdit *>(QStringLiteral("routeNameField")), QStringLiteral(" Route A"));
        // Counted before the save, so that the last line can require exactly one more load of the
        // vans.
        const int loads = f.requestsTo(kVans);
        save->click();
        QTRY_VERIFY(sheet.isNull());
        // The reload after the save may already have added its GET behind the write, so the list
        // is searched from the end for the newest request that is not a GET. The return type is
        // spelled out because a lambda would otherwise return a copy.
        const RecordedRequest &sent = [this]() -> const RecordedRequest & {
            for (auto it = f.backend->requests().rbegin(); it != f.backend->requests().rend(); ++it)
                if (it->method != "GET")
                    return *it;
            return f.backend->last();
        }();
        QCOMPARE(QString::fromLatin1(sent.method), method);
        QCOMPARE(sent.rawPath, rawPath);
        // The same body is expected for all three rows. The typed texts arrive trimmed, the driver
        // and phone that van 7 carries are not sent, and is_active is true although neither record
        // has that field.
        QCOMPARE(dumpJson(sent.json()), dumpJson(Json{{"plate_number", "PB 10 AB 1234"}, {"route_name", "Route A"}, {"is_active", true}}));
        QTRY_COMPARE(f.requestsTo(kVans), loads + 1);
    }

    // Scrolled down the vans, the admin adds one: the page comes back with the grid's first
    // van in view, where the new van stands.
    void theGridShowsItsTopAfterAnAdd()
    {
        // Shared by the two replies below, so that a van added by the POST is in the next GET. The
        // pointer keeps the list alive for as long as the backend holds either reply.
        auto vans = std::make_shared<Json>(Json::array());
        for (int i = 1; i <= 30; ++i)
            vans->push_back(Json{{"id", i}, {"plate_number", "PB " + std::to_string(i)}, {"route_name", "Route"}});
        f.backend->on("GET", kVans, [vans](const RecordedRequest &) { return CannedReply::json(envelope(*vans)); });
        f.backend->on("POST", kCreate, [vans](const RecordedRequest &r) {
            Json van = r.json();
            van["id"] = 99;
            vans->insert(vans->begin(), van);
            return CannedReply::json(envelope(Json{{"id", 99}}));
        });
        StaffVanScreen *screen = openAs("admin");
        QVERIFY(screen);
        QTRY_COMPARE(screen->manageView()->vans()->rowCount(), 30);
        auto *page = f.find<QScrollArea>(QStringLiteral("staffBody"));
        QVERIFY(page);
        const ListPlace scrolled = scrollTowardsEnd(page, 40);
        QVERIFY2(scrolled, qPrintable(scrolled.failure));
        VanGridView *grid = screen->manageView()->grid();
        // Makes sure the scrolling really took the first van out of view. Without this the final
        // check would also pass on a page that had not moved.
        QVERIFY(!rowNotInView(grid).isEmpty());
        QTest::mouseClick(f.find<QToolButton>(QStringLiteral("addVanButton")), Qt::LeftButton);
        QTRY_VERIFY(VanSheet::current());
        QPointer<VanSheet> sheet = VanSheet::current();
        typeInto(sheet->findChild<QLineEdit *>(QStringLiteral("plateNumberField")), QStringLiteral("PB 10 AB 1234"));
        sheet->findChild<QPushButton *>(QStringLiteral("vanSaveButton"))->click();
        QTRY_VERIFY(sheet.isNull());
        QTRY_COMPARE(transport::vanId(screen->manageView()->vans()->van(0)), QStringLiteral("99"));
        // Layout and scrolling may still be pending when the rows arrive. The events are worked
        // off first and the place is then checked once, so the test judges where the page comes to
        // rest and not a moment on the way.
        QVERIFY(test::drainEvents());
        const QString hidden = rowNotInView(grid);
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden));
    }

    // A failed create keeps the sheet, its texts and shows the failure; an edit without id sends nothing.
    void vanSheetFailures_data()
    {
        QTest::addColumn<bool>("withoutId");
        QTest::addColumn<QString>("error");
        QTest::newRow("backend refuses") << false << "Plate already used";
        QTest::newRow("edit without id") << true << "This van has no id, so it cannot be updated.";
    }
    void vanSheetFailures()
    {
        QFETCH(bool, withoutId);
        QFETCH(QString, error);
        f.backend->on("POST", kCreate, CannedReply::json(Json{{"success", false}, {"message", "Plate already used"}}, 422));
        StaffVanScreen *screen = openAs("admin");
        QVERIFY(screen);
        // Given a record, createVan opens the sheet to edit it; given nullopt, to add a new van.
        // The record here has a plate but no id, so there is no path to send the change to.
        launch(screen->createVan(withoutId ? std::optional<Json>(Json{{"plate_number", "X"}}) : std::nullopt));
        QTRY_VERIFY(VanSheet::current());
        VanSheet *sheet = VanSheet::current();
        typeInto(sheet->findChild<QLineEdit *>(QStringLiteral("plateNumberField")), QStringLiteral("PB 1"));
        const int sent = f.backend->count();
        sheet->findChild<QPushButton *>(QStringLiteral("vanSaveButton"))->click();
        QTRY_COMPARE(sheet->form()->footer()->error(), error);
        QVERIFY(VanSheet::current());
        QCOMPARE(sheet->form()->text("plate_number"), QStringLiteral("PB 1"));
        // The count takes in requests of every kind, so it also shows that a failed save does not
        // reload the vans: one request for the refused create, none for the edit without id.
        QCOMPARE(f.backend->count() - sent, withoutId ? 0 : 1);
    }

    void deleteVan_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QByteArray>("rawPath");
        // The question uses the plate as stored, not the trimmed title of the card. Its own spaces
        // join those of the sentence, hence two on each side. Without a plate it says "this van".
        QTest::newRow("cancel") << 0 << false << "Delete  PB 65 AX 1024  and remove its student assignments?" << QByteArray();
        QTest::newRow("delete") << 0 << true << "Delete  PB 65 AX 1024  and remove its student assignments?" << QByteArray("/api/admin/van/7");
        QTest::newRow("without plate") << 1 << true << "Delete this van and remove its student assignments?"
                                       << QByteArray("/api/admin/van/7%2F8%20x");
    }
    void deleteVan()
    {
        QFETCH(int, row);
        QFETCH(bool, yes);
        QFETCH(QString, question);
        QFETCH(QByteArray, rawPath);
        f.backend->otherwise([](const RecordedRequest &) { return CannedReply::json(envelope(Json::object())); });
        StaffVanScreen *screen = openAs("admin");
        QVERIFY(screen);
        QTRY_COMPARE(screen->manageView()->vans()->rowCount(), 2);
        // The answer has to be in place before the remove part is activated, because the dialog
        // takes it at the moment of asking.
        Dialogs::preload(yes ? Dialogs::Answer::yes() : Dialogs::Answer::no());
        QSignalSpy ended(screen, &VanScreen::actionEnded);
        const int before = f.backend->count();
        screen->manageView()->grid()->activatePart(row, VanCardDelegate::Part::remove);
        QTRY_COMPARE(Dialogs::asked().size(), 1);
        QCOMPARE(Dialogs::asked().constFirst().title, QStringLiteral("Delete Van"));
        QCOMPARE(Dialogs::asked().constFirst().text, question);
        if (!yes) {
            // The preloaded answer ends the action at once: nothing was sent.
            QCOMPARE(f.backend->count(), before);
            return;
        }
        QTRY_COMPARE(ended.count(), 1);
        const RecordedRequest *deleted = nullptr;
        // The DELETE is looked up by its method, since other requests, such as a reload of the
        // vans, may come after it.
        for (const RecordedRequest &r : f.backend->requests())
            if (r.method == "DELETE")
                deleted = &r;
        QVERIFY(deleted);
        QCOMPARE(deleted->rawPath, rawPath);
        QCOMPARE(currentToastText(), QStringLiteral("Van deleted"));
    }

    // Two classes: the ids go in the order they were picked; "Select Class"; the stop name.
    void assignAcrossClasses_data()
    {
        QTest::addColumn<QString>("stop");
        QTest::addColumn<bool>("stopSent");
        QTest::newRow("stop name") << " Gate 2 " << true;
        QTest::newRow("spaces only") << "   " << false;
    }
    void assignAcrossClasses()
    {
        QFETCH(QString, stop);
        QFETCH(bool, stopSent);
        // One class id is a text and the other a number, so the sheet has to cope with both kinds.
        f.backend->on("GET", kClasses,
                      CannedReply::json(envelope(Json::array({Json{{"id", "5"}, {"name", "Class 5"}, {"section", "A"}},
                                                              Json{{"id", 2}, {"name", "Class 2"}, {"section", "B"}}}))));
        f.backend->on("GET", kStudents, [](const RecordedRequest &r) {
            const QString id = r.query.queryItemValue(QStringLiteral("class_id"));
            const Json five = Json::array({Json{{"id", 1001}, {"name", "Aarav"}, {"class_name", "Class 5"}},
                                           Json{{"id", 1003}, {"name", "Diya"}, {"class_name", "Class 5"}},
                                           Json{{"name", "No id"}, {"class_name", "Class 5"}}});
            const Json two = Json::array({Json{{"id", 1002}, {"name", "Ananya"}, {"class_name", "Class 2"}}});
            return CannedReply::json(envelope(id == QLatin1String("5") ? five : two));
        });
        f.backend->on("POST", kAssign, CannedReply::json(envelope(Json::object())));
        StaffVanScreen *screen = openAs("teacher");
        QVERIFY(screen);
        QTRY_COMPARE(screen->manageView()->vans()->rowCount(), 2);
        screen->manageView()->grid()->activatePart(0, VanCardDelegate::Part::assign);
        QTRY_VERIFY(AssignStudentsSheet::current());
        AssignStudentsSheet *sheet = AssignStudentsSheet::current();
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("assignSheetHeading"))->text(), QStringLiteral("Assign Students to  PB 65 AX 1024 "));
        QCOMPARE(sheet->classBox()->currentText(), QStringLiteral("Class 5 - A"));
        QCOMPARE(f.lastTo(kStudents)->query.queryItemValue(QStringLiteral("class_id")), QStringLiteral("5"));
        // Nothing chosen: the toast, nothing sent.
        sheet->assignButton()->click();
        QTRY_COMPARE(currentToastText(), QStringLiteral("Select at least one student"));
        // Waits until the backend is quiet, so that a request sent by mistake would have arrived
        // before the count is compared with 0.
        QVERIFY(f.backend->settle());
        QCOMPARE(f.requestsTo(kAssign), 0);
        // A search that keeps none hides the list and the button.
        typeInto(sheet->searchField(), QStringLiteral("zzz"));
        QCOMPARE(sheet->body()->currentIndex(), 1);
        // The search is cleared again so that the list and the assign button are back before
        // students are chosen.
        typeInto(sheet->searchField(), QString());
        sheet->setChosen(QStringLiteral("1003"), true);
        // Another class: its students, the choice kept.
        sheet->classBox()->setCurrentIndex(1);
        // QComboBox emits activated only when a user picks an entry, not on setCurrentIndex, so
        // the test has to send it by hand after moving the index.
        emit sheet->classBox()->activated(1);
        QTRY_COMPARE(sheet->studentList()->model()->rowCount(), 1);
        sheet->selectClassButton()->click();
        // 1003 was chosen in the first class and 1002 added from the second. Sorted ids would come
        // out the other way round, so this shows that the order of picking is kept across classes.
        QCOMPARE(sheet->chosenIds(), (QStringList{"1003", "1002"}));
        QCOMPARE(sheet->selectedLine()->text(), QStringLiteral("2 students selected"));
        typeInto(sheet->stopField(), stop);
        sheet->assignButton()->click();
        QTRY_VERIFY(!AssignStudentsSheet::current());
        const Json body = f.lastTo(kAssign)->json();
        // The van's id is the number 7 in its record and goes out as the text "7"; the student ids
        // are sent as texts in the same way.
        QCOMPARE(body["van_id"], Json("7"));
        QCOMPARE(body["student_ids"], Json::array({"1003", "1002"}));
        // A stop name of spaces leaves the key out of the body altogether instead of sending an
        // empty text.
        QCOMPARE(body.contains("stop_name"), stopSent);
        if (stopSent)
            QCOMPARE(body["stop_name"], Json("Gate 2"));
        QTRY_COMPARE(currentToastText(), QStringLiteral("2 students assigned to van"));
    }
};

// The moc file is included below because the class with Q_OBJECT is declared in this source file
// and not in a header.
QB_TEST_MAIN(TestVanManagement)
#include "test_van_management.moc"
