/*
 * Shows the notice board and lets managers post, edit and delete notices, while every viewer can
 * share one. A load runs through fetch and showRecords, which orders the records and puts them
 * into a model; a search filter and a pager sit on top of it, and their changes queue one rebuild
 * of the cards. The editor sheet works on its own copy of the texts, uploads a picked image before
 * sending the announcement, and then asks the screen to reload. Much of the work is done in
 * coroutines, so they hold guarded pointers and recheck them after waiting. Cards are found again
 * by object name and by their announcementId property.
 */
#include "screens/announcements/announcement_screen.h"

#include "context/auth_provider.h"
#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/dialogs.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "core/overlay.h"
#include "screens/announcements/announcement_poster.h"
#include "screens/announcements/announcement_rules.h"
#include "services/api_errors.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/field_checks.h"
#include "widgets/list_top.h"
#include "widgets/loading_page.h"
#include "widgets/network_image.h"
#include "widgets/record_list_view.h"
#include "widgets/save_routine.h"
#include "widgets/sheet_parts.h"
#include "widgets/school_logo.h"
#include "widgets/server_state.h"
#include "widgets/top_bar.h"
#include "widgets/upload_file_preparer.h"
#include "widgets/upload_progress_dialog.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

using namespace announcements;

namespace {

bool dark() { return ThemeProvider::isDark(); }

// The object name is more than a label: showDeleting finds the delete button of a card through it.
QToolButton *iconButton(QWidget *parent, const QString &name, const QString &icon, const QString &tip,
                        const QColor &color, int size = 20)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setIcon(icons::pixmapByName(icon, color, size));
    button->setIconSize(QSize(size, size));
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    return button;
}

QLabel *textLabel(const QString &text, const TextStyle &style, const QColor &color, QWidget *parent,
                  const QString &name = {})
{
    auto *label = new QLabel(text, parent);
    label->setFont(style.font());
    setTextColor(label, color);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

} // namespace

// ==== AspectRatioNetworkImage =================================================================

AspectRatioNetworkImage::AspectRatioNetworkImage(const QString &url, int radius, QWidget *parent)
    : QWidget(parent), m_radius(radius)
{
    setObjectName(QStringLiteral("announcementImage"));
    // Layouts ask heightForWidth only when the policy says so; without this the picture would not
    // get a height that follows its width.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto &cache = NetworkImageCache::instance();
    // The cache is shared and its signals concern any address, so both handlers first compare the
    // address with their own.
    connect(&cache, &NetworkImageCache::loaded, this, &AspectRatioNetworkImage::onLoaded);
    connect(&cache, &NetworkImageCache::failed, this, &AspectRatioNetworkImage::onFailed);
    // The signals are connected before the load starts, so no answer can be missed.
    setUrl(url);
}

void AspectRatioNetworkImage::setUrl(const QString &url)
{
    // The same address again does nothing, except after a failure, when it works as a retry.
    if (url == m_url && m_status != Status::failed)
        return;
    m_url = url;
    // The old ratio and picture belong to the previous address and must not shape or fill the
    // widget while the new one loads.
    m_ratio.reset();
    m_image = QImage();
    start();
}

void AspectRatioNetworkImage::start()
{
    auto &cache = NetworkImageCache::instance();
    const QUrl url(m_url);
    // A cached picture is shown at once, with its real ratio, and needs no signal from the cache.
    if (const auto image = cache.cached(url)) {
        m_image = *image;
        m_status = Status::loaded;
        if (m_image.width() > 0 && m_image.height() > 0)
            m_ratio = qreal(m_image.width()) / m_image.height();
    } else if (!url.isValid() || !(url.scheme() == u"http" || url.scheme() == u"https")) {
        // An address that is invalid or not http(s) fails here without a request, since there is
        // nothing the cache could load.
        m_status = Status::failed;
    } else {
        // The status is set before load is called, so an answer that arrives during the call is
        // not overwritten by "loading".
        m_status = Status::loading;
        cache.load(url);
    }
    // The ratio may have changed, so the layout has to ask for the height again; update alone
    // would only repaint the old area.
    updateGeometry();
    update();
}

void AspectRatioNetworkImage::onLoaded(const QUrl &url)
{
    if (url != QUrl(m_url))
        return;
    // The signal carries only the address, so the picture is taken from the cache. If it is not
    // there, the widget turns to the failed state.
    if (const auto image = NetworkImageCache::instance().cached(url)) {
        m_image = *image;
        m_status = Status::loaded;
        m_ratio = m_image.width() > 0 && m_image.height() > 0 ? std::optional<qreal>(qreal(m_image.width()) / m_image.height())
                                                               : std::nullopt;
    } else {
        m_status = Status::failed;
        m_ratio.reset();
    }
    updateGeometry();
    update();
}

void AspectRatioNetworkImage::onFailed(const QUrl &url)
{
    if (url != QUrl(m_url))
        return;
    m_status = Status::failed;
    // Without a ratio the widget goes back to the placeholder shape of heightForWidth.
    m_ratio.reset();
    updateGeometry();
    update();
}

