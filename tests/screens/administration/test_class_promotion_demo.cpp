// Promotion into the next academic session tried as a new user would, against the sample
// backend: the demo administrator looks at a class's detail and its students, adds next year's
// session, prepares a school-wide promotion with the top class graduating (after a preview that
// shows blocked students), activates the session, and finds the students in their new classes
// on the classes screen and in the detail sheet. The class promotion sheet is opened on the way.
// With QB_SCREENSHOTS set the pages are written there (in dark with QB_SCREENSHOTS_DARK).
#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/dialogs.h"
#include "screens/administration/admin_classes_list.h"
#include "screens/administration/admin_classes_screen.h"
#include "screens/administration/class_detail_sheet.h"
#include "screens/administration/class_promotion_sheet.h"
#include "screens/administration/school_promotion_sheet.h"
#include "screens/administration/session_management_dialog.h"
#include "screens/sample_session.h"
#include "screens/screen_fixture.h"
#include "services/api_config.h"
#include "support/environment.h"
#include "support/sample_backend_client.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/form_fields.h"
#include "widgets/loading_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

namespace {

// Gives an empty string when no toast is up or its label can't be found, so a polling `startsWith`
// check keeps waiting instead of dereferencing null.
QString toastText()
{
    QWidget *toast = AppFeedback::currentToast();
    auto *message = toast ? toast->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage")) : nullptr;
    return message ? message->text() : QString();
}

} // namespace

