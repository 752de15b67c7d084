// The sheets of the app as a user meets them in a 1280 × 720 window: the ✕ of the sheet's head
// closes it, a sheet taller than the window scrolls inside itself with its action button in
// view and nothing drawn over anything else, and no sheet or dialog makes Qt complain while it
// is opened and painted.
#include "context/auth_provider.h"
#include "core/async.h"
#include "core/dialogs.h"
#include "core/navigator.h"
#include "core/overlay.h"
#include "screens/academics/homework_sheet.h"
#include "screens/academics/online_test_editor.h"
#include "screens/academics/ptm_sheet.h"
#include "screens/academics/results_marks_entry.h"
#include "screens/administration/class_form_sheets.h"
#include "screens/administration/class_promotion_sheet.h"
#include "screens/administration/alumni_sheet.h"
#include "screens/administration/inventory_sheet.h"
#include "screens/administration/school_promotion_sheet.h"
#include "screens/administration/subjects_screen.h"
#include "screens/gallery/gallery_sheets.h"
#include "screens/hostel/hostel_sheets.h"
#include "screens/timetable/timetable_custom_period_dialog.h"
#include "screens/timetable/timetable_generator_sheet.h"
#include "screens/timetable/timetable_period_sheet.h"
#include "screens/timetable/timetable_quick_rows.h"
#include "screens/transport/student_van_sheet.h"
#include "screens/transport/van_sheets.h"
#include "services/school_api_service.h"
#include "support/app_theme_switch.h"
#include "support/environment.h"
#include "support/loopback_backend.h"
#include "support/navigation.h"
#include "widgets/sheet_parts.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QMutex>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include <functional>
#include <memory>

using namespace qb;
using namespace qb::test;

namespace {

// Builds a sheet's content (the API talks to the test's loopback backend only).
using SheetFactory = std::function<QWidget *(std::shared_ptr<SchoolApiService> api)>;

// One row of the sheet tests. The two strings are object names handed to findChild, so they must
// match what the sheet's own code sets with setObjectName; renaming a button in a sheet makes its
// row fail at the lookup.
struct SheetCase
{
    // Runs when a test opens the row, not when the table is filled, so each run gets a new widget
    // wired to the service that init() made for it.
    SheetFactory build;
    ModalOptions options;
    QString close;  // the head's ✕
    QString action; // the button that does the sheet's work ("" for a sheet of views only)
};

using DialogAsk = std::function<QCoro::Task<>()>;

} // namespace

// Q_DECLARE_METATYPE has to stand at global scope, which is why the unnamed namespace closes
// before it and opens again after. Without it QTest::addColumn and QFETCH could not carry these
// types.
Q_DECLARE_METATYPE(SheetCase)
Q_DECLARE_METATYPE(DialogAsk)

