// The published documents list and the parents' certificate and ID card lists against a
// loopback backend, driven as their users would: the list opened from the studio (grouped by
// type, no Edit) and as the designer opens it (Edit gives the id back), Open, Download and Share
// of stored files and of payload-only documents with their failure toasts, the class ZIP in PDF
// and JPG (stored files and re-draws mixed, unique entries read back with QuaZip, credentials only
// on the backend's origin, the "packed" toast, a stalled file), the load limit's failure panel
// with Retry and Refresh, and the parents' lists: two children, a late profile, the format
// sheet's rows, the not-available text and documents drawn by the real re-draws.
#include "screens/documents/certificate_generator_screen.h"
#include "screens/documents/document_redraws.h"
#include "screens/documents/id_card_generator_screen.h"
#include "screens/documents/published_documents_list_screen.h"
#include "screens/documents/student_documents_screens.h"
#include "core/async.h"
#include "screens/screen_fixture.h"
#include "support/card_clicks.h"
#include "support/environment.h"
#include "support/in_view.h"
#include "support/pictures.h"
#include "support/zip_entries.h"
#include "widgets/action_card_view.h"
#include "widgets/attachment_actions.h"
#include "widgets/elided_label.h"
#include "widgets/format_sheet.h"
#include "widgets/loading_page.h"
#include "widgets/record_list_model.h"

#include <QBuffer>
#include <QComboBox>
#include <QToolButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <qcoro/qcorosignal.h>


using namespace qb;
using namespace qb::test;
using namespace qb::published;

namespace {

// Wraps data in the object with success and data members that the JSON replies canned in this file
// share. A null data member is passed through unchanged, so a test can also serve an envelope
// holding nothing.
Json envelopeOf(const Json &data)
{
    return Json{{"success", true}, {"data", data}};
}

// The smallest payload used for rows whose drawing is faked or never asked for. The fields object
// may stay empty because fakeDraw() only asks hasRenderPayload() and writes the title.
// payloadsOpenAsPdfs() spells out fuller payloads instead, since there the real re-draws have to
// read them.
Json payload()
{
    return Json{{"version", 1}, {"template", "Classic Gold"}, {"fields", Json::object()}};
}

// Builds one row of the published documents reply: the student's details with one document nested
// beside them. The id is text here, and editGivesTheStudentIdBack() expects the same text back.
// The C strings are copied into the row, so a caller may pass c_str() of a temporary, which lives
// until the end of the full expression.
Json publishedRow(const char *id, const char *name, const char *className, const char *section, Json document)
{
    return Json{{"student_id", id}, {"student_name", name}, {"class_name", className}, {"section", section},
                {"document", std::move(document)}};
}

// Class 5 - A: Asha (a drawn merit certificate and a stored PDF and JPG of one title), her
// namesake (a drawn merit certificate), Ravi (drawn) and Zoya (a stored file that is gone);
// Class 2 - B: Kiran with a stored PDF only.
Json publishedRows()
{
    // Seven rows that the tests expect as six items in two classes: "Sports Day" and "sports day"
    // of student 1 differ in case only and become one item with a PDF and a JPG copy. Students 1
    // and 3 share both name and title, and only their ids keep them apart. The dates come in a
    // long and a short form, and the last two rows have none. Several tests count on these
    // numbers, so an added row changes their expectations too.
    return Json::array({
        publishedRow("1", "Asha Rao", "Class 5", "A",
                     Json{{"title", "Merit Certificate - Asha Rao"}, {"document_type", "certificate"},
                          {"render_payload", payload()}, {"created_at", "2024-05-02T10:00:00.000000Z"}}),
        publishedRow("1", "Asha Rao", "Class 5", "A",
                     Json{{"title", "Sports Day"}, {"file_url", "/storage/students/sports.pdf"}, {"file_name", "sports.pdf"},
                          {"mime_type", "application/pdf"}, {"created_at", "2023-03-01"}}),
        publishedRow("1", "Asha Rao", "Class 5", "A",
                     Json{{"title", "sports day"}, {"file_url", "/storage/students/sports.jpg"}, {"file_name", "sports.jpg"},
                          {"mime_type", "image/jpeg"}, {"created_at", "2023-03-01"}}),
        publishedRow("3", "Asha Rao", "Class 5", "A",
                     Json{{"title", "Merit Certificate - Asha Rao"}, {"document_type", "certificate"},
                          {"render_payload", payload()}, {"created_at", "2024-06-10"}}),
        publishedRow("2", "Ravi Kumar", "Class 5", "A",
                     Json{{"title", "Merit Certificate - Ravi Kumar"}, {"document_type", "certificate"},
                          {"render_payload", payload()}, {"created_at", "2024-06-01"}}),
        publishedRow("5", "Zoya Khan", "Class 5", "A",
                     Json{{"title", "Library Card"}, {"file_url", "/storage/students/missing.pdf"}, {"file_name", "library.pdf"}}),
        publishedRow("4", "Kiran Das", "Class 2", "B",
                     Json{{"title", "Bonafide Certificate - Kiran Das"}, {"file_url", "/storage/students/kiran.pdf"},
                          {"file_name", "kiran.pdf"}, {"mime_type", "application/pdf"}}),
    });
}

// What the fake renderer did; it writes a small file of the asked format into folder.
struct RenderLog
{
    // Where fakeDraw() writes. init() points it at the test object's temporary folder; the file
    // names are built from title and format alone.
    QString folder;
    QStringList calls; // "<title>:<format>"
    // When set, fakeDraw() throws after noting the call, which is how actionFailures() gets the
    // text "the drawing broke" into a toast.
    bool fail = false;
};

// Stands in for the real re-draws. It takes its arguments by value because a coroutine keeps its
// parameters in its own frame, where a reference could outlive what it refers to. The outcome is
// one of three: the path of the file written, nullopt when there is no payload or the file cannot
// be opened, or an exception when log->fail is set.
QCoro::Task<std::optional<QString>> fakeDraw(Json document, QString format, std::shared_ptr<RenderLog> log)
{
    const QString title = json::text(json::find(document, "title"));
    // The call is noted before anything can fail, so the log counts attempts and not successes. A
    // PDF of Ravi's certificate is noted as "Merit Certificate - Ravi Kumar:pdf", the form the
    // drawn column of actions_data() uses.
    log->calls << title + QLatin1Char(':') + format;
    if (log->fail)
        throw std::runtime_error("the drawing broke");
    if (!hasRenderPayload(document))
        co_return std::nullopt;
    // The path depends on title and format only, so the two namesakes in publishedRows() share one
    // file and the later drawing overwrites the earlier. That does no harm in classZip() because
    // both drawings have the same content. The "_drawn" part lets a test tell this name from one
    // the screen makes out of the title.
    const QString path = QDir(log->folder).filePath(published::namePart(title) + QStringLiteral("_drawn.") + format);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        co_return std::nullopt;
    // The body names the format and the title, so a test can tell from the bytes which document
    // was drawn and how. The QFile is a local of the coroutine and is destroyed, hence flushed and
    // closed, before an awaiting caller resumes and reads the path.
    file.write((format == QLatin1String("jpg") ? "JPG " : "%PDF ") + title.toUtf8());
    co_return path;
}

DocumentRenderer fakeRenderer(const std::shared_ptr<RenderLog> &log)
{
    // The lambda is not a coroutine itself: it hands its captured log to fakeDraw() as an
    // argument. The coroutine frame then owns a reference of its own, and a drawing under way does
    // not depend on the lambda still existing.
    return [log](Json document, QString format) { return fakeDraw(std::move(document), std::move(format), log); };
}

using Entries = QList<QPair<QString, QByteArray>>;

// Holds the drawing of one document until released, so a test can look at a pack midway.
class DrawGate : public QObject
{
    Q_OBJECT
public:
    // How many drawings heldDraw() has begun, the held one included. After a cancel it shows that
    // the pack stopped short of the last document.
    int calls = 0;
    // The drawing to hold, counted from 1. The default 0 holds none, because calls is already at
    // least 1 when the two are compared.
    int holdAt = 0;
    // Set just before the drawing starts to wait and not reset afterwards, so a test can poll it
    // to learn that the pack has reached the held document.
    bool held = false;
signals:
    // Lets the held drawing go on. A signal is not remembered, so emitting this before held is
    // true would release nothing and the drawing would then wait for an emission that is already
    // past.
    void released();
};

// Counts the drawing, waits if it is the chosen one, then draws through fakeDraw(). The gate comes
// as a QPointer because it is a local of the test while the renderer belongs to the page's
// settings and can outlive it: once the gate is gone the pointer reads null and drawings run
// straight through.
QCoro::Task<std::optional<QString>> heldDraw(Json document, QString format, std::shared_ptr<RenderLog> log, QPointer<DrawGate> gate)
{
    if (gate && ++gate->calls == gate->holdAt) {
        // The flag and the wait follow each other in one turn of the event loop. A test that sees
        // held from the loop can therefore emit released() knowing that the coroutine is already
        // listening.
        gate->held = true;
        co_await qCoro(gate.data(), &DrawGate::released);
    }
    // fakeDraw() is called only after the wait, so a held document is not yet in log->calls and
    // has no file.
    QCoro::Task<std::optional<QString>> drawing = fakeDraw(std::move(document), std::move(format), std::move(log));
    co_return co_await std::move(drawing);
}

QStringList namesOf(const Entries &entries)
{
    // Keeps the order of the archive and any repeated name, so comparing the result with a list
    // checks order and uniqueness at once.
    QStringList names;
    for (const auto &entry : entries)
        names << entry.first;
    return names;
}

QStringList labelTexts(QWidget *root)
{
    // Searches the whole tree below root, hidden labels included, so finding a text here proves
    // that it was set and not that it can be seen.
    QStringList texts;
    for (QLabel *label : root->findChildren<QLabel *>())
        if (!label->text().isEmpty())
            texts << label->text();
    return texts;
}

} // namespace

