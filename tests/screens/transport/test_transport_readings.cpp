// How the transport screens read backend records: coordinates, routes, a van map's centre and
// whether a student counts as dropped.
#include "support/environment.h"

#include "screens/transport/transport_readings.h"

#include <QtTest>

using namespace qb;
using namespace qb::transport;

namespace {

using Points = QList<GeoPoint>;

} // namespace

// Feeds small JSON fragments through parseJson into the transport readers and compares the typed
// results, one data row for each shape a record can take. A slot whose name ends in _data fills a
// table, and QtTest replays it row by row through the slot named without that ending, so the
// column names and types must match the QFETCH calls there. The declarations here let optional
// doubles, point lists and single points travel in those columns. The rows share no state, so one
// can be added or dropped on its own.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(Points)
Q_DECLARE_METATYPE(qb::GeoPoint)

class TransportReadingsTest : public QObject
{
    Q_OBJECT

private slots:
    void toDouble_data()
    {
        QTest::addColumn<QString>("value"); // a JSON value
        // An empty optional stands for an unreadable value, which keeps it apart from a real
        // coordinate of 0.
        QTest::addColumn<std::optional<double>>("expected");
        QTest::newRow("integer") << "30" << std::optional<double>(30);
        QTest::newRow("decimal") << "30.7333" << std::optional<double>(30.7333);
        QTest::newRow("negative") << "-0.1246" << std::optional<double>(-0.1246);
        QTest::newRow("text") << "\"76.7794\"" << std::optional<double>(76.7794);
        QTest::newRow("text with blanks around") << "\"  76.7794 \"" << std::optional<double>(76.7794);
        // A lone comma in a text is taken as the decimal point, so "30,7333" reads as 30.7333.
        QTest::newRow("decimal comma") << "\"30,7333\"" << std::optional<double>(30.7333);
        // A comma together with a point is ambiguous, so the reader gives nothing rather than
        // 1234.5 or 1.2345.
        QTest::newRow("thousands separator") << "\"1,234.5\"" << std::optional<double>();
        QTest::newRow("two commas") << "\"1,234,5\"" << std::optional<double>();
        QTest::newRow("blank text") << "\"   \"" << std::optional<double>();
        QTest::newRow("empty text") << "\"\"" << std::optional<double>();
        QTest::newRow("null") << "null" << std::optional<double>();
        QTest::newRow("word") << "\"north\"" << std::optional<double>();
        // Texts that spell NaN or infinity must give nothing, since neither can be placed on a
        // map.
        QTest::newRow("not a number") << "\"NaN\"" << std::optional<double>();
        QTest::newRow("infinite") << "\"inf\"" << std::optional<double>();
        // A JSON boolean is not turned into 1, nor is a one-element list unwrapped.
        QTest::newRow("true") << "true" << std::optional<double>();
        QTest::newRow("list") << "[30.7]" << std::optional<double>();
    }

    void toDouble()
    {
        QFETCH(QString, value);
        QFETCH(std::optional<double>, expected);
        // The namespace is spelled out because inside the class the plain name finds this slot
        // first. The parse result is dereferenced unchecked, so every row must hold valid JSON,
        // with text values carrying their own quotes.
        QCOMPARE(transport::toDouble(*parseJson(value.toUtf8())), expected);
    }

    void absentValueIsNoCoordinate()
    {
        // A typed null pointer gives the same empty result as a JSON null does in the table.
        QCOMPARE(transport::toDouble(static_cast<const Json *>(nullptr)), std::optional<double>());
    }

