// Academic sessions, the promotion of students into the next session, and the class detail:
//
//   GET    /admin/academic-sessions           [sessions]: id, name, status ("active", "draft",
//                                             "completed"), starts_on, ends_on
//   POST   /admin/academic-sessions           {"name", "starts_on"?, "ends_on"?}: a draft
//   PUT    /admin/academic-sessions/{id}      the same members
//   DELETE /admin/academic-sessions/{id}      any session but the active one
//   POST   /admin/academic-sessions/{id}/activate
//                                             makes it the active session and carries out the
//                                             moves prepared for it: {"updated_students"}
//   POST   /admin/promotions/preview          {"to_session_name", "starts_on", "ends_on",
//                                             "mappings": {"<class id>": <class id> | "graduate"}}
//                                             answers {"summary": {"total_students",
//                                             "promote_count", "graduate_count", "blocked_count"}};
//                                             the students of a section without a choice are
//                                             blocked
//   POST   /admin/promotions/run              the same body; refused while any student is
//                                             blocked; records the moves for that session
//                                             (made as a draft when it does not exist yet)
//   POST   /admin/classes/{id}/promote-selected
//                                             {"to_class_id", "to_session_name", "starts_on"?,
//                                             "ends_on"?, "student_ids"}: records the moves of
//                                             those students: {"promoted_count"}
//   GET    /admin/classes/{id}/detail         {"class", "summary", "attendance" (with "monthly"),
//                                             "teacher", "students_preview" (for a parent, only
//                                             their own children)}
//   POST   /admin/classes/{id}/duplicate      {"section"}: a new section of the same class
//
// Every account of the school reads; administrators, super admins and receptionists change.
//
//   academic_sessions.json   [{"name", "status", "starts_on", "ends_on"}]; a record with
//                            "current_year": true becomes the April-to-March year that holds
//                            the day the backend starts
//   promotion_moves          (no seed) {"session_id", "student_id", "to_class_id" or "graduate"}

#include "clock.h"
#include "collection.h"
#include "figures.h"
#include "module.h"

#include <QDate>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

using namespace qb::sample;
using qb::Json;
namespace json = qb::json;

// Keeps a school's academic sessions and moves its students between class sections in two stages.
// The promotion routes check the choices and only record moves against a session, found by name or
// made as a draft; the activate route later applies those moves to the student records and deletes
// them. Until then a student's class stays as it was, and recording a student again for the same
// session replaces the target. The handlers share one Store of collections, and every lookup is
// made within the caller's school. The class detail is a read-only view computed from the same
// collections at each request.
const std::initializer_list<const char *> kManagers = {"admin", "super_admin", "receptionist"};

// Handlers that change data call this first, so an account without the role gets the 403 before
// anything about the record, such as a 404, is answered.
void requireManager(Call &call)
{
    if (!call.hasRole(kManagers))
        throw ApiError{403, QStringLiteral("This action is unauthorized.")};
}

// Gives 0 for a member that is missing, null or not a whole number, so 0 means "no id" throughout;
// path ids are always positive and never equal it.
qint64 idOf(const Json &record, const char *key)
{
    return json::wholeNumber(json::find(record, key)).value_or(0);
}

// Trims the stored text too, so comparisons made through it ignore blanks around a name, title or
// status.
QString textOf(const Json &record, const char *key)
{
    return json::text(json::find(record, key)).trimmed();
}

// A date member: absent or empty gives an empty text; anything but yyyy-MM-dd is refused.
QString dateMember(const Json &body, const char *key, Validator &v)
{
    const QString text = textOf(body, key);
    if (text.isEmpty())
        return {};
    // The length test is needed because Qt::ISODate also parses a text that goes on after the day:
    // "2025-04-01T08:00" gives a valid date but has 16 characters and is refused here.
    if (!QDate::fromString(text, Qt::ISODate).isValid() || text.size() != 10) {
        v.add(key, QStringLiteral("The %1 must be a date (YYYY-MM-DD).").arg(QString::fromLatin1(key).replace(QLatin1Char('_'), QLatin1Char(' '))));
        // Returning an empty text after the error makes the caller's start and end comparison skip
        // this date, so one bad value is not reported twice.
        return {};
    }
    return text;
}