// Drives the staff list and the two parents' lists through one fixture, f, which holds the
// loopback backend, the navigator and the signed-in user. A test first registers the replies it
// needs, since a page loads as soon as it is opened, then opens the page and acts on it. Actions
// that end in a dialog or a toast run as coroutines, so the tests wait for their effects with the
// QTRY macros instead of reading them straight away.
class PublishedDocumentsScreensTest : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    // One folder for the whole run: files drawn in one test are still there in the next, and
    // QTemporaryDir removes them with the test object.
    QTemporaryDir m_files;
    // Replaced by init() for each test, so calls starts empty. Shared ownership keeps a log alive
    // for a renderer or a drawing that outlasts the test function that set it up.
    std::shared_ptr<RenderLog> m_log;

    PublishedListSettings certificateSettings() const
    {
        // The settings are filled by position. The two flags are showEdit and then groupByType,
        // both plain bool, so swapping them would compile and turn this into the designer's list
        // without types.
        return {QStringLiteral("Certificate List"), QStringLiteral("certificate"), QStringLiteral("No certificates published yet."),
                false, true, fakeRenderer(m_log)};
    }

    PublishedListSettings idCardSettings() const
    {
        // The opposite flags: Edit is offered and a class leads straight to its documents. The
        // keyword "id card" is also where the "id_card" at the start of the ZIP's name in
        // classZip() comes from. The tests serve the same rows under both settings.
        return {QStringLiteral("ID Card List"), QStringLiteral("id card"), QStringLiteral("No ID cards published yet."), true,
                false, fakeRenderer(m_log)};
    }

    // Signs in, opens the list on the navigator and returns it once it has stopped loading, or
    // nullptr when any of these steps fails, which callers check with QVERIFY. Register the
    // replies before calling this. The end of loading says nothing about which rows came; that is
    // left to the test.
    PublishedDocumentsListScreen *openList(PublishedListSettings settings, const char *role = "teacher")
    {
        // The fixture keeps the provider because the screen is built on a reference to it. The
        // factory captures only the raw pointer, so f.auth must not be replaced while the page is
        // open.
        f.auth = f.signedIn(nullptr, false, backendUser(role));
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/list"), [auth, settings] { return new PublishedDocumentsListScreen(*auth, settings); }))
            return nullptr;
        auto *screen = qobject_cast<PublishedDocumentsListScreen *>(f.navigator->currentPage());
        // The 10 seconds are below the 12 second load limit that init() sets, so a backend that
        // hangs ends here with nullptr and not later on the failure panel.
        if (screen && !QTest::qWaitFor([screen] { return !screen->page()->isLoading(); }, 10000))
            return nullptr;
        return screen;
    }

    // The counterpart of openList() for the parents' screens. It works for any screen that is
    // built from an AuthProvider and has a page(). The replies for both children have to be
    // registered first, and a late one only delays the return until the profile limit passes.
    template <typename Screen>
    Screen *openParents(const char *role = "parent")
    {
        f.auth = f.signedIn(nullptr, false, backendUser(role));
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/parents"), [auth] { return new Screen(*auth); }))
            return nullptr;
        auto *screen = qobject_cast<Screen *>(f.navigator->currentPage());
        if (screen && !QTest::qWaitFor([screen] { return !screen->page()->isLoading(); }, 10000))
            return nullptr;
        return screen;
    }

    // The profiles of the two linked children, with these documents.
    void serveChildren(const Json &first, const Json &second)
    {
        // Either argument may be Json(), which sends "documents": null. The tests use that for a
        // child who should add no line to the list.
        f.backend->on("GET", QStringLiteral("/api/students/s1/profile"), CannedReply::json(envelopeOf(Json{{"documents", first}})));
        f.backend->on("GET", QStringLiteral("/api/students/s2/profile"), CannedReply::json(envelopeOf(Json{{"documents", second}})));
    }

    void serveRows(const Json &rows)
    {
        // Registering the path again takes the place of the earlier reply. theLoadLimitAndRetry()
        // relies on this to go from rows to silence and back to rows.
        f.backend->on("GET", QStringLiteral("/api/admin/published-documents"), CannedReply::json(envelopeOf(rows)));
    }

    void serveFiles()
    {
        // The bodies are short texts and not real PDFs or pictures. That is enough because stored
        // files are passed on byte for byte, and the different texts show which copy was fetched.
        // The file of Zoya's row answers 404, which gives actionFailures() its status and
        // classZip() its left-out document.
        f.backend->on("GET", QStringLiteral("/storage/students/sports.pdf"), CannedReply::text("%PDF stored sports", 200, "application/pdf"));
        f.backend->on("GET", QStringLiteral("/storage/students/sports.jpg"), CannedReply::text("JPG stored sports", 200, "image/jpeg"));
        f.backend->on("GET", QStringLiteral("/storage/students/kiran.pdf"), CannedReply::text("%PDF kiran", 200, "application/pdf"));
        f.backend->on("GET", QStringLiteral("/storage/students/missing.pdf"), CannedReply::text("gone", 404));
    }

    // Opens the shown group labelled label.
    static bool chooseClass(PublishedDocumentsListScreen *screen, const QString &label)
    {
        // The position in shownGroups() doubles as the row in the grid's model, so the two must
        // keep the same order for the click to land on the right tile.
        const std::vector<PublishedClassGroup> shown = screen->shownGroups();
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (shown[i].label != label)
                continue;
            auto *grid = screen->findChild<QListView *>(QStringLiteral("publishedClassGrid"));
            // visualRect() is in viewport coordinates, which is why the click goes to
            // grid->viewport() and not to the view itself.
            const QRect tile = grid->visualRect(grid->model()->index(int(i), 0));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, tile.center());
            // Reports whether the click really chose a group, so a tile that was missed fails the
            // caller's QVERIFY here and not in some later check.
            return screen->chosenGroup().has_value();
        }
        // No shown group has this label, for instance because the filters leave it out.
        return false;
    }

    std::optional<PublishedDocumentItem> itemOf(PublishedDocumentsListScreen *screen, const QString &name, const QString &title) const
    {
        // Returns a copy of the first match in groups(). The title is compared without case
        // because "Sports Day" is published in two spellings. For "Asha Rao" and her merit
        // certificate two items match and the first one wins, so tests that need one particular
        // student use Ravi instead.
        for (const PublishedClassGroup &group : screen->groups())
            for (const PublishedDocumentItem &item : group.items)
                if (item.studentName == name && item.title.compare(title, Qt::CaseInsensitive) == 0)
                    return item;
        return std::nullopt;
    }

    // Waits for the named sheet and clicks one of its rows. It answers with a word because QVERIFY
    // leaves its function with a plain return, which does not compile where a value is due.
    // Comparing the word with "ok" also puts the cause into the failure message: "no sheet", "no
    // row ..." or "disabled".
    QString pickFormatRow(const QString &sheet, const QString &row)
    {
        if (!QTest::qWaitFor([&] { return modalNamed(f.navigator, sheet).isValid(); }, 5000))
            return QStringLiteral("no sheet");
        auto *button = modalNamed(f.navigator, sheet).content()->findChild<FormatRowButton *>(row);
        if (!button)
            return QStringLiteral("no row ") + row;
        // A click on a disabled button does nothing, so without this check the caller would wait
        // for a result that cannot come.
        if (!button->isEnabled())
            return QStringLiteral("disabled");
        click(button);
        return QStringLiteral("ok");
    }

    // Waits for the saved-file popup; its title and file name ("" when none appeared).
    QPair<QString, QString> savedPopup()
    {
        if (!QTest::qWaitFor([this] { return modalNamed(f.navigator, QStringLiteral("fileSavedContent")).isValid(); }, 8000))
            return {};
        QWidget *popup = modalNamed(f.navigator, QStringLiteral("fileSavedContent")).content();
        return {popup->findChild<QLabel *>(QStringLiteral("fileSavedTitle"))->text(),
                popup->findChild<ElidedLabel *>(QStringLiteral("fileSavedName"))->text()};
    }

    // Closes the popup with its Later button and waits until it is gone, so that the next
    // savedPopup() cannot pick up the old one. A failing QTRY_VERIFY marks the test as failed but
    // returns only from this helper; the caller runs on.
    void closePopup()
    {
        QWidget *popup = modalNamed(f.navigator, QStringLiteral("fileSavedContent")).content();
        if (popup)
            click(popup->findChild<QPushButton *>(QStringLiteral("fileSavedLater")));
        QTRY_VERIFY(!modalNamed(f.navigator, QStringLiteral("fileSavedContent")).isValid());
    }

