// A published ID card drawn again from its payload, with a fixed clock and a downloads folder
// of the test's own: which documents give no file, how the payload's orientation and back side
// set the page (read back from the PDF's bytes and the JPEG's pixels), the design and school
// fallbacks, the file name from the sanitised title, the photo and logo fetched before painting.
#include "context/theme_provider.h"
#include "screens/documents/id_card_redraw.h"
#include "support/await.h"
#include "support/environment.h"
#include "support/fake_platform.h"
#include "support/home_sandbox.h"
#include "support/loopback_backend.h"
#include "support/pdf_tools.h"
#include "support/picture_replies.h"
#include "widgets/attachment_actions.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QtTest>

#include <memory>

using namespace qb;
using namespace qb::test;

namespace {

// Builds a full, valid payload and lets a test change just the fields it cares about. Overrides
// act on top-level keys and replace the whole value, so overriding "student" drops the default id,
// name, class and section unless the caller copies them first.
Json payload(Json overrides = Json::object())
{
    Json p = {{"version", 1},
              {"template", "Navy Diagonal"},
              {"orientation", "Portrait"},
              {"include_back_side", false},
              {"show_student_photo", true},
              {"student", {{"id", 12}, {"name", "Asha Rao"}, {"class_name", "5"}, {"section", "A"}}},
              {"school_name", "Greenfield Public School"},
              {"school_logo_url", ""},
              {"session", "2026-2027"},
              {"valid_till", "31 Mar 2027"},
              {"address", "12 Lake Road"},
              {"school_phone", "0471 220011"},
              {"parent_phone", "98470 11223"},
              {"show_staff_subject", false},
              {"show_staff_class", false},
              {"show_staff_qualification", false},
              {"show_staff_dob", false}};
    // A key given as null stays in the payload with a null value. It is not removed, so the null
    // rows test a present but empty field.
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        p[it.key()] = it.value();
    return p;
}

// Wraps a payload the way a published document carries it. A discarded Json stands for "leave the
// key out", which is a different case from null: null is stored under render_payload. A null title
// is stored as well.
Json document(const Json &renderPayload, const Json &title = "ID Card - Asha Rao")
{
    Json d = {{"id", 41}, {"title", title}, {"document_type", "id_card"}};
    if (!renderPayload.is_discarded())
        d["render_payload"] = renderPayload;
    return d;
}

} // namespace

// QTest keeps data columns as QVariant, so addColumn<Json> and QFETCH need the type declared. The
// macro specialises a Qt template and therefore stands outside the anonymous namespace.
Q_DECLARE_METATYPE(Json)

class TestIdCardRedraw : public QObject
{
    Q_OBJECT

    std::unique_ptr<HomeSandbox> m_home;
    FakePlatform m_fakes{};

    QString downloads() const { return AttachmentActions::getAppDownloadsDirectory(); }

private slots:
    // QTest calls this before each test function and again before each data row, so every row
    // starts with a new sandbox, new fakes and no downloads.
    void init()
    {
        m_home = std::make_unique<HomeSandbox>();
        m_fakes = installFakePlatform();
        // The clock stands still at this moment, which is why the expected names below end in
        // 20261219_101500. Changing it means changing those names too.
        m_fakes.clock->current = QDateTime(QDate(2026, 12, 19), QTime(10, 15, 0));
        // Later checks compare the whole folder listing, so a file left by an earlier row would
        // fail them. Listing a folder that does not exist gives an empty list, which suits the
        // tests expecting no file.
        QDir(downloads()).removeRecursively();
    }
    // Runs after a failed row too, since a failing QVERIFY only returns from the test function.
    // The dark flag is set through a static call and would otherwise outlive the test object's own
    // state.
    void cleanup()
    {
        ThemeProvider::setDarkFlag(false);
        m_home.reset();
    }