// Holds references only; the collections are shared with whichever other modules ask for the same
// names, so a change made here is seen there as well.
struct Store
{
    Collection &sessions;
    // Each record keeps its destination under "target": a class id as a number, or the text
    // "graduate".
    Collection &moves;
    // One record per section, so a "class id" in the routes and in a student's class_id means the
    // id of one section, not of a whole class level.
    Collection &sections;
    Collection &students;
    Collection &staff;
    Collection &attendance;
    Collection &homework;
    // One record per student and test; the class detail counts distinct titles, not records.
    Collection &onlineTests;

    // Compares the whole name with case, and returns the stored record itself, not a copy, so
    // callers can update it or compare its address; nullptr when the school has no such session.
    Json *sessionNamed(qint64 school, const QString &name)
    {
        for (Json *session : sessions.records(school)) {
            if (textOf(*session, "name") == name)
                return session;
        }
        return nullptr;
    }

    // Membership is read from each student's class_id at the moment of the call. A graduated
    // student has a null class_id, which reads as 0 and therefore matches no section.
    std::vector<Json *> studentsOf(qint64 school, qint64 classId)
    {
        std::vector<Json *> found;
        for (Json *student : students.records(school)) {
            if (idOf(*student, "class_id") == classId)
                found.push_back(student);
        }
        return found;
    }

    // The session a promotion is prepared for: the one of that name, else a new draft.
    Json &targetSession(qint64 school, const QString &name, const QString &start, const QString &end)
    {
        // An active session is refused because moves are applied only on activation, and an active
        // session cannot be activated again: the moves would wait forever. For a session that is
        // reused, the dates sent are ignored and the stored ones stay.
        if (Json *session = sessionNamed(school, name)) {
            if (textOf(*session, "status") == QLatin1String("active"))
                refuseField("to_session_name", QStringLiteral("The session %1 is already active.").arg(name));
            return *session;
        }
        // A date that was not sent is stored as null rather than as an empty text.
        return sessions.insert(Json{{"name", qb::ss(name)},
                                    {"status", "draft"},
                                    {"starts_on", start.isEmpty() ? Json() : Json(qb::ss(start))},
                                    {"ends_on", end.isEmpty() ? Json() : Json(qb::ss(end))}},
                               school);
    }

    // Records one student's move, replacing an earlier one for the same session.
    void prepareMove(qint64 school, qint64 sessionId, qint64 studentId, const Json &target)
    {
        // Matching on session and student together keeps one move per student and session. If
        // student 7 is first sent to class 12 and then set to "graduate", the single record
        // changes its target; a move for another session is left alone.
        for (Json *move : moves.records(school)) {
            if (idOf(*move, "session_id") == sessionId && idOf(*move, "student_id") == studentId) {
                moves.update(*move, Json{{"target", target}});
                return;
            }
        }
        moves.insert(Json{{"session_id", sessionId}, {"student_id", studentId}, {"target", target}}, school);
    }
};

// The checked request body that preview and run share, so both judge the same input by the same
// rules. The dates are empty when not sent, and a section missing from mappings means that no
// choice was made for it.
struct PromotionBody
{
    QString name;
    QString start;
    QString end;
    std::map<qint64, Json> mappings; // source class id -> target id or "graduate"
};

