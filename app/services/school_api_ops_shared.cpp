// Shared lookups (classes, students, subjects, users) and the generic record operations.

#include "services/school_api_paths.h"
#include "services/school_api_service.h"

#include "core/worker.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace qb {

using api::Query;

namespace {

// Treats a missing key and a null value alike, so a null sent by the server can still be filled
// from another key.
bool isUnset(const Json &row, std::string_view key)
{
    return json::isNone(json::find(row, key));
}

// Returns a copy, or null when none of the keys has a value. The copy matters: callers assign the
// result back into the same row, and adding a key there could invalidate a pointer into it.
Json firstNonNull(const Json &row, std::initializer_list<std::string_view> keys)
{
    const Json *value = json::firstOf(row, keys);
    return value ? *value : Json();
}

} // namespace

// ---- Row rules ------------------------------------------------------------------------------

Json SchoolApiService::normalizeAdminClass(const Json &source)
{
    // Anything but an object starts as an empty one, so the steps below can use keys freely. Such
    // a row ends with its name, section and count keys present but null.
    Json row = source.is_object() ? source : Json::object();
    if (const Json *id = json::firstOf(row, {"id", "class_id", "classId", "school_class_id", "c.id"})) {
        // Copied before the row is written to, since id points into that same row. A source with
        // only "classId": 7 ends with both id and class_id set to 7; with no id under any of these
        // names, neither key is added.
        const Json value = *id;
        row["id"] = value;
        if (isUnset(row, "class_id"))
            row["class_id"] = value;
    }
    if (isUnset(row, "name"))
        row["name"] = firstNonNull(row, {"class_name", "className", "display_name", "label"});
    // Has to follow the step above, because it copies the name just settled: {"label": "5A"} ends
    // with both name and class_name as "5A".
    if (isUnset(row, "class_name"))
        row["class_name"] = row["name"];
    if (isUnset(row, "section"))
        row["section"] = firstNonNull(row, {"class_section"});
    if (isUnset(row, "teacher_name"))
        row["teacher_name"] = firstNonNull(row, {"teacher", "teacherName", "class_teacher", "assigned_teacher"});
    if (isUnset(row, "room_no"))
        row["room_no"] = firstNonNull(row, {"room", "room_number", "roomNo"});
    if (isUnset(row, "student_count"))
        row["student_count"] = firstNonNull(row, {"students_count", "total_students", "studentCount"});
    // Tested a second time because the step above may have stored null. Only then are the listed
    // students counted, so an explicit figure wins over the array: a count of 30 stays 30 even
    // when just 3 students are included.
    if (isUnset(row, "student_count")) {
        const Json *students = json::find(row, "students");
        if (students && students->is_array())
            row["student_count"] = students->size();
    }
    // Keeps both spellings of the count filled. It comes last so that a figure counted from the
    // array is copied as well.
    if (isUnset(row, "students_count"))
        row["students_count"] = row["student_count"];
    return row;
}

// Keeps the first row for each class id and the order of the rest. Comparison is by trimmed text,
// so an id of 7 and one of "7" are the same class.
JsonList SchoolApiService::uniqueClassRows(JsonList rows)
{
    JsonList unique;
    unique.reserve(rows.size());
    QSet<QString> seen;
    for (Json &row : rows) {
        const QString key = json::textOf(row, {"id", "class_id", "classId"}).trimmed();
        // Rows without an id cannot be told apart, so all of them are kept; treating the empty
        // text as a key would drop all but the first.
        if (!key.isEmpty()) {
            if (seen.contains(key))
                continue;
            seen.insert(key);
        }
        unique.push_back(std::move(row));
    }
    return unique;
}

Json SchoolApiService::normalizeStudent(const Json &source)
{
    Json row = source;
    shapeStudent(row);
    return row;
}

