#pragma once
// Every van of the school as a card with its own live map, in a grid whose columns follow
// the width (1 to 6; compact cards from 4 columns). The list comes again every 6 seconds, one
// request for all cards; a card's name chip or its full-screen button opens the van on its own
// screen, a long press on the chip opens its details.

#include "core/json.h"

#include <QHash>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>

#include <optional>
#include <vector>

class QAbstractButton;
class QStackedWidget;
class QLabel;

namespace qb {

class AuthProvider;
class ElidedLabel;
class TagChip;
class TapCard;
class TopBar;

class ToggleMap;
class VanListPoller;
namespace transport {
struct VanGridLayout;
} // namespace transport

// One van's card: the live map filling it, the name chip, the speed chip of a live van and the
// full-screen button.
class AllVansMapCard : public QWidget
{
    Q_OBJECT
public:
    AllVansMapCard(const Json &van, bool compact, QWidget *parent = nullptr);

    // A refresh: the same map, its markers moved and its centre followed.
    void setVan(const Json &van, bool compact);
    const Json &van() const { return m_van; }
    bool isCompact() const { return m_compact; }

    ToggleMap *map() const { return m_map; }
    TapCard *nameChip() const { return m_chip; }
    TagChip *speedChip() const { return m_speed; }
    QAbstractButton *fullScreenButton() const { return m_fullScreen; }

signals:
    void openRequested();
    void detailsRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void present();
    void placeOverlays();

    Json m_van;
    bool m_compact;
    bool m_live = false;
    bool m_presented = false;
    bool m_shownCompact = false;
    std::optional<QString> m_shownSpeed;
    ToggleMap *m_map;
    TapCard *m_chip;
    ElidedLabel *m_plate;
    TagChip *m_liveTag;
    ElidedLabel *m_driver;
    TagChip *m_speed;
    QAbstractButton *m_fullScreen;
};

// The scrolling grid of cards. Cards are made as they come near the view and released when far
// from it; a new list updates the cards that stay (matched by van id) in place.
class VanCardGrid : public QScrollArea
{
    Q_OBJECT
public:
    explicit VanCardGrid(QWidget *parent = nullptr);

    void setVans(const std::vector<Json> &vans);
    const std::vector<Json> &vans() const { return m_vans; }
    transport::VanGridLayout gridLayout() const;
    // The card of the van at index when it is built, else nullptr.
    AllVansMapCard *cardAt(int index) const;
    int builtCards() const { return int(m_cards.size()); }
    // Where the card of index lies in the grid's content.
    QRect cardRect(int index) const;

signals:
    void openRequested(const Json &van);
    void detailsRequested(const Json &van);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    QString keyAt(int index) const;
    void relayout();
    void updateCards();

    std::vector<Json> m_vans;
    QStringList m_keys;
    QHash<QString, AllVansMapCard *> m_cards;
};

class AllVansLiveTrackingScreen : public QWidget
{
    Q_OBJECT
public:
    AllVansLiveTrackingScreen(AuthProvider &auth, std::vector<Json> vans, QWidget *parent = nullptr);
    ~AllVansLiveTrackingScreen() override;

    static constexpr int kRefreshMs = 6000;

    // "Refresh All Vans": a fetch that shows the spinner while no van is shown.
    void refresh();
    // The 6-second tick: a quiet fetch, skipped while one is in flight or once the screen left.
    void tick();

    const std::vector<Json> &vans() const { return m_vans; }
    bool isLoading() const { return m_loading; }
    TopBar *topBar() const { return m_bar; }
    VanCardGrid *grid() const { return m_grid; }
    TagChip *statusPill() const { return m_pill; }
    const QTimer &timer() const { return m_timer; }
    VanListPoller *poller() const { return m_poller; }

private:
    void fetch(bool withIndicator);
    void present();
    void openVan(const Json &van);

    AuthProvider *m_auth;
    std::vector<Json> m_vans;
    bool m_loading = false;
    bool m_indicatorAsked = false;
    TopBar *m_bar;
    TagChip *m_pill;
    QStackedWidget *m_body;
    QWidget *m_spinner;
    VanCardGrid *m_grid;
    QLabel *m_empty;
    VanListPoller *m_poller;
    QTimer m_timer;
};

} // namespace qb
