#include "platform/platform.h"
#include "support/await.h"
#include "support/fake_platform.h"
#include "support/environment.h"

using namespace qb;

class PlatformRegistryTest : public QObject
{
    Q_OBJECT
private slots:
    void pluginsRegisterInTheProgramsOrder()
    {
        test::installFakePlatform();
        QCOMPARE(platform::registeredPlugins(),
                 (QStringList{"file_selector", "firebase_auth", "firebase_core", "secure_storage", "geolocation",
                              "local_auth", "printing"}));
    }

    void biometricIsAbsentHere()
    {
        platform::reset();
        platform::registerLocalAuth(real::makeBiometric());
        QVERIFY(!test::awaitTask(platform::biometric().isDeviceSupported()));
        QVERIFY(!test::awaitTask(platform::biometric().canCheckBiometrics()));
        QVERIFY_THROWS_EXCEPTION(PlatformError, test::awaitTask(platform::biometric().authenticate(QStringLiteral("Unlock"))));
    }

    void channelsHaveNoHandler()
    {
        platform::reset();
        QVERIFY_THROWS_EXCEPTION(PlatformError,
                                 test::awaitTask(platform::channels().invoke(QStringLiteral("tavenmoor/share"),
                                                                            QStringLiteral("callPhone"), {})));
    }

    void launchersAreNeverRun_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("exec");
        QTest::addColumn<bool>("launcher");
        QTest::newRow("desktop launcher") << "evil.desktop" << false << true;
        QTest::newRow("shell script") << "run.sh" << false << true;
        QTest::newRow("appimage any case") << "tool.AppImage" << false << true;
        QTest::newRow("windows exe") << "setup.exe" << false << true;
        QTest::newRow("exec bit without suffix") << "report" << true << true;
        QTest::newRow("pdf") << "fee_receipt.pdf" << false << false;
        QTest::newRow("image") << "photo.jpg" << false << false;
    }
    void launchersAreNeverRun()
    {
        QFETCH(QString, name);
        QFETCH(bool, exec);
        QFETCH(bool, launcher);
        QTemporaryDir dir;
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\necho hi\n");
        f.close();
        if (exec)
            f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        QCOMPARE(platform::isLauncher(QFileInfo(f.fileName())), launcher);
    }

    void preferencesRoundTrip()
    {
        platform::reset();
        auto &prefs = platform::preferences();
        prefs.setValue(QStringLiteral("theme_mode"), QStringLiteral("dark"));
        QCOMPARE(prefs.string(QStringLiteral("theme_mode")).value_or(QString()), QStringLiteral("dark"));
        prefs.remove(QStringLiteral("theme_mode"));
        QVERIFY(!prefs.string(QStringLiteral("theme_mode")).has_value());
    }
};

QB_TEST_MAIN(PlatformRegistryTest)
#include "test_platform_registry.moc"
