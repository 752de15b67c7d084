/*
 * Runs the home page's background checks as coroutines, started by a scheduler or by the return to
 * the foreground. The constructor picks the scheduler, start() plans the checks once, and each
 * check ends by itself without reporting an error to its caller. The van and birthday checks are
 * split in two: an inner coroutine does the work and may leave at many points, and an outer one
 * then emits the end signal. Since the object can be destroyed during a wait, members are touched
 * after one only when the guard still reports it alive.
 */
#include "screens/home/home_timers.h"

#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "core/overlay.h"
#include "platform/platform.h"
#include "screens/documents/birthday_card_screen.h"
#include "screens/home/dashboard_values.h"
#include "widgets/form_fields.h"
#include "widgets/van_alert_coordinator.h"
#include "widgets/van_rejection_alert_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr char32_t kGiftIcon = 0xE971;

class QtScheduler : public HomeTimerScheduler
{
public:
    void singleShot(int ms, QObject *context, std::function<void()> fn) override
    {
        // With a context given, Qt drops the call if that object is destroyed first, so fn may use
        // it freely.
        QTimer::singleShot(ms, context, std::move(fn));
    }
    void repeat(int ms, QObject *context, std::function<void()> fn) override
    {
        // The timer is a child of the context and is deleted with it; nothing else keeps a handle
        // to stop it. The first call comes after one full interval, not at once.
        auto *timer = new QTimer(context);
        timer->setInterval(ms);
        QObject::connect(timer, &QTimer::timeout, context, std::move(fn));
        timer->start();
    }
};

// Returned by reference so that setSchedulerFactory() can replace the stored function. It is a
// local static, made on first use, and empty until a factory is set.
std::function<std::unique_ptr<HomeTimerScheduler>()> &schedulerFactory()
{
    static std::function<std::unique_ptr<HomeTimerScheduler>()> factory;
    return factory;
}

// For other roles, parents and drivers among them, the check ends before any request is sent.
bool receivesVanAlerts(UserRole role)
{
    return role == UserRole::admin || role == UserRole::superAdmin || role == UserRole::receptionist ||
           role == UserRole::teacher;
}

} // namespace

// Timers that already exist keep the scheduler they took in their constructor.
void HomeTimers::setSchedulerFactory(std::function<std::unique_ptr<HomeTimerScheduler>()> factory)
{
    schedulerFactory() = std::move(factory);
}

// The page becomes the QObject parent, so deleting it also deletes this object and ends the
// scheduled calls, which use this object as their context.
HomeTimers::HomeTimers(QWidget *page, AuthProvider &auth) : QObject(page), m_page(page), m_auth(&auth), m_api(auth.api())
{
    // An empty factory selects the Qt timers. A factory that is set must return a scheduler,
    // because start() uses it without a null test.
    m_scheduler = schedulerFactory() ? schedulerFactory()() : std::make_unique<QtScheduler>();
    // A new home page shows again every alert the backend still reports, in the rejection dialog.
    VanAlertCoordinator::instance().forgetShown();
    VanRejectionAlertDialog::install();
}

void HomeTimers::start()
{
    // A second call would add another repeating timer and double the requests.
    if (m_started)
        return;
    m_started = true;
    // After the first frame.
    m_scheduler->singleShot(0, this, [this] {
        launch(refreshProfile(), QStringLiteral("profile refresh"));
        launch(checkBirthdayCard(), QStringLiteral("birthday prompt"));
    });
    // Both delays count from start(): the van checks fall at 0.5 s, 5 s, 10 s and so on, not 5 s
    // after the first one.
    m_scheduler->singleShot(kFirstVanCheckMs, this, [this] { launch(checkVanRejectionAlerts(), QStringLiteral("van alerts")); });
    m_scheduler->repeat(kVanCheckEveryMs, this, [this] { launch(checkVanRejectionAlerts(), QStringLiteral("van alerts")); });
}

// The birthday check is left out, as it runs at most once per object. The van check comes in
// addition to the repeating one and does not shift its ticks.
void HomeTimers::resumed()
{
    launch(refreshProfile(), QStringLiteral("profile refresh"));
    launch(checkVanRejectionAlerts(), QStringLiteral("van alerts"));
}

QCoro::Task<> HomeTimers::checkVanRejectionAlerts()
{
    auto alive = guard(this);
    // Every early exit of runVanCheck() returns here, so one call gives one end signal, unless the
    // object was destroyed in the meantime.
    co_await runVanCheck();
    if (alive)
        emit vanCheckEnded();
}

QCoro::Task<> HomeTimers::checkBirthdayCard()
{
    auto alive = guard(this);
    co_await runBirthdayCheck();
    if (alive)
        emit birthdayCheckEnded();
}

QCoro::Task<> HomeTimers::runVanCheck()
{
    auto alive = guard(this);
    VanAlertCoordinator &coordinator = VanAlertCoordinator::instance();
    // An open alert stops the check before the request, so the ticks do not fetch alerts while the
    // user is still reading one.
    if (!m_page || coordinator.isShowing() || !m_auth)
        co_return;
    // The token is a copy that lasts through the wait. The user is bound by reference and is
    // therefore read only before the first co_await.
    const std::optional<QString> token = m_auth->accessToken();
    const std::optional<AppUser> &user = m_auth->user();
    if (!token || token->isEmpty() || !user || !receivesVanAlerts(user->role))
        co_return;
    JsonList alerts;
    try {
        alerts = co_await m_api->getVanAlerts(*token);
    } catch (...) {
        co_return; // the next tick tries again
    }
    // The guard must be tested first: if this object is gone, reading m_page is already invalid.
    if (!alive || !m_page)
        co_return;
    // One check presents at most one alert; further unseen ones are left to later checks.
    std::optional<Json> alert = coordinator.firstUnseen(alerts);
    if (!alert)
        co_return;
    // The page is still there (the timers are its child and alive here); present() tests
    // again that no other dialog opened meanwhile.
    co_await coordinator.present(std::move(*alert), m_auth);
}

