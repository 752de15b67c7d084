// Drawing a published certificate again: the payload the studio writes read back into a model
// of its own (a table of payloads and their fallbacks), and the files written into a temporary
// downloads folder with a fixed clock: names, page sizes, the one lossless picture, no text.
#include "screens/documents/certificate_files.h"
#include "screens/documents/certificate_payload.h"
#include "screens/documents/certificate_redraw.h"
#include "support/environment.h"
#include "support/images.h"
#include "support/fake_platform.h"
#include "support/await.h"
#include "support/pdf_tools.h"
#include "support/temporary_home.h"

#include <qcoro/qcorotask.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

using namespace qb;
using namespace qb::documents;
using namespace qb::test;

namespace {

// Builds the payload as the studio would publish it, by filling a source and passing it through
// certificateRenderPayload(). Texts carry stray spaces on purpose, so payloadKeyOrder() can prove
// the trimming, and readBack() uses the same payload for its complete row.
Json fullPayload()
{
    CertificateSource source;
    source.model.kind = QStringLiteral("Transfer Certificate");
    source.model.design = QStringLiteral("Academic Maroon");
    source.model.ratio = QStringLiteral("Landscape");
    // Each field's text comes from its own key, so a value under the wrong key shows up: "body"
    // goes in as "  body text " and has to come out as "body text".
    for (const QString &key : certificateFieldKeys())
        source.model.fields.insert(key, QStringLiteral("  ") + key + QStringLiteral(" text "));
    source.model.markRows = {{QStringLiteral("English "), QStringLiteral("100"), QStringLiteral(" 91")}};
    source.issuedOn = QDateTime(QDate(2025, 3, 31), QTime(10, 15));
    // A real picture is needed for signature_base64 to be filled; a source without one gives null
    // there.
    source.signaturePicked = signaturePng(QSize(300, 100));
    source.schoolName = QStringLiteral("Greenfield Public School");
    source.schoolLogoUrl = QString();
    return certificateRenderPayload(source);
}

} // namespace

// Covers the round trip in two halves: certificateRenderPayload() writes and redrawnCertificate()
// reads back without touching the disk, then renderPublishedCertificate() goes on to a file. The
// clock set in init() decides both the fallback issue date and the time in the file names.
class TestCertificateRedraw : public QObject
{
    Q_OBJECT

    FakePlatform m_fake{};
    // One temporary home serves the whole run, so files from earlier rows are still in the
    // downloads folder when later tests start. downloads() dereferences it and therefore works
    // only between initTestCase() and cleanupTestCase().
    std::unique_ptr<TemporaryHome> m_home;

    QString downloads() const { return m_home->downloads(); }

private slots:
    void initTestCase() { m_home = std::make_unique<TemporaryHome>(); }
    void cleanupTestCase() { m_home.reset(); }
    void init()
    {
        // The platform is installed anew before each test, which is why the clock has to be set
        // again right after it.
        m_fake = installFakePlatform();
        // This moment appears as 20260305_141502 in the expected file names and as the date of
        // certificates whose payload gives no usable one. Change it and both tables must change
        // too.
        m_fake.clock->current = QDateTime(QDate(2026, 3, 5), QTime(14, 15, 2));
    }

    void payloadKeyOrder()
    {
        // items() walks the object in its stored order, and the expected list is not alphabetical,
        // so the comparison fails if the Json type sorts its keys or a key is added elsewhere.
        const Json payload = fullPayload();
        QStringList keys;
        for (const auto &[key, value] : payload.items())
            keys << QString::fromStdString(key);
        QCOMPARE(keys, (QStringList{"version", "type", "template", "page_ratio", "issue_date", "school_name",
                                    "school_logo_url", "signature_base64", "fields", "marks"}));
        QStringList fieldKeys;
        for (const auto &[key, value] : payload["fields"].items())
            fieldKeys << QString::fromStdString(key);
        QCOMPARE(fieldKeys, certificateFieldKeys());
        // dump() shows the type as well as the value: a version stored as text would come out with
        // quotes around it.
        QCOMPARE(payload["version"].dump(), std::string("1"));
        // The issue date is local time with three digits of milliseconds and no zone suffix.
        QCOMPARE(payload["issue_date"].get<std::string>(), std::string("2025-03-31T10:15:00.000"));
        QCOMPARE(payload["fields"]["body"].get<std::string>(), std::string("body text"));
        // Marks are published as text, trimmed: "English " and " 91" lose their spaces, and 100
        // stays in quotes.
        QCOMPARE(payload["marks"].dump(), std::string(R"([{"subject":"English","max":"100","obtained":"91"}])"));
        // An untouched source still gives a complete payload: the missing signature becomes null
        // instead of an empty text, and the school name falls back to "School".
        CertificateSource blank;
        QVERIFY(certificateRenderPayload(blank)["signature_base64"].is_null());
        QCOMPARE(certificateRenderPayload(blank)["school_name"].get<std::string>(), std::string("School"));
    }

