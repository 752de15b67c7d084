// The front-office registers' rules, with the time zone pinned (Asia/Kolkata, UTC+05:30): the
// day key, the sent timestamps, the reading rule, the card's times and dates, "Upcoming", the
// status labels and colours, and each register's capitalisation.
#include "screens/registers/front_office_rules.h"

#include <QtTest>

using namespace qb;
using namespace qb::office;

namespace {

// Builds a date-time in the system zone, so its values mean Kolkata time only as long as the check
// in initTestCase holds. Rows that need a UTC moment construct it directly with Qt::UTC instead.
QDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table first, and the
// slot of the same name then runs once per row. QFETCH looks a column up by its name and type, so
// a renamed column must change in both slots, and the values of a row must follow the order of the
// addColumn calls.
class FrontOfficeRulesTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before all other slots, and a failure here keeps them from running. Nothing in this
    // class sets the zone, it is only checked, so it has to be set in the environment of the
    // process. In another zone the rows that convert from UTC would fail for no fault of the
    // rules.
    void initTestCase() { QCOMPARE(QTimeZone::systemTimeZoneId(), QByteArray("Asia/Kolkata")); }

    void dayKey_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("key");
        QTest::newRow("local morning") << local(2024, 5, 7, 9, 30) << "2024-05-07";
        QTest::newRow("just after local midnight") << local(2024, 5, 7, 0, 10) << "2024-05-07";
        // 20:00 UTC on the 6th plus 05:30 is 01:30 on the 7th, so the key must come from the
        // converted local date and not from the date the value was built with.
        QTest::newRow("a UTC instant of the local next day") << QDateTime(QDate(2024, 5, 6), QTime(20, 0), Qt::UTC) << "2024-05-07";
        QTest::newRow("single-digit month and day") << local(2024, 1, 2, 23, 59) << "2024-01-02";
    }
    void dayKey()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, key);
        // The namespace is spelled out because inside the class the plain name finds this slot
        // first, which takes no argument. The other slots named after the function they test do
        // the same.
        QCOMPARE(office::dayKey(now), key);
    }

    // A record is today's by the date written at the start of the first present key.
    void ofDay_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("today");
        QTest::newRow("local timestamp") << R"({"check_in":"2024-05-07T09:30:00"})" << true;
        QTest::newRow("date only") << R"({"check_in":"2024-05-07"})" << true;
        // 22:00 UTC is already 03:30 on the 8th in local time, yet the record counts for the 7th:
        // the written date is compared as text, without conversion. dayKey, by contrast, does
        // convert.
        QTest::newRow("written in UTC on the day, local next day") << R"({"check_in":"2024-05-07T22:00:00.000000Z"})" << true;
        // The reverse case: this moment is 01:30 on the 7th locally, but the text starts with the
        // 6th, so it does not match.
        QTest::newRow("written in UTC the day before, local today") << R"({"check_in":"2024-05-06T20:00:00Z"})" << false;
        QTest::newRow("blank instead of T") << R"({"check_in":"2024-05-07 00:00:00"})" << true;
        QTest::newRow("missing key") << R"({"name":"x"})" << false;
        QTest::newRow("null falls to the next key") << R"({"check_in":null,"created_at":"2024-05-07T08:00:00"})" << true;
        // Empty text counts as present and ends the search, so the matching created_at is never
        // considered. Only null or a missing key moves on to the next one.
        QTest::newRow("empty text wins over the next key") << R"({"check_in":"","created_at":"2024-05-07T08:00:00"})" << false;
        QTest::newRow("bare clock time") << R"({"check_in":"09:30:00"})" << false;
        QTest::newRow("another day") << R"({"check_in":"2024-05-08T09:30:00"})" << false;
    }
    void ofDay()
    {
        QFETCH(QString, record);
        QFETCH(bool, today);
        QCOMPARE(isOfDay(*parseJson(record.toUtf8()), {"check_in", "created_at"}, QStringLiteral("2024-05-07")), today);
    }

    void sentTimestamp_data()
    {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("sent");
        // 42 milliseconds must be padded to .042; written as .42 they would mean 420.
        QTest::newRow("milliseconds in three digits") << local(2024, 5, 7, 9, 5, 3, 42) << "2024-05-07T09:05:03.042";
        QTest::newRow("whole second") << local(2024, 5, 7, 21, 0, 0) << "2024-05-07T21:00:00.000";
        // 20:00 UTC plus 05:30 is 01:30 on the next day. The text carries no zone designator, so
        // nothing in it tells the reader that it is local time.
        QTest::newRow("a UTC moment is sent as local time") << QDateTime(QDate(2024, 5, 7), QTime(20, 0), Qt::UTC)
                                                            << "2024-05-08T01:30:00.000";
    }
    void sentTimestamp()
    {
        QFETCH(QDateTime, when);
        QFETCH(QString, sent);
        QCOMPARE(office::sentTimestamp(when), sent);
    }

    // A day without a clock time goes out in the same form as sentTimestamp, with the time filled
    // in as zeros.
    void sentDayIsLocalMidnight() { QCOMPARE(sentDay(QDate(2024, 5, 8)), QStringLiteral("2024-05-08T00:00:00.000")); }

    void reading_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("text");
        QTest::newRow("first key") << R"({"mobile":"98","phone":"11"})" << "98";
        QTest::newRow("null first key") << R"({"mobile":null,"phone":"11"})" << "11";
        QTest::newRow("empty text is present") << R"({"mobile":"","phone":"11"})" << "";
        // This value does not fit in 32 bits, so the number has to be held in a wider type to come
        // out with all its digits and without an exponent.
        QTest::newRow("whole number") << R"({"mobile":9876543210})" << "9876543210";
        // The decimal must not be shortened to 12, so the difference between a whole number and a
        // decimal has to survive parsing.
        QTest::newRow("decimal keeps its form") << R"({"mobile":12.0})" << "12.0";
        QTest::newRow("none: the default") << R"({"name":"x"})" << "-";
    }
    void reading()
    {
        QFETCH(QString, record);
        QFETCH(QString, text);
        QCOMPARE(read(*parseJson(record.toUtf8()), {"mobile", "phone"}, QStringLiteral("-")), text);
    }

    void visitorTime_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("none") << "" << "-";
        QTest::newRow("just after midnight") << "2024-05-07T00:05:00" << "12:05 AM";
        QTest::newRow("half past noon") << "2024-05-07T12:30:00" << "12:30 PM";
        QTest::newRow("evening, no leading zero") << "2024-05-07T21:07:00.123" << "9:07 PM";
        QTest::newRow("morning") << "2024-05-07T09:05:00" << "9:05 AM";
        // 03:30 UTC plus 05:30 is 09:00 local.
        QTest::newRow("UTC designator to local") << "2024-05-07T03:30:00Z" << "9:00 AM";
        QTest::newRow("microseconds and Z") << "2024-05-07T10:00:00.000000Z" << "3:30 PM";
        // 09:30 at two hours behind UTC is 11:30 UTC, which is 17:00 local.
        QTest::newRow("offset to local") << "2024-05-07T09:30:00-02:00" << "5:00 PM";
        QTest::newRow("blank instead of T") << "2024-05-08 00:00:00" << "12:00 AM";
        // Without a date the text is not read as a moment, so it is shown unchanged and not turned
        // into the AM/PM form.
        QTest::newRow("bare clock time as stored") << "10:30:00" << "10:30:00";
        QTest::newRow("free text as stored") << "after lunch" << "after lunch";
    }
    void visitorTime()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(office::visitorTime(stored), shown);
    }

    void appointmentDate_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("none") << "" << "-";
        QTest::newRow("date only") << "2024-05-07" << "07 May 2024";
        QTest::newRow("late local time keeps its date") << "2024-05-07T23:30:00" << "07 May 2024";
        // Locally this is already 01:30 on the 8th, but the card shows the UTC date, the 7th.
        QTest::newRow("UTC: the UTC date, not the local one") << "2024-05-07T20:00:00Z" << "07 May 2024";
        // 02:00 at +05:30 is 20:30 UTC on the day before, so the shown date differs from the one
        // written in the text.
        QTest::newRow("offset: the UTC date") << "2024-05-08T02:00:00+05:30" << "07 May 2024";
        // There is no month 13, so reading fails and the text is cut at the T instead. With no T
        // to cut at, as in the next row, all of it is shown.
        QTest::newRow("unreadable: before the T") << "2024-13-45T10:00" << "2024-13-45";
        QTest::newRow("unreadable without T: whole") << "after lunch" << "after lunch";
    }
    void appointmentDate()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(office::appointmentDate(stored), shown);
    }

    void appointmentTime_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        // Nothing to show gives empty text here, not the dash that appointmentDate and visitorTime
        // give.
        QTest::newRow("none") << "" << "";
        QTest::newRow("date only: midnight") << "2024-05-07" << "12:00 AM";
        QTest::newRow("afternoon") << "2024-05-07T15:05:00" << "3:05 PM";
        // 09:30 UTC becomes 15:00 local. The clock time is converted to local time while
        // appointmentDate keeps to the UTC date, so a change to one should not be carried over to
        // the other unasked.
        QTest::newRow("UTC to local") << "2024-05-07T09:30:00Z" << "3:00 PM";
        // visitorTime shows the same text as stored; this function gives nothing for it.
        QTest::newRow("clock time alone cannot be read") << "10:30:00" << "";
    }
    void appointmentTime()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(office::appointmentTime(stored), shown);
    }

    // "Upcoming" keeps today's (also earlier today) and later ones, drops those without a date,
    // and orders by the date text.
    void upcoming()
    {
        // The records are out of order on purpose, so that sorting is tested along with filtering.
        // Record 3 is from the day before, 4 has no date key and 7 has a null date, so these three
        // drop out.
        const JsonList records = {Json{{"id", 1}, {"appointment_date", "2024-05-08T10:00:00"}},
                                  Json{{"id", 2}, {"appointment_date", "2024-05-07T08:00:00"}},
                                  Json{{"id", 3}, {"appointment_date", "2024-05-06T18:00:00"}},
                                  Json{{"id", 4}},
                                  Json{{"id", 5}, {"appointment_date", "2024-05-07"}},
                                  Json{{"id", 6}, {"appointment_date", "2024-06-01T09:00:00"}},
                                  Json{{"id", 7}, {"appointment_date", nullptr}}};
        QStringList ids;
        for (const Json &r : upcomingAppointments(records, QStringLiteral("2024-05-07")))
            ids << read(r, {"id"});
        // The date-only text of record 5 is a prefix of record 2's text, and a prefix sorts first,
        // so 5 comes before 2 although both are of the same day.
        QCOMPARE(ids, (QStringList{"5", "2", "1", "6"}));
    }

    void appointmentStatus_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("ground");
        QTest::newRow("pending") << "pending" << false << "Pending" << "#3b82f6" << "#dbeafe";
        QTest::newRow("pending dark") << "pending" << true << "Pending" << "#3b82f6" << "#1e3a8a";
        QTest::newRow("approved") << "approved" << false << "Approved" << "#10b981" << "#d1fae5";
        QTest::newRow("approved dark") << "approved" << true << "Approved" << "#10b981" << "#064e3b";
        QTest::newRow("rejected") << "rejected" << false << "Rejected" << "#ef4444" << "#fee2e2";
        QTest::newRow("rescheduled dark") << "rescheduled" << true << "Rescheduled" << "#f59e0b" << "#78350f";
        QTest::newRow("cancelled dark") << "cancelled" << true << "Cancelled" << "#ef4444" << "#7f1d1d";
        QTest::newRow("completed") << "completed" << false << "Completed" << "#64748b" << "#f1f5f9";
        // Completed changes its text colour as well as its ground in the dark theme, while pending
        // and approved keep their text colour in both.
        QTest::newRow("completed dark") << "completed" << true << "Completed" << "#94a3b8" << "#2d3748";
        QTest::newRow("unknown: first letter only, pending colours") << "on_hold" << false << "On_hold" << "#3b82f6" << "#dbeafe";
        QTest::newRow("empty stays empty") << "" << false << "" << "#3b82f6" << "#dbeafe";
    }
    void appointmentStatus()
    {
        QFETCH(QString, word);
        QFETCH(bool, dark);
        QFETCH(QString, label);
        QFETCH(QString, text);
        QFETCH(QString, ground);
        QCOMPARE(appointmentStatusLabel(word), label);
        const StatusColors c = appointmentStatusColors(word, dark);
        // QColor::name() gives #rrggbb in lower case, so the expected colours in the tables must
        // be written that way too.
        QCOMPARE(c.text.name(), text);
        QCOMPARE(c.background.name(), ground);
    }

    void enquiryStatus_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("ground");
        QTest::addColumn<bool>("final");
        QTest::newRow("new") << "new" << false << "New" << "New" << "#3b82f6" << "#dbeafe" << false;
        QTest::newRow("new dark") << "new" << true << "New" << "New" << "#3b82f6" << "#1e3a8a" << false;
        QTest::newRow("contacted") << "contacted" << false << "Contacted" << "Contacted" << "#f59e0b" << "#fef3c7" << false;
        QTest::newRow("contacted dark") << "contacted" << true << "Contacted" << "Contacted" << "#f59e0b" << "#78350f" << false;
        // The dark flag is set, yet the pale ground is expected: this status has the same ground
        // in both themes, as does admission_done below.
        QTest::newRow("follow-up, one ground") << "follow_up" << true << "Follow-up" << "Follow-up" << "#7c3aed" << "#ede9fe" << false;
        QTest::newRow("interested dark") << "interested" << true << "Interested" << "Interested" << "#10b981" << "#064e3b" << false;
        // The one row where badge and menu differ, which is why the two labels are separate
        // columns.
        QTest::newRow("admitted, one ground") << "admission_done" << true << "Admitted" << "Admission Done" << "#047857" << "#d1fae5" << true;
        QTest::newRow("not interested") << "not_interested" << false << "Not Interested" << "Not Interested" << "#ef4444" << "#fee2e2" << true;
        QTest::newRow("not interested dark") << "not_interested" << true << "Not Interested" << "Not Interested" << "#ef4444" << "#7f1d1d" << true;
        // An unknown word is shown without a capital, unlike an unknown appointment status, and
        // does not count as final.
        QTest::newRow("unknown: the word, new's colours") << "waitlisted" << false << "waitlisted" << "waitlisted" << "#3b82f6" << "#dbeafe" << false;
    }
    void enquiryStatus()
    {
        QFETCH(QString, word);
        QFETCH(bool, dark);
        QFETCH(QString, badge);
        QFETCH(QString, menu);
        QFETCH(QString, text);
        QFETCH(QString, ground);
        QFETCH(bool, final);
        QCOMPARE(enquiryStatusLabel(word), badge);
        QCOMPARE(enquiryMenuLabel(word), menu);
        const StatusColors c = enquiryStatusColors(word, dark);
        QCOMPARE(c.text.name(), text);
        QCOMPARE(c.background.name(), ground);
        QCOMPARE(enquiryIsFinal(word), final);
    }

    void visitorPresence_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("in");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("ground");
        QTest::newRow("no check-out") << R"({"name":"a"})" << false << true << "#10b981" << "#d1fae5";
        // Here empty text means the visitor has not left, although the reading rule treats empty
        // text as present.
        QTest::newRow("empty check-out is still in") << R"({"check_out":""})" << true << true << "#10b981" << "#064e3b";
        QTest::newRow("null check-out") << R"({"check_out":null})" << false << true << "#10b981" << "#d1fae5";
        QTest::newRow("left") << R"({"check_out":"2024-05-07T10:00:00"})" << false << false << "#64748b" << "#f1f5f9";
        // Any text that is not empty counts as a check-out; it need not be a readable time.
        QTest::newRow("left dark") << R"({"check_out":"x"})" << true << false << "#94a3b8" << "#2d3748";
    }
    void visitorPresence()
    {
        QFETCH(QString, record);
        QFETCH(bool, dark);
        QFETCH(bool, in);
        QFETCH(QString, text);
        QFETCH(QString, ground);
        QCOMPARE(visitorIsIn(*parseJson(record.toUtf8())), in);
        const StatusColors c = visitorPresenceColors(in, dark);
        QCOMPARE(c.text.name(), text);
        QCOMPARE(c.background.name(), ground);
    }

    // Each register writes its words its own way.
    void capitalisation_data()
    {
        // Picks the label function to call, so that the differing rules can stand side by side in
        // one table.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("label");
        QTest::newRow("source: every word, blanks for _") << "source" << "walk_in" << "Walk In";
        QTest::newRow("source: one word") << "source" << "whatsapp" << "Whatsapp";
        QTest::newRow("type: first letter") << "type" << "management" << "Management";
        QTest::newRow("appointment status keeps the underscore") << "appointment" << "no_show" << "No_show";
        QTest::newRow("appointment status keeps later capitals") << "appointment" << "pendingReview" << "PendingReview";
        // Only the case changes; the underscore stays, and no letter is raised again.
        QTest::newRow("enquiry status: unknown lower-cased") << "enquiry" << "On_Hold" << "on_hold";
    }
    void capitalisation()
    {
        QFETCH(QString, kind);
        QFETCH(QString, word);
        QFETCH(QString, label);
        // QCOMPARE expands to a single statement, so the chain works without braces. The last
        // branch takes every other kind, so a mistyped kind would be checked as an enquiry status.
        if (kind == QLatin1String("source"))
            QCOMPARE(enquirySourceLabel(word), label);
        else if (kind == QLatin1String("type"))
            QCOMPARE(appointmentTypeLabel(word), label);
        else if (kind == QLatin1String("appointment"))
            QCOMPARE(appointmentStatusLabel(word), label);
        else
            QCOMPARE(enquiryStatusLabel(word), label);
    }

    void statusWordsAreLowerCased()
    {
        // Lower-casing lets a status stored as Follow_Up match the lower-case words used in the
        // tables above.
        QCOMPARE(statusWord(Json{{"status", "Follow_Up"}}), QStringLiteral("follow_up"));
        QCOMPARE(statusWord(Json{{"name", "x"}}, QStringLiteral("new")), QStringLiteral("new"));
        // With a null status and no default given the result is empty; QString compares null and
        // empty strings as equal, so either would pass.
        QCOMPARE(statusWord(Json{{"status", nullptr}}), QString());
    }

    void banner_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        // Both the noun and the verb change with the count: enquiry needs, enquiries need. The
        // dash is not ASCII, so this source has to stay in UTF-8.
        QTest::newRow("one") << 1 << "1 enquiry needs follow-up today — tap to view";
        QTest::newRow("two") << 2 << "2 enquiries need follow-up today — tap to view";
    }
    void banner()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(followUpBannerText(count), text);
    }

    void followUpRow()
    {
        // The text is cut at the T and not parsed as a date, so the form with a blank in the next
        // check stays whole, time included.
        QCOMPARE(followUpShown(QStringLiteral("2024-05-08T00:00:00.000")), QStringLiteral("2024-05-08"));
        QCOMPARE(followUpShown(QStringLiteral("2024-05-08 00:00:00")), QStringLiteral("2024-05-08 00:00:00"));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc include below is
// required because a class with Q_OBJECT is declared in this .cpp and not in a header.
QTEST_GUILESS_MAIN(FrontOfficeRulesTest)
#include "test_front_office_rules.moc"