// Without a name in the card the text speaks of "the student", so the prompt can still be shown.
QString HomeTimers::birthdayText(const Json &card)
{
    const Json *name = json::find(card, "student_name");
    return QStringLiteral("Today is ") + (json::isNone(name) ? QStringLiteral("the student") : json::text(name))
           + QStringLiteral(" birthday. Open the birthday card to download or share it.");
}

QCoro::Task<> HomeTimers::runBirthdayCheck()
{
    auto alive = guard(this);
    if (m_birthdayChecked || !m_page || !m_auth)
        co_return;
    // Set before the first wait, so a second call during the request stops at the test above. It
    // is not reset, so a failed request is not repeated by this object.
    m_birthdayChecked = true;
    const std::optional<QString> token = m_auth->accessToken();
    if (!token || token->isEmpty() || !m_auth->user())
        co_return;
    // Copied before the wait, so the mark belongs to the user for whom the card was requested,
    // even if the session changes meanwhile.
    const QString userId = m_auth->user()->id;
    std::optional<Json> card;
    try {
        // This local share keeps the service alive through the request, even if the timers and
        // their own share are destroyed.
        const std::shared_ptr<SchoolApiService> api = m_api;
        card = co_await api->getTodayBirthdayCard(*token);
    } catch (...) {
        co_return;
    }
    if (!alive || !m_page || !card)
        co_return;
    // The mark is written before the prompt opens, so a dismissed prompt stays away today.
    try {
        // The day is read after the reply, so a request that runs past midnight is marked under
        // the new date.
        const QString key = birthdayMarkKey(userId, *card, platform::clock().now().date());
        Preferences &preferences = platform::preferences();
        const std::optional<QVariant> seen = preferences.value(key);
        if (seen && seen->toBool())
            co_return;
        preferences.setValue(key, true);
    } catch (...) {
        // If the mark cannot be read or written, no prompt opens; otherwise it could come back
        // with each new home page.
        co_return;
    }
    Navigator *navigator = Navigator::instance();
    if (!m_page || !navigator)
        co_return;

    auto *dialog = new QWidget;
    dialog->setObjectName(QStringLiteral("birthdayPrompt"));
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(12);
    auto *title = new QLabel(QStringLiteral("Birthday wishes"), dialog);
    title->setObjectName(QStringLiteral("birthdayPromptTitle"));
    setTextStyle(title, Type::sheetTitle);
    column->addWidget(title);
    auto *text = new QLabel(birthdayText(*card), dialog);
    text->setObjectName(QStringLiteral("birthdayPromptText"));
    text->setWordWrap(true);
    setTextStyle(text, Type::body);
    column->addWidget(text);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *later = new QPushButton(QStringLiteral("Later"), dialog);
    later->setObjectName(QStringLiteral("birthdayPromptLater"));
    later->setProperty("variant", QStringLiteral("text"));
    auto *open = new QPushButton(QStringLiteral("Open Card"), dialog);
    open->setObjectName(QStringLiteral("birthdayPromptOpen"));
    open->setIcon(icons::icon(kGiftIcon, Palette::onFill.pick(), 18));
    buttons->addWidget(later);
    buttons->addWidget(open);
    column->addLayout(buttons);

    // Opened before the buttons are connected, because their handlers need the handle to close it.
    const ModalHandle handle = navigator->overlay()->openDialog(
        dialog, ModalOptions{.dismissible = true, .objectName = QStringLiteral("birthdayPromptScrim"), .maxWidth = 460});
    // The handlers run after this coroutine has ended, so they hold their own copies of the card
    // and the handle. They do not capture this object, and the guarded pointer turns null if the
    // session object is destroyed before the click.
    const Json shown = *card;
    connect(later, &QPushButton::clicked, dialog, [handle] { handle.close(); });
    QPointer<AuthProvider> auth = m_auth;
    connect(open, &QPushButton::clicked, dialog, [handle, shown, auth] {
        handle.close();
        // The birthday card screen, given the loaded card: it asks the backend for nothing.
        if (Navigator *nav = Navigator::instance(); nav && auth)
            launch(nav->pushWidget(new BirthdayCardScreen(*auth, shown), QStringLiteral("/birthday-card")),
                   QStringLiteral("open /birthday-card"));
    });
    // Emitted when the dialog is open and both buttons work; birthdayCheckEnded() follows after
    // it.
    emit birthdayPromptShown();
}

QCoro::Task<> HomeTimers::refreshProfile()
{
    auto alive = guard(this);
    // The first refresh and one from resumed() can overlap; the later call then ends without a
    // second request.
    if (m_refreshingProfile || !m_auth)
        co_return;
    m_refreshingProfile = true;
    try {
        co_await m_auth->refreshProfile();
    } catch (...) {
        // The session holder deals with failures itself.
    }
    // Failures are caught above, so the flag is cleared after them too and the next refresh can
    // run.
    if (alive)
        m_refreshingProfile = false;
}

} // namespace qb
