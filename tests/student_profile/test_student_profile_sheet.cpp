// The student profile sheet against a loopback backend, driven as its users would: the load by
// id else student_id, the header from the given map while loading and when the answer has no
// student, the failure panel, adding a document (title dialog, picker, upload, reload), the
// size refusal, deleting with its confirmation, what a parent may do, the ID-card paths through
// a fake renderer and the stand-in, the failures of a stored file's actions, and a pixel check
// of the attendance ring and a month bar.
#include "student_profile/student_profile_sheet.h"
#include "screens/documents/document_redraws.h"
#include "core/async.h"
#include "core/dialogs.h"
#include "screens/screen_fixture.h"
#include "support/environment.h"
#include "support/home_sandbox.h"
#include "support/pdf_tools.h"
#include "app_frame.h"
#include "student_profile/student_profile_documents.h"
#include "student_profile/student_profile_id_card.h"
#include "student_profile/student_profile_sections.h"
#include "widgets/app_feedback.h"
#include "widgets/attachment_actions.h"
#include "widgets/attachment_dialogs.h"
#include "widgets/document_renderer.h"
#include "widgets/elided_label.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using namespace qb::studentProfile;
using qb::Json;

// Scrolls the sheet until widget is in view, then clicks it as a user would.
inline void clickInSheet(QWidget *widget)
{
    // On a null widget the macro records the failure and leaves this helper before the parent
    // chain is read. It returns from the helper alone, so the calling test goes on with its next
    // line.
    QVERIFY2(widget, "nothing to click");
    // Climbs from the widget and stops at the nearest scroll area, so an inner one wins over an
    // outer one. A widget with no scroll area above it is clicked where it stands.
    for (QWidget *w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(w)) {
            scroll->ensureWidgetVisible(widget, 0, 40);
            break;
        }
    }
    // Handles the events queued by the scrolling before the click is sent.
    QCoreApplication::processEvents();
    click(widget);
}

// Lets Json travel in a QVariant, which QTest's data tables need for addColumn<Json> and QFETCH.
// It has to stand at global scope and ahead of the first such use.
Q_DECLARE_METATYPE(qb::Json)

namespace {

// Gives an empty string while no toast is up or it has no message label, so a QTRY_ macro can poll
// it from before the toast appears.
QString toastText()
{
    QWidget *toast = AppFeedback::currentToast();
    auto *message = toast ? toast->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage")) : nullptr;
    return message ? message->text() : QString();
}

// The shape of a successful answer. The error replies in the tests carry a bare "message" instead
// and do not go through here.
Json envelopeOf(const Json &data)
{
    return Json{{"success", true}, {"data", data}};
}

// The profile most tests load. Document 3 has an address and no payload, so its actions go to the
// backend; document 4 has a payload and no address, so it must be rendered. Percentages come both
// as text ("87.5") and as numbers, one exam entry is not a map, and the class tests are empty, to
// cover those branches of the sections. Each call parses a new value, so a test may change its
// copy freely.
Json fullProfile()
{
    return Json::parse(R"({
        "student": {"id": 7, "name": "Aarav Sharma", "class_name": "5", "section": "A", "father_name": "Rajesh Sharma",
                    "parent": {"name": "Rajesh Sharma", "phone": "9876543210"}, "custom_attributes": {"blood_group": "B+"}},
        "documents": [
            {"id": 3, "title": "Report Card", "file_url": "/storage/students/report.pdf", "file_name": "report.pdf"},
            {"id": 4, "title": "Student ID Card", "document_type": "id_card", "render_payload": {"template": "classic"}}
        ],
        "attendance": {"summary": {"percentage": "87.5", "present": 18, "absent": 2, "total": 20},
                       "monthly": [{"label": "Jan", "percentage": 90, "total": 20}, {"label": "Feb", "total": 0}]},
        "exam_results": [{"title": "Unit Test", "percentage": 72, "marks": 36, "total_marks": 50}, "not a map"],
        "class_test_results": [],
        "online_tests": [{"title": "Quiz", "percentage": 39.6, "score": 4, "total_questions": 10}]
    })");
}

// Writes a renderer's file into a folder of the test.
class FakeRenderer : public IdCardRenderer
{
public:
    // Must be set before a render is asked for; init() points it at the test's temporary folder.
    QString folder;
    // Every format asked for, in order, including requests that end without a file. The tests read
    // it to prove which action rendered what, or that nothing was rendered.
    QStringList formats;
    QCoro::Task<std::optional<QString>> renderPublishedIdCard(Json document, QString format) override
    {
        formats << format;
        // A document without a design yields no path and writes nothing, though the request has
        // already been recorded above.
        if (!hasDesign(document))
            co_return std::nullopt;
        // The stamp is fixed, so a second render of the same format overwrites the first. The name
        // keeps the stamped form because the saved popup is expected to drop it:
        // Student_ID_Card_20250101_101010.pdf is shown as Student_ID_Card.pdf.
        const QString path = QDir(folder).filePath(QStringLiteral("Student_ID_Card_20250101_101010.") + format);
        // The 40 by 24 size is what anIdCardIsRenderedHere() looks for in the viewer, so the two
        // must change together.
        QImage image(40, 24, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        if (format == QLatin1String("jpg"))
            image.save(path, "JPG");
        else {
            // A header line is all that is written: the test that downloads this PDF checks the
            // name in the popup, not the contents.
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write("%PDF-1.4\n");
        }
        co_return path;
    }
};

} // namespace