namespace {

// The number serves as id, roll number and name, so student(3) is "Student 3" with roll number 3.
// Everyone is in class 1, the id of the class rows the sheets are given.
Json student(int i)
{
    return Json{{"id", i}, {"name", QStringLiteral("Student %1").arg(i).toStdString()}, {"class_id", 1}, {"roll_number", i}};
}

// Counts from 1 to count inclusive: students(12) gives ids 1 to 12, and a count of 0 gives an
// empty list.
std::vector<Json> students(int count)
{
    std::vector<Json> rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back(student(i));
    return rows;
}

// A complete van record, used for the sheet that edits a van and as the van students are assigned
// to.
Json van()
{
    return Json{{"id", 7}, {"plate_number", "KA-01-1234"}, {"driver_name", "Ravi"}, {"driver_phone", "9876543210"},
                {"route_name", "North"}, {"capacity", 40}};
}

// Rooms differ by id and number only: room(5) is "R5" with id 5. The hostel name is the one "Edit
// Hostel" is opened with, so the rooms and the sheet's title argument agree.
Json room(int i)
{
    return Json{{"id", i}, {"room_number", QStringLiteral("R%1").arg(i).toStdString()}, {"hostel_name", "Main Hostel"},
                {"capacity", 4}, {"floor", "1"}};
}

// Sets whether the sheet can be dismissed and how wide it may grow, and leaves the heights at
// their default.
ModalOptions plain() { return ModalOptions{.dismissible = true, .maxWidth = 640}; }
// Sets only the heights, in the order opening, lowest, highest; dismissible and maxWidth keep
// their defaults. Passing one number three times, as with 0.8, leaves no range between lowest and
// highest, while 0.86, 0.5, 0.86 opens at the top of its range.
ModalOptions ranged(double opening, double lowest, double highest)
{
    ModalOptions options;
    options.heights = SheetHeights{opening, lowest, highest};
    return options;
}

// The sheets of the app, by the names their screens give them.
QList<QPair<QByteArray, SheetCase>> sheetCases()
{
    // The start data comes from a lambda so that it is built when the sheet is. The factories
    // capture that lambda by value, because they outlive this function inside the test table.
    const auto assignStart = [] {
        AssignStudentsSheet::Start start;
        start.classes = {Json{{"id", 1}, {"class_name", "5"}, {"section", "A"}}};
        // Forty students make a long list: at 20 px a row they would need 800 px, more than the
        // 720 px of the window, so the list must give way for the action button to stay in view.
        start.students = students(40);
        // Must be the id of a class in start.classes and the class_id of the students, or the
        // chosen class and the listed students would not belong together.
        start.classId = 1;
        return start;
    };
    const auto trackStart = [] {
        StudentVanSheet::Start start;
        start.classes = {Json{{"id", 1}, {"class_name", "5"}, {"section", "A"}}};
        start.students = students(12);
        start.classId = 1;
        return start;
    };
    // Each row is the factory, the options, the name of the ✕ and the name of the action button,
    // in the order of SheetCase's fields. The same rows feed the close test, the fit test and the
    // warning test, so a sheet added here is covered by all three.
    return {
        {"Create Van",
         {[](auto api) { return new VanSheet(api, QStringLiteral("token"), std::nullopt); }, plain(),
          QStringLiteral("vanSheetClose"), QStringLiteral("vanSaveButton")}},
        {"Edit Van",
         {[](auto api) { return new VanSheet(api, QStringLiteral("token"), van()); }, plain(),
          QStringLiteral("vanSheetClose"), QStringLiteral("vanSaveButton")}},
        {"Assign Students",
         {[assignStart](auto api) { return new AssignStudentsSheet(api, QStringLiteral("token"), van(), assignStart()); },
          plain(), QStringLiteral("assignSheetClose"), QStringLiteral("assignButton")}},
        {"Track Student Van",
         {[trackStart](auto api) { return new StudentVanSheet(api, QStringLiteral("token"), trackStart()); }, plain(),
          QStringLiteral("studentVanClose"), QString()}},
        {"Add Column",
         {[](auto) { return new TimetablePeriodSheet(TimetablePeriodSheet::Mode::add, {}, {}, {}); }, plain(),
          QStringLiteral("periodClose"), QStringLiteral("periodSaveButton")}},
        {"Edit Period",
         {[](auto) {
              return new TimetablePeriodSheet(TimetablePeriodSheet::Mode::edit, QStringLiteral("Period 1"),
                                              QStringLiteral("09:00"), QStringLiteral("09:45"));
          },
          plain(), QStringLiteral("periodClose"), QStringLiteral("periodSaveButton")}},
        {"Create Period Table",
         {[](auto) { return new TimetableGeneratorSheet; }, plain(), QStringLiteral("generatorClose"),
          QStringLiteral("generatorCreateButton")}},
        {"Quick Timetable Entry",
         {[](auto) { return new TimetableQuickRowsSheet; }, ranged(0.8, 0.8, 0.8), QStringLiteral("quickRowsClose"), QString()}},
        {"Edit Room",
         {[](auto) { return new EditRoomSheet(room(1)); }, plain(), QStringLiteral("editRoomClose"),
          QStringLiteral("saveRoomButton")}},
        {"Edit Hostel",
         {[](auto) {
              // Thirty rooms put this sheet to the same test as the long student list: at 24 px a
              // room they would take 720 px, the whole height of the window, before the head and
              // the save button get any room.
              std::vector<Json> rooms;
              for (int i = 1; i <= 30; ++i)
                  rooms.push_back(room(i));
              return new EditHostelSheet(QStringLiteral("Main Hostel"), rooms);
          },
          plain(), QStringLiteral("editHostelClose"), QStringLiteral("saveHostelButton")}},
        {"Add Hostel",
         {[](auto) { return new AddHostelSheet({}); }, ranged(0.86, 0.5, 0.86), QStringLiteral("addHostelClose"),
          QStringLiteral("saveHostelRoomsButton")}},
        {"Photo Details",
         {[](auto) { return new PhotoDetailsSheet; }, plain(), QStringLiteral("photoDetailsClose"), QString()}},
    };
}

// More sheets whose ✕ is the kit's, built as their screens build them; their screens are not
// needed until they save.
QList<QPair<QByteArray, SheetCase>> headCases()
{
    // Captured by value in the factories below, since these locals are gone by the time a test
    // builds its sheet. The id is the class_id that student(1) carries.
    const Json classRow{{"id", 1}, {"class_name", "5"}, {"section", "A"}};
    const Json session{{"id", 3}, {"name", "2025-26"}, {"start_date", "2025-04-01"}, {"end_date", "2026-03-31"}};
    return {
        {"Add Homework",
         {[](auto api) { return new HomeworkSheet(nullptr, api, QStringLiteral("token"), std::nullopt); }, plain(),
          QStringLiteral("homeworkSheetClose"), QString()}},
        {"Schedule PTM",
         {[classRow](auto api) { return new PtmSheet(nullptr, api, QStringLiteral("token"), {classRow}, std::nullopt); }, plain(),
          QStringLiteral("ptmSheetClose"), QString()}},
        {"Create Test",
         {[](auto api) {
              return new OnlineTestEditor(nullptr, QStringLiteral("token"), api, std::nullopt, onlineTests::EditorState{});
          },
          plain(), QStringLiteral("onlineTestEditorClose"), QString()}},
        {"Edit Exam Result",
         {[classRow](auto api) {
              return new ResultMarksEntry(nullptr, api, QStringLiteral("token"), Json{{"id", 9}}, {classRow}, {},
                                          results::MarksEntryStart{});
          },
          plain(), QStringLiteral("resultEntryClose"), QString()}},
        {"Add Subject",
         {[classRow](auto api) { return new SubjectEditorSheet(nullptr, api, QStringLiteral("token"), std::nullopt, {classRow}, {}); },
          plain(), QStringLiteral("subjectEditorClose"), QString()}},
        {"Edit Section",
         {[classRow](auto) { return new ClassEditSheet(nullptr, classRow); }, plain(), QStringLiteral("classEditSheetClose"), QString()}},
        {"Add Default Classes",
         {[](auto) { return new DefaultLevelsSheet(nullptr); }, plain(), QStringLiteral("defaultLevelsSheetClose"), QString()}},
        {"Prepare Promotion",
         {[classRow, session](auto) { return new SchoolPromotionSheet(nullptr, {classRow}, session); }, plain(),
          QStringLiteral("schoolPromotionClose"), QString()}},
        {"Prepare Student Promotion",
         {[classRow, session](auto) { return new ClassPromotionSheet(nullptr, classRow, 1, {student(1)}, {classRow}, session); },
          plain(), QStringLiteral("classPromotionClose"), QString()}},
        {"Add Asset",
         {[](auto) { return new AssetSheet(nullptr, std::nullopt, {}); }, plain(), QStringLiteral("assetSheetClose"), QString()}},
        {"Add Alumnus",
         {[](auto) { return new AlumnusSheet(nullptr, std::nullopt); }, plain(), QStringLiteral("alumnusSheetClose"), QString()}},
        {"Create Album",
         {[](auto) { return new AlbumSheet(nullptr, nullptr, QStringLiteral("token")); }, plain(), QStringLiteral("albumSheetClose"),
          QString()}},
    };
}

// The widgets a layout places, at any depth of its nested layouts.
void placedBy(QLayout *layout, QList<QWidget *> &into)
{
    // A layout item is a widget, a nested layout or a spacer; a spacer answers null to both
    // questions and is left out. The layout inside a placed widget is not entered here, because
    // firstOverlap visits that widget as a parent of its own.
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *w = item->widget())
            into << w;
        else if (QLayout *inner = item->layout())
            placedBy(inner, into);
    }
}

