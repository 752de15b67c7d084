/*
 * Builds the read-only page of one homework, all of it in the constructor. A top bar stays fixed
 * above a scroll area, whose single column receives the header block, the instructions when there
 * are some, and one block per attachment. The texts come straight from the stored homework map,
 * while the due date and the attachment list go through the homework rules first. After
 * construction the page only reacts to its buttons: the back button leaves it, and each attachment
 * block hands its address to its own preview and button row.
 */
#include "screens/academics/homework_detail_screen.h"

#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "screens/academics/homework_cards.h"
#include "screens/academics/homework_rules.h"
#include "services/api_errors.h"
#include "widgets/app_feedback.h"
#include "widgets/attachment_actions.h"
#include "widgets/attachment_buttons.h"
#include "widgets/attachment_preview.h"
#include "widgets/elided_label.h"
#include "widgets/icon_tile.h"
#include "widgets/network_image.h"
#include "widgets/top_bar.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qb {

namespace {

// Borrows the frame of the homework cards so the blocks look like them, but passes an empty tap
// action and sets the plain arrow cursor, since a block leads nowhere.
QFrame *block(QWidget *parent)
{
    auto *frame = new HomeworkCardFrame({}, parent);
    frame->setCursor(Qt::ArrowCursor);
    return frame;
}

} // namespace

// ---- The page ---------------------------------------------------------------------------------

HomeworkDetailScreen::HomeworkDetailScreen(Json homework, QWidget *parent)
    : QWidget(parent)
    , m_homework(std::move(homework))
{
    setObjectName(QStringLiteral("homeworkDetailScreen"));
    const bool dark = ThemeProvider::isDark();
    // Reads the member, not the constructor's parameter, which has already been moved from at this
    // point.
    const auto textOf = [this](const char *key) { return json::text(json::find(m_homework, key)); };

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QFrame *bar = makeTopBar(this, QStringLiteral("Homework Details"), true);
    if (auto *back = bar->findChild<QAbstractButton *>(QStringLiteral("backButton")))
        connect(back, &QAbstractButton::clicked, this, [this] {
            // Pops only while this page is the current one, so a click that arrives after another
            // page has taken its place cannot close that page instead.
            if (Navigator *nav = Navigator::instance(); nav && nav->currentPage() == this)
                nav->pop();
        });
    layout->addWidget(bar);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("homeworkDetailScroll"));
    // The body follows the width of the viewport, which lets the instructions wrap and the titles
    // shorten instead of running out sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(14);

    // Header.
    auto *header = block(body);
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(16, 16, 16, 16);
    headerColumn->setSpacing(10);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    titleRow->addWidget(new IconTile(QStringLiteral("book"), 48, 12, 24, Palette::iconSquare, Palette::brand, header), 0, Qt::AlignTop);
    const Json *titleValue = json::find(m_homework, "title");
    // This title is used again below, where it goes into the display name of every attachment.
    const QString title = json::isNone(titleValue) ? QStringLiteral("Homework") : json::text(titleValue);
    auto *titleLabel = new ElidedLabel(title, header);
    titleLabel->setObjectName(QStringLiteral("homeworkDetailTitle"));
    titleLabel->setMaxLines(2);
    titleLabel->setFont(Type::sheetTitle.font());
    titleLabel->setColor(Palette::primaryText.pick(dark));
    titleRow->addWidget(titleLabel, 1);
    headerColumn->addLayout(titleRow);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(6);
    const QString subject = textOf("subject").isEmpty() ? QStringLiteral("General") : textOf("subject");
    chips->addWidget(new HomeworkInfoChip(QStringLiteral("book-open"), subject, header));
    if (!textOf("class_name").isEmpty())
        chips->addWidget(new HomeworkInfoChip(QStringLiteral("users"), textOf("class_name"), header));
    // The day is shown as stored, cut to ten characters: "2026-12-05T10:00" gives "2026-12-05".
    // Text that is not a date still gets a chip; only an empty value leaves it out.
    if (const QString due = homework::dateOnly(json::find(m_homework, "due_date")); !due.isEmpty())
        chips->addWidget(new HomeworkInfoChip(QStringLiteral("calendar"), due, header));
    chips->addStretch(1);
    headerColumn->addLayout(chips);
    if (!textOf("teacher").isEmpty()) {
        auto *teacher = new QHBoxLayout;
        auto *chip = new HomeworkInfoChip(QStringLiteral("user"), textOf("teacher"), header);
        chip->setObjectName(QStringLiteral("homeworkTeacherChip"));
        teacher->addWidget(chip);
        // The stretch takes the rest of the row, leaving the chip at the left.
        teacher->addStretch(1);
        headerColumn->addLayout(teacher);
    }
    column->addWidget(header);

    if (const QString description = textOf("description"); !description.isEmpty()) {
        auto *box = block(body);
        auto *boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(16, 14, 16, 16);
        auto *heading = new QLabel(QStringLiteral("Instructions"), box);
        heading->setFont(Type::titleMedium.font());
        boxColumn->addWidget(heading);
        auto *text = new QLabel(description, box);
        text->setObjectName(QStringLiteral("homeworkInstructions"));
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Without this, QLabel guesses the format, and instructions containing tags such as <b>
        // could be rendered as rich text instead of being shown as typed.
        text->setTextFormat(Qt::PlainText);
        text->setFont(Type::body.font());
        boxColumn->addWidget(text);
        column->addWidget(box);
    }

    // Filled once, here. The blocks below follow this order, so homeworkAttachment0 belongs to the
    // first entry of attachmentUrls().
    m_urls = homework::detailAttachmentUrls(m_homework);
    for (int i = 0; i < m_urls.size(); ++i) {
        const QString &url = m_urls[i];
        const bool image = AttachmentActions::looksLikeImage(url);
        auto *box = block(body);
        box->setObjectName(QStringLiteral("homeworkAttachment%1").arg(i));
        auto *boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(12, 12, 12, 12);
        boxColumn->setSpacing(10);
        // An image gets its picture above the name row; another file shows only the file icon
        // beside its name.
        if (image)
            boxColumn->addWidget(new AttachmentPreview(url, QStringLiteral("homeworkAttachmentImage"), box));
        const QString name = AttachmentActions::displayFileName(url, title, i, int(m_urls.size()));
        auto *nameRow = new QHBoxLayout;
        auto *icon = new QLabel(box);
        icon->setPixmap(icons::pixmapByName(image ? QStringLiteral("image") : QStringLiteral("file-text"), Palette::brand.pick(dark), 20));
        nameRow->addWidget(icon);
        auto *nameLabel = new ElidedLabel(name, box);
        nameLabel->setObjectName(QStringLiteral("homeworkAttachmentName"));
        nameLabel->setFont(Type::bodyEmphasis.font());
        nameLabel->setColor(Palette::primaryText.pick(dark));
        nameRow->addWidget(nameLabel, 1);
        boxColumn->addLayout(nameRow);
        boxColumn->addWidget(new AttachmentButtonRow(url, name, {QStringLiteral("homeworkAttachmentActions"), QStringLiteral("homeworkOpenButton"), QStringLiteral("homeworkDownloadButton")}, 0, box));
        column->addWidget(box);
    }
    // Takes up spare height, so the blocks of a short homework stay at the top instead of
    // spreading out.
    column->addStretch(1);
    // The body was created without a parent; the scroll area takes ownership of it here.
    // QScrollArea expects the widget's layout to be set before this call.
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);
}

} // namespace qb
