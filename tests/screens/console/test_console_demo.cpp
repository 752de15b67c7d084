// The console tried as a new user would, against the sample backend: the demo super admin
// signs in and the start-up opens the console; a school registered with the sign-in page's
// registration form shows as pending, the super admin approves it and its administrator signs
// in; the super admin enables Riverside and its demo admin can sign in. With QB_SCREENSHOTS set
// to a folder, the Schools tab with a disabled school, the Requests tab, the add-school dialog
// with a picked logo and the disable question are written there, light and dark, at 1280×720
// and 800×720.
#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/dialogs.h"
#include "screens/console/super_admin_screen.h"
#include "screens/sample_session.h"
#include "screens/screen_fixture.h"
#include "services/school_api_service.h"
#include "splash_gate.h"
#include "support/api_outcome.h"
#include "support/environment.h"
#include "support/sample_backend_client.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/loading_page.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

class ConsoleDemoTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_sample;
    ScreenFixture f;

    SuperAdminScreen *screen() const
    {
        return f.navigator ? f.navigator->findChild<SuperAdminScreen *>(QStringLiteral("superAdminScreen")) : nullptr;
    }

    static bool settled(LoadingPage *page)
    {
        return !page->isLoading() && (page->state() == LoadingPage::State::content || page->state() == LoadingPage::State::empty);
    }

    bool waitForLoads() const
    {
        return QTest::qWaitFor([this] { return screen() && settled(screen()->schoolsPage()) && settled(screen()->requestsPage()); },
                               15000);
    }

    SuperAdminScreen *openConsole(QSize size = QSize(1280, 720))
    {
        if (!signInToSample(f, m_sample, QStringLiteral("superadmin@quillbury.example"), QStringLiteral("Super@123")))
            return nullptr;
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/super-admin"), [auth] { return new SuperAdminScreen(*auth); }, size) || !waitForLoads())
            return nullptr;
        return screen();
    }

    static QString textOf(QWidget *widget)
    {
        if (auto *label = qobject_cast<QLabel *>(widget))
            return label->text();
        if (auto *label = qobject_cast<ElidedLabel *>(widget))
            return label->text();
        return {};
    }

    QWidget *cardOf(const QString &name, const QString &label) const
    {
        for (QWidget *title : screen()->findChildren<QWidget *>(label))
            if (textOf(title) == name)
                for (QWidget *up = title; up; up = up->parentWidget())
                    if (up->objectName().startsWith(QStringLiteral("schoolCard")) || up->objectName().startsWith(QStringLiteral("requestCard")))
                        return up;
        return nullptr;
    }

    void reload()
    {
        screen()->refreshAction()->trigger();
        QVERIFY(QTest::qWaitFor([this] { return !screen()->schoolsPage()->isLoading() && !screen()->requestsPage()->isLoading(); }, 15000));
    }

    static void applyTheme(bool dark)
    {
        ThemeProvider::setDarkFlag(dark);
        const QColor seed = QColor::fromRgba(0xFF2563EB);
        const AppThemeData theme = dark ? AppTheme::buildDark(seed) : AppTheme::buildLight(seed);
        qApp->setPalette(theme.toPalette());
        qApp->setStyleSheet(theme.styleSheet());
    }

    void shoot(const QString &name)
    {
        const QString dir = qEnvironmentVariable("QB_SCREENSHOTS");
        QDir().mkpath(dir);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QWidget *window = f.navigator->window();
        const QString suffix = QStringLiteral("_%1x%2").arg(window->width()).arg(window->height())
                               + (ThemeProvider::isDark() ? QStringLiteral("_dark") : QStringLiteral("_light"));
        window->grab().save(QDir(dir).filePath(name + suffix + QStringLiteral(".png")));
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_sample.start({}, &error), qPrintable(error));
    }
    void init() { Dialogs::reset(); }
    void cleanup()
    {
        applyTheme(false);
        f.tearDown();
    }

    void startOpensTheConsole()
    {
        QVERIFY(openConsole());
        QCOMPARE(routeOfSplashScreen(decideSplashScreen(SplashGate::inputsOf(*f.auth), SplashFlags{true, true, true, true})),
                 QStringLiteral("/super-admin"));
        QVERIFY(screen()->schools().size() >= 2);
        QVERIFY(cardOf(QStringLiteral("Riverside Convent School"), QStringLiteral("schoolName"))
                    ->findChild<QLabel *>(QStringLiteral("disabledBadge")));
    }

    void registeredSchoolIsApproved()
    {
        QVERIFY(openConsole());
        // The sign-in page's registration form sends the request through the backend client.
        SchoolApiService registration;
        Json form = Json::object();
        form["school_name"] = "Cedar Grove School";
        form["city"] = "Nashik";
        form["admin_name"] = "Rahul Deshmukh";
        form["email"] = "rahul@cedargrove.example";
        form["phone"] = "9855566677";
        form["password"] = "Cedar@1234";
        form["password_confirmation"] = "Cedar@1234";
        QVERIFY(outcomeOf(registration.submitSchoolRequest(form)).ok());

        reload();
        QTabBar *tabs = screen()->tabs();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QWidget *card = cardOf(QStringLiteral("Cedar Grove School"), QStringLiteral("requestSchool"));
        QVERIFY(card);
        QCOMPARE(card->findChild<QLabel *>(QStringLiteral("requestStatus"))->text(), QStringLiteral("Pending"));
        QVERIFY(m_sample.signIn(QStringLiteral("rahul@cedargrove.example"), QStringLiteral("Cedar@1234")).isEmpty());
        click(card->findChild<QPushButton *>(QStringLiteral("approveRequest")));
        QTRY_COMPARE(currentToastText(), QStringLiteral("School approved and created"));
        QVERIFY(waitForLoads());
        QTRY_VERIFY(cardOf(QStringLiteral("Cedar Grove School"), QStringLiteral("schoolName")));
        QWidget *decided = cardOf(QStringLiteral("Cedar Grove School"), QStringLiteral("requestSchool"));
        QCOMPARE(decided->findChild<QLabel *>(QStringLiteral("requestStatus"))->text(), QStringLiteral("Approved"));
        QVERIFY(!m_sample.signIn(QStringLiteral("rahul@cedargrove.example"), QStringLiteral("Cedar@1234")).isEmpty());
    }

    void riversideIsEnabled()
    {
        QVERIFY(openConsole());
        QWidget *card = cardOf(QStringLiteral("Riverside Convent School"), QStringLiteral("schoolName"));
        QVERIFY(card);
        Dialogs::preload(Dialogs::Answer::yes());
        click(card->findChild<QPushButton *>(QStringLiteral("schoolToggle")));
        QTRY_COMPARE(currentToastText(), QStringLiteral("School enabled successfully"));
        QVERIFY(waitForLoads());
        QTRY_VERIFY(!cardOf(QStringLiteral("Riverside Convent School"), QStringLiteral("schoolName"))
                         ->findChild<QLabel *>(QStringLiteral("disabledBadge")));
        // The demo admin of Riverside signs in through the session holder, which refuses the
        // accounts of a disabled school.
        AuthProvider riverside;
        QVERIFY(QTest::qWaitFor([&riverside] { return !riverside.isLoading(); }, 10000));
        QCOMPARE(failureOf(riverside.login(QStringLiteral("admin@riverside.example"), QStringLiteral("Riverside@123"))),
                 QStringLiteral("ok"));
        QVERIFY(riverside.user());
        awaitTask(riverside.logout());
    }

    void screenshots()
    {
        if (qEnvironmentVariableIsEmpty("QB_SCREENSHOTS"))
            QSKIP("QB_SCREENSHOTS names no folder");
        QTemporaryDir dir;
        const QString logo = QDir(dir.path()).filePath(QStringLiteral("maple-crest.png"));
        QImage crest(256, 256, QImage::Format_RGB32);
        crest.fill(QColor(0x16, 0x65, 0x34));
        QVERIFY(crest.save(logo));
        for (const QSize size : {QSize(1280, 720), QSize(800, 720)}) {
            for (const bool dark : {false, true}) {
                applyTheme(dark);
                QVERIFY(openConsole(size));
                // Riverside disabled again for the picture.
                if (!cardOf(QStringLiteral("Riverside Convent School"), QStringLiteral("schoolName"))->findChild<QLabel *>(QStringLiteral("disabledBadge"))) {
                    QCOMPARE(m_sample.call("POST", QStringLiteral("/super-admin/schools/2/disable"), nullptr, *f.auth->accessToken()).status, 200);
                    reload();
                }
                shoot(QStringLiteral("console_schools"));
                click(cardOf(QStringLiteral("Greenfield Public School"), QStringLiteral("schoolName"))->findChild<QPushButton *>(QStringLiteral("schoolToggle")));
                QTRY_VERIFY(f.navigator->findChild<QWidget *>(QStringLiteral("dialogOk")));
                shoot(QStringLiteral("console_disable_question"));
                click(f.navigator->findChild<QPushButton *>(QStringLiteral("dialogCancel")));
                QTRY_VERIFY(!f.navigator->findChild<QWidget *>(QStringLiteral("dialogOk")));

                click(screen()->findChild<QPushButton *>(QStringLiteral("addSchoolButton")));
                QTRY_VERIFY(f.navigator->findChild<QLineEdit *>(QStringLiteral("addSchoolName")));
                typeInto(f.navigator->findChild<QLineEdit *>(QStringLiteral("addSchoolName")), QStringLiteral("Maple Leaf School"));
                Dialogs::preload(Dialogs::Answer::file(logo));
                click(f.navigator->findChild<QPushButton *>(QStringLiteral("addSchoolLogo")));
                QTRY_COMPARE(f.navigator->findChild<QPushButton *>(QStringLiteral("addSchoolLogo"))->text(), QStringLiteral("maple-crest.png"));
                shoot(QStringLiteral("console_add_school"));
                click(f.navigator->findChild<QPushButton *>(QStringLiteral("addSchoolCancel")));
                QTRY_VERIFY(!f.navigator->findChild<QLineEdit *>(QStringLiteral("addSchoolName")));

                QTabBar *tabs = screen()->tabs();
                QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
                shoot(QStringLiteral("console_requests"));
                f.tearDown();
            }
        }
    }
};

QB_TEST_MAIN(ConsoleDemoTest)
#include "test_console_demo.moc"
