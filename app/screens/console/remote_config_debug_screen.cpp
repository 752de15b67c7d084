/*
 * Shows the state of the shared remote configuration service and lets the user refresh it. The
 * page keeps no data of its own: at construction and on each change signal it takes a fresh view
 * of the service, discards the old cards and builds new ones. A refresh is started as a separate
 * task, and its outcome reaches the page through that same signal. The top bar, the scroll area
 * and the column are made once and must exist before the first build. The update preview stands
 * apart from the page: it opens in the navigator's overlay and ends in a call to the platform.
 */
#include "screens/console/remote_config_debug_screen.h"

#include "core/app_log.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "core/overlay.h"
#include "platform/platform.h"
#include "screens/console/console_widgets.h"
#include "screens/console/remote_config_rules.h"
#include "services/api_config.h"
#include "services/remote_config_service.h"
#include "widgets/form_fields.h"
#include "widgets/progress_ring.h"
#include "widgets/top_bar.h"

#include <QAction>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

using console::RemoteConfigView;

// The first value is for light mode, the second for dark. These accents are the same in both,
// while the grey below turns lighter in dark mode.
constexpr PaletteColor kGreen{0xFF10B981, 0xFF10B981};
constexpr PaletteColor kBlue{0xFF3B82F6, 0xFF3B82F6};
constexpr PaletteColor kRed{0xFFEF4444, 0xFFEF4444};
constexpr PaletteColor kAmber{0xFFF59E0B, 0xFFF59E0B};
constexpr PaletteColor kGrey{0xFF64748B, 0xFF94A3B8};
// The state's texts on its card: the state colour, lighter on the dark cards so they read.
constexpr PaletteColor kConnectedText{0xFF10B981, 0xFF6EE7B7};
constexpr PaletteColor kDefaultsText{0xFF3B82F6, 0xFF93C5FD};
constexpr PaletteColor kNotInitializedText{0xFFEF4444, 0xFFFCA5A5};
// The grounds are pale in light mode and deep in dark mode, so each needs the text colour of the
// same state from above to stay readable.
constexpr PaletteColor kConnectedCard{0xFFD1FAE5, 0xFF064E3B};
constexpr PaletteColor kDefaultsCard{0xFFDBEAFE, 0xFF1E3A8A};
constexpr PaletteColor kNotInitializedCard{0xFFFEE2E2, 0xFF7F1D1D};

QLabel *text(const QString &value, const TextStyle &style, QWidget *parent, const QString &name = {})
{
    auto *label = new QLabel(value, parent);
    label->setObjectName(name);
    // Long values such as the update message grow downwards. The page has no horizontal scroll
    // bar, so a line that did not wrap would be cut off.
    label->setWordWrap(true);
    setTextStyle(label, style);
    return label;
}

QFrame *plainCard(QWidget *parent, const QString &name)
{
    QFrame *card = makeCard(parent, name, Corner::card, 16);
    card->setGraphicsEffect(nullptr);
    // Callers cast the card's layout to QVBoxLayout again to add their rows, so plainCard depends
    // on makeCard using that type.
    qobject_cast<QVBoxLayout *>(card->layout())->setSpacing(12);
    return card;
}

// One row of a card: an icon, a title over a subtitle, and an optional pill at the right.
QWidget *row(const QString &featherName, const QString &title, const QString &subtitle, QLabel *pill, QWidget *parent,
             const QString &name)
{
    auto *line = new QWidget(parent);
    line->setObjectName(name);
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // An empty icon name leaves out the icon and its space; the feature flag rows use this.
    if (!featherName.isEmpty()) {
        auto *icon = new QLabel(line);
        icon->setPixmap(icons::pixmapByName(featherName, Palette::brand.pick(), 20));
        // Aligned to the top so that the icon stays beside the title when the subtitle wraps over
        // several lines.
        layout->addWidget(icon, 0, Qt::AlignTop);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(text(title, Type::bodyEmphasis, line, QStringLiteral("rowTitle")));
    QLabel *sub = text(subtitle, Type::small, line, QStringLiteral("rowSubtitle"));
    setStyleProperty(sub, "secondary", true);
    texts->addWidget(sub);
    layout->addLayout(texts, 1);
    // The pill arrives without a parent and the row takes ownership here. Its object name is
    // overwritten, so a name set by the caller would be lost.
    if (pill) {
        pill->setParent(line);
        pill->setObjectName(QStringLiteral("rowPill"));
        layout->addWidget(pill, 0, Qt::AlignVCenter);
    }
    return line;
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    return line;
}

// Takes the id by value, because the coroutine can be suspended after the caller's string is gone.
QCoro::Task<> openStorePage(QString applicationId)
{
    const QString channel = QString::fromLatin1("tavenmoor/app");
    const QString method = QString::fromLatin1("openPlayStore");
    QVariantMap arguments;
    arguments.insert(QString::fromLatin1("packageName"), applicationId);
    try {
        co_await platform::channels().invoke(channel, method, arguments);
    } catch (...) {
        // A failed call ends here with a debug log entry. The exception does not leave the task,
        // and the user gets no message.
        const QString failure = describeException(std::current_exception());
        qCDebug(qb::appLog).noquote() << QString::fromLatin1("Unable to open Play Store: ") + failure;
    }
}

} // namespace

