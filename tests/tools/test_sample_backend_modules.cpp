// The sample backend's feature-module machinery, run as the program and driven over HTTP: the
// generic collection routes (through the announcements module), paging, school scoping and
// rights, multipart updates with "_method", seed dates relative to today, module seed
// refusals, and the uploads facility with the files it serves.
#include "core/json.h"
#include "support/environment.h"
#include "support/images.h"
#include "support/sample_backend_client.h"
#include "support/sample_backend_process.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using qb::Json;
namespace json = qb::json;
using qb::test::BackendReply;
using qb::test::FormField;
using qb::test::SampleBackendClient;

Q_DECLARE_METATYPE(QList<FormField>)

namespace {

struct Demo
{
    const char *email;
    const char *password;
};

const QMap<QString, Demo> &demoAccounts()
{
    static const QMap<QString, Demo> accounts = {
        {QStringLiteral("parent"), {"rajesh.sharma@greenfield.example", "Parent@123"}},
        {QStringLiteral("teacher"), {"priya.verma@greenfield.example", "Teacher@123"}},
        {QStringLiteral("admin"), {"admin@greenfield.example", "Admin@123"}},
        {QStringLiteral("other school admin"), {"admin@riverside.example", "Riverside@123"}},
        {QStringLiteral("super admin"), {"superadmin@quillbury.example", "Super@123"}},
    };
    return accounts;
}

QList<qint64> idsOf(const Json &rows)
{
    QList<qint64> ids;
    if (rows.is_array())
        for (const Json &row : rows)
            ids.append(json::wholeNumber(json::find(row, "id")).value_or(-1));
    return ids;
}

QString sourceData()
{
    return qEnvironmentVariable("QB_SOURCE_DIR") + QStringLiteral("/tools/sample_backend/data");
}

// A copy of the seed folder (with its files/ folder) in dir.
bool copySeeds(const QString &dir)
{
    const QDir seeds(sourceData());
    for (const QString &name : seeds.entryList({QStringLiteral("*.json")}, QDir::Files))
        if (!QFile::copy(seeds.filePath(name), QDir(dir).filePath(name)))
            return false;
    return true;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class SampleBackendModulesTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_reads; // only requests that change nothing
    QMap<QString, QString> m_tokens;

    QString token(SampleBackendClient &backend, const QString &who)
    {
        const Demo demo = demoAccounts().value(who);
        return backend.signIn(QString::fromUtf8(demo.email), QString::fromUtf8(demo.password));
    }

    static void checkFailure(const BackendReply &r, int status, const QString &message)
    {
        QCOMPARE(r.status, status);
        QVERIFY2(json::find(r.body, "success") && *json::find(r.body, "success") == Json(false), r.body.dump().c_str());
        QCOMPARE(r.message(), message);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariable("QB_SAMPLE_BACKEND").isEmpty(), "QB_SAMPLE_BACKEND is not set");
        QString error;
        QVERIFY2(m_reads.start({}, &error), qPrintable(error));
        for (const QString &who : demoAccounts().keys()) {
            m_tokens[who] = token(m_reads, who);
            QVERIFY2(!m_tokens[who].isEmpty(), qPrintable(who));
        }
    }

