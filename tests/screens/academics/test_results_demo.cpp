// The results screens tried as a new user would, against the sample backend: the demo parent
// pages through the child's results and opens a result file; the demo teacher drills down from
// the classes to one student.
#include "screens/academics/day_pagers.h"
#include "screens/academics/results_date_view.h"
#include "screens/academics/results_screen.h"
#include "screens/academics/results_test_views.h"
#include "screens/academics/results_tiles.h"
#include "screens/sample_session.h"
#include "screens/screen_fixture.h"
#include "services/api_config.h"
#include "support/sample_backend_client.h"

#include <QComboBox>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

// Both tests share one sample backend, started once in initTestCase, while the screen fixture f is
// torn down after each test. A test signs in and opens the page through openAs, then reads what is
// on screen through results and pager(), which look widgets up afresh. Loading and page changes
// finish later, so steps that depend on them wait with QTRY.
class ResultsDemoTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_sample;
    QTemporaryDir m_home;
    QByteArray m_oldHome;
    ScreenFixture f;

    // Gives null when sign-in fails, the route does not open or the current page is another type.
    // It cannot use QVERIFY itself, since that macro returns without a value, so the callers check
    // the pointer.
    ResultsScreen *openAs(const QString &email, const QString &password, ResultsScreenMode mode)
    {
        if (!signInToSample(f, m_sample, email, password, SampleClock::fixed))
            return nullptr;
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/results"), [auth, mode] { return new ResultsScreen(*auth, mode); }))
            return nullptr;
        return qobject_cast<ResultsScreen *>(f.navigator->currentPage());
    }

    // Must stay below f: members are initialised in declaration order, and this one is built from
    // f.
    ResultsView results{f};
    // Null while there is no view or no pager in it yet, so it can be polled inside QTRY while a
    // page loads.
    DatePager *pager() const
    {
        QWidget *view = results.view();
        return view ? view->findChild<DatePager *>(QStringLiteral("resultsPager")) : nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_oldHome = qgetenv("HOME");
        // Set before the backend starts and any screen opens, so that paths resolved through HOME
        // during the tests land in the temporary directory.
        qputenv("HOME", QFile::encodeName(m_home.path()));
        QString error;
        QVERIFY2(m_sample.start({}, &error), qPrintable(error));
    }
    void cleanupTestCase()
    {
        qputenv("HOME", m_oldHome);
        ApiConfig::setOverride({}, {});
    }
    // Runs even when a QVERIFY left the test early, so the next openAs does not meet the previous
    // test's screen.
    void cleanup() { f.tearDown(); }

    void parentPagesAndOpensAResultFile()
    {
        ResultsScreen *screen = openAs(QStringLiteral("rajesh.sharma@greenfield.example"), QStringLiteral("Parent@123"), ResultsScreenMode::exam);
        QVERIFY(screen);
        QVERIFY(!screen->isStaffView());
        QTRY_VERIFY_WITH_TIMEOUT(pager(), 15000);
        // Back through the posted dates until a result file shows, then open it.
        QPushButton *open = nullptr;
        QStringList seen;
        // Tries at most ten dates. If the third has the file, seen holds three titles after two
        // clicks; if none has, open stays null and the check below prints the titles tried.
        for (int step = 0; step < 10 && !open; ++step) {
            seen << pager()->title();
            if (auto cards = results.shown<ResultAttachmentCard>(); !cards.isEmpty()) {
                open = cards.first()->openButton();
                break;
            }
            auto *chooser = results.view()->findChild<QComboBox *>(QStringLiteral("resultsRecordChooser"));
            QVERIFY(chooser);
            QVERIFY(!results.shown<ResultScoreCard>().isEmpty());
            // The title is kept from before the click because only its change shows that the
            // earlier date has arrived.
            const QString before = pager()->title();
            QTest::mouseClick(pager()->previousButton(), Qt::LeftButton);
            QTRY_VERIFY(pager() && pager()->title() != before);
        }
        QVERIFY2(open, qPrintable(seen.join(QStringLiteral(", "))));
        // Two titles mean that the pager was really used: the first date showed no file.
        QVERIFY(seen.size() >= 2);
        QVERIFY(!results.shown<ResultAttachmentDetails>().isEmpty());
        open->click();
        QTRY_VERIFY_WITH_TIMEOUT(!f.fake.fileOpener->opened.isEmpty(), 15000);
        QVERIFY(f.fake.fileOpener->opened.last().endsWith(QStringLiteral(".pdf")));
        // A missing file also has size 0 here, so this proves that the recorded path exists and
        // has content.
        QVERIFY(QFileInfo(f.fake.fileOpener->opened.last()).size() > 0);
    }

    void teacherDrillsDownToOneStudent()
    {
        ResultsScreen *screen = openAs(QStringLiteral("priya.verma@greenfield.example"), QStringLiteral("Teacher@123"), ResultsScreenMode::classTest);
        QVERIFY(screen);
        QVERIFY(screen->isStaffView());
        QTRY_VERIFY_WITH_TIMEOUT(results.tile(QStringLiteral("Class 5 - A")), 15000);
        // Checked only after the other class has appeared, as an absent tile proves nothing while
        // the list is still loading.
        QVERIFY(!results.tile(QStringLiteral("Class 2 - B"))); // Rohit Kulkarni's class
        QTest::mouseClick(results.tile(QStringLiteral("Class 5 - A")), Qt::LeftButton, {}, QPoint(10, 10));
        QTRY_VERIFY(results.tile(QStringLiteral("Aarav Sharma")));
        QVERIFY(!results.shown<ClassAverageCard>().isEmpty());
        QTest::mouseClick(results.tile(QStringLiteral("Aarav Sharma")), Qt::LeftButton, {}, QPoint(10, 10));
        QTRY_VERIFY(!results.shown<ExamResultSummaryCard>().isEmpty());
        QCOMPARE(results.shown<StaffBreadcrumb>().first()->title(), QStringLiteral("Aarav Sharma"));
        // Accepts "17/20 - A+" but not "17/25 - A" or "17/20 - D".
        static const QRegularExpression summary(QStringLiteral(R"(^\d+/20 - (A\+|A|B\+|B|C)$)"));
        QVERIFY2(summary.match(results.shown<ExamResultSummaryCard>().first()->summaryLine()).hasMatch(),
                 qPrintable(results.shown<ExamResultSummaryCard>().first()->summaryLine()));
        QVERIFY(pager()->countLine().endsWith(QStringLiteral("result")) || pager()->countLine().endsWith(QStringLiteral("results")));
        QCOMPARE(results.shown<ExamResultSummaryCard>().first()->subjectLines().size(), 1);
    }
};

QTEST_MAIN(ResultsDemoTest)
#include "test_results_demo.moc"
