/*
 * Builds the page for one register item in a single pass, in the constructor, after the
 * configuration and the item have been moved into members. The constructor picks one of two paths:
 * a feedback register gets one painted card, any other register goes through buildDetail. The
 * static functions decide without widgets which rows, attachments and documents appear, and
 * buildDetail turns their answers into widgets. It keeps the attachments in m_urls and the rows in
 * m_rows; on the feedback path both stay empty. The gate-pass buttons run apart from this: each
 * click starts a coroutine that hands a copy of the item to GatepassPdf through a SaveRoutine.
 */
#include "workspace/feature_detail_screen.h"

#include "context/auth_provider.h"
#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/icons.h"
#include "core/iso_time.h"
#include "core/navigator.h"
#include "workspace/feature_list_rules.h"
#include "workspace/gatepass_pdf.h"
#include "services/api_errors.h"
#include "widgets/app_feedback.h"
#include "widgets/attachment_actions.h"
#include "widgets/cover_image.h"
#include "widgets/elided_label.h"
#include "widgets/icon_tile.h"
#include "widgets/network_image.h"
#include "widgets/top_bar.h"
#include "widgets/save_routine.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>

namespace qb {

namespace {

constexpr char32_t kCalendarIcon = 0xE927;
// In pixels. The fixed width lines the values up in one column: with the row spacing of 12 a value
// starts at 142. A date row has an 18 pixel icon instead, so its value starts near 30.
constexpr int kLabelColumnWidth = 130;

QFrame *card(const QString &objectName, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(objectName);
    setStyleProperty(frame, "card", true);
    return frame;
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setObjectName(QStringLiteral("featureDetailDivider"));
    line->setFixedHeight(1);
    // The colour is written into the style sheet as text when the line is created, so an existing
    // divider keeps the colour it was made with.
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(cssColor(Palette::outline.pick())));
    return line;
}

QLabel *plainLabel(const QString &text, const TextStyle &style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // QLabel guesses the format by default and would render markup found in an item's value.
    // Forced to plain text, a value such as "<b>late</b>" shows exactly as it was typed.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(style.font());
    return label;
}

} // namespace

// ---- Rules ------------------------------------------------------------------------------------

const QStringList &FeatureDetailScreen::hiddenKeys()
{
    // Keys are compared exactly, case included. The four attachment keys that attachmentUrls reads
    // are listed here because the header card already shows them as blocks; a new attachment key
    // has to be added in both places, or its address also turns up as a row. "verification_code"
    // is absent because hiding it depends on the viewer, which detailRows is told by its flag.
    static const QStringList keys = {
        QStringLiteral("id"),          QStringLiteral("school_id"),     QStringLiteral("class_id"),
        QStringLiteral("class_ids"),   QStringLiteral("class_names"),   QStringLiteral("all_classes"),
        QStringLiteral("subject_id"),  QStringLiteral("subject_ids"),   QStringLiteral("subject_names"),
        QStringLiteral("all_subjects"), QStringLiteral("created_by"),   QStringLiteral("student_id"),
        QStringLiteral("user_id"),     QStringLiteral("requested_by"),  QStringLiteral("teacher_id"),
        QStringLiteral("file_url"),    QStringLiteral("url"),           QStringLiteral("image_url"),
        QStringLiteral("admin_reply"), QStringLiteral("replied_by"),    QStringLiteral("replied_at"),
        QStringLiteral("updated_at"),  QStringLiteral("reviewed_by"),   QStringLiteral("reviewed_at"),
        QStringLiteral("review_note"), QStringLiteral("verified_by"),   QStringLiteral("verified_at"),
        QStringLiteral("unit_cost"),   QStringLiteral("cost"),          QStringLiteral("purchase_price"),
        QStringLiteral("price"),       QStringLiteral("file_urls"),
    };
    return keys;
}

QString FeatureDetailScreen::labelOf(const QString &key)
{
    // Empty parts are skipped, so doubled or outer underscores leave no gap: "_vehicle__no" gives
    // "Vehicle No". It also guarantees that each word has a first character for the loop below to
    // change.
    QStringList words = key.split(QLatin1Char('_'), Qt::SkipEmptyParts);
    // A key that is empty or made of underscores alone has no words; it is returned as it stands
    // rather than as an empty label.
    if (words.isEmpty())
        return key;
    for (QString &word : words)
        word[0] = word[0].toUpper();
    return words.join(QLatin1Char(' '));
}