// Two widgets side by side in one layout that cover each other, anywhere in root; empty when none.
QString firstOverlap(QWidget *root)
{
    // findChildren leaves out the widget it is called on, so root is put in first to have its own
    // layout checked too.
    QList<QWidget *> parents{root};
    parents += root->findChildren<QWidget *>();
    for (QWidget *parent : std::as_const(parents)) {
        if (!parent->isVisible() || !parent->layout())
            continue;
        // Nested layouts do not create widgets, so everything gathered here has the same parent
        // and geometry() is in the same coordinates, which lets the rectangles be compared
        // directly.
        QList<QWidget *> placed;
        placedBy(parent->layout(), placed);
        // A hidden widget keeps the geometry it last had and would count as covering its
        // neighbours, so only widgets that are visible and have an area stay in the list.
        placed.removeIf([](const QWidget *w) { return !w->isVisible() || w->width() <= 0 || w->height() <= 0; });
        for (qsizetype a = 0; a < placed.size(); ++a) {
            // Starting at a + 1 takes each pair once and never a widget with itself: four widgets
            // give six comparisons.
            for (qsizetype b = a + 1; b < placed.size(); ++b) {
                const QRect shared = placed[a]->geometry().intersected(placed[b]->geometry());
                // A shared edge one pixel thick is tolerated. With rows 40 px high and the first
                // at y 0, a second at y 39 shares one pixel line and passes, while one at y 38
                // shares two and is reported.
                if (shared.width() > 1 && shared.height() > 1)
                    return placed[a]->objectName() + QStringLiteral(" / ") + placed[b]->objectName() + QStringLiteral(" in ") +
                           parent->objectName();
            }
        }
    }
    return {};
}

