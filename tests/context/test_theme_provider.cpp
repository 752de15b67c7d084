/*
 * Checks how the theme mode and the locale are loaded from stored preferences, and how a changed
 * theme mode is written back, all against a fake platform. Each table row puts a value into the
 * fake store and constructs a provider, which begins with a starting value and reads the store
 * only once the event loop runs. settle() runs that load, after which the test compares the value
 * in force, the static dark flag and the number of change signals. Where the spy is created
 * matters: before settle() it counts the load's signal, after it only the later change.
 */
#include "context/locale_provider.h"
#include "context/theme_provider.h"
#include "support/environment.h"
#include "support/fake_platform.h"

#include <QSignalSpy>

using namespace qb;

// Lets ThemeMode be the type of a test-data column, and it has to come before the first addColumn
// or QFETCH that uses it.
Q_DECLARE_METATYPE(qb::ThemeMode)

namespace {
// A stored value in a table row: an invalid QVariant means "nothing stored".
void store(test::FakePreferences *prefs, const QString &key, const QVariant &value)
{
    // Only an invalid QVariant leaves the key absent. QVariant("") is valid, so an empty text is
    // stored as a present but empty value, which the locale rows use as a case of its own.
    if (value.isValid())
        prefs->values.insert(key, value);
}

// Runs the provider's deferred load.
void settle()
{
    // The load waits in the event queue after construction, so whatever it should see, or whatever
    // should observe it, must be in place before this call.
    QCoreApplication::processEvents();
}
} // namespace

