#pragma once
// The allocations screen: who lives in which room. It is the "Students" tab of the hostel
// management screen and, for a parent, the whole of that screen. The allocations are grouped by
// hostel; a hostel opens its rooms, a room its students, where a hostel manager removes one.

#include "screens/hostel/hostel_allocation_rules.h"
#include "screens/hostel/hostel_list_page.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QAction;

namespace qb {

class ActionCardView;
class AuthProvider;
class FloatingButton;
class LoadingPage;
class RecordListModel;
class SchoolApiService;
class TopBar;

// The allocations screen under its own title bar; withBack gives that bar a back button (the
// parent's whole screen), without it the screen sits in the management screen's tabs.
QWidget *makeHostelAllocationsScreen(AuthProvider &auth, bool withBack, QWidget *parent = nullptr);

class HostelAllocationsScreen : public QWidget
{
    Q_OBJECT
public:
    HostelAllocationsScreen(AuthProvider &auth, bool withBack, QWidget *parent = nullptr);
    ~HostelAllocationsScreen() override;

    // A new load of the allocations. Sends no notice.
    void reload();
    // reload(), then a change notice from this screen.
    void reloadAndSync();

    // Opens a hostel's rooms; reloads when they close having changed something.
    QCoro::Task<> openHostel(hostel::HostelAllocations hostel);
    // Deletes an allocation (no question): true when deleted. A refusal or a failed request
    // shows its text and gives false; an empty id or no token gives false at once.
    QCoro::Task<bool> deleteAllocation(QString id);
    // The assign sheet, with initialRoomId preselected: true when an assignment was saved.
    QCoro::Task<bool> showAssignSheet(std::optional<qint64> initialRoomId);

    const hostel::AllocationGroups &groups() const { return m_groups; }
    bool canManage() const;
    LoadingPage *page() const { return m_parts.page; }
    ActionCardView *list() const { return m_parts.list; }
    TopBar *topBar() const { return m_parts.bar; }
    QAction *refreshAction() const { return m_parts.refresh; }
    QAction *assignAction() const { return m_parts.add; }

signals:
    // The newest load ended (shown or failed).
    void loadFinished();

private:
    QCoro::Task<hostel::AllocationList> load();
    bool show(hostel::AllocationList &records);

    QPointer<AuthProvider> m_auth;
    std::shared_ptr<SchoolApiService> m_api;
    hostel::AllocationGroups m_groups;
    hostel::HostelListPage m_parts;
};

} // namespace qb
