#pragma once
// The staff's view of "/van" (admin, receptionist, teacher, office executive): the vans and
// the rejection alerts, reloaded every 5 seconds except for office executives, and the van
// actions (van sheet, delete, assignment, resend, the live screens, a student's van). A new
// alert rings and, 400 ms later, opens through the shared van-alert coordinator.

#include "screens/transport/van_screen.h"

#include <qcoro/qcorotask.h>

#include <QTimer>

class QAction;

class QScrollArea;

namespace qb {

class RowRoutine;

class VanManagementView;

class StaffVanScreen : public VanScreen
{
    Q_OBJECT
public:
    explicit StaffVanScreen(AuthProvider &auth, QWidget *parent = nullptr);

    static constexpr int kStaffReloadMs = 5000;
    static constexpr int kAlertDelayMs = 400;

    // What the 5-second timer does: a reload for admins, receptionists and teachers.
    void staffTick();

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

    VanManagementView *manageView() const { return m_manage; }
    const QTimer &staffTimer() const { return m_staffTimer; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<Json> load();
    QCoro::Task<Json> loadStaff(QString token);
    bool showResult(Json &result);
    void handleNewAlerts(const JsonList &alerts);
    QCoro::Task<> presentLater(Json alert);

    QAction *m_allVans;
    QAction *m_add = nullptr;
    VanManagementView *m_manage;
    QScrollArea *m_scroll = nullptr; // the page the vans are one part of
    RowRoutine *m_deletes = nullptr; // the vans being deleted
    RowRoutine *m_resends = nullptr; // the alerts whose card resend runs
    bool m_assigning = false;
    bool m_trackingStudent = false;
    bool m_alertPending = false;
    QTimer m_staffTimer;
};

} // namespace qb
