// A list page as every screen builds it (the loading page over the backend client's list
// call), against the loopback backend: replies of the wrong shape, refusals, error pages and a
// silent server are failed loads showing their own text, never an empty school; a refresh
// that fails after the list was shown keeps the list and marks it with the failure bar (its
// text, "Retry", ✕), which no toast replaces and no timer ends.
#include "core/app_theme.h"
#include "core/navigator.h"
#include "services/school_api_service.h"
#include "support/environment.h"
#include "support/loopback_backend.h"
#include "support/navigation.h"
#include "widgets/app_feedback.h"
#include "widgets/failure_bar.h"
#include "widgets/loading_page.h"
#include "widgets/record_list_model.h"
#include "widgets/server_state.h"

#include <QSignalSpy>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QSignalSpy>

#include <memory>

using namespace qb;
using namespace qb::test;

namespace {

// The path as the backend sees it. The page's load names only "/announcements", so replies must be
// registered under this longer form to be found.
const QString kPath = QStringLiteral("/api/announcements");

// A null panel or an absent label gives an empty string, so the caller's comparison fails with a
// readable message instead of a crash.
QString panelText(QWidget *panel, const char *name)
{
    auto *label = panel ? panel->findChild<QLabel *>(QLatin1String(name)) : nullptr;
    return label ? label->text() : QString();
}

const QByteArray kTwoRows = R"({"success":true,"data":[{"id":1,"title":"Sports day"},{"id":2,"title":"Exams"}]})";

// The bar as the user meets it: shown, with its painted error ground, its text and "Retry".
bool barShows(QWidget *window, FailureBar *bar, const QString &text)
{
    if (!bar->isVisible() || bar->text() != text || bar->retryButton()->text() != QStringLiteral("Retry")
        || !bar->retryButton()->isVisible() || !bar->closeButton()->isVisible())
        return false;
    const QImage shot = window->grab().toImage();
    // The sample is taken at mid-width, 3 pixels below the bar's top edge, to meet the ground
    // rather than the text. Widget positions are in logical pixels and the image in device pixels:
    // at a ratio of 2 the point (250, 3) becomes (500, 6).
    const QPoint inside = bar->mapTo(window, QPoint(bar->width() / 2, 3)) * shot.devicePixelRatio();
    // The match is exact, with no tolerance, so a ground that is only blended towards the error
    // colour fails.
    return shot.pixelColor(inside) == QColor(Palette::errorGround.pick());
}

} // namespace

