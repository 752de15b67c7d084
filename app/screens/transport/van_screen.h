#pragma once
// The transport screen on "/van". Staff (admin, receptionist, teacher, office executive) get
// the vans and the rejection alerts, reloaded every 5 seconds except for office executives;
// a new alert rings and, 400 ms later, opens through the shared van-alert coordinator. Every
// other role gets the parent's live van view of the active student: the van and the home on
// a map, refreshed every 10 seconds, the home location card and the arrival question.

#include "core/json.h"
#include "services/session_records.h"
#include "widgets/tile_map_view.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QAction;
class QStackedWidget;

namespace qb {
class AuthProvider;
class LoadingPage;
class SchoolApiService;
class TopBar;
}

namespace qb::transport {

using JsonList = std::vector<Json>;
class ParentPositionReporter;
class ParentVanView;
class VanManagementView;

class VanScreen : public QWidget
{
    Q_OBJECT
public:
    explicit VanScreen(AuthProvider &auth, QWidget *parent = nullptr);
    ~VanScreen() override;

    static bool isStaff(UserRole role);
    // "Student Van Management" for teachers and receptionists, else "Van Tracking".
    static QString titleFor(UserRole role);

    static constexpr int kStaffReloadMs = 5000;
    static constexpr int kLiveRefreshMs = 10000;
    static constexpr int kAlertDelayMs = 400;

    // The refresh button: a fresh load, the last result staying on screen meanwhile.
    void reload();
    // What the 5-second timer does: a reload for admins, receptionists and teachers.
    void staffTick();
    // What the 10-second timer does: one live fetch at a time for the remembered student.
    void liveTick();

    // The staff actions (the title bar's and the staff view's).
    // "Track All Vans Live": the all-vans screen with vans (none from the title bar).
    void openAllVansLiveTracking(std::vector<Json> vans);
    // A card's tap: the van's details.
    void openVanDetails(const Json &van);
    // "Track Student Van".
    QCoro::Task<> trackStudentVan();
    // The van sheet: create without a van, else edit it.
    QCoro::Task<> createVan(std::optional<Json> van = std::nullopt);
    QCoro::Task<> deleteVan(Json van);
    QCoro::Task<> assignStudentToVan(Json van);
    // A card's "Resend Request to Parent".
    QCoro::Task<> resendFromCard(Json alert);

    LoadingPage *page() const { return m_page; }
    VanManagementView *manageView() const { return m_manage; }
    ParentVanView *parentView() const { return m_parent; }
    TopBar *topBar() const { return m_bar; }
    const QTimer &staffTimer() const { return m_staffTimer; }
    const QTimer &liveTimer() const { return m_liveTimer; }
    // The student whose van the live refresh follows; empty when it does not run.
    QString liveStudent() const { return m_liveStudent; }
    // The parent's position reports while this view is open.
    ParentPositionReporter *reporter() const { return m_reporter; }

signals:
    // A live fetch ended (shown or not).
    void liveFetchEnded();
    // A home marking, an arrival answer or a staff action (van sheet, delete, assignment, resend) ended.
    void actionEnded();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<Json> load();
    QCoro::Task<Json> loadStaff(QString token);
    bool showResult(Json &result);
    void showParent(const Json &record);
    void handleNewAlerts(const JsonList &alerts);
    QCoro::Task<> presentLater(Json alert);
    void startLiveRefresh(const QString &token, const QString &studentId);
    void stopLiveRefresh();
    QCoro::Task<> fetchLive();
    void loadCachedHome();
    QCoro::Task<> markHome();
    QCoro::Task<> answer(QString status);
    QString activeStudentId() const;
    QString activeStudentName() const;
    std::optional<UserRole> role() const;

    AuthProvider *m_auth;
    std::shared_ptr<SchoolApiService> m_api;
    ParentPositionReporter *m_reporter;
    TopBar *m_bar;
    QAction *m_allVans;
    QAction *m_add = nullptr;
    LoadingPage *m_page;
    QStackedWidget *m_body;
    QWidget *m_staffBody;
    VanManagementView *m_manage;
    QSet<QString> m_deleting;
    QSet<QString> m_resending;
    bool m_assigning = false;
    bool m_trackingStudent = false;
    ParentVanView *m_parent;
    QTimer m_staffTimer;
    QTimer m_liveTimer;
    QString m_liveStudent;
    QString m_liveToken;
    bool m_liveFetching = false;
    bool m_alertPending = false;
    bool m_detecting = false;
    bool m_answering = false;
    Json m_record = Json::object();
    std::optional<GeoPoint> m_savedHome;

};

} // namespace qb::transport
