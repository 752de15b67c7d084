/*
 * Builds the sign-in page and takes a session from typed credentials to the page its state calls
 * for. A click reaches submit, which launches the login coroutine; login runs the session holder's
 * call inside a SaveRoutine and, on success, either opens the destination or, when another page
 * covers this one, sets m_signedInElsewhere for showEvent to act on later. destinationFor is the
 * static mapping from session state to route, which the forced password change page also uses
 * after a successful change.
 */
#include "screens/session/login_screen.h"

#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "core/product.h"
#include "widgets/form_fields.h"
#include "widgets/save_routine.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr int kColumnWidth = 440;

// Passes the same false to pick as the page's brand background does, so text and ground come from
// the same variant of the palette.
QColor onBrand(qreal opacity = 1.0)
{
    return withOpacity(Palette::onFill.pick(false), opacity);
}

QLabel *whiteLabel(QWidget *parent, const QString &text, const TextStyle &style, qreal opacity = 1.0)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    setTextStyle(label, style);
    // The transparent ground lets the page's brand colour show through behind the text.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(onBrand(opacity))));
    return label;
}

// The rounded badge above the product name.
QLabel *badge(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("loginBadge"));
    label->setFixedSize(80, 80);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(icons::pixmapByName(QStringLiteral("book-open"), onBrand(), 38));
    // The selector names the badge, so the tint and border apply to this label alone. The first
    // arg call fills %1 and %2 together; the second fills the lowest one left, %3.
    label->setStyleSheet(QStringLiteral("QLabel#loginBadge { background: %1; border: %2; border-radius: %3px; }")
                             .arg(cssColor(onBrand(0.16)), cssBorder(onBrand(0.27)))
                             .arg(Corner::large));
    return label;
}

} // namespace

LoginScreen::LoginScreen(AuthProvider &auth, QWidget *parent) : QWidget(parent), m_auth(&auth)
{
    setObjectName(QStringLiteral("loginScreen"));
    // A plain QWidget subclass does not paint a style sheet background without this attribute. The
    // selector in the next statement names the page, so child widgets do not take the brand ground
    // as well.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#loginScreen { background: %1; }").arg(cssColor(Palette::brand.pick(false))));

    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("loginColumn"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    layout->addWidget(badge(column), 0, Qt::AlignHCenter);
    layout->addSpacing(14);
    auto *product = whiteLabel(column, QString::fromLatin1(kProductName), Type::display);
    product->setObjectName(QStringLiteral("productName"));
    layout->addWidget(product);
    layout->addSpacing(6);
    layout->addWidget(whiteLabel(column, QStringLiteral("Sign in with your account"), Type::lead, 0.8));
    layout->addSpacing(22);

    QFrame *card = makeCard(column, QStringLiteral("loginCard"), 20, 26);
    // The cast is unchecked and relies on makeCard giving the card a QVBoxLayout.
    auto *form = static_cast<QVBoxLayout *>(card->layout());
    addHeading(form, card, QStringLiteral("Welcome Back"), QStringLiteral("Use your school credentials to continue"), Type::titleLarge, 18)
        ->setObjectName(QStringLiteral("loginHeading"));

    m_identifier = makeInputField(card, QStringLiteral("identifierField"), QStringLiteral("Enter registered email or phone"),
                                  QStringLiteral("user"), true);
    // Hints for input methods such as on-screen keyboards, not a check of the text: nothing here
    // rejects a malformed address or number.
    m_identifier->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    addLabelledField(form, card, QStringLiteral("EMAIL / PHONE"), m_identifier);
    form->addSpacing(16);

    m_password = makeInputField(card, QStringLiteral("passwordField"), QStringLiteral("Enter password"), QStringLiteral("lock"), true);
    m_passwordToggle = new SecretToggle(m_password);
    // The new state is derived from the toggle's own, so there is no second flag that could drift
    // from what the field shows.
    connect(m_passwordToggle, &SecretToggle::pressed, this, [this] { m_passwordToggle->setShown(!m_passwordToggle->isShown()); });
    addLabelledField(form, card, QStringLiteral("PASSWORD"), m_password);

    auto *footer = new FormFooter(QStringLiteral("Sign In"), FormFooter::ErrorStyle::box, 18, card);
    m_error = footer->errorBox();
    m_signIn = footer->button();
    m_signIn->setObjectName(QStringLiteral("signInButton"));
    // The sign-in: the button's ring while it runs, the failure in the box above it, in the
    // session holder's words.
    m_signingIn = new SaveRoutine(this);
    m_signingIn->setFooter(footer);
    m_signingIn->showFailureIn(SaveRoutine::Failure::footer);
    // The exception itself is ignored: the text is read from the session holder when the failure
    // is shown. A holder that is gone, or one with no text or an empty one, gives the fixed words
    // instead.
    m_signingIn->setFailureText([this](std::exception_ptr) {
        const std::optional<QString> message = m_auth ? m_auth->errorMessage() : std::nullopt;
        return message && !message->isEmpty() ? *message : QStringLiteral("Login failed");
    });
    // A refused sign-in gives the keyboard to the field to type again: the identifier while it is
    // empty, else the password.
    m_signingIn->setFieldAtFault([this](const QString &) -> QWidget * {
        // Spaces alone count as empty: an identifier of two spaces trims to nothing, so the
        // keyboard goes there and not to the password.
        return m_identifier->text().trimmed().isEmpty() ? m_identifier : m_password;
    });
    form->addSpacing(14);
    form->addWidget(footer);
    layout->addWidget(card);
    layout->addSpacing(14);

    // Outlined in white: the theme's outline colour is the brand blue of this page.
    m_addSchool = new QPushButton(QStringLiteral("Add Your School"), column);
    m_addSchool->setObjectName(QStringLiteral("addSchoolButton"));
    m_addSchool->setProperty("variant", QStringLiteral("outlined"));
    setButtonIcon(m_addSchool, QStringLiteral("plus-circle"), onBrand());
    m_addSchool->setFixedHeight(48);
    m_addSchool->setCursor(Qt::PointingHandCursor);
    // A pressed button is normally hovered too and both rules then match with equal weight, so the
    // pressed rule must stay last to win.
    m_addSchool->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: %2; }"
                                              "QPushButton:hover { background: %3; }"
                                              "QPushButton:pressed { background: %4; }")
                                   .arg(cssColor(onBrand()), cssBorder(onBrand(0.7)), cssColor(onBrand(0.12)),
                                        cssColor(onBrand(0.2))));
    layout->addWidget(m_addSchool);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(makeCentredColumn(this, column, kColumnWidth, 20));

    // Each pair starts where the one before ended, which chains the order: identifier, password,
    // Sign In, Add Your School.
    setTabOrder(m_identifier, m_password);
    setTabOrder(m_password, m_signIn);
    setTabOrder(m_signIn, m_addSchool);

    connect(m_signIn, &QPushButton::clicked, this, &LoginScreen::submit);
    // Only the button signs in: Enter in a field does not.
    connect(m_addSchool, &QPushButton::clicked, this, [] {
        // Opening the registration does not stop a sign-in that is running, which is how one can
        // complete while this page is covered. Without a navigator the click does nothing.
        if (Navigator *navigator = Navigator::instance())
            launch(navigator->push(QStringLiteral("/register-school")), QStringLiteral("school registration"));
    });
}