    void routePoints_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<Points>("expected");
        QTest::newRow("lat and lng") << R"([{"lat":30.1,"lng":76.1},{"lat":"30.2","lng":"76,2"}])"
                                     << Points{{30.1, 76.1}, {30.2, 76.2}};
        QTest::newRow("latitude and longitude") << R"([{"latitude":30.1,"longitude":76.1}])" << Points{{30.1, 76.1}};
        QTest::newRow("lat null falls back to latitude") << R"([{"lat":null,"latitude":30.3,"lng":76.3}])" << Points{{30.3, 76.3}};
        QTest::newRow("lng absent falls back to longitude") << R"([{"lat":30.4,"longitude":76.4}])" << Points{{30.4, 76.4}};
        // The fallback depends on the first key being absent or null, not on its being readable:
        // "x" is present, so the 30.5 beside it is not used and the point is lost.
        QTest::newRow("an unreadable lat does not fall back") << R"([{"lat":"x","latitude":30.5,"lng":76.5}])" << Points{};
        // A half-given point is left out whole and its neighbours keep their order, so three
        // elements give two points.
        QTest::newRow("a missing coordinate skips the point")
            << R"([{"lat":30.1,"lng":76.1},{"lat":30.2},{"lat":30.3,"lng":76.3}])" << Points{{30.1, 76.1}, {30.3, 76.3}};
        QTest::newRow("elements that are not maps") << R"([{"lat":1,"lng":2},"30.1,76.1",7,null,[1,2]])" << Points{{1, 2}};
        // Pairs of numbers look like coordinates but carry no keys to tell latitude from
        // longitude, so they give no points.
        QTest::newRow("two-number lists") << "[[30.1,76.1],[30.2,76.2]]" << Points{};
        QTest::newRow("x/y maps") << R"([{"x":30.1,"y":76.1},{"x":30.2,"y":76.2}])" << Points{};
        QTest::newRow("not a list") << R"({"lat":30.1,"lng":76.1})" << Points{};
        QTest::newRow("text") << "\"30.1,76.1\"" << Points{};
        QTest::newRow("empty") << "[]" << Points{};
    }

    void routePoints()
    {
        QFETCH(QString, route);
        QFETCH(Points, expected);
        QCOMPARE(transport::routePoints(*parseJson(route.toUtf8())), expected);
    }

    void vanMapCenter_data()
    {
        QTest::addColumn<bool>("vanKnown");
        QTest::addColumn<int>("homes");
        QTest::addColumn<GeoPoint>("expected");
        QTest::newRow("the van where it is") << true << 2 << GeoPoint{28.61, 77.2};
        // The homes lie at 30.7, 76.7 and 31.7, 77.7. Their average would be 31.2, 77.2, so this
        // row tells the first home from a mean.
        QTest::newRow("no van: the first home") << false << 2 << GeoPoint{30.7, 76.7};
        QTest::newRow("neither: the default centre") << false << 0 << GeoPoint{30.7333, 76.7794};
    }

    void vanMapCenter()
    {
        QFETCH(bool, vanKnown);
        QFETCH(int, homes);
        QFETCH(GeoPoint, expected);
        QList<MapMarker> markers;
        for (int i = 0; i < homes; ++i)
            markers.append(MapMarker{{30.7 + i, 76.7 + i}, {10, 10}, true, {}});
        const std::optional<GeoPoint> van = vanKnown ? std::optional<GeoPoint>(GeoPoint{28.61, 77.2}) : std::nullopt;
        QCOMPARE(transport::vanMapCenter(van, markers), expected);
    }

    void vanPositionNeedsBothCoordinates_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("known");
        QTest::newRow("both numbers") << R"({"latitude":28.6,"longitude":77.2})" << true;
        QTest::newRow("both texts, one with a comma") << R"({"latitude":"28,6","longitude":"77.2"})" << true;
        QTest::newRow("no longitude") << R"({"latitude":28.6})" << false;
        // The key is there but its text is blank, which counts as no latitude even though the
        // longitude is good.
        QTest::newRow("blank latitude") << R"({"latitude":"","longitude":77.2})" << false;
        QTest::newRow("not a map") << R"([28.6,77.2])" << false;
    }

    void vanPositionNeedsBothCoordinates()
    {
        QFETCH(QString, location);
        QFETCH(bool, known);
        QCOMPARE(positionOf(*parseJson(location.toUtf8()), "latitude", "longitude").has_value(), known);
    }

    void dropped_data()
    {
        QTest::addColumn<QString>("student");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("is_dropped true") << R"({"is_dropped":true})" << true;
        // Only the JSON boolean counts; the text "true" and the number 1 do not.
        QTest::newRow("is_dropped the text true") << R"({"is_dropped":"true"})" << false;
        QTest::newRow("is_dropped 1") << R"({"is_dropped":1})" << false;
        QTest::newRow("is_dropped false") << R"({"is_dropped":false})" << false;
        // Either sign is enough: a false is_dropped does not overrule an approved arrival.
        QTest::newRow("arrival approved") << R"({"is_dropped":false,"arrival_status":"approved"})" << true;
        // The status is matched with its case, so a capital letter makes it an unknown status.
        QTest::newRow("arrival Approved") << R"({"arrival_status":"Approved"})" << false;
        QTest::newRow("arrival rejected") << R"({"arrival_status":"rejected"})" << false;
        QTest::newRow("arrival pending") << R"({"arrival_status":"pending"})" << false;
        QTest::newRow("nothing") << R"({"name":"Meera"})" << false;
    }

    void dropped()
    {
        QFETCH(QString, student);
        QFETCH(bool, dropped);
        QCOMPARE(isDropped(*parseJson(student.toUtf8())), dropped);
    }
};

QB_TEST_MAIN(TransportReadingsTest)
#include "test_transport_readings.moc"
