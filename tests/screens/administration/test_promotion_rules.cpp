// The date rules of the promotion sheets with a fixed "today", the class choices and the
// preview's counts as the backend reads them, the class promotion's checks, and the loose reads
// of the class detail reply.
#include "screens/administration/promotion_rules.h"

#include <QtTest>

using namespace qb;

namespace {

Json J(const char *text)
{
    return Json::parse(text);
}

// Text that is not an ISO date comes back as an invalid QDate instead of an error, so a typo in a
// row shows up only as a failing comparison.
QDate D(const char *text)
{
    return QDate::fromString(QString::fromLatin1(text), Qt::ISODate);
}

} // namespace

// Qt Test runs each private slot as a test, except those ending in _data, which fill a table for
// the slot of the same name; that slot then runs once per row. QFETCH and QTEST find a column by
// its name and type, so both must match the addColumn call. The JSON travels as text and is parsed
// inside the slot, which keeps the rows readable and lets them hold malformed shapes.
class TestPromotionRules : public QObject
{
    Q_OBJECT

private slots:
    // A readable ends_on decides everything: the new session starts the day after it and ends the
    // day before the start's anniversary. For 2026-03-31 that is 2026-04-01 to 2027-03-31. Without
    // a readable end, "today" picks the April-to-March year it falls in. The name is the start
    // year plus the last two digits of the end year.
    void proposal_data()
    {
        QTest::addColumn<QString>("session");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("name");
        // A day before 1 April, so a row that falls back lands on 2025-04-01, while a row whose
        // end is read lands elsewhere. The two paths cannot be confused.
        const QDate mid = D("2026-02-15");
        QTest::newRow("end of March") << R"({"status":"active","ends_on":"2026-03-31"})" << mid << "2026-04-01" << "2027-03-31" << "2026-27";
        QTest::newRow("end as date-time") << R"({"ends_on":"2026-03-31T00:00:00Z"})" << mid << "2026-04-01" << "2027-03-31" << "2026-27";
        // 29 February has no anniversary in 2029. The end must still be the last day of February;
        // clamping the anniversary to the 28th and then stepping back a day would give the 27th.
        QTest::newRow("start on 29 February") << R"({"ends_on":"2028-02-28"})" << mid << "2028-02-29" << "2029-02-28" << "2028-29";
        // The anniversary is 2028-03-01, and the day before it is the 29th because 2028 is a leap
        // year.
        QTest::newRow("start on 1 March before a leap year") << R"({"ends_on":"2027-02-28"})" << mid << "2027-03-01" << "2028-02-29" << "2027-28";
        QTest::newRow("start on 1 March of a common year") << R"({"ends_on":"2026-02-28"})" << mid << "2026-03-01" << "2027-02-28" << "2026-27";
        QTest::newRow("start on 1 May") << R"({"ends_on":"2026-04-30"})" << mid << "2026-05-01" << "2027-04-30" << "2026-27";
        QTest::newRow("start on 31 January") << R"({"ends_on":"2026-01-30"})" << mid << "2026-01-31" << "2027-01-30" << "2026-27";
        QTest::newRow("no session, February") << "{}" << mid << "2025-04-01" << "2026-03-31" << "2025-26";
        // This row and the next pin the boundary: 31 March still belongs to the year that began in
        // 2025, and 1 April opens the one of 2026.
        QTest::newRow("no session, 31 March") << "{}" << D("2026-03-31") << "2025-04-01" << "2026-03-31" << "2025-26";
        QTest::newRow("no session, 1 April") << "{}" << D("2026-04-01") << "2026-04-01" << "2027-03-31" << "2026-27";
        QTest::newRow("no session, December") << "{}" << D("2026-12-18") << "2026-04-01" << "2027-03-31" << "2026-27";
        QTest::newRow("blank end") << R"({"status":"active","name":"2025-26","ends_on":"  "})" << mid << "2025-04-01" << "2026-03-31" << "2025-26";
        QTest::newRow("unreadable end") << R"({"status":"active","ends_on":"31/03/2026"})" << D("2026-06-01") << "2026-04-01" << "2027-03-31" << "2026-27";
        // 30 February must count as unreadable. Rolling it over to 2 March would propose
        // 2026-03-03 instead of the April fallback.
        QTest::newRow("end not a date") << R"({"ends_on":"2026-02-30"})" << D("2026-06-01") << "2026-04-01" << "2027-03-31" << "2026-27";
        // The second part of the name keeps two digits, so 2100 becomes "00" and not "0" or "100".
        QTest::newRow("across a century") << R"({"ends_on":"2099-03-31"})" << mid << "2099-04-01" << "2100-03-31" << "2099-00";
    }
    void proposal()
    {
        QFETCH(QString, session);
        QFETCH(QDate, today);
        const promotion::SessionDates dates = promotion::nextSessionDates(Json::parse(session.toStdString()), today);
        QTEST(promotion::dateText(dates.start), "start");
        QTEST(promotion::dateText(dates.end), "end");
        QTEST(promotion::sessionName(dates.start, dates.end), "name");
    }

