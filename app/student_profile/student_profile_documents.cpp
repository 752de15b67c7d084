/*
 * Builds the documents panel of a student's profile and runs the actions on each document.
 * DocumentFacts::of() first reduces the raw record to what the tile needs, above all whether a
 * stored file exists or the document has to be drawn. The actions are coroutines started by
 * clicks: each copies what it needs, awaits its dialogs and requests, and checks that its widget
 * still exists before using it again. A stored address wins over drawing in open, download and
 * share. Upload and delete share one pattern: a SaveRoutine runs the request, then the reload
 * action is called, then a toast confirms.
 */
#include "student_profile/student_profile_documents.h"
#include "student_profile/student_profile_sheet.h"

#include "context/auth_provider.h"
#include "core/async.h"
#include "core/dialogs.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "core/overlay.h"
#include "student_profile/student_profile_id_card.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/attachment_actions.h"
#include "widgets/document_renderer.h"
#include "widgets/elided_label.h"
#include "widgets/format_sheet.h"
#include "widgets/save_routine.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

QString failureText()
{
    // Works only inside a catch block, where there is a current exception to describe.
    return describeException(std::current_exception());
}

void toast(const QString &text, MessageKind kind)
{
    AppFeedback::showMessage(text, kind);
}

// Returns an empty string for no session holder, no token or a blank token, so callers have a
// single case to test.
QString tokenOf(const AuthProvider *auth)
{
    return auth && auth->accessToken() ? auth->accessToken()->trimmed() : QString();
}

// The document's title: bold, one line; a click runs the tile's open when it is actionable.
class TitleLabel : public ElidedLabel
{
public:
    // Left empty for a document that is not actionable; the release handler tests it before
    // calling.
    std::function<void()> clicked;
    using ElidedLabel::ElidedLabel;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release counts only inside the label, so dragging off it before letting go cancels
        // the click. The callback runs before the base handler and must therefore not delete the
        // label directly.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && clicked)
            clicked();
        ElidedLabel::mouseReleaseEvent(event);
    }
};

// The sheet in which the format of a rendered ID card is chosen: "pdf", "jpg", or nothing.
QCoro::Task<QString> chooseIdCardFormat()
{
    FormatRow pdf = FormatRow::pdf();
    pdf.label = QStringLiteral("Download PDF");
    pdf.objectName = QStringLiteral("idCardDownloadPdf");
    FormatRow jpg = FormatRow::jpg();
    jpg.label = QStringLiteral("Download JPG");
    jpg.objectName = QStringLiteral("idCardDownloadJpg");
    FormatSheetSetup setup;
    setup.rows = {pdf, jpg};
    setup.namePrefix = QStringLiteral("idCardFormat");
    QCoro::Task<std::optional<QString>> picking = pickFormat(std::move(setup));
    const std::optional<QString> chosen = co_await std::move(picking);
    // Choosing nothing becomes an empty string, on which downloadDocument() stops.
    co_return chosen.value_or(QString());
}

} // namespace

// ---- facts ------------------------------------------------------------------------------------------

