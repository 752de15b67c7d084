/*
 * Runs a LocationSelector against a loopback backend with canned country, state and city lists,
 * checking the requests it sends, what its three combo boxes hold and what its callback reports. A
 * test registers its routes first, then builds the selector with show(), waits for the replies,
 * and picks entries through choose(). The callback appends to a shared list of reports, which the
 * tests compare with the paths the backend recorded. Checks that something did not happen first
 * let the backend go quiet, so that a late request or reply would be seen.
 */
#include "context/auth_provider.h"
#include "widgets/location_selector.h"

#include "services/school_api_service.h"
#include "support/environment.h"
#include "support/fake_platform.h"
#include "support/loopback_backend.h"
#include "support/settle.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QTest>

#include <memory>

using namespace qb;
using namespace qb::test;

namespace {

using Id = std::optional<qint64>;

struct Report
{
    Id country, state, city;
    // Compares the optionals as well as the ids, so a level reported as none differs from one
    // reported with any id.
    bool operator==(const Report &) const = default;
};

// Makes a report readable in a failed comparison: country 3, state 8 and no city become
// "3/8/none".
QString describe(const Report &r)
{
    const auto id = [](Id v) { return v ? QString::number(*v) : QStringLiteral("none"); };
    return id(r.country) + QLatin1Char('/') + id(r.state) + QLatin1Char('/') + id(r.city);
}

// Wraps the rows in the envelope of a successful reply: {{3, "India"}} becomes
// {"success":true,"data":[{"id":3,"name":"India"}]}.
Json rowsReply(std::initializer_list<std::pair<int, const char *>> rows)
{
    Json data = Json::array();
    for (const auto &[id, name] : rows) {
        Json row = Json::object();
        row["id"] = id;
        row["name"] = name;
        data.push_back(row);
    }
    Json body = Json::object();
    body["success"] = true;
    body["data"] = data;
    return body;
}

QStringList itemsOf(const QComboBox *field)
{
    QStringList items;
    for (int i = 0; i < field->count(); ++i)
        items << field->itemText(i);
    return items;
}

} // namespace

// QtTest calls init() and cleanup() around each test function, and around each row of a
// data-driven one, so no test sees the routes, requests or reports of another.
class LocationSelectorTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<LoopbackBackend> backend;
    // The session whose service the selector loads through, as its form's is in the application.
    std::unique_ptr<AuthProvider> session;
    std::unique_ptr<LocationSelector> selector;
    // One entry for each call of the selector's callback, oldest first. An empty list therefore
    // proves that loading alone reported nothing.
    QList<Report> reports;

    // The callback captures the fixture, which outlives the selector. The widget is really shown
    // because choose() opens popups and clicks in them.
    void show(Id country, Id state, Id city)
    {
        selector = std::make_unique<LocationSelector>(session->api(), country, state, city, [this](Id c, Id s, Id t) {
            reports << Report{c, s, t};
        });
        selector->resize(360, 240);
        selector->show();
    }
    // Returns null when no child has that object name, and the callers use the result unchecked,
    // so the names here must match those the widget sets.
    QComboBox *field(const char *name) const { return selector->findChild<QComboBox *>(QString::fromLatin1(name)); }
    QStringList paths() const
    {
        QStringList list;
        for (const RecordedRequest &r : backend->requests())
            list << r.path;
        return list;
    }
    // Chooses an entry as a user does: open the field's list and click the entry.
    void choose(const char *fieldName, const QString &label)
    {
        QComboBox *combo = field(fieldName);
        // A failed check leaves choose() only; the failure is recorded and the calling test runs
        // on.
        QVERIFY(combo->isEnabled());
        const int index = combo->findText(label);
        QVERIFY(index >= 0);
        combo->showPopup();
        QAbstractItemView *list = combo->view();
        // The entry's rectangle is read only once the list is on screen and laid out.
        QTRY_VERIFY(list->isVisible());
        const QRect rect = list->visualRect(list->model()->index(index, 0));
        // visualRect() gives viewport coordinates, so the click goes to the viewport and not to
        // the view itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        // Callers compare the reports right after this returns, so the popup must have closed by
        // then.
        QTRY_VERIFY(!list->isVisible());
    }
    void standardRoutes()
    {
        // The ids chain the levels: country 3 leads to states 7 and 8, and state 7 to cities 9 and
        // 10. State 20 has no cities route. Tests that need a delay or another body register the
        // same path again afterwards and rely on the later registration.
        backend->on("GET", QStringLiteral("/api/locations/countries"), CannedReply::json(rowsReply({{3, "India"}, {4, "Nepal"}})));
        backend->on("GET", QStringLiteral("/api/locations/states/3"), CannedReply::json(rowsReply({{7, "Punjab"}, {8, "Kerala"}})));
        backend->on("GET", QStringLiteral("/api/locations/states/4"), CannedReply::json(rowsReply({{20, "Bagmati"}})));
        backend->on("GET", QStringLiteral("/api/locations/cities/7"), CannedReply::json(rowsReply({{9, "Amritsar"}, {10, "Ludhiana"}})));
        backend->on("GET", QStringLiteral("/api/locations/cities/8"), CannedReply::json(rowsReply({{11, "Kochi"}})));
    }

