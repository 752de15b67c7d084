/*
 * Runs the token storage, app-lock device id and biometric services against a fake platform whose
 * stores can be made to fail. Two error policies are pinned side by side: token storage swallows
 * store failures and reports no token, while the device id and biometric calls let PlatformError
 * through to the caller. Tests plant values straight into the fake stores, call a service, then
 * inspect the stores again. They count on init() for empty stores and failure switches that are
 * off.
 */
#include "services/token_storage_service.h"
#include "services/app_lock_device_service.h"
#include "services/biometric_service.h"
#include "support/await.h"
#include "support/environment.h"
#include "support/fake_platform.h"

using namespace qb;

namespace {
// The tests use these keys directly on the fake stores, so they must equal the keys the services
// use. With a differing key, checks that a key is gone would pass without proving anything.
const QString kAccess = QStringLiteral("school_app_access_token");
const QString kRefresh = QStringLiteral("school_app_refresh_token");
const QString kDevice = QStringLiteral("quillbury_app_lock_device_id");
} // namespace

class TokenStorageTest : public QObject
{
    Q_OBJECT

    test::FakePlatform fake{};
    // Qt Test runs every slot on the same object, so this one service is shared by the tests;
    // init() replaces the fake but not the service.
    TokenStorageService storage;

private slots:
    // Qt Test calls this before each test function and again before each data row, so a row that
    // sets failReads does not affect the next one.
    void init() { fake = test::installFakePlatform(); }

    void savesBothTokensOnlyInTheSecureStore()
    {
        // An older plain copy is planted to show that saving also removes it; the preferences must
        // be empty afterwards.
        fake.preferences->values.insert(kAccess, QStringLiteral("old-plain"));
        test::awaitTask(storage.saveTokens(QStringLiteral("a1"), QStringLiteral("r1")));
        QCOMPARE(fake.secureStore->values.value(kAccess), QStringLiteral("a1"));
        QCOMPARE(fake.secureStore->values.value(kRefresh), QStringLiteral("r1"));
        QVERIFY(fake.preferences->values.isEmpty());
        // The whole log is compared, so the order counts (access before refresh) and an additional
        // logged operation fails the test.
        QCOMPARE(fake.secureStore->log, (QStringList{"write " + kAccess, "write " + kRefresh}));
    }

    void emptyOrAbsentTokenRemovesItsKey_data()
    {
        QTest::addColumn<bool>("absent");
        QTest::newRow("empty") << false;
        QTest::newRow("absent") << true;
    }
    void emptyOrAbsentTokenRemovesItsKey()
    {
        QFETCH(bool, absent);
        fake.secureStore->values.insert(kRefresh, QStringLiteral("r0"));
        fake.preferences->values.insert(kRefresh, QStringLiteral("r-plain"));
        // One row passes no value, the other a value that is an empty string; both must lead to
        // the same removal.
        test::awaitTask(storage.saveTokens(QStringLiteral("a1"), absent ? std::nullopt : std::optional(QString())));
        // Both copies have to go. If the plain one stayed, the read below would fall back to it
        // and return "r-plain".
        QVERIFY(!fake.secureStore->values.contains(kRefresh));
        QVERIFY(!fake.preferences->values.contains(kRefresh));
        QVERIFY(!test::awaitTask(storage.readRefreshToken()));
    }

    void readFallsBackToAnEarlierPlainCopy_data()
    {
        QTest::addColumn<QString>("secure"); // "<none>", "<fail>" or a value
        QTest::addColumn<QString>("expected");
        QTest::newRow("secure value wins") << "sec" << "sec";
        QTest::newRow("no secure value") << "<none>" << "plain";
        // An empty stored string counts as no value, so the read goes on to the plain copy.
        QTest::newRow("empty secure value") << "" << "plain";
        QTest::newRow("secure store fails") << "<fail>" << "plain";
    }
    void readFallsBackToAnEarlierPlainCopy()
    {
        QFETCH(QString, secure);
        QFETCH(QString, expected);
        fake.preferences->values.insert(kAccess, QStringLiteral("plain"));
        if (secure == QLatin1String("<fail>"))
            fake.secureStore->failReads = true;
        else if (secure != QLatin1String("<none>"))
            fake.secureStore->values.insert(kAccess, secure);
        QCOMPARE(test::awaitTask(storage.readAccessToken()).value_or(QStringLiteral("<none>")), expected);
    }

