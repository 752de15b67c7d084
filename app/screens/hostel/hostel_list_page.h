#pragma once
// The page both hostel lists are built on (the rooms tab and the allocations screen): a title
// bar with Refresh (F5) and the managers' add action, a loading page with the hostel screens'
// spinner, their "No data available" failure panel and an empty panel, a card list, and the
// managers' floating add button. Object names start with the given prefix ("<prefix>Refresh",
// "<prefix>Add", "<prefix>Loading", "<prefix>Failure", "<prefix>Empty", "<prefix>FloatingAdd").

#include "widgets/action_card_view.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QObject;
class QWidget;

namespace qb {

class AuthProvider;
class SchoolApiService;

class FloatingButton;
class LoadingPage;
class RecordListModel;
class TopBar;

namespace hostel {

struct HostelListLook
{
    QString title;
    QString prefix;
    QString listName;
    QString addText;
    QString addIcon;
    QString floatingIcon;
    QString emptyTitle;
    QString emptyText;
};

struct HostelListPage
{
    TopBar *bar = nullptr;
    QAction *refresh = nullptr;
    QAction *add = nullptr;
    LoadingPage *page = nullptr;
    RecordListModel *model = nullptr;
    ActionCardView *list = nullptr;
    FloatingButton *floatingAdd = nullptr;

    // The add action and both its buttons shown for a manager only.
    void showManagerControls(bool manager) const;
    // Starts the page of screen: the manager controls follow auth's role, every hostel change
    // notice from elsewhere runs reload, and the first load starts.
    void start(QObject *screen, AuthProvider &auth, std::function<void()> reload) const;
};

// The records of a hostel collection at path, read with the signed-in token ("Please login
// again" without one).
QCoro::Task<JsonList> readHostelList(std::shared_ptr<SchoolApiService> api, const AuthProvider *auth, QString path);

// Deletes the record at path with the signed-in token. A refusal or a failed connection (the
// delete has no time-out) shows its text while screen lives and gives false; a success runs
// reloadAndSync and shows done while screen lives. Without a token nothing is sent: false.
QCoro::Task<bool> deleteHostelRecord(QObject *screen, std::shared_ptr<SchoolApiService> api, const AuthProvider *auth, QString path,
                                     std::function<void()> reloadAndSync, QString done);

// Builds the page into screen's layout; refresh reloads, add runs onAdd. The caller sets the
// page's load and starts it.
HostelListPage buildHostelListPage(QWidget *screen, const HostelListLook &look, bool withBack, ActionCardDelegate::Reader cards,
                                   std::function<void()> reload, std::function<void()> onAdd);

} // namespace hostel
} // namespace qb