    // Each school sees its own notices, newest first; an account of no school is refused.
    void listIsScopedToTheSchool_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QList<qint64>>("ids");
        QTest::newRow("admin") << "admin" << QList<qint64>{13, 12, 11, 10, 9, 8, 7, 6, 5, 3, 2, 1};
        QTest::newRow("parent reads too") << "parent" << QList<qint64>{13, 12, 11, 10, 9, 8, 7, 6, 5, 3, 2, 1};
        QTest::newRow("other school") << "other school admin" << QList<qint64>{4};
    }

    void listIsScopedToTheSchool()
    {
        QFETCH(QString, who);
        QFETCH(QList<qint64>, ids);
        const BackendReply r = m_reads.call("GET", QStringLiteral("/announcements"), nullptr, m_tokens[who]);
        QCOMPARE(r.status, 200);
        QVERIFY(r.succeeded());
        QCOMPARE(idsOf(r.data()), ids);
    }

    void pages_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<qint64>>("ids");
        QTest::addColumn<int>("currentPage"); // 0: a plain list is expected
        QTest::addColumn<int>("lastPage");
        QTest::newRow("no paging asked") << "" << QList<qint64>{13, 12, 11, 10, 9, 8, 7, 6, 5, 3, 2, 1} << 0 << 0;
        QTest::newRow("first page") << "?page=1&per_page=2" << QList<qint64>{13, 12} << 1 << 6;
        QTest::newRow("last page") << "?page=6&per_page=2" << QList<qint64>{2, 1} << 6 << 6;
        QTest::newRow("past the end") << "?page=7&per_page=2" << QList<qint64>{} << 7 << 6;
        QTest::newRow("page alone, default size") << "?page=1" << QList<qint64>{13, 12, 11, 10, 9, 8, 7, 6, 5, 3, 2, 1} << 1 << 1;
    }

    void pages()
    {
        QFETCH(QString, query);
        QFETCH(QList<qint64>, ids);
        QFETCH(int, currentPage);
        QFETCH(int, lastPage);
        const BackendReply r = m_reads.call("GET", QStringLiteral("/announcements") + query, nullptr, m_tokens["admin"]);
        QCOMPARE(r.status, 200);
        if (currentPage == 0) {
            QVERIFY(r.data().is_array());
            QCOMPARE(idsOf(r.data()), ids);
            return;
        }
        const Json page = r.data();
        QCOMPARE(idsOf(*json::find(page, "data")), ids);
        QCOMPARE(json::wholeNumber(json::find(page, "current_page")), std::optional<qint64>(currentPage));
        QCOMPARE(json::wholeNumber(json::find(page, "last_page")), std::optional<qint64>(lastPage));
        QCOMPARE(json::wholeNumber(json::find(page, "total")), std::optional<qint64>(12));
    }

    // Bad input is always a failure envelope with a 4xx status.
    void refusals_data()
    {
        QTest::addColumn<QString>("who"); // "" for no token
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("no token") << "" << QByteArray("GET") << "/announcements" << QByteArray() << 401 << "Unauthenticated.";
        QTest::newRow("account of no school") << "super admin" << QByteArray("GET") << "/announcements" << QByteArray() << 403
                                              << "This account does not belong to a school.";
        QTest::newRow("parent may not post") << "parent" << QByteArray("POST") << "/announcements"
                                             << QByteArray(R"({"title":"Hi","body":"There"})") << 403 << "This action is unauthorized.";
        QTest::newRow("parent may not delete") << "parent" << QByteArray("DELETE") << "/announcements/1" << QByteArray() << 403
                                               << "This action is unauthorized.";
        QTest::newRow("blank title") << "teacher" << QByteArray("POST") << "/announcements"
                                     << QByteArray(R"({"title":"  ","body":"There"})") << 422 << "The title field is required.";
        QTest::newRow("body not text") << "teacher" << QByteArray("POST") << "/announcements"
                                       << QByteArray(R"({"title":"Hi","body":12})") << 422 << "The body field must be text.";
        QTest::newRow("not JSON") << "teacher" << QByteArray("POST") << "/announcements" << QByteArray("{\"title\":") << 400
                                  << "The request body is not valid JSON.";
        QTest::newRow("JSON list") << "teacher" << QByteArray("PUT") << "/announcements/1" << QByteArray("[]") << 400
                                   << "The request body must be a JSON object.";
        QTest::newRow("unknown id") << "admin" << QByteArray("GET") << "/announcements/999" << QByteArray() << 404
                                    << "Announcement not found.";
        QTest::newRow("id not a number") << "admin" << QByteArray("PUT") << "/announcements/1%20OR%201" << QByteArray("{}") << 404
                                         << "Announcement not found.";
        QTest::newRow("other school's notice") << "other school admin" << QByteArray("DELETE") << "/announcements/1" << QByteArray()
                                               << 404 << "Announcement not found.";
        QTest::newRow("POST on an item without _method") << "admin" << QByteArray("POST") << "/announcements/1"
                                                         << QByteArray(R"({"title":"x"})") << 405
                                                         << "The POST method is not supported for this route.";
        QTest::newRow("unknown method on the list") << "admin" << QByteArray("DELETE") << "/announcements" << QByteArray() << 405
                                                    << "The DELETE method is not supported for this route.";
    }

    void refusals()
    {
        QFETCH(QString, who);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, message);
        const BackendReply r = m_reads.send(method, path, body, "application/json", who.isEmpty() ? QString() : m_tokens[who]);
        checkFailure(r, status, message);
        if (status == 422)
            QVERIFY(json::find(r.body, "errors") && json::find(r.body, "errors")->is_object());
    }

    // Create, show, update (JSON and a form with "_method"), delete, on a backend of its own.
    void createUpdateAndDelete()
    {
        SampleBackendClient backend;
        QString error;
        QVERIFY2(backend.start({}, &error), qPrintable(error));
        const QString teacher = token(backend, QStringLiteral("teacher"));

        // The store owns id, school and stamps; keys the resource does not take are dropped.
        const BackendReply created = backend.call("POST", QStringLiteral("/announcements"),
            Json{{"title", " Book fair "}, {"body", "In the library."}, {"category", "event"}, {"school_id", 2},
                 {"id", 1}, {"created_at", "2000-01-01T00:00:00"}, {"is_admin", true}},
            teacher);
        QCOMPARE(created.status, 201);
        QCOMPARE(created.message(), QStringLiteral("Announcement created successfully"));
        const Json record = created.data();
        QCOMPARE(json::wholeNumber(json::find(record, "id")), std::optional<qint64>(14));
        QCOMPARE(json::wholeNumber(json::find(record, "school_id")), std::optional<qint64>(1));
        QCOMPARE(created.text("title"), QStringLiteral("Book fair"));
        QVERIFY(!json::find(record, "is_admin"));
        static const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}$"));
        QVERIFY2(stamp.match(created.text("created_at")).hasMatch(), qPrintable(created.text("created_at")));
        QVERIFY(created.text("created_at").startsWith(QDate::currentDate().toString(Qt::ISODate)));
        QCOMPARE(created.text("updated_at"), created.text("created_at"));

        const BackendReply shown = backend.call("GET", QStringLiteral("/announcements/14"), nullptr, teacher);
        QCOMPARE(shown.status, 200);
        QCOMPARE(QString::fromStdString(shown.data().dump()), QString::fromStdString(record.dump()));

        const BackendReply updated = backend.call("PUT", QStringLiteral("/announcements/14"), Json{{"title", "Book fair, day 2"}}, teacher);
        QCOMPARE(updated.status, 200);
        QCOMPARE(updated.message(), QStringLiteral("Announcement updated successfully"));
        QCOMPARE(updated.text("title"), QStringLiteral("Book fair, day 2"));
        QCOMPARE(updated.text("body"), QStringLiteral("In the library."));
        QCOMPARE(updated.text("created_at"), created.text("created_at"));

        // A form with a picture: the file is kept and its URL stored.
        const QByteArray png = qb::test::pngBytes(QSize(3, 2), Qt::red);
        const BackendReply viaForm = backend.sendForm(QStringLiteral("/announcements/14"),
            {{"_method", "PUT"}, {"category", "academic"}, {"image_url", png, "fair photo.png"}}, teacher);
        QCOMPARE(viaForm.status, 200);
        QCOMPARE(viaForm.text("category"), QStringLiteral("academic"));
        const QString imageUrl = viaForm.text("image_url");
        QVERIFY2(imageUrl.startsWith(QStringLiteral("/storage/uploads/announcements/")) && imageUrl.endsWith(QStringLiteral("/fair_photo.png")),
                 qPrintable(imageUrl));
        const BackendReply image = backend.fetch(imageUrl);
        QCOMPARE(image.status, 200);
        QCOMPARE(image.contentType, QByteArray("image/png"));
        QCOMPARE(image.bytes, png);

        const BackendReply deleted = backend.call("DELETE", QStringLiteral("/announcements/14"), nullptr, teacher);
        QCOMPARE(deleted.status, 200);
        QCOMPARE(deleted.message(), QStringLiteral("Announcement deleted successfully"));
        checkFailure(backend.call("GET", QStringLiteral("/announcements/14"), nullptr, teacher), 404,
                     QStringLiteral("Announcement not found."));
        QCOMPARE(idsOf(backend.call("GET", QStringLiteral("/announcements"), nullptr, teacher).data()), (QList<qint64>{13, 12, 11, 10, 9, 8, 7, 6, 5, 3, 2, 1}));
    }

    // Seed values such as "@today-2T16:30" are real dates once the backend has started.
    void seedDatesAreRelativeToToday_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QString>("expected");
        const QDate today = QDate::currentDate();
        QTest::newRow("@today") << "/announcements/3" << QByteArray("published_at") << today.toString(Qt::ISODate);
        QTest::newRow("@today-1T11:15") << "/announcements/3" << QByteArray("created_at")
                                        << today.addDays(-1).toString(Qt::ISODate) + QStringLiteral("T11:15:00");
        QTest::newRow("@today-6T09:00") << "/announcements/1" << QByteArray("created_at")
                                        << today.addDays(-6).toString(Qt::ISODate) + QStringLiteral("T09:00:00");
    }

    void seedDatesAreRelativeToToday()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, key);
        QFETCH(QString, expected);
        const BackendReply r = m_reads.call("GET", path, nullptr, m_tokens["admin"]);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.text(key.toStdString()), expected);
    }

    void uploads_data()
    {
        QTest::addColumn<QList<FormField>>("fields");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("fileName"); // the stored name, when accepted
        const QByteArray pdf = "%PDF-1.4\n1 0 obj\n<<>>\nendobj\ntrailer\n<<>>\n%%EOF\n";
        QTest::newRow("a PDF") << QList<FormField>{{"module", "homework"}, {"file", pdf, "Week 3.pdf"}} << 201
                               << "File uploaded successfully" << "Week_3.pdf";
        QTest::newRow("a path as the file name") << QList<FormField>{{"module", "homework"}, {"file", pdf, "..\\..\\secret/../x.pdf"}}
                                                 << 201 << "File uploaded successfully" << "x.pdf";
        QTest::newRow("only dots as the name") << QList<FormField>{{"module", "homework"}, {"file", pdf, ".."}} << 201
                                               << "File uploaded successfully" << "file";
        QTest::newRow("no file") << QList<FormField>{{"module", "homework"}} << 422 << "The file field is required." << "";
        QTest::newRow("no module") << QList<FormField>{{"file", pdf, "a.pdf"}} << 422 << "The module field is required." << "";
        QTest::newRow("file sent as text") << QList<FormField>{{"module", "homework"}, {"file", pdf}} << 422
                                           << "The file must be a file." << "";
        QTest::newRow("empty file") << QList<FormField>{{"module", "homework"}, {"file", "", "a.pdf"}} << 422
                                    << "The file must not be empty." << "";
    }

    void uploads()
    {
        QFETCH(QList<FormField>, fields);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(QString, fileName);
        const BackendReply r = m_reads.sendForm(QStringLiteral("/uploads"), fields, m_tokens["teacher"]);
        QCOMPARE(r.status, status);
        QCOMPARE(r.message(), message);
        if (status != 201)
            return;
        QCOMPARE(r.text("name"), fileName);
        QCOMPARE(r.text("url"), r.text("path"));
        QVERIFY2(r.text("url").startsWith(QStringLiteral("/storage/uploads/homework/")) && r.text("url").endsWith(QLatin1Char('/') + fileName),
                 qPrintable(r.text("url")));
        const BackendReply file = m_reads.fetch(r.text("url"));
        QCOMPARE(file.status, 200);
        QCOMPARE(file.bytes, fields.last().value);
        QCOMPARE(file.contentType, QByteArray("application/pdf"));
    }

    void uploadRefusesOtherRequests_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("JSON instead of a form") << "teacher" << QByteArray("application/json") << 415
                                                << "The request must be sent as multipart/form-data.";
        QTest::newRow("no token") << "" << QByteArray("multipart/form-data; boundary=x") << 401 << "Unauthenticated.";
        QTest::newRow("form without boundary") << "teacher" << QByteArray("multipart/form-data") << 400
                                               << "The multipart boundary is missing or invalid.";
    }

    void uploadRefusesOtherRequests()
    {
        QFETCH(QString, who);
        QFETCH(QByteArray, contentType);
        QFETCH(int, status);
        QFETCH(QString, message);
        checkFailure(m_reads.send("POST", QStringLiteral("/uploads"), "{\"module\":\"x\"}", contentType,
                                  who.isEmpty() ? QString() : m_tokens[who]),
                     status, message);
    }

    // Stored files are served with the type of what they hold; a kind a viewer could run as a
    // page goes out as plain bytes.
    void servedContentTypes_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("contentType");
        QTest::newRow("PNG") << QByteArray("a.png") << qb::test::pngBytes(QSize(2, 2), Qt::blue) << QByteArray("image/png");
        QTest::newRow("PNG named .pdf") << QByteArray("a.pdf") << qb::test::pngBytes(QSize(2, 2), Qt::blue) << QByteArray("image/png");
        QTest::newRow("HTML page") << QByteArray("page.html") << QByteArray("<html><script>alert(1)</script></html>")
                                   << QByteArray("application/octet-stream");
    }

    void servedContentTypes()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, contentType);
        const BackendReply r = m_reads.sendForm(QStringLiteral("/uploads"), {{"module", "gallery"}, {"file", data, name}}, m_tokens["admin"]);
        QCOMPARE(r.status, 201);
        QCOMPARE(r.text("mime"), QString::fromLatin1(contentType));
        const BackendReply file = m_reads.fetch(r.text("url"));
        QCOMPARE(file.contentType, contentType);
        QCOMPARE(file.bytes, data);
    }

    // The seeded school logo is served without the client key, at the user object's address.
    void schoolLogoIsServed()
    {
        const BackendReply profile = m_reads.call("GET", QStringLiteral("/profile"), nullptr, m_tokens["admin"]);
        const QString logoUrl = json::text(json::find(*json::find(profile.data(), "user"), "school_logo_url"));
        QCOMPARE(logoUrl, QStringLiteral("/storage/schools/greenfield-logo.png"));
        const BackendReply logo = m_reads.fetch(logoUrl);
        QCOMPARE(logo.status, 200);
        QCOMPARE(logo.contentType, QByteArray("image/png"));
        QFile source(sourceData() + QStringLiteral("/files/schools/greenfield-logo.png"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        QCOMPARE(logo.bytes, source.readAll());
    }

    void storageRefusals_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("unknown upload") << QByteArray("GET") << "/storage/uploads/homework/0000/x.pdf" << 404;
        QTest::newRow("encoded way out") << QByteArray("GET") << "/storage/schools/..%2F..%2Fusers.json" << 404;
        QTest::newRow("seed file beside the files") << QByteArray("GET") << "/storage/users.json" << 404;
        QTest::newRow("writing") << QByteArray("PUT") << "/storage/schools/greenfield-logo.png" << 405;
    }

    void storageRefusals()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        QCOMPARE(m_reads.fetch(path, method).status, status);
    }

    // A module's seed file that is missing means no records; a broken one stops the start.
    void missingSeedFileIsEmpty()
    {
        QTemporaryDir data;
        QVERIFY(copySeeds(data.path()));
        QVERIFY(QFile::remove(data.filePath(QStringLiteral("announcements.json"))));
        SampleBackendClient backend;
        QString error;
        QVERIFY2(backend.start({QStringLiteral("--data"), data.path()}, &error), qPrintable(error));
        const BackendReply r = backend.call("GET", QStringLiteral("/announcements"), nullptr, token(backend, QStringLiteral("admin")));
        QCOMPARE(r.status, 200);
        QCOMPARE(QString::fromStdString(r.data().dump()), QStringLiteral("[]"));
    }

    void brokenModuleSeedStopsTheStart_data()
    {
        QTest::addColumn<QByteArray>("seed");
        QTest::addColumn<QString>("error");
        QTest::newRow("not a list") << QByteArray(R"({"announcements": []})") << "announcements.json: must be a list of records";
        QTest::newRow("entry not an object") << QByteArray(R"([1])") << "announcements.json: every record must be an object";
        QTest::newRow("id used twice") << QByteArray(R"([{"id": 2}, {"id": 2}])") << "announcements.json: the id 2 is used twice";
        QTest::newRow("id not a number") << QByteArray(R"([{"id": "2"}])") << "\"id\" must be a positive whole number";
        QTest::newRow("school id not a number") << QByteArray(R"([{"school_id": "one"}])")
                                                << "record 1: \"school_id\" must be a positive whole number";
        QTest::newRow("malformed date") << QByteArray(R"([{"published_at": "@today-x"}])") << "\"@today-x\" is not a date";
        QTest::newRow("hour out of range") << QByteArray(R"([{"d": ["@today+1T25:00"]}])") << "\"@today+1T25:00\" is not a date";
        QTest::newRow("not JSON") << QByteArray("[") << "announcements.json: not valid JSON";
    }

    void brokenModuleSeedStopsTheStart()
    {
        QFETCH(QByteArray, seed);
        QFETCH(QString, error);
        QTemporaryDir data;
        QVERIFY(copySeeds(data.path()));
        QVERIFY(writeFile(data.filePath(QStringLiteral("announcements.json")), seed));
        QProcess p;
        qb::test::endsWithThisProgram(p);
        p.start(qEnvironmentVariable("QB_SAMPLE_BACKEND"), {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), data.path()});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 1);
        const QString stderrText = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(stderrText.contains(error), qPrintable(stderrText));
        QVERIFY(!p.readAllStandardOutput().contains("listening"));
    }

    void cleanupTestCase() { m_reads.stop(); }
};

QB_TEST_MAIN(SampleBackendModulesTest)
#include "test_sample_backend_modules.moc"
