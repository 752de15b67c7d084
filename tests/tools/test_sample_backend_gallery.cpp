// The sample backend's gallery over HTTP: the seeded albums (one with a cover, one whose cover
// comes from its first photo, an empty one) and their pictures, album create, edit and delete
// with its photos, upload and delete of photos, who may manage, and refusals.
#include "core/json.h"
#include "support/images.h"
#include "support/sample_backend_client.h"

#include <QtTest>

using qb::Json;
namespace json = qb::json;
using qb::test::BackendReply;
using qb::test::FormField;
using qb::test::SampleBackendClient;

// Runs its slots against one backend that initTestCase starts and signs in to, so whatever a slot
// adds stays visible to the slots after it. Each request goes through m_backend with the token of
// the account under test. The replies are judged by status and fields, and the changes by reading
// the album list again through album(). Qt Test calls the slots in declaration order and runs a
// slot once for each row of its _data twin. The lifecycle test therefore works on an album of its
// own and deletes it at the end, leaving the seeded albums as they were.
class SampleBackendGalleryTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_backend;
    // Session tokens, filled once in initTestCase. An empty token stands for a request without a
    // sign-in.
    QString m_admin, m_reception, m_teacher, m_parent;

    // Asks the backend for the list on each call, so the counts in the row are current and not
    // those of an earlier reply. It returns the first row with that name, or a null Json when
    // there is none, which callers test with is_object() or is_null(). Reading as the parent also
    // shows that a family account sees the album.
    Json album(const QString &name) const
    {
        // The helper is const but sends a request on a member, hence the cast; the test object
        // itself is not const.
        const BackendReply r = const_cast<SampleBackendClient &>(m_backend).call("GET", QStringLiteral("/gallery/categories"), nullptr, m_parent);
        for (const Json &row : r.data())
            if (json::text(json::find(row, "name")) == name)
                return row;
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        QString error;
        // A failure in initTestCase makes Qt Test skip the test slots, so they do not run against
        // a backend that did not start.
        QVERIFY2(m_backend.start({}, &error), qPrintable(error));
        m_admin = m_backend.signIn(QStringLiteral("admin@greenfield.example"), QStringLiteral("Admin@123"));
        m_reception = m_backend.signIn(QStringLiteral("reception@greenfield.example"), QStringLiteral("Reception@123"));
        m_teacher = m_backend.signIn(QStringLiteral("priya.verma@greenfield.example"), QStringLiteral("Teacher@123"));
        m_parent = m_backend.signIn(QStringLiteral("rajesh.sharma@greenfield.example"), QStringLiteral("Parent@123"));
        // Checked here because a failed sign-in would otherwise turn up later as refusals in
        // unrelated tests.
        QVERIFY(!m_admin.isEmpty() && !m_reception.isEmpty() && !m_teacher.isEmpty() && !m_parent.isEmpty());
    }

    void seededAlbums_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("hasCover");
        QTest::addColumn<int>("photos");
        QTest::newRow("with a cover") << "Annual Day 2026" << true << 2;
        // The album has two photos, yet its own cover_image must stay blank: the list does not
        // copy the first photo into that field.
        QTest::newRow("cover from the first photo") << "Science Fair" << false << 2;
        QTest::newRow("no description, no cover") << "Nature Walk" << false << 3;
        // With no photos the listing must still succeed, with zero rows, and the loop over the
        // pictures fetches nothing.
        QTest::newRow("empty") << "Sports Week" << false << 0;
    }
    void seededAlbums()
    {
        QFETCH(QString, name);
        QFETCH(bool, hasCover);
        QFETCH(int, photos);
        const Json row = album(name);
        // album() gives null for an unknown name; stopping here reports the missing album itself
        // and not a wrong cover or count.
        QVERIFY(row.is_object());
        QCOMPARE(!json::text(json::find(row, "cover_image")).trimmed().isEmpty(), hasCover);
        QCOMPARE(json::text(json::find(row, "items_count")), QString::number(photos));
        // The count in the album row and the number of photos listed for its id come from two
        // requests and must agree, for example "2" and two rows.
        const BackendReply list = m_backend.call("GET", QStringLiteral("/gallery?category_id=") + json::text(json::find(row, "id")),
                                                 nullptr, m_parent);
        QVERIFY(list.succeeded());
        QCOMPARE(int(list.data().size()), photos);
        // Every picture is served as a JPEG, without a token.
        for (const Json &photo : list.data()) {
            const BackendReply file = m_backend.fetch(json::text(json::find(photo, "image_url")));
            QCOMPARE(file.status, 200);
            QCOMPARE(file.contentType, QByteArray("image/jpeg"));
            // FF D8 are the first two bytes of a JPEG, so the content is checked as well as the
            // declared type.
            QVERIFY(file.bytes.startsWith("\xFF\xD8"));
        }
    }

    // Follows one album by its id from creation to deletion; each step builds on the one before,
    // so their order matters.
    void albumLifecycle()
    {
        // Create: trimmed texts, no cover, no photos.
        BackendReply r = m_backend.call("POST", QStringLiteral("/gallery/categories"),
                                        Json{{"name", "  Picnic  "}, {"description", "  By the river "}}, m_reception);
        QCOMPARE(r.status, 201);
        QCOMPARE(r.text("name"), QStringLiteral("Picnic"));
        QCOMPARE(r.text("description"), QStringLiteral("By the river"));
        QCOMPARE(r.text("items_count"), QStringLiteral("0"));
        // The id is kept because the album is renamed further down, while its path stays the same.
        const QString id = r.text("id");

        // Upload two photos, one with a title, one without.
        const QByteArray picture = qb::test::pngBytes(QSize(30, 20), Qt::red);
        r = m_backend.sendForm(QStringLiteral("/gallery/upload"),
                               {FormField{"category_id", id.toUtf8()}, FormField{"title", " Boats "}, FormField{"image", picture, "boats.png"}},
                               m_admin);
        QCOMPARE(r.status, 201);
        QCOMPARE(r.text("title"), QStringLiteral("Boats"));
        const QString first = r.text("image_url");
        QVERIFY(first.startsWith(QStringLiteral("/storage/uploads/gallery/")));
        // The stored file must equal the upload byte for byte, so a backend that re-encoded the
        // picture would fail here.
        QCOMPARE(m_backend.fetch(first).bytes, picture);
        r = m_backend.sendForm(QStringLiteral("/gallery/upload"),
                               {FormField{"category_id", id.toUtf8()}, FormField{"title", ""}, FormField{"image", picture, "lunch.png"}},
                               m_admin);
        QCOMPARE(r.status, 201);
        // QString compares null and empty as equal, so this accepts an empty title in either form.
        QCOMPARE(r.text("title"), QString());
        const QString second = r.text("id");
        QCOMPARE(json::text(json::find(album(QStringLiteral("Picnic")), "items_count")), QStringLiteral("2"));

        // Edit, delete one photo, then the album with the rest.
        r = m_backend.call("PUT", QStringLiteral("/gallery/categories/") + id, Json{{"name", "Picnic 2026"}, {"description", ""}}, m_admin);
        QVERIFY(r.succeeded());
        QCOMPARE(r.text("name"), QStringLiteral("Picnic 2026"));
        // Deleting one of the two photos must bring items_count from 2 to 1, read under the new
        // name.
        QVERIFY(m_backend.call("DELETE", QStringLiteral("/gallery/") + second, nullptr, m_admin).succeeded());
        QCOMPARE(json::text(json::find(album(QStringLiteral("Picnic 2026")), "items_count")), QStringLiteral("1"));
        // One photo is still inside: an album does not have to be emptied before it is deleted.
        QVERIFY(m_backend.call("DELETE", QStringLiteral("/gallery/categories/") + id, nullptr, m_admin).succeeded());
        QVERIFY(album(QStringLiteral("Picnic 2026")).is_null());
        const BackendReply gone = m_backend.call("GET", QStringLiteral("/gallery?category_id=") + id, nullptr, m_admin);
        // A deleted album answers 404, unlike an empty one, which lists zero photos with success.
        QCOMPARE(gone.status, 404);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("status");
        // The body is valid, so the 403 comes from the role and not from the data.
        QTest::newRow("teacher creates") << "teacher" << QByteArray("POST") << "/gallery/categories" << R"({"name":"X"})" << 403;
        QTest::newRow("parent deletes an album") << "parent" << QByteArray("DELETE") << "/gallery/categories/1" << "" << 403;
        QTest::newRow("parent deletes a photo") << "parent" << QByteArray("DELETE") << "/gallery/1" << "" << 403;
        // Names are trimmed on creation, so three spaces leave nothing.
        QTest::newRow("blank name") << "admin" << QByteArray("POST") << "/gallery/categories" << R"({"name":"   "})" << 422;
        // 201 characters is one over the limit of 200; the description row does the same with 501
        // against 500 and has a valid name, so that the description alone is at fault.
        QTest::newRow("name over 200") << "admin" << QByteArray("POST") << "/gallery/categories"
                                       << QStringLiteral(R"({"name":"%1"})").arg(QString(201, u'n')) << 422;
        QTest::newRow("description over 500") << "admin" << QByteArray("POST") << "/gallery/categories"
                                              << QStringLiteral(R"({"name":"A","description":"%1"})").arg(QString(501, u'd')) << 422;
        QTest::newRow("unknown album") << "admin" << QByteArray("PUT") << "/gallery/categories/999" << R"({"name":"A"})" << 404;
        // An id that is not a number is answered like an unknown one, with 404 and not 422.
        QTest::newRow("bad id") << "admin" << QByteArray("DELETE") << "/gallery/abc" << "" << 404;
        QTest::newRow("upload as JSON") << "admin" << QByteArray("POST") << "/gallery/upload" << R"({"category_id":1})" << 422;
        QTest::newRow("no token") << "" << QByteArray("GET") << "/gallery/categories" << "" << 401;
    }
    void refusals()
    {
        QFETCH(QString, who);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, body);
        QFETCH(int, status);
        // Names outside these three get an empty token, so a row for another account needs its own
        // branch here or it would be sent without a sign-in.
        const QString token = who == u"teacher" ? m_teacher : who == u"parent" ? m_parent : who == u"admin" ? m_admin : QString();
        // An empty string is not a JSON document, so it becomes a null body and is not parsed.
        const Json sent = body.isEmpty() ? Json(nullptr) : Json::parse(body.toStdString());
        const BackendReply r = m_backend.call(method, path, sent, token);
        QCOMPARE(r.status, status);
        QVERIFY(!r.message().isEmpty());
    }

    void uploadRefusals_data()
    {
        QTest::addColumn<QByteArray>("album");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("field");
        // The bytes are sent under the name x.png, so the refusal has to come from the content and
        // not from the extension.
        QTest::newRow("not a picture") << QByteArray("1") << QByteArray("#!/bin/sh\necho hi\n") << "image";
        QTest::newRow("unknown album") << QByteArray("999") << qb::test::pngBytes(QSize(4, 4), Qt::red) << "category_id";
        // The value starts with a valid digit; it must be refused as a whole and not read as album
        // 1. The picture is real, so the error falls on category_id.
        QTest::newRow("album not a number") << QByteArray("1 OR 1=1") << qb::test::pngBytes(QSize(4, 4), Qt::red) << "category_id";
    }
    void uploadRefusals()
    {
        QFETCH(QByteArray, album);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, field);
        const BackendReply r = m_backend.sendForm(QStringLiteral("/gallery/upload"),
                                                  {FormField{"category_id", album}, FormField{"image", bytes, "x.png"}}, m_admin);
        QCOMPARE(r.status, 422);
        // On failure the raw reply is printed, which shows the fields that were reported instead.
        QVERIFY2(!r.fieldError(field.toStdString()).isEmpty(), r.bytes.constData());
    }
};

// Runs on QCoreApplication, without a display. The .moc include below is needed because the
// Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(SampleBackendGalleryTest)
#include "test_sample_backend_gallery.moc"
