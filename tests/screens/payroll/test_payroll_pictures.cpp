// The payroll screen as it is drawn at 1280×720, light and dark: the dashboard, a batch open
// for editing with a slip expanded, a processed batch, the batch wizard and the salary setup.
// The badge of a processed batch is checked to be green; with QB_SCREENSHOT_DIR set, each
// picture is also written there.
#include "screens/screen_fixture.h"
#include "support/pictures.h"

#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "screens/payroll/payroll_batch_view.h"
#include "screens/payroll/payroll_screen.h"
#include "screens/payroll/payroll_structures.h"
#include "screens/payroll/payroll_wizard.h"

#include <QDir>
#include <QPushButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

// Feeds the payroll screen canned JSON, brings it into one of five views in either theme and grabs
// the result as an image. For each table row init() registers the replies, the test applies the
// theme, signs in, opens the screen and moves it to the view, and picture() takes the grab. The
// batch reply is built from a member when the request comes in, which lets a single row change the
// status beforehand. The literals below must be valid JSON, since the parse result is dereferenced
// at once.
Json parsed(const char *text)
{
    return *parseJson(std::string_view(text));
}

// Each full row adds up: Priya Verma has 42000 + 8400 + 1600 − 5040 − 200 = 46760 net. The others
// cover an empty list, a basic salary with decimals and, last, a record with nothing but a staff
// id, so that missing keys are drawn too.
const char *const kStructures = R"([
 {"staff_id":102,"staff_name":"Priya Verma","role":"teacher","basic_salary":42000,"allowances":[{"name":"HRA","amount":8400},{"name":"Travel","amount":1600}],"deductions":[{"name":"PF","amount":5040},{"name":"Professional Tax","amount":200}],"net_salary":46760},
 {"staff_id":109,"staff_name":"Rohit Kulkarni","role":"teacher","basic_salary":40000,"allowances":[{"name":"HRA","amount":8000}],"deductions":[{"name":"PF","amount":4800}],"net_salary":43200},
 {"staff_id":104,"staff_name":"Kavita Joshi","role":"receptionist","basic_salary":24000,"allowances":[],"deductions":[{"name":"PF","amount":2880}],"net_salary":21120},
 {"staff_id":105,"staff_name":"Amit Agarwal","role":"accountant","basic_salary":45000.5,"allowances":[{"name":"HRA","amount":9000}],"deductions":[],"net_salary":54000.5},
 {"staff_id":108}])";

// Six rows stand for a total of 25 on three pages, so the pager has somewhere to go. Batch 22 has
// no status and batch 20 no totals, which puts the fallbacks for absent keys into the picture.
const char *const kPage = R"({"current_page":1,"last_page":3,"total":25,"data":[
 {"id":25,"salary_month":"2026-11","document_no":"PAY-202611-25","status":"unpaid","total_gross":248650,"total_net":221400.5},
 {"id":24,"salary_month":"2026-10","document_no":"PAY-202610-24","status":"paid","total_gross":247100,"total_net":220950},
 {"id":23,"salary_month":"2026-09","document_no":"PAY-202609-23","status":"processed","total_gross":246900,"total_net":220100},
 {"id":22,"salary_month":"2026-08","document_no":"PAY-202608-22","total_gross":190000,"total_net":171000},
 {"id":21,"salary_month":"2026-07","document_no":"PAY-202607-21","status":"processed","total_gross":245000,"total_net":219800},
 {"id":20,"salary_month":"2026-06","document_no":"PAY-202606-20","status":"processed"}]})";

// Gross is basic pay less one thirtieth per LWP day, plus allowances: 42000 − 1400 + 10000 =
// 50600, and less 5240 of deductions 45360 net. The batch totals repeat those of row 25 in kPage
// and are not the sum of these four slips. The last slip lacks a name, lists and results.
const char *const kBatch = R"({"id":25,"salary_month":"2026-11","document_no":"PAY-202611-25","status":"unpaid","total_gross":248650,"total_net":221400.5,"slips":[
 {"id":251,"staff_name":"Priya Verma","basic_pay":42000,"lwp_days":1,"allowances":[{"name":"HRA","amount":8400},{"name":"Travel","amount":1600}],"deductions":[{"name":"PF","amount":5040},{"name":"Professional Tax","amount":200}],"gross_pay":50600,"net_pay":45360},
 {"id":252,"staff_name":"Rohit Kulkarni","basic_pay":40000,"lwp_days":0,"allowances":[{"name":"HRA","amount":8000}],"deductions":[{"name":"PF","amount":4800}],"gross_pay":48000,"net_pay":43200},
 {"id":253,"staff_name":"Kavita Joshi","basic_pay":24000,"lwp_days":2,"allowances":[],"deductions":[{"name":"PF","amount":2880}],"gross_pay":22400,"net_pay":19520},
 {"id":254,"basic_pay":0}]})";

} // namespace

