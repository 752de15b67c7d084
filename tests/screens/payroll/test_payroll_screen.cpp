// The payroll screen driven as a user would, against the loopback backend: the list request
// and its paging, a search overtaking a pending page, a failed further page, who sees the
// management buttons, the slip editor's save, the wizard, the structure dialog, "Process &
// Lock", the imports and the exports with their snack bars.
#include "screens/screen_fixture.h"

#include "core/dialogs.h"
#include "screens/payroll/payroll_batch_view.h"
#include "screens/payroll/payroll_screen.h"
#include "screens/payroll/payroll_slip_editor.h"
#include "screens/payroll/payroll_structures.h"
#include "screens/payroll/payroll_wizard.h"
#include "services/api_config.h"
#include "support/multipart_reader.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/figure_card.h"
#include "widgets/form_fields.h"
#include "widgets/record_list_model.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

// Both paths are compared for equality with a recorded request's path, so a request to
// /api/payroll/batches/7 does not count as one to kBatches. Sub-paths are built by appending to
// these two.
const QString kBatches = QStringLiteral("/api/payroll/batches");
const QString kStructures = QStringLiteral("/api/payroll/structures");

// Looks the toast up afresh on each call and gives "" when there is none, so QTRY_COMPARE can poll
// it until the expected message appears.
QString toastText()
{
    QWidget *toast = AppFeedback::currentToast();
    auto *message = toast ? toast->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage")) : nullptr;
    return message ? message->text() : QString();
}

// One row as the list request returns it. The document number is built from the month without its
// dash and the id: 7 and "2024-08" give "PAY-202408-7", which the search tests match on and the
// export test expects in the suggested file name. The dash is removed from a copy, because month
// is const. The totals follow the id, so batch 7 has 7000 gross and 6300 net.
Json batchRow(int id, const QString &month, const char *status = "draft")
{
    return Json{{"id", id},
                {"salary_month", ss(month)},
                {"document_no", ss(QStringLiteral("PAY-%1-%2").arg(QString(month).remove(u'-')).arg(id))},
                {"status", status},
                {"total_gross", 1000 * id},
                {"total_net", 900 * id}};
}

// The gross and net are taken as given and are not worked out from the entries, so a test can tell
// the server's figures from a sum made in the client. The HRA allowance carries an extra "code"
// key, which the save test expects to be sent back untouched.
Json slip(int id, const char *name, double gross, double net)
{
    return Json{{"id", id},
                {"staff_name", name},
                {"basic_pay", 30000},
                {"lwp_days", 1},
                {"allowances", Json::array({Json{{"name", "HRA"}, {"amount", 6000}, {"code", "H"}}})},
                {"deductions", Json::array({Json{{"name", "PF"}, {"amount", 1800}}, Json{{"name", "Tax"}, {"amount", 200}}})},
                {"gross_pay", gross},
                {"net_pay", net}};
}

// A salary structure without entries, so net and basic are both 40000. The staff id is what the
// wizard sends in staff_ids and what the structure dialog posts as staff_id.
Json structure(int staffId, const char *name)
{
    return Json{{"staff_id", staffId}, {"staff_name", name}, {"role", "teacher"}, {"basic_salary", 40000},
                {"allowances", Json::array()}, {"deductions", Json::array()}, {"net_salary", 40000}};
}

// Gives the base address of a port on which nothing listens. Port 0 lets the system pick a free
// one; the number has to be read before close(), and after it a connection to that port is refused
// at once instead of running into a timeout.
QString deadApiBase()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/api").arg(port);
}

} // namespace