    void plainCopyDisappearsAtTheNextWriteEvenWhenTheSecureStoreFails()
    {
        fake.preferences->values.insert(kAccess, QStringLiteral("plain"));
        // Removing the plain copy must not depend on the secure write having succeeded.
        fake.secureStore->failWrites = true;
        test::awaitTask(storage.saveTokens(QStringLiteral("a2"), QStringLiteral("r2")));
        // Nothing is written in the clear; the tokens live only in memory.
        QVERIFY(fake.preferences->values.isEmpty());
        QVERIFY(fake.secureStore->values.isEmpty());
    }

    void failuresNeverReachTheCaller()
    {
        fake.secureStore->failWrites = true;
        fake.secureStore->failDeletes = true;
        fake.secureStore->failReads = true;
        fake.preferences->failReads = true;
        fake.preferences->failWrites = true;
        // One call asks for both operations: a write for the access token and a delete for the
        // absent refresh token, each set to fail.
        test::awaitTask(storage.saveTokens(QStringLiteral("a"), std::nullopt));
        test::awaitTask(storage.clear());
        QVERIFY(!test::awaitTask(storage.readAccessToken()));
    }

    void clearRemovesBothTokens()
    {
        test::awaitTask(storage.saveTokens(QStringLiteral("a"), QStringLiteral("r")));
        // Planted after saving, because saveTokens() itself removes plain copies.
        fake.preferences->values.insert(kRefresh, QStringLiteral("plain"));
        test::awaitTask(storage.clear());
        QVERIFY(fake.secureStore->values.isEmpty());
        QVERIFY(fake.preferences->values.isEmpty());
    }

