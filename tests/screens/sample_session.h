#pragma once
// A screen fixture's session from the sample backend: a demo account signs in over HTTP and the
// session holder restores what the app stores, as after a real sign-in.

#include "screens/screen_fixture.h"
#include "services/api_config.h"
#include "support/sample_backend_client.h"

namespace qb::test {

// Sets the fixture up against sample (its records are dated by today, so the fake clock is too)
// and signs the account in; false when the sign-in is refused.
inline bool signInToSample(ScreenFixture &f, SampleBackendClient &sample, const char *email, const char *password)
{
    f.setUp();
    f.fake.clock->current = QDateTime::currentDateTime();
    ApiConfig::setOverride(sample.base(), SampleBackendClient::kClientKey);
    const BackendReply login = sample.call("POST", QStringLiteral("/auth/login"), Json{{"email", email}, {"password", password}});
    if (!login.succeeded())
        return false;
    const Json data = login.data();
    f.storeSession(data["user"], json::text(json::find(data, "access_token")), json::text(json::find(data, "refresh_token")));
    f.auth = f.restored();
    return f.auth->accessToken().has_value();
}

} // namespace qb::test
