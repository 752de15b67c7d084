/*
 * Builds the common frame of the hostel lists and gives them their read and delete requests.
 * buildHostelListPage creates the widgets and returns plain pointers to them; the caller then sets
 * the page's load and calls start, which applies the role, subscribes to changes and loads.
 * Deleting a record ends in the caller's reloadAndSync, so the list is read again instead of being
 * edited in place.
 */
#include "screens/hostel/hostel_list_page.h"

#include "context/auth_provider.h"
#include "core/navigator.h"
#include "screens/hostel/hostel_records.h"
#include "services/api_errors.h"
#include "services/school_api_service.h"
#include "screens/hostel/hostel_views.h"
#include "widgets/app_feedback.h"
#include "widgets/floating_button.h"
#include "widgets/loading_page.h"
#include "widgets/record_list_model.h"
#include "widgets/server_state.h"
#include "widgets/top_bar.h"

#include <QAction>
#include <QPointer>
#include <QVBoxLayout>

namespace qb::hostel {

namespace {
constexpr char32_t kHouseIcon = 0xE980; // home
} // namespace

void HostelListPage::showManagerControls(bool manager) const
{
    add->setVisible(manager);
    // The bar's button is found by name, the action's own name plus "Button", as in
    // "<prefix>AddButton". If none is found, only the action and the floating button change.
    if (QWidget *button = bar->findChild<QWidget *>(add->objectName() + QStringLiteral("Button")))
        button->setVisible(manager);
    floatingAdd->setVisible(manager);
    list->viewport()->update();
}

// The role is applied once directly, since the signal reports only later changes. Using screen as
// the context ends that connection when the screen is destroyed.
void HostelListPage::start(QObject *screen, AuthProvider &auth, std::function<void()> reload) const
{
    // The lambda outlives this call, so it keeps a copy of the pointers and does not depend on the
    // struct start was called on.
    const HostelListPage parts = *this;
    const auto showRoles = [parts, &auth] { parts.showManagerControls(isHostelManager(&auth)); };
    showRoles();
    QObject::connect(&auth, &AuthProvider::changed, screen, showRoles);
    listenToHostelSync(screen, std::move(reload));
    page->load();
}

// The path and api are taken by value so that the coroutine owns them while it waits.
QCoro::Task<JsonList> readHostelList(std::shared_ptr<SchoolApiService> api, const AuthProvider *auth, QString path)
{
    const QString token = accessToken(auth);
    if (token.isEmpty())
        throw SchoolApiException(QStringLiteral("Please login again"));
    co_return co_await api->getFeatureList(token, path);
}

// The result tells whether the record was deleted, not whether a message was shown: a failure
// after the screen has closed gives false without a word.
QCoro::Task<bool> deleteHostelRecord(QObject *screen, std::shared_ptr<SchoolApiService> api, const AuthProvider *auth, QString path,
                                     std::function<void()> reloadAndSync, QString done)
{
    const QString token = accessToken(auth);
    if (token.isEmpty())
        co_return false;
    QPointer<QObject> alive(screen);
    std::optional<QString> failure;
    try {
        co_await api->deleteFeatureItem(token, path);
    } catch (const SchoolApiException &refusal) {
        failure = refusal.message;
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (failure) {
        if (alive)
            AppFeedback::showMessage(*failure, MessageKind::failure);
        co_return false;
    }
    // The delete succeeded even though the screen is gone, so the answer is true, but the callback
    // is not run because it may use the screen.
    if (!alive)
        co_return true;
    reloadAndSync();
    AppFeedback::showSnackBar(SnackBarRequest::plain(done, MessageKind::success));
    co_return true;
}

HostelListPage buildHostelListPage(QWidget *screen, const HostelListLook &look, bool withBack, ActionCardDelegate::Reader cards,
                                   std::function<void()> reload, std::function<void()> onAdd)
{
    HostelListPage parts;
    parts.bar = new TopBar(look.title, withBack, {}, screen);
    if (withBack)
        popOnBack(parts.bar, screen);
    parts.refresh = new QAction(QStringLiteral("Refresh"), screen);
    parts.refresh->setObjectName(look.prefix + QStringLiteral("Refresh"));
    parts.refresh->setShortcut(QKeySequence(Qt::Key_F5));
    // F5 works only while the focus is inside this screen, so several such pages in one window do
    // not compete for the key.
    parts.refresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The callback is copied here because the empty panel below needs it too; onAdd has a single
    // user and is moved.
    QObject::connect(parts.refresh, &QAction::triggered, screen, reload);
    screen->addAction(parts.refresh);
    parts.bar->addAction(parts.refresh, QStringLiteral("refresh-cw"));
    parts.add = new QAction(look.addText, screen);
    // showManagerControls derives the name of the bar's button from this one, so both must keep
    // the same pattern.
    parts.add->setObjectName(look.prefix + QStringLiteral("Add"));
    QObject::connect(parts.add, &QAction::triggered, screen, std::move(onAdd));
    parts.bar->addAction(parts.add, look.addIcon);

    parts.model = new RecordListModel(screen);
    parts.list = new ActionCardView(std::move(cards));
    parts.list->setObjectName(look.listName);
    parts.list->setModel(parts.model);

    parts.page = new LoadingPage(screen);
    parts.page->refreshAction()->setShortcut(QKeySequence()); // F5 is the screen's own Refresh
    parts.page->setPlaceholder(spinnerPage(look.prefix + QStringLiteral("Loading")));
    parts.page->setFailurePanel(noDataPanel(look.prefix + QStringLiteral("Failure"), kHouseIcon));
    auto *empty = new ServerState(look.emptyTitle, look.emptyText, kHouseIcon, reload);
    empty->setObjectName(look.prefix + QStringLiteral("Empty"));
    parts.page->setEmptyPanel(empty);
    parts.page->setContent(paddedList(parts.list));

    auto *layout = new QVBoxLayout(screen);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(parts.bar);
    layout->addWidget(parts.page, 1);

    // Not part of the layout, so it lies over the list; its click triggers the add action, which
    // keeps one path to onAdd.
    parts.floatingAdd = new FloatingButton(look.floatingIcon, look.addText, screen);
    parts.floatingAdd->setObjectName(look.prefix + QStringLiteral("FloatingAdd"));
    parts.floatingAdd->keepClearOf(parts.list);
    QObject::connect(parts.floatingAdd, &QToolButton::clicked, parts.add, &QAction::trigger);
    return parts;
}

} // namespace qb::hostel
