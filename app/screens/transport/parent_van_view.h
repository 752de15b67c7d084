#pragma once
// The parent's side of the van screen: the home location card, the map of the van and the
// home, the van card and, while the van waits for an answer, the arrival question. It shows
// what it is given (transport::ParentVanFacts and the map's inputs) and asks its screen to act.

#include "screens/transport/parent_van_rules.h"
#include "screens/transport/toggle_map.h"

#include <QFrame>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qb {

class BusyButton;
class ServerState;

// The van card of the live views: the van icon, the plate, "Driver: …" and the van's place.
class VanHeroCard : public QFrame
{
    Q_OBJECT
public:
    explicit VanHeroCard(QWidget *parent = nullptr);
    void present(const QString &plate, const QString &driverLine, const QString &vanLine);

private:
    QLabel *m_title;
    QLabel *m_driver;
    QLabel *m_detail;
};

class ParentVanView : public QWidget
{
    Q_OBJECT
public:
    explicit ParentVanView(QWidget *parent = nullptr);

    // Shows facts; the map (created with the first centre and kept after) takes mapInputs.
    void present(const transport::ParentVanFacts &facts, const ToggleMapInputs &mapInputs);
    // While an answer is on its way both buttons are off.
    void setAnswering(bool answering);

    ToggleMap *map() const { return m_map; }
    BusyButton *homeButton() const { return m_homeButton; }

signals:
    void markHomeRequested();
    // status: "approved" or "rejected"
    void answerRequested(const QString &status);

private:
    QVBoxLayout *m_column;
    QLabel *m_homeIcon;
    QLabel *m_homeTitle;
    QLabel *m_homeSubtitle;
    BusyButton *m_homeButton;
    QWidget *m_mapFrame;
    ToggleMap *m_map = nullptr;
    ServerState *m_noVan;
    VanHeroCard *m_hero;
    QWidget *m_question;
    BusyButton *m_approve;
    BusyButton *m_reject;
};

// The map a view of one van and one home shows: zoom 15, the map's own recentre zoom, the
// application id of the settings, no route line.
ToggleMapInputs liveMapInputs(const GeoPoint &center, QList<MapMarker> markers);

} // namespace qb