private slots:
    void init()
    {
        installFakePlatform();
        session = std::make_unique<AuthProvider>();
        backend = std::make_unique<LoopbackBackend>();
        backend->useAsApi();
        reports.clear();
    }
    void cleanup()
    {
        // The selector goes first because it was built on the session's service.
        selector.reset();
        session.reset();
        backend.reset();
    }

    void initialSelectionLoadsEachLevelInTurn()
    {
        standardRoutes();
        // The slow country list exposes a selector that asks for all levels at once: its states
        // and cities requests would not have waited for this reply.
        backend->on("GET", QStringLiteral("/api/locations/countries"), [](const RecordedRequest &) {
            CannedReply reply = CannedReply::json(rowsReply({{3, "India"}, {4, "Nepal"}}));
            reply.delayMs = 150;
            return reply;
        });
        show(3, 7, 9);
        // The city is the last level to load, so once it shows, the two levels above it are in as
        // well.
        QTRY_COMPARE(field("cityField")->currentText(), QStringLiteral("Amritsar"));
        QCOMPARE(paths(), (QStringList{QStringLiteral("/api/locations/countries"), QStringLiteral("/api/locations/states/3"),
                                       QStringLiteral("/api/locations/cities/7")}));
        for (const RecordedRequest &r : backend->requests()) {
            QVERIFY(r.header("authorization").isEmpty());
            QCOMPARE(r.method, QByteArray("GET"));
        }
        QCOMPARE(field("countryField")->currentText(), QStringLiteral("India"));
        QCOMPARE(field("stateField")->currentText(), QStringLiteral("Punjab"));
        QVERIFY(field("cityField")->isEnabled());
        // Filling in the initial selection is not a user's choice and must not reach the callback.
        QVERIFY(reports.isEmpty());
    }

    void stateWithoutCountryStaysUnloaded()
    {
        standardRoutes();
        show(std::nullopt, 7, std::nullopt);
        QTRY_COMPARE(field("countryField")->count(), 2);
        // Gives an unwanted request for state 7's cities time to arrive before the paths are
        // compared.
        QVERIFY(backend->settle());
        QCOMPARE(paths(), QStringList{QStringLiteral("/api/locations/countries")});
        QVERIFY(!field("stateField")->isEnabled());

        choose("countryField", QStringLiteral("Nepal"));
        QCOMPARE(reports, (QList<Report>{{4, std::nullopt, std::nullopt}}));
        QTRY_COMPARE(itemsOf(field("stateField")), QStringList{QStringLiteral("Bagmati")});
        // Even a single entry is not selected on the user's behalf, and the initial state 7 is
        // gone.
        QCOMPARE(field("stateField")->currentIndex(), -1);
        QVERIFY(!selector->stateId());
    }

    void userChoicesReportAndLoadTheNextLevel()
    {
        standardRoutes();
        show(3, 7, 9);
        QTRY_COMPARE(field("cityField")->currentText(), QStringLiteral("Amritsar"));

        // A new state empties the cities at once and reports the state without a city.
        backend->on("GET", QStringLiteral("/api/locations/cities/8"), [](const RecordedRequest &) {
            CannedReply reply = CannedReply::json(rowsReply({{11, "Kochi"}}));
            // Long enough for the checks after the choice to find the city field still empty and
            // disabled.
            reply.delayMs = 300;
            return reply;
        });
        choose("stateField", QStringLiteral("Kerala"));
        QCOMPARE(reports.last(), (Report{3, 8, std::nullopt}));
        QCOMPARE(field("cityField")->count(), 0);
        QVERIFY(!field("cityField")->isEnabled()); // loading
        QTRY_COMPARE(itemsOf(field("cityField")), QStringList{QStringLiteral("Kochi")});
        QVERIFY(field("cityField")->isEnabled());

        choose("cityField", QStringLiteral("Kochi"));
        QCOMPARE(reports.last(), (Report{3, 8, 11}));

        // A new country empties both lower fields before its states arrive.
        choose("countryField", QStringLiteral("Nepal"));
        QCOMPARE(reports.last(), (Report{4, std::nullopt, std::nullopt}));
        QCOMPARE(field("cityField")->count(), 0);
        QVERIFY(!field("cityField")->isEnabled());
        QTRY_COMPARE(itemsOf(field("stateField")), QStringList{QStringLiteral("Bagmati")});
        // One report for each of the three choices: 3/8/none, 3/8/11 and 4/none/none. The loads in
        // between add none.
        QCOMPARE(reports.size(), 3);
    }

    void staleReplyIsDropped_data()
    {
        QTest::addColumn<QStringList>("choices");
        QTest::addColumn<QStringList>("expectedStates");
        // India's states answer slowly; the user has moved on by then.
        QTest::newRow("another country") << QStringList{QStringLiteral("India"), QStringLiteral("Nepal")}
                                         << QStringList{QStringLiteral("Bagmati")};
        // Here the country id cannot tell the stale reply from the current one, since both answer
        // a request for India; only the order of the requests can.
        QTest::newRow("back to the same country")
            << QStringList{QStringLiteral("India"), QStringLiteral("Nepal"), QStringLiteral("India")}
            << QStringList{QStringLiteral("Goa")};
    }
    void staleReplyIsDropped()
    {
        QFETCH(QStringList, choices);
        QFETCH(QStringList, expectedStates);
        standardRoutes();
        int indiaCalls = 0;
        backend->on("GET", QStringLiteral("/api/locations/states/3"), [&indiaCalls](const RecordedRequest &) {
            // The first request for India is slow and lists other states than a later one.
            ++indiaCalls;
            CannedReply reply = indiaCalls == 1 ? CannedReply::json(rowsReply({{7, "Punjab"}}))
                                                : CannedReply::json(rowsReply({{30, "Goa"}}));
            // With India chosen twice, Goa arrives at once and Punjab up to 600 ms after the first
            // request, so applying the late reply would overwrite the newer list.
            reply.delayMs = indiaCalls == 1 ? 600 : 0;
            return reply;
        });
        show(std::nullopt, std::nullopt, std::nullopt);
        QTRY_COMPARE(field("countryField")->count(), 2);
        for (const QString &country : choices) {
            // Each choice waits until its own states request went out.
            const int before = backend->count();
            choose("countryField", country);
            // Without this wait a quick second choice might come before the first request had
            // left, and there would be no stale reply to drop.
            QVERIFY(backend->waitForRequests(before + 1));
        }
        QTRY_COMPARE(itemsOf(field("stateField")), expectedStates);
        QTRY_COMPARE(indiaCalls, int(choices.count(QStringLiteral("India"))));
        QVERIFY(test::repliesHandled()); // the slow reply has come and gone
        // The earlier comparison may pass before the slow reply arrives; this one shows that its
        // arrival changed nothing.
        QCOMPARE(itemsOf(field("stateField")), expectedStates);
        QVERIFY(field("stateField")->isEnabled());
    }

    void failedLoadsAreQuiet_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // The row itself is well formed, so only the success flag can account for the empty list.
        QTest::newRow("success false") << 200 << QByteArray(R"({"success":false,"data":[{"id":3,"name":"India"}]})");
        QTest::newRow("server error") << 500 << QByteArray(R"({"message":"boom"})");
        QTest::newRow("not JSON") << 200 << QByteArray("<html></html>");
        QTest::newRow("data not a list of objects") << 200 << QByteArray(R"({"success":true,"data":[3,4]})");
    }
    void failedLoadsAreQuiet()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        standardRoutes();
        backend->on("GET", QStringLiteral("/api/locations/countries"), CannedReply::text(body, status, "application/json"));
        show(3, std::nullopt, std::nullopt);
        QVERIFY(backend->waitForRequests(1));
        // The field becoming usable again marks the end of the failed load.
        QTRY_VERIFY(field("countryField")->isEnabled());
        QVERIFY(backend->settle());
        QCOMPARE(field("countryField")->count(), 0);
        // The country stays selected, but its states are not loaded after a failed country list.
        QCOMPARE(backend->count(), 1);
        // Country 3 is still selected, which is enough to enable the state field although it has
        // no entries. The city field stays disabled because no state is selected.
        QVERIFY(field("stateField")->isEnabled());
        QCOMPARE(field("stateField")->count(), 0);
        QVERIFY(!field("cityField")->isEnabled());
        QVERIFY(reports.isEmpty());
    }

    void entryValuesAndLabels_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("label");
        QTest::newRow("integer id") << QByteArray(R"({"id":5,"name":"Goa"})") << "5" << "Goa";
        QTest::newRow("id as text") << QByteArray(R"({"id":"12","name":"Goa"})") << "12" << "Goa";
        QTest::newRow("id text that is no number") << QByteArray(R"({"id":"twelve","name":"Goa"})") << "none" << "Goa";
        // A whole value written with a decimal point is a floating-point number in JSON and does
        // not count as an id.
        QTest::newRow("fractional id") << QByteArray(R"({"id":12.0,"name":"Goa"})") << "none" << "Goa";
        QTest::newRow("no name") << QByteArray(R"({"id":5})") << "5" << "";
        QTest::newRow("null name") << QByteArray(R"({"id":5,"name":null})") << "5" << "";
        QTest::newRow("numeric name") << QByteArray(R"({"id":5,"name":77})") << "5" << "77";
    }
    void entryValuesAndLabels()
    {
        QFETCH(QByteArray, row);
        QFETCH(QString, value);
        QFETCH(QString, label);
        // The parse result is dereferenced unchecked, so each row above must be valid JSON.
        const Json parsed = *parseJson(row);
        const Id v = LocationSelector::entryValue(parsed);
        QCOMPARE(v ? QString::number(*v) : QStringLiteral("none"), value);
        QCOMPARE(LocationSelector::entryLabel(parsed), label);
    }

    void choosingAnEntryWithoutValueReportsNone()
    {
        backend->on("GET", QStringLiteral("/api/locations/countries"),
                    CannedReply::json(*parseJson(QByteArray(R"({"success":true,"data":[{"id":"x","name":"Atlantis"},{"id":3,"name":"India"}]})"))));
        show(3, std::nullopt, std::nullopt);
        // Atlantis is listed although its id "x" gives no value.
        QTRY_COMPARE(field("countryField")->count(), 2);
        QCOMPARE(field("countryField")->currentText(), QStringLiteral("India"));
        // India's states are asked for as soon as the countries are in; the choice below must
        // add no request after that one.
        QTRY_COMPARE(paths().size(), 2);
        QCOMPARE(paths().last(), QStringLiteral("/api/locations/states/3"));
        const int before = backend->count();
        choose("countryField", QStringLiteral("Atlantis"));
        // The choice does not stick: an entry without a value leaves the field with nothing
        // selected, and all three levels are reported as none.
        QCOMPARE(field("countryField")->currentIndex(), -1);
        QCOMPARE(describe(reports.last()), QStringLiteral("none/none/none"));
        QVERIFY(!field("stateField")->isEnabled());
        QVERIFY(backend->settle());
        QCOMPARE(backend->count(), before);
    }
};

// The Q_OBJECT class is defined in a source file, so its moc output has to be included after it.
QB_TEST_MAIN(LocationSelectorTest)
#include "test_location_selector.moc"