// The warnings Qt printed while a test ran.
QMutex warningsLock;
// Shared by the two warning tests, each of which empties it just before it installs the handler.
QStringList warnings;
// Kept for two uses: recordWarnings passes every message on to it, so the test log still shows
// them, and the tests put it back when they are done.
QtMessageHandler previousHandler = nullptr;

// Installed only while a sheet or dialog is being shown. Warnings and critical messages are kept,
// while debug and info messages are merely passed on.
void recordWarnings(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg || type == QtCriticalMsg) {
        // Qt may call the handler from any thread, hence the lock. It covers the append alone and
        // is released before the message is passed on, so a handler that logs something itself
        // cannot block on it.
        const QMutexLocker hold(&warningsLock);
        warnings << text;
    }
    if (previousHandler)
        previousHandler(type, context, text);
}

} // namespace

// QtTest runs init() and cleanup() around every row, so each sheet gets a new window, service and
// backend and no row sees what another left open. A slot ending in _data fills the table for the
// slot of the same name.
class AppSheetsTest : public QObject
{
    Q_OBJECT

    QPointer<Navigator> navigator;
    std::unique_ptr<LoopbackBackend> backend;
    std::shared_ptr<SchoolApiService> api;

    // Kept out of the private slots, like open(), because QtTest would run a slot as a test.
    void addSheetRows()
    {
        QTest::addColumn<SheetCase>("sheet");
        for (const auto &[name, sheet] : sheetCases())
            QTest::newRow(name.constData()) << sheet;
    }

    // Builds the row's widget and hands it to the overlay. The widget comes back through a
    // QPointer, which turns null once the widget is deleted; that is how the callers tell a sheet
    // that is really gone from one that is merely closed.
    ModalHandle open(const SheetCase &sheet, QPointer<QWidget> &content)
    {
        content = sheet.build(api);
        const ModalHandle handle = navigator->overlay()->openSheet(content, sheet.options);
        return handle;
    }

private slots:
    // The sheets as the program shows them: the theme's style sheet sets the fields' and
    // buttons' heights, which decide whether a sheet fits.
    void initTestCase() { test::applyAppTheme(false); }

