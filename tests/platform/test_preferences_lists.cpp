// Lists of texts in the preferences: written with a QStringList and read back as a list, from the
// real INI store (its file read again from disk, as the next start of the program reads it) and
// from the test fake.
#include "platform/platform.h"
#include "support/environment.h"
#include "support/fake_platform.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QtTest>

using namespace qb;

namespace {

QString iniPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("preferences.ini"));
}

} // namespace

class PreferencesListsTest : public QObject
{
    Q_OBJECT
private slots:
    void listsComeBackAsLists_data()
    {
        QTest::addColumn<QStringList>("written");
        QTest::newRow("empty") << QStringList{};
        QTest::newRow("one item") << QStringList{"Sunday"};
        QTest::newRow("an item holding a comma") << QStringList{"Art, Craft"};
        QTest::newRow("several") << QStringList{"Sunday", "Activity Day", "Exam, Day"};
        QTest::newRow("a blank item") << QStringList{""};
    }
    void listsComeBackAsLists()
    {
        QFETCH(QStringList, written);
        const QString key = QStringLiteral("timetable_custom_days_5");
        {
            std::unique_ptr<Preferences> store = real::makePreferences();
            store->setValue(key, written);
            QVERIFY(!store->stringList(QStringLiteral("timetable_hidden_days_5")).has_value());
        }
        // The file changed on disk since it was written, so it is parsed afresh.
        QFile file(iniPath());
        QVERIFY(file.open(QIODevice::Append));
        file.write("\n");
        file.close();
        std::unique_ptr<Preferences> fresh = real::makePreferences();
        const std::optional<QStringList> read = fresh->stringList(key);
        QVERIFY(read.has_value());
        QCOMPARE(*read, written);
        QVERIFY(!fresh->stringList(QStringLiteral("timetable_hidden_days_5")).has_value());
        fresh->remove(key);

        test::FakePlatform fakes = test::installFakePlatform();
        platform::preferences().setValue(key, written);
        QCOMPARE(platform::preferences().stringList(key).value_or(QStringList{QStringLiteral("absent")}), written);
        QVERIFY(!platform::preferences().stringList(QStringLiteral("other")).has_value());
        Q_UNUSED(fakes);
    }

    void aTextIsAOneItemList()
    {
        test::installFakePlatform();
        platform::preferences().setValue(QStringLiteral("k"), QStringLiteral("Sunday"));
        QCOMPARE(*platform::preferences().stringList(QStringLiteral("k")), QStringList{QStringLiteral("Sunday")});
        platform::preferences().setValue(QStringLiteral("k"), QVariant());
        QCOMPARE(*platform::preferences().stringList(QStringLiteral("k")), QStringList{});
    }
};

QB_TEST_MAIN(PreferencesListsTest)
#include "test_preferences_lists.moc"
