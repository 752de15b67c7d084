// Online tests: multiple-choice tests that teachers and admins set for classes and that parents
// take for their children. GET, POST, PUT and DELETE "/online-tests" (the questions travel inside
// the test), GET "/online-tests/{id}" ({test, questions, attempt}), GET "/online-tests/{id}/results"
// (the attempts, for managers) and POST "/online-tests/{id}/submit", which scores the answers.
//
// The answer key stays with the backend until a caller has attempted the test: the list never
// carries questions, and the detail leaves correct_option out for a taker who has not submitted.
//
//   online_tests.json          [{"title", "description", "duration_minutes", "all_classes",
//                                "class_ids", "class_names", "class_id", "created_at",
//                                "questions": [{"question", "option_a" … "option_d",
//                                               "correct_option"}]}, ...]
//   online_test_attempts.json  [{"test_id", "student_id", "user_id", "student_name", "class_name",
//                                "section", "answers": [{"question_id", "selected_option"}],
//                                "score", "total_questions", "percentage", "submitted_at"}, ...]

#include "collection.h"
#include "module.h"
#include "store.h"

#include <cmath>

namespace {

using namespace qb::sample;
using qb::Json;
namespace json = qb::json;

// Used both for the resource's managedBy and for isManager, so the mounted routes and the
// hand-written ones below agree on who manages tests.
const std::initializer_list<const char *> kManagers = {"admin", "teacher"};
const char *const kLetters[] = {"A", "B", "C", "D"};

bool isManager(Call &call)
{
    return call.hasRole(kManagers);
}

// The class_ids list comes first, and entries that are not whole numbers are dropped. The single
// class_id counts when the list gave nothing: class_ids [] with class_id 4 yields [4], while
// class_ids [2, 3] with class_id 4 yields [2, 3].
QList<qint64> classIdsOf(const Json &test)
{
    QList<qint64> ids;
    if (const Json *list = json::find(test, "class_ids"); list && list->is_array())
        for (const Json &id : *list)
            if (const auto n = json::wholeNumber(&id))
                ids << *n;
    if (ids.isEmpty())
        if (const auto n = json::wholeNumber(json::find(test, "class_id")))
            ids << *n;
    return ids;
}

// A parent sees the tests of their children's classes; everyone else of the school sees all.
bool visibleTest(Call &call, const Json &test)
{
    if (call.role() != QLatin1String("parent"))
        return true;
    // A test for all classes is shown before the children are looked at, so a parent with no
    // linked students sees it too.
    if (json::flag(json::find(test, "all_classes")))
        return true;
    const QList<qint64> classes = classIdsOf(test);
    // One child in one of the test's classes is enough. A student without a whole-number class_id
    // matches nothing.
    for (const Json &student : call.linkedStudents())
        if (const auto id = json::wholeNumber(json::find(student, "class_id")); id && classes.contains(*id))
            return true;
    return false;
}

// Cleans the record in place while it collects messages in v, so one reply can name several faulty
// fields. The questions are rebuilt from scratch, which fixes their ids and drops keys that are
// not copied here.
void validateTest(Call &call, Json &record, const Json &, Validator &v, bool creating)
{
    // The author is set on creation alone, so a later edit by another manager does not take the
    // test over.
    if (creating)
        record["created_by"] = call.userId();
    record["title"] = qb::ss(textField(record, "title", QStringLiteral("title"), v));
    const Json *description = json::find(record, "description");
    // A missing or null description is stored as empty text, which spares readers a null check.
    record["description"] = json::isNone(description) ? std::string() : qb::ss(json::text(description).trimmed());
    const auto duration = json::wholeNumber(json::find(record, "duration_minutes"));
    if (!duration || *duration <= 0 || *duration > 600)
        v.add("duration_minutes", QStringLiteral("The duration minutes must be between 1 and 600."));
    // Stored back as a real boolean, whatever form the flag was sent in.
    const bool all = json::flag(json::find(record, "all_classes"));
    record["all_classes"] = all;
    const Json *ids = json::find(record, "class_ids");
    if (!json::isNone(ids) && !ids->is_array())
        v.add("class_ids", QStringLiteral("The class ids field must be a list."));
    // The class choice is waived for a test open to all classes. Otherwise classIdsOf must find at
    // least one id, be it in class_ids or in class_id.
    if (!all && classIdsOf(record).isEmpty())
        v.add("class_ids", QStringLiteral("Select at least one class or All classes"));

    const Json *questions = json::find(record, "questions");
    if (!questions || !questions->is_array() || questions->empty()) {
        v.add("questions", QStringLiteral("Add at least one question."));
        // Without a list there is nothing to number or rebuild. The messages gathered above for
        // the other fields stay in v.
        return;
    }
    Json stored = Json::array();
    qint64 number = 0;
    for (const Json &q : *questions) {
        // Counted before the entry is checked, so the number follows the position in the sent
        // list. The third question gets id 3 and the text "Question 3", while its error key is
        // "questions.2", counted from 0.
        ++number;
        const QString field = QStringLiteral("questions.%1").arg(number - 1);
        if (!q.is_object()) {
            v.add(field, QStringLiteral("Question %1 is not valid.").arg(number));
            continue;
        }
        Json row = Json::object();
        row["id"] = number;
        const QString text = json::text(json::find(q, "question")).trimmed();
        if (text.isEmpty())
            v.add(field + QStringLiteral(".question"), QStringLiteral("Question %1 needs its text.").arg(number));
        row["question"] = qb::ss(text);
        // All four option keys are written, so an option left out is stored as empty text.
        for (const char *key : {"option_a", "option_b", "option_c", "option_d"})
            row[key] = qb::ss(json::text(json::find(q, key)).trimmed());
        // Looks at the trimmed copies in row, so an option made of spaces counts as missing. C and
        // D may stay empty.
        if (json::text(json::find(row, "option_a")).isEmpty() || json::text(json::find(row, "option_b")).isEmpty())
            v.add(field + QStringLiteral(".options"), QStringLiteral("Question %1 needs at least options A and B.").arg(number));
        const QString correct = json::text(json::find(q, "correct_option")).trimmed().toUpper();
        // The length test is needed beside contains, because contains also accepts empty text and
        // runs such as "BC". A lower-case letter has already been raised, so " b " is stored as
        // "B".
        if (correct.size() != 1 || !QStringLiteral("ABCD").contains(correct))
            v.add(field + QStringLiteral(".correct_option"), QStringLiteral("Question %1 needs a correct option A to D.").arg(number));
        row["correct_option"] = qb::ss(correct);
        stored.push_back(std::move(row));
    }
    record["questions"] = std::move(stored);
}

// The caller's attempt of a test: their own, or one of their linked children's.
const Json *attemptOf(Call &call, Collection &attempts, qint64 school, qint64 testId)
{
    // Matches on the child or on the account, so an attempt stored for a linked child is found
    // even when another account sent it. The first match in the collection's order is returned,
    // and nullptr means nothing was submitted.
    const QList<qint64> children = call.linkedStudentIds();
    for (Json *a : attempts.records(school)) {
        // A record without a whole-number test_id compares as different and is skipped.
        if (json::wholeNumber(json::find(*a, "test_id")) != testId)
            continue;
        const auto student = json::wholeNumber(json::find(*a, "student_id"));
        if ((student && children.contains(*student)) || json::wholeNumber(json::find(*a, "user_id")) == call.userId())
            return a;
    }
    return nullptr;
}

// Builds a new object and leaves the stored test alone. Both the list rows and the "test" part of
// the detail use it, so the questions, with their correct_option, do not slip out through either.
Json withoutQuestions(const Json &test)
{
    Json row = Json::object();
    for (const auto &[key, value] : test.items())
        if (key != "questions")
            row[key] = value;
    return row;
}

// The letter is turned into the key of the option: "B" reads option_b. No letter, or a letter
// without such a key, gives null.
Json optionText(const Json &question, const QString &letter)
{
    if (letter.isEmpty())
        return Json();
    const Json *text = json::find(question, "option_" + letter.toLower().toStdString());
    return text ? *text : Json();
}

} // namespace

