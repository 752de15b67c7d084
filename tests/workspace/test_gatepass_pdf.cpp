// The gate-pass document: its labels and fallbacks, the written file read back with poppler,
// the saved-file popup, a failed write, printing, the logo (found, missing, late) and the
// badge and script pixels.
#include "widgets/app_feedback.h"
#include "core/navigator.h"
#include "workspace/gatepass_pdf.h"
#include "services/api_config.h"
#include "services/pdf/pdf_renderer.h"
#include "services/school_api_service.h"
#include "support/temporary_home.h"
#include "support/await.h"
#include "support/environment.h"
#include "support/fake_platform.h"
#include "support/images.h"
#include "support/picture_replies.h"
#include "support/loopback_backend.h"
#include "support/navigation.h"
#include "support/pdf_tools.h"
#include "widgets/elided_label.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRawFont>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

using namespace qb;

// QTest columns travel as QVariant, so addColumn<Json> and QFETCH(Json, ...) need the metatype
// declared. The macro specialises a template of Qt's own, so it has to stand at global scope,
// ahead of the unnamed namespace, with the type fully qualified.
Q_DECLARE_METATYPE(qb::Json)

namespace {

// Compared as a single entry in pageTexts, so the page has to report the whole note as one text
// and not as one text for each drawn line.
const QString kNote = QStringLiteral(
    "This gatepass is valid only for the student and pickup person named above. Please show it at the school gate.");
// Stands in for a missing approver and is printed under "Security Gate" even for a full record.
// Other missing values print "-" or a fallback of their own.
const QString kBlank = QStringLiteral("________________");
// The milliseconds are deliberately not zero: the ".123" in kStamp shows that they are printed.
// init() gives the same moment to the fake clock, so a file built without an explicit time carries
// this stamp too.
const QDateTime kNow(QDate(2024, 5, 1), QTime(10, 20, 30, 123));
const QString kStamp = QStringLiteral("Generated on demand - 2024-05-01 10:20:30.123");

// Returned by value, so a test may change its copy without touching the others. Some values are in
// raw form on purpose: "brother-Sister" prints as "Brother / Sister" and the created_at time is
// cut to its date. There is no logo key, so tests that need a picture add one.
Json approvedPass()
{
    return Json{{"id", 17},
                {"school_name", "Greenfield Public School"},
                {"status", "approved"},
                {"created_at", "2025-03-05 10:20:00"},
                {"student_name", "Anaya Sharma"},
                {"class_name", "Class 5"},
                {"section", "A"},
                {"relation", "brother-Sister"},
                {"pickup_person", "Rahul Sharma"},
                {"pickup_person_phone", "9876543210"},
                {"reason", "Dentist appointment"},
                {"parent_name", "Rajesh Sharma"},
                {"head_teacher", "Priya Verma"},
                {"reviewer_name", "Meera Nair"}};
}

// The text drawn right after label (the value of a table cell, the name under a caption).
QString valueAfter(const QStringList &texts, const QString &label)
{
    // indexOf matches whole entries, so "Student" does not stop at "Student Gatepass", and the
    // first match wins. A label that is missing or comes last yields a text such as "<no Phone>",
    // which fails the comparison with a readable message instead of reading past the list.
    const qsizetype i = texts.indexOf(label);
    return i >= 0 && i + 1 < texts.size() ? texts.at(i + 1) : QStringLiteral("<no %1>").arg(label);
}

// Looks at the first page only, so pages must hold at least one. The result points into the
// caller's pages object and dies with it; null means that no glyph run was drawn with exactly this
// text.
const pdf::DrawOp *opWithText(const pdf::Pages &pages, const QString &text)
{
    for (const pdf::DrawOp &op : pages.pages.first().ops) {
        if (op.kind == pdf::DrawOp::Kind::glyphs && op.text == text)
            return &op;
    }
    return nullptr;
}

// A point is 1/72 inch, so at 144 dpi each point covers two pixels: (10.3, 20.6) becomes pixel
// (20, 41). Rounding down picks the pixel that contains the point.
QPoint pixelAt(QPointF points, qreal dpi)
{
    return QPoint(qFloor(points.x() * dpi / 72), qFloor(points.y() * dpi / 72));
}

// The tolerance applies to each channel by itself, and alpha is ignored.
bool near(const QColor &a, const QColor &b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

// Runs the gate-pass code against a fake platform and a loopback backend. The page texts are
// checked straight from the drawing operations, while download, print and build are checked on the
// finished PDF bytes. init() and cleanup() run around each data row, so each row starts with its
// own navigator and backend, but the home folder lasts for the whole class.
class TestGatepassPdf : public QObject
{
    Q_OBJECT

    // A home of our own, so nothing is written into the user's real Downloads folder.
    test::TemporaryHome m_home;
    // Replaced in init(), since the fakes record what was asked of them: each print row expects
    // exactly one job in the list, so nothing may carry over from the row before.
    test::FakePlatform m_fake{};
    std::unique_ptr<test::LoopbackBackend> m_backend;
    // The navigator is created with a bare new and destroyed through test::destroyNavigator. A
    // QPointer turns null once the object is gone, so it cannot be left dangling between tests.
    QPointer<Navigator> m_nav;

    QString downloads() const { return m_home.downloads(); }
    QWidget *page() const { return m_nav->currentPage(); }
    static QString snackBarText() { return test::snackBarText(); }
    // Looks the popup up anew on each call, so tests can poll it: an invalid handle means that no
    // such popup is open at that moment.
    ModalHandle modal(const QString &contentName) const { return test::modalNamed(m_nav, contentName); }

private slots:

    // The clock is set before anything can build a document. The downloads folder is emptied
    // because the tests share one home and write the same gatepass_17.pdf: a file left by an
    // earlier test would let an "it exists" check pass without a new write.
    void init()
    {
        m_fake = test::installFakePlatform();
        m_fake.clock->current = kNow;
        m_backend = std::make_unique<test::LoopbackBackend>();
        m_backend->useAsApi();
        m_nav = new Navigator;
        // Plain labels are enough as pages: the download only needs a widget to show its popup or
        // snack bar on. "/other" exists so that a test can close its page and still have "/detail"
        // below it.
        m_nav->addRoute(QStringLiteral("/detail"), [](const RouteSettings &) { return new QLabel(QStringLiteral("detail")); });
        m_nav->addRoute(QStringLiteral("/other"), [](const RouteSettings &) { return new QLabel(QStringLiteral("other")); });
        QVERIFY(test::showNavigator(m_nav, QStringLiteral("/detail")));
        QDir(downloads()).removeRecursively();
    }
    // The navigator goes first, so no page is alive any more when the backend it talks to is
    // destroyed. The timeouts and the address override are static settings that would otherwise
    // reach into the next test.
    void cleanup()
    {
        test::destroyNavigator(m_nav);
        m_backend.reset();
        SchoolApiService::setTimeouts({});
        ApiConfig::setOverride({}, {});
    }

    void relation_data()
    {
        QTest::addColumn<Json>("record");
        QTest::addColumn<QString>("printed");
        QTest::newRow("hyphen, mixed case") << Json{{"relation", "brother-Sister"}} << "Brother / Sister";
        QTest::newRow("slash with spaces") << Json{{"relation", "BROTHER / SISTER"}} << "Brother / Sister";
        QTest::newRow("brother or sister") << Json{{"relation", "Brother or Sister"}} << "Brother / Sister";
        QTest::newRow("sibling") << Json{{"relation", "sibling"}} << "Brother / Sister";
        QTest::newRow("mother") << Json{{"relation", "Mother"}} << "Mother";
        QTest::newRow("father") << Json{{"relation", "father"}} << "Father";
        QTest::newRow("grandfather") << Json{{"relation", "GrandFather"}} << "Grandfather";
        QTest::newRow("grandmother") << Json{{"relation", "grandmother"}} << "Grandmother";
        QTest::newRow("uncle-aunt") << Json{{"relation", "uncle-aunt"}} << "Uncle / Aunt";
        QTest::newRow("uncle or aunt") << Json{{"relation", "Uncle or Aunt"}} << "Uncle / Aunt";
        // The text is trimmed and lower-cased, and the run of three spaces becomes one underscore.
        // As no label exists for the result, the normalised key itself is printed.
        QTest::newRow("two words without a label") << Json{{"relation", " Step   Mother "}} << "step_mother";
        // A custom text replaces the relation only where that is "other" or absent. It is trimmed
        // but keeps its own capitals, unlike the labelled relations, which print the same however
        // they were typed.
        QTest::newRow("other with a custom text") << Json{{"relation", "other"}, {"relation_other", "Family Driver"}}
                                                  << "Family Driver";
        QTest::newRow("OTHER with a later custom key") << Json{{"relation", "OTHER"}, {"custom_relation", " Neighbour "}}
                                                       << "Neighbour";
        QTest::newRow("other without a custom text") << Json{{"relation", "other"}} << "Other";
        QTest::newRow("custom text alone") << Json{{"relation_name", "Cousin"}} << "Cousin";
        QTest::newRow("a labelled relation wins over a custom text")
            << Json{{"relation", "mother"}, {"other_relation", "Aunt"}} << "Mother";
        QTest::newRow("nothing") << Json::object() << "-";
        // A blank or null relation counts as missing, so the search moves on to the next relation
        // key instead of printing "-".
        QTest::newRow("blank relation, later key") << Json{{"relation", "  "}, {"pickup_relation", "father"}} << "Father";
        QTest::newRow("last relation key") << Json{{"relationship", "grandmother"}} << "Grandmother";
        QTest::newRow("null relation") << Json{{"relation", nullptr}, {"guardian_relation", "mother"}} << "Mother";
    }
    void relation()
    {
        // Checked twice: once as the function's result and once as the value that ends up in the
        // "Relation" cell, so a page that prints the raw record value would fail even if the
        // function were right.
        QFETCH(Json, record);
        QFETCH(QString, printed);
        QCOMPARE(GatepassPdf::relation(record), printed);
        const QStringList texts = GatepassPdf::pages(record, std::nullopt, kNow).texts(0);
        QCOMPARE(valueAfter(texts, QStringLiteral("Relation")), printed);
    }

    void classLabel_data()
    {
        QTest::addColumn<Json>("record");
        QTest::addColumn<QString>("printed");
        QTest::newRow("class and section") << Json{{"class_name", "Class 5"}, {"section", "A"}} << "Class 5 - A";
        // The section is added only if the class name does not hold it yet; otherwise this row
        // would print "Class 5 A - A".
        QTest::newRow("class already holds the section") << Json{{"class_name", "Class 5 A"}, {"section", "A"}} << "Class 5 A";
        QTest::newRow("section alone") << Json{{"section", " C "}} << "C";
        QTest::newRow("class alone") << Json{{"class_name", "Nursery"}, {"section", ""}} << "Nursery";
        QTest::newRow("neither") << Json::object() << "-";
        // A class sent as a JSON number is turned into text before it is joined, so 7 and "B" give
        // "7 - B".
        QTest::newRow("number class") << Json{{"class_name", 7}, {"section", "B"}} << "7 - B";
    }
    void classLabel()
    {
        QFETCH(Json, record);
        QFETCH(QString, printed);
        const QStringList texts = GatepassPdf::pages(record, std::nullopt, kNow).texts(0);
        QCOMPARE(valueAfter(texts, QStringLiteral("Class")), printed);
    }

    // Each value of the page, from the key it is read from or its fallback.
    void values_data()
    {
        QTest::addColumn<Json>("record");
        QTest::addColumn<QString>("label"); // the text the value follows
        QTest::addColumn<QString>("printed");
        // With no picture passed in, the "LOGO" box text is drawn just before the school name,
        // which makes it the label to search for. With a logo on the page this lookup would find
        // nothing.
        QTest::newRow("school name") << Json{{"school_name", " Greenfield "}} << "LOGO" << "Greenfield";
        QTest::newRow("school name missing") << Json{{"school_name", "  "}} << "LOGO" << "Quillbury";
        QTest::newRow("status upper-cased") << Json{{"status", "approved"}} << "Student Gatepass" << "APPROVED";
        QTest::newRow("status missing") << Json::object() << "Student Gatepass" << "PENDING";
        QTest::newRow("pass number") << Json{{"id", 17}} << "Gatepass No." << "17";
        QTest::newRow("pass number missing") << Json::object() << "Gatepass No." << "-";
        // The date is cut at the first space and not parsed: "2025-03-05 10:20:00" loses its time,
        // while the form with a "T" in the next row has no space and is printed in full.
        QTest::newRow("date up to the first space") << Json{{"created_at", "2025-03-05 10:20:00"}} << "Date" << "2025-03-05";
        QTest::newRow("date with a T kept whole") << Json{{"created_at", "2024-01-05T10:20:00Z"}} << "Date"
                                                  << "2024-01-05T10:20:00Z";
        QTest::newRow("date missing") << Json::object() << "Date" << "-";
        QTest::newRow("student") << Json{{"student_name", "Anaya Sharma"}} << "Student" << "Anaya Sharma";
        QTest::newRow("student missing") << Json::object() << "Student" << "-";
        QTest::newRow("pickup person") << Json{{"pickup_person", "Rahul"}, {"guardian_name", "Other"}} << "Pickup Person"
                                       << "Rahul";
        QTest::newRow("pickup person, blank first key") << Json{{"pickup_person", " "}, {"pickup_person_name", "Kiran"}}
                                                        << "Pickup Person" << "Kiran";
        QTest::newRow("pickup person, guardian") << Json{{"guardian_name", "Sunita"}} << "Pickup Person" << "Sunita";
        QTest::newRow("pickup person missing") << Json::object() << "Pickup Person" << "-";
        // The rank of the keys decides, not their place in the record: pickup_person_phone wins
        // although phone is written first here. The two rows below show guardian_phone ahead of
        // parent_phone, and phone still read when it is the only one.
        QTest::newRow("phone, first key wins") << Json{{"phone", "111"}, {"pickup_person_phone", "222"}} << "Phone" << "222";
        QTest::newRow("phone, guardian before parent") << Json{{"parent_phone", "333"}, {"guardian_phone", "444"}} << "Phone"
                                                       << "444";
        // This number does not fit into 32 bits, so it also checks that a large integer is printed
        // digit by digit, without overflow or an exponent.
        QTest::newRow("phone, last key") << Json{{"phone", 9876543210LL}} << "Phone" << "9876543210";
        QTest::newRow("phone missing") << Json::object() << "Phone" << "-";
        QTest::newRow("reason") << Json{{"reason", " Fever "}} << "Reason" << "Fever";
        QTest::newRow("reason missing") << Json::object() << "Reason" << "-";
        QTest::newRow("requested by") << Json{{"parent_name", "Rajesh"}} << "Requested By" << "Rajesh";
        QTest::newRow("requested by missing") << Json::object() << "Requested By" << "-";
        // parent_name is printed twice, in the table and under the signature caption. valueAfter
        // finds each by its own label, so both places need a row.
        QTest::newRow("requested by, signature") << Json{{"parent_name", "Rajesh"}} << "Parent / Requester" << "Rajesh";
        QTest::newRow("requested by missing, signature") << Json::object() << "Parent / Requester" << "-";
        QTest::newRow("teacher") << Json{{"head_teacher", "Priya"}} << "Teacher" << "Priya";
        QTest::newRow("teacher missing") << Json::object() << "Teacher" << "-";
        QTest::newRow("approver") << Json{{"reviewer_name", "Meera"}} << "Receptionist / Approver" << "Meera";
        // A missing approver leaves a line of underscores where the requester's signature prints
        // "-", so the two captions do not share one fallback.
        QTest::newRow("approver missing") << Json::object() << "Receptionist / Approver" << kBlank;
        QTest::newRow("security gate") << Json::object() << "Security Gate" << kBlank;
    }
    void values()
    {
        QFETCH(Json, record);
        QFETCH(QString, label);
        QFETCH(QString, printed);
        QCOMPARE(valueAfter(GatepassPdf::pages(record, std::nullopt, kNow).texts(0), label), printed);
    }

    // The whole page of a full record, in drawing order, with the stamp of the fixed clock.
    void pageTexts()
    {
        const pdf::Pages pages = GatepassPdf::pages(approvedPass(), std::nullopt, kNow);
        QCOMPARE(pages.count(), 1);
        // Comparing the complete list catches an extra, missing or moved text, which the lookups
        // by label in values() would let through.
        QCOMPARE(pages.texts(0), (QStringList{
            "LOGO", "Greenfield Public School", "Student Gatepass", "APPROVED", "GATEPASS",
            "Gatepass No.", "17", "Date", "2025-03-05", "Student", "Anaya Sharma", "Class", "Class 5 - A",
            "Relation", "Brother / Sister", "Pickup Person", "Rahul Sharma", "Phone", "9876543210",
            "Reason", "Dentist appointment", "Requested By", "Rajesh Sharma", "Teacher", "Priya Verma",
            kNote, "Parent / Requester", "Rajesh Sharma", "Receptionist / Approver", "Meera Nair",
            "Security Gate", kBlank, kStamp}));
        QCOMPARE(GatepassPdf::footerStamp(kNow), kStamp);
        // A time without milliseconds still prints three digits, ".000", so the stamp keeps the
        // same width.
        QCOMPARE(GatepassPdf::footerStamp(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59))),
                 QStringLiteral("Generated on demand - 2024-12-31 23:59:59.000"));
    }

