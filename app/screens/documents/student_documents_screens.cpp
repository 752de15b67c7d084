/*
 * Loads the children's profiles, turns their documents into grouped cards and runs Open, Download
 * and Share on a chosen group. The base screen builds the page and starts the load in its
 * constructor; the load copies what it needs from the login and then works without the screen. Its
 * result replaces the group list and the model rows together, so a row number finds its group. The
 * two derived screens supply the texts and rules of their kind, and turn a group into a document
 * action with an address, a name, a format and a renderer. Actions take their group by value, so a
 * reload can't change it under them.
 */
#include "screens/documents/student_documents_screens.h"

#include "context/auth_provider.h"
#include "core/async.h"
#include "core/navigator.h"
#include "core/time_limit.h"
#include "screens/documents/document_redraws.h"
#include "screens/documents/id_card_model.h"
#include "screens/documents/published_document_actions.h"
#include "services/api_errors.h"
#include "services/school_api_service.h"
#include "widgets/action_card_view.h"
#include "widgets/action_menu.h"
#include "widgets/app_feedback.h"
#include "widgets/loading_page.h"
#include "widgets/progress_ring.h"
#include "widgets/record_list_model.h"
#include "widgets/server_state.h"
#include "widgets/top_bar.h"

#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace qb {

using namespace published;

namespace {

// One value for both kinds of list. It is read again before each child's request, so a change also
// reaches the remaining children of a load already running.
int g_profileLimitMs = 15'000;

constexpr char32_t kErrorIcon = 0xE902; // alert-circle

// The shown name of a document: its file_name, else the group's title.
QString shownName(const Json &document, const QString &title)
{
    const QString stored = documents::idCardField(document, {"file_name"});
    return stored.isEmpty() ? title : stored;
}

QLabel *centred(const QString &text, const QString &name)
{
    auto *label = new QLabel(text);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setProperty("secondary", true);
    return label;
}

const QString kCertificateMissing = QStringLiteral("Certificate file is not available");

} // namespace

// ---- The shared list ------------------------------------------------------------------------------

int StudentDocumentsScreen::profileLimitMs() { return g_profileLimitMs; }
void StudentDocumentsScreen::setProfileLimitMs(int milliseconds) { g_profileLimitMs = milliseconds; }