// Tests that open the sheet share an order: register the backend's answers, call openSheet(), wait
// for the state or panel they expect, then press buttons. The answers come first because opening
// the sheet starts the load. Dialog answers are queued before the press that asks for them, and
// the outcome is read from the recorded requests, the toast and the named widgets.
class StudentProfileSheetTest : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    // One folder for the whole run, removed with the test object, so files of the same name from
    // different tests replace each other.
    QTemporaryDir m_files;
    // Shared with the installed renderer, so a test can read the recorded formats afterwards.
    // init() makes a new one, which keeps the record from carrying over.
    std::shared_ptr<FakeRenderer> m_renderer;

    // Signs in with role, opens a blank page and the sheet on it for student.
    StudentProfileSheet *openSheet(const char *role, const Json &student)
    {
        // The role decides what the sheet offers: the tests add and delete as admin, teacher or
        // receptionist, while a parent gets neither button.
        f.auth = f.signedIn(nullptr, false, backendUser(role));
        // The sheet is a modal and needs a page beneath it; a bare widget is enough. A null return
        // here or below is caught by the caller's QVERIFY.
        if (!f.open(QStringLiteral("/host"), [] { return new QWidget; }))
            return nullptr;
        // The open call is launched, not awaited, so the sheet has to be found by polling the
        // navigator for its modal.
        launch(StudentProfileSheet::open(*f.auth, student), QStringLiteral("test sheet"));
        // A valid modal means the sheet is up, not that the profile has arrived; callers wait on
        // state() for that.
        if (!QTest::qWaitFor([this] { return modalNamed(f.navigator, QStringLiteral("studentProfileSheet")).isValid(); }, 10000))
            return nullptr;
        return qobject_cast<StudentProfileSheet *>(modalNamed(f.navigator, QStringLiteral("studentProfileSheet")).content());
    }

    // Call it before openSheet(), since the load starts with the sheet. The default path fits a
    // student whose id is 7.
    void answerProfile(const Json &data, const QString &path = QStringLiteral("/api/students/7/profile"))
    {
        f.backend->on("GET", path, CannedReply::json(envelopeOf(data)));
    }

    // Counts exact matches of method and path over everything recorded so far. A reload therefore
    // shows as a GET count of 2, not as a new 1.
    int sent(const QByteArray &method, const QString &path) const
    {
        int n = 0;
        for (const RecordedRequest &r : f.backend->requests())
            n += r.method == method && r.path == path;
        return n;
    }

    // A missing or hidden header gives an empty string, so comparing with a name also proves that
    // the header is showing.
    static QString headerName(StudentProfileSheet *sheet)
    {
        auto *header = sheet->findChild<Header *>(QStringLiteral("profileHeader"));
        return header && header->isVisibleTo(sheet) ? header->name() : QString();
    }

    // findChildren returns hidden tiles as well, so they are filtered by visibility within the
    // sheet.
    static QList<DocumentTile *> tiles(StudentProfileSheet *sheet)
    {
        QList<DocumentTile *> shown;
        for (DocumentTile *tile : sheet->findChildren<DocumentTile *>(QStringLiteral("documentTile")))
            if (tile->isVisibleTo(sheet))
                shown << tile;
        return shown;
    }

    // Searches afresh on each call and returns the first tile with that title, or null. Look a
    // tile up again after a reload instead of keeping the pointer, as the list may have been
    // rebuilt.
    static DocumentTile *tileTitled(StudentProfileSheet *sheet, const QString &title)
    {
        for (DocumentTile *tile : tiles(sheet))
            if (tile->facts().title == title)
                return tile;
        return nullptr;
    }

    // False both for a widget that does not exist and for one that is hidden, so a negated check
    // accepts either. Where a button must not exist at all, the tests use findChild directly.
    static bool shows(StudentProfileSheet *sheet, const QString &name)
    {
        auto *w = sheet->findChild<QWidget *>(name);
        return w && w->isVisibleTo(sheet);
    }

    // Writes the 9-byte PDF header and then stretches the file to the wanted size without
    // producing the content. For example, 10 * 1024 * 1024 + 1 gives a file of 10,485,761 bytes; a
    // size of 9 or less leaves the header alone. Returns an empty path if the file cannot be
    // opened.
    QString smallFile(const QString &name, qint64 size)
    {
        const QString path = m_files.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write("%PDF-1.4\n");
        if (size > 9)
            file.resize(size);
        return path;
    }

