// The sample backend's published documents over HTTP: staff only; rows joined with the roster;
// "certificate" and "id card" matching by type and title; the seed's two kinds for both demo
// children, the stored PDF and JPG of one title, the untitled card,
// the two years and the zoned stamps; and the parent seeing the published documents in the
// children's profiles.
#include "core/json.h"
#include "support/environment.h"
#include "support/sample_backend_client.h"

#include <QSet>

using qb::Json;
namespace json = qb::json;
using qb::test::SampleBackendClient;

// After signing in, the tests only read, so they leave the seed as it is and do not depend on one
// another's order.
class TestSampleBackendPublishedDocuments : public QObject
{
    Q_OBJECT

    SampleBackendClient backend;
    QString parent;
    QString teacher;
    QString admin;

    // The keyword goes into the address as it stands, so the caller has to encode a space as %20.
    // The list is empty both for a refusal and for a search without matches; a caller that must
    // tell them apart passes status.
    QList<Json> rows(const QString &token, const QString &keyword, int *status = nullptr)
    {
        const auto reply = backend.call("GET", QStringLiteral("/admin/published-documents?keyword=") + keyword, nullptr, token);
        if (status)
            *status = reply.status;
        QList<Json> list;
        const Json data = reply.data();
        // A refused request need not carry an array, and then the list simply stays empty.
        if (data.is_array())
            for (const Json &row : data)
                list << row;
        return list;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(backend.start({}, &error), qPrintable(error));
        parent = backend.signIn(QStringLiteral("rajesh.sharma@greenfield.example"), QStringLiteral("Parent@123"));
        teacher = backend.signIn(QStringLiteral("priya.verma@greenfield.example"), QStringLiteral("Teacher@123"));
        admin = backend.signIn(QStringLiteral("admin@greenfield.example"), QStringLiteral("Admin@123"));
        QVERIFY(!parent.isEmpty() && !teacher.isEmpty() && !admin.isEmpty());
    }

    void onlyStaff()
    {
        int status = 0;
        // The returned rows are ignored; what matters is the status, which each call overwrites.
        rows(parent, QStringLiteral("certificate"), &status);
        QCOMPARE(status, 403);
        rows(teacher, QStringLiteral("certificate"), &status);
        QCOMPARE(status, 200);
    }

    void keywordMatchesTypeAndTitle_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("type"); // every row has this type, or a title holding the keyword
        QTest::newRow("certificate") << "certificate" << "certificate";
        QTest::newRow("id card, encoded") << "id%20card" << "id_card";
        // Same search as the row above in other letter case, so it must lead to the same type.
        QTest::newRow("letter case") << "ID%20Card" << "id_card";
    }

    void keywordMatchesTypeAndTitle()
    {
        QFETCH(QString, keyword);
        QFETCH(QString, type);
        const QList<Json> found = rows(teacher, keyword);
        // Also keeps the loop below from passing on an empty list.
        QVERIFY(found.size() >= 4);
        // Turns the type into the words a title would use: "id_card" becomes "id card", and
        // "certificate" stays as it is. replace() changes its object in place, so it works on a
        // copy and leaves type intact for the comparison below.
        const QString word = QString(type).replace(QLatin1Char('_'), QLatin1Char(' '));
        for (const Json &row : found) {
            for (const char *key : {"student_id", "student_name", "class_name", "section", "document"})
                QVERIFY2(!json::isNone(json::find(row, key)), key);
            const Json &document = row["document"];
            const bool typed = json::text(json::find(document, "document_type")) == type;
            // The title is lowered because word is lower case and contains() is case-sensitive.
            const bool titled = json::text(json::find(document, "title")).toLower().contains(word);
            QVERIFY2(typed || titled, qPrintable(json::text(json::find(document, "title"))));
        }
    }

    // Gathers what the rows show first and checks it afterwards, since each property has to appear
    // somewhere in the seed and not in every row.
    void theSeed()
    {
        const QList<Json> certificates = rows(teacher, QStringLiteral("certificate"));
        const QList<Json> cards = rows(teacher, QStringLiteral("id%20card"));
        QSet<QString> certificateChildren, cardChildren, years, zoned;
        int sportsDay = 0;
        for (const Json &row : certificates) {
            const Json &document = row["document"];
            certificateChildren << json::text(json::find(row, "student_name"));
            const QString created = json::text(json::find(document, "created_at"));
            // The stamp starts with the year, so "2030-01-02" would give "2030".
            years << created.left(4);
            // A trailing "Z" marks a UTC time in ISO 8601. One such stamp is enough; the others
            // may be without it.
            if (created.endsWith(QLatin1Char('Z')))
                zoned << created;
            // Counted rather than put in a set, which would merge the two documents that share
            // this title.
            if (json::text(json::find(document, "title")) == QLatin1String("Sports Day Certificate"))
                ++sportsDay;
        }
        bool untitled = false;
        for (const Json &row : cards) {
            cardChildren << json::text(json::find(row, "student_name"));
            // A card without a title can only have been found by its type, so this covers the type
            // half of the search as well.
            untitled = untitled || json::isNone(json::find(row["document"], "title"));
        }
        for (const char *child : {"Aarav Sharma", "Ananya Sharma"}) {
            QVERIFY2(certificateChildren.contains(QLatin1String(child)), child);
            QVERIFY2(cardChildren.contains(QLatin1String(child)), child);
        }
        QCOMPARE(sportsDay, 2);
        QVERIFY(untitled);
        QVERIFY(years.size() >= 2);
        QVERIFY(!zoned.isEmpty());
    }

    void theParentSeesThePublishedDocuments()
    {
        // The empty array stands in when "children" is missing, so that case fails at the size
        // check below.
        const Json children = backend.call("GET", QStringLiteral("/parent/dashboard-stats"), nullptr, parent).data().value("children", Json::array());
        QVERIFY(children.size() >= 2);
        for (const Json &child : children) {
            const QString id = json::text(json::find(child, "student_id"));
            const Json profile = backend.call("GET", QStringLiteral("/students/") + id + QStringLiteral("/profile"), nullptr, parent).data();
            QSet<QString> types;
            // Documents without a "render_payload" are passed over, so other files in the profile
            // do not disturb the comparison.
            for (const Json &document : profile.value("documents", Json::array()))
                if (json::find(document, "render_payload"))
                    types << json::text(json::find(document, "document_type"));
            // Exact for each child: both types must be there and no third one. How many documents
            // there are of each does not matter, as the set merges them.
            QCOMPARE(types, (QSet<QString>{QStringLiteral("certificate"), QStringLiteral("id_card")}));
        }
    }
};

QB_TEST_MAIN(TestSampleBackendPublishedDocuments)
#include "test_sample_backend_published_documents.moc"
