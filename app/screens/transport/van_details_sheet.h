#pragma once
// The van details sheet: one van over the screen that opened it, 85 % of the window high, with
// its header (status tile, "● LIVE" or "IDLE", the driver's call button) and three tabs: the
// map with the students' homes and the drop progress, "2 Days Logs" with the trips, their
// route maps and drop times (or the last route), and the students. It requests nothing and
// shows the record as it was when opened. Route maps of the trips are made as the logs tab
// scrolls them into view; all maps share the one tile cache.
//
//     co_await VanDetailsSheet::open(van, vanDetailsFirstTab(van));

#include "core/json.h"

#include <qcoro/qcorotask.h>

#include <QFrame>
#include <QList>
#include <QPointer>

#include "screens/transport/toggle_map.h"

#include <vector>

class QAbstractButton;
class QButtonGroup;
class QScrollArea;
class QStackedWidget;

namespace qb {

class VanDetailsSheet : public QFrame
{
    Q_OBJECT
public:
    static constexpr double kHeightFraction = 0.85;

    // initialTab: 0 the map, 1 the logs, 2 the students.
    VanDetailsSheet(Json van, int initialTab, QWidget *parent = nullptr);

    // Opens the sheet on the navigator's overlay; returns once it has closed.
    static QCoro::Task<> open(Json van, int initialTab);
    // The sheet of an open run (tests, pictures).
    static QPointer<VanDetailsSheet> current();

    const Json &van() const { return m_van; }
    int currentTab() const;
    void setCurrentTab(int tab);
    QAbstractButton *tabButton(int tab) const;
    QScrollArea *tabPage(int tab) const;
    // The map tab's map (none without a position to show), and the trip route maps made so far.
    ToggleMap *map() const { return m_map; }
    QList<ToggleMap *> routeMaps() const;
    // Copies link (trimmed) to the clipboard and says so; a blank link does nothing.
    void copyRouteLink(const QString &link);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildMapTab();
    QWidget *buildLogsTab();
    QWidget *buildStudentsTab();
    // A route map's place: the map is made once the place scrolls into view.
    QWidget *routeMapPlace(const QList<GeoPoint> &points);
    QWidget *copyButton(const QString &link, QWidget *parent);
    void makeVisibleRouteMaps();

    Json m_van;
    QButtonGroup *m_tabs;
    QStackedWidget *m_pages;
    ToggleMap *m_map = nullptr;
    // The places of the route maps and what each map will show.
    struct RoutePlace
    {
        QWidget *place;
        ToggleMapInputs inputs;
    };
    std::vector<RoutePlace> m_routePlaces;
};

} // namespace qb