class TestPayrollPictures : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    // Owned here so that the theme lasts as long as the screen drawn with it.
    std::unique_ptr<ThemeProvider> theme;
    // The batch served for id 25. A test may alter it until the screen asks for it.
    Json m_batch;

    void applyTheme(bool dark) { theme = applyTestTheme(dark); }

    // Pending events are handled first so that outstanding layout and paint work is in the grab.
    // The file is named after the row's tag, for example payroll-batch-dark.png, so tags must stay
    // unique and usable as file names.
    QImage picture()
    {
        QCoreApplication::processEvents();
        const QImage image = f.navigator->grab().toImage();
        savePicture(image, QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".png"));
        return image;
    }

private slots:
    // Runs before each table row. Parsing kBatch afresh undoes the "processed" status that a
    // locked row writes into m_batch.
    void init()
    {
        f.setUp();
        m_batch = parsed(kBatch);
        f.backend->on("GET", QStringLiteral("/api/payroll/structures"), CannedReply::json(envelope(parsed(kStructures))));
        f.backend->on("GET", QStringLiteral("/api/payroll/batches"), CannedReply::json(envelope(parsed(kPage))));
        // Answers through a callback and not with a fixed reply, so the status set after init() is
        // the one the screen receives.
        f.backend->on("GET", QStringLiteral("/api/payroll/batches/25"),
                      [this](const RecordedRequest &) { return CannedReply::json(envelope(m_batch)); });
    }
    // The screen goes first, while its theme still exists; only then are the theme object and the
    // test theme released.
    void cleanup()
    {
        f.tearDown();
        theme.reset();
        resetTestTheme();
    }

    // Five views in two themes give ten rows. The view names also decide the branch taken in the
    // test, so a renamed view has to be changed in both places.
    void payrollAsDrawn_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<bool>("dark");
        for (const char *view : {"payroll-dashboard", "payroll-batch", "payroll-batch-locked", "payroll-wizard", "payroll-salary-setup"}) {
            for (bool dark : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1-%2").arg(QLatin1String(view), dark ? "dark" : "light")))
                    << QString::fromLatin1(view) << dark;
        }
    }
    void payrollAsDrawn()
    {
        QFETCH(QString, view);
        QFETCH(bool, dark);
        // Applied before the screen is built, so its widgets are created under the right theme
        // from the start.
        applyTheme(dark);
        // Has to happen before the batch is opened below, since that request reads m_batch.
        if (view == u"payroll-batch-locked")
            m_batch["status"] = "processed";
        f.auth = f.signedIn(nullptr, false, backendUser("accountant"));
        // The factory fills this local by reference, so the page must have been built by the time
        // open() returns; the next line dereferences it.
        QPointer<PayrollManagementScreen> page;
        QVERIFY(f.open(QStringLiteral("/payroll"), [this, &page] { return page = new PayrollManagementScreen(*f.auth); }));
        PayrollManagementScreenV2 *screen = page->screen();
        QTRY_VERIFY(!screen->isLoading() && !screen->structuresPending());
        // The prefix covers both the editable and the locked batch. The dashboard view matches no
        // branch and is pictured just as it loaded.
        if (view.startsWith(QStringLiteral("payroll-batch"))) {
            screen->openBatch(QStringLiteral("25"));
            QTRY_VERIFY(!screen->batchPending() && f.find<QWidget>(QStringLiteral("slipCard_0")));
            // Clicking the header expands the first slip; cards are numbered from 0.
            click(f.find<QWidget>(QStringLiteral("slipCard_0"))->findChild<QPushButton *>(QStringLiteral("slipHeader")));
        } else if (view == u"payroll-wizard") {
            screen->showCreateWizard();
            QTRY_VERIFY(f.find<PayrollWizard>(QStringLiteral("payrollWizard")));
        } else if (view == u"payroll-salary-setup") {
            screen->showStaffSalarySetup();
            QTRY_VERIFY(f.find<SalarySetupDialog>(QStringLiteral("salarySetupDialog")));
        }
        const QImage image = picture();
        QVERIFY(!image.isNull());
        if (view == u"payroll-batch-locked") {
            // The badge's word is drawn in green.
            auto *badge = f.find<PayrollStatusBadge>(QStringLiteral("statusBadge"));
            QVERIFY(badge);
            // Only the badge is grabbed, so green used elsewhere on the screen cannot satisfy the
            // check.
            const QImage pill = badge->grab().toImage();
            bool green = false;
            const QColor expected = Palette::success.pick(dark);
            // One exact match is enough and ends both loops. Smoothed letter edges blend with the
            // background, so only fully covered pixels carry the pure colour. rgb() reports opaque
            // alpha on both sides, which leaves just the colour to compare.
            for (int y = 0; y < pill.height() && !green; ++y)
                for (int x = 0; x < pill.width() && !green; ++x)
                    green = pill.pixelColor(x, y).rgb() == expected.rgb();
            QVERIFY(green);
        }
    }
};

// Grabbing widgets needs the full widget application that this macro creates.
QTEST_MAIN(TestPayrollPictures)
#include "test_payroll_pictures.moc"
