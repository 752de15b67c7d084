// The timetable tried as a new user would, against the sample backend: the demo admin opens
// "Timetable Management" from More, picks Class 5 - A, adds the row "Sunday" and deletes it
// again; fills, copies, clears and is refused cells of Class 5 - B and fills Wednesday through
// "Quick rows"; the demo teacher and the demo parent land on Class 5 - A, view-only; the demo
// teacher shares the week as a picture; the admin exports the timetable, opens the file from
// the popup, downloads the sample from the import help and imports it. With QB_SCREENSHOTS set
// the pages are written there (in dark with QB_SCREENSHOTS_DARK), at 1280×720 and 800×720, and
// the picture beside them.
#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/dialogs.h"
#include "core/private_temp.h"
#include "screens/home/more_tab.h"
#include "screens/sample_session.h"
#include "screens/screen_fixture.h"
#include "screens/timetable/class_timetable_grid_screen.h"
#include "screens/timetable/timetable_custom_period_dialog.h"
#include "screens/timetable/timetable_generator_sheet.h"
#include "screens/timetable/timetable_grid.h"
#include "screens/timetable/timetable_management_screen.h"
#include "screens/timetable/timetable_parts.h"
#include "screens/timetable/timetable_period_sheet.h"
#include "screens/timetable/timetable_quick_rows.h"
#include "widgets/action_menu.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/form_fields.h"
#include "services/api_config.h"
#include "support/environment.h"
#include "support/pictures.h"
#include "support/fake_platform.h"
#include "support/sample_backend_client.h"
#include "support/settle.h"
#include "timetable_menu.h"
#include "widgets/attachment_actions.h"
#include "widgets/choice_sheet.h"
#include "widgets/loading_page.h"
#include "widgets/server_state.h"

#include <QApplication>
#include <QDir>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;

