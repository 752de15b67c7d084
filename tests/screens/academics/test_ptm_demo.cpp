// The meetings screen tried as a new user would, against the sample backend: the demo teacher
// schedules a meeting for their class, choosing its day and time from the pickers; the demo
// parent finds it on its day, naming their child and the teacher. With QB_SCREENSHOTS set to
// a folder, the parent's view, an admin's view with the actions menu open and the schedule
// sheet are also written there (in dark with QB_SCREENSHOTS_DARK set).
#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "screens/academics/day_pagers.h"
#include "screens/academics/ptm_screen.h"
#include "screens/academics/ptm_sheet.h"
#include "screens/sample_session.h"
#include "screens/screen_fixture.h"
#include "services/api_config.h"
#include "support/sample_backend_client.h"
#include "widgets/elided_label.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

// Drives the real meetings page through its widgets while one sample backend, started once for the
// class, answers its requests. A slot signs in with openAs, waits until cards appear, moves to a
// date with pageTo and reads or photographs what is shown. It calls f.tearDown before the next
// account signs in, because the fixture f holds one opened page at a time. The backend member
// lives longer than those sign-ins, so a meeting saved by the teacher is still there when the
// parent signs in.
class PtmDemoTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_sample;
    // The helpers below look widgets up through this fixture, so they make sense between a
    // successful openAs and the next f.tearDown.
    ScreenFixture f;

    // Signs in first and opens the page second, since the page is built on the signed-in
    // AuthProvider. A failure of either step gives null, which callers check with QVERIFY. The
    // page's own load may still be running on return, so callers then wait for cards.
    PtmScreen *openAs(const QString &email, const QString &password, QSize size = QSize(1280, 720))
    {
        if (!signInToSample(f, m_sample, email, password, SampleClock::fixed))
            return nullptr;
        // The factory lambda captures a plain pointer and the page takes a reference, while f.auth
        // keeps the ownership; the provider has to outlive the page.
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/ptm"), [auth] { return new PtmScreen(*auth); }, size))
            return nullptr;
        return qobject_cast<PtmScreen *>(f.navigator->currentPage());
    }

    // Looked up afresh on each call so that the QTRY macros can poll it while a load is running; a
    // container that does not exist yet counts as no cards.
    QList<PtmSessionCard *> cards() const
    {
        auto *list = f.find<QWidget>(QStringLiteral("ptmCards"));
        return list ? list->findChildren<PtmSessionCard *>(QStringLiteral("ptmSessionCard")) : QList<PtmSessionCard *>{};
    }

    // Pages forward from the first date until the pager shows label; false when it never does.
    bool pageTo(const QString &label)
    {
        auto *pager = f.find<PtmDatePager>(QStringLiteral("ptmPager"));
        if (!pager)
            return false;
        // This walks forward and does not go back, so a date before the one now shown is not
        // found. After a save the caller must wait for the return to the first date before using
        // it.
        while (pager->title() != label) {
            // On the last date the next button is disabled, and click() on a disabled button does
            // nothing. Without this check the loop would spin there without end.
            if (!pager->nextButton()->isEnabled())
                return false;
            pager->nextButton()->click();
        }
        return true;
    }

    // Builds the label that the pager is compared with, such as "5 Mar 2025" for 2025-03-05. The
    // month names are written out so that the default locale has no say. QDate counts months from
    // 1, so March (3) reads months[2]; the date must be valid, since an invalid one has month 0.
    static QString inWords(const QDate &d)
    {
        static const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        return QStringLiteral("%1 %2 %3").arg(d.day()).arg(QLatin1String(months[d.month() - 1])).arg(d.year());
    }

    // The window, with an open menu drawn where it stands.
    void shoot(const QString &name)
    {
        const QString dir = qEnvironmentVariable("QB_SCREENSHOTS");
        QDir().mkpath(dir);
        // Lets pending layout and paint events run first, so the picture shows the settled page.
        QCoreApplication::processEvents();
        QWidget *window = f.navigator->window();
        QPixmap shot = window->grab();
        // A popup menu is a top-level window of its own and is missing from the window's grab. It
        // is painted in at the difference of the two global origins: a menu at (900, 300) over a
        // window at (100, 50) lands at (800, 250).
        if (QWidget *popup = QApplication::activePopupWidget()) {
            QPainter p(&shot);
            p.drawPixmap(popup->mapToGlobal(QPoint()) - window->mapToGlobal(QPoint()), popup->grab());
        }
        const QString suffix = ThemeProvider::isDark() ? QStringLiteral("_dark") : QStringLiteral("_light");
        shot.save(QDir(dir).filePath(name + suffix + QStringLiteral(".png")));
    }