QString FeatureDetailScreen::createdAtText(const QString &text)
{
    // A fixed table keeps the month names English whatever the system's locale is.
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (const std::optional<QDateTime> when = parseIsoDateTime(text)) {
        // A text with a zone was read as UTC, one without as written: the date is that day.
        const QDate day = when->date();
        // Months count from 1 and the table from 0: "2024-12-09" has month 12, reads months[11]
        // and gives "9 Dec 2024". This relies on the parsed date being valid, since an invalid
        // QDate reports month 0.
        return QStringLiteral("%1 %2 %3").arg(day.day()).arg(QLatin1String(months[day.month() - 1])).arg(day.year());
    }
    // Text that does not parse is still shown. "2024-13-40T10:00" gives "2024-13-40", and
    // "yesterday", having no capital T, comes back whole.
    return text.section(QLatin1Char('T'), 0, 0);
}

QList<DetailRow> FeatureDetailScreen::detailRows(const Json &item, bool hideVerificationCode)
{
    QList<DetailRow> rows;
    // Only an object has keys to walk; any other kind of value gives no rows, and buildDetail then
    // leaves out the rows card.
    if (!item.is_object())
        return rows;
    const QStringList &hidden = hiddenKeys();
    for (auto it = item.begin(); it != item.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        if (hidden.contains(key))
            continue;
        if (hideVerificationCode && key == QLatin1String("verification_code"))
            continue;
        const Json &value = it.value();
        if (value.is_null())
            continue;
        const QString text = json::text(value);
        // Trimming serves the test only: a blank value makes no row, while a value that has
        // content is shown with its outer spaces kept.
        if (text.trimmed().isEmpty())
            continue;
        // The test is on the text form and for this key alone: a status of "1" or "0" makes no
        // row, a status of "pending" does, and another key holding "1" keeps its row.
        if (key == QLatin1String("status") && (text == QLatin1String("1") || text == QLatin1String("0")))
            continue;
        // The date row gets an empty label and the flag that makes buildDetail draw the calendar
        // icon in the label's place.
        if (key == QLatin1String("created_at"))
            rows << DetailRow{QString(), createdAtText(text), true};
        else
            rows << DetailRow{labelOf(key), text, false};
    }
    return rows;
}

QStringList FeatureDetailScreen::attachmentUrls(const Json &item)
{
    QStringList urls;
    // This order is the order of the blocks on the page, and buildDetail numbers them by it: an
    // address under "file_url" comes before those under "file_urls".
    for (const char *key : {"file_url", "url", "image_url", "file_urls"}) {
        for (const QString &entry : AttachmentActions::extractUrls(json::find(item, key))) {
            if (entry.trimmed().isEmpty())
                continue;
            const QString url = AttachmentActions::resolveUrl(entry);
            // The scheme is tested after resolving, so the final address counts and not the form
            // the item stored. An entry that still has no http or https scheme is dropped and gets
            // no block.
            if (!url.startsWith(QLatin1String("http://")) && !url.startsWith(QLatin1String("https://")))
                continue;
            // Repeats are also judged on the resolved address: a file named under both "file_url"
            // and "file_urls" gives one block, at its first position.
            if (!urls.contains(url))
                urls << url;
        }
    }
    return urls;
}

bool FeatureDetailScreen::offersGatepassDocuments(const FeatureScreenConfig &config, const Json &item,
                                                  std::optional<UserRole> role)
{
    // The two switches are tested separately because one title can turn on both; feedback wins, as
    // it does in the constructor.
    if (!featureSwitch::gatepass(config) || featureSwitch::feedback(config))
        return false;
    const Json *status = json::find(item, "status");
    // Letter case is ignored but spaces are not: "Approved" passes, "approved " does not. A
    // missing status never offers the documents.
    if (json::isNone(status) || json::text(status).toLower() != QLatin1String("approved"))
        return false;
    // An empty optional equals none of the roles, so a page without a signed-in user gets false
    // here with no separate check.
    return role == UserRole::admin || role == UserRole::teacher || role == UserRole::receptionist;
}

// ---- Feedback card ----------------------------------------------------------------------------

