// The paged form of the generic list operation: the rows of a reply with its "total",
// "current_page" and "last_page" wherever the backend puts them, and a page asked for with the
// query "page".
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
    }
    void pageQuery()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, query);
        backend->on("GET", QStringLiteral("/api/office/visitors"), CannedReply::json(Json{{"success", true}, {"data", Json::array()}}));
        SchoolApiService api(RequestFunnel::makeClient());
        awaitTask(api.getFeatureListPage(QStringLiteral("tok"), path, 3));
        QCOMPARE(backend->last().rawQuery, query);
    }
};

QTEST_GUILESS_MAIN(ListPagesTest)
#include "test_list_pages.moc"