StudentDocumentsScreen::StudentDocumentsScreen(AuthProvider &auth, Kind kind, DocumentRenderer renderer, QWidget *parent)
    : QWidget(parent), m_renderer(std::move(renderer)), m_auth(&auth), m_kind(std::move(kind)),
      m_api(auth.api())
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = makeTopBar(this, m_kind.title, true);
    popOnBack(m_bar, this);
    column->addWidget(m_bar);
    m_page = new LoadingPage(this);
    auto *waiting = new QWidget;
    auto *waitingLayout = new QVBoxLayout(waiting);
    waitingLayout->addWidget(new ProgressRing(36, 4), 0, Qt::AlignCenter);
    m_page->setPlaceholder(waiting);
    m_page->setEmptyPanel(centred(m_kind.emptyText, QStringLiteral("studentDocumentsEmpty")));
    const QString prefix = m_kind.failurePrefix;
    // The failure panel is made after this constructor has returned, so the prefix is copied into
    // the function rather than read from the local variable.
    m_page->setFailurePanel([prefix](const QString &failure, std::function<void()> retry) -> QWidget * {
        auto *panel = new ServerState(prefix + failure, QString(), kErrorIcon, std::move(retry), QStringLiteral("Retry"));
        panel->setObjectName(QStringLiteral("studentDocumentsFailure"));
        return panel;
    });
    if (m_kind.refresh) {
        // A reload shows the progress indicator, as the first load does.
        disconnect(m_page->refreshAction(), &QAction::triggered, m_page, &LoadingPage::refresh);
        // The page's own connection is dropped first; with both in place one trigger would start a
        // refresh and a load.
        connect(m_page->refreshAction(), &QAction::triggered, m_page, &LoadingPage::load);
        m_bar->addAction(m_page->refreshAction(), QStringLiteral("refresh-cw"));
    } else {
        // Without a reload the action is not put in the bar. Disabling it and clearing its
        // shortcuts also keeps the keyboard from starting one.
        m_page->refreshAction()->setEnabled(false);
        m_page->refreshAction()->setShortcuts({});
    }

    m_model = new RecordListModel(this);
    const QString icon = m_kind.icon;
    m_list = new ActionCardView([icon](const Json &record) {
        ActionCard card;
        card.avatarIcon = icon;
        card.title = json::text(json::find(record, "title"));
        const QString line = json::text(json::find(record, "line"));
        if (!line.isEmpty())
            card.lines = {line};
        return card;
    });
    m_list->setObjectName(QStringLiteral("studentDocumentsList"));
    m_list->setModel(m_model);
    connect(m_list->cardDelegate(), &ActionCardDelegate::menuRequested, this, &StudentDocumentsScreen::showMenu);
    // The row is checked against the groups before it is used as an index. The group is copied
    // into the action, which may still be running when a reload replaces the list.
    connect(m_list->cardDelegate(), &ActionCardDelegate::cardClicked, this, [this](int row) {
        if (row >= 0 && row < int(m_groups.size()))
            launch(openGroup(m_groups[std::size_t(row)]), QStringLiteral("open document"));
    });
    auto *inset = new QWidget;
    auto *insetColumn = new QVBoxLayout(inset);
    insetColumn->setContentsMargins(16, 10, 16, 0);
    insetColumn->addWidget(m_list);
    m_page->setContent(inset);
    column->addWidget(m_page, 1);

    m_page->setLoad<std::vector<StudentDocumentGroup>>([this] { return load(); }, [this](std::vector<StudentDocumentGroup> &groups) {
        // The groups are stored before the rows are made from them in the same order, so model row
        // n and group n belong together. Clicks and the menu rely on this. The result is false for
        // an empty list, which has no rows to show.
        m_groups = std::move(groups);
        JsonList rows;
        for (const StudentDocumentGroup &group : m_groups)
            rows.push_back(Json{{"title", ss(titleOf(group))}, {"line", ss(lineOf(group))}});
        m_model->setRecords(std::move(rows));
        emit listChanged();
        return !m_groups.empty();
    });
    // Comes last, since the load needs the two functions given above, and showing its result needs
    // the model and the list. Rows are made through titleOf and lineOf, which are pure virtual in
    // this class, so none may be built before the derived constructor has taken over.
    m_page->load();
}

StudentDocumentsScreen::~StudentDocumentsScreen() = default;

namespace {

// The profile of one child; the frame keeps the service alive while the request runs, also after
// a time limit gave up waiting for it.
QCoro::Task<Json> profileOf(std::shared_ptr<SchoolApiService> api, QString token, QString id)
{
    QCoro::Task<Json> asking = api->getStudentProfile(std::move(token), std::move(id));
    co_return co_await std::move(asking);
}

// The children's profiles, one after another, grouped by rule. Reads nothing of the screen, so
// it may outlive it.
QCoro::Task<std::vector<StudentDocumentGroup>> loadChildren(std::shared_ptr<SchoolApiService> api, QString token,
                                                            QList<Student> students, StudentDocumentRule rule)
{
    // Each limit counts for one child, not for the whole load: with 15 s each, three children that
    // never answer take 45 s and give an empty list rather than a failure.
    std::vector<ChildDocuments> children;
    // A child whose profile fails or is late is left out.
    for (const Student &student : std::as_const(students)) {
        const QString id = student.id.trimmed();
        if (id.isEmpty())
            continue;
        std::optional<Json> profile;
        try {
            QCoro::Task<Json> asking = withTimeLimit(profileOf(api, token, id), g_profileLimitMs,
                                                     QStringLiteral("The server did not answer in time"));
            profile = co_await std::move(asking);
        } catch (...) {
            continue;
        }
        // The class text and the documents start empty and are filled below. A child without
        // documents is still passed on to the grouping.
        ChildDocuments child{id, student.name, {}, {}};
        QStringList classParts;
        // Blank parts are dropped so that no stray dash appears: class "5" and section "A" give "5
        // - A", and a section alone gives "A".
        for (const QString &part : {student.className.trimmed(), student.section.trimmed()})
            if (!part.isEmpty())
                classParts.append(part);
        child.classText = classParts.join(QStringLiteral(" - "));
        // A missing or non-array "documents" counts as none, and entries that are not objects are
        // skipped. The rest are copied, because the profile ends with this round of the loop.
        if (const Json *documents = json::find(*profile, "documents"); documents && documents->is_array()) {
            for (const Json &document : *documents)
                if (document.is_object())
                    child.documents.push_back(document);
        }
        children.push_back(std::move(child));
    }
    co_return groupStudentDocuments(children, rule);
}

QCoro::Task<std::vector<StudentDocumentGroup>> failedLoad(QString text)
{
    // Thrown inside a coroutine, the exception is kept in the task and reaches whoever awaits it,
    // just like a failure of the real load. The co_return below is never reached, but it is what
    // makes this function a coroutine.
    throw SchoolApiException(std::move(text));
    co_return {};
}

} // namespace