int AspectRatioNetworkImage::heightForWidth(int width) const
{
    // Until a picture is known the space is kept at 16:9, so a width of 320 gives 180. Once an 800
    // x 400 picture has loaded, the same width gives 160 and the cards below move up.
    const qreal ratio = m_ratio.value_or(16.0 / 9.0);
    return std::max(1, int(std::lround(width / ratio)));
}

QSize AspectRatioNetworkImage::sizeHint() const
{
    return QSize(320, heightForWidth(320));
}

void AspectRatioNetworkImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = rect();
    QPainterPath clip;
    clip.addRoundedRect(box, m_radius, m_radius);
    // The clip rounds the corners of the picture and of the placeholder alike.
    p.setClipPath(clip);
    if (m_status == Status::loaded && !m_image.isNull()) {
        // The layout may give a size of another ratio, so the picture is fitted and centred and
        // not stretched.
        p.drawImage(fittedImageRect(m_image.size(), box), m_image);
        return;
    }
    p.fillPath(clip, Palette::fieldFill.pick());
    const QColor muted = Palette::secondaryText.pick();
    if (m_status == Status::failed) {
        const QPixmap icon = icons::pixmapByName(QStringLiteral("image"), muted, 32);
        // The offset of 16 is half the icon's size of 32, which centres it in the box.
        p.drawPixmap(QPointF(box.center().x() - 16, box.center().y() - 16), icon);
        // The broken image: the picture icon crossed out.
        p.setPen(QPen(muted, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(box.center().x() - 18, box.center().y() - 18), QPointF(box.center().x() + 18, box.center().y() + 18));
    } else {
        const QPixmap icon = icons::pixmapByName(QStringLiteral("loader"), muted, 22);
        p.drawPixmap(QPointF(box.center().x() - 11, box.center().y() - 11), icon);
    }
}

// ==== The editor sheet ========================================================================

class AnnouncementEditor : public QFrame
{
public:
    AnnouncementEditor(AnnouncementsScreen *screen, const std::optional<Json> &record)
        : m_screen(screen), m_record(record)
    {
        setObjectName(QStringLiteral("announcementEditor"));
        // The texts are copied out of the record, so edits do not touch it. Without a record the
        // form starts empty, with the category "General".
        m_texts = editorTextsFor(record ? &*record : nullptr);
        // The token is read once, when the sheet opens, and save sends this one. An empty token
        // stops the save.
        m_token = screen->m_auth->accessToken().value_or(QString());

        const TextStyle &label = Type::smallStrong;
        const QColor labelColor = Palette::secondaryText.pick();
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(24, 10, 24, 24);
        column->setSpacing(8);

        SheetHead head;
        head.heading = record ? QStringLiteral("Edit Announcement") : QStringLiteral("Post Announcement");
        head.namePrefix = QStringLiteral("editor");
        m_close = addSheetHead(column, this, head).close;

        m_progress = new QProgressBar(this);
        m_progress->setObjectName(QStringLiteral("editorProgress"));
        // A range from 0 to 0 makes Qt show a moving busy bar, since the length of a save is not
        // known.
        m_progress->setRange(0, 0);
        m_progress->setTextVisible(false);
        m_progress->setFixedHeight(3);
        m_progress->hide();
        column->addWidget(m_progress);

        column->addWidget(textLabel(QStringLiteral("Category"), label, labelColor, this));
        m_category = new QComboBox(this);
        m_category->setObjectName(QStringLiteral("editorCategory"));
        m_category->addItems(categories());
        m_category->setCurrentText(shownCategory(m_texts.category));
        // The activated signal comes only from a choice made by the user. A stored category
        // outside the list is therefore shown as "General" but stays in m_texts, and is sent back
        // unchanged unless another one is picked.
        connect(m_category, &QComboBox::activated, this, [this](int index) { m_texts.category = categories().value(index); });
        column->addWidget(m_category);

        column->addWidget(textLabel(QStringLiteral("Title"), label, labelColor, this));
        m_title = new QLineEdit(m_texts.title, this);
        m_title->setObjectName(QStringLiteral("editorTitle"));
        m_title->setPlaceholderText(QStringLiteral("Important Notice"));
        column->addWidget(m_title);
        m_titleError = textLabel(QStringLiteral("Required"), Type::fieldMessage, Palette::error.pick(), this,
                                 QStringLiteral("editorTitleError"));
        m_titleError->hide();
        column->addWidget(m_titleError);

        column->addWidget(textLabel(QStringLiteral("Body"), label, labelColor, this));
        m_body = new QPlainTextEdit(m_texts.body, this);
        m_body->setObjectName(QStringLiteral("editorBody"));
        m_body->setPlaceholderText(QStringLiteral("Announcement details..."));
        // Tab moves on to the next control and does not put a tab character into the text.
        m_body->setTabChangesFocus(true);
        m_body->setFixedHeight(QFontMetrics(m_body->font()).lineSpacing() * 4 + 18);
        column->addWidget(m_body);
        m_bodyError = textLabel(QStringLiteral("Required"), Type::fieldMessage, Palette::error.pick(), this,
                                QStringLiteral("editorBodyError"));
        m_bodyError->hide();
        column->addWidget(m_bodyError);

        auto *imageRow = new QHBoxLayout;
        m_image = new QPushButton(this);
        m_image->setObjectName(QStringLiteral("editorImage"));
        m_image->setProperty("variant", QStringLiteral("outlined"));
        m_image->setIcon(icons::pixmapByName(QStringLiteral("image"), Palette::brand.pick(), 18));
        connect(m_image, &QPushButton::clicked, this, [this] { launch(pickImage(), QStringLiteral("announcement image")); });
        imageRow->addWidget(m_image, 1);
        m_remove = new QPushButton(QStringLiteral("Remove image"), this);
        m_remove->setObjectName(QStringLiteral("editorRemoveImage"));
        m_remove->setProperty("variant", QStringLiteral("text"));
        connect(m_remove, &QPushButton::clicked, this, [this] {
            // Both sources of an image are cleared: the stored address and a picked file not yet
            // uploaded. Saving afterwards sends an empty image_url.
            m_texts.imageUrl.clear();
            m_picked.reset();
            refresh();
        });
        imageRow->addWidget(m_remove);
        column->addLayout(imageRow);

        m_save = new QPushButton(this);
        m_save->setObjectName(QStringLiteral("editorSave"));
        m_save->setMinimumHeight(44);
        connect(m_save, &QPushButton::clicked, this, [this] { launch(save(), QStringLiteral("announcement save")); });
        column->addSpacing(6);
        column->addWidget(m_save);

        // The save: the fields, the image buttons and the ✕ locked, the sheet kept open, a
        // failure named as the toast.
        m_saving = new SaveRoutine(this);
        m_saving->lock({m_close, m_category, m_title, m_body, m_image, m_remove});
        m_saving->setButton(m_save);
        m_saving->setFailureText([](std::exception_ptr error) { return failureMessage(error, QStringLiteral("Save failed: ")); });
        connect(m_saving, &SaveRoutine::runningChanged, this, [this] { refresh(); });
        // This comes last because refresh reads m_saving and the buttons, which must all exist by
        // then.
        refresh();
    }