QB_SAMPLE_MODULE(online_tests)
{
    Collection &tests = m.collection(QStringLiteral("online_tests"));
    Collection &attempts = m.collection(QStringLiteral("online_test_attempts"));

    Resource resource(QStringLiteral("/online-tests"), tests);
    resource.named(QStringLiteral("Online test"))
        .accepting({QStringLiteral("all_classes"), QStringLiteral("class_ids"), QStringLiteral("class_names"),
                    QStringLiteral("class_id"), QStringLiteral("title"), QStringLiteral("description"),
                    QStringLiteral("duration_minutes"), QStringLiteral("questions")})
        .managedBy(kManagers)
        .validatedBy(&validateTest)
        .visibleWhen(&visibleTest)
        .presentedAs([&attempts](Call &call, const Json &test) {
            // List rows: no questions; for a taker, whether and how they did.
            Json row = withoutQuestions(test);
            // Managers get the plain row. For a taker the score is null until there is an attempt,
            // so "attempted" is what tells a score of 0 from no score.
            if (!isManager(call)) {
                const qint64 id = json::wholeNumber(json::find(test, "id")).value_or(0);
                const Json *attempt = attemptOf(call, attempts, call.schoolId(), id);
                row["attempted"] = attempt != nullptr;
                const Json *score = attempt ? json::find(*attempt, "score") : nullptr;
                row["score"] = score ? *score : Json();
            }
            return row;
        });
    // Set before mounting, so that the resource leaves the single-test path to the handler that
    // follows, which decides whether the answer key is shown.
    resource.show = false; // the detail below
    m.mount(resource);

    m.route("GET", QStringLiteral("/online-tests/{}"), [&tests, &attempts](Call &call) {
        const qint64 school = call.schoolId();
        const qint64 id = call.idParam(0, QStringLiteral("Online test"));
        Json *test = tests.find(id, school);
        // A test the caller may not see gets the same 404 as one that does not exist, so the reply
        // does not reveal that it is there.
        if (!test || !visibleTest(call, *test))
            throw ApiError{404, QStringLiteral("Online test not found.")};
        // Managers have no attempt looked up, so their detail carries the key but no
        // selected_option and no attempt summary.
        const Json *attempt = isManager(call) ? nullptr : attemptOf(call, attempts, school, id);
        const bool keyShown = isManager(call) || attempt;
        Json questions = Json::array();
        if (const Json *list = json::find(*test, "questions"); list && list->is_array()) {
            for (const Json &q : *list) {
                // A copy, so erasing the key below changes the reply and not the stored test.
                Json row = q;
                if (!keyShown)
                    row.erase("correct_option");
                if (attempt) {
                    // Stays null when the attempt holds no answer for this question. Ids are
                    // compared as text, so a question id stored as the number 1 also matches an
                    // answer holding "1".
                    Json selected;
                    if (const Json *answers = json::find(*attempt, "answers"); answers && answers->is_array())
                        for (const Json &a : *answers)
                            if (json::text(json::find(a, "question_id")) == json::text(json::find(q, "id")))
                                selected = json::isNone(json::find(a, "selected_option")) ? Json() : *json::find(a, "selected_option");
                    row["selected_option"] = selected;
                }
                questions.push_back(std::move(row));
            }
        }
        Json data = Json::object();
        data["test"] = withoutQuestions(*test);
        data["questions"] = std::move(questions);
        if (attempt) {
            Json summary = Json::object();
            // Just the figures are copied; the answers already appear question by question as
            // selected_option.
            for (const char *key : {"score", "total_questions", "percentage", "submitted_at"})
                if (const Json *value = json::find(*attempt, key))
                    summary[key] = *value;
            data["attempt"] = std::move(summary);
        }
        return ok(std::move(data));
    });

    m.route("GET", QStringLiteral("/online-tests/{}/results"), [&tests, &attempts](Call &call) {
        const qint64 school = call.schoolId();
        const qint64 id = call.idParam(0, QStringLiteral("Online test"));
        // The test is looked up within the caller's school before the role is checked, so an
        // unknown id gives 404 to a taker as well, and a known one gives 403.
        if (!tests.find(id, school))
            throw ApiError{404, QStringLiteral("Online test not found.")};
        if (!isManager(call))
            throw ApiError{403, QStringLiteral("Only teachers and admins can see the results.")};
        Json rows = Json::array();
        for (Json *a : attempts.records(school)) {
            if (json::wholeNumber(json::find(*a, "test_id")) != id)
                continue;
            Json row = Json::object();
            // The chosen answers and the user_id are left out of the result rows, and a key the
            // attempt lacks is left out too.
            for (const char *key : {"id", "student_id", "student_name", "class_name", "section", "score", "total_questions",
                                    "percentage", "submitted_at"})
                if (const Json *value = json::find(*a, key))
                    row[key] = *value;
            rows.push_back(std::move(row));
        }
        return ok(std::move(rows));
    });

    m.route("POST", QStringLiteral("/online-tests/{}/submit"), [&tests, &attempts](Call &call) {
        const qint64 school = call.schoolId();
        const qint64 id = call.idParam(0, QStringLiteral("Online test"));
        Json *test = tests.find(id, school);
        if (!test || !visibleTest(call, *test))
            throw ApiError{404, QStringLiteral("Online test not found.")};
        if (isManager(call))
            throw ApiError{403, QStringLiteral("Teachers and admins do not attempt tests.")};
        const Json body = call.jsonBody();

        // Whose attempt: the student named (one of the caller's own), else the caller.
        Json student;
        // The student is taken from the caller's own linked students and not from the body, so the
        // name, class and section stored below come from the backend's record.
        if (const Json *sent = json::find(body, "student_id"); !json::isNone(sent)) {
            const auto studentId = json::wholeNumber(sent);
            for (const Json &s : call.linkedStudents())
                if (studentId && json::wholeNumber(json::find(s, "id")) == studentId)
                    student = s;
            if (student.is_null())
                refuseField("student_id", QStringLiteral("The selected student is not linked to this account."));
        }
        const auto studentId = json::wholeNumber(json::find(student, "id"));
        // One attempt per test: with a student named, the student decides, so a parent can submit
        // once for each child. Without one, an attempt sent from this account blocks another. This
        // runs before the answers are read, so a repeat is refused whatever it contains.
        for (Json *a : attempts.records(school)) {
            if (json::wholeNumber(json::find(*a, "test_id")) != id)
                continue;
            const bool same = studentId ? json::wholeNumber(json::find(*a, "student_id")) == studentId
                                        : json::wholeNumber(json::find(*a, "user_id")) == call.userId();
            if (same)
                throw ApiError{422, QStringLiteral("This test has already been submitted.")};
        }
        const Json *answers = json::find(body, "answers");
        if (!answers || !answers->is_array())
            refuseField("answers", QStringLiteral("The answers field must be a list."));

        // Score: one point per question whose chosen letter is the correct one.
        const Json *questions = json::find(*test, "questions");
        const Json noQuestions = Json::array();
        // Both sides are const lvalues, so this binds to the existing list without copying it. The
        // empty array needs a name of its own to outlive the line.
        const Json &list = questions && questions->is_array() ? *questions : noQuestions;
        qint64 score = 0;
        Json stored = Json::array();
        Json wrong = Json::array();
        // Walks the test's questions and not the sent answers, so an answer to an unknown question
        // id is ignored and a question left out still counts towards the total. If a question is
        // answered twice, the later answer wins.
        for (const Json &q : list) {
            QString chosen;
            for (const Json &a : *answers)
                if (a.is_object() && json::text(json::find(a, "question_id")) == json::text(json::find(q, "id")))
                    chosen = json::text(json::find(a, "selected_option")).trimmed().toUpper();
            // Empty text passes as "not answered"; other text must be a single letter from A to D.
            // A refusal here comes before the insert, so nothing is stored.
            if (!chosen.isEmpty() && (chosen.size() != 1 || !QStringLiteral("ABCD").contains(chosen)))
                refuseField("answers", QStringLiteral("An answer must be one of A, B, C or D."));
            const QString correct = json::text(json::find(q, "correct_option"));
            // Every question of the test leaves an entry in the attempt, with null for one that
            // was not answered, which the detail later shows as selected_option.
            stored.push_back(Json{{"question_id", json::isNone(json::find(q, "id")) ? Json() : *json::find(q, "id")}, {"selected_option", chosen.isEmpty() ? Json() : Json(qb::ss(chosen))}});
            if (chosen == correct) {
                ++score;
                continue;
            }
            // Unanswered questions land here too, with a null letter and a null answer text,
            // beside the correct letter and its text.
            Json miss = Json::object();
            miss["question"] = json::isNone(json::find(q, "question")) ? Json() : *json::find(q, "question");
            miss["selected_option"] = chosen.isEmpty() ? Json() : Json(qb::ss(chosen));
            miss["selected_answer"] = optionText(q, chosen);
            miss["correct_option"] = qb::ss(correct);
            miss["correct_answer"] = optionText(q, correct);
            wrong.push_back(std::move(miss));
        }
        const qint64 total = qint64(list.size());
        // Rounded to two decimals: 2 of 3 gives 20000 / 3 = 6666.67, rounded to 6667, then 66.67.
        // A test without questions gives 0 and avoids dividing by zero.
        const double percentage = total ? std::round(double(score) * 10000.0 / double(total)) / 100.0 : 0.0;

        Json attempt = Json::object();
        attempt["test_id"] = id;
        attempt["student_id"] = studentId ? Json(*studentId) : Json();
        attempt["user_id"] = call.userId();
        // Name, class and section are copied into the attempt, so the results need no student
        // lookup. With no student, or one without a name, the account's name is used.
        attempt["student_name"] = student.is_null() || json::isNone(json::find(student, "name")) ? Json(qb::ss(call.account().name)) : *json::find(student, "name");
        attempt["class_name"] = student.is_null() ? Json() : json::isNone(json::find(student, "class_name")) ? Json() : *json::find(student, "class_name");
        attempt["section"] = student.is_null() ? Json() : json::isNone(json::find(student, "section")) ? Json() : *json::find(student, "section");
        attempt["answers"] = std::move(stored);
        attempt["score"] = score;
        attempt["total_questions"] = total;
        attempt["percentage"] = percentage;
        attempt["submitted_at"] = qb::ss(attempts.stamp());
        attempts.insert(attempt, school);

        Json result = Json::object();
        result["score"] = score;
        result["total_questions"] = total;
        result["percentage"] = percentage;
        result["wrong_answers"] = std::move(wrong);
        result["student_name"] = attempt["student_name"];
        // The reply leaves class_name out when it is not known, while the stored attempt keeps it
        // as null.
        if (!attempt["class_name"].is_null())
            result["class_name"] = attempt["class_name"];
        return ok(std::move(result), QStringLiteral("Test submitted successfully"));
    });
}