// Each test registers a reply for kPath, calls load() or refresh() on the page, and waits for the
// page's state, its rows or its bar. A later reply for the same path takes the place of the
// earlier one, which is how a good list is followed by a failure.
class ListFailuresTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<LoopbackBackend> backend;
    // Shown beside the page's window; the page under test is not inside it.
    QPointer<Navigator> navigator;
    // Owns the page and, through it, the model. Resetting it clears the page pointer by itself,
    // but records is a plain pointer, valid only until then and set anew by build().
    std::unique_ptr<QWidget> window;
    QPointer<LoadingPage> page;
    RecordListModel *records = nullptr;
    std::unique_ptr<SchoolApiService> api;

    // Only prepares the page: no request is sent until a test calls load(), which leaves it time
    // to register its reply first.
    void build()
    {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        page = new LoadingPage(window.get());
        layout->addWidget(page);
        records = new RecordListModel(page);
        page->setContent(new QLabel(QStringLiteral("the announcements")));
        page->setEmptyPanel(new ServerState(QStringLiteral("No announcements yet"), QStringLiteral("Nothing was posted."), 0xE91F));
        // The first function fetches the list, the second stores it and tells the page whether
        // there is anything to show. For "data":[] the model holds 0 rows, the result is false and
        // the page goes to its empty state; with two rows it is true and the content shows.
        page->setLoad<JsonList>([this] { return api->getFeatureList(QStringLiteral("tok"), QStringLiteral("/announcements")); },
                                [this](JsonList &rows) {
                                    // The rows are moved into the model, so the count below must
                                    // be asked of the model and not of the list.
                                    records->setRecords(std::move(rows));
                                    return records->rowCount() > 0;
                                });
        window->resize(500, 400);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

private slots:
    void init()
    {
        backend = std::make_unique<LoopbackBackend>();
        backend->useAsApi();
        SchoolApiService::Timeouts t;
        // A stalled request fails after 300 ms, well within the 5 seconds that the QTRY macros
        // wait by default.
        t.requestMs = 300;
        SchoolApiService::setTimeouts(t);
        api = std::make_unique<SchoolApiService>(RequestFunnel::makeClient());
        navigator = new Navigator;
        QVERIFY(showNavigator(navigator));
        build();
    }
    void cleanup()
    {
        // The order matters: the page's load function uses api, so the window with the page goes
        // before the client, and the backend goes last, after the client that talks to it.
        window.reset();
        destroyNavigator(navigator);
        api.reset();
        // Timeouts and toast duration are static settings that would carry over into the next
        // test. The toast duration is put back here too because a failed check can leave a test
        // while it is still 60 ms.
        SchoolApiService::setTimeouts({});
        AppFeedback::setToastDuration(AppFeedback::kToastMs);
        backend.reset();
    }

    void failedLoadShowsItsText_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("stall");
        QTest::addColumn<QString>("failure");
        const QByteArray js = "application/json";
        const QString notList = QStringLiteral("The server's reply is not a list.");
        QTest::newRow("an object") << 200 << js << QByteArray(R"({"success":true,"data":{"id":1,"title":"Sports day"}})") << false
                                   << notList;
        QTest::newRow("a text") << 200 << js << QByteArray(R"({"success":true,"data":"under maintenance"})") << false << notList;
        // Zero must not pass for "no rows": only an empty or null list may lead to the empty
        // panel.
        QTest::newRow("a number") << 200 << js << QByteArray(R"({"success":true,"data":0})") << false << notList;
        // The status is 200, so the failure has to be read from the body, and the server's own
        // message is what the user sees.
        QTest::newRow("success false with a message") << 200 << js << QByteArray(R"({"success":false,"message":"The term is closed"})")
                                                      << false << "The term is closed";
        // The page's HTML must not reach the user; a general text stands in for it.
        QTest::newRow("HTML with status 500") << 500 << QByteArray("text/html") << QByteArray("<html><body>Server Error</body></html>")
                                              << false << "Unable to complete the request. Please try again.";
        // The body is irrelevant in this row: the reply is never sent, and the client's time limit
        // ends the load.
        QTest::newRow("a stall") << 200 << js << QByteArray() << true << "Request timed out: the server did not answer in time";
    }
    void failedLoadShowsItsText()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(bool, stall);
        QFETCH(QString, failure);
        CannedReply reply = CannedReply::text(body, status, contentType);
        reply.never = stall;
        backend->on("GET", kPath, reply);
        page->load();
        QTRY_COMPARE(page->state(), LoadingPage::State::failed);
        QCOMPARE(page->failureText(), failure);
        QVERIFY(page->failurePanel()->isVisible());
        QCOMPARE(panelText(page->failurePanel(), "serverStateTitle"), QStringLiteral("Unable to load"));
        QCOMPARE(panelText(page->failurePanel(), "serverStateMessage"), failure);
        // A failed load and an empty list both leave 0 rows, so the panel is what tells the user
        // which one happened.
        QVERIFY(!page->emptyPanel()->isVisible());
        QCOMPARE(records->rowCount(), 0);
    }

    // A list of nothing is still the empty school: no rows, or a null list.
    void emptyReplyShowsTheEmptyPanel_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("empty list") << QByteArray(R"({"success":true,"data":[]})");
        QTest::newRow("null list") << QByteArray(R"({"success":true,"data":null})");
        // Here "data" is an object as well, but one that holds a list of its own under "data", so
        // it counts as an empty list and not as a reply of the wrong shape.
        QTest::newRow("page without rows") << QByteArray(R"({"success":true,"data":{"data":[],"total":0}})");
    }
    void emptyReplyShowsTheEmptyPanel()
    {
        QFETCH(QByteArray, body);
        backend->on("GET", kPath, CannedReply::text(body, 200, "application/json"));
        page->load();
        QTRY_COMPARE(page->state(), LoadingPage::State::empty);
        QVERIFY(page->emptyPanel()->isVisible());
    }

    void failedRefreshKeepsTheList_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("stall");
        QTest::addColumn<QString>("failure");
        QTest::newRow("an object") << QByteArray(R"({"success":true,"data":{"id":1}})") << false << "The server's reply is not a list.";
        QTest::newRow("success false") << QByteArray(R"({"success":false,"message":"Session expired"})") << false << "Session expired";
        QTest::newRow("a stall") << QByteArray() << true << "Request timed out: the server did not answer in time";
    }
    void failedRefreshKeepsTheList()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, stall);
        QFETCH(QString, failure);
        backend->on("GET", kPath, CannedReply::text(R"({"success":true,"data":[{"id":1,"title":"Sports day"},{"id":2,"title":"Exams"}]})",
                                                    200, "application/json"));
        page->load();
        QTRY_COMPARE(page->state(), LoadingPage::State::content);
        QCOMPARE(records->rowCount(), 2);

        CannedReply bad = CannedReply::text(body, 200, "application/json");
        bad.never = stall;
        backend->on("GET", kPath, bad);
        // The state is "content" both before and after a failed refresh, so waiting for the state
        // could not show that the refresh has ended; the signal does. The spy is made before
        // refresh() so that it cannot miss the signal.
        QSignalSpy finished(page.data(), &LoadingPage::loadFinished);
        page->refresh();
        QVERIFY(finished.wait(5000));
        // One request for the load and one for the refresh: a failure is not retried without the
        // user.
        QCOMPARE(backend->count(), 2);
        QCOMPARE(page->state(), LoadingPage::State::content);
        QVERIFY(page->content()->isVisible());
        QCOMPARE(records->rowCount(), 2);
        // No failure panel may exist at all here, not even a hidden one; the bar alone reports the
        // failure.
        QVERIFY(!page->failurePanel());
        QVERIFY(barShows(window.get(), page->failureBar(), failure));
        QVERIFY(currentToastText().isEmpty());
        // After a failure the user must be able to refresh again.
        QVERIFY(page->refreshAction()->isEnabled());

        // The next refresh that succeeds shows its own list.
        backend->on("GET", kPath, CannedReply::text(R"({"success":true,"data":[{"id":3}]})", 200, "application/json"));
        page->refresh();
        // The new list has one row where the old one had two, so the count shows that the list was
        // replaced.
        QTRY_COMPARE(records->rowCount(), 1);
        QCOMPARE(page->state(), LoadingPage::State::content);
        QVERIFY(!page->failureBar()->isVisible());
    }

    // The bar over a stale list outlives every toast (the next failure's toast, the toast's
    // own time) and leaves only by a reload that succeeds or by its ✕.
    void staleListBarStaysUntilReloadedOrClosed_data()
    {
        // Names the way the bar is left; the part up to the end of the toast is the same for each
        // row.
        QTest::addColumn<QString>("then");
        QTest::newRow("Retry, which succeeds") << "retry succeeds";
        QTest::newRow("Retry, which fails again") << "retry fails";
        QTest::newRow("closed with the cross") << "close";
    }
    void staleListBarStaysUntilReloadedOrClosed()
    {
        QFETCH(QString, then);
        // Short enough for the toast shown below to appear and run out within the waits.
        AppFeedback::setToastDuration(60);
        backend->on("GET", kPath, CannedReply::text(kTwoRows, 200, "application/json"));
        page->load();
        QTRY_COMPARE(records->rowCount(), 2);

        const QString refused = QStringLiteral("Failed to load dashboard: 401");
        // The 401 is only part of the message text; the HTTP status of this reply is 200.
        backend->on("GET", kPath, CannedReply::text(R"({"success":false,"message":"Failed to load dashboard: 401"})", 200,
                                                    "application/json"));
        page->refresh();
        QTRY_VERIFY(page->failureBar()->isVisible());
        QVERIFY(barShows(window.get(), page->failureBar(), refused));
        // Another screen's failure toasts, and its toast runs out: the bar is still there.
        AppFeedback::showMessage(QStringLiteral("Failed to load requests: 500"), MessageKind::failure);
        // First the toast must be seen, then seen to go: the second wait alone would pass before
        // any toast was up.
        QTRY_VERIFY(AppFeedback::currentToast());
        QTRY_VERIFY(!AppFeedback::currentToast());
        QVERIFY(barShows(window.get(), page->failureBar(), refused));
        QVERIFY(page->content()->isVisible());
        QCOMPARE(records->rowCount(), 2);
        AppFeedback::setToastDuration(AppFeedback::kToastMs);

        if (then == QLatin1String("close")) {
            QTest::mouseClick(page->failureBar()->closeButton(), Qt::LeftButton);
            QTRY_VERIFY(!page->failureBar()->isVisible());
            QVERIFY(page->content()->isVisible());
            // Still the load and the one refresh: closing the bar sends no request.
            QCOMPARE(backend->count(), 2);
            // The next failed refresh marks the list again.
            page->refresh();
            // The refusal registered above is still in force, so this refresh fails alike; having
            // closed the bar once must not silence later failures.
            QTRY_VERIFY(barShows(window.get(), page->failureBar(), refused));
            return;
        }
        // The new reply has to be in place before Retry is clicked, or the retry would meet the
        // old refusal.
        if (then == QLatin1String("retry succeeds"))
            backend->on("GET", kPath, CannedReply::text(R"({"success":true,"data":[{"id":3}]})", 200, "application/json"));
        else
            backend->on("GET", kPath, CannedReply::text("<html>down</html>", 500, "text/html"));
        QTest::mouseClick(page->failureBar()->retryButton(), Qt::LeftButton);
        // Load, refresh and retry make 3. The count tells only that the request reached the
        // backend, not that the page has handled the reply, so the checks that follow wait again.
        QTRY_COMPARE(backend->count(), 3);
        if (then == QLatin1String("retry succeeds")) {
            QTRY_COMPARE(records->rowCount(), 1);
            QTRY_VERIFY(!page->failureBar()->isVisible());
        } else {
            const QString down = QStringLiteral("Unable to complete the request. Please try again.");
            // The bar is already visible with the earlier refusal, so it is the changed text that
            // shows the retry has failed anew.
            QTRY_VERIFY(barShows(window.get(), page->failureBar(), down));
            QCOMPARE(records->rowCount(), 2);
            QCOMPARE(page->state(), LoadingPage::State::content);
        }
    }

    // A refresh over the empty panel has no list to keep: its failure shows the panel.
    void failedRefreshOverNothingShowsThePanel()
    {
        backend->on("GET", kPath, CannedReply::text(R"({"success":true,"data":[]})", 200, "application/json"));
        page->load();
        QTRY_COMPARE(page->state(), LoadingPage::State::empty);
        backend->on("GET", kPath, CannedReply::text(R"({"success":true,"data":"oops"})", 200, "application/json"));
        page->refresh();
        // The page leaves the empty state here, so unlike a refresh over a list this one can be
        // awaited by its state.
        QTRY_COMPARE(page->state(), LoadingPage::State::failed);
        QCOMPARE(page->failureText(), QStringLiteral("The server's reply is not a list."));
        QVERIFY(currentToastText().isEmpty());
    }
};

// As the Q_OBJECT class is defined in this .cpp, the moc output is included after it.
QB_TEST_MAIN(ListFailuresTest)
#include "test_list_failures.moc"