    // List order matters: the draft is skipped, id 2 wins over the later active id 3, and its
    // blank end does not disqualify it.
    void currentSessionIsTheFirstActive()
    {
        const Json current = promotion::currentSession(
            {J(R"({"id":1,"status":"draft"})"), J(R"({"id":2,"status":"active","name":"2025-26","ends_on":""})"),
             J(R"({"id":3,"status":"active"})")});
        QCOMPARE(json::text(json::find(current, "id")), QStringLiteral("2"));
        // With a blank end the proposal falls back, while the name is still there for "Current: ".
        QCOMPARE(promotion::dateText(promotion::nextSessionDates(current, D("2026-02-15")).start), QStringLiteral("2025-04-01"));
        QCOMPARE(json::text(json::find(current, "name")), QStringLiteral("2025-26"));
        // The status is matched by exact case, and no match yields an empty value rather than the
        // first row.
        QVERIFY(promotion::currentSession({J(R"({"status":"ACTIVE"})")}).empty());
    }

    // Picking one date keeps the other field if it holds a date, and otherwise derives it as a
    // full year. The name is worked out again from the resulting pair.
    void picking_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("pickStart");
        QTest::addColumn<QDate>("picked");
        QTest::addColumn<QString>("newStart");
        QTest::addColumn<QString>("newEnd");
        QTest::addColumn<QString>("name");
        // The existing end stays although the range is now only ten months; a pick never
        // overwrites a date that is already there.
        QTest::newRow("start kept end") << "2026-04-01" << "2027-03-31" << true << D("2026-06-01") << "2026-06-01" << "2027-03-31" << "2026-27";
        QTest::newRow("start derives end") << "" << "" << true << D("2026-06-01") << "2026-06-01" << "2027-05-31" << "2026-27";
        // Text that is no date counts as an empty field, so the end is derived: a year after
        // 2027-03-01, less one day.
        QTest::newRow("start on the 1st derives month end") << "" << "not a date" << true << D("2027-03-01") << "2027-03-01" << "2028-02-29" << "2027-28";
        QTest::newRow("end kept start") << "2026-04-01" << "2027-03-31" << false << D("2027-05-31") << "2026-04-01" << "2027-05-31" << "2026-27";
        // Deriving backwards goes one year back and one day forward: 2027-03-30 gives 2026-03-30,
        // then 2026-03-31.
        QTest::newRow("end derives start") << "" << "" << false << D("2027-03-30") << "2026-03-31" << "2027-03-30" << "2026-27";
        QTest::newRow("end on month end overflows") << "" << "" << false << D("2027-03-31") << "2026-04-01" << "2027-03-31" << "2026-27";
        // Going back a year asks for 29 February 2027, which overflows to 1 March, and the added
        // day makes it 2 March. The two directions are therefore not exact inverses: a start of
        // 2027-03-01 derives this same end.
        QTest::newRow("end on 29 February") << "" << "" << false << D("2028-02-29") << "2027-03-02" << "2028-02-29" << "2027-28";
        QTest::newRow("end on 28 February") << "" << "" << false << D("2028-02-28") << "2027-03-01" << "2028-02-28" << "2027-28";
        QTest::newRow("end across a century") << "" << "" << false << D("2100-01-01") << "2099-01-02" << "2100-01-01" << "2099-00";
    }
    void picking()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(bool, pickStart);
        QFETCH(QDate, picked);
        const promotion::DateFields fields{start, end};
        const promotion::DateFields next =
            pickStart ? promotion::afterStartPicked(fields, picked) : promotion::afterEndPicked(fields, picked);
        QTEST(next.start, "newStart");
        QTEST(next.end, "newEnd");
        QTEST(promotion::sessionNameOf(next), "name");
    }

    // Both fields must hold real dates and the end may not precede the start. Equal dates pass,
    // and surrounding blanks, tabs and line breaks are ignored.
    void dateCheck_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("valid");
        QTest::newRow("a year") << "2026-04-01" << "2027-03-31" << true;
        QTest::newRow("same day") << "2026-04-01" << "2026-04-01" << true;
        QTest::newRow("one day before") << "2026-04-01" << "2026-03-31" << false;
        QTest::newRow("blanks around") << " 2026-04-01 " << "\t2027-03-31\n" << true;
        QTest::newRow("empty start") << "" << "2027-03-31" << false;
        // 2027 is not a leap year, so the text has the right form but names no day.
        QTest::newRow("no such day") << "2026-04-01" << "2027-02-29" << false;
    }
    void dateCheck()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QTEST(promotion::datesValid(start, end), "valid");
    }

    // The picker opens on the field's date, on today when the field is empty, and on its earliest
    // allowed date when the field lies before that.
    void pickerOpensOnFieldOrToday()
    {
        const QDate today = D("2026-12-18");
        QCOMPARE(promotion::pickerStart(QStringLiteral("2027-03-31"), today), D("2027-03-31"));
        QCOMPARE(promotion::pickerStart(QString(), today), today);
        QCOMPARE(promotion::pickerStart(QStringLiteral("1990-01-01"), today), promotion::pickerFirst());
    }

    // Each pair is a class id and the chosen target as text. Ids become the object's keys, numeric
    // choices become numbers, the graduate choice becomes a word, and a choice that is neither,
    // such as "later", is left out. A class may map to itself, and two classes may share a target.
    void mappings()
    {
        const Json sent = promotion::payloadMappings(
            {{12, QStringLiteral("12")}, {11, QStringLiteral("12")}, {13, promotion::kGraduate}, {14, QStringLiteral("later")}});
        QCOMPARE(sent, J(R"({"12":12,"11":12,"13":"graduate"})"));
        // The comparison above would also accept 12.0, since JSON numbers compare by value, so the
        // integer type is checked on its own.
        QVERIFY(sent["12"].is_number_integer());
        // No choices must give an empty object, not null.
        QCOMPARE(promotion::payloadMappings({}), Json::object());
    }

    // The count is accepted under several key spellings, as a number or as text. A fraction is
    // cut, not rounded, so 4.9 gives 4, and text that is no number gives 0.
    void classReads_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<qint64>("students");
        QTest::newRow("id") << R"({"id":7,"student_count":30})" << qint64(30);
        QTest::newRow("class_id as text") << R"({"class_id":"8","students_count":"12"})" << qint64(12);
        QTest::newRow("classId") << R"({"classId":9,"total_students":4.9})" << qint64(4);
        QTest::newRow("no id, text count") << R"({"name":"X","student_count":"many"})" << qint64(0);
        QTest::newRow("id not whole") << R"({"id":"7a","studentCount":3})" << qint64(3);
    }
    void classReads()
    {
        QFETCH(QString, row);
        const Json r = Json::parse(row.toStdString());
        QTEST(promotion::studentCount(r), "students");
    }

    // One preview feeds three readers: the blocked number, the panel line and the question. Counts
    // missing from a summary read as 0.
    void preview_data()
    {
        QTest::addColumn<QString>("preview");
        QTest::addColumn<qint64>("blocked");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("question");
        QTest::newRow("clear") << R"({"summary":{"total_students":40,"promote_count":35,"graduate_count":5,"blocked_count":0}})" << qint64(0)
                               << "Total 40 | Promote 35 | Graduate 5 | Blocked 0" << "Prepare 35 students for 2026-27? Students will move only after that session is activated.";
        QTest::newRow("blocked") << R"({"summary":{"total_students":40,"promote_count":30,"graduate_count":5,"blocked_count":2}})" << qint64(2)
                                 << "Total 40 | Promote 30 | Graduate 5 | Blocked 2" << "Prepare 30 students for 2026-27? Students will move only after that session is activated.";
        QTest::newRow("blocked as text 0") << R"({"summary":{"blocked_count":"0"}})" << qint64(0)
                                           << "Total 0 | Promote 0 | Graduate 0 | Blocked 0" << "Prepare 0 students for 2026-27? Students will move only after that session is activated.";
        // The number is read with its blanks trimmed, but the panel prints the text as it came,
        // hence the extra spaces around the 3.
        QTest::newRow("blocked as text") << R"({"summary":{"blocked_count":" 3 ","promote_count":"7"}})" << qint64(3)
                                         << "Total 0 | Promote 7 | Graduate 0 | Blocked  3 " << "Prepare 7 students for 2026-27? Students will move only after that session is activated.";
        // The same split as above: the count is 2, while the panel shows the value's own spelling,
        // "2.0".
        QTest::newRow("blocked as 2.0") << R"({"summary":{"blocked_count":2.0}})" << qint64(2)
                                        << "Total 0 | Promote 0 | Graduate 0 | Blocked 2.0" << "Prepare 0 students for 2026-27? Students will move only after that session is activated.";
        // Without a summary there is no panel at all, unlike an empty summary's zeros, yet the
        // question still reads 0 students.
        QTest::newRow("no summary") << R"({"message":"ok"})" << qint64(0) << "" << "Prepare 0 students for 2026-27? Students will move only after that session is activated.";
        QTest::newRow("summary not a map") << R"({"summary":[1]})" << qint64(0) << "" << "Prepare 0 students for 2026-27? Students will move only after that session is activated.";
    }
    void preview()
    {
        QFETCH(QString, preview);
        const Json p = Json::parse(preview.toStdString());
        QTEST(promotion::blockedCount(p), "blocked");
        // A panel without a value is turned into an empty string here, so the rows write "" for
        // "no panel".
        QTEST(promotion::panelText(p).value_or(QString()), "panel");
        QTEST(promotion::prepareQuestion(p, QStringLiteral("2026-27")), "question");
    }

    // The checks run in the order class, students, name, dates, and the first failure alone is
    // reported. Each row satisfies one more check than the row before it; an empty toast means
    // that all passed.
    void selectedChecks_data()
    {
        QTest::addColumn<QString>("next");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("toast");
        QTest::newRow("no class first") << "" << 0 << "" << "" << "" << "Select next class";
        QTest::newRow("no student next") << "8" << 0 << "" << "" << "" << "Select at least one student";
        // A name made of blanks alone counts as missing.
        QTest::newRow("no name next") << "8" << 3 << "  " << "" << "" << "Next session name required";
        QTest::newRow("bad date last") << "8" << 3 << "2026-27" << "2026-04-01" << "2026-03-31" << "Select a valid session start and end date";
        QTest::newRow("all pass") << "8" << 3 << "2026-27" << "2026-04-01" << "2026-04-01" << "";
    }
    void selectedChecks()
    {
        QFETCH(QString, next);
        QFETCH(int, selected);
        QFETCH(QString, name);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QTEST(promotion::selectedCheck(next, selected, name, start, end).value_or(QString()), "toast");
    }

    // The count in the reply wins over the number selected (4 over 9); the selection is used when
    // the reply has none.
    void preparedToastFallsBackToTheSelection()
    {
        QCOMPARE(promotion::preparedToast(J(R"({"promoted_count":4})"), 9), QStringLiteral("Prepared 4 students for next session"));
        QCOMPARE(promotion::preparedToast(J("{}"), 9), QStringLiteral("Prepared 9 students for next session"));
    }

    void studentLine_data()
    {
        QTest::addColumn<QString>("student");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("initial");
        QTest::newRow("all") << R"({"name":"asha","roll_no":3,"father_name":"Ravi","mother_name":"Mala"})" << "asha" << "Roll #3 - Father Ravi - Mother Mala" << "A";
        QTest::newRow("roll_number") << R"({"name":"Ben","roll_number":"12"})" << "Ben" << "Roll #12" << "B";
        QTest::newRow("name alone") << R"({"name":"Cara"})" << "Cara" << "" << "C";
        QTest::newRow("no name") << R"({"mother_name":"Mala"})" << "Student" << "Mother Mala" << "S";
    }
    void studentLine()
    {
        QFETCH(QString, student);
        const Json s = Json::parse(student.toStdString());
        QTEST(promotion::studentName(s), "name");
        QTEST(promotion::studentDetail(s), "detail");
        QTEST(promotion::studentInitial(s), "initial");
    }

    // A marked month has a height from 20 to 90, and these rows fit 20 plus 0.7 times the
    // percentage. An unmarked month, whose total is not above zero, gets a stub of 8 and a dash
    // whatever its percentage says.
    void monthBars_data()
    {
        QTest::addColumn<QString>("month");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("label");
        QTest::newRow("full") << R"({"label":"Apr","percentage":100,"total":20})" << 90 << true << "100%" << "Apr";
        QTest::newRow("none present") << R"({"label":"May","percentage":0,"total":20})" << 20 << true << "0%" << "May";
        // The height comes from the unrounded value: 20 + 0.7 × 87.5 = 81.25, so 81. The caption
        // rounds 87.5 separately to 88.
        QTest::newRow("half rounds up") << R"({"label":"Jun","percentage":"87.5","total":"20"})" << 81 << true << "88%" << "Jun";
        // The limits hold for the height alone; the caption shows 120% as received, and the next
        // row does the same below zero.
        QTest::newRow("above 100") << R"({"label":"Jul","percentage":120,"total":3})" << 90 << true << "120%" << "Jul";
        QTest::newRow("negative") << R"({"label":"Aug","percentage":-5,"total":3})" << 20 << true << "-5%" << "Aug";
        QTest::newRow("unmarked month") << R"({"label":"Sep","percentage":75,"total":0})" << 8 << false << "-" << "Sep";
        QTest::newRow("total as text not whole") << R"({"percentage":75,"total":"x"})" << 8 << false << "-" << "";
        // An unreadable percentage counts as 0 but does not unmark the month, since the total
        // alone decides that.
        QTest::newRow("percentage not a number") << R"({"label":"Oct","percentage":"n/a","total":4})" << 20 << true << "0%" << "Oct";
    }
    void monthBars()
    {
        QFETCH(QString, month);
        const classDetail::MonthBar bar = classDetail::monthBar(Json::parse(month.toStdString()));
        QTEST(bar.height, "height");
        QTEST(bar.marked, "marked");
        QTEST(bar.caption, "caption");
        QTEST(bar.label, "label");
    }

    // Here an unreadable or missing percentage shows a dash, while a real 0 shows "0%". The marked
    // flag is independent of it and needs at least one month with a total above zero.
    void attendance_data()
    {
        QTest::addColumn<QString>("attendance");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("present");
        QTest::addColumn<bool>("marked");
        QTest::newRow("text percentage") << R"({"percentage":"87.5","present":35,"total":40,"monthly":[{"total":40}]})" << "88%" << "Present 35 / Total 40" << true;
        QTest::newRow("missing") << "{}" << "-" << "Present 0 / Total 0" << false;
        QTest::newRow("every month unmarked") << R"({"percentage":0,"monthly":[{"total":0},{"total":"0"}]})" << "0%" << "Present 0 / Total 0" << false;
        QTest::newRow("monthly not a list") << R"({"percentage":"x","monthly":{"total":5}})" << "-" << "Present 0 / Total 0" << false;
        // Entries that are not maps are skipped without spoiling the list, so the last one still
        // marks it.
        QTest::newRow("non-map months dropped") << R"({"monthly":[3,"a",{"total":1}]})" << "-" << "Present 0 / Total 0" << true;
    }
    void attendance()
    {
        QFETCH(QString, attendance);
        const Json a = Json::parse(attendance.toStdString());
        QTEST(classDetail::percentText(a), "percent");
        QTEST(classDetail::presentText(a), "present");
        QTEST(classDetail::hasMarkedMonths(a), "marked");
    }

    // The reply's class is used when it is a map with content; an empty map or a list falls back
    // to the class that was tapped.
    void looseReads()
    {
        const Json tapped = J(R"({"id":5,"name":"10th"})");
        QCOMPARE(classDetail::shownClass(J(R"({"class":{}})"), tapped), tapped);
        QCOMPARE(classDetail::shownClass(J(R"({"class":[1]})"), tapped), tapped);
        QCOMPARE(classDetail::shownClass(J(R"({"class":{"id":5,"name":"10th B"}})"), tapped), J(R"({"id":5,"name":"10th B"})"));
        QCOMPARE(classDetail::teacherChips(J(R"({"name":"Priya"})")), QStringList());
        // The name is not a chip, the empty email is dropped, and the phone comes before the
        // subject.
        QCOMPARE(classDetail::teacherChips(J(R"({"name":"Priya","subject":"Maths","phone":"98","email":""})")),
                 (QStringList{QStringLiteral("98"), QStringLiteral("Maths")}));
    }
};

// This main creates a QCoreApplication without a GUI, so nothing tested here may need a window or
// a widget. The moc include has to follow because the Q_OBJECT class is declared in this source
// file and not in a header.
QTEST_GUILESS_MAIN(TestPromotionRules)
#include "test_promotion_rules.moc"