    void refresh()
    {
        // The whole look of the buttons is derived from m_saving, m_picked, m_texts and m_record,
        // so each change to the first three is followed by a call of this method.
        const bool busy = m_saving->isRunning();
        m_progress->setVisible(busy);
        // A picked file goes before the stored address, as it is the one that save will upload.
        // The button then shows its name.
        m_image->setText(m_picked ? m_picked->shownName
                                  : (!m_texts.imageUrl.trimmed().isEmpty() ? QStringLiteral("Change image")
                                                                           : QStringLiteral("Attach image")));
        m_remove->setVisible(m_picked || !m_texts.imageUrl.trimmed().isEmpty());
        m_save->setText(busy ? QStringLiteral("Saving...")
                             : (m_record ? QStringLiteral("Save Changes") : QStringLiteral("Publish")));
        m_save->setIcon(busy ? icons::pixmapByName(QStringLiteral("loader"), Palette::secondaryText.pick(), 16) : QPixmap());
    }

    QCoro::Task<> pickImage()
    {
        // The sheet or the screen can be destroyed while the file dialog is open, so members may
        // be used again only after self has been checked.
        QPointer<AnnouncementEditor> self(this);
        QPointer<AnnouncementsScreen> screen(m_screen);
        if (!screen)
            co_return;
        const auto picked = co_await screen->m_preparer->pickImage();
        // Without a picked file the earlier choice stays as it was.
        if (!self || !picked)
            co_return;
        m_picked = picked;
        refresh();
    }

    bool validate()
    {
        // The checks are registered at the first run and reused afterwards; registering them at
        // each run would add every field again.
        if (!m_checks) {
            m_checks = new FieldChecks(this);
            m_checks->add(m_title, m_titleError, [this] {
                return m_title->text().trimmed().isEmpty() ? QStringLiteral("Required") : QString();
            });
            m_checks->add(m_body, m_bodyError, [this] {
                // Text made only of blanks counts as empty, in line with editorBody, which trims
                // it before sending.
                return m_body->toPlainText().trimmed().isEmpty() ? QStringLiteral("Required") : QString();
            });
        }
        return m_checks->run();
    }

