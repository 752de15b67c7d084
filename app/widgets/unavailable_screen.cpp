/*
 * Shows a top bar and a message panel with at most one button, which either opens a route or signs
 * out. The public constructors all delegate to the private one, which builds the widgets and picks
 * the button's action. Whether back or "Sign out" appears depends on the navigator's stack, so
 * showEvent() decides it at each show.
 */
#include "widgets/unavailable_screen.h"

#include "context/auth_provider.h"
#include "context/sign_out.h"
#include "core/async.h"
#include "core/navigator.h"
#include "core/product.h"
#include "widgets/server_state.h"
#include "widgets/top_bar.h"

#include <QFrame>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr char32_t kClockIcon = 0xE939;

} // namespace

QString UnavailableScreen::messageFor(const QString &feature)
{
    // The two-argument arg() fills both places in one pass, so a "%2" inside feature stays as it
    // is.
    return QStringLiteral("%1 is not available in this version of %2.").arg(feature, QLatin1String(kProductName));
}

UnavailableScreen::UnavailableScreen(const QString &feature, QWidget *parent)
    : UnavailableScreen(feature, QString(), QString(), nullptr, parent)
{
}

UnavailableScreen::UnavailableScreen(const QString &feature, const QString &actionLabel, const QString &route, QWidget *parent)
    : UnavailableScreen(feature, actionLabel, route, nullptr, parent)
{
}

UnavailableScreen::UnavailableScreen(const QString &feature, AuthProvider *auth, QWidget *parent)
    : UnavailableScreen(feature, QString(), QString(), auth, parent)
{
}

UnavailableScreen::UnavailableScreen(const QString &feature, const QString &actionLabel, const QString &route,
                                     AuthProvider *auth, QWidget *parent)
    : QWidget(parent), m_feature(feature), m_auth(auth)
{
    setObjectName(QStringLiteral("unavailableScreen"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new TopBar(feature, true, {}, this);
    column->addWidget(m_bar);
    popOnBack(m_bar, this);
    std::function<void()> action;
    std::optional<QString> label;
    // A route takes precedence over a session; with neither, action and label both stay empty.
    if (!route.isEmpty()) {
        action = [route] {
            if (Navigator *navigator = Navigator::instance())
                launch(navigator->push(route), QStringLiteral("open ") + route);
        };
        if (!actionLabel.isEmpty())
            label = actionLabel;
    } else if (auth) {
        // Reads the QPointer m_auth at the click, not the constructor's raw pointer, so a session
        // destroyed meanwhile makes the click do nothing.
        action = [this] {
            if (AuthProvider *session = m_auth)
                signOut(*session);
        };
        label = QStringLiteral("Sign out");
    }
    auto *state = new ServerState(feature, messageFor(feature), kClockIcon, action, label, this);
    if (QPushButton *button = state->actionButton()) {
        if (route.isEmpty()) {
            m_signOut = button;
            m_signOut->setObjectName(QStringLiteral("unavailableSignOut"));
            // Starts hidden; only showEvent() can tell whether the page has something beneath it.
            m_signOut->hide();
        } else {
            button->setObjectName(QStringLiteral("unavailableAction"));
        }
    }
    column->addWidget(state, 1);
}

void UnavailableScreen::showEvent(QShowEvent *event)
{
    // Back only while this page is the top page and there is one beneath it.
    Navigator *navigator = Navigator::instance();
    QWidget *top = navigator ? navigator->currentPage() : nullptr;
    const bool onTop = top && (top == this || top->isAncestorOf(this));
    // onTop implies a navigator, so canPop() is reached only with a valid pointer. Back needs
    // canPop() and "Sign out" needs its opposite, so the two never show together: a lone page with
    // a signed-in user gets "Sign out", a pushed one gets back.
    m_bar->setBackVisible(onTop && navigator->canPop());
    // Nothing to go back to: the way out is signing out.
    if (m_signOut)
        m_signOut->setVisible(onTop && !navigator->canPop() && m_auth && m_auth->user());
    QWidget::showEvent(event);
}

} // namespace qb
