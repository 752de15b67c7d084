// The paged form of the generic list operation: the rows of a reply with its "total",
// "current_page" and "last_page" wherever the backend puts them, and a page asked for with the
// queries "page" and "per_page"; and a list read page by page (readListPages) from backends that
// page it their own way.
#include "services/api_errors.h"
#include "services/list_pages.h"
#include "services/school_api_service.h"
#include "support/await.h"
#include "support/fake_platform.h"
#include "support/loopback_backend.h"

#include <QtTest>

using namespace qb;
using namespace qb::test;

class ListPagesTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<LoopbackBackend> backend;

private slots:
    void init()
    {
        installFakePlatform();
        backend = std::make_unique<LoopbackBackend>();
        backend->useAsApi();
    }
    void cleanup() { backend.reset(); }

    void pageNumbers_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("numbers"); // total, current, last; "-" for none
        QTest::newRow("page object under data") << R"({"success":true,"data":{"current_page":2,"last_page":3,"total":7,"data":[{"id":1},{"id":2}]}})"
                                                << 2 << "7,2,3";
        QTest::newRow("meta beside the rows") << R"({"data":[{"id":1}],"meta":{"current_page":1,"last_page":4,"total":40}})" << 1
                                              << "40,1,4";
        QTest::newRow("plain list") << R"({"success":true,"data":[{"id":1},{"id":2},{"id":3}]})" << 3 << "-,-,-";
        QTest::newRow("numbers as text are not read") << R"({"success":true,"data":{"current_page":"1","last_page":"9","data":[{"id":1}]}})" << 1
                                                      << "-,-,-";
        QTest::newRow("negative last page is not read") << R"({"data":{"current_page":1,"last_page":-2,"data":[]}})" << 0 << "-,1,-";
    }
    void pageNumbers()
    {
        QFETCH(QString, reply);
        QFETCH(int, rows);
        QFETCH(QString, numbers);
        backend->on("GET", QStringLiteral("/api/office/visitors"), CannedReply::json(*parseJson(reply.toUtf8())));
        SchoolApiService api(RequestFunnel::makeClient());
        const SchoolApiService::ListPage page = awaitTask(api.getFeatureListPage(QStringLiteral("tok"), QStringLiteral("/office/visitors")));
        QCOMPARE(int(page.rows.size()), rows);
        const auto text = [](const std::optional<qint64> &n) { return n ? QString::number(*n) : QStringLiteral("-"); };
        QCOMPARE(QStringList({text(page.total), text(page.currentPage), text(page.lastPage)}).join(QLatin1Char(',')), numbers);
    }

    void pageQuery_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("query");
        QTest::newRow("a path without a query") << "/office/visitors" << QByteArray("page=3");
        QTest::newRow("a path with a query") << "/office/visitors?status=new" << QByteArray("status=new&page=3");
        QTest::newRow("a page size") << "/office/visitors?status=new" << QByteArray("status=new&page=3&per_page=100");
    }
    void pageQuery()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, query);
        backend->on("GET", QStringLiteral("/api/office/visitors"), CannedReply::json(Json{{"success", true}, {"data", Json::array()}}));
        SchoolApiService api(RequestFunnel::makeClient());
        const std::optional<int> perPage = query.contains("per_page") ? std::optional<int>(100) : std::nullopt;
        awaitTask(api.getFeatureListPage(QStringLiteral("tok"), path, 3, perPage));
        QCOMPARE(backend->last().rawQuery, query);
    }

    // Backends of other page sizes and forms: every record once and in order, the page size
    // asked for on every request, the pages handed on one by one, and
    // a page that fails ending the read with its failure after the pages before it.
    void readsEveryPage_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("limit");      // the largest per_page the backend gives
        QTest::addColumn<bool>("paged");     // false: the whole list, as a plain array
        QTest::addColumn<int>("failingPage");
        QTest::addColumn<QString>("sizes");  // the rows of each page handed on
        QTest::addColumn<QString>("perPage"); // the per_page of the requests, as asked
        QTest::addColumn<bool>("fails");
        QTest::newRow("pages of 100") << 250 << 100 << true << 0 << "100,100,50" << "100" << false;
        QTest::newRow("a backend that gives fewer than asked") << 25 << 10 << true << 0 << "10,10,5" << "100" << false;
        QTest::newRow("a plain list") << 7 << 100 << false << 0 << "7" << "100" << false;
        QTest::newRow("no records") << 0 << 100 << true << 0 << "0" << "100" << false;
        QTest::newRow("a page that fails") << 900 << 100 << true << 3 << "100,100" << "100" << true;
    }
    void readsEveryPage()
    {
        QFETCH(int, records);
        QFETCH(int, limit);
        QFETCH(bool, paged);
        QFETCH(int, failingPage);
        QFETCH(QString, sizes);
        QFETCH(QString, perPage);
        QFETCH(bool, fails);
        backend->on("GET", QStringLiteral("/api/office/visitors"), [=](const RecordedRequest &r) {
            const auto row = [](int id) { return Json{{"id", id}}; };
            if (!paged) {
                Json rows = Json::array();
                for (int id = 1; id <= records; ++id)
                    rows.push_back(row(id));
                return CannedReply::json(Json{{"success", true}, {"data", rows}});
            }
            // Pages of 10 rows unless asked for another size, up to the limit.
            int per = 10;
            if (r.query.hasQueryItem(QStringLiteral("per_page")))
                per = std::min(limit, r.query.queryItemValue(QStringLiteral("per_page")).toInt());
            const int page = std::max(1, r.query.queryItemValue(QStringLiteral("page")).toInt());
            if (page == failingPage)
                return CannedReply::json(Json{{"success", false}, {"message", "Page offline"}}, 500);
            Json rows = Json::array();
            for (int i = (page - 1) * per; i < std::min(records, page * per); ++i)
                rows.push_back(row(i + 1));
            return CannedReply::json(Json{{"success", true},
                                          {"data", Json{{"data", rows}, {"current_page", page},
                                                        {"last_page", std::max(1, (records + per - 1) / per)}, {"total", records}}}});
        });
        auto api = std::make_shared<SchoolApiService>(RequestFunnel::makeClient());
        QStringList handed;
        int next = 1;
        bool inOrder = true;
        bool failed = false;
        try {
            awaitTask(readListPages(api, QStringLiteral("tok"), QStringLiteral("/office/visitors"), [&](JsonList &rows) {
                handed << QString::number(rows.size());
                for (const Json &row : rows)
                    inOrder = inOrder && json::wholeNumber(json::find(row, "id")) == next++;
                return true;
            }));
        } catch (const SchoolApiException &error) {
            failed = true;
            QCOMPARE(error.message, QStringLiteral("Page offline"));
        }
        QCOMPARE(failed, fails);
        QCOMPARE(handed.join(QLatin1Char(',')), sizes);
        QVERIFY(inOrder);
        // Every request asks for the same size.
        QStringList asked;
        for (const RecordedRequest &r : backend->requests())
            asked << (r.query.hasQueryItem(QStringLiteral("per_page")) ? r.query.queryItemValue(QStringLiteral("per_page")) : QStringLiteral("-"));
        asked.removeDuplicates();
        QCOMPARE(asked, QStringList{perPage});
    }

    // A read whose taker stops it (a newer load, a closed screen) asks for no further page.
    void aStoppedReadAsksNoMore()
    {
        backend->on("GET", QStringLiteral("/api/office/visitors"), [](const RecordedRequest &r) {
            const int page = std::max(1, r.query.queryItemValue(QStringLiteral("page")).toInt());
            return CannedReply::json(Json{{"success", true},
                                          {"data", Json{{"data", Json::array({Json{{"id", page}}})}, {"current_page", page}, {"last_page", 500}}}});
        });
        auto api = std::make_shared<SchoolApiService>(RequestFunnel::makeClient());
        int taken = 0;
        awaitTask(readListPages(api, QStringLiteral("tok"), QStringLiteral("/office/visitors"), [&](JsonList &) { return ++taken < 3; }));
        QCOMPARE(taken, 3);
        QVERIFY(backend->settle());
        // The first page, then the pages in flight when the third was taken, no more.
        QVERIFY2(backend->count() <= 3 + kListPagesInFlight, qPrintable(QString::number(backend->count())));
    }
};

QTEST_GUILESS_MAIN(ListPagesTest)
#include "test_list_pages.moc"