    QCoro::Task<> save()
    {
        // A second press during a save ends here, and so does a save without a token; neither
        // starts a request.
        if (m_saving->isRunning() || m_token.isEmpty())
            co_return;
        if (!validate())
            co_return;
        QPointer<AnnouncementEditor> self(this);
        QPointer<AnnouncementsScreen> screen(m_screen);
        if (!screen)
            co_return;
        // The handle is taken while the sheet is known to exist, because the editor may be gone
        // when it is needed after the wait.
        const ModalHandle sheet = Overlay::handleOf(this);
        std::shared_ptr<UploadProgressController> progress;
        // The progress dialog belongs to the image upload. A save of texts alone shows only the
        // bar in the sheet.
        if (m_picked)
            progress = UploadProgressDialog::show(screen, m_picked->shownName, QStringLiteral("Uploading Image"));
        const bool editing = m_record.has_value();
        // The fields are read into m_texts before the work below copies it; title and body are not
        // kept up to date while typing.
        m_texts.title = m_title->text();
        m_texts.body = m_body->toPlainText();
        // Shared with send, which fills it after the upload. That way the address is known here
        // even when the later request fails.
        auto uploaded = std::make_shared<QString>();
        // The work holds copies of all it needs and no pointer to the editor, so the request does
        // not depend on the sheet staying open. An id is set only when an existing record is
        // edited, and that alone decides between update and create.
        const auto work = [api = screen->m_api, token = m_token, picked = m_picked, onProgress = progress ? progress->callback() : UploadProgress(),
                           texts = m_texts, id = editing ? std::optional<QString>(json::idText(*m_record)) : std::nullopt, uploaded] {
            return send(api, token, picked, onProgress, texts, id, uploaded);
        };
        const bool done = co_await m_saving->run(work);
        // Closed before the check of self, so that the dialog also goes away when the editor has
        // been destroyed meanwhile.
        if (progress)
            progress->close();
        // An image that went up stays with the texts, also when the announcement itself failed.
        if (!self)
            co_return;
        if (!uploaded->isEmpty()) {
            m_texts.imageUrl = *uploaded;
            refresh();
        }
        // After a failure the sheet stays open with its texts, so the user can try again.
        if (!done || !screen)
            co_return;
        // Closing the sheet may delete the editor, so the lines from here on use only local
        // variables.
        sheet.close();
        // A new announcement stands at the board's top: the board shows it when it comes back.
        if (!editing)
            showTopAtNextReload(screen->m_records, screen->m_scroll);
        // The reload comes after the request to show the top, because that request applies to the
        // next reload.
        screen->reload();
        AppFeedback::showMessage(editing ? QStringLiteral("Announcement updated") : QStringLiteral("Announcement published"), MessageKind::success);
    }

    // The picked image uploaded (its address put in uploaded), then the announcement sent.
    static QCoro::Task<> send(std::shared_ptr<SchoolApiService> api, QString token, std::optional<PreparedUploadFile> picked,
                              UploadProgress onProgress, EditorTexts texts, std::optional<QString> id, std::shared_ptr<QString> uploaded)
    {
        // The upload has to finish first, because the announcement's body carries the address it
        // returns. If the upload throws, no announcement is sent.
        if (picked) {
            const QString path = picked->path;
            const QString module = QStringLiteral("announcements");
            const Json result = co_await api->uploadFile(token, path, module, onProgress);
            const Json *url = json::find(result, "url");
            // The "url" of the answer is preferred; "path" is used only when there is none.
            texts.imageUrl = !json::isNone(url) ? json::text(url) : json::text(json::find(result, "path"));
            *uploaded = texts.imageUrl;
        }
        const Json body = editorBody(texts);
        if (id)
            co_await api->updateAnnouncement(token, *id, body);
        else
            co_await api->createAnnouncement(token, body);
    }

private:
    // Guarded, because the sheet lives in the overlay and the screen can be destroyed while it is
    // open.
    QPointer<AnnouncementsScreen> m_screen;
    // Empty for a new announcement; its presence switches heading, button text, request and
    // success message.
    std::optional<Json> m_record;
    // The working copy. Category and image address change as the user acts, title and body only
    // when a save starts.
    EditorTexts m_texts;
    QString m_token;
    // A file chosen in this sheet; its upload happens in save.
    std::optional<PreparedUploadFile> m_picked;
    SaveRoutine *m_saving = nullptr;

    QToolButton *m_close;
    QProgressBar *m_progress;
    QComboBox *m_category;
    QLineEdit *m_title;
    QLabel *m_titleError;
    QPlainTextEdit *m_body;
    QLabel *m_bodyError;
    // Created by the first validate, so it is null until a save has been tried.
    FieldChecks *m_checks = nullptr;
    QPushButton *m_image;
    QPushButton *m_remove;
    QPushButton *m_save;
};

// ==== The screen ==============================================================================