// Each test signs a user in, opens /payroll against the loopback backend, works the widgets by
// object name and then checks the labels and the recorded requests. The m_ members are the
// server's state: the handlers set up by serve() read them when a request arrives, so a test can
// change them midway and the next reply follows. init() restores them before each test and each
// data row.
class TestPayrollScreen : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    // Shared by the whole run and not emptied between rows, so a test which checks that a file is
    // absent needs a name of its own.
    QTemporaryDir m_dir;
    std::vector<Json> m_all;   // every batch the server lists
    // The array of structures sent for kStructures. Its order is the order in which the salary
    // setup shows its edit buttons, and the wizard's starting order of staff.
    Json m_structures;
    Json m_batch;              // the reply for one batch
    // Keeps the reply for page 2 back until releaseHeld(), so that a test can act while that page
    // is still pending.
    bool m_holdPageTwo = false;
    // The page that answers with a 500. Pages start at 1, so 0 means that none fails.
    int m_failPage = 0;

    // Registers the three GET replies the screen needs to load. The handlers capture this and not
    // the values, so a PUT handler that edits m_batch also changes what the next reload of batch 7
    // returns. It needs the backend that f.setUp() creates.
    void serve()
    {
        f.backend->on("GET", kStructures, [this](const RecordedRequest &) { return CannedReply::json(envelope(m_structures)); });
        // Acts as the paged list: filter by search first, then cut out ten rows. The status
        // parameter is not looked at, so a status chip gets unfiltered rows back and the narrowing
        // has to happen in the client.
        f.backend->on("GET", kBatches, [this](const RecordedRequest &r) {
            // Has to be present and at least 1, since the slice below starts at index (page - 1) *
            // 10.
            const int page = r.query.queryItemValue(QStringLiteral("page")).toInt();
            const QString search = r.query.queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded);
            std::vector<Json> rows;
            // The match runs on the document number alone, ignoring case, so "PAY-202402" finds
            // batches 1, 13 and 25.
            for (const Json &row : m_all)
                if (search.isEmpty() || json::text(row["document_no"]).contains(search, Qt::CaseInsensitive))
                    rows.push_back(row);
            Json data = Json::array();
            // With 25 rows, page 2 covers indexes 10 to 19 and page 3 covers 20 to 24, as the
            // bound stops at the number of rows. A page past the end gives an empty array.
            for (int i = (page - 1) * 10; i < std::min<int>(rows.size(), page * 10); ++i)
                data.push_back(rows[i]);
            // The last page is the row count divided by ten, rounded up: 25 rows give 34 / 10 = 3.
            // The lower bound of 1 keeps an empty result on a valid page number.
            CannedReply reply = CannedReply::json(envelope(Json{{"current_page", page}, {"data", data},
                                                                {"last_page", std::max<int>(1, (rows.size() + 9) / 10)}, {"total", rows.size()}}));
            if (page == m_failPage)
                reply = CannedReply::json(Json{{"success", false}, {"message", "Server busy"}}, 500);
            // Set last, because the line above may have replaced the whole reply and with it the
            // held flag.
            reply.held = page == 2 && m_holdPageTwo;
            return reply;
        });
        f.backend->on("GET", kBatches + QStringLiteral("/7"), [this](const RecordedRequest &) { return CannedReply::json(envelope(m_batch)); });
    }

    // Found through the navigator on each call, and null when there is no navigator or the current
    // page is not the payroll one. The routed page is a wrapper; the tests talk to the V2 screen
    // inside it.
    PayrollManagementScreenV2 *screen() const
    {
        auto *page = qobject_cast<PayrollManagementScreen *>(f.navigator ? f.navigator->currentPage() : nullptr);
        return page ? page->screen() : nullptr;
    }

    // Signs the user in, opens the route and waits up to ten seconds until both the batch list and
    // the structures have been answered. A null return means that one of these steps failed, so
    // callers wrap it in QVERIFY. A load that ends in an error also counts as finished, which
    // failedFirstLoadShowsPanel relies on.
    PayrollManagementScreenV2 *open(Json user = backendUser("accountant"))
    {
        f.auth = f.signedIn(nullptr, false, user);
        if (!f.open(QStringLiteral("/payroll"), [this] { return new PayrollManagementScreen(*f.auth); }))
            return nullptr;
        PayrollManagementScreenV2 *s = screen();
        if (!QTest::qWaitFor([s] { return !s->isLoading() && !s->structuresPending(); }, 10000))
            return nullptr;
        return s;
    }

    // Counts by method as well as path, since the list GET and the draft POST share one path, as
    // do the structures GET and POST. Each comparison adds 0 or 1.
    int countWith(const QByteArray &method, const QString &path) const
    {
        int n = 0;
        for (const RecordedRequest &r : f.backend->requests())
            n += r.method == method && r.path == path;
        return n;
    }

    // Picks the latest request with this method. The structure save needs it, because reloads by
    // GET to the same path may already follow the POST.
    const RecordedRequest *lastWith(const QByteArray &method, const QString &path) const
    {
        const RecordedRequest *found = nullptr;
        for (const RecordedRequest &r : f.backend->requests())
            if (r.method == method && r.path == path)
                found = &r;
        return found;
    }

    // The card must exist, as the result of find is used directly.
    QString figure(const QString &name) const { return f.find<FigureCard>(name)->value(); }

    // Opens batch 7 from its row on the dashboard and waits for its slips.
    void openBatchSeven()
    {
        // Batch 7 is on the first page of ten, so no further page has to be loaded. A failing
        // QVERIFY in here leaves just this helper, not the test that called it, so callers check
        // QTest::currentTestFailed() before they go on.
        auto *list = f.find<PayrollBatchList>(QStringLiteral("payrollBatchList"));
        QVERIFY(list);
        int row = -1;
        for (int i = 0; i < list->rows()->rowCount(); ++i)
            if (json::text(list->rows()->record(i)["id"]) == u"7")
                row = i;
        QVERIFY(row >= 0);
        // The row is drawn by the list view and is no widget of its own, so the click goes to the
        // viewport at the row's rectangle.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(row).center());
        // The label has to exist before the next line reads its text. The title comes from
        // m_batch, whose month matches that of row 7 in m_all, "2024-08".
        QTRY_VERIFY(f.find<QLabel>(QStringLiteral("batchTitle")));
        QTRY_COMPARE(f.find<QLabel>(QStringLiteral("batchTitle"))->text(), QStringLiteral("Payroll: ") + json::text(m_batch["salary_month"]));
    }

    // The editor's fields are inside the slip's body, so this comes before typing into them. It
    // waits until the body is visible.
    void expandFirstSlip()
    {
        auto *card = f.find<QWidget>(QStringLiteral("slipCard_0"));
        QVERIFY(card);
        click(card->findChild<QPushButton *>(QStringLiteral("slipHeader")));
        QTRY_VERIFY(card->findChild<QWidget *>(QStringLiteral("slipBody"))->isVisible());
    }

    // A label of the first slip's card ("" while the batch reloads).
    QString slipText(const QString &name) const
    {
        auto *card = f.find<QWidget>(QStringLiteral("slipCard_0"));
        auto *label = card ? card->findChild<QLabel *>(name) : nullptr;
        return label ? label->text() : QString();
    }

    // Searched again on each call and null while there is no card, because a reload of the batch
    // can replace the cards. A test that waits across a reload has to check for null first.
    SlipEditor *firstEditor() const
    {
        auto *card = f.find<QWidget>(QStringLiteral("slipCard_0"));
        return card ? card->findChild<SlipEditor *>() : nullptr;
    }