    // Rows with drawn set to false hold placeholder values in the later columns, because
    // readBack() returns before it compares them.
    void readBack_data()
    {
        QTest::addColumn<QString>("document"); // the published document as JSON
        QTest::addColumn<bool>("drawn");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("design");
        QTest::addColumn<QSizeF>("page");
        QTest::addColumn<QDate>("issued");
        QTest::addColumn<QString>("studentName");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("hasSignature");
        QTest::addColumn<QString>("school");

        // The payload goes through dump() and is parsed again in readBack(), so this row covers
        // the JSON text form and not just the object in memory.
        const QString full = QString::fromStdString(Json{{"title", "TC"}, {"render_payload", fullPayload()}}.dump());
        const QSizeF landscape(842, 595);
        const QSizeF portrait(595, 842);
        const QDate today(2026, 3, 5);
        QTest::newRow("the studio's payload") << full << true << "Transfer Certificate" << "Academic Maroon" << landscape
                                              << QDate(2025, 3, 31) << "student_name text" << 1 << true
                                              << "Greenfield Public School";
        // The payload here is a JSON string whose content would itself parse as an object. It is
        // refused all the same: render_payload has to be an object.
        QTest::newRow("payload is text") << QString::fromStdString(Json{{"render_payload", "{\"type\": \"x\"}"}}.dump()) << false << "" << "" << QSizeF()
                                         << QDate() << "" << 0 << false << "";
        QTest::newRow("no payload") << R"({"title": "x"})" << false << "" << "" << QSizeF() << QDate() << "" << 0 << false << "";
        // An empty object counts as no payload, while the row further down with nothing but a
        // version is drawn from defaults.
        QTest::newRow("empty payload") << R"({"render_payload": {}})" << false << "" << "" << QSizeF() << QDate() << "" << 0
                                       << false << "";
        QTest::newRow("not an object") << R"([1, 2])" << false << "" << "" << QSizeF() << QDate() << "" << 0 << false << "";
        // Shows the default for each missing part: kind, design, landscape page, the clock's date
        // and the school name. Without marks the model still gets one row.
        QTest::newRow("only a version: the defaults")
            << R"({"render_payload": {"version": 1}})" << true << "Bonafide Certificate" << "Classic Gold" << landscape
            << today << "" << 1 << false << "School";
        // A fraction of six digits must not spoil the date. " Asha " is trimmed, and a school name
        // of one space counts as missing, so it becomes "School".
        QTest::newRow("portrait, a date, fields, null signature")
            << R"({"render_payload": {"page_ratio": "Portrait", "issue_date": "2025-03-31T10:15:00.000123", "fields": {"student_name": " Asha "}, "signature_base64": null, "school_name": " "}})"
            << true << "Bonafide Certificate" << "Classic Gold" << portrait << QDate(2025, 3, 31) << "Asha" << 1 << false
            << "School";
        // An unknown ratio gives portrait, although a missing one gives landscape. The unknown
        // design name is kept as it is. Of the three marks the bare 3 is dropped, leaving two
        // rows, and a numeric max or a missing mark does not reject a row.
        QTest::newRow("unknown ratio, not a date, marks with a non-object")
            << R"({"render_payload": {"type": "Exam Result Certificate", "template": "Nope", "page_ratio": "Square", "issue_date": "yesterday", "marks": [{"subject": "Art", "max": 50, "obtained": "40"}, 3, {"subject": "Music"}]}})"
            << true << "Exam Result Certificate" << "Nope" << portrait << today << "" << 2 << false << "School";
        // A signature that cannot be decoded costs only the signature; the certificate is still
        // drawn with the other values.
        QTest::newRow("a signature that is not Base64")
            << R"({"render_payload": {"signature_base64": "%%%not base64", "school_name": "Hill School"}})" << true
            << "Bonafide Certificate" << "Classic Gold" << landscape << today << "" << 1 << false << "Hill School";
    }
    void readBack()
    {
        QFETCH(QString, document);
        QFETCH(bool, drawn);
        QFETCH(QString, kind);
        QFETCH(QString, design);
        QFETCH(QSizeF, page);
        QFETCH(QDate, issued);
        QFETCH(QString, studentName);
        QFETCH(int, rows);
        QFETCH(bool, hasSignature);
        QFETCH(QString, school);
        // No signed-in user is passed, so a missing school name ends at the fixed "School".
        // signedInSchoolFallback() covers the step before that.
        const std::optional<RedrawnCertificate> redrawn = redrawnCertificate(Json::parse(document.toStdString()), std::nullopt);
        QCOMPARE(redrawn.has_value(), drawn);
        // The optional is empty from here on for refused documents, and reading through it would
        // be undefined.
        if (!drawn)
            return;
        QCOMPARE(redrawn->model.kind, kind);
        QCOMPARE(redrawn->model.design, design);
        QCOMPARE(redrawn->model.pageSize(), page);
        QCOMPARE(redrawn->model.issuedOn, issued);
        QCOMPARE(redrawn->model.field(QStringLiteral("student_name")), studentName);
        // The model holds the full set of 16 fields even when the payload names one or none.
        QCOMPARE(redrawn->model.fields.size(), 16);
        QCOMPARE(redrawn->model.markRows.size(), rows);
        QCOMPARE(!redrawn->model.signature.isNull(), hasSignature);
        QCOMPARE(redrawn->model.schoolName, school);
    }

