// The alumni directory's rules: the card (avatar letter, year badge, lines), the year chips,
// the title, and the body of the alumni form, whose year falls back to the current year of
// the injected clock.
#include "core/json.h"
#include "platform/platform.h"
#include "screens/administration/alumni_rules.h"
#include "support/fake_platform.h"

#include <QtTest>

using namespace qb;

// Checks the functions of the alumni namespace on JSON records and form values, without a window
// or a backend. The card and body tests run over data rows, with the expected texts next to the
// input. Request bodies are compared as whole strings, so the key order and the year's type count
// as well as the values. Only the body test needs the platform, whose clock it replaces before
// reading today's date.
class TestAlumniRules : public QObject
{
    Q_OBJECT

private slots:
    void card_data()
    {
        QTest::addColumn<QString>("alumnus");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("badge"); // "-": none
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("complete") << R"({"name":"meera","graduation_year":2019,"last_class":"12-A","current_occupation":"Doctor","city":"Pune","phone":"98"})"
                                  << "M" << "2019" << QStringList{"Class: 12-A", "💼 Doctor", "📍 Pune", "📞 98"};
        // A year stored as text gives the same badge as a number, and a missing name gives the
        // letter A, just as an empty one does.
        QTest::newRow("no name") << R"({"graduation_year":"2020"})" << "A" << "2020" << QStringList{};
        QTest::newRow("empty name") << R"({"name":""})" << "A" << "-" << QStringList{};
        // This letter takes two UTF-16 units, so cutting off the first QChar would leave half a
        // surrogate pair.
        QTest::newRow("a letter beyond one unit") << R"({"name":"𝒜da"})" << "𝒜" << "-" << QStringList{};
        QTest::newRow("nulls hidden") << R"({"name":"Ravi","graduation_year":null,"city":null,"phone":"1"})" << "R" << "-"
                                      << QStringList{"📞 1"};
        // An occupation of one space counts as blank, not only the empty string; an empty year
        // gives no badge.
        QTest::newRow("blanks hidden") << R"({"name":"Devika","graduation_year":"","last_class":"","current_occupation":" ","city":"","phone":"99"})"
                                       << "D" << "-" << QStringList{"📞 99"};
    }
    void card()
    {
        QFETCH(QString, alumnus);
        QFETCH(QString, letter);
        QFETCH(QString, badge);
        QFETCH(QStringList, lines);
        const Json record = *parseJson(alumnus.toUtf8());
        QCOMPARE(alumni::avatarLetter(record), letter);
        // The table can't hold a missing value, so "-" stands for it on both sides.
        QCOMPARE(alumni::yearBadge(record).value_or(QStringLiteral("-")), badge);
        QCOMPARE(alumni::cardLines(record), lines);
    }

    void chipsAndTitle()
    {
        QCOMPARE(alumni::yearChipLabel(*parseJson(std::string_view(R"({"graduation_year":2019,"count":42})"))),
                 QStringLiteral("2019 (42)"));
        QCOMPARE(alumni::entryYear(*parseJson(std::string_view(R"({"graduation_year":"2021","count":"3"})"))),
                 QStringLiteral("2021"));
        QCOMPARE(alumni::title(0), QStringLiteral("Alumni Directory (0)"));
        QCOMPARE(alumni::title(7), QStringLiteral("Alumni Directory (7)"));
    }

    void body_data()
    {
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("expected");
        // Head and tail enclose the year. Fields left empty are sent as "", not dropped, and an
        // email of two spaces becomes "".
        const QString head = QStringLiteral(R"({"name":"Ravi Kumar","phone":"98450","email":"",)");
        const QString tail = QStringLiteral(R"("last_class":"12-B","current_occupation":"","city":"Pune"})");
        // The spaces are trimmed and the year goes out as a bare number.
        QTest::newRow("a year") << " 2015 " << head + R"("graduation_year":2015,)" + tail;
        QTest::newRow("letters: the current year") << "20x5" << head + R"("graduation_year":2026,)" + tail;
        QTest::newRow("empty: the current year") << "" << head + R"("graduation_year":2026,)" + tail;
        // Not cut down to 2015: text that isn't a plain whole number counts as no year.
        QTest::newRow("decimal: the current year") << "2015.0" << head + R"("graduation_year":2026,)" + tail;
    }
    void body()
    {
        QFETCH(QString, year);
        QFETCH(QString, expected);
        // Installed before platform::clock() is read and kept in a local until the test ends.
        test::FakePlatform fake = test::installFakePlatform();
        fake.clock->current = QDateTime(QDate(2026, 3, 1), QTime(9, 0));
        const alumni::AlumnusForm form{.name = QStringLiteral(" Ravi Kumar "),
                                       .phone = QStringLiteral("98450 "),
                                       .email = QStringLiteral("  "),
                                       .graduationYear = year,
                                       .lastClass = QStringLiteral("12-B"),
                                       .currentOccupation = QString(),
                                       .city = QStringLiteral(" Pune")};
        // The fake time is local already, so this is 1 March 2026 in whatever zone the test runs.
        const QDate today = platform::clock().now().toLocalTime().date();
        QCOMPARE(QString::fromStdString(dumpJson(alumni::alumnusBody(form, today))), expected);
        // The form proposes the same year for an alumnus without one.
        QCOMPARE(alumni::yearField(nullptr, today), QStringLiteral("2026"));
        // A record that has a year keeps it: 2011 is proposed, not 2026.
        const Json known = *parseJson(std::string_view(R"({"graduation_year":2011})"));
        QCOMPARE(alumni::yearField(&known, today), QStringLiteral("2011"));
    }
};

QTEST_GUILESS_MAIN(TestAlumniRules)
#include "test_alumni_rules.moc"