// Changes the row in place and is handed to directList by studentRows, so each student row passes
// through it. It adds the common key names beside the original ones and removes nothing.
void SchoolApiService::shapeStudent(Json &row)
{
    if (!row.is_object())
        return;
    // This tests for the key and not for its value, unlike normalizeAdminClass: an "id" that is
    // present but null stays null even when student_id is set.
    const auto has = [&row](const char *key) { return row.contains(key); };
    if (has("student_id") && !has("id"))
        row["id"] = row["student_id"];
    if (has("roll_number") && !has("roll_no"))
        row["roll_no"] = row["roll_number"];
    if (has("admission_no") && !has("admission_number"))
        row["admission_number"] = row["admission_no"];
}

// ---- Classes --------------------------------------------------------------------------------

QCoro::Task<JsonList> SchoolApiService::getClasses(QString token)
{
    Json body = co_await timedGet(QStringLiteral("/meta/classes"), std::move(token));
    // These rows are not put through normalizeAdminClass, so callers get the server's own key
    // names, with repeated classes removed.
    co_return uniqueClassRows(extractList(std::move(body)));
}

QCoro::Task<JsonList> SchoolApiService::getAdminClasses(QString token, QString schoolId)
{
    const QString path = Query().addIf(!schoolId.isEmpty(), QStringLiteral("school_id"), schoolId)
                             .on(QStringLiteral("/admin/classes"));
    Json body = co_await direct("GET", path, std::move(token), std::nullopt, QStringLiteral("Unable to load classes"));
    JsonList rows = extractList(std::move(body));
    // Normalizing must come before removing duplicates: uniqueClassRows looks only at id, class_id
    // and classId. Two rows that carry just "school_class_id": 4 are seen as one class only after
    // their id has been filled in.
    for (Json &row : rows)
        row = normalizeAdminClass(row);
    co_return uniqueClassRows(std::move(rows));
}

QCoro::Task<JsonList> SchoolApiService::getContentClasses(QString token)
{
    // The calls after the first wait go through a handle that shares this client, so the
    // composite stays sound even when its owner goes away meanwhile.
    SchoolApiService self(m_client);
    try {
        // The token is copied and not moved, because the fallback below needs it again. An empty
        // list leads to the fallback just as a failure does.
        JsonList rows = co_await self.getAdminClasses(token);
        if (!rows.empty())
            co_return rows;
    } catch (...) {
        // fall back to the class list below
    }
    co_return co_await self.getClasses(token);
}

// ---- Students, subjects, users --------------------------------------------------------------

QCoro::Task<JsonList> SchoolApiService::studentRows(QString path, QString token, std::optional<qint64> classId)
{
    // The 0 is only a filler for the argument, which is evaluated even without a class id; it is
    // never sent in that case. A class id of 0 that was really given is sent.
    const QString target = Query().addIf(classId.has_value(), QStringLiteral("class_id"), QString::number(classId.value_or(0))).on(path);
    co_return co_await directList(target, std::move(token), QStringLiteral("Unable to load students"), &shapeStudent);
}

QCoro::Task<JsonList> SchoolApiService::getTeacherStudents(QString token, std::optional<qint64> classId)
{
    co_return co_await studentRows(QStringLiteral("/meta/students"), std::move(token), classId);
}

namespace {

// Rows keyed by the text form of their "id", in first-seen order; a later row with the
// same key replaces the earlier one in place. Rows without an id share one key.
class RowsById
{
public:
    // Replacing in place keeps positions stable, so the stored indexes stay right across calls.
    // Rows with the ids 5, 8, 5 end as two rows: the third row in the first place, then 8.
    void enter(JsonList rows)
    {
        m_index.reserve(m_index.size() + qsizetype(rows.size()));
        for (Json &row : rows) {
            const Json *id = json::find(row, "id");
            // The "=" before each real id keeps it apart from the key for rows without one,
            // whatever text the id holds. Ids are compared as text, so 5 and "5" meet under "=5".
            const QString key = json::isNone(id) ? QStringLiteral("\x01none") : QStringLiteral("=") + json::text(id);
            const auto it = m_index.constFind(key);
            if (it != m_index.constEnd()) {
                m_rows[*it] = std::move(row);
            } else {
                // The index is taken before the row is added, when the current size is exactly the
                // position the row will get.
                m_index.insert(key, m_rows.size());
                m_rows.push_back(std::move(row));
            }
        }
    }
    // Empties the rows but leaves the index as it was, so call this last and enter nothing
    // afterwards.
    JsonList take() { return std::move(m_rows); }

private:
    JsonList m_rows;
    QHash<QString, size_t> m_index;
};

// Replies of up to this many rows in all are merged on the calling thread; more on a worker.
constexpr size_t kMergeHereRows = 2048;

} // namespace