DocumentFacts DocumentFacts::of(const Json &document)
{
    DocumentFacts f;
    f.id = studentProfile::text(document, {"id"});
    f.title = studentProfile::text(document, {"title"}, QStringLiteral("Document"));
    f.address = studentProfile::text(document, {"file_url", "url"});
    const QString fileName = studentProfile::text(document, {"file_name"});
    // The title stands in for a missing file name, as the actions need some name to pass on.
    f.fileName = fileName.isEmpty() ? f.title : fileName;
    const QString type = studentProfile::text(document, {"document_type", "type"});
    const Json *payload = json::find(document, "render_payload");
    // A non-empty payload with either key marks an ID card design, even when the type and title
    // say nothing of one.
    const bool designed = payload && payload->is_object() && !payload->empty()
                          && (payload->contains("orientation") || payload->contains("template"));
    // A studio certificate's payload also names a "template": the type decides first.
    f.certificate = type == QLatin1String("certificate");
    // Any one of three signs is enough, unless the type is certificate. A record of another type
    // titled "Student ID Card 2024" counts through its title, compared in lower case; "ID-Card"
    // would not match.
    f.idCard = !f.certificate
               && (type == QLatin1String("id_card") || f.title.toLower().contains(QLatin1String("id card")) || designed);
    // The query is cut off so that the ending can be tested: "files/a.PDF?v=2" becomes
    // "files/a.pdf".
    QString bare = f.address.toLower();
    if (const qsizetype query = bare.indexOf(QLatin1Char('?')); query >= 0)
        bare.truncate(query);
    // Tests the record's own file name, not the fallback above, so a title such as "Notes.pdf"
    // doesn't by itself make the document a PDF.
    f.pdf = studentProfile::text(document, {"mime_type"}).toLower().contains(QLatin1String("pdf"))
            || fileName.toLower().endsWith(QLatin1String(".pdf")) || bare.endsWith(QLatin1String(".pdf"));
    // An ID card is actionable even with neither address nor payload, whereas a certificate
    // without an address needs a payload to draw from.
    f.actionable = !f.address.isEmpty() || f.idCard || (f.certificate && hasRenderPayload(document));
    return f;
}

QString cleanedTitle(const QString &title)
{
    // Only ASCII letters and digits are kept, and each run gives one underscore: "(Final) Report"
    // becomes "_Final_Report".
    static const QRegularExpression others(QStringLiteral("[^A-Za-z0-9_-]+"));
    QString cleaned = title;
    cleaned.replace(others, QStringLiteral("_"));
    return cleaned;
}

// ---- DocumentTile -------------------------------------------------------------------------------------

DocumentTile::DocumentTile(const Json &document, QString studentId, bool manager, QPointer<AuthProvider> auth,
                           std::function<void()> reload, QWidget *parent)
    : ResultPanel(parent), m_document(document), m_facts(DocumentFacts::of(document)), m_studentId(std::move(studentId)),
      m_manager(manager), m_auth(std::move(auth)), m_reload(std::move(reload))
{
    setObjectName(QStringLiteral("documentTile"));
    // The routine locks the whole tile, not just the delete button, so no other action can be
    // clicked while the delete runs.
    m_deleting = new SaveRoutine(this);
    m_deleting->lock(this);
    m_deleting->leaveDismissible();
    m_deleting->setFailureText([](std::exception_ptr error) { return QStringLiteral("Delete failed: ") + describeException(error); });
    setGround(Palette::fieldFill);
    setBorder(std::nullopt);
    setRadius(Corner::field);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 6, 6);
    row->setSpacing(10);
    m_kind = new QLabel(this);
    m_kind->setObjectName(QStringLiteral("documentKind"));
    // Set once, as the facts, and so the kind, never change during the life of the tile.
    m_kind->setProperty("featherIcon", kindIcon());
    row->addWidget(m_kind);

    auto *title = new TitleLabel(m_facts.title, this);
    title->setObjectName(QStringLiteral("documentTitle"));
    title->setFont(Type::bodyStrong.font());
    title->setMaxLines(1);
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    tint(title, Palette::primaryText);
    if (m_facts.actionable) {
        title->setCursor(Qt::PointingHandCursor);
        title->clicked = [this] { launch(openDocument(), QStringLiteral("open document")); };
    }
    row->addWidget(title, 1);

    // Makes one button whose click starts the given coroutine; the tooltip is also the name passed
    // to launch(). The icon's name is kept in m_buttons because applyColours() draws the icon
    // itself.
    const auto addButton = [this, row](const QString &name, const QString &tip, const QString &icon, bool enabled,
                                       QCoro::Task<> (DocumentTile::*action)()) {
        auto *button = new QToolButton(this);
        button->setObjectName(name);
        button->setToolTip(tip);
        button->setAutoRaise(true);
        button->setIconSize(QSize(18, 18));
        button->setEnabled(enabled);
        connect(button, &QToolButton::clicked, this, [this, action, tip] { launch((this->*action)(), tip); });
        row->addWidget(button);
        m_buttons.append({button, icon});
    };
    addButton(QStringLiteral("documentOpen"), QStringLiteral("Open"), QStringLiteral("external-link"), m_facts.actionable,
              &DocumentTile::openDocument);
    addButton(QStringLiteral("documentDownload"), QStringLiteral("Download"), QStringLiteral("download"), m_facts.actionable,
              &DocumentTile::downloadDocument);
    addButton(QStringLiteral("documentShare"), QStringLiteral("Share"), QStringLiteral("share-2"), m_facts.actionable,
              &DocumentTile::shareDocument);
    // Enabled even for a document that can't be opened, since deleting needs only its id;
    // deleteDocument() checks that.
    if (m_manager)
        addButton(QStringLiteral("documentDelete"), QStringLiteral("Delete"), QStringLiteral("trash-2"), true,
                  &DocumentTile::deleteDocument);
    // Must come last: it draws the pixmaps of the label and buttons made above, which have none
    // until now.
    DocumentTile::applyColours();
}