// Works in two stages: problems with the plain members are collected and reported together by
// v.check(), then the mappings are read one by one and the first bad entry ends the request. It
// only reads, so preview can use it without side effects.
PromotionBody readPromotion(Call &call, Store &store)
{
    const qint64 school = call.schoolId();
    const Json body = call.jsonBody();
    Validator v;
    PromotionBody read;
    read.name = textField(body, "to_session_name", QStringLiteral("session name"), v, Text::Trimmed, 40);
    read.start = dateMember(body, "starts_on", v);
    read.end = dateMember(body, "ends_on", v);
    // Texts in yyyy-MM-dd form sort like the dates they name, so a plain text comparison is
    // enough. A session may start and end on the same day.
    if (!read.start.isEmpty() && !read.end.isEmpty() && read.end < read.start)
        v.add("ends_on", QStringLiteral("The session must not end before it starts."));
    // Leaving out the mappings is not an error: the map stays empty and every student in a section
    // counts as blocked in the summary.
    const Json *mappings = json::find(body, "mappings");
    if (mappings && !mappings->is_object())
        v.add("mappings", QStringLiteral("The class mappings must be an object."));
    // Must come before the loop, which relies on mappings being an object.
    v.check();
    if (mappings) {
        for (const auto &[key, value] : mappings->items()) {
            bool okKey = false;
            // JSON object keys are always texts, so the source class id arrives as "12" and is
            // parsed back to 12; a key that is no number is answered like an unknown class.
            const qint64 source = QString::fromStdString(key).toLongLong(&okKey);
            if (!okKey || !store.sections.find(source, school))
                refuseField("mappings", QStringLiteral("The class %1 was not found.").arg(QString::fromStdString(key)));
            if (value.is_string() && value.get<std::string>() == "graduate") {
                // The word is kept as a text and a class id as a number; summaryOf and the
                // activate route tell the two cases apart by is_string() alone.
                read.mappings[source] = "graduate";
                continue;
            }
            const std::optional<qint64> target = json::wholeNumber(&value);
            // The target has to be a section of the caller's own school, just like the source.
            if (!target || !store.sections.find(*target, school))
                refuseField("mappings", QStringLiteral("The next class of class %1 was not found.").arg(source));
            read.mappings[source] = *target;
        }
    }
    return read;
}

// Puts every section's students into exactly one of three groups, so the groups add up to the
// total. With 30 students mapped to a class, 25 to "graduate" and 4 in a section without a choice,
// it gives total 59, promote 30, graduate 25, blocked 4. Students whose class_id names no section
// are not counted.
Json summaryOf(Store &store, qint64 school, const PromotionBody &body)
{
    qint64 total = 0, promote = 0, graduate = 0, blocked = 0;
    for (const Json *section : store.sections.records(school)) {
        const qint64 id = idOf(*section, "id");
        const qint64 count = qint64(store.studentsOf(school, id).size());
        total += count;
        // A section without a choice blocks by its number of students, so an empty one adds 0 and
        // does not hold up a run.
        const auto choice = body.mappings.find(id);
        if (choice == body.mappings.end())
            blocked += count;
        else if (choice->second.is_string())
            graduate += count;
        else
            promote += count;
    }
    return Json{{"total_students", total}, {"promote_count", promote}, {"graduate_count", graduate}, {"blocked_count", blocked}};
}

// The C locale keeps the label in English ("Apr") whatever the language of the machine.
QString monthLabel(const QDate &day)
{
    return QLocale::c().monthName(day.month(), QLocale::ShortFormat);
}

// A whole of 0 gives 0 instead of a division by zero. Halves round away from zero: 2 of 3 gives
// 67, and 1 of 8 (12.5) gives 13.
qint64 roundedPercent(qint64 part, qint64 whole)
{
    return whole == 0 ? 0 : qint64(std::lround(100.0 * double(part) / double(whole)));
}

} // namespace