    // The order for the school name is payload first, then the signed-in user's school, then
    // "School". The payload here has no name, so the user's is taken.
    void signedInSchoolFallback()
    {
        AppUser user;
        user.schoolName = QStringLiteral("Riverside Academy");
        const std::optional<RedrawnCertificate> redrawn =
            redrawnCertificate(Json::parse(R"({"render_payload": {"version": 1}})"), user);
        QVERIFY(redrawn);
        QCOMPARE(redrawn->model.schoolName, QStringLiteral("Riverside Academy"));
        QVERIFY(redrawn->logoUrl.isEmpty());
    }

    // The pixel sizes are twice the page size in points: 842 x 595 gives 1684 x 1190. For PDF rows
    // the column describes the picture embedded in the page.
    void files_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("ratio");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("pixels");
        // Spaces in the title become underscores while the hyphen survives, and the clock's time
        // is put before the extension.
        QTest::newRow("jpg, titled") << "Transfer Certificate - Class 5" << "jpg" << "Landscape"
                                     << "Transfer_Certificate_-_Class_5_20260305_141502.jpg" << QSize(1684, 1190);
        // An empty title is replaced by the word "Certificate".
        QTest::newRow("pdf, untitled") << "" << "pdf" << "Landscape" << "Certificate_20260305_141502.pdf" << QSize(1684, 1190);
        // The outer spaces go, and the slash with its neighbouring spaces shrinks to a single
        // underscore, so the title cannot name a subfolder. The format "png" falls through to PDF.
        QTest::newRow("any other word is a pdf, portrait")
            << "  Bonafide / Asha  " << "png" << "Portrait" << "Bonafide_Asha_20260305_141502.pdf" << QSize(1190, 1684);
    }
    void files()
    {
        QFETCH(QString, title);
        QFETCH(QString, format);
        QFETCH(QString, ratio);
        QFETCH(QString, name);
        QFETCH(QSize, pixels);
        Json document{{"title", title.toStdString()}, {"document_type", "certificate"},
                      {"render_payload", {{"page_ratio", ratio.toStdString()}, {"fields", {{"student_name", "Asha"}}}}}};
        // The task yields the path of the written file, or an empty optional when nothing was
        // written, which noPayloadWritesNothing() relies on.
        const std::optional<QString> path = awaitTask(renderPublishedCertificate(document, format));
        QVERIFY(path);
        QCOMPARE(QFileInfo(*path).fileName(), name);
        QCOMPARE(QFileInfo(*path).absolutePath(), QFileInfo(downloads()).absoluteFilePath());
        if (format == u"jpg") {
            const QImage image(*path);
            QCOMPARE(image.size(), pixels);
            // The corner outside the rounded page is white (within the JPEG's error).
            const QColor corner(image.pixel(0, 0));
            // JPEG has no transparency, so the area outside the rounded corners must be painted
            // white first. Checking for 245 and up leaves room for compression error.
            QVERIFY2(corner.red() >= 245 && corner.green() >= 245 && corner.blue() >= 245, qPrintable(corner.name()));
            return;
        }
        QFile file(*path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const bool landscape = ratio == u"Landscape";
        // Comparing with a list of one entry also proves that the document has a single page box.
        QCOMPARE(pdfMediaBoxes(file.readAll()), QStringList{landscape ? QStringLiteral("0 0 842 595") : QStringLiteral("0 0 595 842")});
        const QList<PdfImage> images = pdfImages(*path);
        QVERIFY(!images.isEmpty());
        // Only the first entry is examined, because a soft mask for the rounded corners may be
        // listed as a picture of its own.
        QCOMPARE(images.first().type, QStringLiteral("image"));
        QCOMPARE(QSize(images.first().width, images.first().height), pixels);
        // The encoding word "image" stands for lossless data; a picture stored as JPEG would be
        // reported differently.
        QCOMPARE(images.first().encoding, QStringLiteral("image"));
        // The whole certificate is one picture, so text extraction must find nothing.
        QVERIFY(pdfText(*path).trimmed().isEmpty());
    }

    void noPayloadWritesNothing()
    {
        // The folder may still hold files from files(), so the count is compared with the one
        // before instead of with zero.
        const int before = QDir(downloads()).entryList(QDir::Files).size();
        QVERIFY(!awaitTask(renderPublishedCertificate(Json{{"title", "x"}}, QStringLiteral("pdf"))));
        QCOMPARE(QDir(downloads()).entryList(QDir::Files).size(), before);
    }
};

// The moc include that follows is needed because the Q_OBJECT class is declared in this source
// file and not in a header.
QB_TEST_MAIN(TestCertificateRedraw)
#include "test_certificate_redraw.moc"