QString DocumentTile::kindIcon() const
{
    // Follows the order of the facts, so an ID card stored as a PDF shows the card icon, not the
    // file icon.
    if (m_facts.certificate)
        return QStringLiteral("award");
    if (m_facts.idCard)
        return QStringLiteral("credit-card");
    return m_facts.pdf ? QStringLiteral("file-text") : QStringLiteral("image");
}

void DocumentTile::applyColours()
{
    // The icons are pixmaps drawn in a fixed colour, so they have to be drawn again whenever the
    // colours change.
    ResultPanel::applyColours();
    // The label doesn't exist yet if the colours are applied before the constructor has made it.
    if (m_kind)
        m_kind->setPixmap(icons::pixmapByName(kindIcon(), kBlue.pick(), 22));
    for (const auto &[button, icon] : std::as_const(m_buttons)) {
        // The delete button is recognised by its icon name; changing that name in the constructor
        // alone would lose the red.
        const bool danger = icon == QLatin1String("trash-2");
        button->setIcon(QIcon(icons::pixmapByName(icon, danger ? kRed.pick() : kBlue.pick(), 18)));
    }
}

// Draws a document that has no stored file and gives the path of the result, or nothing.
// Exceptions pass through to the calling action, which words the message. Callers make sure the
// document is a certificate or an ID card; whatever is not a certificate goes to the ID card
// renderer.
QCoro::Task<std::optional<QString>> DocumentTile::render(QString format)
{
    // A copy, since it is moved into the renderer while the tile keeps its record for the next
    // action.
    Json document = m_document;
    if (m_facts.certificate) {
        const DocumentRenderer redraw = certificateRedraw();
        co_return co_await redraw(std::move(document), std::move(format));
    }
    // Holding the shared pointer keeps this renderer alive during the await, even if another one
    // is installed meanwhile.
    const std::shared_ptr<IdCardRenderer> renderer = IdCardRenderer::current();
    co_return co_await renderer->renderPublishedIdCard(std::move(document), std::move(format));
}

QCoro::Task<> DocumentTile::openDocument()
{
    // Tests false once the tile is gone, which can happen during any await below, for example when
    // the profile is loaded again.
    auto shown = guard(this);
    // Copied because the members must not be read after an await that the tile may not survive.
    const DocumentFacts facts = m_facts;
    if (!facts.address.isEmpty()) {
        try {
            co_await AttachmentActions::previewOrOpen(shown.get(), facts.address, facts.fileName);
        } catch (...) {
            if (shown)
                toast(QStringLiteral("Unable to open: ") + failureText(), MessageKind::failure);
        }
        co_return;
    }
    // The buttons are disabled in this case, but the method is public and can be called without
    // them.
    if (!facts.idCard && !facts.certificate)
        co_return;
    try {
        // Viewing always uses a JPG; only a download asks for the format.
        const std::optional<QString> path = co_await render(QStringLiteral("jpg"));
        if (!path || !shown)
            co_return;
        co_await AttachmentActions::previewOrOpen(shown.get(), *path, facts.fileName);
    } catch (...) {
        if (shown)
            toast((facts.certificate ? QStringLiteral("Unable to open: ") : QStringLiteral("Failed to open ID card: "))
                  + failureText(), MessageKind::failure);
    }
}

