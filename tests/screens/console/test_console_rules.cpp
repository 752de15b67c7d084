// The console's rules as tables: the counts of a school, when a school counts as disabled, the
// waiting requests of the badge, the reply shapes of the dashboard and the requests, the
// request card's section, status label and colour, the "—" rows, the questions' texts, and what
// a school's detail sheet shows: the OWNER mark, the van cards, the CLEAR answer and the phone rule.
#include "screens/console/console_rules.h"
#include "services/api_errors.h"
#include "services/super_admin_api.h"

#include <QtTest>

using namespace qb;
using namespace qb::console;
using qb::Json;

namespace {

// Takes UTF-8 JSON text, so the tables and the one-off checks can spell a server record exactly as
// it would arrive, with its types (12, "12", null) intact.
Json parsed(const char *text)
{
    return Json::parse(text);
}

// Adds one entry per item in list order, even for an item that lacks the key, so comparing the
// result with an expected list checks the number and order of the records as well as their names.
QStringList namesOf(const JsonList &list, const char *key)
{
    QStringList out;
    for (const Json &item : list)
        out << json::text(json::find(item, key));
    return out;
}

} // namespace

// Qt Test finds the private slots through the meta-object and, for a slot with a matching _data
// partner, runs the partner first and then the slot once per row. Slots without a partner, such as
// totals, run once. A column's name and type must agree with the QFETCH that reads it, or the run
// stops on an assertion.
class TestConsoleRules : public QObject
{
    Q_OBJECT

private slots:
    // Numbers may come as JSON numbers or as text, and whatever can't be read counts as 0 instead
    // of failing. The expected values are wrapped in qint64 because a row checks the streamed type
    // against its column, and a plain int would not match.
    void intValue_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("integer") << R"({"v": 12})" << qint64(12);
        QTest::newRow("text with spaces") << R"({"v": " 12 "})" << qint64(12);
        QTest::newRow("letters") << R"({"v": "abc"})" << qint64(0);
        QTest::newRow("fraction cut") << R"({"v": 3.7})" << qint64(3);
        // This row tells truncation from rounding down: cutting -3.7 gives -3, while a floor would
        // give -4.
        QTest::newRow("negative fraction cut toward zero") << R"({"v": -3.7})" << qint64(-3);
        // Text follows a stricter rule than numbers. The number 3.7 is cut to 3, but the text
        // "3.7" is not a whole number and so gives 0.
        QTest::newRow("fraction as text") << R"({"v": "3.7"})" << qint64(0);
        QTest::newRow("missing") << R"({})" << qint64(0);
        QTest::newRow("null") << R"({"v": null})" << qint64(0);
        // A boolean is not a count, so true must not turn into 1.
        QTest::newRow("true") << R"({"v": true})" << qint64(0);
    }
    void intValue()
    {
        QFETCH(QString, value);
        QFETCH(qint64, expected);
        const Json record = Json::parse(value.toStdString());
        // The console:: prefix is needed: inside the class, the plain name intValue finds this
        // slot and hides the function under test.
        QCOMPARE(console::intValue(json::find(record, "v")), expected);
    }

    // Sums follow the same reading of numbers as intValue: admins are 12 + 0 + 0 = 12 and students
    // 3 + 40 + 0 = 43. The empty third record adds nothing to either sum but still counts as a
    // school.
    void totals()
    {
        const JsonList schools = {parsed(R"({"admin_count": " 12 ", "student_count": 3.7, "class_count": 9})"),
                                  parsed(R"({"admin_count": "abc", "student_count": "40"})"), parsed(R"({})")};
        const Totals totals = totalsOf(schools);
        QCOMPARE(totals.schools, qint64(3));
        QCOMPARE(totals.admins, qint64(12));
        QCOMPARE(totals.students, qint64(43));
        // The two widths sit on either side of the breakpoint: 599 still gives one column, and 600
        // is the first to give three.
        QCOMPARE(totalsColumns(599), 1);
        QCOMPARE(totalsColumns(600), 3);
    }

    // Three separate signs can disable a school: is_disabled, disabled, or the status text. One of
    // them is enough, and the flags must be real booleans.
    void disabledRule_data()
    {
        QTest::addColumn<QString>("school");
        QTest::addColumn<bool>("disabled");
        QTest::newRow("is_disabled true") << R"({"is_disabled": true})" << true;
        // An active status does not cancel a flag, so the two are not weighed against each other.
        QTest::newRow("disabled true, status active") << R"({"disabled": true, "status": "active"})" << true;
        QTest::newRow("status disabled") << R"({"status": "disabled"})" << true;
        // The status is matched with its exact case, so a capital letter leaves the school
        // enabled.
        QTest::newRow("status Disabled (capital)") << R"({"status": "Disabled"})" << false;
        QTest::newRow("is_disabled 1 (not true)") << R"({"is_disabled": 1})" << false;
        QTest::newRow("is_disabled text true") << R"({"is_disabled": "true"})" << false;
        QTest::newRow("nothing") << R"({"status": "active", "is_disabled": false})" << false;
    }
    void disabledRule()
    {
        QFETCH(QString, school);
        QFETCH(bool, disabled);
        QCOMPARE(isSchoolDisabled(Json::parse(school.toStdString())), disabled);
    }

    // The badge counts exact matches of "pending" with no trimming or case folding. A record
    // without a status is not counted, although its card is labelled Pending in the requestCard
    // table.
    void pendingBadge_data()
    {
        QTest::addColumn<QString>("requests");
        QTest::addColumn<int>("count");
        QTest::newRow("none") << "[]" << 0;
        QTest::newRow("exactly pending") << R"([{"status":"pending"},{"status":"pending"},{"status":"approved"}])" << 2;
        QTest::newRow("capital P, spaces, missing") << R"([{"status":"Pending"},{"status":" pending"},{}])" << 0;
    }
    void pendingBadge()
    {
        QFETCH(QString, requests);
        QFETCH(int, count);
        const Json list = Json::parse(requests.toStdString());
        // The parsed array is copied element by element into a JsonList, the type pendingCount
        // works on.
        QCOMPARE(pendingCount(JsonList(list.begin(), list.end())), count);
    }

    // The rows cover where the list may sit: inside data when success is true, otherwise at the
    // top level. A missing list can mean either an empty dashboard or a refused reply, depending
    // on the shape around it.
    void dashboardShape_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("names"); // "error" when the reply is refused
        QTest::newRow("success with data") << R"({"success":true,"data":{"schools":[{"name":"A"},{"name":"B"}]}})"
                                           << QStringList{"A", "B"};
        QTest::newRow("without success, top level") << R"({"schools":[{"name":"C"}]})" << QStringList{"C"};
        // A data object without schools does not end the search; the list at the top level is used
        // next, which gives D.
        QTest::newRow("data lacks schools: top level") << R"({"success":true,"data":{"total":1},"schools":[{"name":"D"}]})"
                                                       << QStringList{"D"};
        // Here data is present but no list exists anywhere, which reads as no schools. With
        // success true and no data at all, the last row expects a refusal instead.
        QTest::newRow("neither: empty") << R"({"success":true,"data":{"total":0}})" << QStringList{};
        // Both places hold a list, so the row shows which one wins: without success true, data is
        // passed over and the answer is E, not X.
        QTest::newRow("success false reads the body") << R"({"success":false,"data":{"schools":[{"name":"X"}]},"schools":[{"name":"E"}]})"
                                                      << QStringList{"E"};
        QTest::newRow("schools not a list") << R"({"schools":{"name":"F"}})" << QStringList{"error"};
        QTest::newRow("array at the top level") << R"([{"name":"G"}])" << QStringList{"error"};
        QTest::newRow("success without data") << R"({"success":true})" << QStringList{"error"};
    }
    // Both outcomes are checked against the same column. If a reply marked "error" is accepted,
    // the names differ from "error" and the row fails; if a good reply is refused, the catch block
    // compares "error" with the real names and fails too.
    void dashboardShape()
    {
        QFETCH(QString, body);
        QFETCH(QStringList, names);
        try {
            QCOMPARE(namesOf(SuperAdminApi::schoolsOf(Json::parse(body.toStdString())), "name"), names);
        } catch (const SchoolApiException &e) {
            QCOMPARE(QStringList{"error"}, names);
            // A refusal must also carry a message with this prefix; the message is printed when
            // the check fails.
            QVERIFY2(e.message.startsWith(QStringLiteral("Error: ")), qPrintable(e.message));
        }
    }

    // Requests are read more leniently than schools: a list under an unexpected key, or a requests
    // value that is not a list, gives an empty result. A bare array is still refused.
    void requestsShape_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("success with a list") << R"({"success":true,"data":[{"school_name":"A"}]})" << QStringList{"A"};
        QTest::newRow("data object with requests") << R"({"success":true,"data":{"requests":[{"school_name":"B"}]}})"
                                                   << QStringList{"B"};
        QTest::newRow("top-level requests") << R"({"requests":[{"school_name":"C"}]})" << QStringList{"C"};
        // Without success, data itself may be the list, so the top level is searched for both
        // requests and data.
        QTest::newRow("top-level data list") << R"({"data":[{"school_name":"D"}]})" << QStringList{"D"};
        QTest::newRow("data object, other key: empty") << R"({"success":true,"data":{"items":[{"school_name":"E"}]}})"
                                                       << QStringList{};
        // The dashboard refuses the same mistake under schools, so the two readers can't share one
        // rule for a value of the wrong type.
        QTest::newRow("requests not a list: empty") << R"({"requests":{"school_name":"F"}})" << QStringList{};
        QTest::newRow("array at the top level: refused") << R"([{"school_name":"G"}])" << QStringList{"error"};
    }
    void requestsShape()
    {
        QFETCH(QString, body);
        QFETCH(QStringList, names);
        try {
            QCOMPARE(namesOf(SuperAdminApi::requestsOf(Json::parse(body.toStdString())), "school_name"), names);
        } catch (const SchoolApiException &e) {
            QCOMPARE(QStringList{"error"}, names);
            QVERIFY2(e.message.startsWith(QStringLiteral("Error: ")), qPrintable(e.message));
        }
    }

    // The section and the label are separate decisions. The section needs the exact word
    // "pending", while the label falls back to Pending for a status it doesn't know, so a card can
    // stand among the previous requests and still read Pending.
    void requestCard_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<bool>("pendingSection");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("pending") << R"({"status":"pending"})" << true << "Pending" << Palette::warning.light;
        QTest::newRow("approved") << R"({"status":"approved"})" << false << "Approved" << Palette::success.light;
        QTest::newRow("rejected") << R"({"status":"rejected"})" << false << "Rejected" << Palette::error.light;
        QTest::newRow("no status: previous, labelled Pending") << R"({})" << false << "Pending" << Palette::warning.light;
        QTest::newRow("capital Pending: previous") << R"({"status":"Pending"})" << false << "Pending" << Palette::warning.light;
        // An unknown word is not shown to the user; the card takes the fallback label and the
        // warning colour.
        QTest::newRow("other word") << R"({"status":"on hold"})" << false << "Pending" << Palette::warning.light;
    }
    void requestCard()
    {
        QFETCH(QString, request);
        QFETCH(bool, pendingSection);
        QFETCH(QString, label);
        QFETCH(QRgb, colour);
        const Json record = Json::parse(request.toStdString());
        QCOMPARE(isPending(record), pendingSection);
        const StatusLabel status = statusLabel(record);
        QCOMPARE(status.text, label);
        // The light variant alone is compared, so a change to another variant of the palette
        // colour would not be noticed here.
        QCOMPARE(status.color.light, colour);
    }

    // The dash stands for a missing or null value. An empty text is a value in its own right and
    // is shown as it is.
    void infoRows_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("text");
        QTest::newRow("missing") << R"({})" << "—";
        QTest::newRow("null") << R"({"v":null})" << "—";
        QTest::newRow("empty text stays empty") << R"({"v":""})" << "";
        // The number is larger than 32 bits can hold, so this row catches a conversion that would
        // overflow or switch to exponent form.
        QTest::newRow("number") << R"({"v":9876543210})" << "9876543210";
        QTest::newRow("text") << R"({"v":"Anita"})" << "Anita";
    }
    void infoRows()
    {
        QFETCH(QString, record);
        QFETCH(QString, text);
        const Json value = Json::parse(record.toStdString());
        QCOMPARE(infoText(json::find(value, "v")), text);
    }

    // One table serves both question builders: toggle true sends the record to toggleQuestion,
    // false to rejectQuestion. They read different keys, name and school_name.
    void questions_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("toggle");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("ok");
        QTest::newRow("disable") << R"({"name":"Greenfield"})" << true << "Disable School?"
                                 << "Disabling \"Greenfield\" will immediately log out all active users and prevent future logins."
                                 << "Disable";
        // The toggle question offers the opposite of the present state, so a disabled school is
        // asked about enabling.
        QTest::newRow("enable") << R"({"name":"Riverside","is_disabled":true})" << true << "Enable School?"
                                << "Re-enabling \"Riverside\" will allow all users to log in again." << "Enable";
        QTest::newRow("reject") << R"({"school_name":"Sunrise"})" << false << "Reject Request"
                                << "Reject registration request from \"Sunrise\"?" << "Reject";
        // A name made of spaces counts as blank, and the quoted name is replaced as a whole by the
        // words "this school", without quotes.
        QTest::newRow("disable without a name") << R"({"name":"  "})" << true << "Disable School?"
                                                << "Disabling this school will immediately log out all active users and prevent future logins."
                                                << "Disable";
        // The reject question has its own fallback: the word School is put inside the quotes, for
        // an empty name as well as a missing one.
        QTest::newRow("reject with an empty name") << R"({"school_name":""})" << false << "Reject Request"
                                                   << "Reject registration request from \"School\"?" << "Reject";
        QTest::newRow("reject without a name") << R"({})" << false << "Reject Request"
                                               << "Reject registration request from \"School\"?" << "Reject";
    }
    void questions()
    {
        QFETCH(QString, record);
        QFETCH(bool, toggle);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QString, ok);
        const Json value = Json::parse(record.toStdString());
        const Question question = toggle ? toggleQuestion(value) : rejectQuestion(value);
        QCOMPARE(question.title, title);
        QCOMPARE(question.text, text);
        QCOMPARE(question.okLabel, ok);
    }

    void cardTexts()
    {
        QCOMPARE(schoolName(parsed(R"({})")), QStringLiteral("Unnamed School"));
        // The card prints counts as they were sent and does not pass them through intValue: 120.0
        // keeps its decimal, where the totals would count 120. A text count appears without its
        // JSON quotes.
        QCOMPARE(schoolCounts(parsed(R"({"admin_count":"2","student_count":120.0,"class_count":8})")),
                 QStringLiteral("Admins: 2 • Students: 120.0 • Classes: 8"));
        QCOMPARE(schoolCounts(parsed(R"({})")), QStringLiteral("Admins: 0 • Students: 0 • Classes: 0"));
    }

    // The OWNER mark: the same value and the same JSON type.
    void ownerMark_data()
    {
        QTest::addColumn<QString>("admin");
        QTest::addColumn<QString>("details");
        QTest::addColumn<bool>("owner");
        QTest::newRow("number and number") << R"({"id":7})" << R"({"owner_admin_id":7})" << true;
        QTest::newRow("number and text") << R"({"id":7})" << R"({"owner_admin_id":"7"})" << false;
        QTest::newRow("text and text") << R"({"id":"a7"})" << R"({"owner_admin_id":"a7"})" << true;
        QTest::newRow("text and number") << R"({"id":"7"})" << R"({"owner_admin_id":7})" << false;
        QTest::newRow("other number") << R"({"id":8})" << R"({"owner_admin_id":7})" << false;
        QTest::newRow("no owner named") << R"({"id":7})" << R"({})" << false;
        QTest::newRow("no id") << R"({})" << R"({"owner_admin_id":7})" << false;
        // Two nulls agree in value and type, so a plain comparison would mark this admin as owner;
        // null has to be ruled out separately.
        QTest::newRow("both null") << R"({"id":null})" << R"({"owner_admin_id":null})" << false;
        // Details can be null as a whole, so the check must cope with a record that is not an
        // object.
        QTest::newRow("details null") << R"({"id":7})" << R"(null)" << false;
    }
    void ownerMark()
    {
        QFETCH(QString, admin);
        QFETCH(QString, details);
        QFETCH(bool, owner);
        QCOMPARE(isOwner(Json::parse(admin.toStdString()), Json::parse(details.toStdString())), owner);
    }

    // A van card's title, detail line and link, with missing and blank keys.
    void vanCard_data()
    {
        QTest::addColumn<QString>("van");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("link");
        // The two raw strings are joined into one JSON text. Route name and link lose their outer
        // spaces, but the end time keeps its leading one, hence the double space after "Ended".
        QTest::newRow("everything") << R"({"plate_number":"RJ 14 PA 2231","route_name":" Route 1 ","last_route_url":" https://m.example/r/1 ",)"
                                       R"("last_route_points":148,"last_route_ended_at":" 2025-03-14 08:05"})"
                                    << "RJ 14 PA 2231" << "Route 1 | 148 route points | Ended  2025-03-14 08:05"
                                    << "https://m.example/r/1";
        // The title falls back to "Van" and the point count to 0, while route and end time are
        // left out together with their separators.
        QTest::newRow("nothing") << R"({})" << "Van" << "0 route points" << "";
        QTest::newRow("blank route, blank link") << R"({"route_name":"   ","last_route_url":"   "})" << "Van" << "0 route points" << "";
        QTest::newRow("null keys") << R"({"plate_number":null,"route_name":null,"last_route_url":null,"last_route_points":null,)"
                                   R"("last_route_ended_at":null})"
                                   << "Van" << "0 route points" << "";
        // A blank end time drops the whole "Ended" part, so no label is left without a time. The
        // point count may come as text.
        QTest::newRow("blank end left out") << R"({"plate_number":"MH 12","last_route_points":"9","last_route_ended_at":"  "})"
                                            << "MH 12" << "9 route points" << "";
        QTest::newRow("numeric plate") << R"({"plate_number":4521,"last_route_url":"https://m.example/r/2"})" << "4521"
                                       << "0 route points" << "https://m.example/r/2";
    }
    void vanCard()
    {
        QFETCH(QString, van);
        QFETCH(QString, title);
        QFETCH(QString, detail);
        QFETCH(QString, link);
        const VanLine line = vanLine(Json::parse(van.toStdString()));
        QCOMPARE(line.title, title);
        QCOMPARE(line.detail, detail);
        QCOMPARE(line.link, link);
    }

    // Outer white space, tabs included, is forgiven; the word itself must match exactly, in
    // capitals and with nothing added.
    void clearConfirmation_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("CLEAR") << "CLEAR" << true;
        QTest::newRow("spaces around") << "  CLEAR \t" << true;
        QTest::newRow("lower case") << "clear" << false;
        QTest::newRow("full stop") << "CLEAR." << false;
        QTest::newRow("space inside") << "CLE AR" << false;
        QTest::newRow("empty") << "" << false;
    }
    void clearConfirmation()
    {
        QFETCH(QString, typed);
        QFETCH(bool, confirmed);
        QCOMPARE(isClearConfirmed(typed), confirmed);
    }

    // The phone field keeps digits only, ten at most; the form takes an empty phone or exactly
    // ten ASCII digits once trimmed.
    void phoneRule_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("ten digits") << "9876543210" << "9876543210" << true;
        QTest::newRow("empty") << "" << "" << true;
        QTest::newRow("only spaces") << "   " << "" << true;
        QTest::newRow("nine digits") << "987654321" << "987654321" << false;
        // Both functions get the raw text. The field would keep the first ten digits, but
        // acceptance judges what was typed, and eleven digits are too many.
        QTest::newRow("eleven digits") << "98765432101" << "9876543210" << false;
        QTest::newRow("dashes and letters") << "98-76 54a321 0" << "9876543210" << false;
        QTest::newRow("ten digits with spaces around") << " 9876543210 " << "9876543210" << true;
        // Dropping the plus leaves twelve digits, and the first ten are kept. The prefix 91
        // therefore stays and the last two digits are lost, which gives 9198765432.
        QTest::newRow("plus sign") << "+919876543210" << "9198765432" << false;
        // These are digits to Unicode, and QChar::isDigit would let them through, so the filter
        // has to test for 0 to 9 itself.
        QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("٩٨٧٦٥٤٣٢١٠") << "" << false;
    }
    void phoneRule()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(bool, accepted);
        QCOMPARE(phoneDigits(typed), kept);
        QCOMPARE(isPhoneAccepted(typed), accepted);
    }

    // Name, e-mail and password must hold something; spaces count.
    void adminFormFilled_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("filled");
        QTest::newRow("all three") << "Asha" << "a@g.example" << "pw" << true;
        // The check looks for emptiness without trimming, unlike the blank names in the question
        // texts.
        QTest::newRow("spaces count") << " " << " " << " " << true;
        QTest::newRow("no name") << "" << "a@g.example" << "pw" << false;
        QTest::newRow("no e-mail") << "Asha" << "" << "pw" << false;
        QTest::newRow("no password") << "Asha" << "a@g.example" << "" << false;
    }
    void adminFormFilled()
    {
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(bool, filled);
        // Qualified for the same reason as intValue: the slot of the same name would otherwise
        // hide the function.
        QCOMPARE(console::adminFormFilled(name, email, password), filled);
    }

    void detailNames()
    {
        QCOMPARE(detailName(parsed(R"({"name":"Greenfield"})"), QStringLiteral("Listed")), QStringLiteral("Greenfield"));
        QCOMPARE(detailName(parsed(R"({})"), QStringLiteral("Listed")), QStringLiteral("Listed"));
        // A default Json is null, which stands for details that hold no record; the name from the
        // list is then used.
        QCOMPARE(detailName(Json(), QStringLiteral("Listed")), QStringLiteral("Listed"));
        QCOMPARE(clearQuestionText(QStringLiteral("Greenfield")),
                 QStringLiteral("This will remove students, classes, non-admin users, fees, attendance, homework, study material, "
                                "transport and other school records for Greenfield."));
        // An object where a list belongs gives an empty list, so the sheet can loop over the
        // result without checking its type.
        QVERIFY(detailList(parsed(R"({"admins":{"id":1}})"), "admins").empty());
        // Elements are not filtered: the number 1 stays beside the empty object, so code that
        // reads the list must accept items that are not objects.
        QCOMPARE(detailList(parsed(R"({"vans":[{},1]})"), "vans").size(), size_t(2));
    }
};

QTEST_APPLESS_MAIN(TestConsoleRules)
#include "test_console_rules.moc"
