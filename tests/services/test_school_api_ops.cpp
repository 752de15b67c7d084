// Rules of single backend operations beyond the shared envelope: how replies are read,
// which variants of a request go out, argument checks before sending, and the class and
// student composites.

#include "services/api_config.h"
#include "services/school_api_service.h"
#include "support/api_outcome.h"
#include "support/environment.h"
#include "support/loopback_backend.h"
#include "support/multipart_reader.h"

#include <QTemporaryDir>
#include <QTimer>

using namespace qb;
using namespace qb::test;

namespace {

const QString kToken = QStringLiteral("tok");

// The parse result is dereferenced without a check, so pass it only text that is valid JSON.
Json J(const char *text)
{
    return *parseJson(QByteArray(text));
}

QString show(const Json &value)
{
    return QString::fromStdString(dumpJson(value));
}

// A list is wrapped as a JSON array and goes through the Json overload, so list rows and single
// objects are printed by the same rules.
QString show(const JsonList &rows)
{
    return show(Json(rows));
}

// An empty optional reads "none", which keeps "no value" apart from a JSON value in the expected
// column. The birthday card rows depend on it.
QString show(const std::optional<Json> &value)
{
    return value ? show(*value) : QStringLiteral("none");
}

// The separator makes the entries visible, as in General|OBC|3. An empty list gives an empty
// string.
QString show(const QStringList &texts)
{
    return texts.join(QLatin1Char('|'));
}

QString show(int n)
{
    return QString::number(n);
}

// Awaits the result and turns it to text with the show overload for T, so that operations of
// different return types fit the single Call signature. The show overloads have to stay above this
// template: for a type such as int, a call inside a template finds only overloads declared before
// it.
template <typename T>
QCoro::Task<QString> shown(QCoro::Task<T> task)
{
    T value = co_await std::move(task);
    co_return show(value);
}

// Covers operations that return nothing. For such a task this non-template overload is preferred
// to the template above, which could not hold a void value.
QCoro::Task<QString> shown(QCoro::Task<> task)
{
    co_await std::move(task);
    co_return QStringLiteral("done");
}

using Call = std::function<QCoro::Task<QString>(SchoolApiService &)>;
// Wraps an expression on a service named a into a Call; nothing is sent until run() invokes it.
// Commas are fine as long as they stand inside the operation's own parentheses. The lambda
// captures nothing, so a row may use literals, kToken and static functions such as photo(), but no
// local variables.
#define CALL(expr) [](SchoolApiService &a) { return shown(expr); }

struct Case
{
    Call call;
};

} // namespace

// The macro specialises a Qt template of the global namespace, so it cannot move into the unnamed
// namespace above. It lets a Case be stored in a test data row and fetched again.
Q_DECLARE_METATYPE(Case)

class SchoolApiOpsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<LoopbackBackend> backend;
    QTemporaryDir dir;

    // Runs one operation on a fresh service and folds both endings into one string, so a row needs
    // one expected column. Success gives the shown result; failure gives "!kind:text", for example
    // "!school:Unable to save data". The text is dereferenced only after ok(). The service is a
    // local, so the task has to be finished by the time outcomeOf returns.
    QString run(const Call &call)
    {
        SchoolApiService api(RequestFunnel::makeClient());
        std::optional<QString> text;
        const ApiOutcome outcome = outcomeOf(call(api), &text);
        return outcome.ok() ? *text : QLatin1Char('!') + outcome.kind + QLatin1Char(':') + outcome.text;
    }

