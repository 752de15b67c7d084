#pragma once
// Parent-teacher meetings: the sessions the backend holds for the signed-in user, one meeting
// date at a time, under a "Next PTM" banner. Teachers, admins, receptionists and super admins
// schedule meetings; the office roles edit and delete every session, a teacher only their own.
// Everyone else reads the list.

#include "core/json.h"
#include "services/school_api_service.h"

#include <qcoro/qcorotask.h>

#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QScrollArea;
class QToolButton;

namespace qb {

class AuthProvider;
class ElidedLabel;
class LoadingPage;
class RowRoutine;
class PtmDatePager;

// One session: status chip, title and subtitle by the viewer's role, date line, notes, and
// the actions button when the viewer may change it.
class PtmSessionCard : public QFrame
{
    Q_OBJECT
public:
    PtmSessionCard(const Json &session, bool viewerIsTeacher, bool withActions, QWidget *parent = nullptr);

    QToolButton *actionsButton() const { return m_actions; }

signals:
    void actionsRequested();

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyColours();

    QToolButton *m_actions = nullptr;
    QLabel *m_when = nullptr;
};

class PtmScreen : public QWidget
{
    Q_OBJECT
public:
    explicit PtmScreen(AuthProvider &auth, QWidget *parent = nullptr);
    ~PtmScreen() override;

    int selectedDateIndex() const { return m_selectedDateIndex; }
    QStringList dateKeys() const { return m_keys; }
    // Back to the first meeting date and a new load.
    void reload();

    // Opens the schedule sheet (no session) or the edit sheet; completes when it has closed.
    QCoro::Task<> showCreateDialog(std::optional<Json> session = std::nullopt);
    // Asks, then deletes the session.
    QCoro::Task<> confirmDelete(Json session);

    // After a save in the sheet: back to the first date, reload, and the toast.
    void savedFromSheet(bool edited);

private:
    QCoro::Task<JsonList> load();
    QCoro::Task<JsonList> loadClassesForPtm();
    bool showSessions();
    void rebuild();
    void selectDate(int index);
    void openActions(const Json &session, QWidget *anchor);
    void refreshBar();
    QString token() const;

    AuthProvider *m_auth;
    // Shared with the sheet, so its request outlives a screen that closes first.
    std::shared_ptr<SchoolApiService> m_api;
    RowRoutine *m_deleting = nullptr; // the sessions being deleted
    std::vector<Json> m_sessions; // sorted, earliest first
    QStringList m_keys;
    int m_selectedDateIndex = 0;
    bool m_sheetOpening = false;

    QAction *m_add = nullptr;
    QToolButton *m_addButton = nullptr;
    LoadingPage *m_page = nullptr;
    QWidget *m_content = nullptr;
    QFrame *m_banner = nullptr;
    QLabel *m_bannerTitle = nullptr;
    QLabel *m_bannerLine = nullptr;
    PtmDatePager *m_pager = nullptr;
    QScrollArea *m_dayList = nullptr;
};

} // namespace qb