QCoro::Task<std::vector<StudentDocumentGroup>> StudentDocumentsScreen::load()
{
    // This function is not a coroutine: it reads the login at once and hands over copies, so the
    // returned task needs neither the screen nor the provider's user. A provider that is gone, a
    // missing token and a blank one all end in the same request to log in.
    const QString token = m_auth && m_auth->accessToken() ? m_auth->accessToken()->trimmed() : QString();
    if (token.isEmpty() || !m_auth->user())
        return failedLoad(QStringLiteral("Please login again"));
    return loadChildren(m_api, token, m_auth->user()->students, m_kind.rule);
}

const Json *StudentDocumentsScreen::pdfDocument(const StudentDocumentGroup &group) const
{
    // The result points into the group's own documents, so it is valid only as long as that group
    // is. Callers must expect null when no copy matches.
    return firstDocument(group.documents, m_kind.isPdf);
}

const Json *StudentDocumentsScreen::imageDocument(const StudentDocumentGroup &group) const
{
    return firstDocument(group.documents, m_kind.isImage);
}

const Json &StudentDocumentsScreen::primaryDocument(const StudentDocumentGroup &group) const
{
    if (const Json *pdf = pdfDocument(group))
        return *pdf;
    if (const Json *image = imageDocument(group))
        return *image;
    // Reached when no copy counts as PDF or image. The group must hold at least one document,
    // since front() of an empty vector is undefined.
    return group.documents.front();
}

void StudentDocumentsScreen::showMenu(int row, QPoint at)
{
    if (row < 0 || row >= int(m_groups.size()))
        return;
    // A copy, because the menu stays open while the event loop runs and a reload may replace the
    // list before an action is chosen. Each action then works on the group the menu was opened
    // for.
    const StudentDocumentGroup group = m_groups[std::size_t(row)];
    auto *menu = new ActionMenu(this);
    menu->setObjectName(QStringLiteral("studentDocumentMenu"));
    // popup() returns at once, so the menu has to delete itself on closing; otherwise each one
    // shown would stay a child of the screen until the screen goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *open = menu->addIconAction(QStringLiteral("external-link"), QStringLiteral("Open"));
    open->setObjectName(QStringLiteral("studentDocumentOpen"));
    connect(open, &QAction::triggered, this, [this, group] { launch(openGroup(group), QStringLiteral("open document")); });
    QAction *download = menu->addIconAction(QStringLiteral("download"), QStringLiteral("Download"));
    download->setObjectName(QStringLiteral("studentDocumentDownload"));
    connect(download, &QAction::triggered, this, [this, group] { launch(downloadGroup(group), QStringLiteral("download document")); });
    QAction *share = menu->addIconAction(QStringLiteral("share-2"), QStringLiteral("Share"));
    share->setObjectName(QStringLiteral("studentDocumentShare"));
    connect(share, &QAction::triggered, this, [this, group] { launch(shareGroup(group), QStringLiteral("share document")); });
    menu->popup(at);
}

