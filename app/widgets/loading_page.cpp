/*
 * Runs a page's loads as coroutines and shows their outcome as one widget of a stack, with a
 * failure bar above it for content that has gone stale. load() and refresh() both go through
 * run(), which takes a generation token, waits for the runner and applies what it gives only while
 * the page lives and the token is the newest. The outcome reaches the screen through showWidget(),
 * which keeps the state in step with the stack. A runner must be set before the first load, or
 * run() returns without doing anything.
 */
#include "widgets/loading_page.h"

#include "widgets/failure_bar.h"
#include "widgets/server_state.h"
#include "widgets/shimmer_loading.h"

#include <QAction>
#include <QStackedWidget>
#include <QEvent>
#include <QVBoxLayout>

namespace qb {

namespace {
constexpr char32_t kInfoIcon = 0xE983;
constexpr int kPlaceholderCards = 4;
} // namespace

LoadingPage::LoadingPage(QWidget *parent)
    : QWidget(parent), m_stack(new QStackedWidget(this)), m_bar(new FailureBar(this)), m_blank(new QWidget), m_refresh(new QAction(QStringLiteral("Refresh"), this))
{
    setObjectName(QStringLiteral("loadingPage"));
    m_stack->setObjectName(QStringLiteral("loadingPageStack"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The bar over stale content; its row takes no room while it is hidden (a layout keeps its
    // margins when all it holds is hidden, so the row has margins only while the bar shows).
    m_bar->setObjectName(QStringLiteral("loadingPageFailureBar"));
    m_barRow = new QVBoxLayout;
    m_barRow->setContentsMargins(0, 0, 0, 0);
    m_barRow->addWidget(m_bar);
    layout->addLayout(m_barRow);
    m_bar->installEventFilter(this);
    layout->addWidget(m_stack, 1);
    connect(m_bar, &FailureBar::retryRequested, this, &LoadingPage::refresh);
    m_blank->setObjectName(QStringLiteral("loadingPageBlank"));
    // The blank widget is what the stack falls back on when a slot is empty.
    m_stack->addWidget(m_blank);

    m_refresh->setObjectName(QStringLiteral("refresh"));
    m_refresh->setShortcut(QKeySequence(Qt::Key_F5));
    m_refresh->setShortcutContext(Qt::WindowShortcut);
    m_refresh->setToolTip(QStringLiteral("Refresh (F5)"));
    addAction(m_refresh);
    connect(m_refresh, &QAction::triggered, this, &LoadingPage::refresh);

    setPlaceholder(new ShimmerList(kPlaceholderCards));
    m_failureFactory = [](const QString &failure, std::function<void()> retry) -> QWidget * {
        return new ServerState(QStringLiteral("Unable to load"), failure, kInfoIcon, std::move(retry));
    };
}

LoadingPage::~LoadingPage() = default;

bool LoadingPage::eventFilter(QObject *watched, QEvent *event)
{
    // These two events tell of the bar's own show and hide, and come even while the page itself is
    // not on screen.
    if (watched == m_bar && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        m_barRow->setContentsMargins(event->type() == QEvent::ShowToParent ? QMargins(12, 8, 12, 8) : QMargins());
    return QWidget::eventFilter(watched, event);
}

// The page owns what a slot holds: the replaced widget is deleted. The new one joins the stack
// first, so it can take over at once if the old one was showing; the state does not change.
void LoadingPage::setSlot(QWidget *&slot, QWidget *widget)
{
    QWidget *old = slot;
    slot = widget;
    if (widget)
        m_stack->addWidget(widget);
    if (old && old != widget) {
        if (m_stack->currentWidget() == old)
            m_stack->setCurrentWidget(widget ? widget : m_blank);
        m_stack->removeWidget(old);
        old->deleteLater();
    }
}

void LoadingPage::setContent(QWidget *content)
{
    setSlot(m_content, content);
}

void LoadingPage::setPlaceholder(QWidget *placeholder)
{
    setSlot(m_placeholder, placeholder);
}

void LoadingPage::setEmptyPanel(QWidget *panel)
{
    setSlot(m_empty, panel);
}

void LoadingPage::setFailurePanel(FailurePanelFactory factory)
{
    m_failureFactory = std::move(factory);
}

void LoadingPage::setRunner(Runner runner)
{
    m_runner = std::move(runner);
}

// May be called while another load waits: the newer one takes over and the earlier result is
// dropped.
void LoadingPage::load()
{
    launch(run(false), QStringLiteral("page load"));
}

void LoadingPage::refresh()
{
    // Unlike load(), a refresh during a load is ignored rather than started over it.
    if (m_loading)
        return;
    emit refreshStarting();
    launch(run(true), QStringLiteral("page refresh"));
}

QCoro::Task<> LoadingPage::run(bool keepContent)
{
    // The page can be destroyed while the coroutine waits or while a screen's callback runs, so
    // this is tested after each of them before a member is touched.
    auto alive = guard(this);
    if (!m_runner)
        co_return;
    // From here an earlier load is stale: if A waits when B starts, A finds its token outdated and
    // leaves the loading flag and the screen to B.
    const quint64 token = m_generation.next();
    m_loading = true;
    m_refresh->setEnabled(false);
    // A refresh over content keeps it on screen, even when the refresh then fails.
    const bool overContent = keepContent && m_state == State::content;
    // A refresh from the empty or failed state shows the placeholder, just as load() does.
    if (!overContent) {
        m_bar->dismiss();
        showWidget(m_placeholder ? m_placeholder : m_blank, State::loading);
    } else if (!m_bar->isHidden()) {
        m_bar->setRetrying(true);
    }

    // A part of a growing load is applied as it comes, while this load is the newest: the first
    // one takes the placeholder's place.
    bool partShown = false;
    bool partHasContent = false;
    std::optional<QString> partFailure;
    // False tells the runner that its part was not applied: the page is gone, a newer load has
    // begun, or this or an earlier part threw. The lambda refers to locals of this coroutine, so a
    // runner must not call it after its task has ended.
    const Part part = [&, alive](const Apply &applyPart) {
        if (!alive || !m_generation.isCurrent(token) || partFailure)
            return false;
        try {
            partHasContent = applyPart();
        } catch (...) {
            partFailure = describeException(std::current_exception());
            return false;
        }
        if (!alive)
            return false;
        // The first part is fresh content, so a bar marking the old content as stale goes.
        if (!partShown)
            m_bar->dismiss();
        partShown = true;
        if (!partHasContent && m_empty)
            showWidget(m_empty, State::empty);
        else
            showWidget(m_content ? m_content : m_blank, partHasContent ? State::content : State::empty);
        return true;
    };

    // The runner is copied: the screen may set another load while this one waits.
    const Runner runner = m_runner;
    Apply apply;
    std::optional<QString> failure;
    try {
        apply = co_await runner(part);
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    // A runner that ends normally after one of its parts threw still counts as failed; its own
    // exception takes precedence.
    if (!failure && partFailure)
        failure = partFailure;
    if (!alive)
        co_return;
    // A superseded load ends without loadFinished, and its failure is not shown either.
    if (!m_generation.isCurrent(token)) {
        emit staleLoadDropped();
        co_return;
    }
    // Cleared before loadFinished is emitted, so a slot on that signal can refresh at once.
    m_loading = false;
    m_refresh->setEnabled(true);
    m_bar->setRetrying(false);

    // The last part's answer stands unless a final apply replaces it: parts that gave true
    // followed by an apply that gives false end in the empty state.
    bool hasContent = partHasContent;
    if (!failure && apply) {
        try {
            hasContent = apply();
        } catch (...) {
            failure = describeException(std::current_exception());
        }
    }
    if (!alive)
        co_return;
    // Parts of this load on screen are kept when a later part fails, as content is.
    if (failure && (overContent || (partShown && m_state == State::content))) {
        // The content stays, marked as stale until a load succeeds or the user closes the bar.
        m_bar->showFailure(*failure);
        emit loadFinished();
        co_return;
    }
    m_bar->dismiss();
    if (failure)
        showFailure(*failure);
    else if (!hasContent && m_empty)
        showWidget(m_empty, State::empty);
    else
        showWidget(m_content ? m_content : m_blank, hasContent ? State::content : State::empty);
    emit loadFinished();
}

void LoadingPage::showFailure(const QString &text)
{
    m_failureText = text;
    QWidget *panel = m_failureFactory ? m_failureFactory(text, [this] { load(); }) : nullptr;
    // A factory that gives no panel still leads to the failed state, with an empty widget on show.
    if (!panel)
        panel = new QWidget;
    // The earlier panel is kept until the next failure, so a retry clicked in it does not destroy
    // it during the click.
    if (m_failure) {
        m_stack->removeWidget(m_failure);
        m_failure->deleteLater();
    }
    m_failure = panel;
    m_stack->addWidget(panel);
    showWidget(panel, State::failed);
}

void LoadingPage::showWidget(QWidget *widget, State state)
{
    if (state != State::failed)
        m_failureText.clear();
    m_stack->setCurrentWidget(widget);
    // The widget may have changed even so: a second failure in a row swaps the panel without a
    // stateChanged.
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

} // namespace qb