    // Documents that carry nothing to draw give none, and no file is written.
    void noPayloadNoFile_data()
    {
        // Each row is a different way of having nothing to draw. The text row holds JSON inside a
        // string, which must not be parsed, and the list row is not empty but is still no object.
        QTest::addColumn<Json>("doc");
        QTest::newRow("no render_payload") << document(Json(Json::value_t::discarded));
        QTest::newRow("null") << document(nullptr);
        QTest::newRow("empty object") << document(Json::object());
        QTest::newRow("text") << document("{\"template\":\"Classic Blue\"}");
        QTest::newRow("list") << document(Json::array({1, 2}));
    }
    void noPayloadNoFile()
    {
        QFETCH(Json, doc);
        // Both formats run in the same row, so the single folder check at the end covers the PDF
        // and the JPEG path together.
        QVERIFY(!awaitTask(documents::renderPublishedIdCard(doc, QStringLiteral("pdf"))).has_value());
        QVERIFY(!awaitTask(documents::renderPublishedIdCard(doc, QStringLiteral("jpg"))).has_value());
        QVERIFY(QDir(downloads()).entryList(QDir::Files).isEmpty());
    }

    // The page follows the payload's orientation (exactly "Landscape") and its back side (only a
    // JSON true), in points in the PDF and at ratio 3 in the JPEG.
    void pageFromPayload_data()
    {
        // A single card is 242 by 384 points, or the reverse in landscape, and the pixels are
        // three times that: 242 * 3 = 726 and 384 * 3 = 1152. A back side doubles the width and
        // adds 12 points: 2 * 242 + 12 = 496 and 2 * 384 + 12 = 780, giving 1488 and 2340 pixels.
        // The height stays the same.
        QTest::addColumn<Json>("overrides");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QSize>("pixels");
        QTest::newRow("portrait") << Json::object() << QStringLiteral("0 0 242 384") << QSize(726, 1152);
        QTest::newRow("landscape") << Json{{"orientation", "Landscape"}} << QStringLiteral("0 0 384 242") << QSize(1152, 726);
        QTest::newRow("landscape in lower case is portrait")
            << Json{{"orientation", "landscape"}} << QStringLiteral("0 0 242 384") << QSize(726, 1152);
        QTest::newRow("portrait with back side") << Json{{"include_back_side", true}} << QStringLiteral("0 0 496 384")
                                                 << QSize(1488, 1152);
        QTest::newRow("landscape with back side") << Json{{"orientation", "Landscape"}, {"include_back_side", true}}
                                                  << QStringLiteral("0 0 780 242") << QSize(2340, 726);
        // Text "true" and the number 1 must not be coerced to a boolean; either would otherwise
        // widen the page to 496 points.
        QTest::newRow("back side as text is none") << Json{{"include_back_side", "true"}} << QStringLiteral("0 0 242 384")
                                                   << QSize(726, 1152);
        QTest::newRow("back side as 1 is none") << Json{{"include_back_side", 1}} << QStringLiteral("0 0 242 384")
                                                << QSize(726, 1152);
    }
    void pageFromPayload()
    {
        QFETCH(Json, overrides);
        QFETCH(QString, box);
        QFETCH(QSize, pixels);
        const Json doc = document(payload(overrides));

        const std::optional<QString> pdfPath = awaitTask(documents::renderPublishedIdCard(doc, QStringLiteral("pdf")));
        QVERIFY(pdfPath);
        QFile pdfFile(*pdfPath);
        QVERIFY(pdfFile.open(QIODevice::ReadOnly));
        // Comparing against a list of one box also proves that the PDF has no second page box:
        // front and back share one wide page.
        QCOMPARE(pdfMediaBoxes(pdfFile.readAll()), QStringList{box});
        const QList<PdfImage> images = pdfImages(*pdfPath);
        QVERIFY(!images.isEmpty());
        // The page is measured in points but the picture inside it keeps its full pixel size, so
        // the PDF loses no detail against the JPEG.
        QCOMPARE(QSize(images.first().width, images.first().height), pixels);
        QCOMPARE(images.first().encoding, QStringLiteral("image"));
        // The card is placed in the PDF as a picture, so its names and numbers are pixels and no
        // text can be extracted.
        QVERIFY(pdfText(*pdfPath).trimmed().isEmpty());

        const std::optional<QString> jpgPath = awaitTask(documents::renderPublishedIdCard(doc, QStringLiteral("jpg")));
        QVERIFY(jpgPath);
        const QImage jpg(*jpgPath, "JPEG");
        QCOMPARE(jpg.size(), pixels);
        // The rounded corner outside the card is white, not black.
        QVERIFY(qGray(jpg.pixel(0, 0)) > 240);
    }

