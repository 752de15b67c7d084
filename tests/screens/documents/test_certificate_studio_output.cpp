// The studio's files and publishing against the loopback backend, with a fixed clock and a
// temporary downloads folder: the format sheet (a dismissal starts nothing), the file names, the
// PDF's page box read from its bytes and its one lossless picture, the JPG's size and white
// corners, the failure toasts, a downloads folder that cannot be made, leaving the studio while
// a file is written, and the exact publish request with its checks and its lock. With
// QB_SCREENSHOT_DIR set it writes the format sheet, the saved popup and a PDF page rendered back.
#include "screens/screen_fixture.h"

#include "context/theme_provider.h"
#include "screens/documents/certificate_generator_screen.h"
#include "screens/documents/certificate_files.h"
#include "screens/documents/certificate_mark_rows.h"
#include "screens/documents/certificate_page.h"
#include "screens/documents/certificate_signature.h"
#include "support/environment.h"
#include "support/pdf_tools.h"
#include "support/temporary_home.h"
#include "support/pictures.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/format_sheet.h"
#include "widgets/form_fields.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

using namespace qb;
using namespace qb::documents;
using namespace qb::test;

namespace {

const QString kResult = QStringLiteral("Exam Result Certificate");
// The 101 is the id of the pupil in students(), since the studio posts to the selected student's
// documents. The two must change together.
const QString kDocuments = QStringLiteral("/api/students/101/documents");

Json students()
{
    // The single pupil becomes the studio's selected student once the list has loaded, which is
    // why "Test Pupil" appears in file names and in the published title of tests that type no
    // name.
    return Json::parse(R"([{"id": 101, "name": "Test Pupil", "class_id": 5, "class_name": "Class 5", "roll_no": "3", "admission_no": "A-101", "father_name": "Ravi Verma", "mother_name": "Neha Verma", "date_of_birth": "2015-04-02"}])");
}

} // namespace

// Tests share one path: open() prepares the backend and waits for the studio, choose() and
// download() act as the user, and written() looks into the downloads folder for the outcome.
// Writing and publishing finish later on the event loop, so results are awaited with QTRY macros
// before the state is read.
class TestCertificateStudioOutput : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    std::unique_ptr<TemporaryHome> m_home;

    // Gives null as soon as another page is in front, so tests that leave the studio have to take
    // their pointer beforehand.
    CertificateGeneratorScreen *screen() const { return qobject_cast<CertificateGeneratorScreen *>(f.navigator->currentPage()); }
    QString downloads() const { return m_home->downloads(); }

    // Registers the replies before the screen is opened, because it asks for the classes and
    // students as it starts. With withStudents false the list is empty and no student can be
    // selected. Returns false if the studio does not appear or is still loading after ten seconds.
    bool open(bool withStudents = true)
    {
        f.backend->on("GET", QStringLiteral("/api/admin/classes"),
                      CannedReply::json(envelope(Json::parse(R"([{"id": 5, "name": "Class 5", "section": "A"}])"))));
        f.backend->on("GET", QStringLiteral("/api/meta/students"),
                      CannedReply::json(envelope(withStudents ? students() : Json::array())));
        // Signs in a teacher only when the test has not chosen a session itself; publishChecks()
        // sets one without a token before calling this.
        if (!f.auth) {
            Json user = backendUser("teacher");
            // This name is expected again as school_name in the publish request.
            user["school_name"] = "Greenfield Public School";
            user["school_logo_url"] = "";
            f.auth = f.signedIn(nullptr, false, user);
        }
        if (!f.open(QStringLiteral("/certificates"), [this] { return CertificateGeneratorScreen::forRoute(*f.auth); }))
            return false;
        // Waiting for the students matters: a click made earlier would meet a studio without a
        // selected pupil.
        return QTest::qWaitFor([this] { return screen() && !screen()->isLoadingStudents(); }, 10000);
    }
    void choose(const QString &name, const QString &text)
    {
        auto *box = f.find<QComboBox>(name);
        QVERIFY(box);
        // The text must match an entry exactly. findText() gives -1 otherwise, and that index
        // clears the selection instead of reporting an error.
        box->setCurrentIndex(box->findText(text));
    }
    // Presses Download and answers the format sheet with the row named row ("" dismisses it).
    void download(const QString &row)
    {
        click(f.find(QStringLiteral("certificateDownload")));
        FormatSheet *sheet = waitForShown<FormatSheet>(f.navigator);
        // A failed QVERIFY returns from this helper alone; the calling test is marked as failed
        // but runs on.
        QVERIFY(sheet);
        if (row.isEmpty()) {
            // Closing the modal stands for the user's dismissal and gives the studio no format.
            QVERIFY(modalNamed(f.navigator, QStringLiteral("certificateFormatSheet")).close());
            return;
        }
        click(sheet->findChild<QWidget *>(row));
    }
    // Gives the first file name, or an empty text when there is none or the folder does not exist.
    // Folders are not counted, so the one that failures() puts in the way does not look like a
    // written file.
    QString written() const
    {
        const QStringList files = QDir(downloads()).entryList(QDir::Files);
        return files.isEmpty() ? QString() : files.first();
    }
    void clearDownloads() const
    {
        // Removes the folder itself along with its contents, so a save also has to create it
        // again.
        QDir(downloads()).removeRecursively();
    }