// One sample backend is started in initTestCase() and serves all the tests, while sign-in, window
// and screen are made anew for each. A test calls signIn(), then openTimetable() or the way
// through More, and from then on works through "screen", which grabScreen() sets. Steps that
// reload the timetable are followed by loaded() before the grid is read. Helpers that hold QVERIFY
// end only themselves on failure, so a caller that depends on one has to ask
// QTest::currentTestFailed().
class TimetableDemoTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_sample;
    // Takes the place of HOME while the tests run, so that what is written under the home folder
    // lands in a directory that QTemporaryDir removes again.
    QTemporaryDir m_home;
    QByteArray m_oldHome;
    ScreenFixture f;
    // Set by grabScreen() and owned by the page; it turns null when the page goes, which loaded()
    // checks on each turn.
    QPointer<ClassTimetableGridScreen> screen;
    // Made by signIn() and handed to MoreTab by reference, so it must exist before that page is
    // built and outlive it.
    std::unique_ptr<ThemeProvider> theme;

    // The new theme is put on before the assignment destroys the provider held until then.
    void applyTheme(bool dark) { theme = applyTestTheme(dark); }

    // Has to come before any page is opened, since it makes both the theme and the account the
    // pages use. The dark theme is chosen by the variable being set at all: even
    // QB_SCREENSHOTS_DARK=0 gives dark pictures.
    bool signIn(const QString &email, const QString &password)
    {
        applyTheme(qEnvironmentVariableIsSet("QB_SCREENSHOTS_DARK"));
        return signInToSample(f, m_sample, email, password, SampleClock::fixed);
    }

    // Needs signIn() first, because the page is built on f.auth. When it returns true, "screen" is
    // set and its content is there.
    bool openTimetable()
    {
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/timetable"), [auth] { return new TimetableManagementScreen(*auth); }))
            return false;
        return grabScreen();
    }

    // Finds the grid screen in whatever page is on top, so it serves both a page opened directly
    // and one reached by a click. With another kind of page on top "screen" becomes null and the
    // result is false.
    bool grabScreen()
    {
        auto *page = qobject_cast<TimetableManagementScreen *>(f.navigator->currentPage());
        screen = page ? page->grid() : nullptr;
        return screen && loaded();
    }

    // Waits up to 15 seconds for a screen that has finished loading and shows content; an error or
    // empty page state does not pass. A screen destroyed during the wait counts as not loaded
    // instead of being dereferenced.
    bool loaded()
    {
        return QTest::qWaitFor([this] { return screen && !screen->page()->isLoading()
                                               && screen->page()->state() == LoadingPage::State::content; }, 15000);
    }

    // Exports the timetable from the menu and opens the saved file from the popup that tells of
    // it, as the only file opened; its path, or empty when any step does not come.
    QString exportAndOpen()
    {
        if (!chooseTimetableMenuItem(screen, QStringLiteral("Export timetable")))
            return {};
        QPushButton *open = nullptr;
        // The popup comes some time after the menu choice, so the button is looked up on each turn
        // and kept in "open" once found.
        if (!QTest::qWaitFor([&] { return (open = f.navigator->findChild<QPushButton *>(QStringLiteral("fileSavedOpen"))) != nullptr; }))
            return {};
        click(open);
        // Meant for one export in a test: it waits for exactly one opened file and returns the
        // first.
        if (!QTest::qWaitFor([&] { return f.fake.fileOpener->opened.size() == 1; }))
            return {};
        return f.fake.fileOpener->opened.first();
    }

    // Empty when the class field is missing, so that a comparison fails with both texts shown
    // instead of crashing.
    QString classShown() const
    {
        auto *field = f.find<TimetablePickerTile>(QStringLiteral("timetableClassField"));
        return field ? field->value() : QString();
    }

    // Does nothing unless QB_SCREENSHOTS names a folder, so the tests can call it at any step. In
    // the light theme, shoot("manager") writes timetable-manager-1280-light.png and
    // timetable-manager-800-light.png.
    void shoot(const QString &name)
    {
        const QString dir = qEnvironmentVariable("QB_SCREENSHOTS");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        const QString suffix = ThemeProvider::isDark() ? QStringLiteral("-dark") : QStringLiteral("-light");
        QWidget *window = f.navigator->window();
        for (const int width : {1280, 800}) {
            window->resize(width, 720);
            // The new width has to reach the layouts before the window is grabbed, or the picture
            // would show the old arrangement.
            QVERIFY(test::drainEvents());
            window->grab().toImage().save(QDir(dir).filePath(QStringLiteral("timetable-%1-%2%3.png").arg(name).arg(width).arg(suffix)));
        }
        // Back to the usual size, so that the clicks that follow meet the same layout whether or
        // not pictures are taken.
        window->resize(1280, 720);
        QCoreApplication::processEvents();
    }

    // Opens the class sheet, narrows it with the query and clicks the row whose text is exactly
    // the label. The field showing that label is the sign that the choice was taken.
    void pickClass(const QString &query, const QString &label)
    {
        click(f.find<QWidget>(QStringLiteral("timetableClassField")));
        ChoiceSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = f.find<ChoiceSheet>(QStringLiteral("timetableClassSheet"))));
        typeInto(sheet->searchField(), query);
        // Each call uses the same picture name, so the sheet of the last class picked is the one
        // that stays.
        shoot(QStringLiteral("class-sheet"));
        QListView *list = sheet->list();
        int row = -1;
        for (int i = 0; i < list->model()->rowCount(); ++i) {
            if (list->model()->index(i, 0).data().toString() == label)
                row = i;
        }
        // The row is -1 when no label matches, and the failure then names the label that was
        // sought.
        QVERIFY2(row >= 0, qPrintable(label));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
        QTRY_COMPARE(classShown(), label);
    }

    // Chooses from a sheet that the caller has already opened by clicking its field, and returns
    // once that sheet is gone, so that the next click does not land on it.
    void pickOption(const QString &sheetName, const QString &label)
    {
        ChoiceSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = f.find<ChoiceSheet>(sheetName)));
        QListView *list = sheet->list();
        int row = -1;
        // Runs from the end without stopping, so the topmost of several equal labels wins: with
        // "Science" in rows 2 and 5, row is first 5 and then 2.
        for (int i = list->model()->rowCount() - 1; i >= 0; --i) {
            if (list->model()->index(i, 0).data().toString() == label)
                row = i;
        }
        QVERIFY2(row >= 0, qPrintable(label));
        // A row outside the visible part has its rectangle outside the viewport, and a click there
        // would miss it.
        list->scrollTo(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
        QTRY_VERIFY(!f.find<ChoiceSheet>(sheetName));
    }

    // Null while no cell editor is there, which the tests use as the sign that it has closed.
    QWidget *cellSheet() const { return f.find<QWidget>(QStringLiteral("cellSheet")); }

    // Turns the day's name into a row of the model and clicks that cell. An unknown day gives row
    // -1 and so an invalid index, which fails here before any click is sent.
    void openCell(const QString &day, int column)
    {
        auto *grid = f.find<TimetableGridView>(QStringLiteral("timetableGrid"));
        const QModelIndex index = screen->gridModel()->index(int(screen->gridModel()->days().indexOf(day)), column);
        QVERIFY(index.isValid());
        grid->scrollTo(index);
        // Lets the scrolling take effect before visualRect() is read for the click.
        QCoreApplication::processEvents();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
        QTRY_VERIFY(cellSheet());
    }

    // The subject shown in a cell. An unknown day or a column out of range gives an invalid index
    // and so an empty text too, the same as an empty cell.
    QString cellText(const QString &day, int column) const
    {
        return screen->gridModel()->index(int(screen->gridModel()->days().indexOf(day)), column).data().toString();
    }

    // Empty when no toast is showing, so it can be polled with QTRY_COMPARE until the expected
    // message comes.
    static QString toastText()
    {
        QWidget *toast = AppFeedback::currentToast();
        auto *message = toast ? toast->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage")) : nullptr;
        return message ? message->text() : QString();
    }