    void init()
    {
        // The backend is in place before the service is created, so the service has something
        // local to talk to from its first request.
        backend = std::make_unique<LoopbackBackend>();
        backend->useAsApi();
        // No test here registers another reply, so the sheets have to cope with an empty array and
        // show the data they were started with.
        backend->otherwise([](const RecordedRequest &) { return CannedReply::json(Json::array()); });
        api = std::make_shared<SchoolApiService>(RequestFunnel::makeClient());
        navigator = showBlankNavigator(QSize(1280, 720));
        // A failure here keeps QtTest from running the test function, which uses navigator without
        // checking it again.
        QVERIFY(navigator);
    }
    void cleanup()
    {
        // Taken down in the reverse order of init(): first the window with any sheet still open in
        // it, then the service those sheets were given, and last the backend.
        destroyNavigator(navigator);
        api.reset();
        backend.reset();
    }

    void theHeadsCloseClosesTheSheet_data() { addSheetRows(); }
    void theHeadsCloseClosesTheSheet()
    {
        QFETCH(SheetCase, sheet);
        QPointer<QWidget> content;
        const ModalHandle handle = open(sheet, content);
        auto *close = content->findChild<QAbstractButton *>(sheet.close);
        QVERIFY(close);
        // Opening may take a few turns of the event loop, and QTest::mouseClick needs a visible
        // widget, so the click waits for the button to show.
        QTRY_VERIFY(close->isVisible());
        QTest::mouseClick(close, Qt::LeftButton);
        // Three separate results are checked: the handle reports closed, the content widget has
        // been deleted, and the overlay holds no modal that would go on blocking the window.
        QTRY_VERIFY(!handle.isOpen());
        QTRY_VERIFY(!content);
        QVERIFY(!navigator->overlay()->hasModal());
    }

    // The ✕ of the kit's head closes its own sheet wherever a sheet lays its head out.
    void theKitsCloseClosesTheSheet_data()
    {
        // The column has the same name and type as in addSheetRows, which is what lets the test
        // below borrow the other test's body: its QFETCH reads the row of whichever test is
        // running.
        QTest::addColumn<SheetCase>("sheet");
        for (const auto &[name, sheet] : headCases())
            QTest::newRow(name.constData()) << sheet;
    }
    void theKitsCloseClosesTheSheet() { theHeadsCloseClosesTheSheet(); }

    void theSheetFitsTheWindow_data() { addSheetRows(); }
    void theSheetFitsTheWindow()
    {
        QFETCH(SheetCase, sheet);
        QPointer<QWidget> content;
        const ModalHandle handle = open(sheet, content);
        QTRY_VERIFY(content && content->isVisible());
        QWidget *window = navigator->window();
        // The checks below are meant for this size; a window the platform had resized would make
        // their results meaningless.
        QCOMPARE(window->size(), QSize(1280, 720));
        // Laid out and painted as the user sees it.
        window->grab();
        if (!sheet.action.isEmpty()) {
            auto *action = content->findChild<QAbstractButton *>(sheet.action);
            QVERIFY(action);
            QTRY_VERIFY(action->isVisible());
            // The button sits somewhere deep in the sheet, so its corner is mapped to window
            // coordinates. The whole rectangle must be inside: a 40 px button at y 690 ends at
            // 729, past the last row 719, and fails with its place in the message.
            const QRect inWindow(action->mapTo(window, QPoint(0, 0)), action->size());
            QVERIFY2(window->rect().contains(inWindow), qPrintable(QStringLiteral("%1 at %2,%3 %4x%5")
                                                                      .arg(sheet.action)
                                                                      .arg(inWindow.x())
                                                                      .arg(inWindow.y())
                                                                      .arg(inWindow.width())
                                                                      .arg(inWindow.height())));
            // Nothing of the sheet covers it: the pixel at its centre belongs to the button.
            QCOMPARE(window->childAt(action->mapTo(window, action->rect().center())), action);
        }
        const QString overlap = firstOverlap(content);
        QVERIFY2(overlap.isEmpty(), qPrintable(overlap));
        handle.close();
    }