// Qt Test runs `initTestCase` once, then the test slot followed by `cleanup`, then
// `cleanupTestCase`. The single test slot is one long sequence: each stage needs the server data
// left by the stage before it, so its blocks can't be reordered or run alone.
class ClassPromotionDemoTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_sample;
    // Declared after the backend, so it is destroyed before it.
    ScreenFixture f;
    // A `QPointer` turns null if the navigator deletes the screen, which makes `classesLoaded()`
    // read false.
    QPointer<AdminClassesScreen> classes;

    bool classesLoaded() const { return classes && !classes->page()->isLoading(); }
    // Has no null check, unlike `classesLoaded()`, so call it only once that has returned true, as
    // the `&&` in the first wait does.
    ClassListModel *model() const { return classes->list()->classModel(); }

    // Does nothing unless QB_SCREENSHOTS is set. Pending events are processed before the grab so
    // that queued layout and paint work is in the picture. The name "detail" in the light theme
    // gives promotion-demo-detail-light.png.
    void shoot(const QString &name)
    {
        const QString dir = qEnvironmentVariable("QB_SCREENSHOTS");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        QCoreApplication::processEvents();
        const QString suffix = ThemeProvider::isDark() ? QStringLiteral("-dark") : QStringLiteral("-light");
        f.navigator->window()->grab().toImage().save(QDir(dir).filePath(QStringLiteral("promotion-demo-") + name + suffix + QStringLiteral(".png")));
    }

    // Matches the displayed title, and only on rows of kind `tile`, so another kind of row with
    // the same text is passed over. The result is a model row, or -1 when there is none.
    int tileOf(const QString &title) const
    {
        for (int i = 0; i < model()->rowCount(); ++i)
            if (model()->item(i).kind == ClassListModel::Kind::tile && model()->data(model()->index(i), Qt::DisplayRole) == title)
                return i;
        return -1;
    }
    // Searches the rows held by the screen, not the list model, and gives a null JSON value when
    // the id is absent.
    Json rowOf(qint64 id) const
    {
        for (const Json &row : classes->rows())
            if (json::wholeNumber(json::find(row, "id")) == id)
                return row;
        return nullptr;
    }
    // Scrolls first because `visualRect` is in viewport coordinates and a click outside the
    // viewport would miss the tile. A failing QVERIFY returns from this helper only; the calling
    // test runs on to its next check.
    void tapTile(const QString &title)
    {
        const int index = tileOf(title);
        QVERIFY(index >= 0);
        classes->list()->scrollTo(model()->index(index));
        const QRect rect = classes->list()->visualRect(model()->index(index));
        QTest::mouseClick(classes->list()->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 40, rect.center().y()));
    }
    // Opens the overflow menu as a user would, but triggers the action directly instead of
    // clicking it. The menu is closed first so that its popup isn't still open over the page or
    // sheet the action brings up.
    void fromMenu(const char *action)
    {
        click(f.find<QToolButton>(QStringLiteral("adminClassesMenuButton")));
        QMenu *menu = nullptr;
        QTRY_VERIFY(menu = classes->findChild<QMenu *>(QStringLiteral("adminClassesOverflow")));
        QAction *entry = menu->findChild<QAction *>(QString::fromLatin1(action));
        QVERIFY(entry);
        menu->close();
        entry->trigger();
    }
    // Looks the sheet up afresh on each call, so no pointer outlives a closed sheet; the cast
    // gives null if the content is of another type.
    ClassDetailSheet *detail() const
    {
        return qobject_cast<ClassDetailSheet *>(modalNamed(f.navigator, QStringLiteral("classDetailSheet")).content());
    }
    // Stays empty until the value label exists and is visible, which lets QTRY_COMPARE wait
    // through the sheet's loading.
    QString detailStudents() const
    {
        auto *value = detail() ? detail()->findChild<QLabel *>(QStringLiteral("classMetricStudentsValue")) : nullptr;
        return value && value->isVisible() ? value->text() : QString();
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_sample.start({}, &error), qPrintable(error));
    }
    void cleanupTestCase()
    {
        ApiConfig::setOverride({}, {});
    }
    // Runs after a failed test too, so the dialog state, the fixture and the dark flag are
    // restored whatever happened.
    void cleanup()
    {
        Dialogs::reset();
        f.tearDown();
        ThemeProvider::setDarkFlag(false);
    }

    void administratorPromotesTheSchool()
    {
        // Only the presence of the variable counts: even a value of 0 selects dark.
        const bool dark = qEnvironmentVariableIsSet("QB_SCREENSHOTS_DARK");
        ThemeProvider::setDarkFlag(dark);
        const AppThemeData theme = dark ? AppTheme::buildDark(QColor::fromRgba(0xFF2563EB)) : AppTheme::buildLight(QColor::fromRgba(0xFF2563EB));
        qApp->setPalette(theme.toPalette());
        qApp->setStyleSheet(theme.styleSheet());
        Json data;
        // The sign-in reply is kept in `data` because its access token is needed later for a
        // direct backend call.
        QVERIFY(signInToSample(f, m_sample, "admin@greenfield.example", "Admin@123", SampleClock::fixed, &data));
        AuthProvider *auth = f.auth.get();
        // The factory stores the new screen in `classes` while handing it over, so the helpers can
        // reach it.
        QVERIFY(f.open(QStringLiteral("/admin-classes"), [this, auth] { return classes = new AdminClassesScreen(*auth); }, QSize(1100, 760)));
        QTRY_VERIFY_WITH_TIMEOUT(classesLoaded() && tileOf(QStringLiteral("Class 5 - A")) >= 0, 15000);
        // This count is the baseline for every later check. A missing count becomes -1 and fails
        // the next line.
        const qint64 inFiveA = json::wholeNumber(json::find(rowOf(5), "student_count")).value_or(-1);
        QVERIFY(inFiveA > 0);

        // The detail of Class 5 - A, with its month bars, and all its students.
        tapTile(QStringLiteral("Class 5 - A"));
        QTRY_COMPARE_WITH_TIMEOUT(detailStudents(), QString::number(inFiveA), 15000);
        QVERIFY(detail()->findChild<ClassMonthBars *>(QStringLiteral("classMonthBars")));
        shoot(QStringLiteral("detail"));
        click(detail()->findChild<QPushButton *>(QStringLiteral("classViewStudents")));
        QTRY_VERIFY_WITH_TIMEOUT(modalNamed(f.navigator, QStringLiteral("classStudentsSheet")).isOpen(), 15000);
        shoot(QStringLiteral("students"));
        modalNamed(f.navigator, QStringLiteral("classStudentsSheet")).close();
        // Its "Promote" opens the class promotion (left without preparing).
        click(detail()->actionButton(QStringLiteral("Promote")));
        ClassPromotionSheet *chosen = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(chosen = qobject_cast<ClassPromotionSheet *>(modalNamed(f.navigator, QStringLiteral("classPromotionSheet")).content()), 15000);
        // `arg` replaces both %1 markers, so 30 students would read "30/30 selected": everyone
        // starts ticked.
        QCOMPARE(chosen->counter()->text(), QStringLiteral("%1/%1 selected").arg(inFiveA));
        chosen->tickBox(1)->click();
        shoot(QStringLiteral("class-promotion"));
        modalNamed(f.navigator, QStringLiteral("classPromotionSheet")).close();
        // The detail sheet was opened beneath the promotion sheet, so this waits for both to be
        // gone before the menu is used.
        QTRY_VERIFY(!f.navigator->overlay()->hasModal());

        // 1. Next year's academic session, on the dates the promotion will propose.
        const Json sessions = m_sample.call("GET", QStringLiteral("/admin/academic-sessions"), nullptr,
                                            json::text(json::find(data, "access_token"))).data();
        const QDate end = QDate::fromString(json::text(json::find(sessions[0], "ends_on")), Qt::ISODate);
        // With an end date of 2026-03-31 the name is "2026-27". The two-digit padding matters at a
        // century's end: 2099 gives "2099-00".
        const QString nextName = QStringLiteral("%1-%2").arg(end.year()).arg((end.year() + 1) % 100, 2, 10, QLatin1Char('0'));
        fromMenu("classesMenuSessions");
        SessionManagementDialog *dialog = nullptr;
        QTRY_VERIFY(dialog = qobject_cast<SessionManagementDialog *>(f.navigator->currentPage()));
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isLoading(), 15000);
        click(f.find<QPushButton>(QStringLiteral("sessionsAddButton")));
        SessionFormDialog *form = nullptr;
        QTRY_VERIFY(form = qobject_cast<SessionFormDialog *>(modalNamed(f.navigator, QStringLiteral("sessionFormDialog")).content()));
        typeInto(form->nameField(), nextName);
        // The answer must be queued before the click that asks for it. For an end of 2026-03-31
        // the new session starts on 2026-04-01 and, below, ends on 2027-03-31.
        Dialogs::preload(Dialogs::Answer::text(end.addDays(1).toString(Qt::ISODate)));
        QTest::mouseClick(form->startField(), Qt::LeftButton);
        // Waits for the first date to arrive before the second answer is queued, so the two can't
        // be mixed up.
        QTRY_VERIFY(!form->startField()->text().isEmpty());
        Dialogs::preload(Dialogs::Answer::text(end.addYears(1).toString(Qt::ISODate)));
        QTest::mouseClick(form->endField(), Qt::LeftButton);
        QTRY_VERIFY(!form->endField()->text().isEmpty());
        shoot(QStringLiteral("session-form"));
        click(form->saveButton());
        QTRY_VERIFY_WITH_TIMEOUT(!modalNamed(f.navigator, QStringLiteral("sessionFormDialog")).isOpen(), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->sessions().size(), size_t(2), 15000);
        QTRY_VERIFY(!dialog->isLoading());
        shoot(QStringLiteral("sessions"));
        f.navigator->pop();
        // The cast gives both sides of the comparison the same type, which QCOMPARE needs.
        QTRY_COMPARE(f.navigator->currentPage(), static_cast<QWidget *>(classes.data()));

        // 2. The school-wide promotion: a first preview shows the blocked students in red, then
        // every class moves up and the top class graduates.
        fromMenu("classesMenuPromotion");
        SchoolPromotionSheet *sheet = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(sheet = qobject_cast<SchoolPromotionSheet *>(modalNamed(f.navigator, QStringLiteral("schoolPromotionSheet")).content()), 15000);
        // The sheet proposes the name by itself; it must equal the one typed for the new session.
        QCOMPARE(sheet->dateFields()->sessionName(), nextName);
        click(sheet->previewButton());
        QTRY_VERIFY_WITH_TIMEOUT(sheet->heldPreview() && !sheet->isBusy(), 15000);
        // No target has been chosen yet, so the preview is blocked and preparing must be disabled.
        QVERIFY(sheet->panel()->property("blocked").toBool());
        QVERIFY(!sheet->prepareButton()->isEnabled());
        shoot(QStringLiteral("promotion-red"));
        for (qint64 id = 1; id <= 10; ++id) {
            QComboBox *box = sheet->choiceField(id);
            QVERIFY(box);
            // Choices carry the target class id as a string: class 5 looks for "6". Class 10 has
            // no next id here and is found by its visible text instead.
            const int index = id < 10 ? box->findData(QString::number(id + 1)) : box->findText(QStringLiteral("Graduated"));
            QVERIFY(index >= 0);
            box->setCurrentIndex(index);
            // `setCurrentIndex` doesn't emit `activated`, which Qt reserves for a user's choice,
            // so it is emitted by hand.
            emit box->activated(index);
        }
        click(sheet->previewButton());
        QTRY_VERIFY_WITH_TIMEOUT(sheet->heldPreview() && !sheet->isBusy(), 15000);
        QVERIFY(!sheet->panel()->property("blocked").toBool());
        QVERIFY(sheet->prepareButton()->isEnabled());
        shoot(QStringLiteral("promotion-green"));
        Dialogs::preload(Dialogs::Answer::yes());
        click(sheet->prepareButton());
        QTRY_VERIFY_WITH_TIMEOUT(toastText().startsWith(QStringLiteral("Promotion prepared: ")), 15000);
        QVERIFY(!modalNamed(f.navigator, QStringLiteral("schoolPromotionSheet")).isOpen());
        QTRY_VERIFY_WITH_TIMEOUT(classesLoaded(), 15000);
        // Prepared only: nobody has moved yet.
        QCOMPARE(json::wholeNumber(json::find(rowOf(5), "student_count")), std::optional<qint64>(inFiveA));

        // 3. Activating the session moves them.
        fromMenu("classesMenuSessions");
        // The dialog is looked up again because the earlier page was popped.
        QTRY_VERIFY(dialog = qobject_cast<SessionManagementDialog *>(f.navigator->currentPage()));
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isLoading() && dialog->sessions().size() == 2, 15000);
        QPushButton *activate = nullptr;
        // The inner parentheses make the assignment happen before `&&`, so `isVisible()` is called
        // only on a button that was found.
        QTRY_VERIFY((activate = dialog->findChild<QPushButton *>(QStringLiteral("sessionActivate"))) && activate->isVisible());
        Dialogs::preload(Dialogs::Answer::yes());
        click(activate);
        QTRY_VERIFY_WITH_TIMEOUT(toastText().startsWith(QStringLiteral("Session activated. Updated ")), 15000);
        // The prefix check above would also accept a run that moved nobody.
        QVERIFY(toastText() != QStringLiteral("Session activated. Updated 0 students"));
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isLoading(), 15000);
        shoot(QStringLiteral("activated"));
        f.navigator->pop();
        QTRY_COMPARE(f.navigator->currentPage(), static_cast<QWidget *>(classes.data()));

        // 4. The classes screen and the detail show the students in their new class.
        classes->reload();
        QTRY_VERIFY_WITH_TIMEOUT(classesLoaded(), 15000);
        // Class 6 must hold exactly the former class 5 count, since its own students moved on to
        // class 7. With 30 in class 5 and 28 in class 6 before, it shows 30, not 58.
        QCOMPARE(json::wholeNumber(json::find(rowOf(6), "student_count")), std::optional<qint64>(inFiveA));
        // Targets went by id, so the students of "Class 5 - A" (id 5) are now looked for under
        // this tile (id 6).
        tapTile(QStringLiteral("Class 5 - B"));
        QTRY_COMPARE_WITH_TIMEOUT(detailStudents(), QString::number(inFiveA), 15000);
        shoot(QStringLiteral("after"));
    }
};

// The moc include that follows is needed because a Q_OBJECT class is defined in this .cpp rather
// than in a header.
QB_TEST_MAIN(ClassPromotionDemoTest)
#include "test_class_promotion_demo.moc"