    // The file's name: the sanitised title, the stamp and the format's extension; a format
    // other than "jpg" writes a PDF.
    void fileNames_data()
    {
        // Blanks become underscores while hyphens stay. A null or blank title falls back to "ID
        // Card", which then goes through the same replacement and gives ID_Card.
        QTest::addColumn<Json>("title");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("name");
        QTest::newRow("title with blanks and a hyphen")
            << Json("ID Card - Asha Rao") << QStringLiteral("pdf") << QStringLiteral("ID_Card_-_Asha_Rao_20261219_101500.pdf");
        QTest::newRow("jpg") << Json("ID Card - Asha Rao") << QStringLiteral("jpg")
                             << QStringLiteral("ID_Card_-_Asha_Rao_20261219_101500.jpg");
        QTest::newRow("other word writes a PDF") << Json("Card") << QStringLiteral("png") << QStringLiteral("Card_20261219_101500.pdf");
        QTest::newRow("no title") << Json(nullptr) << QStringLiteral("pdf") << QStringLiteral("ID_Card_20261219_101500.pdf");
        QTest::newRow("blank title") << Json("   ") << QStringLiteral("jpg") << QStringLiteral("ID_Card_20261219_101500.jpg");
        // The leading dots and slashes shrink to one underscore and the inner slash becomes
        // another, so the title cannot name a parent folder.
        QTest::newRow("path characters stay in the folder")
            << Json("../../etc/passwd") << QStringLiteral("pdf") << QStringLiteral("_etc_passwd_20261219_101500.pdf");
        // The blank and the four Devanagari characters after the hyphen form one run and give one
        // underscore. The second underscore in the expected name is the separator before the
        // stamp.
        QTest::newRow("non-Latin name") << Json("ID Card - आशा") << QStringLiteral("pdf")
                                        << QStringLiteral("ID_Card_-__20261219_101500.pdf");
    }
    void fileNames()
    {
        QFETCH(Json, title);
        QFETCH(QString, format);
        QFETCH(QString, name);
        const std::optional<QString> path = awaitTask(documents::renderPublishedIdCard(document(payload(), title), format));
        QVERIFY(path);
        QCOMPARE(QFileInfo(*path).fileName(), name);
        // Both sides are turned into absolute paths before the comparison, so a difference in how
        // the folder is written does not matter.
        QCOMPARE(QFileInfo(*path).absolutePath(), QFileInfo(downloads()).absoluteFilePath());
        // The full listing must hold this one name, so a leftover temporary file in the folder
        // would fail the row as well.
        QCOMPARE(QDir(downloads()).entryList(QDir::Files), QStringList{name});
    }

    // A second re-draw within the same second replaces the first file.
    void sameSecondReplaces()
    {
        // The fixed clock gives both runs the same stamp, and both titles are equal, so the paths
        // collide. The second payload is landscape, which lets the page box tell whose bytes are
        // in the file: 384 by 242 can only come from the second run.
        const Json doc = document(payload());
        const std::optional<QString> first = awaitTask(documents::renderPublishedIdCard(doc, QStringLiteral("pdf")));
        const std::optional<QString> second =
            awaitTask(documents::renderPublishedIdCard(document(payload({{"orientation", "Landscape"}})), QStringLiteral("pdf")));
        QVERIFY(first && second);
        QCOMPARE(*first, *second);
        QFile file(*second);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(pdfMediaBoxes(file.readAll()), QStringList{QStringLiteral("0 0 384 242")});
    }

