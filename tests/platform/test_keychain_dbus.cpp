// The real secure store against a real Secret Service (a private session bus with an unlocked
// gnome-keyring, see run_with_dbus.sh).

#include "services/token_storage_service.h"
#include "services/session_records.h"
#include "platform/platform.h"
#include "services/app_lock_device_service.h"
#include "support/await.h"
#include "support/environment.h"
#include "support/fake_platform.h"

using namespace qb;

class KeychainDbusTest : public QObject
{
    Q_OBJECT

    test::FakePlatform fake{};
    const QString userKey = QStringLiteral("school_app_user");
    // The test reads and removes this key straight through the secure store, so it has to be the
    // key AppLockDeviceService writes under. With any other name the closing checks on it would
    // pass without testing the device id.
    const QString deviceKey = QStringLiteral("quillbury_app_lock_device_id");

private slots:
    void initTestCase()
    {
        // A failure in initTestCase keeps Qt Test from running the slots after it, so without a
        // bus address nothing below touches a store.
        QVERIFY2(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"), "run through tests/run_with_dbus.sh");
        fake = test::installFakePlatform();
        // The fakes are installed first, then the real store takes the place of the fake one. The
        // preferences stay fake, which lets the test look into their values afterwards.
        platform::registerSecureStorage(real::makeSecureStore(QStringLiteral("QuillburyTest")));
    }

    void sessionRoundTripThroughTheSecretService()
    {
        AppUser user;
        user.id = QStringLiteral("42");
        user.role = UserRole::officeExecutive;
        user.name = QStringLiteral("Nandini Rao");
        user.schoolName = QStringLiteral("Green Vale");
        const QString userText = QString::fromStdString(dumpJson(user.toJson()));

        TokenStorageService storage;
        test::awaitTask(TokenStorageService::write(userKey, userText));
        test::awaitTask(storage.saveTokens(QStringLiteral("acc.ess.tok"), QStringLiteral("refresh-tok")));
        const QString deviceId = test::awaitTask(AppLockDeviceService().getDeviceId());
        QCOMPARE(deviceId.size(), 32);

        // Read back through a fresh store: the values live in the keyring, not in this object.
        platform::registerSecureStorage(real::makeSecureStore(QStringLiteral("QuillburyTest")));
        const auto storedUser = test::awaitTask(TokenStorageService::read(userKey));
        QVERIFY(storedUser);
        // The stored text is parsed back into an AppUser before comparing, so the check is on the
        // user's fields and not on how the JSON is spelled.
        QVERIFY(AppUser::fromJson(*parseJson(storedUser->toUtf8())) == user);
        QCOMPARE(test::awaitTask(storage.readAccessToken()).value_or(QString()), QStringLiteral("acc.ess.tok"));
        QCOMPARE(test::awaitTask(storage.readRefreshToken()).value_or(QString()), QStringLiteral("refresh-tok"));
        QCOMPARE(test::awaitTask(AppLockDeviceService().getDeviceId()), deviceId);
        // Nothing went to the plain preferences.
        QVERIFY(fake.preferences->values.isEmpty());

        test::awaitTask(TokenStorageService::remove(userKey));
        test::awaitTask(storage.clear());
        test::awaitTask(platform::secureStore().remove(deviceKey));
        // A key that is gone reads as an empty optional, not as an error: awaitTask returns
        // normally here.
        QVERIFY(!test::awaitTask(TokenStorageService::read(userKey)));
        QVERIFY(!test::awaitTask(storage.readAccessToken()));
        QVERIFY(!test::awaitTask(storage.readRefreshToken()));
        QVERIFY(!test::awaitTask(platform::secureStore().read(deviceKey)));
        // Deleting what is already gone is not a failure.
        test::awaitTask(platform::secureStore().remove(deviceKey));
    }
};

QB_TEST_MAIN(KeychainDbusTest)
#include "test_keychain_dbus.moc"
