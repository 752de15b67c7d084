/*
 * Builds the two bottom sheets in which gallery texts are typed. The album sheet does its own
 * sending: it creates or updates depending on whether it was given a record, then closes itself
 * and reloads the gallery screen. The photo sheet sends nothing; its caller awaits ask() and gets
 * the title back through the result of the modal handle. Both are shown on the navigator's
 * overlay, and nothing opens when there is none.
 */
#include "screens/gallery/gallery_sheets.h"

#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/navigator.h"
#include "screens/gallery/gallery_rules.h"
#include "screens/gallery/gallery_screen.h"
#include "screens/gallery/gallery_views.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/form_fields.h"
#include "widgets/list_top.h"
#include "widgets/save_routine.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

QLabel *makeLabel(const QString &text, const TextStyle &style, QWidget *parent, const QString &name = {})
{
    auto *label = new QLabel(text, parent);
    setTextStyle(label, style);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

QLabel *makeCounter(QWidget *parent, const QString &name)
{
    auto *counter = makeLabel(QString(), Type::footnote, parent, name);
    counter->setProperty("secondary", true);
    counter->setAlignment(Qt::AlignRight);
    return counter;
}

// 12 characters of 200 read "12/200". The length is QString's size, which counts UTF-16 units, so
// an emoji can count as two.
QString counterText(qsizetype length, int limit)
{
    return QStringLiteral("%1/%2").arg(length).arg(limit);
}

} // namespace

// ==== AlbumSheet ==============================================================================

AlbumSheet::AlbumSheet(GalleryScreen *screen, std::shared_ptr<Json> album, QString token)
    : m_screen(screen), m_album(std::move(album)), m_token(std::move(token))
{
    setObjectName(QStringLiteral("albumSheet"));
    setAttribute(Qt::WA_StyledBackground);
    // A null record means a new album; this one test picks the heading, the starting texts and the
    // button's label.
    const bool editing = m_album != nullptr;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 10, 24, 24);
    column->setSpacing(8);
    m_close = addSheetHead(this, editing ? QStringLiteral("Edit Album") : QStringLiteral("Create Album"),
                           QStringLiteral("albumSheet"));

    m_title = new QLineEdit(editing ? gallery::albumName(*m_album) : QString(), this);
    m_title->setObjectName(QStringLiteral("albumTitleField"));
    m_title->setMaxLength(gallery::kTitleLimit);
    m_title->setPlaceholderText(QStringLiteral("Album Title"));
    addLabelledField(column, this, QStringLiteral("Album Title"), m_title);
    m_titleCounter = makeCounter(this, QStringLiteral("albumTitleCounter"));
    column->addWidget(m_titleCounter);
    // The title is filled before textChanged is connected, so the counter is also set once by hand
    // below.
    auto countTitle = [this] { m_titleCounter->setText(counterText(m_title->text().size(), gallery::kTitleLimit)); };
    connect(m_title, &QLineEdit::textChanged, this, countTitle);
    countTitle();

    m_description = new QPlainTextEdit(editing ? gallery::albumDescription(*m_album) : QString(), this);
    m_description->setObjectName(QStringLiteral("albumDescriptionField"));
    m_description->setPlaceholderText(QStringLiteral("Description"));
    // Tab moves on to the next field instead of putting a tab character into the description.
    m_description->setTabChangesFocus(true);
    // The height follows the font, from three to five lines plus 20 pixels: a line spacing of 16
    // gives 68 to 100.
    const int line = QFontMetrics(m_description->font()).lineSpacing();
    m_description->setMinimumHeight(line * 3 + 20);
    m_description->setMaximumHeight(line * 5 + 20);
    addLabelledField(column, this, QStringLiteral("Description"), m_description);
    m_descriptionCounter = makeCounter(this, QStringLiteral("albumDescriptionCounter"));
    column->addWidget(m_descriptionCounter);
    // QPlainTextEdit has no maximum length of its own, unlike the title's QLineEdit, so a slot
    // enforces the limit after each change. The direct call below sets the counter for the
    // starting text.
    connect(m_description, &QPlainTextEdit::textChanged, this, &AlbumSheet::limitDescription);
    limitDescription();

    m_save = new BusyButton(editing ? QStringLiteral("Save Album") : QStringLiteral("Create Album"), this);
    m_save->setObjectName(QStringLiteral("albumSaveButton"));
    connect(m_save, &QPushButton::clicked, this, [this] { launch(save(), QStringLiteral("album save")); });
    column->addSpacing(6);
    column->addWidget(m_save);

    m_saving = new SaveRoutine(this);
    m_saving->lock({m_title, m_description, m_close});
    m_saving->setButton(m_save);
}

bool AlbumSheet::isSaving() const
{
    return m_saving->isRunning();
}