    // What the card is given: the payload's values, else the fallbacks.
    void modelFromPayload_data()
    {
        // The school is chosen in order: the payload's name, then the name passed in by the
        // caller, then "School". A name of blanks counts as missing. The design has one fallback,
        // "Classic Blue".
        QTest::addColumn<Json>("overrides");
        QTest::addColumn<QString>("schoolFallback");
        QTest::addColumn<QString>("design");
        QTest::addColumn<QString>("school");
        QTest::addColumn<bool>("showPhoto");
        QTest::addColumn<bool>("staffDob");
        QTest::newRow("as published") << Json::object() << QString() << QStringLiteral("Navy Diagonal")
                                      << QStringLiteral("Greenfield Public School") << true << false;
        QTest::newRow("no template, no school: fallbacks")
            << Json{{"template", nullptr}, {"school_name", " "}} << QString() << QStringLiteral("Classic Blue")
            << QStringLiteral("School") << true << false;
        QTest::newRow("school from the signed-in user") << Json{{"school_name", ""}} << QStringLiteral("Riverside School")
                                                        << QStringLiteral("Navy Diagonal") << QStringLiteral("Riverside School")
                                                        << true << false;
        // The two kinds of flag default in opposite directions. The photo is shown unless the
        // payload holds a JSON false, so the text "false" leaves it on; a staff field is hidden
        // unless the payload holds a JSON true.
        QTest::newRow("photo off only for false") << Json{{"show_student_photo", false}} << QString()
                                                  << QStringLiteral("Navy Diagonal") << QStringLiteral("Greenfield Public School")
                                                  << false << false;
        QTest::newRow("photo on for text") << Json{{"show_student_photo", "false"}} << QString()
                                           << QStringLiteral("Navy Diagonal") << QStringLiteral("Greenfield Public School")
                                           << true << false;
        QTest::newRow("staff flag only for true") << Json{{"show_staff_dob", true}} << QString()
                                                  << QStringLiteral("Navy Diagonal") << QStringLiteral("Greenfield Public School")
                                                  << true << true;
    }
    void modelFromPayload()
    {
        QFETCH(Json, overrides);
        QFETCH(QString, schoolFallback);
        QFETCH(QString, design);
        QFETCH(QString, school);
        QFETCH(bool, showPhoto);
        QFETCH(bool, staffDob);
        const documents::IdCardModel model =
            documents::idCardModelFromPayload(payload(overrides), documents::IdCardSchool{schoolFallback, {}});
        QCOMPARE(model.design, design);
        QCOMPARE(model.schoolName, school);
        QCOMPARE(model.showPhoto, showPhoto);
        QCOMPARE(model.showStaffDob, staffDob);
        QCOMPARE(model.parentPhone, QStringLiteral("98470 11223"));
        QCOMPARE(documents::personName(model.person), QStringLiteral("Asha Rao"));
        QVERIFY(model.cardPhoto.isNull()); // a published card never has a picked photo
    }