// ---- Certificates -------------------------------------------------------------------------------

StudentCertificatesScreen::StudentCertificatesScreen(AuthProvider &auth, QWidget *parent)
    : StudentDocumentsScreen(auth,
                             {QStringLiteral("Certificates"), QStringLiteral("No certificates published yet."),
                              QStringLiteral("Unable to load certificates: "), QStringLiteral("award"), kCertificateRule, true,
                              &isPdfCertificateDoc, &isImageCertificateDoc},
                             certificateRedrawFor(&auth), parent)
{
    setObjectName(QStringLiteral("studentCertificates"));
}

QString StudentCertificatesScreen::titleOf(const StudentDocumentGroup &group) const
{
    // The title comes from the copy that Open and Share use, with "Certificate" as the fallback;
    // ID cards show the group's title instead.
    return documents::idCardField(primaryDocument(group), {"title"}, QStringLiteral("Certificate"));
}

QString StudentCertificatesScreen::lineOf(const StudentDocumentGroup &group) const
{
    QStringList parts{group.studentName};
    if (!group.classText.isEmpty())
        parts.append(group.classText);
    // The day of created_at: the text before its first space, or before the "T" of an ISO stamp.
    QString created = json::text(json::find(primaryDocument(group), "created_at")).section(QLatin1Char(' '), 0, 0);
    // Static, so the pattern is compiled once and not for each row.
    static const QRegularExpression isoStamp(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})T"));
    if (const auto m = isoStamp.match(created); m.hasMatch())
        created = m.captured(1);
    // A text that has no space and doesn't start with an ISO stamp is shown as it came. An empty
    // one adds no part, so the line doesn't end in a dash.
    if (!created.isEmpty())
        parts.append(created);
    return parts.join(QStringLiteral(" - "));
}

QCoro::Task<> StudentCertificatesScreen::openGroup(StudentDocumentGroup group)
{
    // A reference into the group parameter, which lives in the coroutine's frame, so it holds
    // until the action is finished.
    const Json &document = primaryDocument(group);
    DocumentAction action{document, documentUrl(document), shownName(document, group.title), QStringLiteral("pdf"),
                          m_renderer, kCertificateMissing};
    co_await openPublishedDocument(this, std::move(action));
}

QCoro::Task<> StudentCertificatesScreen::downloadGroup(StudentDocumentGroup group)
{
    // Taken before the first wait, so that the code after the format question can tell whether the
    // screen still exists.
    auto shown = guard(this);
    const Json *pdf = pdfDocument(group);
    const Json *image = imageDocument(group);
    QString format;
    if (pdf && !image) {
        format = QStringLiteral("pdf");
    } else if (image && !pdf) {
        format = QStringLiteral("jpg");
    } else {
        // The question comes up only when both copies exist or neither does; a single copy settles
        // the format by itself. With neither, both rows are shown disabled, each with the reason.
        std::vector<FormatRow> rows{
            FormatRow::pdf(pdf ? QStringLiteral("Best for printing") : QStringLiteral("PDF file is not available for this certificate"),
                           pdf != nullptr),
            FormatRow::jpg(image ? QStringLiteral("Best for quick sharing") : QStringLiteral("JPG file is not available for this certificate"),
                           image != nullptr)};
        QCoro::Task<QString> asking = askDocumentFormat(QStringLiteral("Download Format"), std::move(rows),
                                                        QStringLiteral("certificateFormat"));
        format = co_await std::move(asking);
        // Both checks must come before the lookups below, which read the screen's members. The
        // group is in the coroutine's frame and would outlive the screen; the members would not.
        if (!shown || format.isEmpty())
            co_return;
    }
    const Json *chosen = format == QLatin1String("jpg") ? imageDocument(group) : pdfDocument(group);
    // When the chosen format has no copy, the primary document is used with that format, so there
    // is always a document to act on.
    const Json &document = chosen ? *chosen : primaryDocument(group);
    const QString name = shownName(document, group.title);
    DocumentAction action{document, documentUrl(document), name, format, m_renderer, kCertificateMissing};
    co_await downloadPublishedDocument(this, std::move(action), QStringLiteral("Certificate Downloaded"));
}