FeedbackInfoCard::FeedbackInfoCard(FeatureTile tile, QWidget *parent) : QWidget(parent), m_tile(std::move(tile))
{
    setObjectName(QStringLiteral("feedbackInfoCard"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The card's height depends on its width, because the text wraps. Without this flag the layout
    // would not ask heightForWidth and would keep the height of the size hint.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int FeedbackInfoCard::heightForWidth(int width) const
{
    // Measured by the same TilePainter, from the same tile, that paintEvent draws with, so the
    // height given to the layout belongs to what is painted. Both must go on using the same tile.
    return TilePainter::layout(m_tile, width).height;
}

QSize FeedbackInfoCard::sizeHint() const
{
    // Before the first layout the widget's own width says little, so narrower widths are measured
    // as 360. A card 100 wide reports the height for 360, one 800 wide the height for 800.
    const int width = std::max(this->width(), 360);
    return {width, heightForWidth(width)};
}

void FeedbackInfoCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    TilePainter::paint(&painter, rect(), m_tile);
}

// ---- Gate-pass documents ----------------------------------------------------------------------

GatepassDocumentActions::GatepassDocumentActions(Json item, QWidget *parent) : QWidget(parent), m_item(std::move(item))
{
    setObjectName(QStringLiteral("gatepassDocumentActions"));
    const bool dark = ThemeProvider::isDark();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_print = new QPushButton(QIcon(icons::pixmapByName(QStringLiteral("printer"), Palette::brand.pick(dark), 16)),
                              QStringLiteral("Print"), this);
    m_print->setObjectName(QStringLiteral("gatepassPrintButton"));
    setStyleProperty(m_print, "variant", QStringLiteral("outlined"));
    m_download = new QPushButton(QIcon(icons::pixmapByName(QStringLiteral("download"), Palette::onFill.pick(dark), 16)),
                                 QStringLiteral("Download PDF"), this);
    m_download->setObjectName(QStringLiteral("gatepassDownloadButton"));
    for (QPushButton *button : {m_print, m_download}) {
        button->setCursor(Qt::PointingHandCursor);
        row->addWidget(button, 1);
    }
    // Each button has its own SaveRoutine, so a running print locks Print and leaves Download PDF
    // usable, and the other way round.
    m_printing = new SaveRoutine(this);
    m_printing->setButton(m_print);
    m_downloading = new SaveRoutine(this);
    m_downloading->setButton(m_download);
    // A clicked slot cannot await, so launch starts the coroutine and the slot returns at once.
    connect(m_print, &QPushButton::clicked, this, [this] { launch(print(), QStringLiteral("print gatepass")); });
    connect(m_download, &QPushButton::clicked, this, [this] { launch(download(), QStringLiteral("download gatepass")); });
}

// Each reports its own failures while the page is open.
QCoro::Task<> GatepassDocumentActions::print()
{
    // The work captures a guarded pointer and its own copy of the item, not this: if the widget is
    // destroyed, the pointer turns null and the item stays valid. The lambda is a local of the
    // coroutine, so it lives for as long as run is awaited. Nothing after the await touches a
    // member; keep it that way, as the widget may be gone by then.
    const auto work = [page = QPointer<QWidget>(this), item = m_item] { return GatepassPdf::print(page, item); };
    co_await m_printing->run(work);
}

QCoro::Task<> GatepassDocumentActions::download()
{
    // Captured the same way as in print, for the same reasons.
    const auto work = [page = QPointer<QWidget>(this), item = m_item] { return GatepassPdf::download(page, item); };
    co_await m_downloading->run(work);
}

// ---- The page ---------------------------------------------------------------------------------

FeatureDetailScreen::FeatureDetailScreen(FeatureScreenConfig config, Json item, AuthProvider &auth, QWidget *parent)
    : QWidget(parent), m_config(std::move(config)), m_item(std::move(item)), m_auth(&auth)
{
    setObjectName(QStringLiteral("featureDetailScreen"));
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    TopBar *bar = makeTopBar(this, m_config.title, true);
    popOnBack(bar, this);
    layout->addWidget(bar);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("featureDetailScroll"));
    // The body follows the width of the viewport, which lets texts wrap and the feedback card find
    // its height. The horizontal bar is switched off below, so anything wider than the viewport
    // would be cut off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent: setWidget below takes ownership. It is called only after the body
    // has been filled, because QScrollArea needs the widget's layout to exist by then.
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("featureDetailBody"));
    if (featureSwitch::feedback(m_config)) {
        buildFeedback(body);
    } else {
        // The role is read once, while the page is built, and stays empty when nobody is signed
        // in. The feedback path needs no role.
        std::optional<UserRole> role;
        if (m_auth && m_auth->user())
            role = m_auth->user()->role;
        buildDetail(body, role);
    }
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);
}