AnnouncementsScreen::AnnouncementsScreen(AuthProvider &auth, QWidget *parent)
    : QWidget(parent), m_auth(&auth), m_api(auth.api()),
      m_preparer(std::make_unique<UploadFilePreparer>())
{
    setObjectName(QStringLiteral("announcementsScreen"));
    setFocusPolicy(Qt::StrongFocus);
    // Only a backend refusal has a message to show; the list is left as it was.
    m_deleting = new RowRoutine(this);
    m_deleting->setFailureText(backendMessage);
    // Keeps the delete buttons of cards already on screen in step with the running deletes.
    connect(m_deleting, &RowRoutine::busyChanged, this, &AnnouncementsScreen::showDeleting);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    const auto &signedIn = m_auth->user();
    TopBar *bar = makeTopBar(this, QStringLiteral("Announcements"), true,
                             QColor::fromRgba(signedIn ? signedIn->primaryColor : AppUser::kDefaultPrimaryColor));
    m_bar = bar;
    popOnBack(bar, this);
    column->addWidget(bar);

    // The records, newest first (ordered when they arrive), searched over title and body, ten
    // cards a page.
    m_records = new RecordListModel(this);
    m_records->setCard({.title = RecordListModel::text("title"), .subtitle = RecordListModel::text("body")});
    m_filter = new RecordFilterModel(this);
    m_filter->setSearchKeys({QStringLiteral("title"), QStringLiteral("body")});
    m_filter->setSourceModel(m_records);
    m_pages = new RecordPager(kPageSize, this);
    m_pages->setSourceModel(m_filter);
    // One change of the models can raise several signals. The flag folds them into one rebuild in
    // a later pass of the event loop, so three insertions in a row build the cards once, after the
    // models have settled.
    const auto queueRebuild = [this] {
        if (m_rebuildQueued)
            return;
        m_rebuildQueued = true;
        QMetaObject::invokeMethod(this, [this] {
            // Cleared before the rebuild, so that a change raised during it can queue another one.
            m_rebuildQueued = false;
            rebuildList();
        }, Qt::QueuedConnection);
    };
    // These four signals cover a change in which rows are shown or in their order, whether it
    // comes from a load, the search or the next page.
    connect(m_pages, &QAbstractItemModel::modelReset, this, queueRebuild);
    connect(m_pages, &QAbstractItemModel::rowsInserted, this, queueRebuild);
    connect(m_pages, &QAbstractItemModel::rowsRemoved, this, queueRebuild);
    connect(m_pages, &QAbstractItemModel::layoutChanged, this, queueRebuild);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("announcementsContent"));
    {
        auto *l = new QVBoxLayout(content);
        l->setContentsMargins(0, 12, 0, 0);
        l->setSpacing(8);
        m_search = new QLineEdit(content);
        m_search->setObjectName(QStringLiteral("announcementSearch"));
        m_search->setPlaceholderText(QStringLiteral("Search announcements..."));
        m_search->setClearButtonEnabled(true);
        m_search->addAction(icons::pixmapByName(QStringLiteral("search"), Palette::secondaryText.pick(), 18), QLineEdit::LeadingPosition);
        // The same limit as the column of cards below, so both stay equally wide on a large
        // window.
        m_search->setMaximumWidth(760);
        // The text stays in the field across reloads, and it is the text that filters.
        connect(m_search, &QLineEdit::textChanged, m_filter, &RecordFilterModel::setSearchText);
        auto *searchRow = new QHBoxLayout;
        searchRow->setContentsMargins(16, 0, 16, 0);
        searchRow->addWidget(m_search);
        l->addLayout(searchRow);
        m_scroll = new QScrollArea(content);
        m_scroll->setObjectName(QStringLiteral("announcementList"));
        m_scroll->setWidgetResizable(true);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_listHost = new QWidget;
        m_listHost->setObjectName(QStringLiteral("announcementListHost"));
        auto *outer = new QHBoxLayout(m_listHost);
        outer->setContentsMargins(16, 4, 16, 24);
        auto *inner = new QWidget(m_listHost);
        inner->setMaximumWidth(760);
        auto *innerColumn = new QVBoxLayout(inner);
        innerColumn->setContentsMargins(0, 0, 0, 0);
        innerColumn->setSpacing(14);
        // The cards have a layout of their own, so rebuildList can empty it without touching the
        // button and the stretch that follow.
        m_list = new QVBoxLayout;
        m_list->setContentsMargins(0, 0, 0, 0);
        m_list->setSpacing(14);
        innerColumn->addLayout(m_list);
        auto *more = new LoadMoreButton(m_pages, inner);
        more->setMinimumHeight(40);
        innerColumn->addWidget(more);
        // Takes up the spare height, so that a few cards stay at the top and are not spread out.
        innerColumn->addStretch(1);
        outer->addWidget(inner);
        m_scroll->setWidget(m_listHost);
        // Cards wrap their text: the list is as tall as its cards are at the viewport's width.
        m_listHost->installEventFilter(this);
        // A resized viewport changes how the text wraps, so the height has to be worked out again
        // in eventFilter.
        m_scroll->viewport()->installEventFilter(this);
        l->addWidget(m_scroll, 1);
    }

    m_loading = new LoadingPage(this);
    m_loading->setObjectName(QStringLiteral("announcementStates"));
    m_loading->setContent(content);
    // The message passed in is not used; the panel shows a fixed text whatever the failure was,
    // and its button runs the given retry.
    m_loading->setFailurePanel([](const QString &, std::function<void()> retry) -> QWidget * {
        auto *panel = new ServerState(QStringLiteral("No data available"), QStringLiteral("Please try again after a moment."),
                                      0xE91F, std::move(retry));
        panel->setObjectName(QStringLiteral("announcementsFailed"));
        return panel;
    });
    // fetch supplies the rows and showRecords stores them. Its result tells whether there is
    // anything to show; before it returns false it has set the panel for the empty board.
    m_loading->setLoad<JsonList>([this] { return fetch(); }, [this](JsonList &rows) { return showRecords(rows); });
    column->addWidget(m_loading, 1);

    bar->addAction(m_loading->refreshAction(), QStringLiteral("refresh-cw"));
    auto *add = new QAction(QStringLiteral("Post announcement"), this);
    add->setObjectName(QStringLiteral("addAnnouncement"));
    // Called without a record, which opens the editor for a new announcement.
    connect(add, &QAction::triggered, this, [this] { showAddDialog(); });
    m_add = bar->addAction(add, QStringLiteral("plus"));
    m_add->setVisible(isManager());

    connect(m_auth, &AuthProvider::changed, this, &AnnouncementsScreen::onAuthChanged);
    // The first load starts last, when the models, the panels and the load functions it uses are
    // in place.
    m_loading->load();
}