// init() runs before each table row, so no row depends on what an earlier one stored.
class ThemeProviderTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_fakes = test::installFakePlatform();
        // The flag is static and outlives the providers, so a row that ended in dark would
        // otherwise hand its result to the next one.
        ThemeProvider::setDarkFlag(false);
    }

    // Exactly "dark" loads as dark and the other stored texts as light, while an absent value or a
    // failing read keeps the initial mode. A notification is expected only where the load changes
    // the mode: "system" gives 0 when started light and 1 when started dark.
    void loadReadsStoredMode_data()
    {
        QTest::addColumn<ThemeMode>("initial");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("failReads");
        QTest::addColumn<ThemeMode>("expected");
        QTest::addColumn<int>("notifications");

        QTest::newRow("dark stored, started light") << ThemeMode::light << QVariant("dark") << false << ThemeMode::dark << 1;
        QTest::newRow("light stored, started dark") << ThemeMode::dark << QVariant("light") << false << ThemeMode::light << 1;
        QTest::newRow("system reads as light") << ThemeMode::light << QVariant("system") << false << ThemeMode::light << 0;
        QTest::newRow("system stored, started dark") << ThemeMode::dark << QVariant("system") << false << ThemeMode::light << 1;
        QTest::newRow("Dark in capitals reads as light") << ThemeMode::light << QVariant("Dark") << false << ThemeMode::light << 0;
        // Starts dark on purpose: ending in light shows that the text was read and judged, not
        // that the initial mode was kept.
        QTest::newRow("DARK reads as light") << ThemeMode::dark << QVariant("DARK") << false << ThemeMode::light << 1;
        QTest::newRow("padded dark reads as light") << ThemeMode::light << QVariant(" dark") << false << ThemeMode::light << 0;
        QTest::newRow("nothing stored keeps dark") << ThemeMode::dark << QVariant() << false << ThemeMode::dark << 0;
        QTest::newRow("nothing stored keeps light") << ThemeMode::light << QVariant() << false << ThemeMode::light << 0;
        // In both failing rows the stored value is the opposite of the initial mode, so a read
        // that got through would show as a changed mode.
        QTest::newRow("failing store keeps light") << ThemeMode::light << QVariant("dark") << true << ThemeMode::light << 0;
        QTest::newRow("failing store keeps dark") << ThemeMode::dark << QVariant("light") << true << ThemeMode::dark << 0;
    }
    void loadReadsStoredMode()
    {
        QFETCH(ThemeMode, initial);
        QFETCH(QVariant, stored);
        QFETCH(bool, failReads);
        QFETCH(ThemeMode, expected);
        QFETCH(int, notifications);
        store(m_fakes.preferences, ThemeProvider::kPreferenceKey, stored);
        m_fakes.preferences->failReads = failReads;

        ThemeProvider provider(initial);
        QSignalSpy changed(&provider, &ThemeProvider::changed);
        // Until the deferred load runs, the initial mode is in force.
        QCOMPARE(provider.themeMode(), initial);
        // The constructor already sets the static flag from the initial mode, without waiting for
        // the load.
        QCOMPARE(ThemeProvider::isDark(), initial == ThemeMode::dark);

        settle();
        QCOMPARE(provider.themeMode(), expected);
        QCOMPARE(ThemeProvider::isDark(), expected == ThemeMode::dark);
        QCOMPARE(changed.count(), notifications);
        // Loading must not write a default back: in the rows that store nothing, the key has to be
        // absent still.
        QVERIFY(!m_fakes.preferences->values.contains(ThemeProvider::kPreferenceKey) || stored.isValid());
    }

    void toggleAndSetMode_data()
    {
        QTest::addColumn<ThemeMode>("initial");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<ThemeMode>("expected");
        QTest::addColumn<QString>("expectedStored");

        QTest::newRow("first toggle with nothing stored") << ThemeMode::light << QVariant() << ThemeMode::dark << "dark";
        QTest::newRow("dark to light") << ThemeMode::dark << QVariant("dark") << ThemeMode::light << "light";
        QTest::newRow("light to dark") << ThemeMode::light << QVariant("light") << ThemeMode::dark << "dark";
        // "system" loads as light, so the toggle goes to dark and its "dark" replaces the stored
        // "system".
        QTest::newRow("system stored starts light, toggles dark") << ThemeMode::light << QVariant("system") << ThemeMode::dark << "dark";
    }
    void toggleAndSetMode()
    {
        QFETCH(ThemeMode, initial);
        QFETCH(QVariant, stored);
        QFETCH(ThemeMode, expected);
        QFETCH(QString, expectedStored);
        store(m_fakes.preferences, ThemeProvider::kPreferenceKey, stored);

        ThemeProvider provider(initial);
        settle();
        // Created after the load has run, so the single signal expected below can only come from
        // toggle().
        QSignalSpy changed(&provider, &ThemeProvider::changed);
        provider.toggle();
        QCOMPARE(provider.themeMode(), expected);
        QCOMPARE(ThemeProvider::isDark(), expected == ThemeMode::dark);
        QCOMPARE(changed.count(), 1);
        // Read with no settle() in between: toggle() has stored the new mode by the time it
        // returns.
        QCOMPARE(m_fakes.preferences->values.value(ThemeProvider::kPreferenceKey).toString(), expectedStored);
    }

    void systemModeIsStoredAndTogglesToDark()
    {
        // Starts dark so that setting system mode has a dark flag to clear; with nothing stored,
        // the load leaves dark in force.
        ThemeProvider provider(ThemeMode::dark);
        settle();
        provider.setMode(ThemeMode::system);
        QCOMPARE(m_fakes.preferences->values.value(ThemeProvider::kPreferenceKey).toString(), QStringLiteral("system"));
        QVERIFY(!ThemeProvider::isDark());
        provider.toggle();
        QCOMPARE(provider.themeMode(), ThemeMode::dark);
        QCOMPARE(m_fakes.preferences->values.value(ThemeProvider::kPreferenceKey).toString(), QStringLiteral("dark"));

        // The next run reads the stored "system" as light.
        m_fakes.preferences->values.insert(ThemeProvider::kPreferenceKey, QStringLiteral("system"));
        // The start mode comes from the stored text, and the deferred load then reads the same
        // text again; both readings must agree on light.
        ThemeProvider nextRun(ThemeProvider::modeFromStored(m_fakes.preferences->string(ThemeProvider::kPreferenceKey)));
        settle();
        QCOMPARE(nextRun.themeMode(), ThemeMode::light);
    }

    void failedStoreKeepsNewMode()
    {
        ThemeProvider provider(ThemeMode::light);
        settle();
        // Only writes fail from here on. The new mode still takes effect and is signalled, but the
        // key stays absent, so the choice lasts no longer than this provider.
        m_fakes.preferences->failWrites = true;
        QSignalSpy changed(&provider, &ThemeProvider::changed);
        provider.setMode(ThemeMode::dark);
        QCOMPARE(provider.themeMode(), ThemeMode::dark);
        QVERIFY(ThemeProvider::isDark());
        QCOMPARE(changed.count(), 1);
        QVERIFY(!m_fakes.preferences->values.contains(ThemeProvider::kPreferenceKey));
    }

    void toggleBeforeLoadIsNotUndone()
    {
        // A toggle that lands before the deferred load: the load reads what the toggle stored.
        m_fakes.preferences->values.insert(ThemeProvider::kPreferenceKey, QStringLiteral("light"));
        ThemeProvider provider(ThemeMode::light);
        // Turns light into dark and stores "dark" at once, over the "light" inserted above. Were
        // the write put off until after the load, the load would read "light" and undo the toggle.
        provider.toggle();
        settle();
        QCOMPARE(provider.themeMode(), ThemeMode::dark);
    }

    // The text is split at underscores into language and country: "ur_PK_x" gives ur and PK, "bn_"
    // gives bn and no country. An unsupported language is still loaded and signalled; whether it
    // is supported is a separate question, asked in the last column.
    void localeLoad_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("failReads");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("country");
        QTest::addColumn<int>("notifications");
        QTest::addColumn<bool>("supported");

        QTest::newRow("nothing stored") << QVariant() << false << "en" << "US" << 0 << true;
        QTest::newRow("empty text keeps en_US") << QVariant("") << false << "en" << "US" << 0 << true;
        QTest::newRow("language alone") << QVariant("hi") << false << "hi" << "" << 1 << true;
        QTest::newRow("language and country") << QVariant("ta_IN") << false << "ta" << "IN" << 1 << true;
        QTest::newRow("three pieces give the first two") << QVariant("ur_PK_x") << false << "ur" << "PK" << 1 << true;
        QTest::newRow("trailing underscore, no country") << QVariant("bn_") << false << "bn" << "" << 1 << true;
        QTest::newRow("unsupported language") << QVariant("fr_FR") << false << "fr" << "FR" << 1 << false;
        QTest::newRow("unknown language code") << QVariant("zz") << false << "zz" << "" << 1 << false;
        QTest::newRow("failing store keeps en_US") << QVariant("hi_IN") << true << "en" << "US" << 0 << true;
    }
    void localeLoad()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, failReads);
        QFETCH(QString, language);
        QFETCH(QString, country);
        QFETCH(int, notifications);
        QFETCH(bool, supported);
        store(m_fakes.preferences, LocaleProvider::kPreferenceKey, stored);
        m_fakes.preferences->failReads = failReads;

        LocaleProvider provider;
        QSignalSpy changed(&provider, &LocaleProvider::changed);
        // Before the load runs, en_US is in force whatever is stored.
        QCOMPARE(provider.locale(), (AppLocale{QStringLiteral("en"), QStringLiteral("US")}));
        settle();
        QCOMPARE(provider.locale().languageCode, language);
        QCOMPARE(provider.locale().countryCode, country);
        QCOMPARE(changed.count(), notifications);
        QCOMPARE(isSupportedLocale(provider.locale().toQLocale()), supported);
    }

    void supportedLocales_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("supported");
        for (const char *name : {"en_US", "en_GB", "hi_IN", "pa_IN", "bn_IN", "mr_IN", "te_IN", "ta_IN", "ur_PK", "ur_IN"})
            QTest::newRow(name) << QString::fromLatin1(name) << true;
        // The region does not decide: gu_IN, kn_IN and ml_IN are refused although other languages
        // with IN are accepted.
        for (const char *name : {"fr_FR", "de", "gu_IN", "kn_IN", "ml_IN", "C"})
            QTest::newRow(name) << QString::fromLatin1(name) << false;
    }
    void supportedLocales()
    {
        QFETCH(QString, name);
        QFETCH(bool, supported);
        QCOMPARE(isSupportedLocale(QLocale(name)), supported);
    }

private:
    // Replaced by init() before each row; tests reach through it to fill the store, make it fail
    // and read back what was written.
    test::FakePlatform m_fakes{};
};

QB_TEST_MAIN(ThemeProviderTest)
#include "test_theme_provider.moc"