// Collects students from one request without a class and one for each known class, then merges
// them by id. With both flags off, failures only make the list shorter. failWhenNoneLoaded throws
// if no student request succeeded; failOnAnyFailure throws if any of them failed, or if neither
// class list could be loaded.
QCoro::Task<JsonList> SchoolApiService::getAllTeacherStudents(QString token, bool failWhenNoneLoaded, bool failOnAnyFailure)
{
    SchoolApiService self(m_client);

    JsonList classes;
    // A flag carries the failure out of the handler because co_await is not allowed inside a catch
    // block. Only a failure leads to getClasses here; an empty admin list is accepted, unlike in
    // getContentClasses.
    bool adminFailed = false;
    try {
        classes = co_await self.getAdminClasses(token);
    } catch (...) {
        adminFailed = true;
    }
    if (adminFailed) {
        try {
            classes = co_await self.getClasses(token);
        } catch (...) {
            // The admin list has failed already, so this is the loss of the last source of
            // classes. The lenient form goes on with just the request that names no class.
            if (failOnAnyFailure)
                throw;
            classes.clear();
        }
    }

    // A student request that fails counts as no students; the strict form fails when none of
    // them succeeded, with the last failure.
    bool anyLoaded = false;
    bool anyFailed = false;
    std::exception_ptr lastFailure;
    JsonList everyone;
    try {
        everyone = co_await self.getTeacherStudents(token);
        anyLoaded = true;
    } catch (...) {
        if (failOnAnyFailure)
            throw;
        lastFailure = std::current_exception();
        everyone.clear();
    }
    // With no classes to ask for, the first reply is the whole answer and goes back without
    // passing through the merge, so its rows stay exactly as received.
    if (classes.empty()) {
        if (failWhenNoneLoaded && !anyLoaded && lastFailure)
            std::rethrow_exception(lastFailure);
        co_return everyone;
    }

    // Every reply is kept as it came, and they are merged at the end on a worker thread: tens of
    // thousands of rows keyed and the rows they replace freed without the window waiting.
    std::vector<JsonList> replies;
    replies.reserve(classes.size() + 1);
    // This reply goes in first, so it sets the order, and rows from the class replies replace its
    // rows for the same student.
    replies.push_back(std::move(everyone));
    constexpr size_t kBatch = 5;
    // Classes are taken in groups of five, so 12 of them go as 5, 5 and 2. The next group starts
    // only when the one before has been fully awaited, which limits the load on the server.
    for (size_t start = 0; start < classes.size(); start += kBatch) {
        std::vector<QCoro::Task<JsonList>> batch;
        for (size_t i = start; i < std::min(start + kBatch, classes.size()); ++i)
            batch.push_back(self.getTeacherStudents(token, json::wholeNumber(json::find(classes[i], "id"))));
        // Awaited in the order of the classes, not of arrival, so the merged order and the row
        // that wins do not depend on network timing.
        for (auto &task : batch) {
            JsonList rows;
            try {
                rows = co_await std::move(task);
                anyLoaded = true;
            } catch (...) {
                // The rest of the batch is still awaited before a strict gathering fails.
                anyFailed = true;
                lastFailure = std::current_exception();
                rows.clear();
            }
            // A failed class adds an empty list, which the merge passes over.
            replies.push_back(std::move(rows));
        }
    }
    // Checked once all batches are done. A success of the request without a class counts as loaded
    // too, so with only failWhenNoneLoaded set, failed class requests go unreported in that case.
    if ((failWhenNoneLoaded && !anyLoaded && lastFailure) || (failOnAnyFailure && anyFailed))
        std::rethrow_exception(lastFailure);
    size_t total = 0;
    for (const JsonList &rows : replies)
        total += rows.size();
    // Captures nothing and takes the lists by value, so the same code can run here or on another
    // thread without touching this coroutine's state.
    const auto merge = [](std::vector<JsonList> lists) {
        RowsById merged;
        for (JsonList &rows : lists)
            merged.enter(std::move(rows));
        // Frees the emptied lists as part of the merge, on whichever thread is running it.
        lists.clear();
        return merged.take();
    };
    // Counts rows before merging, so duplicates are included: 2048 rows are merged here and 2049
    // go to the worker.
    if (total <= kMergeHereRows)
        co_return merge(std::move(replies));
    // The replies move into the lambda, which must be mutable because it moves them on into the
    // merge. They may not be used here afterwards.
    QCoro::Task<JsonList> merging = runOnWorker([merge, replies = std::move(replies)]() mutable { return merge(std::move(replies)); });
    co_return co_await std::move(merging);
}