// Defined here, where the included header gives the full type of UploadFilePreparer that
// destroying the owned object needs.
AnnouncementsScreen::~AnnouncementsScreen() = default;

bool AnnouncementsScreen::isManager() const
{
    const auto &user = m_auth->user();
    // The namespace is needed: the plain name would find this method and not the free function
    // that judges the role. Nobody signed in means no manager.
    return user && announcements::isManager(user->role);
}

int AnnouncementsScreen::page() const
{
    return m_pages->pages();
}

QString AnnouncementsScreen::searchText() const
{
    return m_filter->searchText();
}

void AnnouncementsScreen::setBackVisible(bool visible)
{
    m_bar->setBackVisible(visible);
}

void AnnouncementsScreen::reload()
{
    m_loading->load();
}

void AnnouncementsScreen::onAuthChanged()
{
    const QString token = m_auth->accessToken().value_or(QString());
    m_add->setVisible(isManager());
    // Only a new, non-empty token starts a load. A change that leaves the token alone just updates
    // the add button, and a sign-out does not clear the cards.
    if (!token.isEmpty() && token != m_lastToken.value_or(QString()))
        reload(); // else the cards stay as they are
}

QCoro::Task<JsonList> AnnouncementsScreen::fetch()
{
    const QString token = m_auth->accessToken().value_or(QString());
    if (token.isEmpty())
        co_return JsonList{}; // no request without a token: the empty board
    // Remembered before the request is sent, so an auth change with the same token during the wait
    // does not start a second load.
    m_lastToken = token;
    co_return co_await m_api->getAnnouncements(token);
}

bool AnnouncementsScreen::showRecords(JsonList &records)
{
    m_add->setVisible(isManager());
    // Newest first by the notice's date, equal dates in the backend's order, unreadable dates last.
    JsonList ordered;
    ordered.reserve(records.size());
    // With an empty search text filterAndSort only orders. It returns pointers into records, so
    // each record is copied into the new list.
    for (const Json *record : filterAndSort(records, QString()))
        ordered.push_back(*record);
    // Read before the list is moved away in the next line, after which its content can no longer
    // be relied on.
    const bool any = !ordered.empty();
    // The cards are not built here: the change in the model reaches the pager, and its signal
    // queues the rebuild.
    m_records->setRecords(std::move(ordered));
    if (!any) {
        // The panel is made anew each time because its text depends on the role of the current
        // user.
        auto *empty = new ServerState(QStringLiteral("No announcements yet"),
                                      isManager() ? QStringLiteral("Create your first announcement using the button above.")
                                                  : QStringLiteral("Announcements will appear here after they are published."),
                                      0xE91F, [this] { reload(); });
        empty->setObjectName(QStringLiteral("announcementsEmpty"));
        m_loading->setEmptyPanel(empty);
    }
    return any;
}