private slots:
    // Qt Test runs this before each test function and before each row of a data-driven one, so
    // rows do not see each other's backend replies or renderer log.
    void init()
    {
        f.setUp();
        m_log = std::make_shared<RenderLog>();
        m_log->folder = m_files.path();
        // The three limits are static and would carry over from a test that shortened them. They
        // are restored here and not at the end of that test, because a failing QVERIFY returns
        // early and would skip such a line.
        PublishedDocumentsListScreen::setLoadLimitMs(12'000);
        PublishedDocumentsListScreen::setZipFileDeadlineMs(AttachmentActions::kDownloadDeadlineMs);
        StudentDocumentsScreen::setProfileLimitMs(15'000);
    }

    void cleanup()
    {
        // Qt Test also calls this after a failed test, so the fixture is taken down whichever way
        // the test ended.
        f.tearDown();
    }

    // "List" in the studio opens the certificate list: keyword "certificate", grouped by type,
    // the type counts counting items, and no "Edit" in a row's menu.
    void theStudioOpensTheCertificateList()
    {
        serveRows(publishedRows());
        f.auth = f.signedIn(nullptr, false, backendUser("teacher"));
        AuthProvider *auth = f.auth.get();
        QVERIFY(f.open(QStringLiteral("/certificates"), [auth] { return new CertificateGeneratorScreen(*auth); }));
        // The action is found by object name because the test knows the studio only as a page. It
        // is triggered once it is enabled, since a disabled QAction ignores trigger().
        auto *list = f.navigator->currentPage()->findChild<QAction *>(QStringLiteral("certificateList"));
        QVERIFY(list);
        QTRY_VERIFY(list->isEnabled());
        list->trigger();
        PublishedDocumentsListScreen *screen = nullptr;
        // The assignment sits inside the QTRY condition so that the cast is repeated until the new
        // page is on top. A cast made once after trigger() could still see the studio.
        QTRY_VERIFY((screen = qobject_cast<PublishedDocumentsListScreen *>(f.navigator->currentPage())));
        QTRY_VERIFY(!screen->page()->isLoading());
        QCOMPARE(screen->settings().title, QStringLiteral("Certificate List"));
        QVERIFY(screen->settings().groupByType);
        QVERIFY(!screen->settings().showEdit);
        // lastTo() gives a pointer that is checked before use. The request must carry the keyword
        // of the certificate list and a bearer token.
        const RecordedRequest *asked = f.lastTo(QStringLiteral("/api/admin/published-documents"));
        QVERIFY(asked);
        QCOMPARE(asked->query.queryItemValue(QStringLiteral("keyword")), QStringLiteral("certificate"));
        QCOMPARE(asked->header("authorization").startsWith("Bearer "), true);

        QVERIFY(chooseClass(screen, QStringLiteral("Class 5 - A")));
        auto *types = screen->findChild<QListView *>(QStringLiteral("publishedTypeList"));
        QTRY_VERIFY(types->isVisible());
        // Joins each row's title and count as "title/count" so that one comparison covers texts,
        // order and number of rows.
        QStringList rows;
        for (int r = 0; r < types->model()->rowCount(); ++r)
            rows << types->model()->index(r, 0).data(RecordListModel::TitleRole).toString() + QLatin1Char('/')
                        + types->model()->index(r, 0).data(RecordListModel::TrailingRole).toString();
        // The type is the title up to " - ": two students named Asha Rao and one Ravi Kumar make
        // three under "Merit Certificate". The PDF and JPG of "Sports Day" are one item and count
        // once. The types are expected in alphabetical order, and the count keeps the plural word
        // even for 1.
        QCOMPARE(rows, (QStringList{QStringLiteral("Library Card/1 certificates"), QStringLiteral("Merit Certificate/3 certificates"),
                                    QStringLiteral("Sports Day/1 certificates")}));
        screen->chooseType(QStringLiteral("Merit Certificate"));
        QCOMPARE(screen->detailItems().size(), std::size_t(3));
        auto *detail = screen->findChild<ActionCardView *>(QStringLiteral("publishedDetailList"));
        QTRY_VERIFY(detail->isVisible());
        // Emits the delegate's own signal in place of a mouse click, so the test does not depend
        // on where the card paints its menu button. The 0 is the row in detailItems().
        emit detail->cardDelegate()->menuRequested(0, detail->mapToGlobal(QPoint(20, 20)));
        QMenu *menu = nullptr;
        QTRY_VERIFY((menu = screen->findChild<QMenu *>(QStringLiteral("publishedItemMenu"))));
        QStringList actions;
        for (QAction *action : menu->actions())
            actions << action->text();
        // The whole list is compared, so an Edit entry in any place would fail the test.
        QCOMPARE(actions, (QStringList{QStringLiteral("Open"), QStringLiteral("Download"), QStringLiteral("Share")}));
        menu->close();

        auto *back = screen->findChild<QToolButton *>(QStringLiteral("publishedDetailBack"));
        QCOMPARE(back->toolTip(), QStringLiteral("Types"));
        click(back);
        // Back goes one level at a time: the first step drops the type and keeps the class, the
        // second drops the class.
        QVERIFY(screen->chosenGroup() && !screen->chosenType());
        click(screen->findChild<QToolButton *>(QStringLiteral("publishedTypesBack")));
        QVERIFY(!screen->chosenGroup());
    }

    // As the designer opens it: no types, and "Edit" closes the page with the row's student id.
    void editGivesTheStudentIdBack()
    {
        serveRows(publishedRows());
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        // A bare page lies underneath so that the list has something to return to. The last check
        // of this test wants exactly this page left on the navigator.
        QVERIFY(f.open(QStringLiteral("/host"), [] { return new QWidget; }));
        // The optional tells "still open" from "closed with an empty id", which a plain QString
        // could not. It is shared because the coroutine writes to it whenever the page closes, and
        // that may be after this function has returned on a failure.
        auto result = std::make_shared<std::optional<QString>>();
        // The lambda has no captures and gets everything as parameters: captures live in the
        // lambda object, which may be gone when the coroutine resumes, while parameters live in
        // the coroutine's frame.
        auto opening = [](AuthProvider *auth, PublishedListSettings settings, std::shared_ptr<std::optional<QString>> into) -> QCoro::Task<> {
            QCoro::Task<QString> page = PublishedDocumentsListScreen::open(*auth, std::move(settings));
            *into = co_await std::move(page);
        };
        launch(opening(f.auth.get(), idCardSettings(), result), QStringLiteral("list"));
        PublishedDocumentsListScreen *screen = nullptr;
        QTRY_VERIFY((screen = qobject_cast<PublishedDocumentsListScreen *>(f.navigator->currentPage())));
        QTRY_VERIFY(!screen->page()->isLoading());
        QCOMPARE(f.lastTo(QStringLiteral("/api/admin/published-documents"))->query.queryItemValue(QStringLiteral("keyword")),
                 QStringLiteral("id card"));
        QVERIFY(chooseClass(screen, QStringLiteral("Class 5 - A")));
        QTRY_VERIFY(screen->findChild<ActionCardView *>(QStringLiteral("publishedDetailList"))->isVisible());
        // Without types the step above the documents is the class grid, so the same back button
        // reads "Classes" here and "Types" in the studio's list.
        QCOMPARE(screen->findChild<QToolButton *>(QStringLiteral("publishedDetailBack"))->toolTip(), QStringLiteral("Classes"));
        auto *detail = screen->findChild<ActionCardView *>(QStringLiteral("publishedDetailList"));
        const int ravi = 3; // Asha (Merit), Asha (Sports Day), Asha (namesake), Ravi, Zoya
        QCOMPARE(screen->detailItems()[ravi].studentName, QStringLiteral("Ravi Kumar"));
        emit detail->cardDelegate()->menuRequested(ravi, detail->mapToGlobal(QPoint(20, 20)));
        QMenu *menu = nullptr;
        QTRY_VERIFY((menu = screen->findChild<QMenu *>(QStringLiteral("publishedItemMenu"))));
        auto *edit = menu->findChild<QAction *>(QStringLiteral("publishedEdit"));
        QVERIFY(edit);
        edit->trigger();
        QTRY_VERIFY(result->has_value());
        // "2" is the student_id of Ravi's row in publishedRows(). The double star goes through the
        // shared pointer and then the optional, which the line above has shown to hold a value.
        QCOMPARE(**result, QStringLiteral("2"));
        QCOMPARE(f.pages(), QStringList{QStringLiteral("/host")});
    }

    // "List" in the designer opens the ID card list; "Edit" there makes that student the
    // designer's card, also one outside the class the designer shows.
    void theDesignerEditsTheChosenStudent()
    {
        // Each class gets its label as its name as well, and section A, so the labels in the
        // published list read "Class 2 - A".
        const auto classRow = [](int id, const char *name) {
            return Json{{"id", id}, {"name", name}, {"class_name", name}, {"section", "A"}};
        };
        const auto student = [](int id, const char *name, int classId) {
            return Json{{"id", id}, {"name", name}, {"class_id", classId}, {"class_name", classId == 5 ? "Class 5" : "Class 2"},
                        {"section", "A"}};
        };
        f.backend->on("GET", QStringLiteral("/api/admin/classes"),
                      CannedReply::json(envelopeOf(Json::array({classRow(5, "Class 5"), classRow(2, "Class 2")}))));
        // The first student is in class 5 and the second in class 2. The designer starts with
        // 1001, so choosing 1002 has to take it out of the class it shows.
        const Json students = Json::array({student(1001, "Aarav Sharma", 5), student(1002, "Ananya Sharma", 2)});
        f.backend->on("GET", QStringLiteral("/api/meta/students"), CannedReply::json(envelopeOf(students)));
        // The published row gives the id as the text "1002" while the students reply has the
        // number 1002. The choice only arrives if the designer matches the two forms.
        serveRows(Json::array({publishedRow("1002", "Ananya Sharma", "Class 2", "A",
                                            Json{{"title", "ID Card - Ananya Sharma"}, {"document_type", "id_card"},
                                                 {"render_payload", payload()}})}));
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        AuthProvider *auth = f.auth.get();
        QVERIFY(f.open(QStringLiteral("/id-cards"), [auth] { return IdCardGeneratorScreen::forRoute(*auth); }));
        auto *designer = qobject_cast<IdCardGeneratorScreen *>(f.navigator->currentPage());
        QVERIFY(designer);
        QTRY_VERIFY(!designer->isLoading());
        // Waits for the designer's own first choice before opening the list. Otherwise that choice
        // could still be on its way when Edit makes another one.
        QTRY_COMPARE(designer->selectedStudentId(), QStringLiteral("1001"));
        auto *list = designer->findChild<QAction *>(QStringLiteral("idCardList"));
        QVERIFY(list);
        list->trigger();
        PublishedDocumentsListScreen *screen = nullptr;
        QTRY_VERIFY((screen = qobject_cast<PublishedDocumentsListScreen *>(f.navigator->currentPage())));
        QCOMPARE(screen->settings().title, QStringLiteral("ID Card List"));
        QVERIFY(screen->settings().showEdit);
        QVERIFY(!screen->settings().groupByType);
        QTRY_VERIFY(!screen->page()->isLoading());
        QVERIFY(chooseClass(screen, QStringLiteral("Class 2 - A")));
        // Calls the Edit step directly, because the menu that leads to it is covered by
        // editGivesTheStudentIdBack().
        screen->editItem(screen->detailItems().front());
        // QCOMPARE needs the same type on both sides, hence the cast to QWidget. The selection is
        // awaited separately because the designer takes the id up only after the list has closed.
        QTRY_COMPARE(f.navigator->currentPage(), static_cast<QWidget *>(designer));
        QTRY_COMPARE(designer->selectedStudentId(), QStringLiteral("1002"));
    }

    // Open, Download and Share of a stored file and of a payload-only document.
    void actions_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("format"); // the format row chosen for Download
        // The renderer calls expected, in RenderLog's "<title>:<format>" form. An empty list means
        // that the stored file had to be used.
        QTest::addColumn<QStringList>("drawn");
        // The one stored file that must be requested, or an empty text for a document that is
        // drawn.
        QTest::addColumn<QString>("fetched");
        // The popup's title and file name joined by a bar. An empty text means that the action
        // ends in the file opener and not in a popup.
        QTest::addColumn<QString>("popup");
        // Sports Day has both a PDF and a JPG copy. Open and Share take the PDF without asking;
        // only Download lets the user reach the JPG.
        QTest::newRow("open stored") << "open" << "Sports Day" << "" << QStringList() << "/storage/students/sports.pdf" << "";
        QTest::newRow("download stored jpg") << "download" << "Sports Day" << "documentFormatJpg" << QStringList()
                                             << "/storage/students/sports.jpg" << "File Downloaded|sports.jpg";
        QTest::newRow("share stored") << "share" << "Sports Day" << "" << QStringList() << "/storage/students/sports.pdf"
                                      << "File Downloaded|sports.pdf";
        QTest::newRow("open drawn") << "open" << "Merit Certificate - Ravi Kumar" << "" << QStringList{"Merit Certificate - Ravi Kumar:pdf"}
                                    << "" << "";
        QTest::newRow("download drawn jpg") << "download" << "Merit Certificate - Ravi Kumar" << "documentFormatJpg"
                                            << QStringList{"Merit Certificate - Ravi Kumar:jpg"} << ""
                                            << "Document Saved|Merit_Certificate_-_Ravi_Kumar_drawn.jpg";
        // The popup's title depends on action and source: a stored file reads "File Downloaded"
        // for both Download and Share, a drawn one "Document Saved" for Download and "File Saved
        // Successfully" for Share.
        QTest::newRow("share drawn") << "share" << "Merit Certificate - Ravi Kumar" << "" << QStringList{"Merit Certificate - Ravi Kumar:pdf"}
                                     << "" << "File Saved Successfully|Merit_Certificate_-_Ravi_Kumar_drawn.pdf";
    }

    void actions()
    {
        QFETCH(QString, action);
        QFETCH(QString, title);
        QFETCH(QString, format);
        QFETCH(QStringList, drawn);
        QFETCH(QString, fetched);
        QFETCH(QString, popup);
        serveRows(publishedRows());
        serveFiles();
        PublishedDocumentsListScreen *screen = openList(idCardSettings(), "admin");
        QVERIFY(screen);
        // Merit certificates are looked up under Ravi, whose title is unique, because the two
        // students named Asha Rao would make the lookup ambiguous.
        const QString name = title.startsWith(QLatin1String("Merit")) ? QStringLiteral("Ravi Kumar") : QStringLiteral("Asha Rao");
        const std::optional<PublishedDocumentItem> item = itemOf(screen, name, title);
        QVERIFY(item);
        // Taken before the action, so the later check counts only what this action opened.
        const int opened = f.fake.fileOpener->opened.size();
        if (action == QLatin1String("open"))
            launch(screen->openItem(*item), QStringLiteral("open"));
        else if (action == QLatin1String("share"))
            launch(screen->shareItem(*item), QStringLiteral("share"));
        else {
            // Download asks for a format before it fetches or draws, so it is launched without
            // waiting and the sheet is answered from here. Open and Share show no sheet.
            launch(screen->downloadItem(*item), QStringLiteral("download"));
            QCOMPARE(pickFormatRow(QStringLiteral("documentFormatSheet"), format), QStringLiteral("ok"));
        }
        if (!popup.isEmpty()) {
            // The popup names the file written and its folder.
            const QPair<QString, QString> shown = savedPopup();
            // Splits "sports.jpg in <folder>" at the first " in ": here the position is 10,
            // left(10) is the file name and mid(14) the folder, since the separator is 4
            // characters long. A position of 0 or -1 means that there is no file name to check.
            const qsizetype in = shown.second.indexOf(QStringLiteral(" in "));
            QVERIFY2(in > 0, qPrintable(shown.second));
            QCOMPARE(shown.first + QLatin1Char('|') + shown.second.left(in), popup);
            // The popup may name the folder relative to the home folder. absoluteFilePath()
            // resolves such a path against home and returns an absolute one unchanged, so both
            // forms lead to the real folder.
            const QString folder = QDir(QDir::homePath()).absoluteFilePath(QDir::fromNativeSeparators(shown.second.mid(in + 4)));
            QVERIFY2(QFileInfo::exists(QDir(folder).filePath(shown.second.left(in))), qPrintable(shown.second));
            closePopup();
        } else {
            QTRY_COMPARE(f.fake.fileOpener->opened.size(), opened + 1);
            const QString path = f.fake.fileOpener->opened.last();
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // Stored and drawn files both start with "%PDF" here, so one check covers the two
            // sources and shows that the opener was given a readable PDF.
            QVERIFY(file.readAll().startsWith("%PDF"));
        }
        // Compares the complete log: a stored file must not be drawn as well, and a drawn document
        // must be drawn once and in the chosen format only.
        QCOMPARE(m_log->calls, drawn);
        // The requests are counted only after the backend has settled, so that a second fetch of
        // the same file would show up as 2.
        QVERIFY(f.backend->settle());
        QCOMPARE(f.requestsTo(fetched), fetched.isEmpty() ? 0 : 1);
    }

    // No action fails silently: a stored file that is gone and a drawing that breaks say so.
    void actionFailures_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("toast");
        // The start of each toast belongs to the action and the rest to the cause: the status for
        // a stored file that is gone, the exception's own text for a drawing that breaks.
        QTest::newRow("open stored") << "open" << true << "Unable to open: The server answered with status 404";
        QTest::newRow("download stored") << "download" << true << "Download failed: The server answered with status 404";
        QTest::newRow("share stored") << "share" << true << "Share failed: The server answered with status 404";
        QTest::newRow("open drawn") << "open" << false << "Unable to open: the drawing broke";
        QTest::newRow("download drawn") << "download" << false << "Download failed: the drawing broke";
        QTest::newRow("share drawn") << "share" << false << "Share failed: the drawing broke";
    }

    void actionFailures()
    {
        QFETCH(QString, action);
        QFETCH(bool, stored);
        QFETCH(QString, toast);
        serveRows(publishedRows());
        serveFiles();
        // Set for the stored rows too, where it has no effect: Zoya's document has no payload and
        // fails on its 404.
        m_log->fail = true;
        PublishedDocumentsListScreen *screen = openList(idCardSettings(), "admin");
        QVERIFY(screen);
        const std::optional<PublishedDocumentItem> item = stored ? itemOf(screen, QStringLiteral("Zoya Khan"), QStringLiteral("Library Card"))
                                                                 : itemOf(screen, QStringLiteral("Ravi Kumar"), QStringLiteral("Merit Certificate - Ravi Kumar"));
        QVERIFY(item);
        if (action == QLatin1String("open"))
            launch(screen->openItem(*item), QStringLiteral("open"));
        else if (action == QLatin1String("share"))
            launch(screen->shareItem(*item), QStringLiteral("share"));
        else {
            launch(screen->downloadItem(*item), QStringLiteral("download"));
            // The PDF row can be chosen although the file is gone, because the sheet goes by the
            // copies listed in the document. The 404 is only met by the fetch that follows.
            QCOMPARE(pickFormatRow(QStringLiteral("documentFormatSheet"), QStringLiteral("documentFormatPdf")), QStringLiteral("ok"));
        }
        QTRY_COMPARE(currentToastText(), toast);
    }

    // Dismissing the Download sheet fetches and draws nothing.
    void dismissingTheFormatSheetCancels()
    {
        serveRows(publishedRows());
        PublishedDocumentsListScreen *screen = openList(idCardSettings(), "admin");
        QVERIFY(screen);
        launch(screen->downloadItem(*itemOf(screen, QStringLiteral("Ravi Kumar"), QStringLiteral("Merit Certificate - Ravi Kumar"))),
               QStringLiteral("download"));
        QTRY_VERIFY(modalNamed(f.navigator, QStringLiteral("documentFormatSheet")).isValid());
        // Closing the sheet without a choice must end the waiting download quietly. The checks
        // after settle() look at the two traces it could leave, a popup and a renderer call.
        QVERIFY(modalNamed(f.navigator, QStringLiteral("documentFormatSheet")).close());
        QVERIFY(f.backend->settle());
        QVERIFY(!modalNamed(f.navigator, QStringLiteral("fileSavedContent")).isValid());
        QVERIFY(m_log->calls.isEmpty());
    }

    // The class ZIP in both formats: stored files and re-draws mixed in the shown order, entries
    // that never replace each other, the name, credentials only on the backend's own origin (the
    // stored PDF is moved to another server), and the toast about what was left out.
    void classZip_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("contents");
        QTest::addColumn<QString>("toast");
        // Five items go in and four come out, since Zoya's file answers 404. Drawn entries are
        // named from the title and not from the renderer's "_drawn" file, while a stored one keeps
        // its own name. The second Asha Rao gets "_2" so that her entry does not replace the
        // first. The sports body is the one from the other server, which proves that the redirect
        // was followed.
        QTest::newRow("pdf")
            << "zipFormatPdf"
            << QStringList{"Merit_Certificate_-_Asha_Rao.pdf", "sports.pdf", "Merit_Certificate_-_Asha_Rao_2.pdf",
                           "Merit_Certificate_-_Ravi_Kumar.pdf"}
            << QStringList{"%PDF Merit Certificate - Asha Rao", "%PDF moved sports", "%PDF Merit Certificate - Asha Rao",
                           "%PDF Merit Certificate - Ravi Kumar"}
            << "4 of 5 documents were packed";
        // The same class as JPG: Sports Day now comes from its JPG copy on the backend, without a
        // redirect. Zoya is left out for another reason, having neither a JPG nor a payload to
        // draw one from, but the toast counts her in the same way.
        QTest::newRow("jpg")
            << "zipFormatJpg"
            << QStringList{"Merit_Certificate_-_Asha_Rao.jpg", "sports.jpg", "Merit_Certificate_-_Asha_Rao_2.jpg",
                           "Merit_Certificate_-_Ravi_Kumar.jpg"}
            << QStringList{"JPG Merit Certificate - Asha Rao", "JPG stored sports", "JPG Merit Certificate - Asha Rao",
                           "JPG Merit Certificate - Ravi Kumar"}
            << "4 of 5 documents were packed";
    }

    void classZip()
    {
        QFETCH(QString, row);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, contents);
        QFETCH(QString, toast);
        serveRows(publishedRows());
        serveFiles();
        // A second loopback server has its own port and is therefore another origin, which is what
        // decides whether credentials may go along.
        LoopbackBackend elsewhere;
        elsewhere.on("GET", QStringLiteral("/files/sports.pdf"), CannedReply::text("%PDF moved sports", 200, "application/pdf"));
        CannedReply moved = CannedReply::empty(302);
        moved.headers = {{"Location", (elsewhere.origin() + QStringLiteral("/files/sports.pdf")).toUtf8()}};
        // Must come after serveFiles(), whose direct reply for the same path it replaces with the
        // redirect.
        f.backend->on("GET", QStringLiteral("/storage/students/sports.pdf"), moved);

        PublishedDocumentsListScreen *screen = openList(idCardSettings(), "admin");
        QVERIFY(screen);
        QVERIFY(chooseClass(screen, QStringLiteral("Class 5 - A")));
        auto *zip = screen->findChild<QPushButton *>(QStringLiteral("publishedDownloadZip"));
        QTRY_VERIFY(zip->isVisible());
        click(zip);
        QCOMPARE(pickFormatRow(QStringLiteral("zipFormatSheet"), row), QStringLiteral("ok"));
        // The pack may already be finished when this is first looked at, so either being busy or
        // showing the popup counts as started.
        QTRY_VERIFY(screen->isBusy() || modalNamed(f.navigator, QStringLiteral("fileSavedContent")).isValid());
        const QPair<QString, QString> shown = savedPopup();
        QCOMPARE(shown.first, QStringLiteral("Class ZIP Downloaded"));
        const QString format = row == QLatin1String("zipFormatPdf") ? QStringLiteral("pdf") : QStringLiteral("jpg");
        // The name is keyword, class label and format with spaces turned into underscores, then a
        // date of 8 and a time of 6 digits, such as id_card_Class_5_-_A_pdf_20240610_101500.zip.
        // The pattern is anchored at both ends, so the popup's text must be the file name alone.
        QVERIFY2(QRegularExpression(QStringLiteral("^id_card_Class_5_-_A_%1_\\d{8}_\\d{6}\\.zip$").arg(format)).match(shown.second).hasMatch(),
                 qPrintable(shown.second));
        QCOMPARE(currentToastText(), toast);
        QVERIFY(!screen->isBusy());
        QVERIFY(zip->isEnabled());

        // Reads the archive back from the downloads folder, so names, order and bytes are those on
        // disk and not what the screen believes it wrote.
        const Entries read = zipEntries(QDir(AttachmentActions::getAppDownloadsDirectory()).filePath(shown.second));
        QCOMPARE(namesOf(read), entries);
        QStringList bodies;
        for (const auto &entry : read)
            bodies << QString::fromUtf8(entry.second);
        QCOMPARE(bodies, contents);
        closePopup();

        // The backend's files carry the client key and the token; the other server gets neither.
        for (const RecordedRequest &r : f.backend->requests()) {
            // API calls are passed over; the point here is that file downloads carry both headers
            // as well.
            if (!r.path.startsWith(QLatin1String("/storage/")))
                continue;
            QVERIFY2(!r.header("x-quillby-client-key").isEmpty(), qPrintable(r.path));
            QVERIFY2(r.header("authorization").startsWith("Bearer "), qPrintable(r.path));
        }
        for (const RecordedRequest &r : elsewhere.requests()) {
            QVERIFY(r.header("x-quillby-client-key").isEmpty());
            QVERIFY(r.header("authorization").isEmpty());
        }
        // The loop above would also pass with no requests at all. This count makes sure that the
        // PDF run did reach the other server once and that the JPG run did not.
        QCOMPARE(elsewhere.count(), format == QLatin1String("pdf") ? 1 : 0);
    }

    // A class ZIP of 40 drawn certificates shows "Packing n of 40" over a bar while the window
    // keeps running its timers; the 20th drawing waits for the test. Cancel stops it and
    // leaves no ZIP; left alone it packs all 40, as the real unzip lists.
    void classZipShowsProgressAndCancels_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("run to the end") << false;
        QTest::newRow("cancelled midway") << true;
    }
    void classZipShowsProgressAndCancels()
    {
        QFETCH(bool, cancel);
        constexpr int kDocuments = 40;
        Json rows = Json::array();
        for (int i = 0; i < kDocuments; ++i) {
            const std::string name = "Pupil " + std::to_string(i + 1);
            // Ids run from 100 to 139 and every name differs, so the forty rows cannot be merged
            // into fewer items. The c_str() of the temporary id string is valid until this
            // statement ends, and the row has its copy by then.
            rows.push_back(publishedRow(std::to_string(100 + i).c_str(), name.c_str(), "Class 7", "A",
                                        Json{{"title", "Merit Certificate - " + name}, {"document_type", "certificate"},
                                             {"render_payload", payload()}, {"created_at", "2024-05-02"}}));
        }
        serveRows(rows);
        DrawGate gate;
        // Holds drawing 20 of 40, leaving 19 finished and enough still to come for a cancel to
        // make a difference.
        gate.holdAt = kDocuments / 2;
        PublishedListSettings settings = idCardSettings();
        const std::shared_ptr<RenderLog> log = m_log;
        // The gate is a local and dies when this function returns, while the page with this
        // renderer stays open until cleanup(). The QPointer turns null at that moment.
        QPointer<DrawGate> held(&gate);
        settings.renderDocument = [log, held](Json document, QString format) {
            return heldDraw(std::move(document), std::move(format), log, held);
        };
        PublishedDocumentsListScreen *screen = openList(settings, "admin");
        QVERIFY(screen);
        QVERIFY(chooseClass(screen, QStringLiteral("Class 7 - A")));
        const QDir downloads(AttachmentActions::getAppDownloadsDirectory());
        const QStringList pattern{QStringLiteral("*Class_7*.zip")};
        // ZIPs of an earlier row or run would be counted with the new one, since the checks below
        // go by the pattern alone. It matches names such as id_card_Class_7_-_A_pdf_....zip.
        for (const QString &old : downloads.entryList(pattern, QDir::Files))
            QFile::remove(downloads.filePath(old));
        auto *zip = screen->findChild<QPushButton *>(QStringLiteral("publishedDownloadZip"));
        QTRY_VERIFY(zip->isVisible());
        click(zip);
        QCOMPARE(pickFormatRow(QStringLiteral("zipFormatSheet"), QStringLiteral("zipFormatPdf")), QStringLiteral("ok"));
        QTRY_VERIFY(gate.held);

        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&ticks] { ++ticks; });
        timer.start(10);
        // Three ticks of a 10 ms timer while the drawing is held show that the pack waits in the
        // event loop and does not block the window.
        QTRY_VERIFY(ticks >= 3);
        auto *panel = screen->findChild<QWidget *>(QStringLiteral("publishedZipProgress"));
        QVERIFY(panel && panel->isVisible());
        // notInView() returns a text about what is out of view, which is also used as the failure
        // message; empty means that all of the panel can be seen.
        QTRY_VERIFY2(notInView(panel).isEmpty(), qPrintable(notInView(panel)));
        // The number counts finished documents: with the 20th still held it reads 19, and the
        // bar's value agrees.
        QTRY_COMPARE(screen->findChild<QLabel *>(QStringLiteral("publishedZipProgressText"))->text(),
                     QStringLiteral("Packing 19 of 40"));
        QCOMPARE(screen->findChild<QProgressBar *>(QStringLiteral("publishedZipProgressBar"))->value(), 19);
        QVERIFY(!zip->isEnabled());
        // Cancel is clicked before the release, so the request is already in place when the held
        // drawing ends. In the other order the pack could go on with further documents first.
        if (cancel)
            click(screen->findChild<QPushButton *>(QStringLiteral("publishedZipProgressCancel")));
        // Sent in both rows: the held drawing waits for this signal, and after a cancel it too has
        // to come to its end.
        emit gate.released();
        QTRY_VERIFY(!screen->isBusy());
        QVERIFY(!panel->isVisible());
        const QStringList written = downloads.entryList(pattern, QDir::Files);
        if (cancel) {
            QVERIFY2(written.isEmpty(), qPrintable(written.join(u',')));
            QCOMPARE(currentToastText(), QStringLiteral("The ZIP was cancelled; no file was written"));
            // No file and the right toast could also follow a pack that ran through and then threw
            // its ZIP away. Fewer than 40 calls shows that the drawing itself stopped.
            QVERIFY(gate.calls < kDocuments);
            return;
        }
        QCOMPARE(written.size(), 1);
        QProcess unzip;
        // Lists the archive with the system's unzip, a reader independent of the library the other
        // tests use; -Z1 prints one entry name per line. The program has to be on the PATH,
        // otherwise waitForFinished() returns false and the test fails here.
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), downloads.filePath(written.first())});
        QVERIFY(unzip.waitForFinished(30000));
        QCOMPARE(unzip.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(unzip.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts).size(), kDocuments);
        closePopup();
    }

    // A ZIP that cannot be made says why and leaves the list usable: a stored file that never
    // answers ends it at its (shortened) deadline; a class whose documents are all stored PDFs
    // has nothing for a JPG ZIP.
    void zipFailures_data()
    {
        QTest::addColumn<bool>("stalled");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("toast");
        QTest::newRow("stalled file") << true << "Class 5 - A" << "zipFormatPdf"
                                      << "Unable to create ZIP: The server did not answer in time";
        // Kiran is alone in Class 2 - B with a stored PDF and no payload, so there is neither a
        // JPG to fetch nor anything to draw one from. The toast is expected with its "Exception: "
        // part.
        QTest::newRow("no JPG files") << false << "Class 2 - B" << "zipFormatJpg"
                                      << "Unable to create ZIP: Exception: No JPG files found for this class";
    }

    void zipFailures()
    {
        QFETCH(bool, stalled);
        QFETCH(QString, label);
        QFETCH(QString, row);
        QFETCH(QString, toast);
        serveFiles();
        if (stalled) {
            serveRows(Json::array({publishedRow("1", "Asha Rao", "Class 5", "A",
                                                Json{{"title", "Stalled"}, {"file_url", "/storage/students/stall.pdf"},
                                                     {"file_name", "stall.pdf"}})}));
            CannedReply never;
            // The request is accepted but not answered, so only the client's own deadline can end
            // it.
            never.never = true;
            f.backend->on("GET", QStringLiteral("/storage/students/stall.pdf"), never);
            // Shortened so that the test need not sit out the full download deadline; init() sets
            // the usual value again for the next row.
            PublishedDocumentsListScreen::setZipFileDeadlineMs(300);
        } else {
            serveRows(publishedRows());
        }
        PublishedDocumentsListScreen *screen = openList(idCardSettings(), "admin");
        QVERIFY(screen);
        QVERIFY(chooseClass(screen, label));
        launch(screen->downloadClassZip(), QStringLiteral("zip"));
        QCOMPARE(pickFormatRow(QStringLiteral("zipFormatSheet"), row), QStringLiteral("ok"));
        QTRY_COMPARE(currentToastText(), toast);
        // The toast alone is not enough: the screen must also leave its busy state and enable the
        // ZIP button, or the list could not be used again without reopening it.
        QTRY_VERIFY(!screen->isBusy());
        QVERIFY(screen->findChild<QPushButton *>(QStringLiteral("publishedDownloadZip"))->isEnabled());
    }

    // A load that outlasts its limit shows the failure panel; Retry keeps the filters, Refresh
    // resets them.
    void theLoadLimitAndRetry()
    {
        serveRows(publishedRows());
        PublishedDocumentsListScreen *screen = openList(certificateSettings());
        QVERIFY(screen);
        // Search and year together leave one class: the documents in Class 5 - A include Asha's
        // from 2024, while Kiran's in Class 2 - B matches neither filter.
        PublishedFilters filters;
        filters.search = QStringLiteral("asha");
        filters.year = QStringLiteral("2024");
        screen->setFilters(filters);
        // setFilters() has to reach the search field as well as the filter values, so that what is
        // shown and what is applied agree.
        QCOMPARE(screen->findChild<QLineEdit *>(QStringLiteral("publishedSearch"))->text(), QStringLiteral("asha"));
        QCOMPARE(screen->shownGroups().size(), std::size_t(1));

        CannedReply never;
        never.never = true;
        f.backend->on("GET", QStringLiteral("/api/admin/published-documents"), never);
        // Lowered only after the first load, which needed the normal limit. It stays at 300 ms for
        // Retry and Refresh below, whose replies come at once.
        PublishedDocumentsListScreen::setLoadLimitMs(300);
        screen->page()->load();
        QTRY_COMPARE(screen->page()->state(), LoadingPage::State::failed);
        QWidget *panel = screen->findChild<QWidget *>(QStringLiteral("publishedFailure"));
        QVERIFY(panel);
        // The message is made from the settings' title in lower case, "Certificate List" becoming
        // "certificate list".
        QVERIFY(labelTexts(panel).contains(QStringLiteral("Unable to load certificate list")));

        // The backend must answer again before Retry is clicked, or the second load would run into
        // the limit as well.
        serveRows(publishedRows());
        auto *retry = panel->findChild<QPushButton *>();
        QVERIFY(retry);
        click(retry);
        QTRY_COMPARE(screen->page()->state(), LoadingPage::State::content);
        // Retry repeats a load the user did not get, so the filters must come through it
        // unchanged, in the values and in the field.
        QCOMPARE(screen->filters(), filters);
        QCOMPARE(screen->findChild<QLineEdit *>(QStringLiteral("publishedSearch"))->text(), QStringLiteral("asha"));

        QVERIFY(chooseClass(screen, QStringLiteral("Class 5 - A")));
        screen->page()->refreshAction()->trigger();
        QTRY_COMPARE(screen->page()->state(), LoadingPage::State::content);
        // Refresh starts over: default filters, no chosen class and an empty search field. Both
        // classes are therefore back, where the filtered list had one.
        QCOMPARE(screen->filters(), PublishedFilters());
        QVERIFY(!screen->chosenGroup());
        QCOMPARE(screen->findChild<QLineEdit *>(QStringLiteral("publishedSearch"))->text(), QString());
        QCOMPARE(screen->shownGroups().size(), std::size_t(2));
    }

    // Filters that pass nothing show the empty text in place of the grid; typing in the search
    // field filters at once.
    void theFilterBar()
    {
        serveRows(publishedRows());
        PublishedDocumentsListScreen *screen = openList(certificateSettings());
        QVERIFY(screen);
        auto *year = screen->findChild<QComboBox *>(QStringLiteral("publishedYearFilter"));
        QStringList years;
        for (int i = 0; i < year->count(); ++i)
            years << year->itemText(i);
        // The years come from the documents' dates, newest first and each once, after the entry
        // for all years. Rows without created_at, Zoya's and Kiran's, add nothing.
        QCOMPARE(years, (QStringList{QStringLiteral("All years"), QStringLiteral("2024"), QStringLiteral("2023")}));
        auto *month = screen->findChild<QComboBox *>(QStringLiteral("publishedMonthFilter"));
        QCOMPARE(month->itemText(3), QStringLiteral("March"));
        // Index 0 is the entry for no month, so an index equals the month's number. The filter
        // keeps it as "3", without a leading zero, and Sports Day of 2023-03-01 is what leaves one
        // class.
        month->setCurrentIndex(3);
        QCOMPARE(screen->filters().month, QStringLiteral("3"));
        QCOMPARE(screen->shownGroups().size(), std::size_t(1));
        // The month filter is still set, and Kiran's document has no date, so the two filters
        // together pass nothing.
        typeInto(screen->findChild<QLineEdit *>(QStringLiteral("publishedSearch")), QStringLiteral("kiran"));
        QVERIFY(screen->shownGroups().empty());
        QVERIFY(screen->findChild<QLabel *>(QStringLiteral("publishedNoMatch"))->isVisible());
        // The text is the one given in the settings, the same for an empty list and for filters
        // that match nothing.
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("publishedNoMatch"))->text(), QStringLiteral("No certificates published yet."));
    }

    // The three views of the staff list and the parents' two lists at 1280 x 720, light and dark
    // (written to QB_SCREENSHOT_DIR when set): every tile and row on screen and readable.
    void pictures_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void pictures()
    {
        QFETCH(bool, dark);
        const auto theme = applyTestTheme(dark);
        Json rows = publishedRows();
        // Eight more classes join the two of publishedRows(), making ten tiles: enough to fill two
        // rows of five and show where the grid wraps.
        const char *classes[] = {"Class 1", "Class 3", "Class 4", "Class 6", "Class 7", "Class 8", "Class 9", "Class 10"};
        int id = 100;
        for (const char *className : classes)
            for (const char *name : {"Aditi Joshi", "Rohan Mehta"})
                rows.push_back(publishedRow(QByteArray::number(++id).constData(), name, className, "A",
                                            Json{{"title", "Merit Certificate - " + std::string(name)}, {"document_type", "certificate"},
                                                 {"render_payload", payload()}, {"created_at", "2024-06-01"}}));
        serveRows(rows);
        PublishedDocumentsListScreen *screen = openList(certificateSettings());
        QVERIFY(screen);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const auto take = [this, &tag](const QString &name) {
            // Handles pending layout and paint events first, so the picture shows the view just
            // opened and not the one before it.
            QCoreApplication::processEvents();
            const QImage image = f.navigator->grab().toImage().convertToFormat(QImage::Format_ARGB32);
            savePicture(image, QStringLiteral("published_") + name + QLatin1Char('_') + tag + QStringLiteral(".png"));
            return image;
        };
        auto *grid = screen->findChild<QListView *>(QStringLiteral("publishedClassGrid"));
        QTRY_VERIFY(grid->isVisible());
        const QImage classes_ = take(QStringLiteral("classes"));
        // Five columns at 1280: the sixth tile starts the second row.
        QVERIFY(grid->visualRect(grid->model()->index(4, 0)).top() == grid->visualRect(grid->model()->index(0, 0)).top());
        QVERIFY(grid->visualRect(grid->model()->index(5, 0)).top() > grid->visualRect(grid->model()->index(0, 0)).bottom());
        QVERIFY(grid->visualRect(grid->model()->index(0, 0)).width() <= 280);
        QVERIFY(!classes_.isNull());
        QVERIFY(chooseClass(screen, QStringLiteral("Class 5 - A")));
        take(QStringLiteral("types"));
        screen->chooseType(QStringLiteral("Merit Certificate"));
        take(QStringLiteral("detail"));

        const Json kabirsCard{{"title", "ID Card - Kabir"}, {"document_type", "id_card"}, {"render_payload", payload()}};
        const Json irasCard{{"title", "ID Card - Ira"}, {"document_type", "id_card"}, {"render_payload", payload()}};
        // The parents' lists need another user and other replies, so the fixture is rebuilt in the
        // middle of the test. The pages go with it: screen and grid must not be used below this
        // line. init() does not run here, so limits and renderer log stay as they were.
        f.tearDown();
        f.setUp();
        // Each child has both certificates and a card, though the two screens should each show
        // only their own kind. The dates again mix forms, and one certificate has none.
        serveChildren(Json::array({Json{{"title", "Transfer Certificate"}, {"file_url", "/storage/students/tc.pdf"},
                                        {"file_name", "tc.pdf"}, {"created_at", "2024-04-02 10:00:00"}},
                                   Json{{"title", "Achievement Certificate - Kabir"}, {"document_type", "certificate"},
                                        {"render_payload", payload()}, {"created_at", "2025-01-10T09:00:00.000000Z"}},
                                   kabirsCard}),
                      Json::array({Json{{"title", "Bonafide Certificate - Ira"}, {"document_type", "certificate"},
                                        {"render_payload", payload()}},
                                   irasCard}));
        QVERIFY(openParents<StudentCertificatesScreen>());
        take(QStringLiteral("parent_certificates"));
        f.tearDown();
        f.setUp();
        serveChildren(Json::array({kabirsCard}), Json::array({irasCard}));
        QVERIFY(openParents<StudentIdCardsScreen>());
        take(QStringLiteral("parent_id_cards"));
        resetTestTheme();
    }

    // ---- The parents' lists ------------------------------------------------------------------

    // Two children: the first child's profile answers after the limit and is left out without a
    // message; the second child's copies of one certificate (titles differing in case and
    // spacing) are one line; Download offers both formats and Open opens the PDF.
    void parentsCertificates()
    {
        // Far below the 2 seconds of the late reply, so the first child is given up while the
        // second child's quick answer is kept.
        StudentDocumentsScreen::setProfileLimitMs(400);
        CannedReply late = CannedReply::json(envelopeOf(Json{{"documents", Json::array({Json{{"title", "Late Certificate"}}})}}));
        late.delayMs = 2000;
        f.backend->on("GET", QStringLiteral("/api/students/s1/profile"), late);
        // Four entries, of which two count: the JPG and PDF copies of one certificate, joined over
        // case and spacing. "Report card" is not a certificate, and the plain string checks that
        // an entry that is no object is passed over without failing the profile.
        f.backend->on("GET", QStringLiteral("/api/students/s2/profile"),
                      CannedReply::json(envelopeOf(Json{{"documents", Json::array({
                          Json{{"title", "Transfer Certificate"}, {"file_url", "/storage/students/tc.jpg"}, {"file_name", "tc.jpg"}},
                          Json{{"title", "transfer  certificate"}, {"file_url", "/storage/students/tc.pdf"}, {"file_name", "tc.pdf"}},
                          Json{{"title", "Report card"}, {"file_name", "report.pdf"}},
                          "not a map"})}})));
        f.backend->on("GET", QStringLiteral("/storage/students/tc.pdf"), CannedReply::text("%PDF tc", 200, "application/pdf"));
        auto *screen = openParents<StudentCertificatesScreen>();
        QVERIFY(screen);
        QCOMPARE(screen->page()->state(), LoadingPage::State::content);
        QCOMPARE(screen->groups().size(), std::size_t(1));
        QCOMPARE(screen->groups()[0].studentName, QStringLiteral("Ira"));
        QCOMPARE(screen->groups()[0].documents.size(), std::size_t(2));
        // The missing child must not be reported, since the list that did load is still useful.
        QVERIFY(currentToastText().isEmpty());
        const int opened = f.fake.fileOpener->opened.size();
        launch(screen->openGroup(screen->groups()[0]), QStringLiteral("open"));
        QTRY_COMPARE(f.fake.fileOpener->opened.size(), opened + 1);
        // Of the two copies Open takes the PDF, although the JPG is listed first. Only the PDF has
        // a reply registered.
        QVERIFY(f.fake.fileOpener->opened.last().endsWith(QLatin1String("tc.pdf")));

        launch(screen->downloadGroup(screen->groups()[0]), QStringLiteral("download"));
        QTRY_VERIFY(modalNamed(f.navigator, QStringLiteral("certificateFormatSheet")).isValid());
        auto *sheet = modalNamed(f.navigator, QStringLiteral("certificateFormatSheet")).content();
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("certificateFormatTitle"))->text(), QStringLiteral("Download Format"));
        // One group gathers both copies, so both rows can be chosen; with the titles kept apart
        // one of them would be disabled.
        QVERIFY(sheet->findChild<FormatRowButton *>(QStringLiteral("certificateFormatPdf"))->isEnabled());
        QVERIFY(sheet->findChild<FormatRowButton *>(QStringLiteral("certificateFormatJpg"))->isEnabled());
        QVERIFY(modalNamed(f.navigator, QStringLiteral("certificateFormatSheet")).close());
    }

    // A document with neither a file nor a payload says so for all three actions; one with a
    // payload only is drawn (here in PDF) through the renderer.
    void parentsCertificateWithoutAFile_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("open") << "open";
        QTest::newRow("download") << "download";
        QTest::newRow("share") << "share";
    }

    void parentsCertificateWithoutAFile()
    {
        QFETCH(QString, action);
        // The title alone is enough for the document to be listed as a certificate. The second
        // child's null documents add no line, so there is exactly one group.
        serveChildren(Json::array({Json{{"title", "Old Certificate"}}}), Json());
        auto *screen = openParents<StudentCertificatesScreen>();
        QVERIFY(screen);
        // Set after loading, as only the actions use the renderer. For this document the fake
        // returns nullopt, so the answer is "not available" and not a drawing error.
        screen->setRenderer(fakeRenderer(m_log));
        QCOMPARE(screen->groups().size(), std::size_t(1));
        const StudentDocumentGroup group = screen->groups()[0];
        if (action == QLatin1String("open"))
            launch(screen->openGroup(group), QStringLiteral("open"));
        else if (action == QLatin1String("share"))
            launch(screen->shareGroup(group), QStringLiteral("share"));
        else {
            launch(screen->downloadGroup(group), QStringLiteral("download"));
            // Neither copy exists: both rows are shown, disabled.
            QTRY_VERIFY(modalNamed(f.navigator, QStringLiteral("certificateFormatSheet")).isValid());
            auto *sheet = modalNamed(f.navigator, QStringLiteral("certificateFormatSheet")).content();
            auto *pdf = sheet->findChild<FormatRowButton *>(QStringLiteral("certificateFormatPdf"));
            QVERIFY(!pdf->isEnabled());
            // The disabled row says itself why it cannot be chosen, so the download ends at the
            // sheet and no toast is expected; hence the return below.
            QCOMPARE(pdf->row().line, QStringLiteral("PDF file is not available for this certificate"));
            QVERIFY(modalNamed(f.navigator, QStringLiteral("certificateFormatSheet")).close());
            return;
        }
        // Reached by Open and Share only, which have no sheet on which to show that the file is
        // missing.
        QTRY_COMPARE(currentToastText(), QStringLiteral("Certificate file is not available"));
    }

    // A studio-published certificate and a designer-published card (payloads only) open as PDFs
    // drawn by the real re-draws.
    void payloadsOpenAsPdfs_data()
    {
        QTest::addColumn<bool>("certificates");
        QTest::addColumn<Json>("document");
        // A payload with the keys the real drawing reads. The logo is an empty text, the signature
        // null and the marks an empty list, so the re-draw has to cope with absent parts.
        QTest::newRow("certificate")
            << true
            << Json{{"title", "Achievement Certificate - Ira"}, {"document_type", "certificate"},
                    {"render_payload", Json{{"version", 1}, {"type", "Achievement Certificate"}, {"template", "Classic Gold"},
                                            {"page_ratio", "Landscape"}, {"issue_date", "2025-03-31T10:15:00.000"},
                                            {"school_name", "Green Vale"}, {"school_logo_url", ""}, {"signature_base64", nullptr},
                                            {"fields", Json{{"student_name", "Ira"}}}, {"marks", Json::array()}}}};
        // A one-sided card without a photo and with an empty school name, again to see that a
        // sparse payload still gives a PDF.
        QTest::newRow("id card")
            << false
            << Json{{"title", "ID Card - Ira"}, {"document_type", "id_card"},
                    {"render_payload", Json{{"version", 1}, {"template", "Classic Blue"}, {"orientation", "Portrait"},
                                            {"include_back_side", false}, {"show_student_photo", false},
                                            {"student", Json{{"id", "s2"}, {"name", "Ira"}}}, {"school_name", ""}}}};
    }

    void payloadsOpenAsPdfs()
    {
        QFETCH(bool, certificates);
        QFETCH(Json, document);
        serveChildren(Json(), Json::array({document}));
        // The branches yield pointers to two sibling classes, which have no common type on their
        // own. Casting one to the base makes the conditional compile.
        StudentDocumentsScreen *screen = certificates ? static_cast<StudentDocumentsScreen *>(openParents<StudentCertificatesScreen>())
                                                      : openParents<StudentIdCardsScreen>();
        QVERIFY(screen);
        QCOMPARE(screen->groups().size(), std::size_t(1));
        const int opened = f.fake.fileOpener->opened.size();
        // No renderer is set in this test, so the screen uses its own. That is why the wait below
        // is 20 seconds and the file must begin with the real PDF signature.
        launch(screen->openGroup(screen->groups()[0]), QStringLiteral("open"));
        QTRY_COMPARE_WITH_TIMEOUT(f.fake.fileOpener->opened.size(), opened + 1, 20000);
        const QString path = f.fake.fileOpener->opened.last();
        QVERIFY2(path.endsWith(QLatin1String(".pdf")), qPrintable(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.read(5) == "%PDF-");
    }

    // The ID card Download sheet enables the rows of the copies present; a failed load shows its
    // text with Retry, never "No ID cards published yet.".
    void parentsIdCards()
    {
        f.backend->on("GET", QStringLiteral("/api/students/s1/profile"),
                      CannedReply::json(envelopeOf(Json{{"documents", Json::array({
                          Json{{"title", "School ID Card"}, {"file_url", "/storage/students/card.pdf"}, {"file_name", "card.pdf"}},
                          Json{{"title", "school id card"}, {"file_url", "/storage/students/card2.pdf"}, {"file_name", "card2.pdf"}},
                          Json{{"title", "School  ID Card"}, {"file_url", "/storage/students/card.webp"}}})}})));
        // The second child's profile fails outright, yet the first child's cards must still be
        // listed.
        f.backend->on("GET", QStringLiteral("/api/students/s2/profile"), CannedReply::text("broken", 500));
        auto *screen = openParents<StudentIdCardsScreen>();
        QVERIFY(screen);
        // Titles join over case only: the double space makes a line of its own.
        QCOMPARE(screen->groups().size(), std::size_t(2));
        QCOMPARE(screen->groups()[0].documents.size(), std::size_t(2));
        launch(screen->downloadGroup(screen->groups()[0]), QStringLiteral("download"));
        QTRY_VERIFY(modalNamed(f.navigator, QStringLiteral("idCardFormatSheet")).isValid());
        auto *sheet = modalNamed(f.navigator, QStringLiteral("idCardFormatSheet")).content();
        QVERIFY(sheet->findChild<FormatRowButton *>(QStringLiteral("idCardFormatPdf"))->isEnabled());
        // Both copies joined in this group are PDFs, so there is nothing for the JPG row. The
        // picture under the double-spaced title belongs to the other group and must not enable it.
        QVERIFY(!sheet->findChild<FormatRowButton *>(QStringLiteral("idCardFormatJpg"))->isEnabled());
        QVERIFY(modalNamed(f.navigator, QStringLiteral("idCardFormatSheet")).close());
    }

    // A card published again: the parent's line opens and downloads the newest copy (by its
    // time stamp, else its id), whatever order the profile lists them in. The Download popup
    // names the file written and its folder; a failed Open says where the file is.
    void parentsGetTheNewestCard_data()
    {
        QTest::addColumn<Json>("documents");
        // An empty stamp leaves created_at out altogether instead of sending an empty text, which
        // is what the row without stamps needs. The file name tells the copies apart:
        // card-2025.pdf is the one that must win in every row.
        const auto card = [](const char *file, const char *stamp, int id) {
            Json d{{"id", id}, {"title", "ID Card - Kabir"}, {"document_type", "id_card"},
                   {"file_url", std::string("/storage/students/") + file}, {"file_name", file}};
            if (*stamp)
                d["created_at"] = stamp;
            return d;
        };
        QTest::newRow("oldest listed first")
            << Json::array({card("card-2024.pdf", "2024-06-01T09:00:00.000000Z", 11), card("card-2025.pdf", "2025-06-01T09:00:00.000000Z", 12)});
        QTest::newRow("newest listed first")
            << Json::array({card("card-2025.pdf", "2025-06-01 09:00:00", 12), card("card-2024.pdf", "2024-06-01 09:00:00", 11)});
        // The ids run against the stamps, 30 for the older copy and 4 for the newer, so the row
        // passes only if the time is looked at before the id.
        QTest::newRow("same day, the later hour")
            << Json::array({card("card-2024.pdf", "2025-06-01T08:00:00+05:30", 30), card("card-2025.pdf", "2025-06-01T09:00:00+05:30", 4)});
        // 9 and 10 are chosen because as text "10" sorts before "9": the ids have to be compared
        // as numbers.
        QTest::newRow("no stamps: the larger id")
            << Json::array({card("card-2024.pdf", "", 9), card("card-2025.pdf", "", 10)});
    }
    void parentsGetTheNewestCard()
    {
        QFETCH(Json, documents);
        serveChildren(documents, Json::array());
        f.backend->on("GET", QStringLiteral("/storage/students/card-2024.pdf"), CannedReply::text("%PDF old card", 200, "application/pdf"));
        f.backend->on("GET", QStringLiteral("/storage/students/card-2025.pdf"), CannedReply::text("%PDF new card", 200, "application/pdf"));
        auto *screen = openParents<StudentIdCardsScreen>();
        QVERIFY(screen);
        auto *list = screen->findChild<ActionCardView *>(QStringLiteral("studentDocumentsList"));
        // Two copies of one card must be one line, otherwise the parent would have to guess which
        // is current.
        QTRY_COMPARE(list->model()->rowCount(), 1);

        // A click on the card opens it.
        const int opened = f.fake.fileOpener->opened.size();
        // The point is near the card's left edge, as a click there opens the document. The menu is
        // reached separately through clickOnCard().
        const QRect row = list->visualRect(list->model()->index(0, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 60, row.center().y()));
        QTRY_COMPARE(f.fake.fileOpener->opened.size(), opened + 1);
        QFile openedFile(f.fake.fileOpener->opened.last());
        QVERIFY(openedFile.open(QIODevice::ReadOnly));
        // The bytes are compared and not only the name, since the two stored files differ in their
        // content.
        QCOMPARE(openedFile.readAll(), QByteArray("%PDF new card"));

        // Download from the card's menu, as PDF.
        QVERIFY(clickOnCard(list, 0));
        QMenu *menu = nullptr;
        QTRY_VERIFY((menu = screen->findChild<QMenu *>(QStringLiteral("studentDocumentMenu"))) && menu->isVisible());
        menu->findChild<QAction *>(QStringLiteral("studentDocumentDownload"))->trigger();
        // Triggering an action from code does not close its menu the way a click does, so the menu
        // is closed by hand before the sheet is used.
        menu->close();
        QCOMPARE(pickFormatRow(QStringLiteral("idCardFormatSheet"), QStringLiteral("idCardFormatPdf")), QStringLiteral("ok"));
        const QPair<QString, QString> shown = savedPopup();
        QCOMPARE(shown.first, QStringLiteral("File Downloaded"));
        const QString prefix = QStringLiteral("card-2025.pdf in ");
        QVERIFY2(shown.second.startsWith(prefix), qPrintable(shown.second));
        // The folder named is where the file is (under the home folder when it is there).
        const QString folder = QDir(QDir::homePath()).absoluteFilePath(QDir::fromNativeSeparators(shown.second.mid(prefix.size())));
        // Both paths are normalised first, so that a different spelling of the same folder does
        // not fail the comparison.
        QCOMPARE(QDir::cleanPath(folder), QDir::cleanPath(AttachmentActions::getAppDownloadsDirectory()));
        QFile saved(QDir(folder).filePath(QStringLiteral("card-2025.pdf")));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("%PDF new card"));
        closePopup();

        // No program for PDFs: the Open says so, and where the file was saved.
        f.fake.fileOpener->result = false;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 60, row.center().y()));
        QTRY_VERIFY(currentToastText().startsWith(QStringLiteral("Saved to ")));
        // 9 is the length of "Saved to ", so what remains is the path followed by the ending
        // defined below.
        const QString where = currentToastText().mid(9);
        const QString ending = QStringLiteral(" but no program opens .pdf files");
        QVERIFY2(where.endsWith(ending), qPrintable(where));
        // Cuts the ending off and resolves the rest against the home folder, as with the popup.
        // The toast must lead to a file that exists, or it would be no help to the user.
        QVERIFY(QFileInfo::exists(QDir(QDir::homePath()).absoluteFilePath(QDir::fromNativeSeparators(where.chopped(ending.size())))));
        QVERIFY(where.contains(QStringLiteral("card-2025.pdf")));
    }

    void parentsIdCardsLoadFailure()
    {
        // With nobody signed in the load cannot begin properly, which takes the page to its
        // failure panel without any canned reply.
        f.auth = f.restored(nullptr); // nobody signed in
        AuthProvider *auth = f.auth.get();
        QVERIFY(f.open(QStringLiteral("/parents"), [auth] { return new StudentIdCardsScreen(*auth); }));
        auto *screen = qobject_cast<StudentIdCardsScreen *>(f.navigator->currentPage());
        QVERIFY(screen);
        QTRY_COMPARE(screen->page()->state(), LoadingPage::State::failed);
        QWidget *panel = screen->findChild<QWidget *>(QStringLiteral("studentDocumentsFailure"));
        QVERIFY(panel);
        // The panel joins the screen's own words with the cause, so the parent learns that logging
        // in again is what helps. An empty list would wrongly suggest that no card was published.
        QVERIFY(labelTexts(panel).contains(QStringLiteral("Unable to load ID cards: Please login again")));
        QCOMPARE(panel->findChild<QPushButton *>()->text(), QStringLiteral("Retry"));
    }
};

// The moc file has to be included because DrawGate and the test class declare Q_OBJECT in this
// source file and not in a header; without it their signals and meta-objects would be missing at
// link time.
QB_TEST_MAIN(PublishedDocumentsScreensTest)
#include "test_published_documents_screens.moc"