    void fileName_data()
    {
        QTest::addColumn<Json>("record");
        QTest::addColumn<QString>("name");
        QTest::newRow("number id") << Json{{"id", 17}} << "gatepass_17.pdf";
        QTest::newRow("text id, trimmed") << Json{{"id", " 42 "}} << "gatepass_42.pdf";
        QTest::newRow("no id") << Json::object() << "gatepass_pass.pdf";
        QTest::newRow("blank id") << Json{{"id", "   "}} << "gatepass_pass.pdf";
        QTest::newRow("null id") << Json{{"id", nullptr}} << "gatepass_pass.pdf";
        // A slash would split the name into folders, so none may remain in the result; here both
        // become underscores.
        QTest::newRow("slashes") << Json{{"id", "GP/2024/17"}} << "gatepass_GP_2024_17.pdf";
        // A name made only of dots is treated like a missing id and gets the "pass" fallback.
        QTest::newRow("only dots") << Json{{"id", "..."}} << "gatepass_pass.pdf";
        QTest::newRow("a path out of the folder") << Json{{"id", "../../etc/passwd"}} << "gatepass_.._..etcpasswd.pdf";
    }
    void fileName()
    {
        QFETCH(Json, record);
        QFETCH(QString, name);
        QCOMPARE(GatepassPdf::fileName(record), name);
    }