void AnnouncementsScreen::rebuildList()
{
    // takeAt hands over only the layout item, so the item and its card are disposed of separately.
    // The card is hidden at once and deleted later, since events for it may still be on their way.
    while (QLayoutItem *item = m_list->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // The pager's row count is already limited to the pages opened so far, so no further limit is
    // applied here.
    const int shown = m_pages->rowCount();
    for (int row = 0; row < shown; ++row)
        m_list->addWidget(makeCard(RecordListModel::recordAt(m_pages->index(row, 0))));
}

QWidget *AnnouncementsScreen::makeCard(const Json &record)
{
    const bool isDark = dark();
    const auto &user = m_auth->user();
    // Without a user the default colour stands in, here as in the top bar.
    const QColor primary = QColor::fromRgba(user ? user->primaryColor : AppUser::kDefaultPrimaryColor);
    const QString id = json::idText(record);

    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("announcementCard"));
    // The id travels with the card: a click, toggleExpanded and showDeleting all read it back from
    // this property to tell cards apart.
    card->setProperty("announcementId", id);
    card->setCursor(Qt::PointingHandCursor);
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("QFrame#announcementCard { background: %1; border: %2; border-radius: %3px; }")
                            .arg(cssColor(Palette::card.pick(isDark)), cssBorder(Palette::outline.pick(isDark)))
                            .arg(Corner::panel));
    // The frame has no click signal, so its mouse events are caught in eventFilter.
    card->installEventFilter(this);
    auto *column = new QVBoxLayout(card);
    // There is no margin at the top and sides, so the coloured band reaches the card's edges; the
    // inner layout adds its own.
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(8);

    auto *band = new QFrame(card);
    band->setObjectName(QStringLiteral("announcementBand"));
    band->setAttribute(Qt::WA_StyledBackground);
    // The band fills the card's rounded top inside its border.
    band->setStyleSheet(QStringLiteral("QFrame#announcementBand { background: %1; border-top-left-radius: %2px; border-top-right-radius: %2px; }")
                            .arg(cssColor(primary))
                            .arg(Corner::panel - 1));
    auto *bandRow = new QHBoxLayout(band);
    bandRow->setContentsMargins(16, 12, 10, 12);
    bandRow->setSpacing(12);
    bandRow->addWidget(new SchoolLogo(user ? user->schoolLogoUrl : QString(), 42, Palette::onFill.pick(isDark), primary, Corner::field, band));
    auto *names = new QVBoxLayout;
    names->setSpacing(0);
    auto *school = new ElidedLabel(user ? user->schoolName : QStringLiteral("School"), band);
    school->setObjectName(QStringLiteral("announcementSchool"));
    school->setFont(Type::titleMedium.font());
    school->setColor(Palette::onFill.pick(isDark));
    names->addWidget(school);
    auto *sub = new ElidedLabel(QStringLiteral("Notice Board"), band);
    sub->setFont(Type::caption.font());
    sub->setColor(withOpacity(Palette::onFill.pick(isDark), 0.87));
    names->addWidget(sub);
    bandRow->addLayout(names, 1);
    const QColor onBand = Palette::onFill.pick(isDark);
    auto *shareButton = iconButton(band, QStringLiteral("shareAnnouncement"), QStringLiteral("share-2"), QStringLiteral("Share announcement"), onBand);
    // The record is captured by value, so the button still has its data when the model has been
    // replaced by a reload.
    connect(shareButton, &QToolButton::clicked, this, [this, record] { launch(share(record), QStringLiteral("announcement share")); });
    bandRow->addWidget(shareButton);
    // The role is read when the card is built, so other users get no edit or delete button at all.
    if (isManager()) {
        auto *edit = iconButton(band, QStringLiteral("editAnnouncement"), QStringLiteral("edit-2"), QStringLiteral("Edit"), onBand);
        connect(edit, &QToolButton::clicked, this, [this, record] { showAddDialog(record); });
        bandRow->addWidget(edit);
        auto *remove = iconButton(band, QStringLiteral("deleteAnnouncement"), QStringLiteral("trash-2"), QStringLiteral("Delete"), onBand);
        // One delete of a notice at a time: its button stays disabled until the answer.
        remove->setEnabled(!m_deleting->isBusy(id));
        connect(remove, &QToolButton::clicked, this, [this, record] { launch(deleteAnnouncement(record), QStringLiteral("announcement delete")); });
        bandRow->addWidget(remove);
    }
    column->addWidget(band);

    auto *inner = new QVBoxLayout;
    inner->setContentsMargins(16, 4, 16, 0);
    inner->setSpacing(8);
    const QString category = json::text(json::find(record, "category"));
    // A record without a category is labelled "General", and colorForCategory gives it the default
    // blue.
    const QString chipText = json::isNone(json::find(record, "category")) ? QStringLiteral("General") : category;
    const QColor chipColor = colorForCategory(chipText);
    auto *chip = new QLabel(chipText, card);
    chip->setObjectName(QStringLiteral("announcementCategory"));
    chip->setFont(Type::chip.font());
    chip->setStyleSheet(QStringLiteral("QLabel#announcementCategory { background: %1; color: %2; border-radius: %3px; %4 }")
                            .arg(cssColor(withOpacity(chipColor, 0.12)), cssColor(chipColor))
                            .arg(Corner::chip)
                            .arg(cssPadding(Inset::chip)));
    auto *metaRow = new QHBoxLayout;
    metaRow->addWidget(chip);
    metaRow->addStretch(1);
    // The date is shown as the backend sent it; parsing it serves only the order of the list.
    metaRow->addWidget(textLabel(json::text(json::find(record, "published_at")), Type::caption,
                                 Palette::secondaryText.pick(isDark), card, QStringLiteral("announcementDate")));
    inner->addLayout(metaRow);

    const QString titleText = json::isNone(json::find(record, "title")) ? QStringLiteral("Untitled")
                                                                        : json::text(json::find(record, "title"));
    auto *title = new ElidedLabel(titleText, card);
    title->setObjectName(QStringLiteral("announcementTitle"));
    title->setMaxLines(2);
    title->setFont(Type::panelTitle.font());
    title->setColor(Palette::primaryText.pick(isDark));
    inner->addWidget(title);

    // The open card is remembered by id and not by widget, so it stays open when the cards are
    // rebuilt. The check for an empty m_expandedId keeps a record without an id from opening when
    // no card is meant to be open.
    const bool expanded = !m_expandedId.isEmpty() && id == m_expandedId;
    auto *body = new ElidedLabel(json::text(json::find(record, "body")), card);
    body->setObjectName(QStringLiteral("announcementBody"));
    // The large number stands for "no limit" in practice; toggleExpanded uses the same two values
    // and has to change together with this line.
    body->setMaxLines(expanded ? 100000 : 3);
    body->setLineHeight(1.4);
    body->setFont(Type::body.font());
    body->setColor(Palette::secondaryText.pick(isDark));
    inner->addWidget(body);

    const QString image = imageUrl(record);
    // imageUrl gives an empty text for a missing or unusable address, and the card then has no
    // picture area.
    if (!image.isEmpty())
        inner->addWidget(new AspectRatioNetworkImage(image, Corner::field, card));

    const QString author = json::text(json::find(record, "author"));
    if (!author.isEmpty()) {
        auto *by = new ElidedLabel(author, card);
        by->setObjectName(QStringLiteral("announcementAuthor"));
        by->setFont(Type::caption.font());
        by->setColor(Palette::secondaryText.pick(isDark));
        inner->addWidget(by);
    }
    column->addLayout(inner);
    return card;
}

