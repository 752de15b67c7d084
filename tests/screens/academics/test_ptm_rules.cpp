// The meetings screen's rules: date keys and their order, the day label, the banner, the status
// chip, the card's texts by viewer, who may change a session, the form's starting values and
// the create and update bodies.
#include "screens/academics/ptm_rules.h"

#include <QtTest>

using namespace qb;
using qb::Json;

namespace {

// Hands small JSON sessions to the free functions in ptm and compares what they return, with no
// page and no backend involved. A slot ending in _data fills a table, and the slot of the same
// name runs once for each of its rows. Rows carry their JSON as bytes, which parse and list turn
// into values. sortedSessions comes first in the chain: the date keys, the sessions of a day and
// the banner are read from its result. Where "today" matters, 10 March 2025 is passed in, so the
// clock does not affect the results.
Json parse(const char *text)
{
    return Json::parse(text);
}

qb::JsonList list(const char *text)
{
    qb::JsonList out;
    // The parsed array is a temporary that lives until the loop ends, and its rows are copied into
    // the list, so nothing refers to it afterwards.
    for (const Json &row : Json::parse(text))
        out.push_back(row);
    return out;
}

// Reduces a list to its ids as text, so the number 2 in the JSON compares as "2" and an expected
// order can be written as a short string list.
QStringList ids(const qb::JsonList &sessions)
{
    QStringList out;
    for (const Json &s : sessions)
        out << json::text(json::find(s, "id"));
    return out;
}

} // namespace

class PtmRulesTest : public QObject
{
    Q_OBJECT

private slots:
    // A row gives the sessions as they arrive, the ids after sorting and the date keys read from
    // the sorted list. The key comes from date, else meeting_date, else created_at.
    void dateKeys_data()
    {
        QTest::addColumn<QByteArray>("sessions");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QStringList>("keys");
        // Sessions 2 and 3 share a day and keep the order they arrived in; session 1, a week
        // later, moves to the end.
        QTest::newRow("12 and 5 March")
            << QByteArray(R"([{"id":1,"date":"2025-03-12"},{"id":2,"date":"2025-03-05"},{"id":3,"date":"2025-03-05"}])")
            << QStringList{"2", "3", "1"} << QStringList{"2025-03-05", "2025-03-12"};
        // The day alone goes ahead of the entries with a time on that day, which gives 2, 1, 3,
        // while the three still share a single key.
        QTest::newRow("a timestamp and the day alone share a key")
            << QByteArray(R"([{"id":1,"date":"2025-03-05 10:00:00"},{"id":2,"date":"2025-03-05"},{"id":3,"date":"2025-03-05T16:30:00.000000Z"}])")
            << QStringList{"2", "1", "3"} << QStringList{"2025-03-05"};
        // A null date counts as missing, so session 3 falls back to 25 March. Session 2 has
        // nothing but its created_at of 20 March and comes first.
        QTest::newRow("meeting_date, then created_at")
            << QByteArray(R"([{"id":1,"meeting_date":"2025-04-01"},{"id":2,"created_at":"2025-03-20T08:00:00"},{"id":3,"date":null,"meeting_date":"2025-03-25"}])")
            << QStringList{"2", "3", "1"} << QStringList{"2025-03-20", "2025-03-25", "2025-04-01"};
        // A date that has text wins even when it cannot be read: session 2 keeps "next week" and
        // its readable meeting_date is not used.
        QTest::newRow("a key that is not a date sorts first and stays as it is")
            << QByteArray(R"([{"id":1,"date":"2025-03-05"},{"id":2,"date":"next week","meeting_date":"2025-01-01"}])")
            << QStringList{"2", "1"} << QStringList{"next week", "2025-03-05"};
        // The undated session stays in the sorted list, at its front, but is found under no key.
        QTest::newRow("no date at all gives no key")
            << QByteArray(R"([{"id":1,"subject":"x"},{"id":2,"date":"2025-03-05"}])")
            << QStringList{"1", "2"} << QStringList{"2025-03-05"};
        // 10:00 at +05:30 is 04:30 UTC, so session 1 comes before 09:00 UTC although its written
        // hour is later. The key remains the written day.
        QTest::newRow("a zone counts in the order")
            << QByteArray(R"([{"id":1,"date":"2025-03-05T10:00:00+05:30"},{"id":2,"date":"2025-03-05T09:00:00Z"}])")
            << QStringList{"1", "2"} << QStringList{"2025-03-05"};
    }
    void dateKeys()
    {
        QFETCH(QByteArray, sessions);
        QFETCH(QStringList, order);
        QFETCH(QStringList, keys);
        const qb::JsonList sorted = ptm::sortedSessions(list(sessions.constData()));
        QCOMPARE(ids(sorted), order);
        QCOMPARE(ptm::uniqueDateKeys(sorted), keys);
        int listed = 0;
        for (const QString &key : keys)
            listed += int(ptm::sessionsOn(sorted, key).size());
        // Less than or equal, because a session without a date is listed under no key: that row
        // lists 1 of 2. A larger sum would mean a session turning up under two keys.
        QVERIFY(listed <= int(sorted.size()));
    }