private slots:
    // QtTest runs this before each test function and each data row. Queued dialog answers and the
    // installed renderer live outside this object, so they are set anew here and no row depends on
    // what the one before it left.
    void init()
    {
        f.setUp();
        Dialogs::reset();
        m_renderer = std::make_shared<FakeRenderer>();
        m_renderer->folder = m_files.path();
        IdCardRenderer::install(m_renderer);
    }

    // Runs after a failed test too. The renderer and the dialog answers are taken back before the
    // fixture goes down.
    void cleanup()
    {
        IdCardRenderer::install(nullptr);
        Dialogs::reset();
        f.tearDown();
    }

    void loadsByIdElseStudentId_data()
    {
        // The rows cover the precedence: with both given, id wins; the text "null" counts as no id
        // and falls through to student_id; ids may be numbers or text. When neither is usable the
        // path column is empty and the test takes its other branch.
        QTest::addColumn<Json>("student");
        QTest::addColumn<QString>("path"); // "" when no request may go out
        QTest::newRow("id") << Json{{"id", 7}, {"student_id", 9}} << "/api/students/7/profile";
        QTest::newRow("student_id only") << Json{{"student_id", 42}} << "/api/students/42/profile";
        QTest::newRow("id text null: student_id") << Json{{"id", "null"}, {"student_id", "9"}} << "/api/students/9/profile";
        QTest::newRow("id text null, nothing else") << Json{{"id", "null"}, {"name", "Ira"}} << "";
    }

    void loadsByIdElseStudentId()
    {
        QFETCH(Json, student);
        QFETCH(QString, path);
        // Answers every profile path, whatever the id. A load by the wrong id would therefore
        // succeed, and it is the exact request count further down that catches it.
        f.backend->otherwise([](const RecordedRequest &r) {
            return r.path.endsWith(QLatin1String("/profile")) ? CannedReply::json(envelopeOf(fullProfile())) : CannedReply::empty(404);
        });
        StudentProfileSheet *sheet = openSheet("parent", student);
        QVERIFY(sheet);
        // With no usable id the sheet must go straight to its failure panel. The loop looks for
        // any path below /students/, so a request built from an empty or "null" id would be
        // noticed as well.
        if (path.isEmpty()) {
            QTRY_VERIFY(shows(sheet, QStringLiteral("profileUnavailable")));
            QCOMPARE(sheet->state(), StudentProfileSheet::State::failed);
            for (const RecordedRequest &r : f.backend->requests())
                QVERIFY2(!r.path.contains(QLatin1String("/students/")), qPrintable(r.path));
            QCOMPARE(headerName(sheet), QStringLiteral("Ira"));
            return;
        }
        QTRY_COMPARE(sheet->state(), StudentProfileSheet::State::loaded);
        QCOMPARE(sent("GET", path), 1);
        // ReportTile is itself a Panel, so findChildren returns the tiles inside the report
        // sections too; they are left out to keep the section titles. The comparison checks the
        // order of the sections as well as their presence.
        QStringList panels;
        for (Panel *panel : sheet->findChildren<Panel *>())
            if (panel->isVisibleTo(sheet) && qobject_cast<ReportTile *>(panel) == nullptr)
                panels << panel->title();
        QCOMPARE(panels, (QStringList{"Student Info", "Documents", "Attendance", "Exam Reports", "Class Test Reports", "Online Tests"}));
        // Entries that are not maps are left out of a report list.
        QCOMPARE(sheet->findChild<Panel *>(QStringLiteral("examReports"))->findChildren<ReportTile *>().size(), 1);
        QVERIFY(sheet->findChild<Panel *>(QStringLiteral("classTestReports"))->findChild<QWidget *>(QStringLiteral("reportsEmpty")));
    }

    // While the first load runs the header shows the given map over a progress bar; an answer
    // with an empty student keeps the given map in the header and the details.
    void theGivenMapStandsInForTheStudent()
    {
        // Two odd values in one answer: the student is an empty object and the documents are a
        // string instead of a list. The first must fall back to the given map, the second must
        // read as no documents.
        Json answer = fullProfile();
        answer["student"] = Json::object();
        answer["documents"] = "none";
        CannedReply held = CannedReply::json(envelopeOf(answer));
        // A held reply stays back until releaseHeld(), which keeps the sheet in its loading state
        // long enough to be examined.
        held.held = true;
        f.backend->on("GET", QStringLiteral("/api/students/7/profile"), held);
        StudentProfileSheet *sheet = openSheet("parent", Json{{"id", "7"}, {"name", "Kabir"}, {"class_name", "7"}, {"section", "A"}});
        QVERIFY(sheet);
        // Waits until the request has reached the backend, so the checks that follow see a load
        // under way.
        QTRY_COMPARE(sent("GET", QStringLiteral("/api/students/7/profile")), 1);
        QVERIFY(shows(sheet, QStringLiteral("profileLoading")));
        QCOMPARE(headerName(sheet), QStringLiteral("Kabir"));
        // Built from the given map's class_name "7" and section "A".
        QCOMPARE(sheet->findChild<Header *>()->classLine(), QStringLiteral("7 - Section A"));
        QVERIFY(!shows(sheet, QStringLiteral("infoSection")));

        // The returned count proves that exactly one reply was waiting.
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_COMPARE(sheet->state(), StudentProfileSheet::State::loaded);
        QCOMPARE(headerName(sheet), QStringLiteral("Kabir"));
        QVERIFY(!shows(sheet, QStringLiteral("profileLoading")));
        // The first row holds the name; it comes from the given map because the answer's student
        // is empty.
        auto *firstRow = sheet->findChild<InfoRow *>(QStringLiteral("infoRow"));
        QCOMPARE(firstRow->value(), QStringLiteral("Kabir"));
        QVERIFY(shows(sheet, QStringLiteral("documentsEmpty")));
    }

    // The backend's own message, "Server down", is not shown: the panel has fixed wording. The
    // header goes on showing the given map, while the sections stay hidden.
    void aFailedLoadShowsTheUnavailablePanel()
    {
        f.backend->on("GET", QStringLiteral("/api/students/7/profile"), CannedReply::json(Json{{"message", "Server down"}}, 500));
        StudentProfileSheet *sheet = openSheet("parent", Json{{"id", 7}, {"name", "Kabir"}});
        QVERIFY(sheet);
        QTRY_VERIFY(shows(sheet, QStringLiteral("profileUnavailable")));
        QCOMPARE(sheet->findChild<Panel *>(QStringLiteral("profileUnavailable"))->title(), QStringLiteral("Profile report unavailable"));
        QCOMPARE(sheet->findChild<ElidedLabel *>(QStringLiteral("profileUnavailableText"))->text(),
                 QStringLiteral("Please refresh and try again."));
        QCOMPARE(headerName(sheet), QStringLiteral("Kabir"));
        QVERIFY(!shows(sheet, QStringLiteral("documentsSection")));
    }

    void theSheetOpensAtItsHeightAndTheHeaderClosesIt()
    {
        answerProfile(fullProfile());
        StudentProfileSheet *sheet = openSheet("parent", Json{{"id", 7}});
        QVERIFY(sheet);
        // The handle is taken while the sheet is open and kept, so that the closing can be
        // observed through it after the click.
        const ModalHandle handle = modalNamed(f.navigator, QStringLiteral("studentProfileSheet"));
        // Compared with a tolerance because the fraction is a floating-point value.
        QVERIFY(qAbs(handle.heightFraction() - 0.86) < 1e-9);
        QTRY_COMPARE(sheet->state(), StudentProfileSheet::State::loaded);
        click(sheet->findChild<QToolButton *>(QStringLiteral("profileCloseButton")));
        QTRY_VERIFY(!handle.isOpen());
    }

    // A blank title ends before the picker; after an upload the panels give way to the progress
    // bar under the previous answer's header, then the toast, then the new list.
    void addingADocument()
    {
        // Kept so that the reload's answer can be built from it with one document added.
        Json before = fullProfile();
        answerProfile(before);
        // The given name differs from the one in the answer, so the header checks tell which of
        // the two sources is being shown.
        StudentProfileSheet *sheet = openSheet("admin", Json{{"id", 7}, {"name", "Given Name"}});
        QVERIFY(sheet);
        QTRY_COMPARE(sheet->state(), StudentProfileSheet::State::loaded);
        QCOMPARE(headerName(sheet), QStringLiteral("Aarav Sharma"));

        // Three spaces trim to nothing. The title answer is used up and asked() stays at one
        // entry, which shows that the picker was never opened.
        Dialogs::preload(Dialogs::Answer::text(QStringLiteral("   ")));
        clickInSheet(sheet->findChild<QPushButton *>(QStringLiteral("addDocumentButton")));
        QTRY_COMPARE(Dialogs::pendingAnswers(), 0);
        QCOMPARE(Dialogs::asked().size(), 1);
        QCOMPARE(Dialogs::asked().first().title, QStringLiteral("Document title"));
        QCOMPARE(Dialogs::asked().first().text, QStringLiteral("Document name"));

        f.backend->on("POST", QStringLiteral("/api/students/7/documents"), CannedReply::json(envelopeOf(Json{{"id", 9}}), 201));
        Json after = before;
        after["documents"].push_back(Json{{"id", 9}, {"title", "Birth Certificate"}, {"file_url", "/storage/b.pdf"}});
        CannedReply reload = CannedReply::json(envelopeOf(after));
        reload.held = true;
        // Registered after the first load, so it is the reload that meets the held reply and the
        // loading state can be seen.
        f.backend->on("GET", QStringLiteral("/api/students/7/profile"), reload);
        // Empties the list of asked dialogs too, so that in the next round entry 0 is the title
        // and entry 1 the file picker.
        Dialogs::reset();
        // Answers are used in the order they are queued: first the title, then the file. The
        // spaces around the title are there to show that it is trimmed.
        Dialogs::preload(Dialogs::Answer::text(QStringLiteral(" Birth Certificate ")));
        Dialogs::preload(Dialogs::Answer::file(smallFile(QStringLiteral("birth.pdf"), 100)));
        clickInSheet(sheet->findChild<QPushButton *>(QStringLiteral("addDocumentButton")));

        QTRY_COMPARE(sent("POST", QStringLiteral("/api/students/7/documents")), 1);
        QCOMPARE(Dialogs::asked().at(1).title, QStringLiteral("Select Student Document (PDF/Image)"));
        const RecordedRequest *upload = f.lastTo(QStringLiteral("/api/students/7/documents"));
        // Both halves are needed: the title is in the body, and it is not there with its
        // surrounding spaces.
        QVERIFY(upload->body.contains("Birth Certificate") && !upload->body.contains(" Birth Certificate "));
        QVERIFY(upload->body.contains("filename=\"birth.pdf\""));
        // The reload is still held here, so loading cannot end before these checks. The header
        // must already be the answer's name, not "Given Name".
        QTRY_VERIFY(shows(sheet, QStringLiteral("profileLoading")));
        QCOMPARE(headerName(sheet), QStringLiteral("Aarav Sharma"));
        QVERIFY(!shows(sheet, QStringLiteral("documentsSection")));
        // The toast is expected while the reload is still held, so it must not wait for the new
        // list.
        QTRY_COMPARE(toastText(), QStringLiteral("Document uploaded"));

        // One GET for opening and one for the reload. Waiting for the second makes sure there is a
        // held reply to release.
        QTRY_COMPARE(sent("GET", QStringLiteral("/api/students/7/profile")), 2);
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_COMPARE(sheet->state(), StudentProfileSheet::State::loaded);
        QVERIFY(tileTitled(sheet, QStringLiteral("Birth Certificate")));
        QCOMPARE(headerName(sheet), QStringLiteral("Aarav Sharma"));
    }

    // The limit is 10 * 1024 * 1024 = 10,485,760 bytes and the file is one byte over, so the
    // boundary itself is tested. The refusal has to come before any request is sent.
    void anOversizedFileIsRefused()
    {
        answerProfile(fullProfile());
        StudentProfileSheet *sheet = openSheet("teacher", Json{{"id", 7}});
        QVERIFY(sheet);
        QTRY_COMPARE(sheet->state(), StudentProfileSheet::State::loaded);
        Dialogs::preload(Dialogs::Answer::text(QStringLiteral("Scan")));
        Dialogs::preload(Dialogs::Answer::file(smallFile(QStringLiteral("scan.pdf"), 10 * 1024 * 1024 + 1)));
        clickInSheet(sheet->findChild<QPushButton *>(QStringLiteral("addDocumentButton")));
        QTRY_COMPARE(toastText(), QStringLiteral("Upload failed: File size must be 10 MB or less"));
        // A count of zero means something only once the traffic has settled; otherwise a late POST
        // could be missed.
        QVERIFY(f.backend->settle());
        QCOMPARE(sent("POST", QStringLiteral("/api/students/7/documents")), 0);
        // The sheet stays loaded: a refused file starts neither an upload nor a reload.
        QCOMPARE(sheet->state(), StudentProfileSheet::State::loaded);
    }

    // Runs the same press twice, answered No and then Yes. The No round must send nothing, the Yes
    // round must delete, report it and load the profile again.
    void deletingAsksFirst()
    {
        answerProfile(fullProfile());
        f.backend->on("DELETE", QStringLiteral("/api/students/7/documents/3"), CannedReply::json(envelopeOf(Json::object())));
        StudentProfileSheet *sheet = openSheet("receptionist", Json{{"id", 7}});
        QVERIFY(sheet);
        QTRY_COMPARE(sheet->state(), StudentProfileSheet::State::loaded);

        Dialogs::preload(Dialogs::Answer::no());
        clickInSheet(tileTitled(sheet, QStringLiteral("Report Card"))->findChild<QToolButton *>(QStringLiteral("documentDelete")));
        QTRY_COMPARE(Dialogs::pendingAnswers(), 0);
        QCOMPARE(Dialogs::asked().first().title, QStringLiteral("Delete document?"));
        QCOMPARE(Dialogs::asked().first().text, QStringLiteral("Delete \"Report Card\" from this student profile?"));
        // Gives a wrongly sent DELETE the time to show up before the zero count.
        QVERIFY(f.backend->settle());
        QCOMPARE(sent("DELETE", QStringLiteral("/api/students/7/documents/3")), 0);

        Dialogs::preload(Dialogs::Answer::yes());
        clickInSheet(tileTitled(sheet, QStringLiteral("Report Card"))->findChild<QToolButton *>(QStringLiteral("documentDelete")));
        QTRY_COMPARE(sent("DELETE", QStringLiteral("/api/students/7/documents/3")), 1);
        QTRY_COMPARE(toastText(), QStringLiteral("Document deleted"));
        // The canned profile still lists document 3, so the reload is proved by the second GET and
        // not by the tile disappearing.
        QTRY_COMPARE(sent("GET", QStringLiteral("/api/students/7/profile")), 2);
        QTRY_COMPARE(sheet->state(), StudentProfileSheet::State::loaded);
    }

    void aFailedDeleteSaysSo()
    {
        answerProfile(fullProfile());
        f.backend->on("DELETE", QStringLiteral("/api/students/7/documents/3"), CannedReply::json(Json{{"message", "Not allowed"}}, 403));
        StudentProfileSheet *sheet = openSheet("admin", Json{{"id", 7}});
        QVERIFY(sheet);
        QTRY_COMPARE(sheet->state(), StudentProfileSheet::State::loaded);
        Dialogs::preload(Dialogs::Answer::yes());
        clickInSheet(tileTitled(sheet, QStringLiteral("Report Card"))->findChild<QToolButton *>(QStringLiteral("documentDelete")));
        // Only the prefix is compared; the reason that follows it is left open.
        QTRY_VERIFY(toastText().startsWith(QStringLiteral("Delete failed: ")));
        // Still the single GET from opening: a failed delete does not reload.
        QCOMPARE(sent("GET", QStringLiteral("/api/students/7/profile")), 1);
    }

    // While a delete runs its tile takes no second press; once it fails the tile is pressable
    // again.
    void oneDeleteAtATime()
    {
        answerProfile(fullProfile());
        CannedReply refused = CannedReply::json(Json{{"message", "Not allowed"}}, 403);
        refused.held = true;
        f.backend->on("DELETE", QStringLiteral("/api/students/7/documents/3"), refused);
        StudentProfileSheet *sheet = openSheet("admin", Json{{"id", 7}});
        QVERIFY(sheet);
        QTRY_COMPARE(sheet->state(), StudentProfileSheet::State::loaded);
        // The Yes is for the first press and the No for the last. If the press in between opened a
        // dialog, it would use up the No and asked() would reach 2 too early.
        Dialogs::preload(Dialogs::Answer::yes());
        Dialogs::preload(Dialogs::Answer::no());
        // Finds the tile at each press instead of holding on to a pointer.
        const auto press = [&] {
            clickInSheet(tileTitled(sheet, QStringLiteral("Report Card"))->findChild<QToolButton *>(QStringLiteral("documentDelete")));
        };
        press();
        // The DELETE has to be in flight before the second press, and the held reply keeps it
        // there.
        QTRY_COMPARE(sent("DELETE", QStringLiteral("/api/students/7/documents/3")), 1);
        press();
        // Still one dialog: the second press was ignored, not asked and then declined.
        QCOMPARE(Dialogs::asked().size(), 1);
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_VERIFY(toastText().startsWith(QStringLiteral("Delete failed: ")));
        // After the failure the press asks again. The No answer then leaves the DELETE count at 1.
        press();
        QTRY_COMPARE(Dialogs::asked().size(), 2);
        QCOMPARE(sent("DELETE", QStringLiteral("/api/students/7/documents/3")), 1);
    }

    void aParentMayNotAddOrDelete()
    {
        answerProfile(fullProfile());
        StudentProfileSheet *sheet = openSheet("parent", Json{{"id", 7}});
        QVERIFY(sheet);
        QTRY_COMPARE(sheet->state(), StudentProfileSheet::State::loaded);
        // findChild also finds hidden widgets, so these two checks mean that the buttons were not
        // created at all for a parent.
        QVERIFY(!sheet->findChild<QWidget *>(QStringLiteral("addDocumentButton")));
        QVERIFY(!sheet->findChild<QWidget *>(QStringLiteral("documentDelete")));
        // Both documents stay listed with their read actions enabled, the stored file as well as
        // the payload-only card.
        QCOMPARE(tiles(sheet).size(), 2);
        for (DocumentTile *tile : tiles(sheet))
            for (const char *name : {"documentOpen", "documentDownload", "documentShare"})
                QVERIFY(tile->findChild<QToolButton *>(QLatin1String(name))->isEnabled());
    }

    // An ID card without an address is rendered here: downloaded as the chosen format into the
    // "ID Card Saved" popup, opened as a picture from its local file.
    void anIdCardIsRenderedHere()
    {
        answerProfile(fullProfile());
        StudentProfileSheet *sheet = openSheet("parent", Json{{"id", 7}});
        QVERIFY(sheet);
        QTRY_COMPARE(sheet->state(), StudentProfileSheet::State::loaded);
        DocumentTile *card = tileTitled(sheet, QStringLiteral("Student ID Card"));
        QVERIFY(card);
        QCOMPARE(card->kindIcon(), QStringLiteral("credit-card"));

        // Download first asks for a format in a sheet of its own, and nothing is rendered until
        // one is chosen.
        clickInSheet(card->findChild<QToolButton *>(QStringLiteral("documentDownload")));
        QTRY_VERIFY(modalNamed(f.navigator, QStringLiteral("idCardFormatSheet")).isValid());
        QWidget *formats = modalNamed(f.navigator, QStringLiteral("idCardFormatSheet")).content();
        QCOMPARE(formats->findChild<QPushButton *>(QStringLiteral("idCardDownloadJpg"))->text(), QStringLiteral("Download JPG"));
        click(formats->findChild<QPushButton *>(QStringLiteral("idCardDownloadPdf")));
        QTRY_VERIFY(modalNamed(f.navigator, QStringLiteral("fileSavedContent")).isValid());
        QWidget *popup = modalNamed(f.navigator, QStringLiteral("fileSavedContent")).content();
        QCOMPARE(popup->findChild<QLabel *>(QStringLiteral("fileSavedTitle"))->text(), QStringLiteral("ID Card Saved"));
        QCOMPARE(popup->findChild<ElidedLabel *>(QStringLiteral("fileSavedName"))->text(), QStringLiteral("Student_ID_Card.pdf"));
        QCOMPARE(m_renderer->formats, QStringList{"pdf"});
        // Closes the popup and waits for it to go, so that it does not lie over the tile for the
        // next click.
        click(popup->findChild<QPushButton *>(QStringLiteral("fileSavedLater")));
        QTRY_VERIFY(!modalNamed(f.navigator, QStringLiteral("fileSavedContent")).isValid());

        // Taken just before Open, so the comparison at the end shows that the preview came from
        // the local file without a request.
        const int before = f.backend->count();
        clickInSheet(card->findChild<QToolButton *>(QStringLiteral("documentOpen")));
        QTRY_VERIFY(modalNamed(f.navigator, QStringLiteral("imagePreviewContent")).isValid());
        auto *viewer = modalNamed(f.navigator, QStringLiteral("imagePreviewContent")).content()->findChild<ZoomableImage *>();
        QVERIFY(viewer);
        QTRY_COMPARE(viewer->state(), ZoomableImage::State::shown);
        QCOMPARE(viewer->image().size(), QSize(40, 24));
        QVERIFY(f.backend->settle());
        QCOMPARE(f.backend->count(), before);
        // The pdf is from the download and the jpg from Open, which asks for a picture without
        // showing the format choice.
        QCOMPARE(m_renderer->formats, (QStringList{"pdf", "jpg"}));
    }

    // An ID card that has a stored file is taken from its address; nothing is rendered.
    void anIdCardWithAnAddressIsNotRendered()
    {
        // The document has an address and a render payload, so the test shows that the address
        // takes precedence. The tile keeps its ID-card icon all the same.
        Json profile = fullProfile();
        profile["documents"] = Json::array({Json{{"id", 5}, {"title", "Printed ID"}, {"document_type", "id_card"},
                                                 {"file_url", "/storage/students/card.pdf"}, {"render_payload", {{"template", "x"}}}}});
        answerProfile(profile);
        f.backend->on("GET", QStringLiteral("/storage/students/card.pdf"), CannedReply::text("%PDF-1.4", 200, "application/pdf"));
        StudentProfileSheet *sheet = openSheet("parent", Json{{"id", 7}});
        QVERIFY(sheet);
        QTRY_COMPARE(sheet->state(), StudentProfileSheet::State::loaded);
        DocumentTile *card = tileTitled(sheet, QStringLiteral("Printed ID"));
        QVERIFY(card);
        QCOMPARE(card->kindIcon(), QStringLiteral("credit-card"));
        clickInSheet(card->findChild<QToolButton *>(QStringLiteral("documentDownload")));
        QTRY_VERIFY(modalNamed(f.navigator, QStringLiteral("fileSavedContent")).isValid());
        QCOMPARE(sent("GET", QStringLiteral("/storage/students/card.pdf")), 1);
        // A stored file already has its format, so no choice is offered.
        QVERIFY(!modalNamed(f.navigator, QStringLiteral("idCardFormatSheet")).isValid());
        QVERIFY(m_renderer->formats.isEmpty());
    }

    // With the app's renderer the payload-only card is drawn: Open previews the JPEG, Download
    // writes either format and reports it, Share hands the PDF to its application.
    void theAppRendererDrawsTheCard_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("format"); // the format chosen in the sheet (Download)
        // An empty format marks the actions that do not go through the format sheet.
        QTest::newRow("open") << "documentOpen" << "";
        QTest::newRow("download pdf") << "documentDownload" << "pdf";
        QTest::newRow("download jpg") << "documentDownload" << "jpg";
        QTest::newRow("share") << "documentShare" << "";
    }
    void theAppRendererDrawsTheCard()
    {
        QFETCH(QString, button);
        QFETCH(QString, format);
        // The test expects exactly one file in the downloads folder, so it needs a home folder of
        // its own for its whole length.
        HomeSandbox home;
        // Takes the place of the fake from init(), so what follows is drawn for real; cleanup()
        // removes it.
        IdCardRenderer::install(publishedIdCardRenderer(nullptr));
        answerProfile(fullProfile());
        StudentProfileSheet *sheet = openSheet("parent", Json{{"id", 7}});
        QVERIFY(sheet);
        QTRY_COMPARE(sheet->state(), StudentProfileSheet::State::loaded);
        clickInSheet(tileTitled(sheet, QStringLiteral("Student ID Card"))->findChild<QToolButton *>(button));
        if (!format.isEmpty()) {
            QTRY_VERIFY(modalNamed(f.navigator, QStringLiteral("idCardFormatSheet")).isValid());
            click(modalNamed(f.navigator, QStringLiteral("idCardFormatSheet"))
                      .content()
                      ->findChild<QPushButton *>(format == QLatin1String("pdf") ? QStringLiteral("idCardDownloadPdf")
                                                                                 : QStringLiteral("idCardDownloadJpg")));
        }
        // The extension expected on disk: Open gives jpg, Share gives pdf, Download gives the
        // chosen format.
        const QString written = format.isEmpty() ? (button == QLatin1String("documentOpen") ? "jpg" : "pdf") : format;
        const QString downloads = AttachmentActions::getAppDownloadsDirectory();
        // Rendering takes time, so the folder is polled. The exact count also rules out a second
        // or leftover file.
        QTRY_COMPARE(QDir(downloads).entryList(QDir::Files).size(), 1);
        const QString path = QDir(downloads).filePath(QDir(downloads).entryList(QDir::Files).first());
        QVERIFY(path.endsWith(QLatin1Char('.') + written));
        QVERIFY(QFileInfo(path).fileName().startsWith(QStringLiteral("Student_ID_Card_")));
        if (button == QLatin1String("documentOpen")) {
            QTRY_VERIFY(modalNamed(f.navigator, QStringLiteral("imagePreviewContent")).isValid());
            auto *viewer = modalNamed(f.navigator, QStringLiteral("imagePreviewContent")).content()->findChild<ZoomableImage *>();
            QTRY_COMPARE(viewer->state(), ZoomableImage::State::shown);
            // The card measures 242 by 384 points, as in the PDF check below: 242 * 3 = 726 and
            // 384 * 3 = 1152.
            QCOMPARE(viewer->image().size(), QSize(726, 1152)); // a portrait card at ratio 3
        } else if (button == QLatin1String("documentShare")) {
            // The list must hold this one path, so the opener was called once and with the very
            // file that was written.
            QTRY_COMPARE(f.fake.fileOpener->opened, QStringList{path});
        } else {
            QTRY_VERIFY(modalNamed(f.navigator, QStringLiteral("fileSavedContent")).isValid());
            QCOMPARE(modalNamed(f.navigator, QStringLiteral("fileSavedContent")).content()->findChild<ElidedLabel *>(QStringLiteral("fileSavedName"))->text(),
                     QStringLiteral("Student_ID_Card.") + format);
        }
        if (written == QLatin1String("jpg")) {
            QCOMPARE(QImage(path).size(), QSize(726, 1152));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // A single media box means a single page, at the card's unscaled size.
            QCOMPARE(pdfMediaBoxes(file.readAll()), QStringList{QStringLiteral("0 0 242 384")});
        }
    }

    // Without the ID-card designer every rendering path reports the stand-in's failure.
    void theStandInRendererFails_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("toast");
        QTest::newRow("open") << "documentOpen" << "Failed to open ID card: ID card rendering is not available in this version";
        QTest::newRow("download") << "documentDownload" << "Download failed: ID card rendering is not available in this version";
        QTest::newRow("share") << "documentShare" << "Share failed: ID card rendering is not available in this version";
    }

    void theStandInRendererFails()
    {
        QFETCH(QString, button);
        QFETCH(QString, toast);
        IdCardRenderer::install(nullptr);
        answerProfile(fullProfile());
        StudentProfileSheet *sheet = openSheet("parent", Json{{"id", 7}});
        QVERIFY(sheet);
        QTRY_COMPARE(sheet->state(), StudentProfileSheet::State::loaded);
        clickInSheet(tileTitled(sheet, QStringLiteral("Student ID Card"))->findChild<QToolButton *>(button));
        // Download still shows the format sheet, as the failure comes only after a format is
        // chosen. Open and Share fail without that step.
        if (button == QLatin1String("documentDownload")) {
            QTRY_VERIFY(modalNamed(f.navigator, QStringLiteral("idCardFormatSheet")).isValid());
            click(modalNamed(f.navigator, QStringLiteral("idCardFormatSheet")).content()->findChild<QPushButton *>(QStringLiteral("idCardDownloadJpg")));
        }
        QTRY_COMPARE(toastText(), toast);
    }

    // What a tile makes of a document: a type "certificate" is a certificate before any ID card
    // rule (a studio payload names a "template" too); the ID card rules hold for the rest.
    void documentFacts_data()
    {
        // Each row gives a document and three verdicts. "actionable" tells whether there is
        // something to open: a certificate needs a payload or an address, while an ID card counts
        // as actionable by its type or title alone. A document that is neither and has no address
        // is not actionable.
        QTest::addColumn<Json>("document");
        QTest::addColumn<bool>("certificate");
        QTest::addColumn<bool>("idCard");
        QTest::addColumn<bool>("actionable");
        QTest::newRow("studio certificate") << Json{{"title", "Merit - Asha"}, {"document_type", "certificate"},
                                                    {"render_payload", {{"template", "Classic Gold"}, {"version", 1}}}}
                                            << true << false << true;
        QTest::newRow("certificate titled ID card") << Json{{"title", "ID card certificate"}, {"document_type", "certificate"},
                                                            {"render_payload", {{"template", "x"}}}}
                                                    << true << false << true;
        QTest::newRow("certificate without payload or file") << Json{{"title", "Old"}, {"document_type", "certificate"}}
                                                             << true << false << false;
        QTest::newRow("stored certificate") << Json{{"title", "TC"}, {"document_type", "certificate"}, {"file_url", "/s/tc.pdf"}}
                                            << true << false << true;
        QTest::newRow("designer card") << Json{{"document_type", "id_card"}} << false << true << true;
        QTest::newRow("card by its title") << Json{{"title", "Student ID Card"}} << false << true << true;
        // Neither type nor title says ID card here; the "orientation" in the payload is enough.
        QTest::newRow("card by its payload") << Json{{"title", "Card"}, {"render_payload", {{"orientation", "Portrait"}}}}
                                             << false << true << true;
        QTest::newRow("plain document") << Json{{"title", "Notes"}} << false << false << false;
    }

    void documentFacts()
    {
        QFETCH(Json, document);
        QFETCH(bool, certificate);
        QFETCH(bool, idCard);
        QFETCH(bool, actionable);
        // The facts are derived from the document alone, so no sheet is opened.
        const DocumentFacts facts = DocumentFacts::of(document);
        QCOMPARE(facts.certificate, certificate);
        QCOMPARE(facts.idCard, idCard);
        QCOMPARE(facts.actionable, actionable);
    }

    // A studio-published certificate opens, downloads and shares as a certificate: drawn by the
    // certificate re-draw (here the real one), never by the ID card renderer.
    void aCertificateIsDrawnAsACertificate()
    {
        // The payload includes a null signature, so the drawing has to cope with a missing one.
        Json profile = fullProfile();
        profile["documents"] = Json::array({Json{{"id", 9}, {"title", "Achievement Certificate - Aarav Sharma"},
                                                 {"document_type", "certificate"},
                                                 {"render_payload", {{"version", 1}, {"type", "Achievement Certificate"},
                                                                     {"template", "Classic Gold"}, {"page_ratio", "Portrait"},
                                                                     {"school_name", "Green Vale"}, {"signature_base64", nullptr},
                                                                     {"fields", {{"student_name", "Aarav Sharma"}}}}}}});
        answerProfile(profile);
        StudentProfileSheet *sheet = openSheet("parent", Json{{"id", 7}});
        QVERIFY(sheet);
        // Needs the session that openSheet() puts in f.auth, so it can only come after that call.
        // It is in place before the download is pressed.
        installCertificateRedraw(certificateRedrawFor(f.auth.get()));
        QTRY_COMPARE(sheet->state(), StudentProfileSheet::State::loaded);
        DocumentTile *tile = tileTitled(sheet, QStringLiteral("Achievement Certificate - Aarav Sharma"));
        QVERIFY(tile);
        QCOMPARE(tile->kindIcon(), QStringLiteral("award"));

        clickInSheet(tile->findChild<QToolButton *>(QStringLiteral("documentDownload")));
        // Certificates share the format sheet of the ID cards, which is why its name and its
        // buttons' names say idCard.
        QTRY_VERIFY(modalNamed(f.navigator, QStringLiteral("idCardFormatSheet")).isValid());
        click(modalNamed(f.navigator, QStringLiteral("idCardFormatSheet")).content()->findChild<QPushButton *>(QStringLiteral("idCardDownloadPdf")));
        // The certificate is really drawn here, so the wait is 20 seconds, longer than the macro's
        // default of 5.
        QTRY_VERIFY_WITH_TIMEOUT(modalNamed(f.navigator, QStringLiteral("fileSavedContent")).isValid(), 20000);
        QWidget *popup = modalNamed(f.navigator, QStringLiteral("fileSavedContent")).content();
        QCOMPARE(popup->findChild<QLabel *>(QStringLiteral("fileSavedTitle"))->text(), QStringLiteral("Certificate Saved"));
        QVERIFY(m_renderer->formats.isEmpty());
        installCertificateRedraw(nullptr);
    }

    // Without the certificate re-draw the certificate paths report the stand-in's failure.
    void theCertificateStandInFails()
    {
        // Relies on no re-draw being installed. The toast starts with "Unable to open: ", as for
        // stored files, and not with the ID card's "Failed to open ID card: ".
        Json profile = fullProfile();
        profile["documents"] = Json::array({Json{{"id", 9}, {"title", "Merit"}, {"document_type", "certificate"},
                                                 {"render_payload", {{"template", "Classic Gold"}}}}});
        answerProfile(profile);
        StudentProfileSheet *sheet = openSheet("parent", Json{{"id", 7}});
        QVERIFY(sheet);
        QTRY_COMPARE(sheet->state(), StudentProfileSheet::State::loaded);
        clickInSheet(tileTitled(sheet, QStringLiteral("Merit"))->findChild<QToolButton *>(QStringLiteral("documentOpen")));
        QTRY_COMPARE(toastText(), QStringLiteral("Unable to open: Certificate drawing is not available in this version"));
        QVERIFY(m_renderer->formats.isEmpty());
    }

    // A stored file whose transfer fails says so, with the action's own words.
    void storedFileFailuresAreShown_data()
    {
        // Open words its failure differently from the other two, so each action has its own
        // prefix.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("open") << "documentOpen" << "Unable to open: ";
        QTest::newRow("download") << "documentDownload" << "Download failed: ";
        QTest::newRow("share") << "documentShare" << "Share failed: ";
    }

    void storedFileFailuresAreShown()
    {
        QFETCH(QString, button);
        QFETCH(QString, prefix);
        answerProfile(fullProfile());
        // The address of document 3 in fullProfile(); the 404 makes the transfer fail after the
        // profile itself has loaded.
        f.backend->on("GET", QStringLiteral("/storage/students/report.pdf"), CannedReply::text("gone", 404));
        StudentProfileSheet *sheet = openSheet("parent", Json{{"id", 7}});
        QVERIFY(sheet);
        QTRY_COMPARE(sheet->state(), StudentProfileSheet::State::loaded);
        clickInSheet(tileTitled(sheet, QStringLiteral("Report Card"))->findChild<QToolButton *>(button));
        QTRY_COMPARE(sent("GET", QStringLiteral("/storage/students/report.pdf")), 1);
        // The text must go on after the prefix, so some reason is given, but its wording is left
        // open.
        QTRY_VERIFY2(toastText().startsWith(prefix) && toastText().size() > prefix.size(), qPrintable(toastText()));
        // A failed transfer must hand nothing to an outside application, for Share as well as for
        // Open.
        QVERIFY(f.fake.fileOpener->opened.isEmpty());
    }

    void theRingAndAMonthBarArePainted()
    {
        // The section is built on its own, without sheet or backend. Half attendance splits the
        // ring into two equal sides, and a month at 100 percent gives a bar of full height.
        AttendanceSection section(Json::parse(R"({"summary":{"percentage":50},"monthly":[{"label":"Jan","percentage":100,"total":20}]})"));
        section.resize(600, section.sizeHint().height());
        section.show();
        auto *ring = section.findChild<QWidget *>(QStringLiteral("attendanceRing"));
        QVERIFY(ring);
        QCOMPARE(ring->property("centreText").toString(), QStringLiteral("50%"));
        const QImage ringImage = ring->grab().toImage();
        const qreal ratio = ringImage.devicePixelRatio();
        // Coordinates are in widget units, while the grabbed image is in device pixels. At a ratio
        // of 2 the point (74, 39) is read from pixel (148, 78).
        const auto at = [&](const QImage &image, int x, int y) { return image.pixelColor(int(x * ratio), int(y * ratio)); };
        // The arc runs clockwise from the top: the right half is green, the left half grey.
        QCOMPARE(at(ringImage, 74, 39).rgb(), kGreen.pick().rgb());
        // At 50 percent the arc covers 180 degrees, from the top through the right side to the
        // bottom, so a point near the left edge still shows the track.
        QCOMPARE(at(ringImage, 3, 39).rgb(), kTrack.pick().rgb());

        auto *bar = section.findChild<MonthBar *>(QStringLiteral("monthBar"));
        QVERIFY(bar);
        // The bar gets its width from the layout, so grabbing waits until that has happened.
        QTRY_VERIFY(bar->width() > 0);
        const QImage barImage = bar->grab().toImage();
        const QRectF r = bar->barRect();
        // The height of a month at 100 percent.
        QCOMPARE(r.height(), 96.0);
        QCOMPARE(at(barImage, int(r.center().x()), int(r.center().y())).rgb(), kBlue.pick().rgb());
        // A point 20 units above the bar's top must not be blue, so the bar ends where barRect()
        // says it does.
        QVERIFY(at(barImage, int(r.center().x()), int(r.top()) - 20).rgb() != kBlue.pick().rgb());
    }
};

// The class uses Q_OBJECT inside a source file, so its moc output has to be included here, after
// the class is complete.
QB_TEST_MAIN(StudentProfileSheetTest)
#include "test_student_profile_sheet.moc"