// One filter serves three kinds of objects: the list's host and the viewport for the height, and
// each card for clicks.
bool AnnouncementsScreen::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_listHost && event->type() == QEvent::LayoutRequest)
        || (m_scroll && watched == m_scroll->viewport() && event->type() == QEvent::Resize)) {
        const int width = m_scroll->viewport()->width();
        if (m_listHost->layout() && width > 0) {
            // The cards' heights depend on the width, so the layout is asked at the viewport's
            // width and the answer becomes the host's minimum height, which the scroll area then
            // has to respect.
            const int height = m_listHost->layout()->totalHeightForWidth(width);
            // Set only when it differs. Changing the minimum height can cause further layout
            // requests, and this comparison lets them come to rest.
            if (height > 0 && height != m_listHost->minimumHeight())
                m_listHost->setMinimumHeight(height);
        }
    }
    // A click on a label passes up to the card, while a button that handles its own click does not
    // let it through, so sharing or editing does not open or close the text.
    if (event->type() == QEvent::MouseButtonRelease && watched->objectName() == u"announcementCard") {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            toggleExpanded(watched->property("announcementId").toString());
            // The click has been dealt with, so it goes no further.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AnnouncementsScreen::toggleExpanded(const QString &id)
{
    // At most one id is open. With 7 open, a click on 9 closes 7 and opens 9, and a second click
    // on 9 leaves none open.
    m_expandedId = (m_expandedId == id) ? QString() : id;
    // The existing labels are changed in place, so nothing is rebuilt and the pictures do not have
    // to be set up again.
    for (auto *card : m_listHost->findChildren<QFrame *>(QStringLiteral("announcementCard"))) {
        if (auto *body = card->findChild<ElidedLabel *>(QStringLiteral("announcementBody"))) {
            const bool expanded = !m_expandedId.isEmpty() && card->property("announcementId").toString() == m_expandedId;
            body->setMaxLines(expanded ? 100000 : 3);
        }
    }
}

void AnnouncementsScreen::showAddDialog(const std::optional<Json> &record)
{
    Navigator *navigator = Navigator::instance();
    // Without an overlay there is nowhere to show the sheet, so the check comes before the editor
    // is created.
    if (!navigator || !navigator->overlay())
        return;
    auto *editor = new AnnouncementEditor(this, record);
    editor->setAttribute(Qt::WA_StyledBackground);
    ModalOptions options;
    options.objectName = QStringLiteral("announcementSheet");
    navigator->overlay()->openSheet(editor, options);
}

// Reaches only the cards that exist now. A card built while the delete is running asks isBusy in
// makeCard, so both places are needed to keep the button disabled.
void AnnouncementsScreen::showDeleting(const QString &id, bool deleting)
{
    for (auto *card : m_listHost->findChildren<QFrame *>(QStringLiteral("announcementCard")))
        if (card->property("announcementId").toString() == id)
            if (auto *button = card->findChild<QToolButton *>(QStringLiteral("deleteAnnouncement")))
                button->setEnabled(!deleting);
}

// The record is passed by value because the card and its button may be rebuilt while the question
// is open.
QCoro::Task<> AnnouncementsScreen::deleteAnnouncement(Json record)
{
    QPointer<AnnouncementsScreen> self(this);
    const QString id = json::idText(record);
    // A notice whose delete is still running does not get a second question.
    if (m_deleting->isBusy(id))
        co_return;
    const QString title = QStringLiteral("Delete Announcement?");
    const QString text = QStringLiteral("This action cannot be undone.");
    const QString ok = QStringLiteral("Delete");
    const QString cancel = QStringLiteral("Cancel");
    const bool yes = co_await Dialogs::confirm(title, text, ok, cancel);
    // The screen may have been closed while the question was open, so self is checked before any
    // member is used.
    if (!self || !yes)
        co_return;
    // Read after the answer, so the delete uses the token that is current now and not the one from
    // before the question.
    const QString token = m_auth->accessToken().value_or(QString());
    if (token.isEmpty())
        co_return;
    // The request captures the service, the token and the id as copies and so needs nothing from
    // the screen.
    const auto work = [api = m_api, token, id] { return api->deleteAnnouncement(token, id); };
    if (co_await m_deleting->run(id, work))
        reload();
}

QCoro::Task<> AnnouncementsScreen::share(Json record)
{
    QPointer<AnnouncementsScreen> self(this);
    try {
        // Waits for the whole chain of fetching, painting, writing and handing over; the returned
        // path is not needed here.
        co_await shareAnnouncement(record, m_auth->user());
    } catch (...) {
        // Every failure of that chain ends in the same message, whatever its cause, and none is
        // shown once the screen is gone.
        if (self)
            AppFeedback::showMessage(QStringLiteral("Unable to share announcement"), MessageKind::failure);
    }
}

} // namespace qb