    // Two functions share this table, and the count has nothing to do with the key beside it. Text
    // that is not a full date must come back unchanged, and the singular is used for 1 but not for
    // 0.
    void dayLabel_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("countText");
        QTest::newRow("a date") << "2025-03-05" << "5 Mar 2025" << 2 << "2 meetings";
        QTest::newRow("December") << "2025-12-31" << "31 Dec 2025" << 1 << "1 meeting";
        QTest::newRow("not a date") << "next week" << "next week" << 0 << "0 meetings";
        QTest::newRow("short") << "2025-3" << "2025-3" << 3 << "3 meetings";
    }
    void dayLabel()
    {
        QFETCH(QString, key);
        QFETCH(QString, label);
        QFETCH(int, count);
        QFETCH(QString, countText);
        // German writes December as "Dez", so the "31 Dec 2025" row fails if the label takes its
        // month names from the default locale.
        QLocale::setDefault(QLocale(QLocale::German));
        QCOMPARE(ptm::friendlyDate(key), label);
        QLocale::setDefault(QLocale::c());
        QCOMPARE(ptm::countText(count), countText);
    }

    void banner_data()
    {
        QTest::addColumn<QByteArray>("sessions");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("line");
        // Today is 10 March 2025 in these rows.
        QTest::newRow("past and coming: the earliest coming")
            << QByteArray(R"([{"date":"2025-03-01","time":"9","mode":"Online"},{"date":"2025-03-12","time":"11:00 AM","mode":"In-Person"},{"date":"2025-03-20","time":"x"}])")
            << "Next PTM: 2025-03-12" << "11:00 AM - In-Person";
        // The comparison goes by day, so a meeting dated today still counts, and the title repeats
        // the stored timestamp in full. The missing mode gives "Mode TBD".
        QTest::newRow("today counts")
            << QByteArray(R"([{"date":"2025-03-10T15:00:00","time":"3 PM"}])") << "Next PTM: 2025-03-10T15:00:00" << "3 PM - Mode TBD";
        // The time "9" and mode "Online" of the past meeting must not slip into the line; with
        // nothing ahead both parts fall back.
        QTest::newRow("only past ones") << QByteArray(R"([{"date":"2025-03-01","time":"9","mode":"Online"}])") << "Next PTM: TBD"
                                        << "TBD - Mode TBD";
        QTest::newRow("the meeting keys") << QByteArray(R"([{"meeting_date":"2025-03-11","meeting_time":"10:30 AM","mode":"Online"}])")
                                          << "Next PTM: 2025-03-11" << "10:30 AM - Online";
        // created_at may supply a date key for the pager, yet here it is ignored: 15 March lies
        // ahead of today but says when the row was made.
        QTest::newRow("a created_at alone is no meeting date")
            << QByteArray(R"([{"created_at":"2025-03-15T08:00:00"}])") << "Next PTM: TBD" << "TBD - Mode TBD";
        QTest::newRow("none") << QByteArray("[]") << "Next PTM: TBD" << "TBD - Mode TBD";
    }
    void banner()
    {
        QFETCH(QByteArray, sessions);
        QFETCH(QString, title);
        QFETCH(QString, line);
        // The sessions are sorted before the call, and the day is fixed, so 12 March is chosen
        // over 20 March on whatever date the test runs.
        const ptm::Banner b = ptm::banner(ptm::sortedSessions(list(sessions.constData())), QDate(2025, 3, 10));
        QCOMPARE(b.title, title);
        QCOMPARE(b.line, line);
    }

    // A missing, null or empty status reads "Pending". Other words are shown with a capital first
    // letter, so "SCHEDULED" becomes "Scheduled".
    void statusChip_data()
    {
        QTest::addColumn<QByteArray>("session");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("settled");
        QTest::newRow("missing") << QByteArray(R"({})") << "Pending" << false;
        QTest::newRow("null") << QByteArray(R"({"status":null})") << "Pending" << false;
        QTest::newRow("empty") << QByteArray(R"({"status":""})") << "Pending" << false;
        QTest::newRow("capitals") << QByteArray(R"({"status":"SCHEDULED"})") << "Scheduled" << true;
        QTest::newRow("confirmed") << QByteArray(R"({"status":"confirmed"})") << "Confirmed" << true;
        // An unlisted word keeps its own text but does not count as settled.
        QTest::newRow("another word") << QByteArray(R"({"status":"Cancelled"})") << "Cancelled" << false;
    }
    void statusChip()
    {
        QFETCH(QByteArray, session);
        QFETCH(QString, text);
        QFETCH(bool, settled);
        const ptm::StatusChip chip = ptm::statusChip(parse(session.constData()));
        QCOMPARE(chip.text, text);
        QCOMPARE(chip.settled, settled);
        // The colours follow settled and not the word, so "Cancelled" gets the same pair as
        // "Pending".
        QCOMPARE(chip.foreground, settled ? QColor::fromRgba(0xFF059669) : QColor::fromRgba(0xFFD97706));
        QCOMPARE(chip.background, settled ? QColor::fromRgba(0xFFD1FAE5) : QColor::fromRgba(0xFFFEF3C7));
    }

    void cardTexts_data()
    {
        QTest::addColumn<QByteArray>("session");
        QTest::addColumn<bool>("viewerIsTeacher");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("when");
        // One session serves both viewers below, so the differences in title and subtitle come
        // from the viewer flag alone.
        const QByteArray full = R"({"student":"Aarav","teacher":"Priya Verma","class_name":"Class 5","section":"A",
            "subject":"Maths","date":"2025-03-05","time":"10:00 AM","mode":"Online"})";
        QTest::newRow("parent sees the teacher") << full << false << "Priya Verma" << "Aarav - Class 5 - A - Maths"
                                                 << "2025-03-05 - 10:00 AM - Online";
        QTest::newRow("teacher sees the student") << full << true << "Aarav" << "Class 5 - A - Maths" << "2025-03-05 - 10:00 AM - Online";
        // An empty teacher name passes the title to the student, who is then not repeated in the
        // subtitle. The section holding a single space counts as blank and leaves no stray dash.
        QTest::newRow("no teacher: the student")
            << QByteArray(R"({"student":"Aarav","teacher":"","subject":"Maths","section":" "})") << false << "Aarav" << "Maths"
            << "TBD - TBD";
        // Here the missing student is written as "Student" in the subtitle, while the blank
        // subject simply drops out.
        QTest::newRow("no student")
            << QByteArray(R"({"teacher":"Priya Verma","class_name":"Class 5","subject":" "})") << false << "Priya Verma"
            << "Student - Class 5" << "TBD - TBD";
        QTest::newRow("the meeting keys")
            << QByteArray(R"({"meeting_date":"2025-03-05","meeting_time":"09:30 AM"})") << true << "Student" << ""
            << "2025-03-05 - 09:30 AM";
    }
    void cardTexts()
    {
        QFETCH(QByteArray, session);
        QFETCH(bool, viewerIsTeacher);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QString, when);
        const ptm::CardTexts texts = ptm::cardTexts(parse(session.constData()), viewerIsTeacher);
        QCOMPARE(texts.title, title);
        QCOMPARE(texts.subtitle, subtitle);
        QCOMPARE(texts.when, when);
    }

    // The role travels as an int, so the column needs no metatype for UserRole; the test casts it
    // back before the call.
    void actionsMenu_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QByteArray>("session");
        QTest::addColumn<bool>("shown");
        // teacher_id is a number here and text in the next session. Both forms have to match the
        // viewer's id, which is text.
        const QByteArray own = R"({"teacher_id":102})";
        const QByteArray others = R"({"teacher_id":"109"})";
        QTest::newRow("parent") << int(UserRole::parent) << "102" << own << false;
        QTest::newRow("teacher, own") << int(UserRole::teacher) << "102" << own << true;
        QTest::newRow("teacher, own as text") << int(UserRole::teacher) << "109" << others << true;
        QTest::newRow("teacher, another's") << int(UserRole::teacher) << "102" << others << false;
        QTest::newRow("teacher, no teacher_id") << int(UserRole::teacher) << "102" << QByteArray("{}") << false;
        QTest::newRow("admin") << int(UserRole::admin) << "1" << others << true;
        QTest::newRow("receptionist") << int(UserRole::receptionist) << "1" << others << true;
        QTest::newRow("super admin") << int(UserRole::superAdmin) << "1" << own << true;
        QTest::newRow("office executive") << int(UserRole::officeExecutive) << "1" << own << false;
        // The viewer id equals the session's teacher_id, and the answer is still no: ownership
        // counts for the teacher role and not for an accountant.
        QTest::newRow("accountant") << int(UserRole::accountant) << "102" << own << false;
    }
    void actionsMenu()
    {
        QFETCH(int, role);
        QFETCH(QString, userId);
        QFETCH(QByteArray, session);
        QFETCH(bool, shown);
        QCOMPARE(ptm::canChange(UserRole(role), userId, parse(session.constData())), shown);
    }

    void formDefaults_data()
    {
        QTest::addColumn<QByteArray>("session"); // empty: a new meeting
        QTest::addColumn<QString>("classChoice");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("mode");
        // The day after the fixed "now" of 10 March at 08:00 that the test passes in.
        const QDate tomorrow(2025, 3, 11);
        QTest::newRow("new") << QByteArray() << "all" << "Parent Meeting" << tomorrow << "09:00 AM" << "In-Person";
        QTest::newRow("edit") << QByteArray(R"({"class_id":12,"subject":"Maths","date":"2025-02-01","time":"11 AM","mode":"Online"})")
                              << "12" << "Maths" << QDate(2025, 2, 1) << "11 AM" << "Online";
        // class_id is the text "7" here and the number 12 in the row above; both end up as text in
        // the draft.
        QTest::newRow("the meeting keys") << QByteArray(R"({"class_id":"7","meeting_date":"2025-01-20","meeting_time":"04:00 PM"})")
                                          << "7" << "Parent Meeting" << QDate(2025, 1, 20) << "04:00 PM" << "In-Person";
        // A missing subject gets "Parent Meeting", but an empty one stays empty. The day is read
        // as written: 23:30 UTC on 1 February is already 2 February at +05:30, and the form must
        // still show the 1st.
        QTest::newRow("a timestamp keeps its written day")
            << QByteArray(R"({"date":"2025-02-01T23:30:00.000000Z","subject":""})") << "all" << "" << QDate(2025, 2, 1) << "09:00 AM"
            << "In-Person";
        // A date that cannot be read is treated like none and gives tomorrow, and a null class_id
        // means all classes.
        QTest::newRow("a date that does not read") << QByteArray(R"({"date":"soon","class_id":null})") << "all" << "Parent Meeting"
                                                   << tomorrow << "09:00 AM" << "In-Person";
    }
    void formDefaults()
    {
        QFETCH(QByteArray, session);
        QFETCH(QString, classChoice);
        QFETCH(QString, subject);
        QFETCH(QDate, date);
        QFETCH(QString, time);
        QFETCH(QString, mode);
        // Empty bytes are not JSON, so they are not parsed; they become nullopt, which is how
        // formDefaults is told that the meeting is new.
        const std::optional<Json> e = session.isEmpty() ? std::nullopt : std::optional<Json>(parse(session.constData()));
        const ptm::Draft d = ptm::formDefaults(e, QDateTime(QDate(2025, 3, 10), QTime(8, 0)));
        QCOMPARE(d.classChoice, classChoice);
        QCOMPARE(d.subject, subject);
        QCOMPARE(d.date, date);
        QCOMPARE(d.time, time);
        QCOMPARE(d.mode, mode);
    }

    // The bodies are compared as text, so these strings fix the order of the keys as well as their
    // values.
    void requestBody_data()
    {
        QTest::addColumn<QString>("classChoice");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QByteArray>("body");
        // "all" turns into an all_classes flag and no class_id is sent; a single class does the
        // reverse.
        QTest::newRow("create, all classes")
            << "all" << "Online" << false
            << QByteArray(R"({"all_classes":true,"subject":"Maths","meeting_date":"2025-03-05","meeting_time":"10:00 AM","mode":"Online","notes":"Bring the diary."})");
        QTest::newRow("create, one class as text")
            << "12" << "Online" << false
            << QByteArray(R"({"class_id":"12","subject":"Maths","meeting_date":"2025-03-05","meeting_time":"10:00 AM","mode":"Online","notes":"Bring the diary."})");
        QTest::newRow("a blank mode")
            << "12" << "   " << false
            << QByteArray(R"({"class_id":"12","subject":"Maths","meeting_date":"2025-03-05","meeting_time":"10:00 AM","mode":"In-Person","notes":"Bring the diary."})");
        // While editing, the chosen class is left out although the draft still holds "12", and the
        // spaces around the mode are trimmed.
        QTest::newRow("update sends no class")
            << "12" << " Online " << true
            << QByteArray(R"({"subject":"Maths","meeting_date":"2025-03-05","meeting_time":"10:00 AM","mode":"Online","notes":"Bring the diary."})");
        QTest::newRow("update of an all-classes meeting")
            << "all" << "" << true
            << QByteArray(R"({"subject":"Maths","meeting_date":"2025-03-05","meeting_time":"10:00 AM","mode":"In-Person","notes":"Bring the diary."})");
    }
    void requestBody()
    {
        QFETCH(QString, classChoice);
        QFETCH(QString, mode);
        QFETCH(bool, editing);
        QFETCH(QByteArray, body);
        ptm::Draft d;
        d.classChoice = classChoice;
        // Subject, time and notes are padded on purpose: "  Maths " must go out as "Maths", and
        // the line break after the notes must be gone.
        d.subject = QStringLiteral("  Maths ");
        d.date = QDate(2025, 3, 5);
        d.time = QStringLiteral(" 10:00 AM ");
        d.mode = mode;
        d.notes = QStringLiteral("Bring the diary.\n");
        QCOMPARE(QByteArray::fromStdString(ptm::requestBody(d, editing).dump()), body);
    }

    // A section of one space must not leave a trailing dash, and a row with neither name nor
    // section reads "Class"; the id plays no part in the label.
    void classLabel_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QString>("label");
        QTest::newRow("name and section") << QByteArray(R"({"id":5,"name":"Class 5","section":"A"})") << "Class 5 - A";
        QTest::newRow("blank section") << QByteArray(R"({"id":5,"name":"Class 5","section":" "})") << "Class 5";
        QTest::newRow("neither") << QByteArray(R"({"id":5,"section":null})") << "Class";
    }
    void classLabel()
    {
        QFETCH(QByteArray, row);
        QFETCH(QString, label);
        QCOMPARE(ptm::classLabel(parse(row.constData())), label);
    }
};

// The slots need no page of their own and share no data, so one of them can be run alone by naming
// it on the command line.
QTEST_MAIN(PtmRulesTest)
#include "test_ptm_rules.moc"
