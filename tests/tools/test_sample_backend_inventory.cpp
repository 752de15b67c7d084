// The sample backend's inventory and alumni over HTTP: the summary's figures, categories
// (create, rename, delete, duplicates), assets as a page with their checks and a category
// cleared with null, the category import from CSV and its refusals, the CSV export, the
// alumni search and year filter, the years with their counts, and who may manage.
#include "core/json.h"
#include "support/sample_backend_client.h"

#include <QtTest>

using qb::Json;
namespace json = qb::json;
using qb::test::BackendReply;
using qb::test::FormField;
using qb::test::SampleBackendClient;

// The tests create, change and delete inventory and alumni records over HTTP and read the lists
// back to see what was really stored. They share one backend and run in declaration order, and
// several leave records behind, such as the "Globe" assets and the imported categories. The
// summary test therefore comes first, and later tests compare against a list taken beforehand or
// remove what they added. Admin and office accounts make the changes, while the teacher's account
// shows what is refused.
class SampleBackendInventoryTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_backend;
    // Session tokens, set once in initTestCase. The first two belong to accounts that may manage
    // records; the third may read the summary but gets 403 on changes.
    QString m_admin, m_office, m_teacher;

    // Names keep the order the backend sends, which importCategories relies on to find the newly
    // added ones at the end.
    QStringList categoryNames()
    {
        QStringList names;
        const Json rows = m_backend.call("GET", QStringLiteral("/inventory/categories"), nullptr, m_admin).data();
        for (const Json &row : rows)
            names << json::text(json::find(row, "name"));
        return names;
    }

    // Looks through the one page that a request without paging parameters returns and gives the
    // first row of that name, or null when there is none. Asset names can repeat, so callers
    // should search for one that a single test uses.
    Json assetNamed(const QString &name)
    {
        const BackendReply r = m_backend.call("GET", QStringLiteral("/inventory/assets"), nullptr, m_admin);
        const Json page = r.data();
        for (const Json &row : page["data"])
            if (json::text(json::find(row, "name")) == name)
                return row;
        return nullptr;
    }

    // The query is appended as it stands, so it must bring its own "?" and be percent-encoded
    // already. An empty string lists everyone.
    QStringList alumniNames(const QString &query)
    {
        QStringList names;
        const Json rows = m_backend.call("GET", QStringLiteral("/alumni") + query, nullptr, m_office).data();
        for (const Json &row : rows)
            names << json::text(json::find(row, "name"));
        return names;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_backend.start({}, &error), qPrintable(error));
        m_admin = m_backend.signIn(QStringLiteral("admin@greenfield.example"), QStringLiteral("Admin@123"));
        m_office = m_backend.signIn(QStringLiteral("office@greenfield.example"), QStringLiteral("Office@123"));
        m_teacher = m_backend.signIn(QStringLiteral("priya.verma@greenfield.example"), QStringLiteral("Teacher@123"));
        // An empty token means that a sign-in failed. Stopping here keeps that from showing up
        // later as a string of puzzling refusals.
        QVERIFY(!m_admin.isEmpty() && !m_office.isEmpty() && !m_teacher.isEmpty());
    }

    // Works the figures out again from the asset list and compares them with the backend's own. It
    // needs the full list on one page, or the sums would fall short of the summary.
    void summaryAddsUpTheAssets()
    {
        const BackendReply assets = m_backend.call("GET", QStringLiteral("/inventory/assets"), nullptr, m_admin);
        QVERIFY(assets.succeeded());
        // A page object, whose first page holds every seeded asset.
        const Json page = assets.data();
        QVERIFY(page["data"].is_array());
        double value = 0;
        int maintenance = 0;
        for (const Json &asset : page["data"]) {
            // A missing quantity counts as 1 and a missing cost as 0: an asset with a cost of 500
            // and no quantity adds 500, while one with a quantity of 3 and no cost adds nothing.
            value += json::number(json::find(asset, "quantity")).value_or(1) * json::number(json::find(asset, "unit_cost")).value_or(0);
            const QString condition = json::text(json::find(asset, "condition"));
            // The comparison yields 0 or 1, so this counts the assets whose condition is exactly
            // "poor" or "damaged".
            maintenance += condition == u"poor" || condition == u"damaged";
        }
        const BackendReply summary = m_backend.call("GET", QStringLiteral("/inventory/summary"), nullptr, m_teacher);
        QVERIFY(summary.succeeded());
        QCOMPARE(summary.text("total_assets"), QString::number(page["data"].size()));
        // QCOMPARE allows a tiny relative difference between doubles, so the order of the
        // additions does not matter. The -1 makes a missing total fail instead of passing for
        // zero.
        QCOMPARE(json::number(json::find(summary.data(), "total_value")).value_or(-1), value);
        QCOMPARE(summary.text("pending_maintenance"), QString::number(maintenance));
        // Without an asset in need of repair the comparison above could pass as 0 against 0 and
        // prove nothing.
        QVERIFY(maintenance > 0);
    }

    void categoryLifecycle()
    {
        // The padded name comes back trimmed. The next request, "library", then differs from the
        // stored name in letter case alone.
        BackendReply r = m_backend.call("POST", QStringLiteral("/inventory/categories"), Json{{"name", "  Library  "}, {"icon", "package"}}, m_office);
        QCOMPARE(r.status, 201);
        QCOMPARE(r.text("name"), QStringLiteral("Library"));
        const QString id = r.text("id");
        // Names are unique within the school, whatever their letter case.
        r = m_backend.call("POST", QStringLiteral("/inventory/categories"), Json{{"name", "library"}}, m_admin);
        QCOMPARE(r.status, 422);
        QVERIFY(!r.fieldError("name").isEmpty());
        // The rename keeps the id, which the asset below and both deletions go on using.
        r = m_backend.call("PUT", QStringLiteral("/inventory/categories/") + id, Json{{"name", "Library Books"}}, m_admin);
        QVERIFY(r.succeeded());
        QVERIFY(categoryNames().contains(QStringLiteral("Library Books")));
        // An asset filed under it loses its category when it is deleted.
        r = m_backend.call("POST", QStringLiteral("/inventory/assets"),
                           Json{{"name", "Book trolley"}, {"quantity", 2}, {"unit_cost", 1200.0}, {"condition", "good"}, {"category_id", qb::ss(id)}},
                           m_admin);
        QCOMPARE(r.status, 201);
        QCOMPARE(r.text("category_id"), id);
        // Deleting a category that is in use is not refused. The asset filed under it stays, with
        // its category_id emptied.
        r = m_backend.call("DELETE", QStringLiteral("/inventory/categories/") + id, nullptr, m_admin);
        QVERIFY(r.succeeded());
        QVERIFY(!categoryNames().contains(QStringLiteral("Library Books")));
        QVERIFY(json::isNone(json::find(assetNamed(QStringLiteral("Book trolley")), "category_id")));
        // A second delete of the same id is a 404, not a repeated success.
        r = m_backend.call("DELETE", QStringLiteral("/inventory/categories/") + id, nullptr, m_admin);
        QCOMPARE(r.status, 404);
    }

    void assetChecks_data()
    {
        // Bodies are kept as JSON text so that each value reaches the backend with exactly the
        // type written, such as 1.5 or the quoted "12".
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("field"); // the refused field; empty: accepted
        QTest::newRow("complete") << R"({"name":"Globe","asset_code":"GL-1","quantity":3,"unit_cost":450.5,"condition":"fair","location":"Room 4"})" << "";
        // Condition is free text, not a fixed list. This row and the one before both create a
        // "Globe", so asset names need not be unique.
        QTest::newRow("a condition of its own is kept") << R"({"name":"Globe","condition":"under repair"})" << "";
        // A name made of spaces counts as missing.
        QTest::newRow("no name") << R"({"name":"  ","quantity":1})" << "name";
        QTest::newRow("negative quantity") << R"({"name":"Globe","quantity":-1})" << "quantity";
        QTest::newRow("quantity not whole") << R"({"name":"Globe","quantity":1.5})" << "quantity";
        // A number sent as text is refused for the cost, although category_id may be sent as text,
        // as assetUpdateClearsTheCategory does with "2".
        QTest::newRow("cost as text") << R"({"name":"Globe","unit_cost":"12"})" << "unit_cost";
        QTest::newRow("unknown category") << R"({"name":"Globe","category_id":"999"})" << "category_id";
    }
    void assetChecks()
    {
        QFETCH(QString, body);
        QFETCH(QString, field);
        const BackendReply r = m_backend.call("POST", QStringLiteral("/inventory/assets"), *qb::parseJson(body.toUtf8()), m_admin);
        if (field.isEmpty()) {
            QCOMPARE(r.status, 201);
        } else {
            QCOMPARE(r.status, 422);
            // The status alone would not tell which check refused the body, so the error must be
            // filed under the expected field.
            QVERIFY2(!r.fieldError(qb::ss(field)).isEmpty(), qPrintable(r.message()));
        }
    }

    void assetUpdateClearsTheCategory()
    {
        // Category 2 has to exist in the seeds, since an unknown category is refused with 422.
        BackendReply r = m_backend.call("POST", QStringLiteral("/inventory/assets"),
                                        Json{{"name", "Whiteboard"}, {"category_id", "2"}}, m_admin);
        QCOMPARE(r.status, 201);
        const QString id = r.text("id");
        // An explicit null is what empties the category here.
        r = m_backend.call("PUT", QStringLiteral("/inventory/assets/") + id,
                           Json{{"name", "Whiteboard"}, {"condition", "damaged"}, {"category_id", nullptr}}, m_admin);
        QVERIFY(r.succeeded());
        QCOMPARE(r.text("condition"), QStringLiteral("damaged"));
        QVERIFY(json::isNone(json::find(r.data(), "category_id")));
        // Only the managing roles change assets.
        r = m_backend.call("DELETE", QStringLiteral("/inventory/assets/") + id, nullptr, m_teacher);
        QCOMPARE(r.status, 403);
        // That this delete succeeds also shows that the teacher's refused one left the asset in
        // place.
        r = m_backend.call("DELETE", QStringLiteral("/inventory/assets/") + id, nullptr, m_office);
        QVERIFY(r.succeeded());
    }

    void importCategories_data()
    {
        QTest::addColumn<QByteArray>("fileName");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("added");
        // The file starts with a UTF-8 byte order mark and has a header, so names are taken from
        // the Name column and the ids are not used as names. The comma inside quotes stays part of
        // the name, and row 3, whose name is empty, is passed over without failing the import.
        QTest::newRow("header and quoted names") << QByteArray("cats.csv")
                                                 << QByteArray("\xEF\xBB\xBFid,Name\r\n1,Stationery\r\n2,\"Kitchen, Mess\"\r\n3,\r\n")
                                                 << 200 << QStringList{"Stationery", "Kitchen, Mess"};
        // With no header the first line is already a name. "computers" matches the existing
        // "Computers" whatever its case, the blank line is ignored and the second "Garden" repeats
        // the first, so four lines add one category.
        QTest::newRow("one name a line, duplicates skipped") << QByteArray("cats.txt") << QByteArray("Garden\ncomputers\n\nGarden\n")
                                                             << 200 << QStringList{"Garden"};
        // A line break inside quotes belongs to the name, so the content cannot simply be split at
        // line ends.
        QTest::newRow("a name across lines") << QByteArray("multi.csv") << QByteArray("\"Music\nRoom\"\n") << 200
                                             << QStringList{"Music\nRoom"};
        QTest::newRow("a spreadsheet") << QByteArray("cats.xlsx") << QByteArray("PK\x03\x04") << 422 << QStringList{};
        // In UTF-8 the byte E9 must be followed by continuation bytes. Here a line feed follows,
        // so the text is invalid and the file is refused.
        QTest::newRow("not UTF-8") << QByteArray("cats.csv") << QByteArray("Caf\xE9\n") << 422 << QStringList{};
        QTest::newRow("empty file") << QByteArray("cats.csv") << QByteArray() << 422 << QStringList{};
    }
    void importCategories()
    {
        QFETCH(QByteArray, fileName);
        QFETCH(QByteArray, content);
        QFETCH(int, status);
        QFETCH(QStringList, added);
        // Earlier rows and tests leave their categories behind, so the list is taken before the
        // import. With 5 names before and 7 after, mid(5) gives the two new ones; after a refusal
        // it gives an empty list, which shows that nothing was stored.
        const QStringList before = categoryNames();
        const BackendReply r = m_backend.sendForm(QStringLiteral("/inventory/categories/import"),
                                                  {FormField{"file", content, fileName}}, m_admin);
        QCOMPARE(r.status, status);
        const QStringList after = categoryNames();
        QCOMPARE(after.mid(before.size()), added);
    }

    void importRefusedToOtherRoles()
    {
        // The content is a plain one-name list like those accepted from the admin, so the role is
        // what gets it refused.
        const BackendReply r = m_backend.sendForm(QStringLiteral("/inventory/categories/import"),
                                                  {FormField{"file", "Tools\n", "t.csv"}}, m_teacher);
        QCOMPARE(r.status, 403);
    }

    void exportIsCsv()
    {
        // Quotes and a comma in one name force the export to quote the field and double the inner
        // quotes. No icon is sent, and the export shows "package" for it.
        m_backend.call("POST", QStringLiteral("/inventory/categories"), Json{{"name", "Say \"cheese\", please"}}, m_admin);
        // The raw reply is needed here, as the body is CSV and its content type and bytes are
        // examined.
        const BackendReply r = m_backend.send("GET", QStringLiteral("/inventory/categories/export"), {}, {}, m_admin);
        QCOMPARE(r.status, 200);
        QVERIFY(r.contentType.startsWith("text/csv"));
        const QString text = QString::fromUtf8(r.bytes);
        QVERIFY(text.startsWith(QStringLiteral("id,name,icon\r\n")));
        // The expected text starts at the comma after the id, so the check does not depend on
        // which id the category has.
        QVERIFY(text.contains(QStringLiteral(",Computers,package\r\n")));
        QVERIFY(text.contains(QStringLiteral(",\"Say \"\"cheese\"\", please\",package\r\n")));
        // Without a token nothing is exported.
        QCOMPARE(m_backend.send("GET", QStringLiteral("/inventory/categories/export"), {}, {}, {}).status, 401);
    }

    void alumniSearchAndYear_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("names");
        // Order is part of the comparison. The eight names are the seeds alone, because
        // alumniLifecycleAndYears adds its own record later and deletes it again.
        QTest::newRow("everyone, newest year first") << ""
            << QStringList{"Kabir Rao", "Sana Sheikh", "Arjun Das", "Meera Nair", "Vikram Singh", "Farah Khan", "Ananya Iyer", "Rohan Mehta"};
        QTest::newRow("one year") << "?graduation_year=2021" << QStringList{"Meera Nair", "Vikram Singh"};
        QTest::newRow("search by city, any case") << "?search=PUNE" << QStringList{"Farah Khan"};
        // Both conditions must hold. The year 2019 has two alumni, and the search, which ignores
        // case, leaves one of them.
        QTest::newRow("search and year") << "?search=12-a&graduation_year=2019" << QStringList{"Ananya Iyer"};
        // Decoded, the search is "&=+#". The characters must stay inside the search value; if they
        // were read as separators, the search could come out empty and list people.
        QTest::newRow("reserved characters") << "?search=%26%3D%2B%23" << QStringList{};
        QTest::newRow("no such year") << "?graduation_year=1990" << QStringList{};
    }
    void alumniSearchAndYear()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, names);
        QCOMPARE(alumniNames(query), names);
    }

    void alumniLifecycleAndYears()
    {
        // The name is trimmed, and empty phone, email and occupation are accepted: an empty email
        // counts as not given, while "nope" further down is refused as malformed.
        BackendReply r = m_backend.call("POST", QStringLiteral("/alumni"),
                                        Json{{"name", " Devika Menon "}, {"phone", ""}, {"email", ""}, {"graduation_year", 2018},
                                             {"last_class", "12-B"}, {"current_occupation", ""}, {"city", "Chennai"}},
                                        m_office);
        QCOMPARE(r.status, 201);
        QCOMPARE(r.text("name"), QStringLiteral("Devika Menon"));
        const QString id = r.text("id");
        // Asks the backend afresh on each call and gives the count as text. A year without an
        // entry gives an empty string, which differs from an entry with a count of "0".
        auto countOf = [this](qint64 year) {
            const Json years = m_backend.call("GET", QStringLiteral("/alumni/years"), nullptr, m_office).data();
            for (const Json &entry : years)
                if (json::wholeNumber(json::find(entry, "graduation_year")) == year)
                    return json::text(json::find(entry, "count"));
            return QString();
        };
        // The new record is the only one of 2018, so its later deletion can empty that year. The
        // count for 2019 shows that other years are left alone.
        QCOMPARE(countOf(2018), QStringLiteral("1"));
        QCOMPARE(countOf(2019), QStringLiteral("2"));
        r = m_backend.call("PUT", QStringLiteral("/alumni/") + id, Json{{"graduation_year", "abc"}}, m_admin);
        QCOMPARE(r.status, 422);
        QVERIFY(!r.fieldError("graduation_year").isEmpty());
        // Name and year are valid here, so the refusal comes from the email.
        r = m_backend.call("POST", QStringLiteral("/alumni"), Json{{"name", "X"}, {"graduation_year", 2019}, {"email", "nope"}}, m_admin);
        QCOMPARE(r.status, 422);
        QVERIFY(!r.fieldError("email").isEmpty());
        QCOMPARE(m_backend.call("DELETE", QStringLiteral("/alumni/") + id, nullptr, m_teacher).status, 403);
        QVERIFY(m_backend.call("DELETE", QStringLiteral("/alumni/") + id, nullptr, m_admin).succeeded());
        // The year with no one left is gone from the years.
        QCOMPARE(countOf(2018), QString());
    }
};

// This variant runs on a QCoreApplication, so the test needs no display. The .moc include that
// follows is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(SampleBackendInventoryTest)
#include "test_sample_backend_inventory.moc"
