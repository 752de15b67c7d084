#pragma once
// A screen fixture's session from the sample backend: a demo account signs in over HTTP and the
// session holder restores what the app stores, as after a real sign-in.

#include "screens/screen_fixture.h"
#include "services/api_config.h"
#include "support/sample_backend_client.h"

namespace qb::test {

// What the fake clock reads once the fixture is set up: today, as the sample backend dates its
// records, or the fixture's own fixed date.
enum class SampleClock { today, fixed };

// Sets the fixture up against sample and signs the account in; false when the sign-in is refused
// or leaves no access token. The fixture is any ScreenFixture, set up by its own setUp(); the
// login reply's data goes to loginData when one is given.
template <typename Fixture>
bool signInToSample(Fixture &f, SampleBackendClient &sample, const QString &email, const QString &password,
                    SampleClock clock = SampleClock::today, Json *loginData = nullptr)
{
    f.setUp();
    if (clock == SampleClock::today)
        f.fake.clock->current = QDateTime::currentDateTime();
    ApiConfig::setOverride(sample.base(), SampleBackendClient::kClientKey);
    const BackendReply login = sample.call("POST", QStringLiteral("/auth/login"), Json{{"email", ss(email)}, {"password", ss(password)}});
    if (!login.succeeded())
        return false;
    const Json data = login.data();
    if (loginData)
        *loginData = data;
    f.storeSession(data["user"], json::text(json::find(data, "access_token")), json::text(json::find(data, "refresh_token")));
    f.auth = f.restored();
    return f.auth->accessToken().has_value();
}

} // namespace qb::test
