#pragma once
// The first home tab of the parent, the teacher, the admin, the reception and the driver.
//
// Each dashboard is one scrolling column inside the dashboards' padding. It loads its figures
// once when it is first shown and again with Refresh (F5); a failed load changes nothing and
// shows nothing, so the figures keep "..." (or their last values). It is drawn again when the
// session holder or the theme changes; a reply that arrives after it has left the screen is
// dropped.

#include "core/json.h"
#include "screens/home/dashboard_grids.h"
#include "screens/home/dashboard_values.h"
#include "services/school_api_service.h"
#include "services/session_records.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QAction;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace qb {

class AuthProvider;
class DotScopeLink;
class ModalHandle;
class NoticeCarousel;
class ThemeProvider;

class DashboardPage : public QWidget
{
    Q_OBJECT
public:
    DashboardPage(const QString &objectName, AuthProvider &auth, ThemeProvider &theme, QWidget *parent = nullptr);

    // Refresh (F5): loads the figures again.
    QAction *refreshAction() const { return m_refresh; }
    // Loads the figures; returns when the load has ended. Without an access token it does nothing.
    QCoro::Task<> refresh();
    bool isLoading() const { return m_loading; }
    // Loads that have ended (a success or a failure).
    int finishedLoads() const { return m_finishedLoads; }

signals:
    void loadFinished();

protected:
    // The page's own requests; throws on any failure. Stores nothing itself: apply() does.
    virtual QCoro::Task<std::optional<Json>> fetch(QString token) = 0;
    // Takes a successful load's result (on the UI thread, the page still shown).
    virtual void apply(Json result) = 0;
    // Builds the column's content from the state.
    virtual void build(QWidget *content, QVBoxLayout *column) = 0;

    const AppUser *user() const;
    AuthProvider *auth() const { return m_auth; }
    QString token() const;
    // The session's service. A load holds its own reference, so requests that follow an await never
    // touch a page closed meanwhile.
    std::shared_ptr<SchoolApiService> api() const { return m_api; }
    QLabel *addHeading(QWidget *content, QVBoxLayout *column, const QString &text, const QString &objectName);
    // Redraws the column now (keeps the scroll position).
    void rebuild();
    void scheduleRebuild();

    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<AuthProvider> m_auth;
    std::shared_ptr<SchoolApiService> m_api;
    QScrollArea *m_scroll;
    QVBoxLayout *m_column = nullptr;
    QAction *m_refresh;
    bool m_loading = false;
    bool m_firstShown = false;
    bool m_rebuildScheduled = false;
    int m_finishedLoads = 0;
    std::optional<AppUser> m_drawnUser;
    bool m_drawnDark = false;
};

// ---- parent ------------------------------------------------------------------------------------

// The map the student profile panel is built from: the student's fields under their backend
// keys, "age" a whole number or null.
Json studentProfileMap(const Student &student);

class ParentDashboard : public DashboardPage
{
    Q_OBJECT
public:
    ParentDashboard(AuthProvider &auth, ThemeProvider &theme, QWidget *parent = nullptr);

    const std::optional<Json> &stats() const { return m_stats; }
    QWidget *moduleGrid() const { return m_modules; }
    NoticeCarousel *carousel() const { return m_carousel; }

    // Opens the student profile sheet of student.
    void showStudentProfile(const Student &student);

protected:
    QCoro::Task<std::optional<Json>> fetch(QString token) override;
    void apply(Json result) override;
    void build(QWidget *content, QVBoxLayout *column) override;

private:
    std::optional<Json> m_stats;
    QWidget *m_modules = nullptr;
    NoticeCarousel *m_carousel = nullptr;
    DotScopeLink *m_link;
};

// ---- teacher -----------------------------------------------------------------------------------

struct ClassTool
{
    QString label;
    char32_t icon;
    QString route;
    QString describedAs; // the tile label whose description the row shows
};
// The seven tools of the class tools sheet, in order.
const QList<ClassTool> &classTools();

class TeacherDashboard : public DashboardPage
{
    Q_OBJECT
public:
    TeacherDashboard(AuthProvider &auth, ThemeProvider &theme, QWidget *parent = nullptr);

    const std::optional<Json> &stats() const { return m_stats; }
    const JsonList &classes() const { return m_classes; }
    // Opens the class tools sheet of klass.
    ModalHandle openClassTools(const Json &klass);

protected:
    QCoro::Task<std::optional<Json>> fetch(QString token) override;
    void apply(Json result) override;
    void build(QWidget *content, QVBoxLayout *column) override;

private:
    std::optional<Json> m_stats;
    JsonList m_classes;
};

// ---- admin -------------------------------------------------------------------------------------

class StorageUsagePanel : public QWidget
{
    Q_OBJECT
public:
    explicit StorageUsagePanel(const Json &storage, QWidget *parent = nullptr);

    const StorageView &view() const { return m_view; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

signals:
    void activated();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    StorageView m_view;
};

class AdminDashboard : public DashboardPage
{
    Q_OBJECT
public:
    AdminDashboard(AuthProvider &auth, ThemeProvider &theme, QWidget *parent = nullptr);

    const std::optional<Json> &stats() const { return m_stats; }
    // Opens the storage analysis panel, which loads the analysis afresh.
    void showStorageAnalysis();

protected:
    QCoro::Task<std::optional<Json>> fetch(QString token) override;
    void apply(Json result) override;
    void build(QWidget *content, QVBoxLayout *column) override;

private:
    std::optional<Json> m_stats;
};

// ---- reception ---------------------------------------------------------------------------------

class ReceptionDashboard : public DashboardPage
{
    Q_OBJECT
public:
    ReceptionDashboard(AuthProvider &auth, ThemeProvider &theme, QWidget *parent = nullptr);

    std::optional<qint64> studentCount() const { return m_students; }
    std::optional<qint64> classCount() const { return m_classes; }
    std::optional<qint64> pendingGatepasses() const { return m_gatepasses; }
    std::optional<qint64> pendingLeave() const { return m_leave; }

protected:
    QCoro::Task<std::optional<Json>> fetch(QString token) override;
    void apply(Json result) override;
    void build(QWidget *content, QVBoxLayout *column) override;

private:
    std::optional<qint64> m_students, m_classes, m_gatepasses, m_leave;
};

// ---- driver ------------------------------------------------------------------------------------

class DriverDashboard : public QWidget
{
    Q_OBJECT
public:
    explicit DriverDashboard(ThemeProvider &theme, QWidget *parent = nullptr);

    bool tripRunning() const { return m_running; }

private:
    void rebuild();

    bool m_running = false;
    QScrollArea *m_scroll;
};

// The panel of the driver's route and students tabs: an icon, a title and a message.
class StaticUnavailableTab : public QWidget
{
    Q_OBJECT
public:
    StaticUnavailableTab(const QString &title, const QString &message, char32_t icon, QWidget *parent = nullptr);
};

} // namespace qb