private slots:
    // Qt Test calls this before every test function and again before every data row, so each row
    // starts with a new backend whose request count is zero. Checks on count() and requests() rely
    // on that.
    void init()
    {
        backend = std::make_unique<LoopbackBackend>();
        backend->useAsApi();
    }
    void cleanup()
    {
        // The override is cleared before the backend is destroyed, so the configuration does not
        // outlive the server a row was using.
        ApiConfig::setOverride({}, {});
        backend.reset();
    }

    // ---- How successful replies are read ------------------------------------------------

    void replyReading_data()
    {
        QTest::addColumn<Case>("c");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("expected"); // shown result, or "!kind:text"

        // The conversions matter: Qt Test stores a bare char pointer as a QString, which would not
        // match the QByteArray column. The values must also follow the order of the addColumn
        // calls.
        const auto row = [](const char *name, Call call, const char *reply, const QString &expected) {
            QTest::newRow(name) << Case{std::move(call)} << QByteArray(reply) << expected;
        };
        // Counts become whole numbers: 7.9 is cut to 7 and -2 stays. Text counts when it holds a
        // whole number, so "3" gives 3 but "1.5" and "" give 0. Null and true give 0 too, and no
        // key is dropped.
        row("unread counts by number and text", CALL(a.getUnreadNotificationSummary(kToken)),
            R"({"success":true,"data":{"leave":"3","homework":2.0,"fees":7.9,"a":null,"b":true,"c":"1.5","d":"","e":-2}})",
            R"({"leave":3,"homework":2,"fees":7,"a":0,"b":0,"c":0,"d":0,"e":-2})");
        // With no data member the whole envelope is taken as the counts, so "success": true turns
        // up as 0 by the same rule for booleans.
        row("unread counts without data", CALL(a.getUnreadNotificationSummary(kToken)), R"({"success":true,"leave":1})",
            R"({"success":0,"leave":1})");
        row("birthday card", CALL(a.getTodayBirthdayCard(kToken)), R"({"success":true,"data":{"name":"Asha","age":9}})",
            R"({"name":"Asha","age":9})");
        row("no birthday card: data null", CALL(a.getTodayBirthdayCard(kToken)), R"({"success":true,"data":null})", "none");
        // A list is not taken as a card, even when it holds an object that looks like one.
        row("no birthday card: data a list", CALL(a.getTodayBirthdayCard(kToken)), R"({"success":true,"data":[{"name":"x"}]})", "none");
        // The rows sit one level deeper here, in data.records. Entries that are not objects, such
        // as the 2, are dropped.
        row("attendance records of a month", CALL(a.getAttendance(kToken)),
            R"({"success":true,"data":{"records":[{"day":1},2,{"day":2}],"summary":{}}})", R"([{"day":1},{"day":2}])");
        // Without "success" the nested records are not looked at. What is left is an object where
        // a list is wanted, hence the format error.
        row("attendance records need success, else no list", CALL(a.getAttendance(kToken)), R"({"data":{"records":[{"day":1}]}})",
            "!format:The server's reply is not a list.");
        row("attendance list wins", CALL(a.getAttendance(kToken)), R"({"success":true,"data":[{"day":5}]})", R"([{"day":5}])");
        row("social categories", CALL(a.getSocialCategories(kToken)), R"({"success":true,"data":["General","OBC",3]})", "General|OBC|3");
        // A well-formed reply of the wrong shape gives an empty list, while the empty body in the
        // next row is an error. The number 3 in the row above comes out as the text "3".
        row("social categories not a list", CALL(a.getSocialCategories(kToken)), R"({"success":true,"data":{"a":"General"}})", "");
        row("social categories: empty reply", CALL(a.getSocialCategories(kToken)), "",
            "!format:Unexpected reply from the server: no categories object");
        // A count given as text is accepted, and it wins over the number of ids sent.
        row("deleted count from reply", CALL(a.deleteAdminClasses(kToken, QList<qint64>({4, 4, 9}))),
            R"({"success":true,"data":{"deleted_count":"5"}})", "5");
        // With no count in the reply, the result is the number of different ids asked for: 4, 4, 9
        // gives 2, not 3.
        row("deleted count missing", CALL(a.deleteAdminClasses(kToken, QList<qint64>({4, 4, 9}))), R"({"success":true})", "2");
        row("deleted count not whole", CALL(a.deleteAdminClasses(kToken, QList<qint64>({4, 4, 9}))),
            R"({"success":true,"data":{"deleted_count":2.0}})", "2");
        // The inner page object is split into its rows and a meta object. The row "x" is dropped
        // because it is no object, while current_page keeps the type it came in, here the text
        // "2".
        row("payroll page", CALL(a.getPayrollBatchesPaginated(kToken, 1, QString(), QString())),
            R"({"success":true,"data":{"data":[{"id":1},"x"],"current_page":"2","last_page":5,"total":41}})",
            R"({"data":[{"id":1}],"meta":{"current_page":"2","last_page":5,"total":41}})");
        // Null and missing counters are both filled in: current_page 1, last_page 1 and total 0.
        row("payroll page without counts", CALL(a.getPayrollBatchesPaginated(kToken, 1, QString(), QString())),
            R"({"success":true,"data":{"data":[],"current_page":null}})", R"({"data":[],"meta":{"current_page":1,"last_page":1,"total":0}})");
        // A plain list is not read as a page: its row is not carried over, and meta stays empty
        // instead of getting the defaults of the row above.
        row("payroll plain list is an empty page", CALL(a.getPayrollBatchesPaginated(kToken, 1, QString(), QString())),
            R"({"success":true,"data":[{"id":1}]})", R"({"data":[],"meta":{}})");
        // Unlike payroll, assets are read from a page and from a plain list alike. This page names
        // no last_page, and its rows come out once.
        row("assets page", CALL(a.getAssets(kToken)), R"({"data":{"data":[{"id":1},{"id":2}],"total":2}})", R"([{"id":1},{"id":2}])");
        row("assets plain list", CALL(a.getAssets(kToken)), R"({"success":true,"data":[{"id":3},[]]})", R"([{"id":3}])");
        row("alumni page", CALL(a.getAlumni(kToken, QString())), R"({"success":true,"data":{"data":[{"id":4}]}})", R"([{"id":4}])");
        // The number keeps its decimal form: 1200.0 is not rewritten as 1200.
        row("analytics object", CALL(a.getFeeAnalytics(kToken)), R"({"success":true,"data":{"collected":1200.0}})", R"({"collected":1200.0})");
        // A missing data member makes the whole envelope the report. The next row shows the
        // difference when data is there but holds a list: that is an error, with no falling back
        // to the envelope.
        row("analytics without data", CALL(a.getAcademicAnalytics(kToken)), R"({"success":true,"average":71})",
            R"({"success":true,"average":71})");
        row("analytics list is malformed", CALL(a.getAttendanceAnalytics(kToken)), R"({"success":true,"data":[{"day":1}]})",
            "!format:Unexpected reply from the server: the report is not an object");
        row("report on an empty reply is malformed", CALL(a.getAttendanceReport(kToken, QStringLiteral("7"), QStringLiteral("2024-06"))), "",
            "!format:Unexpected reply from the server: the report is not an object");
        row("defaulters null", CALL(a.getFeeDefaultersReport(kToken)), R"({"success":true,"data":null})", "[]");
        row("defaulters list", CALL(a.getFeeDefaultersReport(kToken)), R"({"success":true,"data":[{"student":"A"}]})", R"([{"student":"A"}])");
        // One bad entry fails the whole report. This is stricter than the asset and attendance
        // lists, which drop such entries and keep the rest.
        row("defaulter not an object", CALL(a.getFeeDefaultersReport(kToken)), R"({"success":true,"data":[{"student":"A"},3]})",
            "!format:Unexpected reply from the server: a defaulter is not an object");
        row("defaulters object", CALL(a.getFeeDefaultersReport(kToken)), R"({"success":true,"data":{"rows":[]}})",
            "!format:Unexpected reply from the server: the defaulters are not a list");
        // The first row of an id stays. 3 and " 3" count as the same id, so "b" goes; classId 4
        // and a null id with class_id 4 are also the same, so the last row goes. Rows with no id
        // or a blank one ("c", "d", "e") cannot be matched and are all kept.
        row("class rows made unique", CALL(a.getClasses(kToken)),
            R"({"success":true,"data":[{"id":3,"n":"a"},{"id":" 3","n":"b"},{"n":"c"},{"class_id":"","n":"d"},{"n":"e"},{"classId":4},{"id":null,"class_id":4}]})",
            R"([{"id":3,"n":"a"},{"n":"c"},{"class_id":"","n":"d"},{"n":"e"},{"classId":4}])");
        // Missing fields are filled from their other names (id from class_id, name from
        // class_name), and what has no source becomes null. The added keys follow the original
        // ones, and the comparison is on text, so their order counts.
        row("admin class normalised", CALL(a.getAdminClasses(kToken)), R"({"success":true,"data":[{"class_id":7,"class_name":"Grade 7"}]})",
            R"([{"class_id":7,"class_name":"Grade 7","id":7,"name":"Grade 7","section":null,"teacher_name":null,"room_no":null,)"
            R"("student_count":null,"students_count":null}])");
        // More source names: label gives both name and class_name, room gives room_no and
        // class_section gives section. With no count in the row, the three entries of students
        // give 3 for both count fields.
        row("admin class counted from students", CALL(a.getAdminClasses(kToken)),
            R"({"success":true,"data":[{"id":1,"label":"6-A","room":12,"class_section":"A","students":[1,2,3]}]})",
            R"([{"id":1,"label":"6-A","room":12,"class_section":"A","students":[1,2,3],"class_id":1,"name":"6-A","class_name":"6-A",)"
            R"("section":"A","teacher_name":null,"room_no":12,"student_count":3,"students_count":3}])");
        // Two spellings of the id, classId and school_class_id, both become id 5, so the rows turn
        // out to be the same class and the first one stays.
        row("admin classes unique after normalising", CALL(a.getAdminClasses(kToken)),
            R"({"success":true,"data":[{"classId":5,"name":"A"},{"school_class_id":5,"name":"B"}]})",
            R"([{"classId":5,"name":"A","id":5,"class_id":5,"class_name":"A","section":null,"teacher_name":null,"room_no":null,)"
            R"("student_count":null,"students_count":null}])");
        // A field is filled only when its key is absent; a null already there is left. So the
        // first row keeps "id": null despite student_id 12, and the second keeps "roll_no": null
        // despite roll_number "9" but gains id 5. The second row has no admission field, and none
        // is invented.
        row("student rows normalised", CALL(a.getTeacherStudents(kToken)),
            R"({"success":true,"data":[{"student_id":12,"id":null,"roll_number":"4","admission_no":"A1"},{"student_id":5,"roll_no":null,"roll_number":"9"}]})",
            R"([{"student_id":12,"id":null,"roll_number":"4","admission_no":"A1","roll_no":"4","admission_number":"A1"},)"
            R"({"student_id":5,"roll_no":null,"roll_number":"9","id":5}])");
        row("map from a list is empty", CALL(a.getLiveVan(kToken, QStringLiteral("12"))), R"({"success":true,"data":[1]})", "{}");
        row("added student keeps the whole envelope", CALL(a.addAdminStudent(kToken, J(R"({"parent_id":3})"))),
            R"({"success":true,"message":"Added"})", R"({"success":true,"message":"Added"})");
    }
    void replyReading()
    {
        QFETCH(Case, c);
        QFETCH(QByteArray, reply);
        QFETCH(QString, expected);
        // The same reply is given for whatever the operation asks, so a row depends on how the
        // reply is read and not on the path. The reply is captured by value, so the handler holds
        // its own copy.
        backend->otherwise([reply](const RecordedRequest &) { return CannedReply::text(reply, 200, "application/json"); });
        QCOMPARE(run(c.call), expected);
    }

    // A list the backend answers in pages is read to its last page, each page asked for in the
    // size the first came in; the pages' rows come in the backend's order.
    void everyPageOfAPagedList_data()
    {
        QTest::addColumn<Case>("c");
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("perPage");
        QTest::addColumn<QStringList>("asked"); // the queries sent, in turn
        // The first request names no page or size, hence the empty query.
        QTest::newRow("assets on one page") << Case{CALL(a.getAssets(kToken))} << 2 << 5 << QStringList{QString()};
        // Five records at two a page make three pages. The per_page of later requests is the 2
        // that the first reply reported.
        QTest::newRow("assets on three pages") << Case{CALL(a.getAssets(kToken))} << 5 << 2
                                               << QStringList{QString(), QStringLiteral("page=2&per_page=2"), QStringLiteral("page=3&per_page=2")};
        // The filter has to be repeated on every page; without it page 2 would come from an
        // unfiltered list.
        QTest::newRow("alumni of a year on two pages")
            << Case{CALL(a.getAlumni(kToken, QString(), QStringLiteral("2019")))} << 4 << 3
            << QStringList{QStringLiteral("graduation_year=2019"), QStringLiteral("graduation_year=2019&page=2&per_page=3")};
    }
    void everyPageOfAPagedList()
    {
        QFETCH(Case, c);
        QFETCH(int, records);
        QFETCH(int, perPage);
        QFETCH(QStringList, asked);
        // Acts as a paging backend: a request without a page gets page 1, and the ids of a page
        // run on from the page before. With 5 records at 2 a page, page 3 starts at (3 - 1) * 2 +
        // 1 = 5 and stops at min(5, 6) = 5. The size sent in the request is not used here; it is
        // checked through the query text below.
        backend->otherwise([records, perPage](const RecordedRequest &r) {
            const int page = r.query.hasQueryItem(QStringLiteral("page")) ? r.query.queryItemValue(QStringLiteral("page")).toInt() : 1;
            Json rows = Json::array();
            for (int id = (page - 1) * perPage + 1; id <= std::min(records, page * perPage); ++id)
                rows.push_back(Json{{"id", id}});
            // Division rounded up: (5 + 2 - 1) / 2 = 3 pages, and (2 + 5 - 1) / 5 = 1.
            const int last = (records + perPage - 1) / perPage;
            return CannedReply::json(Json{{"success", true},
                                          {"data", Json{{"data", rows}, {"current_page", page}, {"last_page", last}, {"per_page", perPage},
                                                        {"total", records}}}});
        });
        Json expected = Json::array();
        for (int id = 1; id <= records; ++id)
            expected.push_back(Json{{"id", id}});
        QCOMPARE(run(c.call), QString::fromStdString(expected.dump()));
        // The raw queries are compared in order of arrival, so a skipped page, a page too many or
        // another parameter order all fail.
        QStringList sent;
        for (const RecordedRequest &r : backend->requests())
            sent << QString::fromLatin1(r.rawQuery);
        QCOMPARE(sent, asked);
    }

    // ---- Variants of a request ------------------------------------------------------------

    void requestShape_data()
    {
        QTest::addColumn<Case>("c");
        QTest::addColumn<QString>("target"); // method, path and query as sent
        QTest::addColumn<QByteArray>("body"); // JSON text, or the form as in formOf

        const auto row = [](const char *name, Call call, const char *target, const char *body) {
            QTest::newRow(name) << Case{std::move(call)} << QString::fromLatin1(target) << QByteArray(body);
        };
        row("attendance without filters", CALL(a.getAttendance(kToken)), "GET /api/attendance/monthly", "");
        row("attendance for a month only", CALL(a.getAttendance(kToken, std::nullopt, 2024, 6)), "GET /api/attendance/monthly?year=2024&month=6", "");
        row("results for parents", CALL(a.getResults(kToken, std::nullopt, QStringLiteral("parent"))), "GET /api/exam-results/parent", "");
        // The capitalised word "Teacher" goes to the parent path as well, and the class id is
        // still sent.
        row("results for another word", CALL(a.getResults(kToken, 3, QStringLiteral("Teacher"))), "GET /api/exam-results/parent?class_id=3", "");
        row("birthday card without student", CALL(a.getTodayBirthdayCard(kToken, QString())), "GET /api/birthdays/today-card", "");
        row("users without role", CALL(a.getAdminUsers(kToken, QString())), "GET /api/admin/users", "");
        row("subjects without class", CALL(a.getSubjects(kToken)), "GET /api/subjects", "");
        row("fees without student", CALL(a.getFees(kToken)), "GET /api/fees", "");
        // A search of nothing but spaces counts as no search, so the parameter is left out.
        row("fee students, blank search", CALL(a.getFeeStudents(kToken, QStringLiteral("   "))), "GET /api/fees/students", "");
        row("alumni without filters", CALL(a.getAlumni(kToken, QString())), "GET /api/alumni", "");
        // For the year, absent and empty differ: the row above passes none and sends no parameter,
        // while an empty string is sent as "graduation_year=". The empty first argument is left
        // out in both.
        row("alumni with an empty year", CALL(a.getAlumni(kToken, QString(), QString())), "GET /api/alumni?graduation_year=", "");
        row("payroll with a status", CALL(a.getPayrollBatchesPaginated(kToken, 1, QString(), QStringLiteral("draft"))),
            "GET /api/payroll/batches?page=1&status=draft", "");
        row("strength report for a month", CALL(a.getStudentStrengthReport(kToken, QString(), QStringLiteral("2024-06"))),
            "GET /api/reports/student-strength?month=2024-06", "");
        row("defaulters for a class", CALL(a.getFeeDefaultersReport(kToken, QStringLiteral("7"), QString())),
            "GET /api/reports/fee-defaulters?class_id=7", "");
        // The empty student id is left out of the body, but the empty answers list is sent.
        row("online test without student", CALL(a.submitOnlineTest(kToken, J("[]"), QString(), QStringLiteral("3"))),
            "POST /api/online-tests/3/submit", R"({"answers":[]})");
        // Empty items and blank notes leave no key behind. None of the arguments gives a payment
        // mode; the service adds "UPI" itself.
        row("payment request without items and notes",
            CALL(a.submitFeePaymentRequest(kToken, 500.0, {}, QStringLiteral("  "), 12, QStringLiteral("T1"))), "POST /api/fees/payment-requests",
            R"({"student_id":12,"amount":500.0,"transaction_id":"T1","payment_mode":"UPI"})");
        row("rejection with a reason", CALL(a.rejectFeePaymentRequest(kToken, QStringLiteral(" Wrong UTR "), 9)),
            "POST /api/fees/payment-requests/9/reject", R"({"reason":"Wrong UTR"})");
        // The blank due date is dropped, while the empty student list stays in the body as [].
        row("event fee with blank due date", CALL(a.createClassEventFee(kToken, 250.0, 7, QStringLiteral(" "), QStringLiteral("Trip"), J("[]"))),
            "POST /api/fees/classes/7/event-due", R"({"event_name":"Trip","amount":250.0,"student_ids":[]})");
        row("van stop of blanks", CALL(a.assignVanStudents(kToken, QStringLiteral("  "), J("[1]"), J("2"))),
            "POST /api/admin/van/assign-students", R"({"van_id":2,"student_ids":[1]})");
        row("parent location labelled Live", CALL(a.saveParentLocation(kToken, J("12"), 1.5, -2.25, QStringLiteral("Live"))),
            "POST /api/parent/location/save", R"({"student_id":12,"latitude":1.5,"longitude":-2.25,"label":"Live"})");
        // A parent_id of 0 counts as given, so the request goes to the students path with its
        // fields unchanged. The next row has blanks instead, which count as no parent: it goes to
        // the parents path, and name is sent as student_name.
        row("student for an existing parent", CALL(a.addAdminStudent(kToken, J(R"({"name":"Asha","parent_id":0})"))),
            "POST /api/admin/students", R"({"name":"Asha","parent_id":0})");
        row("blank parent id means a new parent", CALL(a.addAdminStudent(kToken, J(R"({"name":"Asha","parent_id":"  "})"))),
            "POST /api/admin/parents", R"({"parent_id":"  ","student_name":"Asha"})");
        // An existing student_name is not overwritten, and name then stays in the body beside it.
        row("student name already there", CALL(a.addAdminStudent(kToken, J(R"({"name":"Asha","student_name":"Asha K"})"))),
            "POST /api/admin/parents", R"({"name":"Asha","student_name":"Asha K"})");
        row("session without dates", CALL(a.createAcademicSession(kToken, QStringLiteral("2025-26"), std::nullopt, std::nullopt)),
            "POST /api/admin/academic-sessions", R"({"name":"2025-26"})");
        // The null JSON value and the three empty strings are left out, so the body holds just the
        // selected ids.
        row("promotion of selected without optional fields",
            CALL(a.promoteClassStudents(kToken, QStringLiteral("7"), Json(), QString(), QString(), QString(), J("[1]"))),
            "POST /api/admin/classes/7/promote-selected", R"({"student_ids":[1]})");
        // A photo turns the body into a form, where values are text: true becomes "1" and the null
        // field is left out. The file part comes after the fields.
        row("user with a photo", CALL(a.createAdminUser(kToken, J(R"({"name":"Ravi","hostel":true,"x":null})"), photo())),
            "POST /api/admin/users", "name=Ravi|hostel=1|profile_photo@face.png");
        // A blank path counts as no photo, so the body is JSON again and not a form with an empty
        // file part.
        row("user with a blank photo path", CALL(a.createAdminUser(kToken, J(R"({"name":"Ravi"})"), QStringLiteral("  "))),
            "POST /api/admin/users", R"({"name":"Ravi"})");
        // Renaming the fields for a new parent applies to the form too: name becomes student_name
        // and roll_no becomes roll_number.
        row("student with a photo and no parent", CALL(a.addAdminStudent(kToken, J(R"({"name":"Asha","roll_no":4})"), photo())),
            "POST /api/admin/parents", "student_name=Asha|roll_number=4|profile_photo@face.png");
        row("user update without photo", CALL(a.updateAdminUser(kToken, J(R"({"name":"R"})"), QString(), QStringLiteral("8"))),
            "PUT /api/admin/users/8", R"({"name":"R"})");
        row("student update without photo", CALL(a.updateAdminStudent(kToken, J(R"({"name":"A"})"), QString(), QStringLiteral("12"))),
            "PUT /api/admin/students/12", R"({"name":"A"})");
        row("payment option with QR, blank UPI", CALL(a.createFeePaymentOption(kToken, photo(), QStringLiteral("Desk"), QStringLiteral(" "))),
            "POST /api/fees/payment-options", "title=Desk|qr_image@face.png");
        // An update that carries a file goes out as POST with a _method=PUT field, whereas the
        // updates without a photo above use a real PUT. The true flag is written as 1.
        row("active payment option with QR", CALL(a.updateFeePaymentOption(kToken, true, 3, photo(), QStringLiteral("Desk"), QStringLiteral("d@upi"))),
            "POST /api/fees/payment-options/3", "_method=PUT|title=Desk|upi_id=d@upi|is_active=1|qr_image@face.png");
        row("gallery item without title", CALL(a.uploadGalleryItem(kToken, QStringLiteral("4"), photo())), "POST /api/gallery/upload",
            "category_id=4|image@face.png");
        // A title that is left out and an empty one differ: the row above sends no title field,
        // this one sends it with no value.
        row("gallery item with empty title", CALL(a.uploadGalleryItem(kToken, QStringLiteral("4"), photo(), {}, QString())),
            "POST /api/gallery/upload", "category_id=4|title=|image@face.png");
    }
    void requestShape()
    {
        QFETCH(Case, c);
        QFETCH(QString, target);
        QFETCH(QByteArray, body);
        backend->otherwise([](const RecordedRequest &) { return CannedReply::json(J(R"({"success":true,"data":{}})")); });
        const QString outcome = run(c.call);
        // The reply is a generic success; only what went out matters here.
        QVERIFY2(!outcome.startsWith(QLatin1Char('!')) || outcome.startsWith(QLatin1String("!format")), qPrintable(outcome));
        // Exactly one request may go out. A retry, an extra lookup or a second page would fail the
        // row even if the last request were right.
        QCOMPARE(backend->count(), 1);
        const RecordedRequest &r = backend->last();
        // Path and query are compared as they went over the wire, so a change in escaping or
        // parameter order shows up.
        QString sent = QString::fromLatin1(r.method) + QLatin1Char(' ') + QString::fromLatin1(r.rawPath);
        if (!r.rawQuery.isEmpty())
            sent += QLatin1Char('?') + QString::fromLatin1(r.rawQuery);
        QCOMPARE(sent, target);
        // Multipart bodies are compared through their parsed form, while JSON bodies are compared
        // byte for byte, key order included.
        QCOMPARE(r.header("content-type").startsWith("multipart/") ? formOf(r) : r.body, body);
    }

    // ---- Checks before sending ------------------------------------------------------------

    void checkedBeforeSending_data()
    {
        QTest::addColumn<Case>("c");
        QTest::addColumn<QString>("text");
        const QString user = QStringLiteral("User id missing. Please refresh and try again.");
        const QString klass = QStringLiteral("Class id missing. Please refresh and try again.");
        // The blank ids in these rows are spaces, a tab or nothing at all, and all of them count
        // as missing. The plain literals used as text arrive as QString, which is what the column
        // holds.
        QTest::newRow("student profile") << Case{CALL(a.getStudentProfile(kToken, QStringLiteral("   ")))}
                                         << "Student id missing. Please refresh and try again.";
        QTest::newRow("update user") << Case{CALL(a.updateAdminUser(kToken, J("{}"), QString(), QStringLiteral(" ")))} << user;
        QTest::newRow("delete user") << Case{CALL(a.deleteAdminUser(kToken, QString()))} << user;
        QTest::newRow("class detail") << Case{CALL(a.getAdminClassDetail(kToken, QStringLiteral("\t")))} << klass;
        QTest::newRow("update class") << Case{CALL(a.updateAdminClass(kToken, QString(), J("{}")))} << klass;
        QTest::newRow("delete class") << Case{CALL(a.deleteAdminClass(kToken, QStringLiteral(" ")))} << klass;
        QTest::newRow("delete class level") << Case{CALL(a.deleteClassLevel(kToken, QString()))} << klass;
        QTest::newRow("promote selected") << Case{CALL(a.promoteClassStudents(kToken, QStringLiteral(" "), J("8"), QStringLiteral("S"),
                                                                            QString(), QString(), J("[1]")))}
                                          << klass;
        QTest::newRow("activate session") << Case{CALL(a.activateAcademicSession(kToken, QStringLiteral("  ")))}
                                          << "Session id missing. Please refresh and try again.";
        QTest::newRow("delete no classes") << Case{CALL(a.deleteAdminClasses(kToken, {}))} << "Select at least one class section.";
    }
    void checkedBeforeSending()
    {
        QFETCH(Case, c);
        QFETCH(QString, text);
        QCOMPARE(run(c.call), QStringLiteral("!school:") + text);
        // The right error text alone would not show that nothing was sent. The count is therefore
        // taken too, after settle() has returned true.
        QVERIFY(backend->settle());
        QCOMPARE(backend->count(), 0);
    }

    // A photo form that fails carries the form's own fallback text.
    void photoFormFallback()
    {
        // The error body holds no message, so the text has to come from the service. The last of
        // the three calls has no photo and gets the general text, which sets the form's own
        // wording apart.
        backend->otherwise([](const RecordedRequest &) { return CannedReply::json(Json::object(), 500); });
        QCOMPARE(run(CALL(a.createAdminUser(kToken, J("{}"), photo()))), QStringLiteral("!school:Unable to create user"));
        QCOMPARE(run(CALL(a.addAdminStudent(kToken, J("{}"), photo()))), QStringLiteral("!school:Unable to add student"));
        QCOMPARE(run(CALL(a.createAdminUser(kToken, J("{}")))), QStringLiteral("!school:Unable to save data"));
    }

    // ---- Class and student composites -----------------------------------------------------

    void contentClasses_data()
    {
        QTest::addColumn<int>("adminStatus");
        QTest::addColumn<QByteArray>("adminReply");
        QTest::addColumn<QString>("expected");
        // This row already has every normalised field, so it comes back unchanged. The counts of 0
        // are kept and not taken as missing.
        QTest::newRow("admin classes") << 200 << QByteArray(R"({"success":true,"data":[{"id":1,"name":"A","class_id":1,"class_name":"A",)"
                                                             R"("section":"A","teacher_name":null,"room_no":null,"student_count":0,"students_count":0}]})")
                                       << R"([{"id":1,"name":"A","class_id":1,"class_name":"A","section":"A","teacher_name":null,"room_no":null,"student_count":0,"students_count":0}])";
        // An empty admin list is treated like a failed one: both lead to the list from
        // /api/meta/classes, recognisable by its id 9.
        QTest::newRow("empty admin list") << 200 << QByteArray(R"({"success":true,"data":[]})") << R"([{"id":9}])";
        QTest::newRow("admin list fails") << 403 << QByteArray(R"({"message":"Forbidden"})") << R"([{"id":9}])";
    }
    void contentClasses()
    {
        QFETCH(int, adminStatus);
        QFETCH(QByteArray, adminReply);
        QFETCH(QString, expected);
        backend->on("GET", QStringLiteral("/api/admin/classes"), CannedReply::text(adminReply, adminStatus, "application/json"));
        backend->on("GET", QStringLiteral("/api/meta/classes"), CannedReply::json(J(R"({"success":true,"data":[{"id":9}]})")));
        QCOMPARE(run(CALL(a.getContentClasses(kToken))), expected);
    }

    // Starts from the list of all students and merges each class's rows in class order. Class 1
    // turns student 2 into "B1" and adds student 3 at the end; class "x" then brings the full list
    // again and turns student 2 back into "B". The row without an id arrives twice but appears
    // once.
    void allTeacherStudentsMergesByIdInPlace()
    {
        backend->on("GET", QStringLiteral("/api/admin/classes"), CannedReply::json(J(R"({"success":true,"data":[{"id":1},{"id":"x"},{"id":2}]})")));
        backend->on("GET", QStringLiteral("/api/meta/students"), [](const RecordedRequest &r) {
            const QString klass = r.query.queryItemValue(QStringLiteral("class_id"));
            if (klass.isEmpty() && r.query.isEmpty())
                return CannedReply::json(J(R"({"success":true,"data":[{"id":1,"n":"A"},{"id":2,"n":"B"},{"n":"no id"}]})"));
            if (klass == QLatin1String("1"))
                return CannedReply::json(J(R"({"success":true,"data":[{"id":2,"n":"B1"},{"id":3,"n":"C"}]})"));
            return CannedReply::json(Json::object(), 500); // class 2 fails: counts as empty
        });
        // Class "x" is asked without a class: all students again, replacing in place.
        QCOMPARE(run(CALL(a.getAllTeacherStudents(kToken))),
                 QStringLiteral(R"([{"id":1,"n":"A"},{"id":2,"n":"B"},{"n":"no id"},{"id":3,"n":"C"}])"));
        QStringList asked;
        for (const auto &r : backend->requests())
            asked << r.path + QLatin1Char('?') + QString::fromLatin1(r.rawQuery);
        // The class list comes first, then all students, then one request per class in list order.
        // A failed or unusable class does not stop the ones after it.
        QCOMPARE(asked, QStringList({"/api/admin/classes?", "/api/meta/students?", "/api/meta/students?class_id=1",
                                     "/api/meta/students?", "/api/meta/students?class_id=2"}));
    }

    // A school of a few students and one of thousands (replies read and shaped on a worker, and
    // merged there) give the same rows: each shaped as a student (an "id" from "student_id", a
    // "roll_no" from "roll_number"), in the order first seen, a later row of the same id in place
    // of the earlier one.
    void allTeacherStudentsOfAnySize_data()
    {
        QTest::addColumn<int>("students");
        QTest::newRow("a few") << 6;
        QTest::newRow("thousands") << 6000;
    }
    void allTeacherStudentsOfAnySize()
    {
        QFETCH(int, students);
        // The house note tells which reply a row came from, so the final text shows which of two
        // rows with the same id won.
        const auto studentRow = [](int i, const char *note) {
            return Json{{"student_id", i}, {"name", "Student " + std::to_string(i)}, {"roll_number", std::to_string(i % 60)},
                        {"custom_attributes", Json{{"house", note}}}};
        };
        Json all = Json::array(), first = Json::array();
        for (int i = 0; i < students; ++i)
            all.push_back(studentRow(i, "all"));
        // The class reply holds every even id plus one student the full list lacks. With 6
        // students that is 0, 2, 4 and 6, so the merge has to both replace rows and append one.
        for (int i = 0; i < students; i += 2)
            first.push_back(studentRow(i, "class 1"));
        first.push_back(studentRow(students, "class 1"));
        backend->on("GET", QStringLiteral("/api/admin/classes"), CannedReply::json(J(R"({"success":true,"data":[{"id":1}]})")));
        backend->on("GET", QStringLiteral("/api/meta/students"), [=](const RecordedRequest &r) {
            return CannedReply::json(Json{{"success", true}, {"data", r.query.isEmpty() ? all : first}});
        });
        // With 6 students, ids 0 to 6 are expected: 0, 2, 4 and 6 from class 1, and 1, 3 and 5
        // from the full list. The added id and roll_no come last in each row, where shaping puts
        // them.
        Json expected = Json::array();
        for (int i = 0; i <= students; ++i) {
            Json row = studentRow(i, i % 2 == 0 || i == students ? "class 1" : "all");
            row["id"] = i;
            row["roll_no"] = std::to_string(i % 60);
            expected.push_back(std::move(row));
        }
        const QString got = run(CALL(a.getAllTeacherStudents(kToken)));
        // On failure only the first 300 characters are printed, as the full text holds thousands
        // of rows in the larger case.
        QVERIFY2(got == QString::fromStdString(dumpJson(expected)), qPrintable(got.left(300)));
    }

    // A large reply whose rows are no list fails the load with its text, as a small one does.
    void aLargeReplyOfTheWrongShapeFails()
    {
        // The filler makes the reply 100,000 characters long, while its data is still an object
        // with no rows in it.
        const std::string filler(100'000, 'x');
        backend->on("GET", QStringLiteral("/api/meta/students"),
                    CannedReply::json(Json{{"success", true}, {"data", Json{{"note", filler}}}}));
        QCOMPARE(run(CALL(a.getTeacherStudents(kToken))), QStringLiteral("!format:The server's reply is not a list."));
    }

    // Seven classes need more than one round, so the highest number of class requests open at once
    // shows the limit.
    void allTeacherStudentsInBatchesOfFive()
    {
        Json classes = Json::array();
        for (int i = 1; i <= 7; ++i)
            classes.push_back(Json::object({{"id", i}}));
        Json reply = Json::object();
        reply["success"] = true;
        reply["data"] = classes;
        backend->on("GET", QStringLiteral("/api/admin/classes"), CannedReply::json(reply));
        backend->on("GET", QStringLiteral("/api/meta/students"), [](const RecordedRequest &r) {
            CannedReply rows = CannedReply::json(J(R"({"success":true,"data":[]})"));
            // The delay keeps the requests of a round open together, so that they overlap long
            // enough to be counted.
            rows.delayMs = r.query.isEmpty() ? 0 : 150;
            return rows;
        });
        int inFlight = 0;
        int most = 0;
        connect(backend.get(), &LoopbackBackend::requestArrived, this, [&](int index) {
            if (backend->requests()[index].rawQuery.isEmpty())
                return; // the class list and the all-students load answer at once
            ++inFlight;
            most = std::max(most, inFlight);
            // A request is counted as finished after 140 ms, a little before its reply leaves at
            // 150 ms. Were it counted as finished later than the reply, the next round could be
            // added to the old one and push the peak above 5. Keep this value below the delay
            // above. The timers also refer to locals of this function, so they have to fire before
            // it returns.
            QTimer::singleShot(140, this, [&] { --inFlight; });
        });
        QCOMPARE(run(CALL(a.getAllTeacherStudents(kToken))), QStringLiteral("[]"));
        // One class list, one request for all students and seven for the classes, nine in all.
        QCOMPARE(backend->count(), 1 + 1 + 7);
        QCOMPARE(most, 5);
    }

    // Even the class list fails here, and the result is still an empty list, not an error.
    void allTeacherStudentsNeverFails()
    {
        backend->otherwise([](const RecordedRequest &) { return CannedReply::json(Json::object(), 500); });
        QCOMPARE(run(CALL(a.getAllTeacherStudents(kToken))), QStringLiteral("[]"));
    }

    // The strict gathering fails only when no student request succeeded; one that succeeds,
    // even with no rows, makes it answer what it gathered.
    void allTeacherStudentsStrict_data()
    {
        QTest::addColumn<bool>("classesLoad");
        QTest::addColumn<QString>("studentsAnswering"); // "" (every request fails), "all", "1"
        QTest::addColumn<QString>("expected");
        QTest::newRow("everything fails") << false << "" << "!";
        // The expected "!" stands for a failure of whatever kind and text. A class list that loads
        // does not count as success when no student request does.
        QTest::newRow("classes load, every student request fails") << true << "" << "!";
        QTest::newRow("only the whole-school request answers") << true << "all" << R"([{"id":1}])";
        QTest::newRow("only one class answers") << true << "1" << R"([{"id":3}])";
        QTest::newRow("no classes, the whole-school request answers") << false << "all" << R"([{"id":1}])";
    }

    void allTeacherStudentsStrict()
    {
        QFETCH(bool, classesLoad);
        QFETCH(QString, studentsAnswering);
        QFETCH(QString, expected);
        // When the classes are not to load, no handler is set for their path, and the general
        // handler below answers it with status 500.
        if (classesLoad)
            backend->on("GET", QStringLiteral("/api/admin/classes"), CannedReply::json(J(R"({"success":true,"data":[{"id":1},{"id":2}]})")));
        backend->on("GET", QStringLiteral("/api/meta/students"), [studentsAnswering](const RecordedRequest &r) {
            const QString klass = r.query.queryItemValue(QStringLiteral("class_id"));
            // An empty class_id marks the request for the whole school. In the "1" case that
            // request and the one for class 2 both fail, leaving class 1 as the only source of
            // rows.
            if (studentsAnswering == QLatin1String("all") && klass.isEmpty())
                return CannedReply::json(J(R"({"success":true,"data":[{"id":1}]})"));
            if (studentsAnswering == QLatin1String("1") && klass == QLatin1String("1"))
                return CannedReply::json(J(R"({"success":true,"data":[{"id":3}]})"));
            return CannedReply::json(Json::object(), 500);
        });
        backend->otherwise([](const RecordedRequest &) { return CannedReply::json(Json::object(), 500); });
        const QString got = run(CALL(a.getAllTeacherStudents(kToken, true)));
        if (expected == QLatin1String("!"))
            QVERIFY2(got.startsWith(QLatin1Char('!')), qPrintable(got));
        else
            QCOMPARE(got, expected);
        // The lenient form answers the same rows, or none where the strict one fails.
        QCOMPARE(run(CALL(a.getAllTeacherStudents(kToken))), expected == QLatin1String("!") ? QStringLiteral("[]") : expected);
    }

private:
    // A small picture for photo and QR forms.
    static QString photo()
    {
        // The folder is static, so it lasts until the program ends and the path stays valid for
        // every row that uses it. The file is written on the first call and found again later; its
        // name is the face.png seen in the expected forms.
        static QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("face.png"));
        if (!QFile::exists(path)) {
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write("tiny picture");
        }
        return path;
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included here, after the class.
QB_TEST_MAIN(SchoolApiOpsTest)
#include "test_school_api_ops.moc"