    // The student's photo and the payload's logo are fetched (without credentials) before the
    // card is painted; the card follows the app's dark mode.
    void picturesFetchedBeforePainting()
    {
        // The backend must be up before the payload is built, because the picture addresses are
        // made from its origin.
        LoopbackBackend backend;
        backend.useAsApi();
        const QSize photoSize(120, 160);
        backend.on("GET", QStringLiteral("/storage/students/12.png"), pictureReply(QStringLiteral("png"), photoSize, Qt::red));
        backend.on("GET", QStringLiteral("/storage/logo.png"), pictureReply(QStringLiteral("png"), QSize(64, 64), Qt::green));
        // An override replaces the whole student object, so the default one is copied and
        // extended; the name and class stay on the card.
        Json person = payload()["student"];
        person["profile_photo_url"] = ss(backend.origin() + QStringLiteral("/storage/students/12.png"));
        const Json doc = document(payload({{"student", person},
                                           {"school_logo_url", ss(backend.origin() + QStringLiteral("/storage/logo.png"))}}));
        const std::optional<QString> path = awaitTask(documents::renderPublishedIdCard(doc, QStringLiteral("jpg")));
        QVERIFY(path);
        // Exactly two requests: one for the photo and one for the logo, with neither fetched
        // twice.
        QCOMPARE(backend.count(), 2);
        for (const RecordedRequest &request : backend.requests())
            QVERIFY(request.header("authorization").isEmpty());
        const QImage card(*path);
        // Every fourth pixel is sampled in both directions, so one sample stands for 16 pixels and
        // more than 200 hits mean roughly 3200 red pixels. The colour limits are loose because
        // JPEG does not keep pure red exactly.
        int red = 0;
        for (int y = 0; y < card.height(); y += 4) {
            for (int x = 0; x < card.width(); x += 4) {
                const QColor c = card.pixelColor(x, y);
                red += c.red() > 200 && c.green() < 60 && c.blue() < 60 ? 1 : 0;
            }
        }
        QVERIFY2(red > 200, qPrintable(QString::number(red)));
    }

    // The PNG handed over decodes or gives none for a JPEG; a PDF of bytes that are no picture
    // fails with its text.
    void writeFromPngBytes()
    {
        // Unreadable bytes end differently by format: the JPEG path returns no value and leaves no
        // file, while the PDF path throws. Callers have to handle both outcomes.
        const Json doc = document(payload());
        QVERIFY(!awaitTask(documents::writeRenderedIdCardFile("not a png", doc, QStringLiteral("jpg"), 242, 384)).has_value());
        QVERIFY(QDir(downloads()).entryList(QDir::Files).isEmpty());
        try {
            (void)awaitTask(documents::writeRenderedIdCardFile("not a png", doc, QStringLiteral("pdf"), 242, 384));
            QFAIL("no failure");
        } catch (const documents::IdCardFileError &error) {
            QCOMPARE(error.text(), QStringLiteral("Exception: Could not create ID card image"));
        }
        // The capture is tried apart from the writing, then its bytes are handed on. The 726 by
        // 1152 pixel PNG lands on a page of 242 by 384 points, because the page takes the size
        // passed in and not the picture's.
        const documents::IdCardModel model = documents::idCardModelFromPayload(payload(), {});
        const QByteArray png = documents::captureWidgetPng(model);
        QCOMPARE(QImage::fromData(png, "PNG").size(), QSize(726, 1152));
        const std::optional<QString> path =
            awaitTask(documents::writeRenderedIdCardFile(png, doc, QStringLiteral("pdf"), 242, 384));
        QVERIFY(path);
        QFile file(*path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(pdfMediaBoxes(file.readAll()), QStringList{QStringLiteral("0 0 242 384")});
    }

    // A file that cannot be written is the caller's failure, with its own text.
    void unwritableFileFails()
    {
        // A directory that already has the target's exact name blocks the write without relying on
        // file permissions. It works only while the title rules and the fixed clock still produce
        // this name.
        QVERIFY(QDir(downloads()).mkpath(QStringLiteral("ID_Card_-_Asha_Rao_20261219_101500.pdf")));
        QVERIFY_THROWS_EXCEPTION(AttachmentError,
                                 awaitTask(documents::renderPublishedIdCard(document(payload()), QStringLiteral("pdf"))));
    }
};

QB_TEST_MAIN(TestIdCardRedraw)
#include "test_id_card_redraw.moc"
