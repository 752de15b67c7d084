#pragma once
// One van on a map that fills the window, its last route drawn, its homes and the drop
// progress floating at the bottom. The van list comes again every 5 seconds and the van is
// picked out of it by id; a van that is no longer listed stays as it was last seen.

#include "core/json.h"

#include <QTimer>
#include <QWidget>

class QAction;
class QLabel;
class QToolButton;

namespace qb {

class AuthProvider;
class FillBar;
class TagChip;
class TapCard;
class TopBar;

class ToggleMap;
class VanListPoller;

class SingleVanLiveFullScreen : public QWidget
{
    Q_OBJECT
public:
    SingleVanLiveFullScreen(AuthProvider &auth, Json van, QWidget *parent = nullptr);
    ~SingleVanLiveFullScreen() override;

    static constexpr int kRefreshMs = 5000;

    // The 5-second tick: the list again, unless the van has no id, a fetch is in flight or the
    // screen has left.
    void tick();

    const Json &van() const { return m_van; }
    TopBar *topBar() const { return m_bar; }
    ToggleMap *map() const { return m_map; }
    TapCard *dropPanel() const { return m_panel; }
    TagChip *speedChip() const { return m_speed; }
    TagChip *stateChip() const { return m_state; }
    QAction *callAction() const { return m_call; }
    QAction *detailsAction() const { return m_details; }
    const QTimer &timer() const { return m_timer; }
    VanListPoller *poller() const { return m_poller; }

    // The call button; shown while the van has a driver's phone.
    QToolButton *callButton() const { return m_callButton; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void present();
    void placePanel();

    Json m_van;
    QString m_id;
    TopBar *m_bar;
    TagChip *m_state;
    TagChip *m_speed;
    QAction *m_call;
    QToolButton *m_callButton;
    QAction *m_details;
    QWidget *m_body;
    ToggleMap *m_map;
    TapCard *m_panel;
    QLabel *m_progressText;
    FillBar *m_progressBar;
    VanListPoller *m_poller;
    QTimer m_timer;
};

} // namespace qb
