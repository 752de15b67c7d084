#pragma once
// What the van screen's tests share: the set-up (a fresh alert coordinator, a silent alert
// sound, maps that fetch no tile), opening "/van" for a user and waiting for its first load,
// and grabbing the window as a picture once the tiles in flight have landed.

#include "screens/screen_fixture.h"

#include "screens/transport/van_screen.h"
#include "services/alert_sound_player.h"
#include "services/map_tile_config.h"
#include "support/images.h"
#include "support/map_tiles.h"
#include "support/pictures.h"
#include "support/wait_for.h"
#include "widgets/loading_page.h"
#include "widgets/map_tile_cache.h"
#include "widgets/van_alert_coordinator.h"

namespace qb::test {

// The backend paths the van screen's staff side calls.
inline const QString kVans = QStringLiteral("/api/admin/vans");
inline const QString kAlerts = QStringLiteral("/api/van/alerts");
inline const QString kClasses = QStringLiteral("/api/meta/classes");
inline const QString kStudents = QStringLiteral("/api/meta/students");

inline void setUpVanTest(ScreenFixture &f, bool fetchNoTiles = true)
{
    f.setUp();
    VanAlertCoordinator::instance().reset();
    AlertSoundPlayer::setTiming({0, 0, 0});
    if (fetchNoTiles)
        MapTileConfig::setOverride(QStringLiteral("file:///nowhere/"), QStringLiteral("file:///nowhere/"));
}

inline void tearDownVanTest(ScreenFixture &f)
{
    f.tearDown();
    stopServingMapTiles();
    VanAlertCoordinator::instance().reset();
}

// Plain ground tiles for the maps from the loopback backend; empty staff lists.
inline void serveGroundTiles(ScreenFixture &f)
{
    serveMapTiles(*f.backend, false);
    f.backend->on("GET", kVans, CannedReply::json(envelope(Json::array())));
    f.backend->on("GET", kAlerts, CannedReply::json(envelope(Json::array())));
}

// "/van" for user, the view its role gets, shown once its first load has ended; nullptr when
// it did not open or is not a Screen.
template <typename Screen = VanScreen>
Screen *openVanScreen(ScreenFixture &f, const Json &user, QSize size = QSize(1280, 720))
{
    f.auth = f.signedIn(nullptr, false, user);
    if (!f.open(QStringLiteral("/van"), [&f] { return VanScreen::create(*f.auth); }, size))
        return nullptr;
    auto *screen = qobject_cast<Screen *>(f.navigator->currentPage());
    if (!screen || !QTest::qWaitFor([screen] { return !screen->page()->isLoading(); }, 10000))
        return nullptr;
    return screen;
}

// The window as drawn, saved as <prefix><data tag>.png when QB_SCREENSHOT_DIR is set.
inline QImage grabVanPicture(ScreenFixture &f, const QString &prefix)
{
    if (!waitOrFail([] { return MapTileCache::instance().downloadsRunning() == 0; }, "the map tiles to finish loading"))
        return {};
    QCoreApplication::processEvents();
    const QImage image = f.navigator->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    savePicture(image, prefix + QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".png"));
    return image;
}

} // namespace qb::test