private slots:
    void initTestCase() { m_home = std::make_unique<TemporaryHome>(); }
    void cleanupTestCase() { m_home.reset(); }
    void init()
    {
        // setUp() comes first because the fake clock set below belongs to the fixture.
        f.setUp();
        ThemeProvider::setDarkFlag(false);
        // A fixed time makes the names predictable: it is the 20260305_141502 in the tables below.
        f.fake.clock->current = QDateTime(QDate(2026, 3, 5), QTime(14, 15, 2));
        clearDownloads();
    }
    void cleanup()
    {
        f.tearDown();
        // screenshots() applies a test theme and can stop halfway on a failed check, so the reset
        // is repeated here for the next test.
        resetTestTheme();
    }

    // The format column holds the object name of a row in the format sheet, which download()
    // clicks; it is not a file extension.
    void fileNames_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("file");
        QTest::newRow("result, pdf") << kResult << "Test Pupil" << "certificateFormatPdf"
                                     << "Exam_Result_Certificate_Test_Pupil_20260305_141502.pdf";
        QTest::newRow("bonafide, jpg") << "Bonafide Certificate" << "Test Pupil" << "certificateFormatJpg"
                                       << "Bonafide_Certificate_Test_Pupil_20260305_141502.jpg";
        // Dots in a name survive and spaces become underscores. The trailing ".PDF" is lowered to
        // ".pdf" but stays part of the name: "A._Kumar_Jr.pdf", then the time, then the real
        // extension.
        QTest::newRow("a name with a dot") << "Character Certificate" << "A. Kumar Jr.PDF" << "certificateFormatJpg"
                                           << "Character_Certificate_A._Kumar_Jr.pdf_20260305_141502.jpg";
    }
    void fileNames()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QString, format);
        QFETCH(QString, file);
        QVERIFY(open());
        choose(QStringLiteral("typeField"), kind);
        for (MarkRowEditor *row : screen()->markRows()->editors())
            typeInto(row->obtainedField(), QStringLiteral("80"));
        // Typed after the studio has filled in the pupil, so this text replaces the selected
        // student's name in the file name.
        typeInto(f.field(QStringLiteral("studentNameField")), name);
        download(format);
        // The file is written after the click returns, so the name is polled for; the popup that
        // follows shows that the studio has seen the save finish.
        QTRY_COMPARE(written(), file);
        QTRY_VERIFY(f.navigator->findChild<QWidget *>(QStringLiteral("fileSavedContent")));
        QVERIFY(!screen()->isWorking());
    }

    // Calls the naming function directly. A name of spaces is replaced by the word "certificate",
    // so the type and the time are not joined by an empty part.
    void blankNameRule()
    {
        QCOMPARE(studioCertificateFileName(QStringLiteral("Bonafide Certificate"), QStringLiteral("  "), QStringLiteral("jpg"),
                                           QDateTime(QDate(2026, 3, 5), QTime(14, 15, 2))),
                 QStringLiteral("Bonafide_Certificate_certificate_20260305_141502.jpg"));
    }

    // The box is A4 in points: 297 mm x 72 / 25.4 is about 841.89, and 210 mm gives about 595.28.
    // The picture is three times the 842 x 595 page, 2526 x 1785, so its size is not derived from
    // the fractional box.
    void pdfFile_data()
    {
        QTest::addColumn<QString>("ratio");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QSize>("pixels");
        QTest::newRow("landscape") << "Landscape" << "0 0 841.8897637795275 595.275590551181" << QSize(2526, 1785);
        QTest::newRow("portrait") << "Portrait" << "0 0 595.275590551181 841.8897637795275" << QSize(1785, 2526);
    }
    void pdfFile()
    {
        QFETCH(QString, ratio);
        QFETCH(QString, box);
        QFETCH(QSize, pixels);
        QVERIFY(open());
        choose(QStringLiteral("pageRatioField"), ratio);
        // Starts the export directly, without the format sheet that download() would go through.
        QCoro::Task<std::optional<QString>> task = screen()->generatePdf();
        QTRY_VERIFY(!written().isEmpty());
        // A file name can show up before the writing is over, so the studio must be idle again
        // before the bytes are read.
        QTRY_VERIFY(!screen()->isWorking());
        const QString path = QDir(downloads()).filePath(written());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Compared as text, so a rounding of the box to whole points would fail.
        QCOMPARE(pdfMediaBoxes(file.readAll()), QStringList{box});
        const QList<PdfImage> images = pdfImages(path);
        QCOMPARE(images.size(), 2); // the picture and its soft mask (the rounded corners)
        QCOMPARE(images.first().type, QStringLiteral("image"));
        QCOMPARE(QSize(images.first().width, images.first().height), pixels);
        QCOMPARE(images.first().encoding, QStringLiteral("image"));
        // The page is a picture, with no selectable text beside it.
        QVERIFY(pdfText(path).trimmed().isEmpty());
        // With a screenshot folder set, pdftoppm renders the landscape page to a PNG at 60 dpi for
        // looking at. Its outcome does not affect the test.
        if (ratio == u"Landscape" && !qEnvironmentVariableIsEmpty("QB_SCREENSHOT_DIR")) {
            QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), path,
                                                          QDir(QString::fromLocal8Bit(qgetenv("QB_SCREENSHOT_DIR")))
                                                              .filePath(QStringLiteral("certificate_pdf_page"))});
        }
    }

    void jpgFile()
    {
        QVERIFY(open());
        download(QStringLiteral("certificateFormatJpg"));
        QTRY_VERIFY(!written().isEmpty());
        const QImage image(QDir(downloads()).filePath(written()));
        // The same threefold size as the picture in the PDF: 842 x 3 by 595 x 3.
        QCOMPARE(image.size(), QSize(2526, 1785));
        // The last pixels are one less than the size, so 2525 and 1784. All four lie outside the
        // page's rounded corners.
        for (const QPoint corner : {QPoint(0, 0), QPoint(2525, 0), QPoint(0, 1784), QPoint(2525, 1784)}) {
            const QColor c(image.pixel(corner));
            // JPEG is lossy, so a white corner may come back slightly off 255.
            QVERIFY2(c.red() >= 245 && c.green() >= 245 && c.blue() >= 245, qPrintable(c.name()));
        }
    }

    void secondSaveReplaces()
    {
        QVERIFY(open());
        QCoro::Task<std::optional<QString>> first = screen()->generateJpg();
        // Both conditions are needed: before the first export has written its file, an idle studio
        // alone would prove nothing.
        QTRY_VERIFY(!screen()->isWorking() && !written().isEmpty());
        const QDateTime firstTime = QFileInfo(QDir(downloads()).filePath(written())).lastModified();
        // 14:15:02.000 becomes 14:15:02.600. File names stop at the second, so the second save has
        // the same name and must replace the first.
        f.fake.clock->current = f.fake.clock->current.addMSecs(600); // the same second
        QCoro::Task<std::optional<QString>> second = screen()->generateJpg();
        QTRY_VERIFY(!screen()->isWorking());
        QCOMPARE(QDir(downloads()).entryList(QDir::Files).size(), 1);
        // The file time comes from the file system and not from the fake clock. Two quick saves
        // may get equal times, hence >= and not >.
        QVERIFY(QFileInfo(QDir(downloads()).filePath(written())).lastModified() >= firstTime);
    }

    void dismissStartsNothing()
    {
        QVERIFY(open());
        download(QString());
        // After the dismissal the sheet may be destroyed already or still exist hidden, and either
        // is accepted.
        QTRY_VERIFY(!f.navigator->findChild<FormatSheet *>() || !f.navigator->findChild<FormatSheet *>()->isVisible());
        QVERIFY(!screen()->isWorking());
        QVERIFY(written().isEmpty());
        // The button must be usable again, or one dismissal would lock the user out of
        // downloading.
        QVERIFY(f.find<QPushButton>(QStringLiteral("certificateDownload"))->isEnabled());
    }

    // The first two rows expect the complete toast. In the blocked row the column is a prefix,
    // because the rest is the writer's own reason.
    void failures_data()
    {
        QTest::addColumn<bool>("jpg");
        QTest::addColumn<bool>("blocked"); // a folder stands where the file should be written
        QTest::addColumn<QString>("toast");
        QTest::newRow("pdf, empty picture") << false << false
                                            << "Unable to generate certificate: Exception: Could not create certificate image";
        QTest::newRow("jpg, empty picture") << true << false << "Unable to generate JPG: Exception: Could not create certificate image";
        QTest::newRow("pdf, the file cannot be written") << false << true << "Unable to generate certificate: ";
    }
    void failures()
    {
        QFETCH(bool, jpg);
        QFETCH(bool, blocked);
        QFETCH(QString, toast);
        QVERIFY(open());
        if (blocked) {
            // The path has to equal the file the studio will write: default type, the loaded pupil
            // and the fixed clock. The inner folder keeps the blocking one from being empty, so it
            // cannot simply be removed or replaced by the file.
            QVERIFY(QDir(downloads()).mkpath(QStringLiteral("Bonafide_Certificate_Test_Pupil_20260305_141502.pdf/inside")));
        } else {
            // A null image stands for a drawing that failed, so the export must stop before it
            // writes.
            screen()->setRenderer([](const CertificateModel &, qreal) { return QImage(); });
        }
        download(jpg ? QStringLiteral("certificateFormatJpg") : QStringLiteral("certificateFormatPdf"));
        // The toast must be longer than the prefix, so a reason is present, and it must not show
        // the word Exception, which the empty-picture messages do carry.
        if (blocked) {
            // The writer's own reason follows the prefix.
            QTRY_VERIFY2(currentToastText().startsWith(toast) && currentToastText().size() > toast.size() && !currentToastText().contains(u"Exception"),
                         qPrintable(currentToastText()));
        } else {
            QTRY_COMPARE(currentToastText(), toast);
        }
        // A failed export has to release the studio again and must not open the saved popup.
        QTRY_VERIFY(!screen()->isWorking());
        QVERIFY(!f.navigator->findChild<QWidget *>(QStringLiteral("fileSavedContent")));
    }

    void leavingOpensTheFile()
    {
        QVERIFY(open());
        // The picture takes until the studio has been left.
        auto leave = std::make_shared<std::atomic<bool>>(false);
        // The renderer runs off the GUI thread: if it did not, this loop would block the test
        // before it could set the flag. The flag is atomic for that reason, and the captured
        // shared pointer keeps it alive for as long as the renderer exists.
        screen()->setRenderer([leave](const CertificateModel &model, qreal ratio) {
            while (!leave->load())
                QThread::msleep(1);
            // The real drawing follows the wait, so a proper file is written after the studio has
            // been left.
            return renderCertificate(model, ratio);
        });
        download(QStringLiteral("certificateFormatPdf"));
        // The order matters: the export must have begun before the page is changed, and the
        // picture is released only after the change.
        QTRY_VERIFY(screen()->isWorking());
        // A QPointer becomes null if the studio is deleted, so the comparison below works whether
        // the old page still exists or not.
        QPointer<CertificateGeneratorScreen> studio = screen();
        launch(f.navigator->pushWidget(standIn(QStringLiteral("/elsewhere")), QStringLiteral("/elsewhere")));
        QTRY_VERIFY(f.navigator->currentPage() != studio.data());
        leave->store(true);
        // With the studio gone from the front, the finished file is handed to the file opener
        // once, instead of being announced by a popup or a toast.
        QTRY_COMPARE(f.fake.fileOpener->opened.size(), 1);
        QCOMPARE(QFileInfo(f.fake.fileOpener->opened.first()).fileName(), written());
        QVERIFY(!f.navigator->findChild<QWidget *>(QStringLiteral("fileSavedContent")));
        QVERIFY(currentToastText().isEmpty());
    }

    void publishBody()
    {
        // The reply is registered before the click, so that the publish request finds an answer
        // waiting.
        f.backend->on("POST", kDocuments, CannedReply::json(envelope(Json{{"id", 9}}), 201));
        QVERIFY(open());
        choose(QStringLiteral("typeField"), QStringLiteral("Transfer Certificate"));
        click(f.find(QStringLiteral("certificatePublish")));
        QTRY_COMPARE(f.requestsTo(kDocuments), 1);
        QTRY_COMPARE(currentToastText(), QStringLiteral("Certificate content published."));
        QVERIFY(!screen()->isWorking());
        const Json body = f.lastTo(kDocuments)->json();
        QStringList keys;
        for (const auto &[key, value] : body.items())
            keys << QString::fromStdString(key);
        // The body holds these three keys in this order and nothing else.
        QCOMPARE(keys, (QStringList{"title", "document_type", "render_payload"}));
        QCOMPARE(body["title"].get<std::string>(), std::string("Transfer Certificate - Test Pupil"));
        QCOMPARE(body["document_type"].get<std::string>(), std::string("certificate"));
        const Json &payload = body["render_payload"];
        QCOMPARE(payload["version"].dump(), std::string("1"));
        QCOMPARE(payload["type"].get<std::string>(), std::string("Transfer Certificate"));
        QCOMPARE(payload["school_name"].get<std::string>(), std::string("Greenfield Public School"));
        // No signature has been picked, and that is sent as an explicit null, not left out.
        QVERIFY(payload["signature_base64"].is_null());
        // Default texts are published even for a Transfer Certificate, whose type has no need of
        // an exam name.
        QCOMPARE(payload["fields"]["exam_name"].get<std::string>(), std::string("Final Examination"));
        QCOMPARE(payload["marks"].size(), size_t(5));
        // A row without an obtained mark is sent with an empty text. Publishing this type does not
        // require the marks to be filled in.
        QCOMPARE(payload["marks"][0].dump(), std::string(R"({"subject":"English","max":"100","obtained":""})"));
        // The issue date is the fixed clock's time, written with milliseconds and without a zone.
        QCOMPARE(payload["issue_date"].get<std::string>(), std::string("2026-03-05T14:15:02.000"));
        QCOMPARE(f.lastTo(kDocuments)->header("authorization").startsWith("Bearer "), true);
    }

    // Each row takes away one condition and leaves the other in place, so the toast can be traced
    // to a single check.
    void publishChecks_data()
    {
        QTest::addColumn<bool>("token");
        QTest::addColumn<bool>("student");
        QTest::addColumn<QString>("toast");
        QTest::newRow("no token") << false << true << "Session expired. Please login again.";
        // The student list is empty here, so the typed name is all there is. Publishing needs a
        // student's id for its path, and a name does not supply one.
        QTest::newRow("a name typed, no student") << true << false << "Select a student before publishing.";
    }
    void publishChecks()
    {
        QFETCH(bool, token);
        QFETCH(bool, student);
        QFETCH(QString, toast);
        // Has to come before open(), which signs in a teacher when it finds no session.
        if (!token)
            f.auth = f.restored(); // nobody signed in: no token
        QVERIFY(open(student));
        typeInto(f.field(QStringLiteral("studentNameField")), QStringLiteral("Typed Pupil"));
        click(f.find(QStringLiteral("certificatePublish")));
        QTRY_COMPARE(currentToastText(), toast);
        // Lets outstanding traffic finish before counting, since a request sent late would
        // otherwise escape the check for zero.
        QVERIFY(f.backend->settle());
        QCOMPARE(f.requestsTo(kDocuments), 0);
    }

    void publishLocksAndRefusal()
    {
        CannedReply refused = CannedReply::json(Json{{"success", false}, {"message", "Student is archived."}}, 422);
        // The held reply keeps the request under way, so the locked state can be examined for as
        // long as needed.
        refused.held = true;
        f.backend->on("POST", kDocuments, refused);
        QVERIFY(open());
        // The name is cleared but the pupil stays selected, so the request still goes out, and its
        // title uses "Student" in place of the name.
        typeInto(f.field(QStringLiteral("studentNameField")), QString());
        click(f.find(QStringLiteral("certificatePublish")));
        QTRY_COMPARE(f.requestsTo(kDocuments), 1);
        QVERIFY(screen()->isWorking());
        auto *publish = f.find<BusyButton>(QStringLiteral("certificatePublish"));
        // While publishing, the pressed button shows that it is busy and the other two are
        // disabled, so no second job can start beside it.
        QVERIFY(publish->isBusy());
        QVERIFY(!f.find<QPushButton>(QStringLiteral("certificateDownload"))->isEnabled());
        QVERIFY(!f.find<QWidget>(QStringLiteral("certificateListButton"))->isEnabled());
        // A second press during the request must have no effect; the request count at the end is
        // still 1.
        QTest::mouseClick(publish, Qt::LeftButton);
        QCOMPARE(f.backend->releaseHeld(), 1);
        // The server's own message is put after the prefix, and the studio is free again after a
        // refusal.
        QTRY_COMPARE(currentToastText(), QStringLiteral("Unable to publish certificate: Student is archived."));
        QVERIFY(!screen()->isWorking());
        QCOMPARE(f.requestsTo(kDocuments), 1);
        QCOMPARE(f.lastTo(kDocuments)->json()["title"].get<std::string>(), std::string("Bonafide Certificate - Student"));
    }

    void screenshots()
    {
        // This test produces pictures for viewing, so it is skipped unless a folder for them is
        // named.
        if (qEnvironmentVariableIsEmpty("QB_SCREENSHOT_DIR"))
            QSKIP("QB_SCREENSHOT_DIR is not set");
        for (const bool dark : {false, true}) {
            // The theme is applied before the studio is opened, and the returned object is held
            // until the end of the round.
            const auto theme = applyTestTheme(dark);
            QVERIFY(open());
            const QString suffix = dark ? QStringLiteral("dark") : QStringLiteral("light");
            click(f.find(QStringLiteral("certificateDownload")));
            QVERIFY(waitForShown<FormatSheet>(f.navigator));
            // Lets pending layout and painting happen before the window is grabbed.
            QCoreApplication::processEvents();
            savePicture(f.navigator->window()->grab().toImage(), QStringLiteral("certificate_format_sheet_%1.png").arg(suffix));
            click(waitForShown<FormatSheet>(f.navigator)->findChild<QWidget *>(QStringLiteral("certificateFormatPdf")));
            // The popup may exist before it is shown, so both are awaited; otherwise the picture
            // could miss it.
            QTRY_VERIFY(f.navigator->findChild<QWidget *>(QStringLiteral("fileSavedContent")) &&
                        f.navigator->findChild<QWidget *>(QStringLiteral("fileSavedContent"))->isVisible());
            QCoreApplication::processEvents();
            savePicture(f.navigator->window()->grab().toImage(), QStringLiteral("certificate_saved_popup_%1.png").arg(suffix));
            // The navigator of this round is destroyed before the theme is reset, so the dark
            // round opens a new one. The session in f.auth stays and is used again by open().
            destroyNavigator(f.navigator);
            resetTestTheme();
        }
    }
};

// As the class is declared in a source file, its generated moc code is included after this line.
QB_TEST_MAIN(TestCertificateStudioOutput)
#include "test_certificate_studio_output.moc"