QCoro::Task<> DocumentTile::downloadDocument()
{
    auto shown = guard(this);
    const DocumentFacts facts = m_facts;
    if (!facts.address.isEmpty()) {
        try {
            co_await AttachmentActions::downloadAndPrompt(this, facts.address, facts.fileName);
        } catch (...) {
            if (shown)
                toast(QStringLiteral("Download failed: ") + failureText(), MessageKind::failure);
        }
        co_return;
    }
    // Checked before the format sheet, so that nobody is asked to choose a format for a document
    // that can't be drawn.
    if (!facts.idCard && !facts.certificate)
        co_return;
    const QString format = co_await chooseIdCardFormat();
    if (format.isEmpty() || !shown)
        co_return;
    try {
        const std::optional<QString> path = co_await render(format);
        if (!path || !shown)
            co_return;
        // The format doubles as the extension: "ID Card 2024" as "jpg" is shown as
        // "ID_Card_2024.jpg". This is only the name displayed; the file itself is the one at path.
        const QString shownName = cleanedTitle(facts.title) + QLatin1Char('.') + format;
        const QString title = facts.certificate ? QStringLiteral("Certificate Saved") : QStringLiteral("ID Card Saved");
        co_await AttachmentActions::showFileSavedPopup(shown.get(), *path, shownName, title);
    } catch (...) {
        if (shown)
            toast(QStringLiteral("Download failed: ") + failureText(), MessageKind::failure);
    }
}

QCoro::Task<> DocumentTile::shareDocument()
{
    auto shown = guard(this);
    const DocumentFacts facts = m_facts;
    // One try covers both ways of sharing, as their failures are worded alike.
    try {
        if (!facts.address.isEmpty()) {
            co_await AttachmentActions::shareDownloadedFile(this, facts.address, facts.fileName);
            co_return;
        }
        if (!facts.idCard && !facts.certificate)
            co_return;
        // A drawn document is shared as a PDF, without asking for the format.
        const std::optional<QString> path = co_await render(QStringLiteral("pdf"));
        if (path && shown)
            AttachmentActions::shareLocalFile(shown.get(), *path);
    } catch (...) {
        if (shown)
            toast(QStringLiteral("Share failed: ") + failureText(), MessageKind::failure);
    }
}

QCoro::Task<> DocumentTile::deleteDocument()
{
    auto shown = guard(this);
    // Token and ids are read before the question is asked, so the request uses the values of the
    // moment of the click.
    const QString token = tokenOf(m_auth.data());
    const QString documentId = m_facts.id;
    const QString studentId = m_studentId;
    // A token that isn't empty also proves that m_auth is set, which the next line relies on.
    if (token.isEmpty() || documentId.isEmpty() || studentId.isEmpty())
        co_return;
    const std::shared_ptr<SchoolApiService> api = m_auth->api();
    const QString question = QStringLiteral("Delete \"%1\" from this student profile?").arg(m_facts.title);
    const QString title = QStringLiteral("Delete document?");
    const QString deleteLabel = QStringLiteral("Delete");
    const QString cancelLabel = QStringLiteral("Cancel");
    const bool yes = co_await Dialogs::confirm(title, question, deleteLabel, cancelLabel, true);
    if (!yes || !shown)
        co_return;
    // The tile is locked while the delete runs; a failure shows as the toast.
    const auto work = [api, token, documentId, studentId] { return api->deleteStudentDocument(token, documentId, studentId); };
    // A false result ends here without a toast of success; the routine has its own failure text.
    if (!co_await m_deleting->run(work))
        co_return;
    // Called through a copy because the reload may replace the panel and destroy this tile, and
    // m_reload with it.
    const std::function<void()> reload = m_reload;
    if (reload)
        reload();
    // Tested again, as the reload just called may have removed the tile.
    if (shown)
        toast(QStringLiteral("Document deleted"), MessageKind::success);
}

// ---- DocumentsSection -------------------------------------------------------------------------------