QCoro::Task<JsonList> SchoolApiService::getSubjects(QString token, std::optional<qint64> classId)
{
    const QString path = Query().addIf(classId.has_value(), QStringLiteral("class_id"), QString::number(classId.value_or(0)))
                             .on(QStringLiteral("/subjects"));
    co_return co_await directList(path, std::move(token), QStringLiteral("Unable to load subjects"));
}

QCoro::Task<JsonList> SchoolApiService::getAdminUsers(QString token, QString role)
{
    const QString path = Query().addIf(!role.isEmpty(), QStringLiteral("role"), role).on(QStringLiteral("/admin/users"));
    co_return co_await directList(path, std::move(token), QStringLiteral("Unable to load users"));
}

// ---- Generic records on a caller's path -----------------------------------------------------

QCoro::Task<SchoolApiService::ListPage> SchoolApiService::getFeatureListPage(QString token, QString path,
                                                                            std::optional<int> pageNumber,
                                                                            std::optional<int> perPage)
{
    // The caller's path may already hold a query, so the separator is chosen afresh on each call:
    // page 2 and 50 per page turn /x into /x?page=2&per_page=50, and /x?role=a into
    // /x?role=a&page=2&per_page=50.
    const auto addNumber = [&path](const QString &key, int number) {
        path += QString(path.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + key
            + QLatin1Char('=') + QString::number(number);
    };
    if (pageNumber)
        addNumber(QStringLiteral("page"), *pageNumber);
    if (perPage)
        addNumber(QStringLiteral("per_page"), *perPage);
    Json body = co_await timedGet(std::move(path), std::move(token));
    ListPage page;
    // The paging figures have to be read before extractList, which takes the body over by move and
    // leaves nothing reliable to read.
    page.total = extractTotal(body);
    page.currentPage = extractPageNumber(body, "current_page");
    page.lastPage = extractPageNumber(body, "last_page");
    page.rows = extractList(std::move(body));
    co_return page;
}

// The path is used as given, here and in the calls below, and is not put through seg; the caller
// must supply it complete, with ids and any query already encoded.
QCoro::Task<JsonList> SchoolApiService::getFeatureList(QString token, QString path)
{
    co_return co_await timedList(std::move(path), std::move(token));
}

QCoro::Task<Json> SchoolApiService::getFeatureDetail(QString token, QString path)
{
    co_return co_await timedMap(std::move(path), std::move(token));
}

QCoro::Task<Json> SchoolApiService::createFeatureItem(QString token, QString path, Json body)
{
    co_return co_await postForMap(std::move(path), std::move(token), std::move(body));
}

// Shares one general error text among all features, since the path alone does not tell what kind
// of record is being changed.
QCoro::Task<Json> SchoolApiService::updateFeatureItem(QString token, QString path, Json body)
{
    co_return co_await directMap("PUT", std::move(path), std::move(token), std::move(body),
                                 QStringLiteral("Unable to update data"));
}

QCoro::Task<> SchoolApiService::deleteFeatureItem(QString token, QString path)
{
    co_await direct("DELETE", std::move(path), std::move(token), std::nullopt, QStringLiteral("Unable to delete data"));
}

} // namespace qb