QCoro::Task<> StudentCertificatesScreen::shareGroup(StudentDocumentGroup group)
{
    const Json &document = primaryDocument(group);
    DocumentAction action{document, documentUrl(document), shownName(document, group.title), QStringLiteral("pdf"),
                          m_renderer, kCertificateMissing};
    co_await sharePublishedDocument(this, std::move(action), false);
}

// ---- ID cards -----------------------------------------------------------------------------------

StudentIdCardsScreen::StudentIdCardsScreen(AuthProvider &auth, QWidget *parent)
    : StudentDocumentsScreen(auth,
                             {QStringLiteral("ID Cards"), QStringLiteral("No ID cards published yet."),
                              QStringLiteral("Unable to load ID cards: "), QStringLiteral("credit-card"), kIdCardRule, false,
                              &isPdfIdCardDoc, &isImageIdCardDoc},
                             studentIdCardRedraw(), parent)
{
    setObjectName(QStringLiteral("studentIdCards"));
}

QString StudentIdCardsScreen::titleOf(const StudentDocumentGroup &group) const
{
    return group.title;
}

QString StudentIdCardsScreen::lineOf(const StudentDocumentGroup &group) const
{
    return group.studentName;
}

QCoro::Task<> StudentIdCardsScreen::openGroup(StudentDocumentGroup group)
{
    const Json &document = primaryDocument(group);
    // The format follows the copy that was picked: PDF if the group has one, else JPG, also when
    // the primary document is neither. Certificates pass "pdf" for Open and Share in each case.
    const QString format = pdfDocument(group) ? QStringLiteral("pdf") : QStringLiteral("jpg");
    DocumentAction action{document, documentUrl(document), shownName(document, group.title), format, m_renderer, {}};
    co_await openPublishedDocument(this, std::move(action));
}

QCoro::Task<> StudentIdCardsScreen::downloadGroup(StudentDocumentGroup group)
{
    auto shown = guard(this);
    // Unlike certificates, ID cards ask even when only one copy exists, and the row of a missing
    // format is disabled.
    QCoro::Task<QString> asking = askDocumentFormat(
        QString(), {FormatRow::pdf({}, pdfDocument(group) != nullptr), FormatRow::jpg({}, imageDocument(group) != nullptr)},
        QStringLiteral("idCardFormat"));
    const QString format = co_await std::move(asking);
    // A dismissed sheet asks for nothing.
    if (!shown || format.isEmpty())
        co_return;
    const Json *document = format == QLatin1String("jpg") ? imageDocument(group) : pdfDocument(group);
    // There is no fallback to another copy here: a format without its own document ends the
    // download without a message.
    if (!document)
        co_return;
    DocumentAction action{*document, documentUrl(*document), shownName(*document, group.title), format, m_renderer, {}};
    if (action.url.isEmpty())
        action.fileName.clear(); // the popup names the drawn file itself
    co_await downloadPublishedDocument(this, std::move(action), QStringLiteral("ID Card Downloaded"));
}

QCoro::Task<> StudentIdCardsScreen::shareGroup(StudentDocumentGroup group)
{
    // Shares the same copy as Open, chosen in the same order, so both actions on a card use one
    // document and one format.
    const Json &document = primaryDocument(group);
    const QString format = pdfDocument(group) ? QStringLiteral("pdf") : QStringLiteral("jpg");
    DocumentAction action{document, documentUrl(document), shownName(document, group.title), format, m_renderer, {}};
    co_await sharePublishedDocument(this, std::move(action), false);
}

} // namespace qb