// States that demand a step come before the role: a super admin whose session is locked gets
// /app-lock, and /super-admin only once nothing is demanded. signedOut and restoring fall through
// to the role check like ready, so the returned route does not prove that there is a session.
QString LoginScreen::destinationFor(const AuthProvider &auth)
{
    switch (auth.state()) {
    case SessionState::mustChangePassword: return QStringLiteral("/change-password");
    case SessionState::needsAppPin: return QStringLiteral("/app-lock-setup");
    case SessionState::locked: return QStringLiteral("/app-lock");
    case SessionState::signedOut:
    case SessionState::restoring:
    case SessionState::ready: break;
    }
    // The platform's super admin has no school: the console is their home, as at start-up.
    if (auth.user() && auth.user()->role == UserRole::superAdmin)
        return QStringLiteral("/super-admin");
    return QStringLiteral("/home");
}

// False without a navigator. The ancestor test covers a page embedded in the top one, and
// isVisible rules out an embedded page that its host has hidden.
bool LoginScreen::isOnTop() const
{
    Navigator *navigator = Navigator::instance();
    QWidget *top = navigator ? navigator->currentPage() : nullptr;
    return top && isVisible() && (top == this || top->isAncestorOf(this));
}

// The predicate answers false for every entry, so none stops the removal of the pages beneath the
// new one. The route is worked out at the moment of the call, from the state the session has then.
void LoginScreen::openDestination()
{
    Navigator *navigator = Navigator::instance();
    if (!navigator || !m_auth)
        return;
    launch(navigator->pushAndRemoveUntil(destinationFor(*m_auth), [](const RouteEntry &) { return false; }),
           QStringLiteral("sign-in destination"));
}

void LoginScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_signedInElsewhere)
        return;
    // On the next turn of the event loop: never inside the navigator's own page change.
    QTimer::singleShot(0, this, [this] {
        // Checked again because things can change before the timer fires: two quick shows queue
        // two timers and the first may have used the flag, or the page may be covered again. In
        // that last case the flag stays set for the next show.
        if (!m_signedInElsewhere || !m_auth || !isOnTop())
            return;
        // Cleared before the state is looked at, so a session that has ended meanwhile is
        // forgotten and cannot send the user on at a later show.
        m_signedInElsewhere = false;
        const SessionState state = m_auth->state();
        if (state != SessionState::signedOut && state != SessionState::restoring)
            openDestination();
    });
}

// A click while a sign-in is running is dropped, so two attempts do not overlap.
void LoginScreen::submit()
{
    if (m_signingIn->isRunning())
        return;
    launch(login(), QStringLiteral("sign-in"));
}

QCoro::Task<> LoginScreen::login()
{
    AuthProvider *auth = m_auth;
    if (!auth)
        co_return;
    // Takes the caret out of the form during the attempt; after a refusal the field-at-fault rule
    // set in the constructor names the field to return to.
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    // Both exactly as typed: the session holder trims the identifier.
    const auto work = [auth, identifier = m_identifier->text(), password = m_password->text()] {
        // Works on copies taken at the click, so edits made while the attempt runs do not change
        // what is sent.
        return auth->login(identifier, password);
    };
    // A false result ends here, with the failure text left to the routine. The holder is tested
    // again because it may have been destroyed during the wait.
    if (!co_await m_signingIn->run(work) || !m_auth)
        co_return;
    // Decided only after the wait, since the user may have opened the registration in the
    // meantime.
    if (isOnTop())
        openDestination();
    else
        m_signedInElsewhere = true;
}

} // namespace qb