    // A sheet built without a scroll area, taller than the window: its fields scroll with the
    // wheel inside the sheet, the head and the button stay where they are.
    void aTallSheetScrollsWithTheWheel()
    {
        auto *content = new QFrame;
        content->setObjectName(QStringLiteral("tallSheet"));
        auto *column = new QVBoxLayout(content);
        // The "tall" passed here is the prefix of the names tallHeading and tallClose that are
        // looked up further down.
        addSheetHead(content, QStringLiteral("Add Record"), QStringLiteral("tall"));
        for (int i = 0; i < 30; ++i) {
            auto *field = new QLineEdit(content);
            field->setObjectName(QStringLiteral("field%1").arg(i));
            // Thirty fields of at least 40 px need 1200 px without their spacing, so they cannot
            // fit a 720 px window and the sheet has to scroll.
            field->setMinimumHeight(40);
            column->addWidget(field);
        }
        auto *save = new QPushButton(QStringLiteral("Save"), content);
        save->setObjectName(QStringLiteral("tallSave"));
        column->addWidget(save);
        const ModalHandle handle = navigator->overlay()->openSheet(content);
        QTRY_VERIFY(save->isVisible());
        QWidget *window = navigator->window();
        // The test adds no scroll area, so finding one by this name shows that the sheet was given
        // it on the way to the screen.
        auto *scroll = content->findChild<QScrollArea *>(QStringLiteral("sheetFitScroll"));
        QVERIFY(scroll);
        // A maximum above 0 means the fields are taller than the viewport; otherwise the wheel
        // would have nothing to move.
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        // Places are taken in window coordinates because a widget inside a scroll area keeps its
        // position in its parent while the parent moves. Mapped to the window, such a move shows.
        const auto placeOf = [window](QWidget *w) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); };
        QTRY_VERIFY(window->rect().contains(placeOf(save)));
        QVERIFY2(firstOverlap(content).isEmpty(), qPrintable(firstOverlap(content)));
        // Taken before the wheel turns. If the button were among the scrolled fields, its y would
        // drop by the scrolled distance and the comparison below would fail.
        const QRect saveBefore = placeOf(save);
        auto *heading = content->findChild<QWidget *>(QStringLiteral("tallHeading"));
        const QRect headingBefore = placeOf(heading);
        const QPoint at = scroll->viewport()->rect().center();
        // Qt measures wheel angles in eighths of a degree, so 120 is the usual 15 degree notch,
        // and a negative y scrolls down. The event goes to the viewport, with the same point in
        // local and global coordinates.
        QWheelEvent wheel(QPointF(at), QPointF(scroll->viewport()->mapToGlobal(at)), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(scroll->viewport(), &wheel);
        QTRY_VERIFY(scroll->verticalScrollBar()->value() > 0);
        QCOMPARE(placeOf(save), saveBefore);
        QCOMPARE(placeOf(heading), headingBefore);
        QTest::mouseClick(content->findChild<QAbstractButton *>(QStringLiteral("tallClose")), Qt::LeftButton);
        QTRY_VERIFY(!handle.isOpen());
    }

    void noWarningWhileOpened_data()
    {
        QTest::addColumn<SheetCase>("sheet");
        QTest::addColumn<QSize>("size");
        // Every sheet is opened at both sizes, and the size is part of the row's name so that a
        // failure tells which one it was. With the extra dialog below that makes 13 rows a size,
        // 26 in all.
        for (const QSize size : {QSize(1280, 720), QSize(800, 600)}) {
            for (const auto &[name, sheet] : sheetCases())
                QTest::addRow("%s %dx%d", name.constData(), size.width(), size.height()) << sheet << size;
            // Needs no button names, because this test closes through the handle and reads neither
            // of them.
            SheetCase period{[](auto) { return new TimetableCustomPeriodDialog; }, plain(), QString(), QString()};
            QTest::addRow("Add Custom Period %dx%d", size.width(), size.height()) << period << size;
        }
    }
    void noWarningWhileOpened()
    {
        QFETCH(SheetCase, sheet);
        QFETCH(QSize, size);
        navigator->window()->resize(size);
        // The window reaches its size before the handler is installed, so a message caused by the
        // resize is not blamed on the sheet.
        QTRY_COMPARE(navigator->window()->size(), size);
        warnings.clear();
        previousHandler = qInstallMessageHandler(recordWarnings);
        QPointer<QWidget> content;
        const ModalHandle handle = open(sheet, content);
        QTRY_VERIFY(content && content->isVisible());
        // Forces the layout and a full paint while the handler is listening; complaints about
        // painting appear only when something is painted.
        navigator->window()->grab();
        handle.close();
        // Waits for the widget's deletion with the handler still installed, so warnings from
        // closing and destroying the sheet count as well.
        QTRY_VERIFY(!content);
        // Put back before the check, so that a failing check does not leave the recorder installed
        // for the next row.
        qInstallMessageHandler(previousHandler);
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }

    // Every dialog of the façade, opened and painted, then cancelled with its button.
    void noWarningFromTheDialogs_data()
    {
        // The column holds a function, not a running task, so the dialog opens when the test calls
        // it. The lambdas capture nothing and create their strings inside the coroutine, so
        // nothing they use can vanish while the dialog waits for an answer.
        QTest::addColumn<DialogAsk>("ask");
        QTest::addColumn<QString>("button");
        QTest::newRow("message") << DialogAsk([]() -> QCoro::Task<> {
            co_await Dialogs::message(QStringLiteral("Saved"), QStringLiteral("The record was saved."));
        }) << QStringLiteral("dialogOk");
        QTest::newRow("confirm") << DialogAsk([]() -> QCoro::Task<> {
            co_await Dialogs::confirm(QStringLiteral("Disable School?"), QStringLiteral("Its users can no longer sign in."),
                                      QStringLiteral("Disable"), QStringLiteral("Cancel"), true);
        }) << QStringLiteral("dialogCancel");
        QTest::newRow("choose") << DialogAsk([]() -> QCoro::Task<> {
            const QStringList options{QStringLiteral("Name"), QStringLiteral("Date")};
            co_await Dialogs::choose(QStringLiteral("Sort by"), options);
        }) << QStringLiteral("dialogCancel");
        QTest::newRow("reject reason") << DialogAsk([]() -> QCoro::Task<> {
            co_await Dialogs::textInput(QStringLiteral("Reject Request"), QStringLiteral("Why is it rejected?"), {},
                                        QStringLiteral("Reject"), QStringLiteral("Cancel"),
                                        TextInputLook{QStringLiteral("Reason (optional)"), 2, true});
        }) << QStringLiteral("dialogCancel");
        QTest::newRow("text") << DialogAsk([]() -> QCoro::Task<> {
            co_await Dialogs::textInput(QStringLiteral("Rename"), QStringLiteral("New name"));
        }) << QStringLiteral("dialogCancel");
        QTest::newRow("date") << DialogAsk([]() -> QCoro::Task<> {
            co_await Dialogs::pickDate(QStringLiteral("Due date"), QDate(2026, 3, 14), QDate(2026, 1, 1), QDate(2026, 12, 31));
        }) << QStringLiteral("dialogCancel");
        QTest::newRow("time") << DialogAsk([]() -> QCoro::Task<> {
            co_await Dialogs::pickTime(QStringLiteral("Start"), QTime(9, 0));
        }) << QStringLiteral("dialogCancel");
    }
    void noWarningFromTheDialogs()
    {
        QFETCH(DialogAsk, ask);
        QFETCH(QString, button);
        warnings.clear();
        previousHandler = qInstallMessageHandler(recordWarnings);
        // The coroutine stays suspended in its co_await until the dialog is answered, and the
        // lines below give that answer by pressing the button.
        launch(ask(), QStringLiteral("dialog"));
        QAbstractButton *press = nullptr;
        // The button does not exist until the dialog is built, so the lookup is repeated on every
        // try. It starts from the navigator because the test holds no pointer to the dialog.
        QTRY_VERIFY((press = navigator->findChild<QAbstractButton *>(button)) && press->isVisible());
        navigator->window()->grab();
        QTest::mouseClick(press, Qt::LeftButton);
        // Closing is awaited with the recorder still on, so a warning printed while the dialog
        // goes away fails the row too.
        QTRY_VERIFY(!navigator->overlay()->hasModal());
        qInstallMessageHandler(previousHandler);
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }
};

QB_TEST_MAIN(AppSheetsTest)
#include "test_app_sheets.moc"
