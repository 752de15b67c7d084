#pragma once
// The staff side of the van screen: "Rejection Warnings" with one card per alert, the action
// row ("Track All Vans Live" beside "Track Student Van" from 600 wide, else the latter alone),
// then the van grid, or the empty panel. The view shows what it is given and asks its screen to
// act; it keeps the page's scroll position, the alert cards and the grid's rows across reloads.

#include "core/json.h"
#include "screens/transport/van_grid.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qb {

class BusyButton;
class RowRoutine;
class ServerState;

// One rejection alert of the staff view.
class VanAlertCard : public QFrame
{
    Q_OBJECT
public:
    explicit VanAlertCard(const Json &alert, QWidget *parent = nullptr);
    const Json &alert() const { return m_alert; }
    BusyButton *resendButton() const { return m_resend; }
    // While its resend runs the button is off (a second press sends nothing).
    void setResending(bool resending);

signals:
    void resendRequested(const Json &alert);

private:
    Json m_alert;
    BusyButton *m_resend;
    bool m_allowed;
};

class VanManagementView : public QWidget
{
    Q_OBJECT
public:
    explicit VanManagementView(QWidget *parent = nullptr);

    // The staff data; manage: the viewer may edit and delete vans (and sees the add hint).
    // manage: edit and delete on the cards; canAdd: the screen's title bar offers the add
    // button, which the empty list's hint then names.
    void present(std::vector<Json> vans, std::vector<Json> alerts, bool manage, bool canAdd = false);
    // The alerts whose card resend runs (by id): their cards show it, also when built anew.
    void setBusyRows(const RowRoutine *rows);

    VanGridView *grid() const { return m_grid; }
    VanListModel *vans() const { return m_vans; }
    QList<VanAlertCard *> alertCards() const { return m_cards; }
    QPushButton *trackAllButton() const { return m_trackAll; }
    QPushButton *trackStudentButton() const { return m_trackStudent; }
    QWidget *emptyPanel() const { return m_empty; }

signals:
    void trackAllRequested(const std::vector<Json> &vans);
    void trackStudentRequested();
    void resendRequested(const Json &alert);
    void openRequested(const Json &van);
    void assignRequested(const Json &van);
    void editRequested(const Json &van);
    void deleteRequested(const Json &van);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showActions();

    QVBoxLayout *m_column;
    QLabel *m_warningsHeading;
    QVBoxLayout *m_cardsColumn;
    QList<VanAlertCard *> m_cards;
    std::vector<Json> m_alerts;
    QPointer<const RowRoutine> m_resending;
    QPushButton *m_trackAll;
    QPushButton *m_trackStudent;
    QWidget *m_empty;
    ServerState *m_emptyManage;
    ServerState *m_emptyView;
    VanGridView *m_grid;
    VanListModel *m_vans;
    bool m_manage = false;
};

} // namespace qb
