/*
 * Checks the platform registry from two sides: what its facilities answer, and when the heavy
 * libraries behind them enter the process. The loading tests share one pattern: reset the
 * registry, register the real facilities, see in the process's memory map that the library is
 * absent, use the facility once, and see that it is there. They need /proc/self/maps and skip
 * where it cannot be read. The remaining slots cover plugin order, missing biometrics and channel
 * handlers, launcher detection and preferences.
 */
#include "platform/platform.h"
#include "screens/console/analytics_chart_plans.h"
#include "services/spreadsheet/spreadsheet_reader.h"
#include "support/await.h"
#include "support/fake_platform.h"
#include "support/environment.h"
#include "widgets/qr_code_widget.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <optional>

using namespace qb;

namespace {

// Whether a library whose path holds part is mapped into this process (Linux); none elsewhere.
std::optional<bool> mapped(const QByteArray &part)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    // An unreadable map gives nullopt and not false, so the callers skip instead of taking "cannot
    // tell" for "not loaded".
    if (!maps.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The search runs over the raw text of the whole map, so part may be a folder such as
    // "/position/" or just the start of a file name such as "libQt6Multimedia", whatever version
    // suffix follows it.
    return maps.readAll().contains(part);
}

} // namespace

// The slots share one process, and platform::reset() is not relied on to unmap a library, so their
// order matters. Qt Test runs them as declared: geolocationSourceWaitsForFirstUse has to come
// before the "positions" row, which loads the positioning module. A new slot that uses a facility
// belongs after the tests that expect its library to be absent.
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
        // The two queries answer false without throwing; only authenticate reports the missing
        // facility as a PlatformError.
        QVERIFY(!test::awaitTask(platform::biometric().isDeviceSupported()));
        QVERIFY(!test::awaitTask(platform::biometric().canCheckBiometrics()));
        QVERIFY_THROWS_EXCEPTION(PlatformError, test::awaitTask(platform::biometric().authenticate(QStringLiteral("Unlock"))));
    }

    // The real geolocation facility registers without creating the system's position source,
    // so the positioning plugins stay unloaded until a screen asks for a position.
    void geolocationSourceWaitsForFirstUse()
    {
        platform::reset();
        platform::registerGeolocation(real::makeGeolocation());
        (void)platform::geolocation();
        const auto loaded = mapped("/position/");
        if (!loaded)
            QSKIP("no /proc/self/maps on this system");
        QVERIFY2(!*loaded, "a positioning plugin was loaded");
        platform::reset();
    }

    // The media stack is mapped at the first sound, from the module beside the app library,
    // and not before.
    void mediaStackWaitsForTheFirstSound()
    {
        platform::reset();
        platform::setSoundOutput(real::makeSoundOutput());
        SoundOutput &sound = platform::soundOutput();
        const auto before = mapped("libQt6Multimedia");
        if (!before)
            QSKIP("no /proc/self/maps on this system");
        QVERIFY2(!*before, "Qt Multimedia is mapped before any sound");

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("notification-sound.mp3"));
        // The sound is copied out of the Qt resources so that play gets the path of a file on
        // disk.
        QVERIFY(QFile::copy(QStringLiteral(":/assets/notification-sound.mp3"), path));
        sound.play(path); // without an audio device it cannot play, but the module is loaded
        sound.stop();
        // The map was readable a moment ago, so the optional is dereferenced without another
        // check.
        QVERIFY2(*mapped("app_media_sound"), "the sound module was not found beside the app library");
        QVERIFY(*mapped("libQt6Multimedia"));
        platform::reset();
    }

    // The facilities the first screens never use come from modules beside the app library,
    // loaded at their first use: registering them maps nothing.
    void modulesWaitForTheirFirstUse_data()
    {
        QTest::addColumn<QString>("facility");
        QTest::addColumn<QByteArray>("library"); // what the module brings in
        QTest::addColumn<QByteArray>("module");
        QTest::newRow("printing") << "printing" << QByteArray("libQt6PrintSupport") << QByteArray("app_printing");
        QTest::newRow("positions") << "positions" << QByteArray("libQt6Positioning") << QByteArray("app_location");
        QTest::newRow("QR codes") << "QR codes" << QByteArray("libqrencode") << QByteArray("app_qr");
        QTest::newRow("charts") << "charts" << QByteArray("app_charts") << QByteArray("app_charts");
        QTest::newRow("ZIP archives") << "ZIP archives" << QByteArray("libquazip") << QByteArray("app_zip");
        QTest::newRow("secure store") << "secure store" << QByteArray("libqt6keychain") << QByteArray("app_keychain");
    }
    void modulesWaitForTheirFirstUse()
    {
        QFETCH(QString, facility);
        QFETCH(QByteArray, library);
        QFETCH(QByteArray, module);
        platform::reset();
        // Registering everything and fetching the printer and the geolocation must load nothing;
        // the check on the library comes after both.
        real::registerPlatformPlugins();
        (void)platform::printer();
        (void)platform::geolocation();
        const auto before = mapped(library);
        if (!before)
            QSKIP("no /proc/self/maps on this system");
        QVERIFY2(!*before, "mapped before its first use");

        if (facility == QLatin1String("printing"))
            return; // the first print opens the print dialog: test_real_dialogs drives it
        if (facility == QLatin1String("positions")) {
            (void)test::awaitTask(platform::geolocation().isServiceEnabled());
        } else if (facility == QLatin1String("ZIP archives")) {
            QVERIFY(!spreadsheet::writeZip({{QStringLiteral("notice.txt"), QByteArray("Fees due on the 10th")}}).isEmpty());
        } else if (facility == QLatin1String("secure store")) {
            // On a session bus that is not there the read fails at once, the store loaded all the same.
            const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
            qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quillbury-test-bus");
            try {
                (void)test::awaitTask(platform::secureStore().read(QStringLiteral("quillbury_probe")));
            } catch (const PlatformError &) {
            }
            // qgetenv gives a null array for an unset variable, so an address that was not set is
            // unset again and not left behind as an empty string.
            if (bus.isNull())
                qunsetenv("DBUS_SESSION_BUS_ADDRESS");
            else
                qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
        } else if (facility == QLatin1String("QR codes")) {
            QVERIFY(QrPainter::encode(QStringLiteral("GATEPASS-0042")));
        } else {
            // The plan has one colour and one label for each of its two values, 40 and 60.
            // Building the widget is enough to load the module, so the chart is never shown.
            analytics::BarChartPlan plan;
            plan.values = {40, 60};
            plan.colors = {Qt::blue, Qt::red};
            plan.labels = {QStringLiteral("Jan"), QStringLiteral("Feb")};
            plan.valueText = [](double v) { return QString::number(v); };
            plan.tipText = plan.valueText;
            const std::unique_ptr<QWidget> chart(analytics::barChart(plan));
            // The meta object gives the run-time class, so a plain placeholder widget returned in
            // place of the chart would fail here.
            QCOMPARE(chart->metaObject()->className(), "qb::AnalyticsChartView");
        }
        QVERIFY2(*mapped(module), "the module was not found beside the app library");
        QVERIFY(*mapped(library));
        platform::reset();
    }

    void channelsHaveNoHandler()
    {
        platform::reset();
        QVERIFY_THROWS_EXCEPTION(PlatformError,
                                 test::awaitTask(platform::channels().invoke(QStringLiteral("tavenmoor/share"),
                                                                            QStringLiteral("callPhone"), {})));
    }

    // Each row gives a file name, whether the owner's execute bit is set, and the expected answer.
    // Either sign is enough alone: "run.sh" counts by its suffix without the bit, "report" by its
    // bit without a suffix. Case does not matter, as "Fees.URL" shows.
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
        for (const char *kind : {"bash", "zsh", "csh", "ksh", "fish", "pyw", "flatpakref", "flatpakrepo", "lnk", "scr",
                                 "ps1xml", "msc", "hta", "cpl", "url"})
            QTest::newRow(kind) << QStringLiteral("notice.%1").arg(QLatin1String(kind)) << false << true;
        QTest::newRow("shortcut in capitals") << "Fees.URL" << false << true;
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
        // Every file gets the same shell script text, "fee_receipt.pdf" and "photo.jpg" included,
        // and those two must still not count as launchers. The content therefore does not decide.
        f.write("#!/bin/sh\necho hi\n");
        f.close();
        // The bit is added once the file exists and before QFileInfo looks at it, since the answer
        // for "report" depends on the permissions on disk.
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
        // A removed key reads as no value at all, which differs from a stored empty string.
        QVERIFY(!prefs.string(QStringLiteral("theme_mode")).has_value());
    }
};

QB_TEST_MAIN(PlatformRegistryTest)
#include "test_platform_registry.moc"