    void deviceIdIsCreatedOnceAndKept()
    {
        AppLockDeviceService devices;
        const QString first = test::awaitTask(devices.getDeviceId());
        // 24 bytes give 24 / 3 * 4 = 32 Base64 characters, with no padding left over.
        QCOMPARE(first.size(), 32);
        QVERIFY(!first.contains(QLatin1Char('=')));
        QCOMPARE(QByteArray::fromBase64(first.toLatin1(), QByteArray::Base64UrlEncoding).size(), 24);
        QCOMPARE(fake.secureStore->values.value(kDevice), first);
        // A second service object must return the same id, so the id has to come from the store
        // and not from the first object.
        QCOMPARE(test::awaitTask(AppLockDeviceService().getDeviceId()), first);
        // 24 bytes from the random source, four per draw.
        QByteArray expected;
        // The expected draws are the numbers 4 to 9, six words of four bytes, lowest byte first:
        // word 4 gives 4, 0, 0, 0.
        for (quint32 word = 4; word < 10; ++word)
            for (int shift = 0; shift < 32; shift += 8)
                expected.append(char((word >> shift) & 0xFF));
        QCOMPARE(first, QString::fromLatin1(expected.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)));
    }

    void storedDeviceId_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("kept");
        QTest::newRow("blanks around") << "  dev-1 \n" << true;
        QTest::newRow("only blanks is replaced") << "   " << false;
    }
    void storedDeviceId()
    {
        QFETCH(QString, stored);
        QFETCH(bool, kept);
        fake.secureStore->values.insert(kDevice, stored);
        const QString id = test::awaitTask(AppLockDeviceService().getDeviceId());
        // For the blank row the trimmed text is empty, so a mismatch means that some id came back;
        // the length then shows it is a generated one.
        QCOMPARE(id == stored.trimmed(), kept);
        if (!kept)
            QCOMPARE(id.size(), 32);
    }

    void deviceIdFailuresReachTheCaller_data()
    {
        QTest::addColumn<bool>("failReads");
        QTest::newRow("read fails") << true;
        QTest::newRow("write of a new id fails") << false;
    }
    void deviceIdFailuresReachTheCaller()
    {
        QFETCH(bool, failReads);
        fake.secureStore->failReads = failReads;
        // Exactly one switch is on per row. In the write row the read succeeds but finds nothing,
        // which is what leads to writing a new id.
        fake.secureStore->failWrites = !failReads;
        QVERIFY_THROWS_EXCEPTION(PlatformError, test::awaitTask(AppLockDeviceService().getDeviceId()));
    }

    void biometricSwitch()
    {
        QVERIFY(!test::awaitTask(BiometricService::isEnabled()));
        test::awaitTask(BiometricService::enable(QStringLiteral("bio-tok")));
        QVERIFY(test::awaitTask(BiometricService::isEnabled()));
        QCOMPARE(test::awaitTask(BiometricService::getSavedToken()).value_or(QString()), QStringLiteral("bio-tok"));
        // Looks through the values instead of one key, so the token is found under whatever key it
        // might have been put.
        QVERIFY(!fake.preferences->values.values().contains(QVariant(QStringLiteral("bio-tok"))));
        test::awaitTask(BiometricService::disable());
        QVERIFY(!test::awaitTask(BiometricService::isEnabled()));
        QVERIFY(!test::awaitTask(BiometricService::getSavedToken()));
    }

    void biometricStoreFailuresReachTheCaller()
    {
        fake.secureStore->failWrites = true;
        fake.secureStore->failDeletes = true;
        fake.secureStore->failReads = true;
        QVERIFY_THROWS_EXCEPTION(PlatformError, test::awaitTask(BiometricService::enable(QStringLiteral("t"))));
        QVERIFY_THROWS_EXCEPTION(PlatformError, test::awaitTask(BiometricService::disable()));
        QVERIFY_THROWS_EXCEPTION(PlatformError, test::awaitTask(BiometricService::getSavedToken()));
    }

    void deviceSupport_data()
    {
        QTest::addColumn<bool>("canCheck");
        QTest::addColumn<bool>("supported");
        QTest::addColumn<bool>("expected");
        QTest::newRow("can check and supported") << true << true << true;
        QTest::newRow("supported, nothing enrolled") << false << true << false;
        QTest::newRow("not supported") << true << false << false;
    }
    void deviceSupport()
    {
        QFETCH(bool, canCheck);
        QFETCH(bool, supported);
        QFETCH(bool, expected);
        fake.biometric->canCheck = canCheck;
        fake.biometric->supported = supported;
        QCOMPARE(test::awaitTask(BiometricService::isDeviceSupported()), expected);
    }

    void authenticate()
    {
        fake.biometric->answer = true;
        QVERIFY(test::awaitTask(BiometricService::authenticate()));
        QCOMPARE(fake.biometric->reasons, QStringList{QStringLiteral("Authenticate to access Quillbury")});
        // The answer is still true, so the false result can only come from the exception being
        // turned into a refusal.
        fake.biometric->throws = true;
        QVERIFY(!test::awaitTask(BiometricService::authenticate(QStringLiteral("Confirm"))));
    }

    void absentBiometricServiceHidesEverything()
    {
        // Puts the real implementation in place of the fake. Without a biometric service to reach,
        // both calls must answer false and not throw.
        platform::registerLocalAuth(real::makeBiometric());
        QVERIFY(!test::awaitTask(BiometricService::isDeviceSupported()));
        QVERIFY(!test::awaitTask(BiometricService::authenticate()));
    }
};

QB_TEST_MAIN(TokenStorageTest)
#include "test_token_storage.moc"