private slots:
    // Runs before each test function and each data row. The backend from setUp() must be there
    // before it is made the API address and before serve() registers on it.
    void init()
    {
        f.setUp();
        f.backend->useAsApi();
        // A minute is far longer than a QTRY wait, so a toast cannot vanish between being shown
        // and being compared.
        AppFeedback::setToastDuration(60000);
        Dialogs::reset();
        AuthProvider::setGuardDelays(0, 0);
        m_all.clear();
        // Builds 25 batches, thus pages of 10, 10 and 5. The month is i % 12 + 1, padded to two
        // digits: 1, 13 and 25 all fall in 2024-02, and 12 falls in 2024-01. Each third batch is
        // processed, so the first ten hold three processed (3, 6, 9) and seven unpaid ones, the 7
        // that the pending card shows.
        for (int i = 1; i <= 25; ++i)
            m_all.push_back(batchRow(i, QStringLiteral("2024-%1").arg((i % 12) + 1, 2, 10, QChar(u'0')), i % 3 == 0 ? "processed" : "unpaid"));
        m_structures = Json::array({structure(11, "Priya Verma"), structure(12, "Rohit Kulkarni"), structure(13, "Anjali Deshpande")});
        // The single batch is a draft, while row 7 in the list says "unpaid"; the batch view tests
        // depend on the draft status from this reply.
        m_batch = batchRow(7, QStringLiteral("2024-08"), "draft");
        m_batch["slips"] = Json::array({slip(71, "Priya Verma", 35000, 33000), slip(72, "Rohit Kulkarni", 30000, 28000)});
        m_holdPageTwo = false;
        m_failPage = 0;
        serve();
    }
    // Also runs after a failed test, so an answer left over in Dialogs does not reach the next
    // one.
    void cleanup()
    {
        f.tearDown();
        Dialogs::reset();
    }

    void listRequest_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QByteArray>("query");
        QTest::newRow("first load") << "" << "" << QByteArray("page=1");
        // The space, plus and ampersand must all be percent-encoded. A bare "&" would end the
        // parameter, and a bare "+" could be read as a space.
        QTest::newRow("search kept untrimmed and encoded") << " Pay+1&" << "" << QByteArray("page=1&search=%20Pay%2B1%26");
        QTest::newRow("status chip") << "" << "paid" << QByteArray("page=1&status=paid");
        QTest::newRow("chip all leaves status out") << "" << "all" << QByteArray("page=1");
    }
    void listRequest()
    {
        QFETCH(QString, search);
        QFETCH(QString, chip);
        QFETCH(QByteArray, query);
        QVERIFY(open());
        // Taken after the first load, so the wait below can end only on a request that the search
        // or the chip caused. The "all" chip must therefore send a new request too, even though
        // its query equals that of the first load.
        const int before = countWith("GET", kBatches);
        if (!search.isEmpty()) {
            screen()->setSearchText(search);
        } else if (!chip.isEmpty()) {
            click(f.find<QPushButton>(QStringLiteral("statusChip_") + chip));
        }
        if (!search.isEmpty() || !chip.isEmpty())
            QTRY_VERIFY(countWith("GET", kBatches) > before);
        const RecordedRequest *last = f.lastTo(kBatches);
        QVERIFY(last);
        QCOMPARE(last->rawQuery, query);
        QCOMPARE(last->header("cache-control"), QByteArray("no-cache, no-store, max-age=0"));
        QCOMPARE(last->header("pragma"), QByteArray("no-cache"));
    }

    void loadMoreAppendsAndTotalGrows()
    {
        QVERIFY(open());
        QCOMPARE(figure(QStringLiteral("totalBatchesCard")), QStringLiteral("10"));
        QCOMPARE(figure(QStringLiteral("structuresCard")), QStringLiteral("3"));
        // Counts the unpaid rows among the ten loaded: 1, 2, 4, 5, 7, 8 and 10.
        QCOMPARE(figure(QStringLiteral("pendingCard")), QStringLiteral("7"));
        // Both numbers speak of the rows loaded so far; the server's total of 25 does not appear
        // here.
        QCOMPARE(f.find<QLabel>(QStringLiteral("recentHeading"))->text(), QStringLiteral("Recent Payrolls - Showing 10 of 10 payrolls"));
        click(f.find<QPushButton>(QStringLiteral("loadMoreButton")));
        QTRY_COMPARE(figure(QStringLiteral("totalBatchesCard")), QStringLiteral("20"));
        click(f.find<QPushButton>(QStringLiteral("loadMoreButton")));
        QTRY_COMPARE(figure(QStringLiteral("totalBatchesCard")), QStringLiteral("25"));
        QCOMPARE(screen()->currentPage(), 3);
        // Page 3 equals the last_page of the reply, so there is nothing further to ask for and the
        // button is hidden.
        QTRY_VERIFY(!f.find<QPushButton>(QStringLiteral("loadMoreButton"))->isVisible());
        QCOMPARE(f.lastTo(kBatches)->rawQuery, QByteArray("page=3"));
        // The chips filter what is loaded on the client too; the total ignores them.
        click(f.find<QPushButton>(QStringLiteral("statusChip_processed")));
        QTRY_VERIFY(!screen()->isLoading());
        // The chip starts again at page 1, and the server ignores the status, so ten rows arrive.
        // Three of them are processed, yet the card says 10 and not 3.
        QCOMPARE(figure(QStringLiteral("totalBatchesCard")), QStringLiteral("10"));
    }

    void searchWhileFurtherPagePending()
    {
        m_holdPageTwo = true;
        QVERIFY(open());
        click(f.find<QPushButton>(QStringLiteral("loadMoreButton")));
        // Typing must wait until the request for page 2 has reached the server, or there would be
        // no pending page to overtake.
        QTRY_VERIFY(f.lastTo(kBatches)->rawQuery == "page=2");
        QVERIFY(screen()->isLoadingMore());
        // A search now supersedes the pending page: the old page 2 is never appended.
        typeInto(f.field(QStringLiteral("payrollSearchField")), QStringLiteral("PAY-202402"));
        QTRY_VERIFY(!screen()->isLoading());
        const std::vector<Json> found = screen()->batches();
        // At least one released reply proves that page 2 was really still pending while the search
        // ran.
        QVERIFY(f.backend->releaseHeld() >= 1);
        const int requests = f.backend->count();
        screen()->refresh(); // a barrier: its replies come after the released page
        // The growing request count comes first in the condition, since the loading flags alone
        // could still be down from before the refresh.
        QTRY_VERIFY(f.backend->count() > requests && !screen()->isLoading() && !screen()->structuresPending());
        QCOMPARE(screen()->batches().size(), found.size());
        // The released page would bring rows such as PAY-202412-11, which fail this prefix check.
        // The size check above also catches rows that happen to match, such as batch 13.
        for (const Json &row : screen()->batches())
            QVERIFY(json::text(row["document_no"]).startsWith(QStringLiteral("PAY-202402")));
        // The overtaken page must not leave its flag set, or the screen would go on showing a
        // further page as loading.
        QVERIFY(!screen()->isLoadingMore());
    }

    void failedFurtherPageKeepsList()
    {
        m_failPage = 2;
        QVERIFY(open());
        click(f.find<QPushButton>(QStringLiteral("loadMoreButton")));
        QTRY_VERIFY(!screen()->isLoadingMore() && f.lastTo(kBatches)->rawQuery == "page=2");
        // The ten rows of page 1 stay, and the button below stays visible so the user can try
        // again. The failure panel is kept for a failed first load.
        QCOMPARE(screen()->batches().size(), 10u);
        QCOMPARE(screen()->face(), payroll::DashboardFace::dashboard);
        QTRY_VERIFY(f.find<QPushButton>(QStringLiteral("loadMoreButton"))->isVisible());
        QVERIFY(!f.find<QWidget>(QStringLiteral("payrollsFailure")));
    }

    void failedFirstLoadShowsPanel()
    {
        m_failPage = 1;
        QVERIFY(open());
        QTRY_VERIFY(f.find<QWidget>(QStringLiteral("payrollsFailure")));
        QVERIFY(f.find<QLabel>(QStringLiteral("payrollsFailure")) == nullptr);
        // The handler reads this when the request arrives, so it must be cleared before the
        // panel's button asks for page 1 again.
        m_failPage = 0;
        click(f.find<QWidget>(QStringLiteral("payrollsFailure"))->findChild<QPushButton *>());
        QTRY_COMPARE(figure(QStringLiteral("totalBatchesCard")), QStringLiteral("10"));
    }

    // An accountant manages by role alone, without the capability; a receptionist needs
    // can_access_payroll.
    void whoManages_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("capability");
        QTest::addColumn<bool>("manages");
        QTest::newRow("accountant") << "accountant" << false << true;
        QTest::newRow("receptionist") << "receptionist" << false << false;
        QTest::newRow("receptionist with payroll") << "receptionist" << true << true;
    }
    void whoManages()
    {
        QFETCH(QString, role);
        QFETCH(bool, capability);
        QFETCH(bool, manages);
        Json user = backendUser(role.toLatin1().constData());
        user["can_access_payroll"] = capability;
        QVERIFY(open(user));
        // For users who may not manage, the buttons must not exist at all; finding them disabled
        // would fail the comparison.
        for (const char *name : {"salarySetupButton", "exportStructuresButton", "importStructuresButton", "newPayrollButton"})
            QCOMPARE(f.find<QPushButton>(QString::fromLatin1(name)) != nullptr, manages);
        openBatchSeven();
        if (QTest::currentTestFailed())
            return;
        for (const char *name : {"exportBatchButton", "importBatchButton", "processBatchButton"})
            QCOMPARE(f.find<QPushButton>(QString::fromLatin1(name)) != nullptr, manages);
        QCOMPARE(f.find<QLabel>(QStringLiteral("batchHintBox")) != nullptr, manages);
        expandFirstSlip();
        SlipEditor *editor = firstEditor();
        // The batch is a draft, so a lock seen here comes from the user's rights and not from the
        // status. The basic pay field still exists for readers but is disabled, whereas the save,
        // delete and add buttons are left out.
        QCOMPARE(editor->isLocked(), !manages);
        QCOMPARE(editor->findChild<QLineEdit *>(QStringLiteral("basicPayField"))->isEnabled(), manages);
        QCOMPARE(editor->findChild<QPushButton *>(QStringLiteral("saveSlipButton")) != nullptr, manages);
        QCOMPARE(editor->findChild<QToolButton *>(QStringLiteral("deleteEntryButton")) != nullptr, manages);
        QCOMPARE(editor->findChild<QPushButton *>(QStringLiteral("addAllowanceButton")) != nullptr, manages);
        // Back to the dashboard as it was.
        click(f.find<QToolButton>(QStringLiteral("batchBackButton")));
        QTRY_VERIFY(f.find<QLineEdit>(QStringLiteral("payrollSearchField"))->isVisible());
    }

    void slipSaveShowsRecomputedPay()
    {
        QVERIFY(open());
        openBatchSeven();
        if (QTest::currentTestFailed())
            return;
        expandFirstSlip();
        SlipEditor *editor = firstEditor();
        typeInto(editor->findChild<QLineEdit *>(QStringLiteral("basicPayField")), QStringLiteral("32000"));
        // Add an allowance through its dialog; a non-number amount is refused in the dialog.
        click(editor->findChild<QPushButton *>(QStringLiteral("addAllowanceButton")));
        QTRY_VERIFY(f.find<QLineEdit>(QStringLiteral("entryNameField")));
        typeInto(f.field(QStringLiteral("entryNameField")), QStringLiteral("Bonus"));
        typeInto(f.field(QStringLiteral("entryAmountField")), QStringLiteral("12x"));
        click(f.find<QPushButton>(QStringLiteral("entryAdd")));
        // The refused amount leaves the dialog open with the name still filled in, so correcting
        // the amount is enough for the second try.
        QTRY_COMPARE(f.find<QLabel>(QStringLiteral("entryAmountFieldError"))->text(), QStringLiteral("Amount must be a number"));
        typeInto(f.field(QStringLiteral("entryAmountField")), QStringLiteral("1500"));
        click(f.find<QPushButton>(QStringLiteral("entryAdd")));
        QTRY_VERIFY(!f.find<QWidget>(QStringLiteral("addEntryDialog")));
        // HRA from the server and the new Bonus. So far this is a change in the editor; the server
        // hears of it with the save.
        QTRY_COMPARE(editor->findChildren<QWidget *>(QStringLiteral("allowanceRow")).size(), 2);
        // Delete the first deduction.
        QWidget *deduction = nullptr;
        // value(0) gives null for an empty list, so the wait retries instead of reading past the
        // end. The outer parentheses mark the assignment as intended.
        QTRY_VERIFY((deduction = editor->findChildren<QWidget *>(QStringLiteral("deductionRow")).value(0)));
        click(deduction->findChild<QToolButton *>(QStringLiteral("deleteEntryButton")));
        QTRY_COMPARE(editor->findChildren<QWidget *>(QStringLiteral("deductionRow")).size(), 1);

        // Writes the new figures into m_batch as well as into the reply, so the reload of batch 7
        // after the save returns them too. The entries 32000 + 6000 + 1500 - 200 come to 39300, so
        // the half in 39300.5 can only be the server's.
        f.backend->on("PUT", kBatches + QStringLiteral("/7/slips/71"), [this](const RecordedRequest &) {
            m_batch["slips"][0]["gross_pay"] = 39500;
            m_batch["slips"][0]["net_pay"] = 39300.5;
            return CannedReply::json(envelope(m_batch["slips"][0]));
        });
        click(editor->findChild<QPushButton *>(QStringLiteral("saveSlipButton")));
        QTRY_COMPARE(toastText(), QStringLiteral("Slip updated successfully"));
        const RecordedRequest *put = f.lastTo(kBatches + QStringLiteral("/7/slips/71"));
        QVERIFY(put);
        // Compared as text, so key order and number form count. Values typed by the user go out as
        // doubles (32000.0, 1500.0), untouched ones stay whole numbers as received, and HRA keeps
        // its "code". PF is gone, as the first deduction was deleted.
        QCOMPARE(QString::fromStdString(put->json().dump()),
                 QStringLiteral(R"({"basic_pay":32000.0,"lwp_days":1,"allowances":[{"name":"HRA","amount":6000,"code":"H"},{"name":"Bonus","amount":1500.0}],"deductions":[{"name":"Tax","amount":200}]})"));
        // The reloaded batch shows the backend's figures.
        QTRY_COMPARE(slipText(QStringLiteral("slipNet")), QStringLiteral("Net: Rs. 39300.5"));
        QCOMPARE(slipText(QStringLiteral("slipGross")), QStringLiteral("Gross: Rs. 39500"));
    }

    // Each row breaks one field and leaves the other as loaded, so the message can be tied to that
    // field. 2.5 is a valid number but not a whole one.
    void slipRefusalSendsNothing_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("basic pay in letters") << "basicPayField" << "thirty" << "Basic pay must be a number of 0 or more";
        QTest::newRow("fractional LWP days") << "lwpDaysField" << "2.5" << "LWP days must be a whole number of 0 or more";
    }
    void slipRefusalSendsNothing()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QVERIFY(open());
        openBatchSeven();
        if (QTest::currentTestFailed())
            return;
        expandFirstSlip();
        typeInto(firstEditor()->findChild<QLineEdit *>(field), text);
        click(firstEditor()->findChild<QPushButton *>(QStringLiteral("saveSlipButton")));
        QTRY_COMPARE(toastText(), message);
        // Let the traffic come to rest before counting, otherwise a request still on its way would
        // be missed and the count of 0 would prove nothing.
        QVERIFY(f.backend->settle());
        QCOMPARE(countWith("PUT", kBatches + QStringLiteral("/7/slips/71")), 0);
        // The refused text stays in the field for the user to correct and is not put back to the
        // loaded value.
        QCOMPARE(firstEditor()->findChild<QLineEdit *>(field)->text(), text);
        // The keyboard is back in the field the user typed in, not on the button.
        QTRY_VERIFY(firstEditor()->findChild<QLineEdit *>(field)->hasFocus());
    }

    void generateDraftOpensTheReply()
    {
        QVERIFY(open());
        // Batch 40 is not in m_all and serve() has no reply for its own path, so the view can be
        // filled from this POST reply alone.
        Json created = batchRow(40, QStringLiteral("2025-02"));
        created["slips"] = Json::array({slip(401, "Anjali Deshpande", 40000, 40000)});
        f.backend->on("POST", kBatches, CannedReply::json(envelope(created), 201));
        const int structuresBefore = countWith("GET", kStructures);
        click(f.find<QPushButton>(QStringLiteral("newPayrollButton")));
        QTRY_VERIFY(f.find<PayrollWizard>(QStringLiteral("payrollWizard")));
        // The wizard opens on structures fetched afresh, with exactly one request, and not on
        // those from the first load.
        QCOMPARE(countWith("GET", kStructures), structuresBefore + 1);
        // A month that is not YYYY-MM is refused and nothing is sent.
        typeInto(f.field(QStringLiteral("salaryMonthField")), QStringLiteral("2025-13"));
        click(f.find<QPushButton>(QStringLiteral("generateDraftButton")));
        QTRY_VERIFY(toastText().startsWith(QStringLiteral("Enter the salary month")));
        QVERIFY(f.backend->settle());
        QCOMPARE(countWith("POST", kBatches), 0);
        typeInto(f.field(QStringLiteral("salaryMonthField")), QStringLiteral("2025-02"));
        // Untick one, tick it again: it moves to the end.
        auto *check = f.find<QCheckBox>(QStringLiteral("staffCheck_11"));
        // A check box reacts on its box and label, not across its full width. In a wide row the
        // centre can miss both, so the click goes 8 pixels in from the left edge.
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2));
        QTRY_VERIFY(!check->isChecked());
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2));
        QTRY_VERIFY(check->isChecked());
        click(f.find<QPushButton>(QStringLiteral("generateDraftButton")));
        QTRY_VERIFY(!f.find<PayrollWizard>(QStringLiteral("payrollWizard")));
        // All three staff start ticked in the order 11, 12, 13; unticking 11 and ticking it again
        // gives 12, 13, 11. The period runs from the first to the last day of the month, here the
        // 28th, as 2025 is no leap year. lastTo() does not look at the method, so this also needs
        // the POST to be the latest request to that path.
        QCOMPARE(QString::fromStdString(f.lastTo(kBatches)->json().dump()),
                 QStringLiteral(R"({"salary_month":"2025-02","start_date":"2025-02-01","end_date":"2025-02-28","staff_ids":[12,13,11]})"));
        QTRY_COMPARE(f.find<QLabel>(QStringLiteral("batchTitle"))->text(), QStringLiteral("Payroll: 2025-02"));
        QCOMPARE(screen()->openedBatchId().value_or(QStringLiteral("none")), QStringLiteral("40"));
        QVERIFY(f.backend->settle());
        // The slips came with the reply, so opening the new batch must not cost another request.
        QCOMPARE(f.requestsTo(kBatches + QStringLiteral("/40")), 0);
        QVERIFY(f.find<QWidget>(QStringLiteral("slipCard_0")));
    }

    void failedStructuresBeforeWizardShowsFailure()
    {
        QVERIFY(open());
        // Registered after open(), so the first load succeeds and the failure hits the fetch that
        // the wizard button starts.
        f.backend->on("GET", kStructures, CannedReply::json(Json{{"success", false}, {"message", "Structures are down"}}, 500));
        click(f.find<QPushButton>(QStringLiteral("newPayrollButton")));
        QTRY_COMPARE(toastText(), QStringLiteral("Error: Structures are down"));
        QVERIFY(!f.find<PayrollWizard>(QStringLiteral("payrollWizard")));
    }

    void structureSaveClosesBothDialogs()
    {
        QVERIFY(open());
        f.backend->on("POST", kStructures, CannedReply::json(envelope(structure(12, "Rohit Kulkarni"))));
        click(f.find<QPushButton>(QStringLiteral("salarySetupButton")));
        QTRY_VERIFY(f.find<SalarySetupDialog>(QStringLiteral("salarySetupDialog")));
        auto *setup = f.find<SalarySetupDialog>(QStringLiteral("salarySetupDialog"));
        // The second button belongs to staff 12, the second entry of m_structures, which is why
        // the body below carries staff_id 12.
        click(setup->findChildren<QPushButton *>(QStringLiteral("editStructureButton")).value(1));
        QTRY_VERIFY(f.find<StructureDialog>(QStringLiteral("structureDialog")));
        auto *dialog = f.find<StructureDialog>(QStringLiteral("structureDialog"));
        // Looked up below the dialog, as the slip editor uses the same object names for its fields
        // and its save button.
        auto *lwp = dialog->findChild<QLineEdit *>(QStringLiteral("lwpDaysField"));
        QCOMPARE(lwp->text(), QStringLiteral("0"));
        typeInto(lwp, QStringLiteral("4")); // shown, never sent
        typeInto(dialog->findChild<QLineEdit *>(QStringLiteral("basicPayField")), QStringLiteral("41000"));
        // Counted just before the save, so the last wait can end only on reloads that the save
        // caused. Both the structures and the list must be fetched again.
        const int structuresBefore = countWith("GET", kStructures);
        const int pagesBefore = countWith("GET", kBatches);
        click(dialog->findChild<QPushButton *>(QStringLiteral("saveSlipButton")));
        QTRY_COMPARE(toastText(), QStringLiteral("Structure saved"));
        QCOMPARE(QString::fromStdString(lastWith("POST", kStructures)->json().dump()),
                 QStringLiteral(R"({"staff_id":12,"basic_salary":41000.0,"allowances":[],"deductions":[]})"));
        QTRY_VERIFY(!f.find<StructureDialog>(QStringLiteral("structureDialog")));
        QTRY_VERIFY(!f.find<SalarySetupDialog>(QStringLiteral("salarySetupDialog")));
        QTRY_VERIFY(countWith("GET", kStructures) > structuresBefore && countWith("GET", kBatches) > pagesBefore);
    }

    void processLocksTheBatch()
    {
        QVERIFY(open());
        openBatchSeven();
        if (QTest::currentTestFailed())
            return;
        // Changes the stored batch too, so the status is "processed" whether the view uses this
        // reply or loads the batch again.
        f.backend->on("PUT", kBatches + QStringLiteral("/7/process"), [this](const RecordedRequest &) {
            m_batch["status"] = "processed";
            return CannedReply::json(envelope(m_batch));
        });
        click(f.find<QPushButton>(QStringLiteral("processBatchButton")));
        QTRY_COMPARE(toastText(), QStringLiteral("Payroll locked and processed!"));
        // The request is a bare command; the batch is named by the path and the body stays empty.
        QCOMPARE(f.lastTo(kBatches + QStringLiteral("/7/process"))->body, QByteArray());
        QTRY_VERIFY(!f.find<QPushButton>(QStringLiteral("processBatchButton")));
        // The user may manage payroll, so this lock comes from the status. The null check covers
        // the time in which the cards are being rebuilt.
        QTRY_VERIFY(firstEditor() && firstEditor()->isLocked());
        QVERIFY(!f.find<QPushButton>(QStringLiteral("importBatchButton")));
        QVERIFY(!f.find<QLabel>(QStringLiteral("batchHintBox")));
        // Exporting a processed batch is still allowed, unlike importing into it or processing it
        // again.
        QVERIFY(f.find<QPushButton>(QStringLiteral("exportBatchButton")));
        QCOMPARE(f.find<PayrollStatusBadge>(QStringLiteral("statusBadge"))->text(), QStringLiteral("PROCESSED"));
    }

    void pressesWhileProcessingAreIgnored()
    {
        QVERIFY(open());
        openBatchSeven();
        if (QTest::currentTestFailed())
            return;
        // Holding the reply keeps the first request in flight, which is the span in which further
        // presses must be dropped.
        f.backend->on("PUT", kBatches + QStringLiteral("/7/process"), [](const RecordedRequest &) {
            CannedReply reply = CannedReply::json(envelope(Json::object()));
            reply.held = true;
            return reply;
        });
        auto *process = f.find<QPushButton>(QStringLiteral("processBatchButton"));
        click(process);
        QTRY_COMPARE(countWith("PUT", kBatches + QStringLiteral("/7/process")), 1);
        // Calls the action directly, so the screen's own guard is tested and not just the state of
        // the button, which the mouse click on the next line covers.
        launch(screen()->processBatch()); // a second press, as the button would send it
        QTest::mouseClick(process, Qt::LeftButton);
        f.backend->releaseHeld();
        QTRY_COMPARE(toastText(), QStringLiteral("Payroll locked and processed!"));
        // Checked after the toast, when the first request has run its course; one that was merely
        // queued behind it would raise the count to 2.
        QCOMPARE(countWith("PUT", kBatches + QStringLiteral("/7/process")), 1);
    }

    // The two structure rows share one path and differ in where the button sits, so the import
    // must work alike from the dashboard and from the setup dialog.
    void imports_data()
    {
        QTest::addColumn<QString>("where");   // batch, dashboard or setup
        QTest::addColumn<QString>("path");
        QTest::newRow("batch") << "batch" << "/api/payroll/batches/7/import";
        QTest::newRow("structures from the dashboard") << "dashboard" << "/api/payroll/structures/import";
        QTest::newRow("structures from the salary setup") << "setup" << "/api/payroll/structures/import";
    }
    void imports()
    {
        QFETCH(QString, where);
        QFETCH(QString, path);
        // The space in the name is there to be carried: the upload must send the bare file name
        // unchanged, without the folder.
        const QString file = m_dir.filePath(QStringLiteral("slips march.csv"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("slip_id,basic_pay\r\n71,31000\r\n");
        out.close();
        f.backend->on("POST", path, CannedReply::json(envelope(Json{{"updated", 1}})));
        QVERIFY(open());
        QString button = QStringLiteral("importStructuresButton");
        if (where == u"batch") {
            openBatchSeven();
            if (QTest::currentTestFailed())
                return;
            button = QStringLiteral("importBatchButton");
        } else if (where == u"setup") {
            click(f.find<QPushButton>(QStringLiteral("salarySetupButton")));
            QTRY_VERIFY(f.find<SalarySetupDialog>(QStringLiteral("salarySetupDialog")));
            button = QStringLiteral("setupImportButton");
        }
        // Taken once the view under test is open, so the loads needed to get there do not count as
        // reloads after the import.
        const int batchLoads = f.requestsTo(kBatches + QStringLiteral("/7"));
        const int pageLoads = countWith("GET", kBatches);
        const int structureLoads = countWith("GET", kStructures);
        // A cancelled dialog sends nothing.
        Dialogs::preload(Dialogs::Answer::cancel());
        click(f.find<QPushButton>(button));
        // No pending answer means that the dialog was really asked and got its cancel. Otherwise
        // the second click could use up the wrong answer.
        QTRY_COMPARE(Dialogs::pendingAnswers(), 0);
        Dialogs::preload(Dialogs::Answer::file(file));
        click(f.find<QPushButton>(button));
        QTRY_COMPARE(snackBarText(), QStringLiteral("Imported successfully"));
        // One request after two clicks shows that the cancelled one sent nothing.
        QCOMPARE(f.requestsTo(path), 1);
        const std::vector<FormPart> parts = formParts(*f.lastTo(path));
        QCOMPARE(parts.size(), 1u);
        QCOMPARE(parts[0].name, QByteArray("file"));
        QCOMPARE(parts[0].fileName, QByteArray("slips march.csv"));
        QCOMPARE(parts[0].content, QByteArray("slip_id,basic_pay\r\n71,31000\r\n"));
        const QList<Dialogs::Asked> asked = Dialogs::asked();
        QCOMPARE(asked.last().title, where == u"batch" ? QStringLiteral("Import Batch (CSV/Excel)") : QStringLiteral("Import Salary Structures (CSV/Excel)"));
        if (where == u"batch") {
            // The batch alone is reloaded.
            QTRY_COMPARE(f.requestsTo(kBatches + QStringLiteral("/7")), batchLoads + 1);
            QCOMPARE(countWith("GET", kBatches), pageLoads);
            QCOMPARE(countWith("GET", kStructures), structureLoads);
        } else {
            // New structures can change what the dashboard shows, so both lists are fetched again.
            // An import started in the setup also closes that dialog.
            QTRY_VERIFY(countWith("GET", kStructures) > structureLoads && countWith("GET", kBatches) > pageLoads);
            QVERIFY(!f.find<SalarySetupDialog>(QStringLiteral("salarySetupDialog")));
        }
    }

    void uploadToUnreachableServer()
    {
        QVERIFY(open());
        const QString file = m_dir.filePath(QStringLiteral("s.csv"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("staff_id\r\n");
        out.close();
        // Set after open(), so the screen loads from the running backend and just the upload meets
        // the dead port.
        ApiConfig::setOverride(deadApiBase(), QStringLiteral("k"));
        Dialogs::preload(Dialogs::Answer::file(file));
        click(f.find<QPushButton>(QStringLiteral("importStructuresButton")));
        QTRY_COMPARE(snackBarText(), QStringLiteral("Error: Upload failed. Please check your connection."));
    }

    // The refused rows show that the status code goes into the message. The batch and structure
    // exports use different codes, so a fixed text would not pass.
    void exports_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("snack");
        QTest::newRow("batch") << "batch" << 200 << "Exported successfully";
        QTest::newRow("batch refused") << "batch" << 404 << "Error: Exception: Export failed: 404";
        QTest::newRow("structures") << "dashboard" << 200 << "Exported successfully";
        QTest::newRow("structures refused") << "dashboard" << 403 << "Error: Exception: Export failed: 403";
        QTest::newRow("structures from the setup") << "setup" << 200 << "Exported successfully";
    }
    void exports()
    {
        QFETCH(QString, where);
        QFETCH(int, status);
        QFETCH(QString, snack);
        // Holds CRLF line ends, a quoted comma and a non-ASCII end, so decoding the reply as text
        // or converting line ends would show up when the file is compared byte for byte.
        const QByteArray body("slip_id,staff_name\r\n71,\"Verma, Priya\"\r\n\xEF\xBB\xBF", 40);
        const QString path = where == u"batch" ? kBatches + QStringLiteral("/7/export") : kStructures + QStringLiteral("/export");
        f.backend->on("GET", path, CannedReply::text(body, status, "text/csv"));
        QVERIFY(open());
        QString button = QStringLiteral("exportStructuresButton");
        if (where == u"batch") {
            openBatchSeven();
            if (QTest::currentTestFailed())
                return;
            button = QStringLiteral("exportBatchButton");
        } else if (where == u"setup") {
            click(f.find<QPushButton>(QStringLiteral("salarySetupButton")));
            QTRY_VERIFY(f.find<SalarySetupDialog>(QStringLiteral("salarySetupDialog")));
            button = QStringLiteral("setupExportButton");
        }
        // Cancelled: nothing is sent.
        Dialogs::preload(Dialogs::Answer::cancel());
        click(f.find<QPushButton>(button));
        QTRY_COMPARE(Dialogs::pendingAnswers(), 0);
        // The button stays busy until the cancelled dialog has been dealt with; a second click
        // before that could be lost.
        QTRY_VERIFY(!f.find<BusyButton>(button)->isBusy());
        QVERIFY(f.backend->settle());
        QCOMPARE(f.requestsTo(path), 0);

        // Named after the data row, as in out_batch_refused.csv. The folder is shared by the rows,
        // so a common name would let an earlier success break the check that a refused export
        // leaves no file.
        const QString target = m_dir.filePath(QStringLiteral("out_%1.csv").arg(QTest::currentDataTag()).replace(u' ', u'_'));
        Dialogs::preload(Dialogs::Answer::file(target));
        click(f.find<QPushButton>(button));
        QTRY_COMPARE(snackBarText(), snack);
        const Dialogs::Asked asked = Dialogs::asked().last();
        QCOMPARE(asked.question, Dialogs::Question::saveFile);
        if (where == u"batch") {
            QCOMPARE(asked.title, QStringLiteral("Export Batch"));
            // The suggested name is taken from the batch's document number, here PAY-202408-7 as
            // built by batchRow().
            QCOMPARE(asked.text, QStringLiteral("payroll_batch_PAY-202408-7.csv"));
        } else {
            QCOMPARE(asked.title, QStringLiteral("Export Salary Structures"));
            QCOMPARE(asked.text, QStringLiteral("salary_structures.csv"));
        }
        if (status == 200) {
            QFile written(target);
            QVERIFY(written.open(QIODevice::ReadOnly));
            QCOMPARE(written.readAll(), body);
        } else {
            // An error reply must not end up on disk as if it were the exported table.
            QVERIFY(!QFile::exists(target));
        }
        // Exporting changes no data, so the setup dialog stays open, whereas an import closes it.
        if (where == u"setup")
            QVERIFY(f.find<SalarySetupDialog>(QStringLiteral("salarySetupDialog")));
    }
};

QTEST_MAIN(TestPayrollScreen)
#include "test_payroll_screen.moc"