    // "Download PDF": a one-page A4 landscape PDF in the downloads folder holding the record's
    // values, then the popup, whose "Open" opens it.
    void downloadWritesTheFileAndOffersIt()
    {
        Json record = approvedPass();
        // The task is kept and not awaited yet: awaiting it here would block the test while the
        // popup still needs a click. It is awaited after the click on "Open".
        auto task = GatepassPdf::download(page(), record);
        QTRY_VERIFY(modal(QStringLiteral("fileSavedContent")).isValid());
        QWidget *popup = modal(QStringLiteral("fileSavedContent")).content();
        QCOMPARE(popup->findChild<QLabel *>(QStringLiteral("fileSavedTitle"))->text(), QStringLiteral("Gatepass Downloaded"));
        QCOMPARE(popup->findChild<ElidedLabel *>(QStringLiteral("fileSavedName"))->text(), QStringLiteral("gatepass_17.pdf"));

        // Written with native separators because the same string is compared below with what the
        // file opener received.
        const QString path = QDir::toNativeSeparators(QDir(downloads()).filePath(QStringLiteral("gatepass_17.pdf")));
        QVERIFY(QFile::exists(path));
        const test::PdfFacts facts = test::pdfInfo(path);
        QCOMPARE(facts.pages, 1);
        QCOMPARE(facts.paperName, QStringLiteral("A4"));
        // A4 landscape; the writer rounds the page box to whole points.
        QVERIFY2(std::abs(facts.pageSize.width() - 841.89) < 0.5 && std::abs(facts.pageSize.height() - 595.28) < 0.5,
                 qPrintable(QStringLiteral("%1 x %2").arg(facts.pageSize.width()).arg(facts.pageSize.height())));
        // The text is extracted from the written file, so this also shows that the embedded fonts
        // map their glyphs back to characters. kStamp among the expected texts shows that
        // download() takes its time from the platform clock, as no time is passed to it.
        const QString text = test::pdfText(path);
        for (const QString &expected : {QStringLiteral("Greenfield Public School"), QStringLiteral("APPROVED"),
                                        QStringLiteral("Anaya Sharma"), QStringLiteral("Class 5 - A"),
                                        QStringLiteral("Brother / Sister"), QStringLiteral("Rahul Sharma"),
                                        QStringLiteral("9876543210"), QStringLiteral("Dentist appointment"),
                                        QStringLiteral("Meera Nair"), QStringLiteral("2025-03-05"), kStamp})
            QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" in ") + text));

        QTest::mouseClick(popup->findChild<QPushButton *>(QStringLiteral("fileSavedOpen")), Qt::LeftButton);
        test::awaitTask(std::move(task));
        // Comparing the whole list makes sure that the file was opened once and under its full
        // path.
        QCOMPARE(m_fake.fileOpener->opened, QStringList{path});
        QVERIFY(!FloatingSnackBar::current());
    }

    // A write that fails leaves the earlier file as it was, shows the failure in the page's
    // snack bar and no popup.
    void failedWriteKeepsTheEarlierFile()
    {
        auto first = GatepassPdf::download(page(), approvedPass());
        QTRY_VERIFY(modal(QStringLiteral("fileSavedContent")).isValid());
        QTest::mouseClick(modal(QStringLiteral("fileSavedContent")).content()->findChild<QPushButton *>(QStringLiteral("fileSavedLater")),
                          Qt::LeftButton);
        test::awaitTask(std::move(first));
        const QString path = QDir(downloads()).filePath(QStringLiteral("gatepass_17.pdf"));
        const QByteArray earlier = test::fileBytes(path);
        // Makes sure that there is real content to protect. Without it, two empty reads would
        // compare equal at the end and the test would prove nothing.
        QVERIFY(earlier.startsWith("%PDF"));

        // Files of this process may grow to 4 KiB only, so the new document cannot be written.
        Json changed = approvedPass();
        // The clock stands still, so the same record could produce the same bytes again. A
        // different student makes an overwritten file differ from the earlier one.
        changed["student_name"] = "Someone Else";
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Exceeding the size limit raises SIGXFSZ, which ends the process by default. Once it is
        // ignored, the write fails with EFBIG instead, the "File too large" of the expected
        // message. This has to come before the limit is lowered.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // Only the soft limit is lowered. The hard limit stays as it was, because an unprivileged
        // process could not raise it again afterwards.
        small.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        auto second = GatepassPdf::download(page(), changed);
        // Waits for either outcome and only stores the result. A QVERIFY here would return from
        // the test on failure and leave the tiny limit and the ignored signal in force for the
        // tests that follow.
        const bool answered = QTest::qWaitFor(
            [&] { return FloatingSnackBar::current() != nullptr || modal(QStringLiteral("fileSavedContent")).isValid(); }, 15000);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        test::awaitTask(std::move(second));
        QVERIFY2(answered, "the refused download to show its snack bar or the saved-file sheet");

        QCOMPARE(snackBarText(), QStringLiteral("Unable to download gatepass: File too large"));
        QVERIFY(!modal(QStringLiteral("fileSavedContent")).isValid());
        QVERIFY(!AppFeedback::currentToast());
        QCOMPARE(test::fileBytes(path), earlier);
        // The folder holds nothing but the earlier file, so the failed write left no partial or
        // temporary file behind.
        QCOMPARE(QDir(downloads()).entryList(QDir::Files), QStringList{QStringLiteral("gatepass_17.pdf")});
    }

    // A page closed while the logo loads gets the file but neither popup nor snack bar.
    void closedPageGetsTheFileOnly()
    {
        // The delay keeps the logo request open long enough for the page to be closed while the
        // download is waiting for it.
        test::CannedReply slow = test::CannedReply::text(test::pngBytes(QSize(20, 20), Qt::blue), 200, "image/png");
        slow.delayMs = 300;
        m_backend->on("GET", QStringLiteral("/uploads/logo.png"), slow);
        Json record = approvedPass();
        record["school_logo_url"] = "/uploads/logo.png";
        m_nav->push(QStringLiteral("/other"));
        auto task = GatepassPdf::download(page(), record);
        // Closing the page only after the request has reached the backend makes sure that the
        // download is really under way.
        QVERIFY(m_backend->waitForRequests(1, 15000));
        m_nav->pop();
        // Objects released with deleteLater() normally wait for the event loop. Sending those
        // events now makes sure that the page is gone before the logo arrives.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        test::awaitTask(std::move(task));
        QVERIFY(QFile::exists(QDir(downloads()).filePath(QStringLiteral("gatepass_17.pdf"))));
        QVERIFY(m_nav->overlay()->modals().isEmpty());
        QVERIFY(!FloatingSnackBar::current());
    }

    // "Print": one page painted on a printer set to A4 landscape; a cancelled dialog is no
    // failure, a dialog that fails is reported.
    void print_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("snackBar");
        QTest::newRow("printed") << true << "" << "";
        QTest::newRow("cancelled") << false << "" << "";
        QTest::newRow("the dialog fails") << true << "no printer" << "Unable to print gatepass: printing: no printer";
    }
    void print()
    {
        QFETCH(bool, accept);
        QFETCH(QString, failure);
        QFETCH(QString, snackBar);
        m_fake.printer->accept = accept;
        m_fake.printer->failure = failure;
        test::awaitTask(GatepassPdf::print(page(), approvedPass()));
        // The job is named like the file but without ".pdf". This stands above the early return
        // because the dialog is offered, and the job recorded, in the cancelled and failing rows
        // too.
        QCOMPARE(m_fake.printer->jobs, QStringList{QStringLiteral("gatepass_17")});
        QCOMPARE(m_fake.printer->layouts.first().pageSize().id(), QPageSize::A4);
        QCOMPARE(m_fake.printer->layouts.first().orientation(), QPageLayout::Landscape);
        QCOMPARE(snackBarText(), snackBar);
        QVERIFY(m_nav->overlay()->modals().isEmpty());
        // Nothing may be painted if the dialog was cancelled or failed. The checks below need a
        // document, so those rows end here.
        if (!accept || !failure.isEmpty()) {
            QVERIFY(m_fake.printer->documents.isEmpty());
            return;
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("printed.pdf"));
        // The fake printer keeps the job as PDF bytes. They are written to a file so that the same
        // PDF tools can read them as for a download.
        QVERIFY(test::writeBytes(path, m_fake.printer->documents.first()));
        const test::PdfFacts facts = test::pdfInfo(path);
        QCOMPARE(facts.pages, 1);
        QVERIFY(facts.pageSize.width() > facts.pageSize.height());
        QVERIFY(test::pdfText(path).contains(QStringLiteral("Anaya Sharma")));
    }

    // The logo: fetched from the resolved address without the backend's headers; a reply that
    // is no picture, a failure or a server that never answers gives the "LOGO" box, no failure.
    void logo_data()
    {
        QTest::addColumn<QString>("reply"); // png, 404, text, never, none
        QTest::addColumn<bool>("drawn");
        QTest::newRow("a picture") << "png" << true;
        QTest::newRow("status 404") << "404" << false;
        QTest::newRow("not a picture") << "text" << false;
        QTest::newRow("never answers") << "never" << false;
        QTest::newRow("no logo key") << "none" << false;
    }
    void logo()
    {
        QFETCH(QString, reply);
        QFETCH(bool, drawn);
        const test::CannedReply canned = test::pictureReply(reply, QSize(120, 80), QColor(0x15, 0x65, 0xC0));
        m_backend->on("GET", QStringLiteral("/uploads/school/logo.png"), canned);
        // A signed-in session is set up on purpose: without a stored token, the check below for a
        // missing authorization header would pass for a request that does send tokens.
        m_fake.secureStore->values.insert(QStringLiteral("school_app_access_token"), QStringLiteral("access-1"));
        Json record = approvedPass();
        if (reply != QLatin1String("none")) {
            record["logo_url"] = "";
            record["school_logo_path"] = "/uploads/school/logo.png";
        }

        const QByteArray bytes = test::awaitTask(GatepassPdf::build(record));
        QVERIFY(bytes.startsWith("%PDF"));
        // Counted before logo() is called further down, so that the one request is known to come
        // from build().
        QCOMPARE(m_backend->count(), reply == QLatin1String("none") ? 0 : 1);
        if (m_backend->count() == 1) {
            QCOMPARE(m_backend->last().path, QStringLiteral("/uploads/school/logo.png"));
            QVERIFY(!m_backend->last().headers.contains("x-quillby-client-key"));
            QVERIFY(!m_backend->last().headers.contains("authorization"));
        }

        const std::optional<QImage> picture = test::awaitTask(GatepassPdf::logo(record));
        QCOMPARE(picture.has_value(), drawn);
        const pdf::Pages pages = GatepassPdf::pages(record, picture, kNow);
        // The box text and the picture exclude each other: exactly one of them is on the page.
        QCOMPARE(opWithText(pages, QStringLiteral("LOGO")) != nullptr, !drawn);
        int images = 0;
        for (const pdf::DrawOp &op : pages.pages.first().ops) {
            if (op.kind == pdf::DrawOp::Kind::image) {
                // The smaller of 54/120 = 0.45 and 54/80 = 0.675 is the scale, which keeps the
                // proportions and gives 120 * 0.45 = 54 by 80 * 0.45 = 36.
                ++images;
                // 120 by 80 scaled into the 54-point box and centred in it.
                QCOMPARE(op.rect.size(), QSizeF(54, 36));
                // The box starts 34 points down the page. Of its height, 54 - 36 = 18 points are
                // left over and split evenly, so the picture starts 9 points lower, at 43.
                QCOMPARE(op.rect.top() - 34, 9.0);
            }
        }
        QCOMPARE(images, drawn ? 1 : 0);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("g.pdf"));
        QVERIFY(test::writeBytes(path, bytes));
        QCOMPARE(test::pdfText(path).contains(QStringLiteral("LOGO")), !drawn);
    }

    // The badge's colours, painted: green on light green for APPROVED only, else orange on
    // light orange.
    void badgeColours_data()
    {
        QTest::addColumn<Json>("record");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("ink");
        const QColor green(0x2E, 0x7D, 0x32), lightGreen(0xC8, 0xE6, 0xC9);
        const QColor orange(0xEF, 0x6C, 0x00), lightOrange(0xFF, 0xE0, 0xB2);
        QTest::newRow("approved") << Json{{"status", "approved"}} << "APPROVED" << lightGreen << green;
        QTest::newRow("pending") << Json{{"status", "Pending"}} << "PENDING" << lightOrange << orange;
        QTest::newRow("no status") << Json::object() << "PENDING" << lightOrange << orange;
        // A rejected pass looks like a pending one: the colour tells approved from everything
        // else, and only the text names the status.
        QTest::newRow("rejected") << Json{{"status", "rejected"}} << "REJECTED" << lightOrange << orange;
    }
    void badgeColours()
    {
        QFETCH(Json, record);
        QFETCH(QString, badge);
        QFETCH(QColor, fill);
        QFETCH(QColor, ink);
        const pdf::Pages pages = GatepassPdf::pages(record, std::nullopt, kNow);
        const pdf::DrawOp *label = opWithText(pages, badge);
        // Stops the test when the badge text was not drawn, since the lines below dereference the
        // pointer.
        QVERIFY(label);
        QCOMPARE(label->color, ink);

        const qreal dpi = 144;
        const QImage image = pdf::renderPage(pages, 0, dpi);
        // Inside the padding, left of the text.
        QCOMPARE(image.pixelColor(pixelAt(label->rect.topLeft() + QPointF(-6, -4), dpi)), fill);
        // The darkest pixel of the text is the text's colour.
        const QRect area(pixelAt(label->rect.topLeft(), dpi), pixelAt(label->rect.bottomRight(), dpi));
        // The edges of the letters are smoothed, so most text pixels mix ink and fill. The darkest
        // one lies inside a stroke and comes closest to the pure ink; the small tolerance covers
        // what mixing remains.
        QColor darkest = Qt::white;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.lightness() < darkest.lightness())
                    darkest = c;
            }
        }
        QVERIFY2(near(darkest, ink, 6), qPrintable(darkest.name()));
    }

    // A student name in Devanagari is drawn from real glyphs, with ink where it stands.
    void devanagariStudentName()
    {
        Json record = approvedPass();
        record["student_name"] = "अनन्या शर्मा";
        const pdf::Pages pages = GatepassPdf::pages(record, std::nullopt, kNow);
        // The operation keeps the text as it was given, whatever shaping does to the glyphs, so it
        // can be found by the original string.
        const pdf::DrawOp *name = opWithText(pages, QStringLiteral("अनन्या शर्मा"));
        QVERIFY(name);
        bool devanagari = false;
        for (const QGlyphRun &run : name->runs) {
            // Font fallback can split one text into several runs with different fonts, so it is
            // enough that one of them uses a Devanagari font.
            devanagari = devanagari || run.rawFont().familyName().contains(QLatin1String("Devanagari"));
            // Glyph index 0 is the font's "missing glyph" shape, so a zero would mean an empty box
            // on the paper instead of a letter.
            for (quint32 glyph : run.glyphIndexes())
                QVERIFY(glyph != 0);
        }
        QVERIFY(devanagari);

        const qreal dpi = 144;
        const QImage image = pdf::renderPage(pages, 0, dpi);
        const QRect area(pixelAt(name->rect.topLeft(), dpi), pixelAt(name->rect.bottomRight(), dpi));
        int ink = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            // Only clearly dark pixels count, with a grey value below 100 of 255. More than 40 of
            // them are asked for, so a stray speck does not pass for a name.
            for (int x = area.left(); x <= area.right(); ++x)
                ink += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
        }
        QVERIFY2(ink > 40, qPrintable(QString::number(ink)));
    }
};

// The class with Q_OBJECT is declared in this .cpp file and not in a header, so the moc output has
// to be included after it for its meta-object to be built.
QB_TEST_MAIN(TestGatepassPdf)
#include "test_gatepass_pdf.moc"