private slots:
    // QtTest runs none of the tests when this fails, so a backend that does not start is reported
    // once, with its own error text.
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_oldHome = qgetenv("HOME");
        // Set before the backend starts and before any page asks for the home folder. encodeName()
        // gives the path in the bytes the file system uses.
        qputenv("HOME", QFile::encodeName(m_home.path()));
        QString error;
        QVERIFY2(m_sample.start({}, &error), qPrintable(error));
    }
    void cleanupTestCase()
    {
        qputenv("HOME", m_oldHome);
        ApiConfig::setOverride({}, {});
    }
    // Runs after each test, passed or failed. Dialog answers are reset first, so that one queued
    // by a test that stopped early is not left for the next test's dialogs.
    void cleanup()
    {
        Dialogs::reset();
        f.tearDown();
        screen.clear();
    }

    void theAdminAddsAndDeletesARow()
    {
        QVERIFY(signIn(QStringLiteral("admin@greenfield.example"), QStringLiteral("Admin@123")));
        AuthProvider *auth = f.auth.get();
        QVERIFY(f.open(QStringLiteral("/more"), [auth, this] { return new MoreTab(MorePage::admin, *auth, *theme); }));
        // The tile leads to this route, so it has to be known before the tile is clicked.
        f.navigator->addRoute(QStringLiteral("/timetable"), [auth](const RouteSettings &) { return new TimetableManagementScreen(*auth); });
        OptionTile *tile = nullptr;
        for (OptionTile *candidate : f.navigator->currentPage()->findChildren<OptionTile *>()) {
            if (candidate->option().label == QLatin1String("Timetable Management"))
                tile = candidate;
        }
        QVERIFY(tile);
        // The tile may lie below the visible part of the page, where a click at its centre would
        // not reach it.
        if (auto *scroll = f.navigator->currentPage()->findChild<QScrollArea *>())
            scroll->ensureWidgetVisible(tile);
        QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
        QTRY_VERIFY(qobject_cast<TimetableManagementScreen *>(f.navigator->currentPage()));
        // The page was opened by the tile and not by openTimetable(), so "screen" still has to be
        // set and its content awaited.
        QVERIFY(grabScreen());
        QVERIFY(screen->canManage());

        pickClass(QStringLiteral("5 - a"), QStringLiteral("Class 5 - A"));
        QCOMPARE(screen->gridModel()->columnCount(), 8);
        QCOMPARE(screen->timetableDays(), (QStringList{"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Activity Day"}));
        // Row 0 is Monday and column 4 the fifth period.
        QCOMPARE(screen->gridModel()->index(0, 4).data().toString(), QStringLiteral("Lunch Break"));
        shoot(QStringLiteral("manager"));

        click(f.find<QPushButton>(QStringLiteral("timetableRowTool")));
        QLineEdit *name = nullptr;
        QTRY_VERIFY((name = f.find<QLineEdit>(QStringLiteral("addRowDayField"))));
        typeInto(name, QStringLiteral("Sunday"));
        shoot(QStringLiteral("row-sheet"));
        click(f.find<QPushButton>(QStringLiteral("addRowButton")));
        // No modal left means that the sheet has accepted the name and closed; a refused name
        // would leave it open and fail here.
        QTRY_VERIFY(!f.navigator->overlay()->hasModal());
        // A custom day comes after the standard days and before the days only entries name.
        QCOMPARE(screen->timetableDays(),
                 (QStringList{"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday", "Activity Day"}));

        // Deleting it: nothing is stored under Sunday, so nothing is sent but the reload.
        const int row = int(screen->gridModel()->days().indexOf(QStringLiteral("Sunday")));
        TimetableHeaderView *days = f.find<TimetableGridView>(QStringLiteral("timetableGrid"))->dayHeader();
        // Sunday is the seventh of eight rows, so its day name may be out of view until the grid
        // is scrolled down.
        f.find<TimetableGridView>(QStringLiteral("timetableGrid"))->scrollToBottom();
        QCoreApplication::processEvents();
        // The answer is queued before the click, because the click is what brings up the question.
        Dialogs::preload(Dialogs::Answer::yes());
        // Clicks the middle of Sunday's name: a section that begins at 300 and is 50 high is
        // clicked at 325.
        QTest::mouseClick(days->viewport(), Qt::LeftButton, {},
                          QPoint(days->width() / 2, days->sectionViewportPosition(row) + days->sectionSize(row) / 2));
        // No answer pending means that the question was really asked and took the "yes"; without
        // this the test could not tell an unasked deletion from a confirmed one.
        QTRY_COMPARE(Dialogs::pendingAnswers(), 0);
        QVERIFY(loaded());
        QVERIFY(!screen->timetableDays().contains(QStringLiteral("Sunday")));
        // The reload after the deletion must keep the class that was picked.
        QCOMPARE(classShown(), QStringLiteral("Class 5 - A"));

        // A class without periods shows the empty state.
        pickClass(QStringLiteral("nur"), QStringLiteral("Nursery - A"));
        QVERIFY(f.find<ServerState>(QStringLiteral("timetableNoPeriods"))->isVisible());
        shoot(QStringLiteral("empty"));
    }

    // Nursery has no periods: a table of 6 from 08:30 to 13:00 with two names typed, then a
    // column after it, its times edited, and the column deleted.
    void theAdminBuildsNurserysPeriods()
    {
        QVERIFY(signIn(QStringLiteral("admin@greenfield.example"), QStringLiteral("Admin@123")));
        QVERIFY(openTimetable());
        pickClass(QStringLiteral("nursery"), QStringLiteral("Nursery - A"));
        auto *empty = f.find<ServerState>(QStringLiteral("timetableNoPeriods"));
        QVERIFY(empty->isVisible());
        // The generator is opened from the empty state's own button here, not from the menu.
        click(empty->actionButton());
        TimetableGeneratorSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = f.find<TimetableGeneratorSheet>(QStringLiteral("generatorSheet"))));
        // The generator starts with the class that the screen shows, so no class has to be picked
        // in it.
        QCOMPARE(sheet->classField()->value(), QStringLiteral("Nursery - A"));
        // Twelve is typed for the picture alone; the table is made with the six typed after it.
        typeInto(sheet->totalField(), QStringLiteral("12"));
        shoot(QStringLiteral("generator"));
        // With the text selected the "6" replaces "12"; without the selection the old digits would
        // stay in the field beside it.
        sheet->totalField()->selectAll();
        QTest::keyClicks(sheet->totalField(), QStringLiteral("6"));
        // From 08:30 to 13:00 are 270 minutes, which six periods share at 45 minutes each. The
        // sixth begins 5 × 45 = 225 minutes after the start, at 12:15, and that is the span
        // checked below.
        typeInto(sheet->startField(), QStringLiteral("08:30"));
        typeInto(sheet->endField(), QStringLiteral("13:00"));
        // Names are typed for the first and the fourth period, and the headings of columns 0 and 3
        // must show them afterwards.
        typeInto(sheet->nameFields().at(0), QStringLiteral("Circle Time"));
        typeInto(sheet->nameFields().at(3), QStringLiteral("Play"));
        click(sheet->createButton());
        QTRY_VERIFY(!f.find<TimetableGeneratorSheet>(QStringLiteral("generatorSheet")));
        QVERIFY(loaded());
        QCOMPARE(classShown(), QStringLiteral("Nursery - A"));
        TimetableGridModel *model = screen->gridModel();
        QCOMPARE(model->columnCount(), 6);
        QCOMPARE(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Circle Time"));
        QCOMPARE(model->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Play"));
        QCOMPARE(model->headerData(5, Qt::Horizontal, TimetableGridModel::TimesRole).toString(), QStringLiteral("12:15-13:00"));

        // A column after it: 13:00 to 13:45, as proposed.
        click(f.find<QPushButton>(QStringLiteral("timetableColumnTool")));
        TimetablePeriodSheet *column = nullptr;
        QTRY_VERIFY((column = f.find<TimetablePeriodSheet>(QStringLiteral("periodSheet"))));
        // The proposal begins where the last period ends and lasts as long as the others, 45
        // minutes.
        QCOMPARE(column->startField()->text(), QStringLiteral("13:00"));
        QCOMPARE(column->endField()->text(), QStringLiteral("13:45"));
        shoot(QStringLiteral("add-column"));
        click(column->saveButton());
        QTRY_VERIFY(!f.find<TimetablePeriodSheet>(QStringLiteral("periodSheet")));
        QVERIFY(loaded());
        QCOMPARE(screen->gridModel()->columnCount(), 7);

        // Its times edited, then the column deleted.
        TimetableHeaderView *headings = f.find<TimetableGridView>(QStringLiteral("timetableGrid"))->periodHeader();
        // Brings the column into view, then clicks 40 pixels in from the heading's left edge. It
        // holds "headings" by reference, so assigning that variable later changes which header is
        // clicked.
        const auto clickHeading = [&](int section) {
            f.find<TimetableGridView>(QStringLiteral("timetableGrid"))->scrollTo(screen->gridModel()->index(0, section));
            QCoreApplication::processEvents();
            QTest::mouseClick(headings->viewport(), Qt::LeftButton, {},
                              QPoint(headings->sectionViewportPosition(section) + 40, headings->height() / 2));
        };
        // Section 6 is the seventh heading, the column just added. Its name was not typed, so
        // "Period 7" is the one proposed.
        clickHeading(6);
        QTRY_VERIFY((column = f.find<TimetablePeriodSheet>(QStringLiteral("periodSheet"))));
        QCOMPARE(column->nameField()->text(), QStringLiteral("Period 7"));
        typeInto(column->endField(), QStringLiteral("13:30"));
        shoot(QStringLiteral("edit-period"));
        click(column->saveButton());
        QTRY_VERIFY(!f.find<TimetablePeriodSheet>(QStringLiteral("periodSheet")));
        QVERIFY(loaded());
        QCOMPARE(screen->gridModel()->headerData(6, Qt::Horizontal, TimetableGridModel::TimesRole).toString(), QStringLiteral("13:00-13:30"));
        // Looked up again after the reload, so that clickHeading() works on the header that the
        // grid has now.
        headings = f.find<TimetableGridView>(QStringLiteral("timetableGrid"))->periodHeader();
        clickHeading(6);
        QTRY_VERIFY((column = f.find<TimetablePeriodSheet>(QStringLiteral("periodSheet"))));
        // Queued before the click, as deleting a period asks for a yes first.
        Dialogs::preload(Dialogs::Answer::yes());
        click(column->deleteButton());
        QTRY_VERIFY(!f.find<TimetablePeriodSheet>(QStringLiteral("periodSheet")));
        QVERIFY(loaded());
        // Seven columns less the deleted one, back to what the generator made.
        QCOMPARE(screen->gridModel()->columnCount(), 6);
    }

    // Class 5 - B: Saturday's second period filled and copied to the week, a "Library" period,
    // a cleared cell, a refused second class for Priya Verma, and Wednesday through "Quick rows".
    void theAdminFillsClass5B()
    {
        QVERIFY(signIn(QStringLiteral("admin@greenfield.example"), QStringLiteral("Admin@123")));
        QVERIFY(openTimetable());
        pickClass(QStringLiteral("5 - b"), QStringLiteral("Class 5 - B"));
        QCOMPARE(cellText(QStringLiteral("Saturday"), 1), QString());

        openCell(QStringLiteral("Saturday"), 1);
        // A QVERIFY that fails inside openCell() returns from openCell() alone. Without this check
        // the test would go on and look for fields in an editor that never opened.
        if (QTest::currentTestFailed())
            return;
        click(f.find<QWidget>(QStringLiteral("cellSubjectField")));
        pickOption(QStringLiteral("cellSubjectSheet"), QStringLiteral("Science"));
        click(f.find<QWidget>(QStringLiteral("cellTeacherField")));
        pickOption(QStringLiteral("cellTeacherSheet"), QStringLiteral("Rohit Kulkarni"));
        QCOMPARE(f.find<TimetablePickerTile>(QStringLiteral("cellTeacherField"))->value(), QStringLiteral("Rohit Kulkarni"));
        shoot(QStringLiteral("cell-editor"));
        // Saves the cell and copies it over the week in one step, so the save button is not used
        // here.
        click(f.find<QPushButton>(QStringLiteral("cellFullWeekButton")));
        QTRY_VERIFY(!cellSheet());
        QTRY_COMPARE(toastText(), QStringLiteral("Duplicated to full week"));
        QVERIFY(loaded());
        // Every day the timetable shows must have it, the Saturday it was entered on included.
        for (const QString &day : screen->timetableDays())
            QCOMPARE(cellText(day, 1), QStringLiteral("Science"));

        // "Add New Subject" posts the name alone, and the backend takes it: the dialog closes
        // and the cell's subject is the new one.
        openCell(QStringLiteral("Saturday"), 2);
        if (QTest::currentTestFailed())
            return;
        click(f.find<QPushButton>(QStringLiteral("cellAddSubjectButton")));
        QLineEdit *subjectName = nullptr;
        QTRY_VERIFY((subjectName = f.find<QLineEdit>(QStringLiteral("addSubjectName"))) && subjectName->isVisible());
        typeInto(subjectName, QStringLiteral("Robotics"));
        shoot(QStringLiteral("add-subject"));
        click(f.find<QPushButton>(QStringLiteral("addSubjectAdd")));
        QTRY_VERIFY(!f.find<QLineEdit>(QStringLiteral("addSubjectName")));
        // The cell takes the new subject once the dialog has handed it over, a moment after it went.
        QTRY_COMPARE(f.find<TimetablePickerTile>(QStringLiteral("cellSubjectField"))->value(), QStringLiteral("Robotics"));
        // The backend is asked directly, because the field showing the name does not prove that
        // the subject was stored.
        bool stored = false;
        for (const Json &subject : m_sample.call("GET", QStringLiteral("/subjects"), nullptr, f.auth->accessToken().value_or(QString())).data())
            stored = stored || json::text(json::find(subject, "name")) == QLatin1String("Robotics");
        QVERIFY(stored);

        // Then a "Library" period from the presets instead.
        click(f.find<QPushButton>(QStringLiteral("cellAddPeriodButton")));
        TimetableCustomPeriodDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = f.find<TimetableCustomPeriodDialog>(QStringLiteral("customPeriodContent"))));
        // Chips are counted from 0, so this is the fourth preset.
        click(dialog->chip(3));
        QVERIFY(dialog->chip(3)->isChecked());
        shoot(QStringLiteral("custom-period"));
        click(dialog->applyButton());
        // The preset takes the place of "Robotics" in the editor; nothing reaches the timetable
        // until the save below.
        QTRY_COMPARE(f.find<TimetablePickerTile>(QStringLiteral("cellSubjectField"))->value(), QStringLiteral("Library"));
        click(f.find<QPushButton>(QStringLiteral("cellSaveButton")));
        QTRY_VERIFY(!cellSheet());
        QVERIFY(loaded());
        QCOMPARE(cellText(QStringLiteral("Saturday"), 2), QStringLiteral("Library"));
        shoot(QStringLiteral("activity-cell"));

        // Monday's last period cleared.
        QVERIFY(!cellText(QStringLiteral("Monday"), 5).isEmpty());
        openCell(QStringLiteral("Monday"), 5);
        if (QTest::currentTestFailed())
            return;
        click(f.find<QPushButton>(QStringLiteral("cellClearButton")));
        QTRY_VERIFY(!cellSheet());
        QVERIFY(loaded());
        // The cell was checked to hold a subject before the editor opened, so an empty text now
        // comes from the clearing.
        QCOMPARE(cellText(QStringLiteral("Monday"), 5), QString());

        // Priya Verma teaches Class 5 - A on Monday at 08:00: refused, the sheet stays.
        openCell(QStringLiteral("Monday"), 0);
        if (QTest::currentTestFailed())
            return;
        // Only the teacher is changed; the cell keeps its subject, so the refusal concerns the
        // teacher's time alone.
        click(f.find<QWidget>(QStringLiteral("cellTeacherField")));
        pickOption(QStringLiteral("cellTeacherSheet"), QStringLiteral("Priya Verma"));
        click(f.find<QPushButton>(QStringLiteral("cellSaveButton")));
        QTRY_COMPARE(toastText(), QStringLiteral("This teacher already has Class 5 - A on Monday at 08:00."));
        QVERIFY(cellSheet());
        // The button being enabled again shows that the refused save has ended and that the user
        // could try another teacher. Only then is the sheet closed by hand.
        QTRY_VERIFY(f.find<QPushButton>(QStringLiteral("cellSaveButton"))->isEnabled());
        f.navigator->overlay()->modals().constLast().close();
        QTRY_VERIFY(!cellSheet());

        // Wednesday's last period through "Quick rows".
        click(f.find<QToolButton>(QStringLiteral("timetableMenuButton")));
        ActionMenu *menu = nullptr;
        QTRY_VERIFY((menu = screen->findChild<ActionMenu *>(QStringLiteral("timetableOptionsMenu"))) && menu->isVisible());
        // The action is triggered directly, without a click on the menu's row. That does not close
        // the menu, hence the close() after it.
        QAction *quick = menu->findChild<QAction *>(QStringLiteral("timetableMenu_quick_rows"));
        QVERIFY(quick);
        quick->trigger();
        menu->close();
        TimetableQuickRowsSheet *rows = nullptr;
        QTRY_VERIFY((rows = f.find<TimetableQuickRowsSheet>(QStringLiteral("quickRowsSheet"))));
        click(rows->dayField());
        pickOption(QStringLiteral("quickRowsDaySheet"), QStringLiteral("Wednesday"));
        QTRY_COMPARE(rows->dayField()->value(), QStringLiteral("Wednesday"));
        // One row for each of the class's six periods; the last of them must still be free, or
        // filling it would prove nothing.
        QCOMPARE(rows->rows().size(), 6);
        QVERIFY(!rows->rows().at(5)->isFilled());
        shoot(QStringLiteral("quick-rows"));
        // The row's button opens the same cell editor that a click in the grid does, so the same
        // fields are filled.
        click(rows->rows().at(5)->button());
        QTRY_VERIFY(cellSheet());
        click(f.find<QWidget>(QStringLiteral("cellSubjectField")));
        pickOption(QStringLiteral("cellSubjectSheet"), QStringLiteral("Hindi"));
        click(f.find<QWidget>(QStringLiteral("cellTeacherField")));
        pickOption(QStringLiteral("cellTeacherSheet"), QStringLiteral("Rohit Kulkarni"));
        click(f.find<QPushButton>(QStringLiteral("cellSaveButton")));
        QTRY_VERIFY(!cellSheet());
        // The sheet is looked up afresh on each try, since the one held before the save may be
        // gone. The size is checked before at(5), which must not be called on a shorter list.
        QTRY_VERIFY((rows = f.find<TimetableQuickRowsSheet>(QStringLiteral("quickRowsSheet"))) && rows->rows().size() == 6
                    && rows->rows().at(5)->isFilled());
        // Saving a cell must bring the user back to the day being filled, not to the first one.
        QCOMPARE(rows->dayField()->value(), QStringLiteral("Wednesday"));
        QCOMPARE(rows->rows().at(5)->subjectText(), QStringLiteral("Hindi"));
        // The button's tip tells a filled row from a free one.
        QCOMPARE(rows->rows().at(5)->button()->toolTip(), QStringLiteral("Edit"));
        QVERIFY(loaded());
        shoot(QStringLiteral("quick-rows-filled"));
    }

    // Two view-only accounts run through the same checks; the row's name is what a failure report
    // shows.
    void viewOnlyUsersLandOnTheirClass_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::newRow("teacher") << "priya.verma@greenfield.example" << "Teacher@123";
        QTest::newRow("parent") << "rajesh.sharma@greenfield.example" << "Parent@123";
    }
    void viewOnlyUsersLandOnTheirClass()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QVERIFY(signIn(email, password));
        QVERIFY(openTimetable());
        QVERIFY(!screen->canManage());
        // No class was picked here, so the one shown is the screen's own choice for this account.
        QCOMPARE(classShown(), QStringLiteral("Class 5 - A"));
        QCOMPARE(screen->gridModel()->columnCount(), 8);
        // The tools are still there as widgets but hidden, so it is their visibility that is
        // checked and not whether they can be found.
        QVERIFY(!f.find<QPushButton>(QStringLiteral("timetableRowTool"))->isVisible());
        QVERIFY(!f.find<QToolButton>(QStringLiteral("saveTimetableButton"))->isVisible());
        // One picture is enough for both accounts, so it is taken for the teacher's row.
        if (email.startsWith(QLatin1String("priya")))
            shoot(QStringLiteral("teacher"));
    }

    // The demo teacher shares Class 5 - A's week: this platform has no share handler, so the
    // toast shows, and the JPEG in the private temporary folder carries the school's logo.
    void theTeacherSharesThePicture()
    {
        QVERIFY(signIn(QStringLiteral("priya.verma@greenfield.example"), QStringLiteral("Teacher@123")));
        QVERIFY(openTimetable());
        click(f.find<QToolButton>(QStringLiteral("timetableMenuButton")));
        ActionMenu *menu = nullptr;
        QTRY_VERIFY((menu = screen->findChild<ActionMenu *>(QStringLiteral("timetableOptionsMenu"))) && menu->isVisible());
        menu->findChild<QAction *>(QStringLiteral("timetableMenu_share"))->trigger();
        menu->close();
        // The fake records each call to the platform, and the list must hold this one and no
        // other. The wait is long because the picture has to be drawn and saved before the call is
        // made.
        QTRY_COMPARE_WITH_TIMEOUT(f.fake.channels->calls, QStringList{"tavenmoor/share/shareImage"}, 20000);
        QTRY_VERIFY(AppFeedback::currentToast());
        const QString path = f.fake.channels->arguments.last().value(QStringLiteral("path")).toString();
        // Both sides are turned into absolute paths, so that the same folder written in two ways
        // still compares equal.
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(privateTempFolder()).absoluteFilePath());
        QVERIFY(QFileInfo(path).fileName().startsWith(QLatin1String("timetable_Class_5_-_A_")));
        const QImage picture(path);
        QCOMPARE(picture.size(), QSize(1686, 998)); // 8 periods; Monday to Saturday and "Activity Day"
        // The tile shows the logo: its middle has the logo's mean colour, not the white tile
        // with a letter.
        QImage logo(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../tools/sample_backend/data/files/schools/greenfield-logo.png"));
        QVERIFY(!logo.isNull());
        // The expanding mode makes the shorter side 76 and lets the longer one stick out: a logo
        // of 200 × 100 becomes 152 × 76. The middle is then the part to compare.
        logo = logo.scaled(76, 76, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        // Averages each colour channel over the area. A QRect's bottom and right are its last
        // pixels, so both loops include them; for 40 × 40 the sums are divided by 1600.
        const auto mean = [](const QImage &image, QRect area) {
            qint64 r = 0, g = 0, b = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x) {
                    const QRgb c = image.pixel(x, y);
                    r += qRed(c), g += qGreen(c), b += qBlue(c);
                }
            const qint64 n = qint64(area.width()) * area.height();
            return qRgb(int(r / n), int(g / n), int(b / n));
        };
        // The middle 40 × 40 pixels of the scaled logo: at a width of 76 they run from x = 18 to
        // 57.
        const QRgb expected = mean(logo, QRect(logo.width() / 2 - 20, logo.height() / 2 - 20, 40, 40));
        // The square of the same size around the point 136, 136 of the picture, where the tile's
        // middle is.
        const QRgb shown = mean(picture, QRect(116, 116, 40, 40));
        // Less than 16 of 255 per channel is allowed, which leaves room for JPEG loss and for
        // differences in scaling.
        QVERIFY2(std::abs(qRed(shown) - qRed(expected)) < 16 && std::abs(qGreen(shown) - qGreen(expected)) < 16
                     && std::abs(qBlue(shown) - qBlue(expected)) < 16,
                 qPrintable(QStringLiteral("%1 vs %2").arg(shown, 0, 16).arg(expected, 0, 16)));
        const QString dir = qEnvironmentVariable("QB_SCREENSHOTS");
        if (!dir.isEmpty()) {
            const QString copy = QDir(dir).filePath(ThemeProvider::isDark() ? QStringLiteral("timetable-picture-dark.jpg")
                                                                           : QStringLiteral("timetable-picture-light.jpg"));
            // QFile::copy() does not overwrite, so a picture from an earlier run would make the
            // copy below fail.
            QFile::remove(copy);
            QVERIFY(QFile::copy(path, copy));
            // replace() changes the string it is called on, so it works on a temporary and leaves
            // "copy" as it is.
            QVERIFY(picture.save(QString(copy).replace(QLatin1String(".jpg"), QLatin1String(".png")))); // for viewers without JPEG
        }
        // Removed last, because the copy above is still made from it.
        QFile::remove(path);
    }

    void theAdminExportsAndImportsTheSample()
    {
        QVERIFY(signIn(QStringLiteral("admin@greenfield.example"), QStringLiteral("Admin@123")));
        QVERIFY(openTimetable());

        // The timetable's files: the export holds the seeded timetable; the popup opens it.
        const QString exported = exportAndOpen();
        QVERIFY2(!exported.isEmpty(), "the export was not saved and opened from its popup");
        QVERIFY(QFileInfo(exported).fileName().startsWith(QStringLiteral("timetable_export_")));
        QFile file(exported);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The first line is the heading, so records begin at index 1; when the file ends with a
        // line break, split() adds an empty last element.
        const QList<QByteArray> lines = file.readAll().split('\n');
        QVERIFY(lines.first().startsWith("type,period_name,sort_order,class_name"));
        QVERIFY(lines.size() > 40);
        // Period records come before the entries, and their fields are quoted.
        QVERIFY(lines.at(1).startsWith("\"period\","));

        // The help, as it shows; "Download Sample" writes the sample.
        QVERIFY(chooseTimetableMenuItem(screen, QStringLiteral("Import info")));
        QPushButton *download = nullptr;
        QTRY_VERIFY((download = f.navigator->findChild<QPushButton *>(QStringLiteral("dialogOk"))) && download->isVisible());
        // The button's object name is shared by dialogs in general, so the text is what shows that
        // this is the import help.
        QCOMPARE(download->text(), QStringLiteral("Download Sample"));
        QCOMPARE(f.navigator->findChild<QPushButton *>(QStringLiteral("dialogCancel"))->text(), QStringLiteral("Close"));
        shoot(QStringLiteral("import-help"));
        click(download);
        // The toast shows the path with the platform's own separators, so the expected one is
        // built the same way.
        const QString sample = QDir::toNativeSeparators(QDir(AttachmentActions::getAppDownloadsDirectory()).filePath(QStringLiteral("timetable_import_sample.csv")));
        QTRY_COMPARE(toastText(), QStringLiteral("Sample file saved: ") + sample);

        // The sample imports: its teacher is one of the school's; its class is none of them, so
        // its entry is left out, and the summary says why.
        const QString token = f.auth->accessToken().value_or(QString());
        const size_t entriesBefore = m_sample.call("GET", QStringLiteral("/timetable/entries"), nullptr, token).data().size();
        // Answers the file choice that the import asks for, with the sample just saved, and so
        // must be queued before the menu item is chosen.
        Dialogs::preload(Dialogs::Answer::file(sample));
        QVERIFY(chooseTimetableMenuItem(screen, QStringLiteral("Import timetable")));
        QTRY_COMPARE(toastText(), QStringLiteral("Imported 0 entries, 1 periods, skipped 1 (class not found: Class 10 - A)"));
        QVERIFY(loaded());
        shoot(QStringLiteral("import-summary"));
        const BackendReply reply = m_sample.call("GET", QStringLiteral("/timetable/entries"), nullptr, token);
        QVERIFY(reply.succeeded());
        // The sample's single entry was skipped, so the number stored must be the one counted
        // before the import.
        QCOMPARE(reply.data().size(), entriesBefore);
        // No entry may have been stored without its class, which is what importing an unknown
        // class could lead to.
        for (const Json &entry : reply.data())
            QVERIFY2(!json::isNone(json::find(entry, "class_id")), entry.dump().c_str());
    }

    // The export imported back posts nothing: every period and entry is there already, and the
    // summary says so.
    void theExportImportedBackChangesNothing()
    {
        QVERIFY(signIn(QStringLiteral("admin@greenfield.example"), QStringLiteral("Admin@123")));
        QVERIFY(openTimetable());
        const QString token = f.auth->accessToken().value_or(QString());
        // Asks the backend itself and not the screen, so the numbers cover every class and not
        // just the one shown.
        const auto count = [&](const char *path) { return m_sample.call("GET", QString::fromLatin1(path), nullptr, token).data().size(); };
        const size_t periods = count("/timetable/periods");
        const size_t entries = count("/timetable/entries");
        const QString exported = exportAndOpen();
        QVERIFY2(!exported.isEmpty(), "the export was not saved and opened from its popup");

        Dialogs::preload(Dialogs::Answer::file(exported));
        QVERIFY(chooseTimetableMenuItem(screen, QStringLiteral("Import timetable")));
        // Waits for the summary by its fixed beginning; the full text is compared afterwards, so
        // that a wrong count is shown beside the expected one.
        QTRY_VERIFY(toastText().startsWith(QStringLiteral("Imported 0 entries, 0 periods, skipped 0, ")));
        // Periods and entries are counted together: 20 periods and 100 entries would give "120
        // already present".
        QCOMPARE(toastText(), QStringLiteral("Imported 0 entries, 0 periods, skipped 0, %1 already present").arg(periods + entries));
        QVERIFY(loaded());
        // The summary is the screen's own word, so the stored numbers are compared as well.
        QCOMPARE(count("/timetable/periods"), periods);
        QCOMPARE(count("/timetable/entries"), entries);
    }
};

// As the class with Q_OBJECT stands in this .cpp, its generated .moc is included after it.
QB_TEST_MAIN(TimetableDemoTest)
#include "test_timetable_demo.moc"