bool DocumentsSection::isManager(const AuthProvider *auth)
{
    if (!auth || !auth->user())
        return false;
    const UserRole role = auth->user()->role;
    // Other roles, the super admin included, get neither the add button nor the delete buttons.
    return role == UserRole::admin || role == UserRole::receptionist || role == UserRole::teacher;
}

DocumentsSection::DocumentsSection(const Json &student, const JsonList &documents, QPointer<AuthProvider> auth,
                                   std::function<void()> reload, QWidget *parent)
    : Panel(QStringLiteral("documentsSection"), QStringLiteral("Documents"), QStringLiteral("folder"), parent),
      m_studentId(studentProfile::text(student, {"id", "student_id"})), m_auth(std::move(auth)), m_reload(std::move(reload))
{
    // Decided once for the panel and passed to each tile, so a change of role shows only after the
    // panel is built again.
    const bool manager = isManager(m_auth.data());
    if (manager) {
        m_add = new QPushButton(QIcon(icons::pixmapByName(QStringLiteral("upload"), kBlue.pick(), 16)), QStringLiteral("Add Document"),
                                this);
        m_add->setObjectName(QStringLiteral("addDocumentButton"));
        m_add->setProperty("variant", QStringLiteral("outlined"));
        connect(m_add, &QPushButton::clicked, this, [this] { launch(uploadDocument(), QStringLiteral("upload document")); });
        body()->addWidget(m_add);
    }
    // The add button is locked while an upload runs; a failure shows as the toast.
    m_uploading = new SaveRoutine(this);
    m_uploading->setButton(m_add);
    m_uploading->leaveDismissible();
    m_uploading->setFailureText([](std::exception_ptr error) { return QStringLiteral("Upload failed: ") + describeException(error); });
    if (documents.empty()) {
        body()->addWidget(addText(QStringLiteral("documentsEmpty"), QStringLiteral("No documents uploaded yet."), Type::small,
                                  Palette::secondaryText));
        return;
    }
    // Tiles keep the order of the list and get the same reload action as the panel.
    for (const Json &document : documents)
        body()->addWidget(new DocumentTile(document, m_studentId, manager, m_auth, m_reload, this));
}

// Asks for the name first and the file second, then sends both. Cancelling either dialog, or
// leaving the name blank, ends the upload without a message.
QCoro::Task<> DocumentsSection::uploadDocument()
{
    auto shown = guard(this);
    const QString token = tokenOf(m_auth.data());
    const QString studentId = m_studentId;
    if (token.isEmpty() || studentId.isEmpty())
        co_return;
    const std::shared_ptr<SchoolApiService> api = m_auth->api();
    const QString dialogTitle = QStringLiteral("Document title");
    const QString fieldLabel = QStringLiteral("Document name");
    const QString start;
    const QString nextLabel = QStringLiteral("Next");
    const QString cancelLabel = QStringLiteral("Cancel");
    const std::optional<QString> typed = co_await Dialogs::textInput(dialogTitle, fieldLabel, start, nextLabel, cancelLabel);
    if (!shown || !typed)
        co_return;
    const QString name = studentProfile::trimmed(*typed);
    if (name.isEmpty())
        co_return;
    const QList<FileFilter> filters{FileFilter{QStringLiteral("PDF or image"),
                                               {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("pdf")}}};
    const QString pickerTitle = QStringLiteral("Select Student Document (PDF/Image)");
    const QStringList files = co_await Dialogs::openFiles(pickerTitle, filters, false);
    // The panel may have gone while the file dialog was open. Just the first path is used, so it
    // must not be blank.
    if (!shown || files.isEmpty() || files.first().trimmed().isEmpty())
        co_return;
    const QString path = files.first();
    // Captures by value, so the request depends on neither the panel nor its members.
    const auto work = [api, token, path, studentId, name] { return api->uploadStudentDocument(token, path, studentId, name); };
    if (!co_await m_uploading->run(work))
        co_return;
    const std::function<void()> reload = m_reload;
    if (reload)
        reload();
    if (shown)
        toast(QStringLiteral("Document uploaded"), MessageKind::success);
}

} // namespace qb