void FeatureDetailScreen::buildFeedback(QWidget *body)
{
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 10, 0, 24);
    FeatureTile tile;
    tile.kind = FeatureTile::Kind::feedback;
    tile.icon = m_config.icon;
    // titleOf may be unset, and calling an empty std::function throws, hence the test here and
    // wherever the item functions are used.
    tile.title = m_config.titleOf ? m_config.titleOf(m_item) : QString();
    const Json *message = json::find(m_item, "message");
    // The item's "message" is preferred as the body; subtitleOf is only the fallback when
    // json::isNone finds no message.
    tile.subtitle = json::isNone(message) ? (m_config.subtitleOf ? m_config.subtitleOf(m_item) : QString())
                                          : json::text(message).trimmed();
    const Json *reply = json::find(m_item, "admin_reply");
    tile.reply = json::isNone(reply) ? QString() : json::text(reply).trimmed();
    column->addWidget(new FeedbackInfoCard(std::move(tile), body));
    column->addStretch(1);
}

void FeatureDetailScreen::buildDetail(QWidget *body, std::optional<UserRole> role)
{
    // Read once for the whole page: the label colours and icon pixmaps below are fixed with this
    // value when they are created.
    const bool dark = ThemeProvider::isDark();
    auto *outer = new QHBoxLayout(body);
    outer->setContentsMargins(16, 16, 16, 24);
    auto *column = new QVBoxLayout;
    column->setSpacing(14);
    outer->addStretch(0);
    outer->addLayout(column, 1);
    outer->addStretch(0);

    // 1. The header card.
    QFrame *header = card(QStringLiteral("featureDetailHeader"), body);
    // The document buttons and the rows card carry the same limit of 920, so the blocks stay
    // equally wide on a large window. Change all three together.
    header->setMaximumWidth(920);
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(16, 16, 16, 16);
    headerColumn->setSpacing(12);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    titleRow->addWidget(new IconTile(m_config.icon, 48, Corner::field, 24, Palette::iconSquare, Palette::brand, header), 0,
                        Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    const QString title = m_config.titleOf ? m_config.titleOf(m_item) : QString();
    auto *titleLabel = new ElidedLabel(title, header);
    titleLabel->setObjectName(QStringLiteral("featureDetailTitle"));
    titleLabel->setMaxLines(2);
    titleLabel->setFont(Type::titleLarge.font());
    titleLabel->setColor(Palette::primaryText.pick(dark));
    texts->addWidget(titleLabel);
    // An empty subtitle gets no label, so it leaves no blank line under the title. The title label
    // is added in any case.
    if (const QString subtitle = m_config.subtitleOf ? m_config.subtitleOf(m_item) : QString(); !subtitle.isEmpty()) {
        auto *subtitleLabel = new ElidedLabel(subtitle, header);
        subtitleLabel->setObjectName(QStringLiteral("featureDetailSubtitle"));
        subtitleLabel->setMaxLines(3);
        subtitleLabel->setFont(Type::body.font());
        subtitleLabel->setColor(Palette::secondaryText.pick(dark));
        texts->addWidget(subtitleLabel);
    }
    titleRow->addLayout(texts, 1);
    headerColumn->addLayout(titleRow);

    // The complete list is needed before the loop, because each file name is worked out from the
    // block's index and the total count.
    m_urls = attachmentUrls(m_item);
    for (int i = 0; i < m_urls.size(); ++i) {
        const QString &url = m_urls[i];
        const bool image = AttachmentActions::looksLikeImage(url);
        auto *block = new QWidget(header);
        block->setObjectName(QStringLiteral("featureAttachment%1").arg(i));
        auto *blockColumn = new QVBoxLayout(block);
        blockColumn->setContentsMargins(0, 4, 0, 0);
        blockColumn->setSpacing(10);
        if (image)
            blockColumn->addWidget(new AttachmentPreview(url, QStringLiteral("featureAttachmentPreview"), block));
        // The name is computed once and given to both the label and the button row, so the two use
        // the same file name.
        const QString name = AttachmentActions::displayFileName(url, title, i, int(m_urls.size()));
        auto *nameRow = new QHBoxLayout;
        nameRow->setSpacing(8);
        auto *icon = new QLabel(block);
        icon->setPixmap(icons::pixmapByName(image ? QStringLiteral("image") : QStringLiteral("file"),
                                            Palette::brand.pick(dark), 18));
        nameRow->addWidget(icon);
        auto *nameLabel = new ElidedLabel(name, block);
        nameLabel->setObjectName(QStringLiteral("featureAttachmentName"));
        nameLabel->setMaxLines(1);
        nameLabel->setFont(Type::bodyEmphasis.font());
        nameLabel->setColor(Palette::primaryText.pick(dark));
        nameRow->addWidget(nameLabel, 1);
        blockColumn->addLayout(nameRow);
        blockColumn->addWidget(new AttachmentButtonRow(url, name, {QStringLiteral("featureAttachmentButtons"), QStringLiteral("featureAttachmentOpen"), QStringLiteral("featureAttachmentDownload")}, AttachmentButtonRow::kSideBySideWidth, block));
        headerColumn->addWidget(block);
    }
    column->addWidget(header);

    // 2. The gate-pass documents.
    if (offersGatepassDocuments(m_config, m_item, role)) {
        // The widget receives its own copy of the item, independent of m_item.
        auto *actions = new GatepassDocumentActions(m_item, body);
        actions->setMaximumWidth(920);
        column->addWidget(actions);
    }

    // 3. The rows card.
    // A gate pass's code is the requesting parent's alone, here as on its tile.
    const bool hideCode = featureSwitch::gatepass(m_config)
        ? !featureRights::seesApprovalCode(m_auth ? m_auth->user() : std::nullopt, m_item)
        : featureRights::canReviewRole(m_config, role);
    // The flag has two meanings by register. On a gate pass the row is hidden from everyone except
    // a user seesApprovalCode accepts, and a destroyed AuthProvider counts as no user. In any
    // other register it is hidden from roles that may review and stays visible to the rest.
    m_rows = detailRows(m_item, hideCode);
    if (!m_rows.isEmpty()) {
        QFrame *rowsCard = card(QStringLiteral("featureDetailRows"), body);
        rowsCard->setMaximumWidth(920);
        auto *rowsColumn = new QVBoxLayout(rowsCard);
        rowsColumn->setContentsMargins(16, 6, 16, 6);
        rowsColumn->setSpacing(0);
        for (int i = 0; i < m_rows.size(); ++i) {
            const DetailRow &row = m_rows[i];
            // The line goes above each row but the first, so three rows get two dividers and none
            // hangs at the card's edge.
            if (i > 0)
                rowsColumn->addWidget(divider(rowsCard));
            auto *line = new QWidget(rowsCard);
            line->setObjectName(row.isDate ? QStringLiteral("featureDetailDateRow") : QStringLiteral("featureDetailRow"));
            auto *lineLayout = new QHBoxLayout(line);
            lineLayout->setContentsMargins(0, 10, 0, 10);
            lineLayout->setSpacing(12);
            if (row.isDate) {
                auto *icon = new QLabel(line);
                icon->setObjectName(QStringLiteral("featureDetailDateIcon"));
                icon->setPixmap(icons::pixmap(kCalendarIcon, Palette::secondaryText.pick(dark), 18));
                lineLayout->addWidget(icon, 0, Qt::AlignTop);
            } else {
                QLabel *label = plainLabel(row.label, Type::bodyEmphasis, line);
                label->setObjectName(QStringLiteral("featureDetailRowLabel"));
                label->setFixedWidth(kLabelColumnWidth);
                setStyleProperty(label, "secondary", true);
                lineLayout->addWidget(label, 0, Qt::AlignTop);
            }
            QLabel *value = plainLabel(row.value, Type::body, line);
            value->setObjectName(QStringLiteral("featureDetailRowValue"));
            // Lets the reader mark and copy a value, for instance a phone number.
            value->setTextInteractionFlags(Qt::TextSelectableByMouse);
            // With the width hint ignored, a long unbroken value cannot force the row wider than
            // the viewport, where it would be cut off. The stretch of 1 below then gives the value
            // all the width the label or icon leaves.
            value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            lineLayout->addWidget(value, 1);
            rowsColumn->addWidget(line);
        }
        column->addWidget(rowsCard);
    }
    // Takes up the spare height, so on a tall window the cards stay together at the top instead of
    // being spread out.
    column->addStretch(1);
}

} // namespace qb