private slots:
    void initTestCase()
    {
        QString error;
        // A failed check in initTestCase makes Qt Test leave out the test slots, so none of them
        // runs without a backend.
        QVERIFY2(m_sample.start({}, &error), qPrintable(error));
    }
    void cleanupTestCase() { ApiConfig::setOverride({}, {}); }

    void teacherSchedulesParentFinds()
    {
        // One day past the seed's next meeting, so the single card expected later can be the new
        // one. The value is taken once and reused for the form, the pager label and the card text.
        const QDate day = QDate::currentDate().addDays(4);
        PtmScreen *screen = openAs(QStringLiteral("priya.verma@greenfield.example"), QStringLiteral("Teacher@123"));
        QVERIFY(screen);
        QTRY_VERIFY_WITH_TIMEOUT(!cards().isEmpty(), 15000);
        // The banner names the next meeting of the seed, three days on.
        QCOMPARE(f.find<QLabel>(QStringLiteral("ptmBannerTitle"))->text().left(20),
                 QStringLiteral("Next PTM: ") + QDate::currentDate().addDays(3).toString(Qt::ISODate));

        f.find<QToolButton>(QStringLiteral("ptmAddButton"))->click();
        // The page asks for the class list before it shows the sheet, hence a wait here and not a
        // direct lookup.
        QTRY_VERIFY_WITH_TIMEOUT(modalNamed(f.navigator, QStringLiteral("ptmSheet")).isValid(), 15000);
        auto *sheet = qobject_cast<PtmSheet *>(modalNamed(f.navigator, QStringLiteral("ptmSheet")).content());
        auto *classes = sheet->findChild<QComboBox *>(QStringLiteral("classField"));
        const int fiveA = classes->findText(QStringLiteral("Class 5 - A"));
        // findText gives -1 for a missing entry, and index 0 is the choice for all classes, so the
        // index must be above 0.
        QVERIFY(fiveA > 0);
        classes->setCurrentIndex(fiveA);
        typeInto(sheet->findChild<QLineEdit *>(QStringLiteral("subjectField")), QStringLiteral("Science fair projects"));

        // The day from the calendar, the time from the clock.
        click(sheet->findChild<QLineEdit *>(QStringLiteral("meetingDateField")));
        QCalendarWidget *calendar = nullptr;
        QTRY_VERIFY((calendar = f.find<QCalendarWidget>(QStringLiteral("dialogCalendar"))));
        calendar->setSelectedDate(day);
        click(f.find<QPushButton>(QStringLiteral("dialogOk")));
        // Choosing a day in the calendar does not fill the field by itself; the text is expected
        // after the dialog's OK.
        QTRY_COMPARE(sheet->findChild<QLineEdit *>(QStringLiteral("meetingDateField"))->text(), day.toString(Qt::ISODate));
        auto *time = sheet->findChild<QLineEdit *>(QStringLiteral("meetingTimeField"));
        // The clock is a QAction inside the line edit and not a widget, so it is triggered instead
        // of clicked.
        QAction *clock = time->findChild<QAction *>(QStringLiteral("ptmChooseTime"));
        QVERIFY(clock);
        clock->trigger();
        QTimeEdit *editor = nullptr;
        QTRY_VERIFY((editor = f.find<QTimeEdit>(QStringLiteral("dialogTime"))));
        editor->setTime(QTime(15, 30));
        click(f.find<QPushButton>(QStringLiteral("dialogOk")));
        // The field holds twelve-hour text with a leading zero, so 15:30 becomes "03:30 PM", and
        // the parent's card must later repeat exactly that.
        QTRY_COMPARE(time->text(), QStringLiteral("03:30 PM"));
        typeInto(sheet->findChild<QLineEdit *>(QStringLiteral("modeField")), QStringLiteral("Science lab"));

        click(sheet->findChild<QPushButton *>(QStringLiteral("ptmSaveButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!modalNamed(f.navigator, QStringLiteral("ptmSheet")).isValid(), 15000);
        // The teacher has not paged, so the index may already be 0 before the reload arrives. The
        // wait for the new date key on the next line is what shows that the reloaded list is in
        // place.
        QTRY_COMPARE_WITH_TIMEOUT(screen->selectedDateIndex(), 0, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(screen->dateKeys().contains(day.toString(Qt::ISODate)), 15000);
        QVERIFY(pageTo(inWords(day)));
        QCOMPARE(cards().size(), 1);
        // The teacher sees the class, their own actions, and the new meeting as scheduled.
        QVERIFY(cards().first()->actionsButton());
        f.tearDown();

        screen = openAs(QStringLiteral("rajesh.sharma@greenfield.example"), QStringLiteral("Parent@123"));
        QVERIFY(screen);
        QTRY_VERIFY_WITH_TIMEOUT(!cards().isEmpty(), 15000);
        // For a parent the button is still found but hidden, while the card further down has no
        // actions button at all.
        QVERIFY(!f.find<QToolButton>(QStringLiteral("ptmAddButton"))->isVisible());
        QVERIFY(pageTo(inWords(day)));
        QTRY_COMPARE(cards().size(), 1);
        PtmSessionCard *card = cards().first();
        QCOMPARE(card->findChild<ElidedLabel *>(QStringLiteral("ptmCardTitle"))->text(), QStringLiteral("Priya Verma"));
        QCOMPARE(card->findChild<ElidedLabel *>(QStringLiteral("ptmCardSubtitle"))->text(),
                 QStringLiteral("Aarav Sharma - Class 5 - A - Science fair projects"));
        QCOMPARE(card->findChild<ElidedLabel *>(QStringLiteral("ptmCardWhen"))->text(),
                 day.toString(Qt::ISODate) + QStringLiteral(" - 03:30 PM - Science lab"));
        QVERIFY(!card->actionsButton());
        f.tearDown();
    }

    void screenshots()
    {
        if (qEnvironmentVariableIsEmpty("QB_SCREENSHOTS"))
            QSKIP("QB_SCREENSHOTS is not set");
        // Being set is enough here: even an empty value chooses the dark theme.
        const bool dark = qEnvironmentVariableIsSet("QB_SCREENSHOTS_DARK");
        // shoot() takes the file suffix from this flag, so it has to agree with the palette and
        // style sheet applied below.
        ThemeProvider::setDarkFlag(dark);
        const AppThemeData theme = dark ? AppTheme::buildDark(QColor::fromRgba(0xFF2563EB)) : AppTheme::buildLight(QColor::fromRgba(0xFF2563EB));
        qApp->setPalette(theme.toPalette());
        qApp->setStyleSheet(theme.styleSheet());
        QVERIFY(openAs(QStringLiteral("rajesh.sharma@greenfield.example"), QStringLiteral("Parent@123")));
        QTRY_VERIFY_WITH_TIMEOUT(!cards().isEmpty(), 15000);
        QVERIFY(pageTo(inWords(QDate::currentDate().addDays(3))));
        shoot(QStringLiteral("ptm_parent"));
        f.tearDown();

        QVERIFY(openAs(QStringLiteral("admin@greenfield.example"), QStringLiteral("Admin@123"), QSize(1280, 860)));
        QTRY_VERIFY_WITH_TIMEOUT(!cards().isEmpty(), 15000);
        QVERIFY(pageTo(inWords(QDate::currentDate().addDays(3))));
        QTRY_COMPARE(cards().size(), 2);
        cards().first()->actionsButton()->click();
        QTRY_VERIFY(QApplication::activePopupWidget());
        shoot(QStringLiteral("ptm_admin_menu"));
        // Closed before the next picture, because shoot() would paint a menu that is still open
        // over the sheet.
        QApplication::activePopupWidget()->close();
        f.find<QToolButton>(QStringLiteral("ptmAddButton"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(modalNamed(f.navigator, QStringLiteral("ptmSheet")).isValid(), 15000);
        shoot(QStringLiteral("ptm_sheet"));
        f.tearDown();
        // The flag and the style sheet belong to the whole process and not to one opened page, so
        // they are put back after the last picture.
        ThemeProvider::setDarkFlag(false);
        qApp->setStyleSheet(QString());
    }
};

// Builds the application object and runs the private slots in the order they are declared. The moc
// include after it is needed because a class with Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(PtmDemoTest)
#include "test_ptm_demo.moc"
