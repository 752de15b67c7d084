// The online tests' rules as tables: the date a test is listed on, the ids of a stored test, the
// question drafts, the editor's body, the score board's figures, the order of the results and
// the look of an answer option.
#include "screens/academics/online_test_rules.h"

#include "core/number_text.h"

#include <QtTest>

using namespace qb;
using namespace qb::onlineTests;
using qb::Json;

// QTest::addColumn and QFETCH move values through Qt's metatype system, so the two foreign column
// types, Json and std::optional<QString>, are declared to it here. The macro has to stand outside
// every namespace and name the type in full. QList<qint64> needs no such line, because Qt handles
// its own containers of known types.
Q_DECLARE_METATYPE(qb::Json)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Dereferences the result of parseJson without a check, so each literal handed in has to be valid
// JSON. Values meant to be malformed are built as Json text instead, as some parseIds rows do.
Json parsed(const char *text)
{
    return *parseJson(QByteArray(text));
}

// A braced list cannot stand as an operand of <<, so rows wrap it in this call to get a value of
// exactly the column's type. ids({}) gives the empty list.
QList<qint64> ids(std::initializer_list<qint64> list)
{
    return QList<qint64>(list);
}

} // namespace

// QtTest runs the private slots in the order they are declared and calls a slot X once for each
// row added by X_data. Several slots bear the name of the function they test. Inside the class the
// bare name finds the slot, so those calls need the onlineTests:: prefix, while visibleCount or
// hasTarget can go without.
class OnlineTestRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void itemDay_data()
    {
        QTest::addColumn<Json>("test");
        QTest::addColumn<QDate>("day");
        // The later date stands first in the JSON text, so the row shows that the rank of the key
        // decides, not its place in the text or the earlier date.
        QTest::newRow("starts_at first") << parsed(R"({"created_at":"2025-01-01","starts_at":"2025-03-04"})") << QDate(2025, 3, 4);
        QTest::newRow("ends_at") << parsed(R"({"ends_at":"2025-03-05T10:00:00","created_at":"2025-01-01"})") << QDate(2025, 3, 5);
        QTest::newRow("published_at") << parsed(R"({"published_at":"2025-03-06 08:00:00"})") << QDate(2025, 3, 6);
        QTest::newRow("created_at") << parsed(R"({"created_at":"2025-03-07T09:30:00.000000"})") << QDate(2025, 3, 7);
        QTest::newRow("updated_at") << parsed(R"({"updated_at":"2025-03-08"})") << QDate(2025, 3, 8);
        // A key that is present but unreadable does not end the search: "soon" is skipped and
        // created_at gives 9 March.
        QTest::newRow("an unreadable key is passed over") << parsed(R"({"starts_at":"soon","created_at":"2025-03-09"})") << QDate(2025, 3, 9);
        QTest::newRow("null is passed over") << parsed(R"({"starts_at":null,"updated_at":"2025-03-10"})") << QDate(2025, 3, 10);
        QTest::newRow("Z keeps its UTC day") << parsed(R"({"starts_at":"2025-03-04T20:00:00Z"})") << QDate(2025, 3, 4);
        QTest::newRow("Z early in the day") << parsed(R"({"starts_at":"2025-03-04T00:30:00.000000Z"})") << QDate(2025, 3, 4);
        // 23:30 at offset -02:00 is 01:30 UTC on the next day, so the test is listed on 5 March
        // although its text says 4 March.
        QTest::newRow("an offset is read in UTC") << parsed(R"({"starts_at":"2025-03-04T23:30:00-02:00"})") << QDate(2025, 3, 5);
        // 30 February counts as unreadable and is not rolled over into March. The day therefore
        // comes from created_at.
        QTest::newRow("an impossible date") << parsed(R"({"starts_at":"2025-02-30","created_at":"2025-03-01"})") << QDate(2025, 3, 1);
    }
    void itemDay()
    {
        QFETCH(Json, test);
        QFETCH(QDate, day);
        QCOMPARE(onlineTests::itemDay(test), day);
    }

    // A time with "Z" lies on its UTC day whatever the local zone.
    void utcDayInAnyZone_data()
    {
        QTest::addColumn<QByteArray>("zone");
        // The column holds a QByteArray, so the value is built as one. A bare literal streamed
        // into a row is stored as a QString and would not match the column's type.
        QTest::newRow("Kolkata") << QByteArray("Asia/Kolkata");
        QTest::newRow("Tokyo") << QByteArray("Asia/Tokyo");
        QTest::newRow("Los Angeles") << QByteArray("America/Los_Angeles");
        QTest::newRow("UTC") << QByteArray("UTC");
    }
    void utcDayInAnyZone()
    {
        QFETCH(QByteArray, zone);
        // TZ belongs to the whole process. A failing QCOMPARE returns from the slot at once, so
        // all dates are computed first and TZ is written back before the first compare. Otherwise
        // one failure would carry its zone into the tests that follow.
        const QByteArray old = qgetenv("TZ");
        qputenv("TZ", zone);
        // Makes the C library read the changed TZ variable again. It is called after both changes
        // of TZ.
        tzset();
        // The two times catch opposite mistakes. 20:00 UTC is already 5 March in Kolkata and
        // Tokyo, and 01:00 UTC is still 3 March in Los Angeles, so a conversion to local time
        // would break at least one compare in those zones.
        const QDate late = onlineTests::itemDay(parsed(R"({"starts_at":"2025-03-04T20:00:00Z"})"));
        const QDate early = onlineTests::itemDay(parsed(R"({"starts_at":"2025-03-04T01:00:00Z"})"));
        // No key: the local date of the epoch, not its UTC date.
        const QDate none = onlineTests::itemDay(parsed(R"({"title":"No dates"})"));
        // Has to be computed while the row's zone is still in force. In Los Angeles the epoch
        // falls on 31 December 1969, in Kolkata on 1 January 1970.
        const QDate localEpoch = QDateTime::fromSecsSinceEpoch(0).toLocalTime().date();
        qputenv("TZ", old);
        tzset();
        QCOMPARE(late, QDate(2025, 3, 4));
        QCOMPARE(early, QDate(2025, 3, 4));
        QCOMPARE(none, localEpoch);
    }

    void testsOnDayNewestFirst()
    {
        // Test 2 lies on 5 March and drops out. The others are ordered by the time that gave them
        // their day, whichever key it came from: 11:00 from starts_at, 08:00 from created_at, then
        // the bare date of test 4, which comes last.
        const std::vector<Json> tests = {parsed(R"({"id":1,"created_at":"2025-03-04T08:00:00"})"),
                                         parsed(R"({"id":2,"created_at":"2025-03-05T08:00:00"})"),
                                         parsed(R"({"id":3,"starts_at":"2025-03-04T11:00:00"})"),
                                         parsed(R"({"id":4,"created_at":"2025-03-04"})")};
        QStringList order;
        for (const Json &t : onlineTests::testsOnDay(tests, QDate(2025, 3, 4)))
            order << json::text(json::find(t, "id"));
        // The extra parentheses keep the commas of the braced list from being read as separate
        // macro arguments.
        QCOMPARE(order, (QStringList{"3", "1", "4"}));
    }

    // Pages add up instead of replacing each other, ten tests to a page. Two pages of 23 show 20
    // and leave 3; three pages would be 30, which is capped at 23 and leaves 0.
    void pages_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("dayCount");
        QTest::addColumn<int>("visible");
        QTest::addColumn<int>("remaining");
        QTest::newRow("first of 23") << 1 << 23 << 10 << 13;
        QTest::newRow("second of 23") << 2 << 23 << 20 << 3;
        QTest::newRow("third of 23") << 3 << 23 << 23 << 0;
        QTest::newRow("exactly ten") << 1 << 10 << 10 << 0;
        QTest::newRow("none") << 1 << 0 << 0 << 0;
    }
    void pages()
    {
        QFETCH(int, pages);
        QFETCH(int, dayCount);
        QFETCH(int, visible);
        QFETCH(int, remaining);
        QCOMPARE(visibleCount(pages, dayCount), visible);
        QCOMPARE(remainingCount(pages, dayCount), remaining);
    }

    // The day has no leading zero, and only a count of exactly 1 takes the singular, so 0 reads "0
    // tests".
    void labels()
    {
        QCOMPARE(dayLabel(QDate(2025, 3, 5)), QStringLiteral("5 Mar 2025"));
        QCOMPARE(dayLabel(QDate(2026, 12, 16)), QStringLiteral("16 Dec 2026"));
        QCOMPARE(countLabel(1), QStringLiteral("1 test"));
        QCOMPARE(countLabel(0), QStringLiteral("0 tests"));
        QCOMPARE(countLabel(23), QStringLiteral("23 tests"));
    }

    // Stored ids come as a real list, as text or as a single number, and all of these end in one
    // list of whole numbers. A piece that is not a whole number is dropped by itself and does not
    // spoil the rest.
    void parseIds_data()
    {
        QTest::addColumn<Json>("value");
        QTest::addColumn<QList<qint64>>("expected");
        QTest::newRow("a list") << parsed(R"([4, "9", " 12 "])") << ids({4, 9, 12});
        // 4.5 is not cut down to 4 and true is not taken as 1. Both are left out, and the order of
        // the remaining ids is kept.
        QTest::newRow("a list drops what is not whole") << parsed(R"([4, 4.5, "x", true, null, 7])") << ids({4, 7});
        QTest::newRow("bracketed text") << Json("[4, 9]") << ids({4, 9});
        QTest::newRow("quoted pieces") << Json(R"(["4","9"])") << ids({4, 9});
        QTest::newRow("quotes without brackets") << Json(R"("4","9")") << ids({4, 9});
        // This text is not valid JSON, so the numbers cannot come from parsing it as a list. The
        // readable piece 4 still has to be kept.
        QTest::newRow("a broken list keeps its numbers") << Json("[4, x]") << ids({4});
        // Spaces around a piece are ignored, and the empty piece between the two neighbouring
        // commas gives no id, not 0.
        QTest::newRow("plain commas") << Json(" 3 , 5,,8 ") << ids({3, 5, 8});
        QTest::newRow("pieces that are not whole numbers") << Json("[1.5, two, 6]") << ids({6});
        QTest::newRow("a number") << Json(7) << ids({7});
        QTest::newRow("empty text") << Json("  ") << ids({});
        QTest::newRow("null") << Json() << ids({});
    }
    void parseIds()
    {
        QFETCH(Json, value);
        QFETCH(QList<qint64>, expected);
        QCOMPARE(onlineTests::parseIds(&value), expected);
    }

    void questionDraftFromJson_data()
    {
        QTest::addColumn<Json>("question");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("optionC");
        QTest::addColumn<QString>("correct");
        QTest::newRow("full") << parsed(R"({"question":"2+2?","option_a":"3","option_b":"4","option_c":"5","option_d":"6","correct_option":"B"})")
                              << "2+2?" << "5" << "B";
        // The stored letter is raised to upper case, while a missing or empty letter becomes "A".
        // The draft thus holds one of the upper-case letters in all of these rows.
        QTest::newRow("a lower-case c") << parsed(R"({"question":"Q","correct_option":"c"})") << "Q" << "" << "C";
        QTest::newRow("no correct option") << parsed(R"({"question":"Q"})") << "Q" << "" << "A";
        QTest::newRow("an empty correct option") << parsed(R"({"correct_option":""})") << "" << "" << "A";
        // The number 3.0 keeps its decimal as "3.0", so an answer option stored as a number reads
        // as it was written.
        QTest::newRow("numbers as text") << parsed(R"({"question":12,"option_c":3.0,"correct_option":"d"})") << "12" << "3.0" << "D";
    }
    void questionDraftFromJson()
    {
        QFETCH(Json, question);
        QFETCH(QString, text);
        QFETCH(QString, optionC);
        QFETCH(QString, correct);
        const QuestionDraft draft = QuestionDraft::fromJson(question);
        QCOMPARE(draft.question, text);
        QCOMPARE(draft.optionC, optionC);
        QCOMPARE(draft.correctOption, correct);
    }

    // The dumped text is compared, which fixes the order of the keys as well as their values.
    // Reordering the keys in toJson breaks this test. The first compare also pins the untouched
    // draft: five empty texts and "A" as the correct option.
    void questionDraftToJson()
    {
        QuestionDraft draft;
        QCOMPARE(QString::fromStdString(dumpJson(draft.toJson())),
                 QStringLiteral(R"({"question":"","option_a":"","option_b":"","option_c":"","option_d":"","correct_option":"A"})"));
        // Surrounding spaces are removed when the JSON is written: "  Which is prime?  " goes out
        // without them, and " 4 " becomes "4".
        draft.question = QStringLiteral("  Which is prime?  ");
        draft.optionA = QStringLiteral(" 4 ");
        draft.optionB = QStringLiteral("7");
        draft.correctOption = QStringLiteral("B");
        QCOMPARE(QString::fromStdString(dumpJson(draft.toJson())),
                 QStringLiteral(R"({"question":"Which is prime?","option_a":"4","option_b":"7","option_c":"","option_d":"","correct_option":"B"})"));
    }

    void editorBody_data()
    {
        const std::vector<Json> rows = {parsed(R"({"id":3,"name":"Class 3","section":"A"})"),
                                        parsed(R"({"id":7,"name":"Class 7","section":""})"),
                                        parsed(R"({"class_id":"9","class_name":"","section":"B"})")};
        QTest::addColumn<bool>("all");
        QTest::addColumn<QList<qint64>>("selected");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<QString>("expected");
        // With all classes chosen the body keeps every key: the ids are an empty list, class_id is
        // null and class_names is a fixed wording.
        QTest::newRow("all classes") << true << ids({}) << "30"
                                     << R"({"all_classes":true,"class_ids":[],"class_names":"All Classes","class_id":null,"title":"T","description":"D","duration_minutes":30,"questions":[]})";
        // class_id repeats the first ticked id, here 7, while the names follow the class rows, so
        // "Class 3 - A" comes before "Class 7".
        QTest::newRow("ticked 7 then 3: ids in ticked order, names in row order")
            << false << ids({7, 3}) << "45"
            << R"({"all_classes":false,"class_ids":[7,3],"class_names":"Class 3 - A, Class 7","class_id":7,"title":"T","description":"D","duration_minutes":45,"questions":[]})";
        // Id 42 has no class row. It stays in class_ids and becomes class_id, but adds no name. Id
        // 9 matches the third row, whose class_id is the text "9" and whose blank name leaves only
        // "Section B".
        QTest::newRow("a selected id not among the rows") << false << ids({42, 9}) << "20"
            << R"({"all_classes":false,"class_ids":[42,9],"class_names":"Section B","class_id":42,"title":"T","description":"D","duration_minutes":20,"questions":[]})";
        QTest::newRow("duration trimmed") << false << ids({3}) << "  25 "
            << R"({"all_classes":false,"class_ids":[3],"class_names":"Class 3 - A","class_id":3,"title":"T","description":"D","duration_minutes":25,"questions":[]})";
        QTest::newRow("empty duration is 30") << false << ids({3}) << ""
            << R"({"all_classes":false,"class_ids":[3],"class_names":"Class 3 - A","class_id":3,"title":"T","description":"D","duration_minutes":30,"questions":[]})";
        // 12.5 is not cut down to 12. A duration that is not a whole number falls back to 30, just
        // as an empty one does.
        QTest::newRow("a duration that is not whole is 30") << false << ids({3}) << "12.5"
            << R"({"all_classes":false,"class_ids":[3],"class_names":"Class 3 - A","class_id":3,"title":"T","description":"D","duration_minutes":30,"questions":[]})";
    }
    void editorBody()
    {
        QFETCH(bool, all);
        QFETCH(QList<qint64>, selected);
        QFETCH(QString, duration);
        QFETCH(QString, expected);
        EditorState state;
        // The rows cover a number under id, a blank section and an id held as text under class_id,
        // so both spellings of a class row go through the same code.
        state.classRows = {parsed(R"({"id":3,"name":"Class 3","section":"A"})"), parsed(R"({"id":7,"name":"Class 7","section":""})"),
                           parsed(R"({"class_id":"9","class_name":"","section":"B"})")};
        state.allClasses = all;
        state.selectedIds = selected;
        // The spaces around title and description are there to be trimmed: the expected bodies
        // hold plain "T" and "D".
        state.title = QStringLiteral("  T ");
        state.description = QStringLiteral(" D");
        state.duration = duration;
        QCOMPARE(QString::fromStdString(dumpJson(onlineTests::editorBody(state))), expected);
        // A target is either the all-classes switch or at least one ticked id. An id without a
        // class row counts too, as the row with 42 and 9 shows.
        QCOMPARE(hasTarget(state), all || !selected.isEmpty());
    }

    void editorStateFor_data()
    {
        QTest::addColumn<Json>("existing");
        QTest::addColumn<bool>("all");
        QTest::addColumn<QList<qint64>>("selected");
        QTest::addColumn<QString>("duration");
        QTest::newRow("bracketed class_ids") << parsed(R"({"class_ids":"[4,9]","duration_minutes":15})") << false << ids({4, 9}) << "15";
        QTest::newRow("class_id number") << parsed(R"({"class_id":4})") << false << ids({4}) << "30";
        // An empty class_ids list does not count as an answer. The single class_id is used
        // instead, and its text form is read as a number.
        QTest::newRow("class_id text") << parsed(R"({"class_ids":[],"class_id":"4"})") << false << ids({4}) << "30";
        // Text such as "yes" or "1" switches all_classes on. The stored ids are still read
        // alongside it, so 2 stays selected.
        QTest::newRow("all_classes yes") << parsed(R"({"all_classes":"yes","class_ids":[2]})") << true << ids({2}) << "30";
        QTest::newRow("all_classes 1") << parsed(R"({"all_classes":"1"})") << true << ids({}) << "30";
        QTest::newRow("all_classes false") << parsed(R"({"all_classes":false,"class_ids":[5]})") << false << ids({5}) << "30";
    }
    void editorStateFor()
    {
        QFETCH(Json, existing);
        QFETCH(bool, all);
        QFETCH(QList<qint64>, selected);
        QFETCH(QString, duration);
        const EditorState state = onlineTests::editorStateFor(existing, {});
        QCOMPARE(state.allClasses, all);
        QCOMPARE(state.selectedIds, selected);
        QCOMPARE(state.duration, duration);
        QCOMPARE(state.questions.size(), size_t(1)); // a test without questions opens with one empty draft
        // Without a stored test the editor starts with the same 30 minutes that a stored test
        // lacking a duration gets, and with no class target switched on.
        const EditorState fresh = onlineTests::editorStateFor(std::nullopt, {});
        QCOMPARE(fresh.duration, QStringLiteral("30"));
        QVERIFY(!fresh.allClasses);
    }

    void scoreFigures_data()
    {
        QTest::addColumn<Json>("result");
        QTest::addColumn<qint64>("score");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<bool>("passed");
        QTest::addColumn<double>("fill");
        QTest::newRow("missing percentage computed") << parsed(R"({"score":7,"total_questions":10})") << qint64(7) << qint64(10) << "70.0%" << true << 0.7;
        // A given percentage wins over the computed 70 and decides pass or fail. The bar is still
        // filled from score and total, 7 / 10 = 0.7, so a failed result can show a long bar.
        QTest::newRow("given percentage kept") << parsed(R"({"score":7,"total_questions":10,"percentage":39.9})") << qint64(7) << qint64(10) << "39.9%" << false << 0.7;
        QTest::newRow("percentage as text") << parsed(R"({"score":"2","total_questions":"3","percentage":"66.67"})") << qint64(2) << qint64(3) << "66.7%" << true << 2.0 / 3.0;
        // A score that is not whole counts as 0, and the percentage computed from it is 0 as well.
        QTest::newRow("score 7.5 is 0") << parsed(R"({"score":7.5,"total_questions":10})") << qint64(0) << qint64(10) << "0.0%" << false << 0.0;
        // A total of 0 must not lead to a division by zero. Percentage and fill are both 0.
        QTest::newRow("0 / 0") << parsed(R"({"score":0,"total_questions":0})") << qint64(0) << qint64(0) << "0.0%" << false << 0.0;
        QTest::newRow("passed from 40.0") << parsed(R"({"score":4,"total_questions":10,"percentage":40.0})") << qint64(4) << qint64(10) << "40.0%" << true << 0.4;
        // Passing is judged on the unrounded figure: 39.99 is shown as "40.0%" and still fails.
        QTest::newRow("just under 40") << parsed(R"({"score":4,"total_questions":10,"percentage":39.99})") << qint64(4) << qint64(10) << "40.0%" << false << 0.4;
        // An unreadable percentage becomes 0. It is not replaced by the 90 that score and total
        // would give; only a missing one is computed.
        QTest::newRow("a percentage that is not a number") << parsed(R"({"score":9,"total_questions":10,"percentage":"high"})") << qint64(9) << qint64(10) << "0.0%" << false << 0.9;
        // 12 of 10 gives 120.0%, which is shown as it is, while the fill is held at 1.0.
        QTest::newRow("score above total fills the bar") << parsed(R"({"score":12,"total_questions":10})") << qint64(12) << qint64(10) << "120.0%" << true << 1.0;
    }
    void scoreFigures()
    {
        QFETCH(Json, result);
        QFETCH(qint64, score);
        QFETCH(qint64, total);
        QFETCH(QString, percent);
        QFETCH(bool, passed);
        QFETCH(double, fill);
        const ScoreFigures f = onlineTests::scoreFigures(result);
        QCOMPARE(f.score, score);
        QCOMPARE(f.total, total);
        QCOMPARE(percentOneDecimal(f.percentage), percent);
        QCOMPARE(f.passed, passed);
        // An absolute tolerance also works for the rows that expect 0, where a relative comparison
        // would accept nothing but an exact zero.
        QVERIFY(qAbs(f.fill - fill) < 1e-9);
    }

    void wrongAnswersSkipWhatIsNotARecord()
    {
        // Only the two objects are kept from the mixed list; "x" and 3 are left out. A text in
        // place of the list gives no wrong answers at all.
        const ScoreFigures f = onlineTests::scoreFigures(parsed(R"({"wrong_answers":[{"question":"Q"},"x",3,{"question":"R"}]})"));
        QCOMPARE(f.wrongAnswers.size(), size_t(2));
        QVERIFY(onlineTests::scoreFigures(parsed(R"({"wrong_answers":"none"})")).wrongAnswers.empty());
    }

    void resultsOrder_data()
    {
        QTest::addColumn<Json>("results");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("highest first") << parsed(R"([{"student_name":"a","score":3},{"student_name":"b","score":9},{"student_name":"c","score":5}])")
                                       << QStringList{"b", "c", "a"};
        QTest::newRow("7.5 and missing count as 0, ties keep order")
            << parsed(R"([{"student_name":"a","score":7.5},{"student_name":"b","score":"2"},{"student_name":"c"},{"student_name":"d","score":1}])")
            << QStringList{"b", "d", "a", "c"};
    }
    void resultsOrder()
    {
        QFETCH(Json, results);
        QFETCH(QStringList, names);
        std::vector<Json> list(results.begin(), results.end());
        QStringList got;
        for (const Json &r : onlineTests::resultsOrder(list))
            got << json::text(json::find(r, "student_name"));
        QCOMPARE(got, names);
    }

    void resultSubtitle_data()
    {
        QTest::addColumn<Json>("result");
        QTest::addColumn<QString>("subtitle");
        // A section of spaces counts as missing, and its separator goes with it, so no stray " - "
        // is left behind. The date, where there is one, is shown as stored.
        QTest::newRow("class, blank section, no date") << parsed(R"({"class_name":"Class 5","section":"  "})") << "Class 5";
        QTest::newRow("all parts") << parsed(R"({"class_name":"Class 5","section":"A","submitted_at":"2025-03-04 10:00"})") << "Class 5 - A - 2025-03-04 10:00";
        QTest::newRow("only the date") << parsed(R"({"submitted_at":"2025-03-04"})") << "2025-03-04";
    }
    void resultSubtitle()
    {
        QFETCH(Json, result);
        QFETCH(QString, subtitle);
        QCOMPARE(onlineTests::resultSubtitle(result), subtitle);
    }

    void optionLook_data()
    {
        QTest::addColumn<QString>("letter");
        QTest::addColumn<std::optional<QString>>("selected");
        QTest::addColumn<std::optional<QString>>("correct");
        QTest::addColumn<bool>("review");
        QTest::addColumn<int>("look");
        // Wraps the letter in the column's exact type. Streamed bare, it would be stored as a
        // QString and the row would not fit its column.
        const auto s = [](const char *t) { return std::optional<QString>(QString::fromLatin1(t)); };
        const std::optional<QString> none;
        QTest::newRow("attempt: chosen is selected") << "C" << s("C") << none << false << int(OptionLook::selected);
        QTest::newRow("attempt: another is neutral") << "A" << s("C") << none << false << int(OptionLook::neutral);
        // Outside a review the correct letter has no effect, even when it is present: D stays
        // neutral, and in the next row the wrong choice B is merely selected.
        QTest::newRow("attempt: a key that slipped through is not shown") << "D" << s("B") << s("D") << false << int(OptionLook::neutral);
        QTest::newRow("attempt: a wrong choice is only selected") << "B" << s("B") << s("D") << false << int(OptionLook::selected);
        QTest::newRow("review: chosen and wrong") << "B" << s("B") << s("D") << true << int(OptionLook::wrong);
        QTest::newRow("review: the correct one") << "D" << s("B") << s("D") << true << int(OptionLook::correct);
        // In a review the correct option looks correct whether it was chosen, passed over or left
        // unanswered. Only a chosen option that is not correct looks wrong.
        QTest::newRow("review: chosen and correct") << "D" << s("D") << s("D") << true << int(OptionLook::correct);
        QTest::newRow("review: unanswered, correct") << "D" << none << s("D") << true << int(OptionLook::correct);
        QTest::newRow("review: unanswered, other") << "A" << none << s("D") << true << int(OptionLook::neutral);
        // The choice "b" does not match option B. B looks correct solely because it equals the
        // correct letter.
        QTest::newRow("review: letters compare exactly") << "B" << s("b") << s("B") << true << int(OptionLook::correct);
        QTest::newRow("review: lower-case choice is not B") << "A" << s("b") << s("B") << true << int(OptionLook::neutral);
    }
    void optionLook()
    {
        QFETCH(QString, letter);
        QFETCH(std::optional<QString>, selected);
        QFETCH(std::optional<QString>, correct);
        QFETCH(bool, review);
        QFETCH(int, look);
        // The look travels through the table as an int, so the result is cast to int as well
        // before the compare.
        QCOMPARE(int(optionState(letter, selected, correct, review).look()), look);
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code is included
// below, after the class is complete.
QTEST_MAIN(OnlineTestRulesTest)
#include "test_online_test_rules.moc"
