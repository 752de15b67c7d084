// A list page as every screen builds it (the loading page over the backend client's list
// call), against the loopback backend: replies of the wrong shape, refusals, error pages and a
// silent server are failed loads showing their own text, never an empty school; a refresh
// that fails after the list was shown keeps the list and says why in a toast.
#include "core/navigator.h"
#include "services/school_api_service.h"
#include "support/environment.h"
#include "support/loopback_backend.h"
#include "support/navigation.h"
#include "widgets/app_feedback.h"
#include "widgets/loading_page.h"
#include "widgets/record_list_model.h"
#include "widgets/server_state.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QSignalSpy>

#include <memory>

using namespace qb;
using namespace qb::test;

namespace {

const QString kPath = QStringLiteral("/api/announcements");

QString panelText(QWidget *panel, const char *name)
{
    auto *label = panel ? panel->findChild<QLabel *>(QLatin1String(name)) : nullptr;
    return label ? label->text() : QString();
}

} // namespace

class ListFailuresTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<LoopbackBackend> backend;
    QPointer<Navigator> navigator;
    std::unique_ptr<QWidget> window;
    QPointer<LoadingPage> page;
    RecordListModel *records = nullptr;
    std::unique_ptr<SchoolApiService> api;

    void build()
    {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        page = new LoadingPage(window.get());
        layout->addWidget(page);
        records = new RecordListModel(page);
        page->setContent(new QLabel(QStringLiteral("the announcements")));
        page->setEmptyPanel(new ServerState(QStringLiteral("No announcements yet"), QStringLiteral("Nothing was posted."), 0xE91F));
        page->setLoad<JsonList>([this] { return api->getFeatureList(QStringLiteral("tok"), QStringLiteral("/announcements")); },
                                [this](JsonList &rows) {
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
        t.requestMs = 300;
        SchoolApiService::setTimeouts(t);
        api = std::make_unique<SchoolApiService>();
        navigator = new Navigator;
        QVERIFY(showNavigator(navigator));
        build();
    }
    void cleanup()
    {
        window.reset();
        destroyNavigator(navigator);
        api.reset();
        SchoolApiService::setTimeouts({});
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
        QTest::newRow("a number") << 200 << js << QByteArray(R"({"success":true,"data":0})") << false << notList;
        QTest::newRow("success false with a message") << 200 << js << QByteArray(R"({"success":false,"message":"The term is closed"})")
                                                      << false << "The term is closed";
        QTest::newRow("HTML with status 500") << 500 << QByteArray("text/html") << QByteArray("<html><body>Server Error</body></html>")
                                              << false << "Unable to complete the request. Please try again.";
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
        QVERIFY(!page->emptyPanel()->isVisible());
        QCOMPARE(records->rowCount(), 0);
    }

    // A list of nothing is still the empty school: no rows, or a null list.
    void emptyReplyShowsTheEmptyPanel_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("empty list") << QByteArray(R"({"success":true,"data":[]})");
        QTest::newRow("null list") << QByteArray(R"({"success":true,"data":null})");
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
        QSignalSpy finished(page.data(), &LoadingPage::loadFinished);
        page->refresh();
        QVERIFY(finished.wait(5000));
        QCOMPARE(backend->count(), 2);
        QCOMPARE(page->state(), LoadingPage::State::content);
        QVERIFY(page->content()->isVisible());
        QCOMPARE(records->rowCount(), 2);
        QVERIFY(!page->failurePanel());
        QCOMPARE(currentToastText(), failure);
        QVERIFY(page->refreshAction()->isEnabled());

        // The next refresh that succeeds shows its own list.
        backend->on("GET", kPath, CannedReply::text(R"({"success":true,"data":[{"id":3}]})", 200, "application/json"));
        page->refresh();
        QTRY_COMPARE(records->rowCount(), 1);
        QCOMPARE(page->state(), LoadingPage::State::content);
    }

    // A refresh over the empty panel has no list to keep: its failure shows the panel.
    void failedRefreshOverNothingShowsThePanel()
    {
        backend->on("GET", kPath, CannedReply::text(R"({"success":true,"data":[]})", 200, "application/json"));
        page->load();
        QTRY_COMPARE(page->state(), LoadingPage::State::empty);
        backend->on("GET", kPath, CannedReply::text(R"({"success":true,"data":"oops"})", 200, "application/json"));
        page->refresh();
        QTRY_COMPARE(page->state(), LoadingPage::State::failed);
        QCOMPARE(page->failureText(), QStringLiteral("The server's reply is not a list."));
        QVERIFY(currentToastText().isEmpty());
    }
};

QB_TEST_MAIN(ListFailuresTest)
#include "test_list_failures.moc"