// The service is held through a QPointer, which turns null when the service is destroyed; the
// refresh handler and rebuild both test it. The order matters: rebuild uses the button, the ring
// and the column, so it is connected and first called at the very end.
RemoteConfigDebugScreen::RemoteConfigDebugScreen(RemoteConfigService &service, QWidget *parent)
    : QWidget(parent), m_service(&service)
{
    setObjectName(QStringLiteral("remoteConfigDebugScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    TopBar *bar = makeTopBar(this, QStringLiteral("Remote Config & Update Setup"), true);
    popOnBack(bar, this);
    auto *refresh = new QAction(QStringLiteral("Refresh from Firebase"), this);
    refresh->setObjectName(QStringLiteral("remoteConfigRefresh"));
    connect(refresh, &QAction::triggered, this, [this] {
        // Tested here as well because rebuild disables the button, not the action. A trigger
        // during a running fetch is ignored.
        if (m_service && !m_service->isFetching())
            launch(m_service->refresh(), QStringLiteral("remote config refresh"));
    });
    m_refreshButton = bar->addAction(refresh, QStringLiteral("refresh-cw"));
    // A child of the button, so it is drawn over it; rebuild centres it and shows it while a fetch
    // runs.
    m_refreshRing = new ProgressRing(20, 2.5, Palette::onFill.pick(), m_refreshButton);
    m_refreshRing->setObjectName(QStringLiteral("remoteConfigFetching"));
    m_refreshRing->hide();
    layout->addWidget(bar);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The holder follows the width of the viewport, which makes the texts wrap to the page.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *holder = new QWidget;
    auto *centre = new QHBoxLayout(holder);
    centre->setContentsMargins(16, 16, 16, 24);
    m_content = new QWidget(holder);
    // On wide windows the content stops at 900 pixels and the rest stays empty at the sides.
    m_content->setMaximumWidth(900);
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
    centre->addWidget(m_content, 1);
    scroll->setWidget(holder);
    layout->addWidget(scroll, 1);

    connect(&service, &RemoteConfigService::changed, this, &RemoteConfigDebugScreen::rebuild);
    // Fills the page at once from what the service already holds, without waiting for a signal.
    rebuild();
}

// Replaces everything in the column from one view, so the cards of one build agree with each
// other. Widgets kept from an earlier build must not be used afterwards; the button, ring, content
// widget and column are the ones that persist.
void RemoteConfigDebugScreen::rebuild()
{
    if (!m_service)
        return;
    const RemoteConfigView view = console::remoteConfigView(*m_service);
    m_refreshButton->setEnabled(!view.fetching);
    // The icon is cleared during a fetch so that it does not show behind the ring.
    m_refreshButton->setIcon(view.fetching ? QIcon() : QIcon(icons::pixmapByName(QStringLiteral("refresh-cw"), Palette::onFill.pick(), 22)));
    // Centred again at each build, since the button may not have its final size when the
    // constructor runs. A button 40 wide puts a ring 20 wide at x = 10.
    m_refreshRing->move((m_refreshButton->width() - m_refreshRing->width()) / 2, (m_refreshButton->height() - m_refreshRing->height()) / 2);
    m_refreshRing->setVisible(view.fetching);

    // takeAt hands over the item, so it is deleted here, while its widget is removed later by the
    // event loop, in case one of its signals is still being handled. Spacings and the stretch have
    // no widget. Put only widgets and spacers directly into this column: the widgets inside a
    // nested layout would not be found by this loop.
    while (QLayoutItem *item = m_column->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }

    // The state.
    const PaletteColor tone = view.state == RemoteConfigView::State::connected       ? kGreen
                              : view.state == RemoteConfigView::State::usingDefaults ? kBlue
                                                                                     : kRed;
    // Border, ground, ink and icon are each chosen by the same test. Any state other than
    // connected or usingDefaults gets the red set, so a new state has to be added to all of them.
    const PaletteColor ground = view.state == RemoteConfigView::State::connected       ? kConnectedCard
                                : view.state == RemoteConfigView::State::usingDefaults ? kDefaultsCard
                                                                                       : kNotInitializedCard;
    const PaletteColor ink = view.state == RemoteConfigView::State::connected       ? kConnectedText
                             : view.state == RemoteConfigView::State::usingDefaults ? kDefaultsText
                                                                                    : kNotInitializedText;
    auto *status = new QFrame(m_content);
    status->setObjectName(QStringLiteral("remoteConfigStatus"));
    // The selector names the object because QLabel is itself a QFrame: a plain QFrame rule would
    // draw the border and ground around each text inside as well. It must match the object name
    // set above.
    status->setStyleSheet(QStringLiteral("QFrame#remoteConfigStatus { background: %1; border: %2; border-radius: %3px; }")
                              .arg(cssColor(ground.pick()), cssBorder(withOpacity(tone.pick(), 0.3)))
                              .arg(Corner::card));
    auto *statusRow = new QHBoxLayout(status);
    statusRow->setContentsMargins(16, 16, 16, 16);
    statusRow->setSpacing(12);
    auto *statusIcon = new QLabel(status);
    const QString iconName = view.state == RemoteConfigView::State::connected       ? QStringLiteral("check-circle")
                             : view.state == RemoteConfigView::State::usingDefaults ? QStringLiteral("info")
                                                                                    : QStringLiteral("alert-circle");
    statusIcon->setPixmap(icons::pixmapByName(iconName, ink.pick(), 26));
    statusRow->addWidget(statusIcon, 0, Qt::AlignTop);
    auto *statusTexts = new QVBoxLayout;
    statusTexts->setSpacing(4);
    QLabel *title = text(view.stateTitle, Type::cardTitle, status, QStringLiteral("remoteConfigState"));
    setTextColor(title, ink.pick());
    statusTexts->addWidget(title);
    // An empty text adds no label, so the card has no blank line before the first fetch time is
    // known.
    if (!view.lastFetched.isEmpty()) {
        QLabel *fetched = text(view.lastFetched, Type::small, status, QStringLiteral("remoteConfigFetched"));
        setTextColor(fetched, Palette::primaryText.pick());
        statusTexts->addWidget(fetched);
    }
    if (!view.lastError.isEmpty()) {
        QLabel *error = text(view.lastError, Type::small, status, QStringLiteral("remoteConfigError"));
        // The error keeps the red ink in any state, so it stands out on a green or blue card too.
        setTextColor(error, kNotInitializedText.pick());
        statusTexts->addWidget(error);
    }
    statusRow->addLayout(statusTexts, 1);
    m_column->addWidget(status);

    // The update parameters.
    m_column->addSpacing(8);
    m_column->addWidget(text(QStringLiteral("Firebase Update Parameters (JSON)"), Type::title, m_content, QStringLiteral("sectionTitle")));
    QFrame *parameters = plainCard(m_content, QStringLiteral("updateParameters"));
    auto *parametersColumn = qobject_cast<QVBoxLayout *>(parameters->layout());
    // Amber marks a version that requires an update, green one that does not. The chip is made
    // without a parent because row() adopts it.
    parametersColumn->addWidget(row(QStringLiteral("hash"), QStringLiteral("latest_version_code"),
                                    QStringLiteral("Source: ") + view.versionSource,
                                    makeChip(view.versionPill, view.updateRequired ? kAmber : kGreen, false, nullptr),
                                    parameters, QStringLiteral("versionRow")));
    parametersColumn->addWidget(divider(parameters));
    // The message itself is the subtitle and wraps in full; there is no pill.
    parametersColumn->addWidget(row(QStringLiteral("message-square"), QStringLiteral("update_message"), view.updateMessage, nullptr,
                                    parameters, QStringLiteral("messageRow")));
    parametersColumn->addWidget(divider(parameters));
    // A mandatory update shows a red "TRUE (No Later)", an optional one a grey "FALSE".
    parametersColumn->addWidget(row(QStringLiteral("shield"), QStringLiteral("force_update (Mandatory)"),
                                    QStringLiteral("Source: ") + view.forceSource,
                                    makeChip(view.forceUpdate ? QStringLiteral("TRUE (No Later)") : QStringLiteral("FALSE"),
                                                      view.forceUpdate ? kRed : kGrey, false, nullptr),
                                    parameters, QStringLiteral("forceRow")));
    m_column->addWidget(parameters);

    // What the update dialog would do.
    m_column->addSpacing(8);
    m_column->addWidget(text(QStringLiteral("Update Dialog Behavior"), Type::title, m_content, QStringLiteral("sectionTitle")));
    QFrame *behaviour = plainCard(m_content, QStringLiteral("updateBehaviour"));
    auto *behaviourColumn = qobject_cast<QVBoxLayout *>(behaviour->layout());
    auto *line = new QHBoxLayout;
    line->setSpacing(10);
    auto *lineIcon = new QLabel(behaviour);
    // Icon and colour follow the same flag as the version pill above, so the two cards cannot
    // disagree within one build.
    lineIcon->setPixmap(icons::pixmapByName(view.updateRequired ? QStringLiteral("alert-triangle") : QStringLiteral("check"),
                                            (view.updateRequired ? kAmber : kGreen).pick(), 20));
    line->addWidget(lineIcon, 0, Qt::AlignTop);
    line->addWidget(text(view.behaviourLine, Type::bodyEmphasis, behaviour, QStringLiteral("behaviourLine")), 1);
    behaviourColumn->addLayout(line);
    auto *preview = new QPushButton(QStringLiteral("Preview Mandatory Update Popup"), behaviour);
    preview->setObjectName(QStringLiteral("previewUpdate"));
    setButtonIcon(preview, QStringLiteral("download-cloud"), Palette::onFill.pick());
    // The message is copied into the handler because the view is gone by the time of a click. The
    // preview therefore shows the text that stands on the page.
    connect(preview, &QPushButton::clicked, this, [message = view.updateMessage] { showUpdateDialogPreview(message); });
    behaviourColumn->addWidget(preview);
    m_column->addWidget(behaviour);

    // The feature flags.
    m_column->addSpacing(8);
    m_column->addWidget(text(QStringLiteral("Feature Flags"), Type::title, m_content, QStringLiteral("sectionTitle")));
    QFrame *flags = plainCard(m_content, QStringLiteral("featureFlags"));
    auto *flagsColumn = qobject_cast<QVBoxLayout *>(flags->layout());
    for (qsizetype i = 0; i < view.flags.size(); ++i) {
        const RemoteConfigView::Flag &flag = view.flags[i];
        // Dividers go between rows only: four flags get three, and an empty list leaves an empty
        // card.
        if (i > 0)
            flagsColumn->addWidget(divider(flags));
        // The key is part of the row's object name, so rows can be told apart by name only while
        // the keys differ.
        flagsColumn->addWidget(row(QString(), flag.label, flag.key + QStringLiteral(" • ") + flag.source,
                                   makeChip(flag.enabled ? QStringLiteral("ENABLED") : QStringLiteral("DISABLED"),
                                                     flag.enabled ? kGreen : kRed, false, nullptr),
                                   flags, QStringLiteral("flag_") + flag.key));
    }
    m_column->addWidget(flags);
    // Takes the spare height, so the cards stay together at the top of a tall window. The next
    // build removes it with the other items.
    m_column->addStretch(1);
}

// Static and independent of the page, so an open preview is not touched when the page rebuilds.
// Without a navigator or an overlay it returns before creating anything.
void RemoteConfigDebugScreen::showUpdateDialogPreview(const QString &message)
{
    Navigator *navigator = Navigator::instance();
    if (!navigator || !navigator->overlay())
        return;
    auto *dialog = new QWidget;
    dialog->setObjectName(QStringLiteral("updatePreview"));
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    column->addWidget(text(QStringLiteral("Update available"), Type::dialogTitle, dialog, QStringLiteral("updatePreviewTitle")));
    column->addWidget(text(message, Type::body, dialog, QStringLiteral("updatePreviewMessage")));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *update = new QPushButton(QStringLiteral("Update"), dialog);
    update->setObjectName(QStringLiteral("updatePreviewUpdate"));
    setButtonIcon(update, QStringLiteral("download-cloud"), Palette::onFill.pick());
    buttons->addWidget(update);
    column->addLayout(buttons);
    // With dismissible off, the button's handler below is what closes the dialog. The dialog is
    // created without a parent and handed to the overlay here.
    const ModalHandle handle = navigator->overlay()->openDialog(
        dialog, ModalOptions{.dismissible = false, .objectName = QStringLiteral("updatePreviewScrim"), .maxWidth = 420});
    // The dialog is the context object, so the connection ends with it. After close() the handler
    // uses none of its captured values, and the store task takes its own copy of the id, so
    // neither depends on the dialog still existing.
    QObject::connect(update, &QPushButton::clicked, dialog, [handle] {
        handle.close();
        launch(openStorePage(ApiConfig::applicationId()), QStringLiteral("open the store page"));
    });
}

} // namespace qb
