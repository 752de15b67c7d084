#pragma once
// The parent's view of "/van", shown to every role outside the staff: the live van view of
// the active student (the van and the home on a map, refreshed every 10 seconds, the home
// location card and the arrival question) and, while it is open, the parent's own position
// reports. Only a parent has data for it; any other role sees its no-van state.

#include "screens/transport/van_screen.h"
#include "widgets/tile_map_view.h"

#include <qcoro/qcorotask.h>

#include <QTimer>

namespace qb {

class ParentPositionReporter;
class ParentVanView;
class SaveRoutine;

class ParentVanScreen : public VanScreen
{
    Q_OBJECT
public:
    explicit ParentVanScreen(AuthProvider &auth, QWidget *parent = nullptr);
    ~ParentVanScreen() override;

    static constexpr int kLiveRefreshMs = 10000;

    // What the 10-second timer does: one live fetch at a time for the remembered student.
    void liveTick();

    ParentVanView *parentView() const { return m_parent; }
    const QTimer &liveTimer() const { return m_liveTimer; }
    // The student whose van the live refresh follows; empty when it does not run.
    QString liveStudent() const { return m_liveStudent; }
    // The parent's position reports while this view is open.
    ParentPositionReporter *reporter() const { return m_reporter; }

signals:
    // A live fetch ended (shown or not).
    void liveFetchEnded();

private:
    QCoro::Task<Json> load();
    bool showResult(Json &result);
    void showParent(const Json &record);
    void startLiveRefresh(const QString &token, const QString &studentId);
    void stopLiveRefresh();
    QCoro::Task<> fetchLive();
    void loadCachedHome();
    QCoro::Task<> markHome();
    QCoro::Task<> answer(QString status);

    ParentPositionReporter *m_reporter;
    ParentVanView *m_parent;
    QTimer m_liveTimer;
    QString m_liveStudent;
    QString m_liveToken;
    bool m_liveFetching = false;
    SaveRoutine *m_detecting = nullptr; // marking the home: the home button shows its ring
    SaveRoutine *m_answering = nullptr; // answering the arrival question: its buttons are off
    Json m_record = Json::object();
    std::optional<GeoPoint> m_savedHome;
};

} // namespace qb