// Cuts the surplus just before the cursor, where typed or pasted text ends. With 498 characters
// and 5 pasted at position 100, the text has 503 and the cursor stands at 105; over is 3 and at is
// 102, so characters 102 to 104 go and the first two pasted ones stay.
void AlbumSheet::limitDescription()
{
    const QString text = m_description->toPlainText();
    if (text.size() > gallery::kDescriptionLimit) {
        // Typing or pasting stops at the limit: what goes past it is dropped where it was added.
        QTextCursor cursor = m_description->textCursor();
        const int over = int(text.size()) - gallery::kDescriptionLimit;
        // Clamped because QString::left takes a negative length to mean the whole string.
        const int at = std::max(0, cursor.position() - over);
        const QString kept = text.left(at) + text.mid(at + over);
        // setPlainText emits textChanged, which would call this slot again from within itself.
        const QSignalBlocker block(m_description);
        m_description->setPlainText(kept);
        // setPlainText puts the cursor back at the start, so it is fetched anew and set to where
        // the cut was made.
        cursor = m_description->textCursor();
        cursor.setPosition(std::min(at, int(kept.size())));
        m_description->setTextCursor(cursor);
    }
    // Read from the field again, since the text may just have been shortened.
    m_descriptionCounter->setText(counterText(m_description->toPlainText().size(), gallery::kDescriptionLimit));
}

// The overlay is checked before the sheet is created, so no sheet is left without a place to go.
// The handle can only be stored after openSheet returns, and save() relies on it to close the
// sheet.
QPointer<AlbumSheet> AlbumSheet::open(GalleryScreen *screen, std::shared_ptr<Json> album, QString token)
{
    Navigator *nav = Navigator::instance();
    if (!nav || !nav->overlay())
        return nullptr;
    auto *sheet = new AlbumSheet(screen, std::move(album), std::move(token));
    sheet->m_handle = nav->overlay()->openSheet(
        sheet, ModalOptions{.dismissible = true, .objectName = QStringLiteral("albumSheetScrim"), .maxWidth = 640});
    sheet->m_title->setFocus();
    return sheet;
}

// Everything needed after the request is copied into locals first: the screen as a QPointer, the
// handle and the id. The steps after the wait use only these and no member of the sheet, which may
// be gone by then.
QCoro::Task<> AlbumSheet::save()
{
    if (isSaving())
        co_return;
    const QString title = m_title->text().trimmed();
    if (title.isEmpty())
        co_return;
    const QString description = m_description->toPlainText().trimmed();
    QPointer<GalleryScreen> screen = m_screen;
    if (!screen)
        co_return;
    const ModalHandle handle = m_handle;
    const std::shared_ptr<SchoolApiService> api = screen->m_api;
    const QString token = m_token;
    // The presence of a record, not the content of its id, decides between update and create.
    const std::optional<QString> id = m_album ? std::optional(json::idText(*m_album)) : std::nullopt;
    const auto work = [api, token, id, title, description] {
        return id ? api->updateGalleryCategory(token, *id, title, description) : api->createGalleryCategory(token, title, description);
    };
    // Nothing more happens if the save failed, the screen has gone, or the sheet was closed in the
    // meantime.
    if (!co_await m_saving->run(work) || !screen || !handle.isOpen())
        co_return;
    handle.close();
    // A new album stands at the grid's top: the grid shows it when it comes back.
    if (!id)
        showTopAtNextReload(screen->grid());
    // Comes after the call above, which is meant for the next reload. An edited album skips that
    // call.
    screen->reload();
}

// ==== PhotoDetailsSheet =======================================================================

PhotoDetailsSheet::PhotoDetailsSheet()
{
    setObjectName(QStringLiteral("photoDetailsSheet"));
    setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 10, 24, 24);
    column->setSpacing(8);
    addSheetHead(this, QStringLiteral("Photo Details"), QStringLiteral("photoDetails"));
    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("photoTitleField"));
    m_title->setMaxLength(gallery::kPhotoTitleLimit);
    m_title->setPlaceholderText(QStringLiteral("Photo Title"));
    addLabelledField(column, this, QStringLiteral("Photo Title"), m_title);
    m_counter = makeCounter(this, QStringLiteral("photoTitleCounter"));
    column->addWidget(m_counter);
    auto count = [this] { m_counter->setText(counterText(m_title->text().size(), gallery::kPhotoTitleLimit)); };
    connect(m_title, &QLineEdit::textChanged, this, count);
    count();
    auto *upload = new BusyButton(QStringLiteral("Upload Photo"), this);
    upload->setObjectName(QStringLiteral("photoUploadButton"));
    connect(upload, &QPushButton::clicked, this, [this] {
        // An empty title still makes a valid QVariant, which is how ask() tells an upload without
        // a title from a dismissal.
        Overlay::handleOf(this).close(QVariant(m_title->text().trimmed()));
    });
    column->addSpacing(6);
    column->addWidget(upload);
}

// Waits on the modal handle and does not touch the sheet once the answer is there. No value means
// that no photo should go up, whether the sheet was dismissed or could not be opened; an empty
// string means going on without a title.
QCoro::Task<std::optional<QString>> PhotoDetailsSheet::ask()
{
    Navigator *nav = Navigator::instance();
    if (!nav || !nav->overlay())
        co_return std::nullopt;
    auto *sheet = new PhotoDetailsSheet;
    const ModalHandle handle = nav->overlay()->openSheet(
        sheet, ModalOptions{.dismissible = true, .objectName = QStringLiteral("photoDetailsScrim"), .maxWidth = 640});
    sheet->m_title->setFocus();
    const QVariant answer = co_await handle.result();
    if (!answer.isValid())
        co_return std::nullopt;
    co_return answer.toString();
}

} // namespace qb
