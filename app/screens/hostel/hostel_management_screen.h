#pragma once
// Where hostels and their rooms are set up and students are placed in rooms, opened from the
// hostel workspace's setup tool. Under the title bar "Hostel Management" two tabs: "Rooms"
// (the rooms tab, first) and "Students" (the allocations screen, built when first shown). A
// parent gets the allocations screen alone, with no title bar or tabs around it. The screen
// follows the session: when the signed-in user turns into a parent or back, it is built anew.

#include <QPointer>
#include <QWidget>

#include <optional>

class QStackedWidget;
class QTabBar;

namespace qb {

class AuthProvider;
class TopBar;

class HostelRoomsScreen;

class HostelManagementScreen : public QWidget
{
    Q_OBJECT
public:
    explicit HostelManagementScreen(AuthProvider &auth, QWidget *parent = nullptr);
    ~HostelManagementScreen() override;

    // False for a parent (the allocations screen alone).
    bool showsTabs() const { return m_tabs != nullptr; }
    TopBar *topBar() const { return m_bar; }
    QTabBar *tabs() const { return m_tabs; }
    // The rooms tab (nullptr for a parent).
    HostelRoomsScreen *roomsTab() const { return m_rooms; }
    // The allocations screen: the "Students" tab once it has been shown, or a parent's screen.
    QWidget *studentsScreen() const { return m_students; }

private:
    void build();
    void showTab(int index);

    QPointer<AuthProvider> m_auth;
    std::optional<bool> m_builtForParent;
    QWidget *m_body = nullptr;
    TopBar *m_bar = nullptr;
    QTabBar *m_tabs = nullptr;
    QStackedWidget *m_pages = nullptr;
    HostelRoomsScreen *m_rooms = nullptr;
    QWidget *m_students = nullptr;
};

} // namespace qb