QB_SAMPLE_MODULE(academic_sessions)
{
    // The members are filled by position and all have the same type, so this order must match the
    // declaration order in Store; a swapped pair would still compile and read the wrong data. The
    // handlers run after this setup has returned, and their copies of the shared pointer keep the
    // Store alive.
    auto store = std::make_shared<Store>(Store{m.collection(QStringLiteral("academic_sessions")),
                                               m.collection(QStringLiteral("promotion_moves")),
                                               m.collection(QStringLiteral("classes")),
                                               m.collection(QStringLiteral("class_students")),
                                               m.collection(QStringLiteral("staff_accounts")),
                                               m.collection(QStringLiteral("attendance_records")),
                                               m.collection(QStringLiteral("homework")),
                                               m.collection(QStringLiteral("student_online_tests"))});

    // The seeded "current year" session follows the day the backend starts.
    const QDate today = Clock::today();
    // January to March belong to the year that began the April before. A start on 10 February 2026
    // gives year 2025: name "2025-26", from 2025-04-01 to 2026-03-31. The two-digit padding keeps
    // a name such as "2008-09" from losing its zero.
    const int year = today.month() < 4 ? today.year() - 1 : today.year();
    for (Json *session : store->sessions.all()) {
        if (!json::isTrue(json::find(*session, "current_year")))
            continue;
        // The marker is dropped because the list route returns session records whole and would
        // otherwise show it to clients.
        session->erase("current_year");
        (*session)["name"] = qb::ss(QStringLiteral("%1-%2").arg(year).arg((year + 1) % 100, 2, 10, QLatin1Char('0')));
        (*session)["starts_on"] = qb::ss(QDate(year, 4, 1).toString(Qt::ISODate));
        (*session)["ends_on"] = qb::ss(QDate(year + 1, 3, 31).toString(Qt::ISODate));
    }

    m.route("GET", QStringLiteral("/admin/academic-sessions"), [store](Call &call) {
        const qint64 school = call.schoolId();
        const QString asked = call.query(QStringLiteral("school_id")).trimmed();
        Json rows = Json::array();
        // Asking for another school's sessions is answered with an empty list, not an error and
        // not the caller's own sessions.
        if (!asked.isEmpty() && asked != QString::number(school))
            return ok(std::move(rows));
        std::vector<Json *> sessions = store->sessions.records(school);
        // Newest start first, by text comparison. Sessions without a start date have an empty text
        // and come last, and the stable sort keeps the stored order among equals. Only this local
        // list of pointers is reordered.
        std::stable_sort(sessions.begin(), sessions.end(),
                         [](const Json *a, const Json *b) { return textOf(*a, "starts_on") > textOf(*b, "starts_on"); });
        for (const Json *session : sessions)
            rows.push_back(*session);
        return ok(std::move(rows));
    });

    // Shared by create and update, so both apply the same checks to the name and dates.
    const auto readSession = [](Call &call) {
        const Json body = call.jsonBody();
        Validator v;
        const QString name = textField(body, "name", QStringLiteral("name"), v, Text::Trimmed, 40);
        const QString start = dateMember(body, "starts_on", v);
        const QString end = dateMember(body, "ends_on", v);
        if (!start.isEmpty() && !end.isEmpty() && end < start)
            v.add("ends_on", QStringLiteral("The session must not end before it starts."));
        v.check();
        // Carries only these three members, so a "status" in the body has no effect and changes by
        // activation alone. A date left out becomes null here, which means an update has to send
        // both dates again to keep them.
        return Json{{"name", qb::ss(name)},
                    {"starts_on", start.isEmpty() ? Json() : Json(qb::ss(start))},
                    {"ends_on", end.isEmpty() ? Json() : Json(qb::ss(end))}};
    };

    m.route("POST", QStringLiteral("/admin/academic-sessions"), [store, readSession](Call &call) {
        requireManager(call);
        Json record = readSession(call);
        const qint64 school = call.schoolId();
        // Names must be unique within a school because the promotion routes find their target
        // session by name.
        if (store->sessionNamed(school, json::text(json::find(record, "name"))))
            refuseField("name", QStringLiteral("A session with this name already exists."));
        record["status"] = "draft";
        return ok(store->sessions.insert(record, school), QStringLiteral("Academic session created"), 201);
    });

    m.route("PUT", QStringLiteral("/admin/academic-sessions/{}"), [store, readSession](Call &call) {
        requireManager(call);
        const qint64 school = call.schoolId();
        Json *session = store->sessions.find(call.idParam(0, QStringLiteral("Session")), school);
        if (!session)
            throw ApiError{404, QStringLiteral("Academic session not found.")};
        const Json changes = readSession(call);
        const Json *same = store->sessionNamed(school, json::text(json::find(changes, "name")));
        // Comparing addresses lets a session keep its own name, for instance when only its dates
        // change, while the name of any other session is refused.
        if (same && same != session)
            refuseField("name", QStringLiteral("A session with this name already exists."));
        store->sessions.update(*session, changes);
        return ok(*session, QStringLiteral("Academic session updated"));
    });

    m.route("DELETE", QStringLiteral("/admin/academic-sessions/{}"), [store](Call &call) {
        requireManager(call);
        const qint64 school = call.schoolId();
        const qint64 id = call.idParam(0, QStringLiteral("Session"));
        const Json *session = store->sessions.find(id, school);
        if (!session)
            throw ApiError{404, QStringLiteral("Academic session not found.")};
        if (textOf(*session, "status") == QLatin1String("active"))
            throw ApiError{422, QStringLiteral("The active session cannot be deleted.")};
        // The ids are gathered first and removed afterwards, so no record is removed while the
        // loop still walks over pointers to them. The moves go along with the session because
        // nothing could apply them once it is gone.
        std::vector<qint64> moves;
        for (const Json *move : store->moves.records(school)) {
            if (idOf(*move, "session_id") == id)
                moves.push_back(idOf(*move, "id"));
        }
        for (qint64 move : moves)
            store->moves.remove(move, school);
        store->sessions.remove(id, school);
        return ok(nullptr, QStringLiteral("Academic session deleted"));
    });

    m.route("POST", QStringLiteral("/admin/academic-sessions/{}/activate"), [store](Call &call) {
        requireManager(call);
        const qint64 school = call.schoolId();
        const qint64 id = call.idParam(0, QStringLiteral("Session"));
        Json *session = store->sessions.find(id, school);
        if (!session)
            throw ApiError{404, QStringLiteral("Academic session not found.")};
        if (textOf(*session, "status") == QLatin1String("active"))
            throw ApiError{422, QStringLiteral("This session is already active.")};
        // Closes the previous active session before the new one is marked; run the other way
        // round, this loop would find the new session active too and complete it at once.
        for (Json *other : store->sessions.records(school)) {
            if (textOf(*other, "status") == QLatin1String("active"))
                store->sessions.update(*other, Json{{"status", "completed"}});
        }
        store->sessions.update(*session, Json{{"status", "active"}});
        qint64 updated = 0;
        // Collects every move of this session, including those skipped below. With three moves,
        // one of them for a deleted student, updated_students is 2 but all three moves are
        // removed.
        std::vector<qint64> done;
        for (const Json *move : store->moves.records(school)) {
            if (idOf(*move, "session_id") != id)
                continue;
            done.push_back(idOf(*move, "id"));
            Json *student = store->students.find(idOf(*move, "student_id"), school);
            if (!student)
                continue;
            const Json *target = json::find(*move, "target");
            if (target && target->is_string()) {
                // Clearing the class members takes the student out of every section's list; the
                // record itself stays, marked as graduated.
                store->students.update(*student, Json{{"class_id", nullptr}, {"class_name", nullptr}, {"section", nullptr},
                                                     {"status", "graduated"}});
                ++updated;
                continue;
            }
            // The section is looked up again because it may have been deleted since the move was
            // prepared; in that case the student stays in the present class and is not counted.
            const Json *section = store->sections.find(json::wholeNumber(target).value_or(0), school);
            if (!section)
                continue;
            // A student record carries its own copy of the class name and section, which other
            // modules read (the accountant's refunds do), so both must change together with
            // class_id.
            store->students.update(*student, Json{{"class_id", idOf(*section, "id")},
                                                 {"class_name", qb::ss(textOf(*section, "name"))},
                                                 {"section", qb::ss(textOf(*section, "section"))}});
            ++updated;
        }
        for (qint64 moveId : done)
            store->moves.remove(moveId, school);
        return ok(Json{{"updated_students", updated}}, QStringLiteral("Academic session activated"));
    });

    m.route("POST", QStringLiteral("/admin/promotions/preview"), [store](Call &call) {
        requireManager(call);
        // Preview stops after counting: no session is made and no move is recorded.
        const PromotionBody body = readPromotion(call, *store);
        return ok(Json{{"summary", summaryOf(*store, call.schoolId(), body)}});
    });

    m.route("POST", QStringLiteral("/admin/promotions/run"), [store](Call &call) {
        requireManager(call);
        const qint64 school = call.schoolId();
        const PromotionBody body = readPromotion(call, *store);
        const Json summary = summaryOf(*store, school, body);
        // Checked before targetSession, so a refused run does not leave a new draft session
        // behind.
        if (json::wholeNumber(json::find(summary, "blocked_count")).value_or(0) > 0)
            throw ApiError{422, QStringLiteral("Choose a next class for every class with students.")};
        const Json &session = store->targetSession(school, body.name, body.start, body.end);
        const qint64 sessionId = idOf(session, "id");
        // Records moves for the students who are in each section now; someone who joins a section
        // later has no move unless the promotion is run again before activation.
        for (const auto &[source, target] : body.mappings) {
            for (const Json *student : store->studentsOf(school, source))
                store->prepareMove(school, sessionId, idOf(*student, "id"), target);
        }
        return ok(Json{{"summary", summary}, {"session_id", sessionId}},
                  QStringLiteral("Promotion prepared. Students move when %1 is activated.").arg(body.name));
    });

    m.route("POST", QStringLiteral("/admin/classes/{}/promote-selected"), [store](Call &call) {
        requireManager(call);
        const qint64 school = call.schoolId();
        const qint64 classId = call.idParam(0, QStringLiteral("Class"));
        if (!store->sections.find(classId, school))
            throw ApiError{404, QStringLiteral("Class not found.")};
        const Json body = call.jsonBody();
        Validator v;
        const QString name = textField(body, "to_session_name", QStringLiteral("session name"), v, Text::Trimmed, 40);
        const QString start = dateMember(body, "starts_on", v);
        const QString end = dateMember(body, "ends_on", v);
        const std::optional<qint64> target = json::wholeNumber(json::find(body, "to_class_id"));
        // The target must be a section here, so graduating students goes through the run route
        // instead.
        if (!target || !store->sections.find(*target, school))
            v.add("to_class_id", QStringLiteral("Select the next class."));
        else if (*target == classId)
            v.add("to_class_id", QStringLiteral("The next class must differ from this class."));
        const Json *ids = json::find(body, "student_ids");
        if (!ids || !ids->is_array() || ids->empty())
            v.add("student_ids", QStringLiteral("Select at least one student."));
        v.check();
        // Every id is checked before the session is made or a move recorded, so one wrong student
        // refuses the whole request and changes nothing.
        std::vector<qint64> chosen;
        for (const Json &id : *ids) {
            const std::optional<qint64> value = json::wholeNumber(&id);
            const Json *student = value ? store->students.find(*value, school) : nullptr;
            // Being a student of the school is not enough: the student must be in the class named
            // in the path at this moment.
            if (!student || idOf(*student, "class_id") != classId)
                refuseField("student_ids", QStringLiteral("The student %1 is not in this class.").arg(json::text(id)));
            chosen.push_back(*value);
        }
        const Json &session = store->targetSession(school, name, start, end);
        const qint64 sessionId = idOf(session, "id");
        for (qint64 id : chosen)
            store->prepareMove(school, sessionId, id, *target);
        return ok(Json{{"promoted_count", qint64(chosen.size())}, {"session_id", sessionId}},
                  QStringLiteral("Students prepared for %1").arg(name));
    });

    m.route("GET", QStringLiteral("/admin/classes/{}/detail"), [store](Call &call) {
        const qint64 school = call.schoolId();
        const qint64 id = call.idParam(0, QStringLiteral("Class"));
        const Json *section = store->sections.find(id, school);
        if (!section)
            throw ApiError{404, QStringLiteral("Class not found.")};
        const std::vector<Json *> students = store->studentsOf(school, id);
        // A copy, so the student count and teacher name added for the reply do not end up in the
        // stored section.
        Json shown = *section;
        shown["student_count"] = qint64(students.size());

        qint64 homework = 0;
        // The comparison yields true or false and adds 1 or 0.
        for (const Json *item : store->homework.records(school))
            homework += idOf(*item, "class_id") == id;
        QStringList tests;
        for (const Json *result : store->onlineTests.records(school)) {
            const qint64 student = idOf(*result, "student_id");
            // Results name a student, not a class, so a test counts for the class when one of its
            // present students took it. Twenty results titled "Algebra" and five titled "Optics"
            // count as two tests.
            const bool ours = std::any_of(students.begin(), students.end(), [student](const Json *s) { return idOf(*s, "id") == student; });
            const QString title = textOf(*result, "title");
            if (ours && !tests.contains(title))
                tests << title;
        }

        // Attendance by month, oldest first: the school days marked (holidays left out).
        AttendanceTally all;
        // The map sorts its keys as texts, and with the year first that is also the order in time:
        // "2025-12" comes before "2026-01". This gives the monthly list its order without a sort.
        std::map<QString, AttendanceTally> months; // "yyyy-MM"
        // Selected by the class_id on the attendance record, not by the present students, so marks
        // made for this class still count after a student has moved on.
        for (const Json *record : store->attendance.records(school)) {
            if (idOf(*record, "class_id") != id)
                continue;
            const QDate day = markDay(*record);
            if (!day.isValid())
                continue;
            months[day.toString(QStringLiteral("yyyy-MM"))].add(*record);
            all.add(*record);
        }
        Json monthly = Json::array();
        for (const auto &[key, tally] : months) {
            // A month gets its entry as soon as it has a record, even if no day of it counts;
            // leaving it out avoids showing it as 0 percent.
            if (tally.days() == 0)
                continue;
            const QDate first = QDate::fromString(key + QStringLiteral("-01"), Qt::ISODate);
            monthly.push_back(Json{{"label", qb::ss(monthLabel(first))},
                                   {"percentage", roundedPercent(tally.present, tally.days())},
                                   {"total", tally.days()}});
        }
        // Null says that nothing has been marked yet, which a client can tell apart from a true 0
        // percent.
        Json attendance{{"percentage", all.days() ? Json(all.percent()) : Json(nullptr)},
                        {"present", all.present},
                        {"total", all.days()},
                        {"monthly", std::move(monthly)}};

        // Stays an empty object when the section has no teacher or the account is not found.
        Json teacher = Json::object();
        if (const Json *account = store->staff.find(idOf(*section, "teacher_user_id"), school)) {
            teacher = Json{{"name", qb::ss(textOf(*account, "name"))},
                           {"phone", qb::ss(textOf(*account, "phone"))},
                           {"email", qb::ss(textOf(*account, "email"))},
                           {"subject", qb::ss(textOf(*account, "subject"))}};
            // The name from the staff account replaces one stored with the section, which may be
            // out of date.
            shown["teacher_name"] = teacher["name"];
        }

        // A parent sees their own children of the class only.
        const bool parent = call.hasRole({"parent"});
        const QList<qint64> children = parent ? call.linkedStudentIds() : QList<qint64>();
        Json preview = Json::array();
        for (const Json *student : students) {
            // The limit counts the students already added, not those looked at, so a parent's
            // child is found even as the thirtieth in the class.
            if (preview.size() >= 5)
                break;
            if (!parent || children.contains(idOf(*student, "id")))
                preview.push_back(*student);
        }
        return ok(Json{{"class", std::move(shown)},
                       {"summary", Json{{"student_count", qint64(students.size())},
                                        {"homework_count", homework},
                                        {"syllabus_count", 0},
                                        {"online_test_count", qint64(tests.size())}}},
                       {"attendance", std::move(attendance)},
                       {"teacher", std::move(teacher)},
                       {"students_preview", std::move(preview)}});
    });

    m.route("POST", QStringLiteral("/admin/classes/{}/duplicate"), [store](Call &call) {
        requireManager(call);
        const qint64 school = call.schoolId();
        const Json *section = store->sections.find(call.idParam(0, QStringLiteral("Class")), school);
        if (!section)
            throw ApiError{404, QStringLiteral("Class not found.")};
        Validator v;
        const QString name = textField(call.jsonBody(), "section", QStringLiteral("section"), v, Text::Trimmed, 40);
        v.check();
        const qint64 level = idOf(*section, "class_level_id");
        const QString className = textOf(*section, "name");
        for (const Json *row : store->sections.records(school)) {
            // Sections of one class share a class_level_id; a section without one (0) is compared
            // by class name instead.
            const bool sameClass = level ? idOf(*row, "class_level_id") == level : textOf(*row, "name") == className;
            // Case is ignored, so "a" is refused where section "A" exists.
            if (sameClass && textOf(*row, "section").compare(name, Qt::CaseInsensitive) == 0)
                refuseField("section", QStringLiteral("The section %1 already exists in this class.").arg(name));
        }
        Json copy = *section;
        // These members belong to the original section alone: its identity and timestamps, and its
        // teacher, who would otherwise be shown for both sections. All other members are carried
        // over as they are.
        for (const char *key : {"id", "school_id", "created_at", "updated_at", "teacher_user_id", "teacher_name"})
            copy.erase(key);
        copy["section"] = qb::ss(name);
        const Json &created = store->sections.insert(copy, school);
        return ok(created, QStringLiteral("Class duplicated"), 201);
    });
}
