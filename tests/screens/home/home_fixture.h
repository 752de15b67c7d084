#pragma once
// What the home screen's tests share: a signed-in user of any role (the backend user object of
// the session fixture with that role and chosen flags), the home page as the first page of the
// main navigator with a stand-in page for every other route, and the loopback backend's unread
// summary.

#include "screens/screen_fixture.h"

#include "context/theme_provider.h"
#include "core/async.h"
#include "screens/home/home_chrome.h"
#include "screens/home/home_screen.h"
#include "services/notification_navigation.h"

#include <QTest>

namespace qb::test {

struct UserFlags
{
    bool hostel = false;
    bool fees = false;
    bool payroll = false;
};

// A backend user of role ("parent", "office_executive", ...) at the school "Green Vale".
inline Json roleUser(const char *role, UserFlags flags = {})
{
    Json user = backendUser(role);
    user["hostel_enabled"] = flags.hostel;
    user["can_access_fees"] = flags.fees;
    user["can_access_payroll"] = flags.payroll;
    return user;
}

inline Json summaryReply(const Json &counts)
{
    return envelope(counts);
}

struct HomeFixture : ScreenFixture
{
    std::unique_ptr<ThemeProvider> theme;

    void setUpHome()
    {
        setUp();
        ThemeProvider::setDarkFlag(false);
        onSummary(Json::object());
    }

    void tearDownHome()
    {
        tearDown();
        theme.reset();
        ThemeProvider::setDarkFlag(false);
    }

    void onSummary(const Json &counts, int status = 200)
    {
        backend->on("GET", QStringLiteral("/api/notifications/unread-summary"),
                    CannedReply::json(status == 200 ? summaryReply(counts) : Json::object(), status));
    }

    // Signs user in and opens the home page at size. Every other route opens a stand-in page.
    bool openHome(const Json &user, QSize size = QSize(1280, 720))
    {
        auth = signedIn(nullptr, false, user);
        if (!theme)
            theme = std::make_unique<ThemeProvider>(ThemeMode::light);
        if (!openNavigatorWithRoutes(size))
            return false;
        return QTest::qWaitFor([this] { return home() && home()->isVisible(); }, 5000);
    }

    bool openNavigatorWithRoutes(QSize size)
    {
        navigator = new Navigator;
        for (const QString &name : NotificationNavigation::routeNames())
            navigator->addRoute(name, [name](const RouteSettings &) { return standIn(name); });
        navigator->addRoute(QStringLiteral("/home"),
                            [this](const RouteSettings &) { return new HomeScreen(*auth, *theme); });
        return showNavigator(navigator, QStringLiteral("/home"), size);
    }

    HomeScreen *home() const
    {
        return navigator ? navigator->findChild<HomeScreen *>() : nullptr;
    }

    // Unread summary requests so far.
    int summaryRequests() const { return requestsTo(QStringLiteral("/api/notifications/unread-summary")); }
    // The module words of the mark requests so far, in order.
    QStringList marks() const
    {
        QStringList words;
        for (const RecordedRequest &r : backend->requests()) {
            if (r.path == QStringLiteral("/api/notifications/mark-viewed"))
                words << QString::fromStdString(r.json().value("module", std::string()));
        }
        return words;
    }
};

} // namespace qb::test
