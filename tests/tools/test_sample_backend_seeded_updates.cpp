// The sample backend's seed fits its own rules: every seeded record of every collection that the
// app changes takes the update the app sends for it. The app's forms send the record's own
// values back (the whole record is sent here, which holds them all), its status menus and
// review buttons send a body of their own (built here by the app's own rules where it has them);
// either must be accepted for every record of the demo school that the app offers it for (a
// review only while pending, a check-out only while the visitor is in). A seeded collection the
// app never changes is named with the reason, so a new seed file is always looked at.
#include "core/json.h"
#include "screens/academics/online_test_rules.h"
#include "screens/academics/ptm_rules.h"
#include "support/sample_backend_client.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtTest>

#include <functional>

using qb::Json;
using qb::ss;
namespace json = qb::json;
using qb::test::BackendReply;
using qb::test::SampleBackendClient;

namespace {

constexpr qint64 kDemoSchool = 1;

QString dataDir()
{
    return QDir(qEnvironmentVariable("QB_SOURCE_DIR")).filePath(QStringLiteral("tools/sample_backend/data"));
}

// The body of an update, from the record as listed and as shown alone (GET path/id; null when
// there is no such route).
using BodyOf = std::function<Json(const Json &record, const Json &shown)>;

// The record as listed: what a form that sends the record's fields back sends at most.
Json wholeRecord(const Json &record, const Json &)
{
    return record;
}

// A body of its own, as a status menu or a one-tap button sends it.
BodyOf fixed(const char *text)
{
    const Json body = qb::parseJson(QByteArray(text)).value_or(Json());
    return [body](const Json &, const Json &) { return body; };
}

// The online test editor's save: it opens with the test and its questions as shown alone.
Json onlineTestEdit(const Json &record, const Json &shown)
{
    const Json *test = json::find(shown, "test");
    std::vector<Json> questions;
    if (const Json *list = json::find(shown, "questions"); list && list->is_array())
        for (const Json &q : *list)
            questions.push_back(q);
    return qb::onlineTests::editorBody(qb::onlineTests::editorStateFor(test && test->is_object() ? *test : record, questions));
}

// The parent-teacher meeting sheet's save, its fields filled from the record.
Json ptmEdit(const Json &record, const Json &)
{
    return qb::ptm::requestBody(qb::ptm::formDefaults(record, QDateTime::currentDateTime()), true);
}

// The payment option sheet's save: a multipart form (the QR picture is optional) sent as an
// overridden POST, the active flag written "1" or "0".
Json paymentOptionForm(const Json &record, const Json &)
{
    return Json{{"_method", "PUT"},
                {"title", ss(json::text(json::find(record, "title")))},
                {"upi_id", ss(json::text(json::find(record, "upi_id")).trimmed())},
                {"is_active", json::isTrue(json::find(record, "is_active")) ? "1" : "0"}};
}

// How the app changes the records of one collection.
struct Update
{
    const char *collection;
    const char *list;    // the list holding every record of the demo school, as the app reads it
    const char *path;    // the update's path, %1 standing for the record's id
    const char *account; // a demo account that changes these records in the app
    BodyOf body;         // the body the app sends for a record; one with "_method" goes as a form
    // The records the app offers the update for (a review only while pending); null: all.
    std::function<bool(const Json &record)> offered = {};
};

bool pending(const Json &record)
{
    return json::text(json::find(record, "status")).toLower() == QLatin1String("pending");
}

bool checkedIn(const Json &record)
{
    return json::text(json::find(record, "check_out")).isEmpty();
}

// Every collection the app changes, with its client's update.
const QList<Update> &updates()
{
    static const QList<Update> all = {
        // Forms that send the record's fields back.
        {"academic_sessions", "/admin/academic-sessions", "/admin/academic-sessions/%1", "admin", &wholeRecord},
        {"admissions", "/admissions?per_page=100", "/admissions/%1", "admin", &wholeRecord},
        {"alumni", "/alumni?per_page=100", "/alumni/%1", "admin", &wholeRecord},
        {"announcements", "/announcements?per_page=100", "/announcements/%1", "admin", &wholeRecord},
        {"asset_categories", "/inventory/categories", "/inventory/categories/%1", "admin", &wholeRecord},
        {"assets", "/inventory/assets?per_page=100", "/inventory/assets/%1", "admin", &wholeRecord},
        {"books", "/books?per_page=100", "/books/%1", "librarian", &wholeRecord},
        {"circulars", "/circulars?per_page=100", "/circulars/%1", "admin", &wholeRecord},
        {"classes", "/admin/classes", "/admin/classes/%1", "admin", &wholeRecord},
        {"date_sheets", "/date-sheets?per_page=100", "/date-sheets/%1", "teacher", &wholeRecord},
        {"fee_payment_options", "/fees/payment-options", "/fees/payment-options/%1", "accountant", &paymentOptionForm},
        {"gallery_categories", "/gallery/categories", "/gallery/categories/%1", "admin", &wholeRecord},
        {"homework", "/homework?per_page=100", "/homework/%1", "admin", &wholeRecord},
        {"hostel_complaints", "/hostel/complaints?per_page=100", "/hostel/complaints/%1", "warden", &wholeRecord},
        {"hostel_gate_events", "/hostel/gate-events?per_page=100", "/hostel/gate-events/%1", "warden", &wholeRecord},
        {"hostel_incidents", "/hostel/incidents?per_page=100", "/hostel/incidents/%1", "warden", &wholeRecord},
        {"hostel_inspections", "/hostel/inspections?per_page=100", "/hostel/inspections/%1", "warden", &wholeRecord},
        {"hostel_leave_requests", "/hostel/leave-requests?per_page=100", "/hostel/leave-requests/%1", "warden", &wholeRecord},
        {"hostel_maintenance", "/hostel/maintenance?per_page=100", "/hostel/maintenance/%1", "warden", &wholeRecord},
        {"hostel_mess_feedback", "/hostel/mess-feedback?per_page=100", "/hostel/mess-feedback/%1", "warden", &wholeRecord},
        {"hostel_mess_menu", "/hostel/mess-menu?per_page=100", "/hostel/mess-menu/%1", "warden", &wholeRecord},
        {"hostel_rooms", "/hostel/rooms?per_page=100", "/hostel/rooms/%1", "warden", &wholeRecord},
        {"hostel_visitors", "/hostel/visitors?per_page=100", "/hostel/visitors/%1", "warden", &wholeRecord},
        {"online_tests", "/online-tests?per_page=100", "/online-tests/%1", "admin", &onlineTestEdit},
        {"ptm_sessions", "/ptm?per_page=100", "/ptm/%1", "admin", &ptmEdit},
        {"resources", "/resources?per_page=100", "/resources/%1", "teacher", &wholeRecord},
        {"staff_accounts", "/admin/users?per_page=100", "/admin/users/%1", "admin", &wholeRecord},
        {"study_materials", "/study-materials?per_page=100", "/study-materials/%1", "teacher", &wholeRecord},
        {"subjects", "/subjects", "/subjects/%1", "admin", &wholeRecord},
        {"syllabus", "/syllabus?per_page=100", "/syllabus/%1", "teacher", &wholeRecord},
        {"timetable_entries", "/timetable/entries?per_page=100", "/timetable/entries/%1", "admin", &wholeRecord},
        {"timetable_periods", "/timetable/periods?per_page=100", "/timetable/periods/%1", "admin", &wholeRecord},
        {"vans", "/admin/vans", "/admin/van/%1", "admin", &wholeRecord},
        // Status menus, review buttons and one-tap actions.
        {"accountant_cash_closings", "/accountant/cash-closings?per_page=100", "/accountant/cash-closings/%1", "accountant", fixed(R"({"status": "A"})")},
        {"accountant_expenses", "/accountant/expenses?per_page=100", "/accountant/expenses/%1", "accountant", fixed(R"({"status": "A"})")},
        {"accountant_payment_matches", "/accountant/payment-matches?per_page=100", "/accountant/payment-matches/%1", "accountant", fixed(R"({"status": "M"})")},
        {"accountant_refunds", "/accountant/refunds?per_page=100", "/accountant/refunds/%1", "accountant", fixed(R"({"status": "A"})")},
        {"feedback", "/feedback?per_page=100", "/feedback/%1", "admin", fixed(R"({"admin_reply": "Thank you, we will look into it."})")},
        {"gatepasses", "/gatepasses?per_page=100", "/gatepasses/%1", "admin",
         fixed(R"({"status": "rejected", "review_note": "Rejected from mobile app"})"), &pending},
        {"leave_requests", "/leave-requests?per_page=100", "/leave-requests/%1", "admin",
         fixed(R"({"status": "approved", "review_note": "Approved from mobile app"})"), &pending},
        {"office_visitors", "/office/visitors?per_page=100", "/office/visitors/%1/checkout", "front office",
         fixed(R"({"check_out": "2025-03-14T16:45:00.000"})"), &checkedIn},
        {"staff_leave_requests", "/leave-requests/staff?per_page=100", "/leave-requests/staff/%1", "admin",
         fixed(R"({"status": "approved", "review_note": "Approved from mobile app"})"), &pending},
        {"office_appointments", "/office/appointments?per_page=100", "/office/appointments/%1", "front office", fixed(R"({"status": "approved"})")},
        {"office_complaints", "/office/complaints?per_page=100", "/office/complaints/%1", "front office", fixed(R"({"status": "in_progress"})")},
        {"office_couriers", "/office/couriers?per_page=100", "/office/couriers/%1", "front office",
         fixed(R"({"status": "delivered", "delivered_at": "2025-03-14T09:30:00.000"})")},
        {"office_documents", "/office/documents?per_page=100", "/office/documents/%1", "front office",
         fixed(R"({"status": "verified", "verified": true})")},
        {"office_enquiries", "/office/enquiries?per_page=100", "/office/enquiries/%1", "front office", fixed(R"({"status": "contacted"})")},
        {"office_student_requests", "/office/student-requests?per_page=100", "/office/student-requests/%1", "front office",
         fixed(R"({"status": "processing"})")},
    };
    return all;
}

// Seeded collections the app lists or counts but never changes through an update of its own
// records, and why.
const QMap<QString, QString> &unchanged()
{
    static const QMap<QString, QString> all = {
        {"attendance_records", "marked by day and class, not record by record"},
        {"class_levels", "created and deleted only"},
        {"class_students", "listed class by class; the admin users test sends the student form's update"},
        {"class_test_results", "marks are saved by class and test"},
        {"custom_fields", "listed only"},
        {"exam_results", "marks are saved by class and exam"},
        {"fee_items", "changed one student's fees at a time by the due dialog, whose body the fees desk test sends"},
        {"fee_payment_requests", "approved or rejected by actions"},
        {"fee_payments", "recorded only"},
        {"gallery_items", "uploaded and deleted only"},
        {"hostel_allocations", "assigned many at once and vacated"},
        {"hostel_attendance", "marked by day"},
        {"library_loans", "issued and returned by actions"},
        {"library_reservations", "reserved and cancelled by actions"},
        {"locations", "the address pickers' lists"},
        {"online_test_attempts", "written by the students' attempts"},
        {"payroll_batches", "processed by actions"},
        {"payroll_structures", "written by the salary form (a create for the staff member) and imported"},
        {"published_documents", "published and withdrawn by actions"},
        {"schools", "changed by the super admin's school form"},
        {"student_documents", "uploaded and deleted only"},
        {"student_insights", "created and deleted only"},
        {"student_online_tests", "written by the students' attempts"},
        {"student_profile_details", "listed only"},
        {"students", "a list of its own format"},
        {"users", "the demo accounts"},
    };
    return all;
}

// The ids of the demo school's records in a seed file, numbered as the backend numbers them.
QList<qint64> seededIds(const QString &collection, QString *error)
{
    QFile file(QDir(dataDir()).filePath(collection + QStringLiteral(".json")));
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return {};
    }
    const std::optional<Json> records = qb::parseJson(file.readAll());
    if (!records || !records->is_array()) {
        *error = QStringLiteral("not a list");
        return {};
    }
    qint64 last = 0;
    for (const Json &record : *records)
        last = std::max(last, json::wholeNumber(json::find(record, "id")).value_or(0));
    QList<qint64> ids;
    for (const Json &record : *records) {
        const auto id = json::wholeNumber(json::find(record, "id"));
        const qint64 number = id ? *id : ++last;
        if (json::wholeNumber(json::find(record, "school_id")).value_or(kDemoSchool) == kDemoSchool)
            ids.append(number);
    }
    return ids;
}

// The records of a list reply: data as a list, or the list of a page object.
Json listedRows(const BackendReply &reply)
{
    const Json data = reply.data();
    if (data.is_array())
        return data;
    const Json *rows = json::find(data, "data");
    return rows && rows->is_array() ? *rows : Json::array();
}

} // namespace

class SampleBackendSeededUpdatesTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_backend;
    QMap<QString, QString> m_tokens;

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_backend.start({}, &error), qPrintable(error));
        QStringList accounts;
        for (const Update &u : updates())
            accounts << QString::fromLatin1(u.account);
        accounts.removeDuplicates();
        QString refused;
        QVERIFY2(m_backend.signInDemo(accounts, m_tokens, &refused), qPrintable(refused));
    }

    // Each seed file is either changed by the app (a row of the table below) or named as one it
    // never changes.
    void everySeedFileIsAccountedFor()
    {
        QSet<QString> changed;
        for (const Update &u : updates())
            changed.insert(QString::fromLatin1(u.collection));
        const QStringList files = QDir(dataDir()).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
        QVERIFY(!files.isEmpty());
        for (const QString &file : files) {
            const QString collection = QFileInfo(file).completeBaseName();
            QVERIFY2(changed.contains(collection) != unchanged().contains(collection),
                     qPrintable(collection + QStringLiteral(": say how the app changes it, or that it does not")));
        }
        for (const QString &collection : changed)
            QVERIFY2(files.contains(collection + QStringLiteral(".json")), qPrintable(collection));
    }

    void seededRecordTakesTheAppsUpdate_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < updates().size(); ++i)
            QTest::newRow(updates().at(i).collection) << i;
    }
    void seededRecordTakesTheAppsUpdate()
    {
        QFETCH(int, row);
        const Update &u = updates().at(row);
        const QString token = m_tokens.value(QString::fromLatin1(u.account));

        QString error;
        const QList<qint64> ids = seededIds(QString::fromLatin1(u.collection), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(!ids.isEmpty());

        const BackendReply list = m_backend.call("GET", QString::fromLatin1(u.list), nullptr, token);
        QVERIFY2(list.succeeded(), qPrintable(list.message()));
        QMap<qint64, Json> listed;
        for (const Json &record : listedRows(list))
            listed.insert(json::wholeNumber(json::find(record, "id")).value_or(0), record);

        int sent = 0;
        for (qint64 id : ids) {
            QVERIFY2(listed.contains(id), qPrintable(QStringLiteral("record %1 is not in %2").arg(id).arg(u.list)));
            if (u.offered && !u.offered(listed.value(id)))
                continue;
            ++sent;
            const QString path = QString::fromLatin1(u.path).arg(id);
            const BackendReply shown = m_backend.call("GET", path, nullptr, token);
            const Json body = u.body(listed.value(id), shown.succeeded() ? shown.data() : Json());
            BackendReply r;
            if (json::find(body, "_method")) {
                QList<qb::test::FormField> fields;
                for (const auto &[key, value] : body.items())
                    fields.append({QByteArray::fromStdString(key), json::text(value).toUtf8()});
                r = m_backend.sendForm(path, fields, token);
            } else {
                r = m_backend.call("PUT", path, body, token);
            }
            QVERIFY2(r.succeeded(), qPrintable(QStringLiteral("PUT %1: %2 %3").arg(path).arg(r.status).arg(r.message())));
        }
        QVERIFY2(sent > 0, "the seed holds no record the app offers this update for");
    }

    void cleanupTestCase() { m_backend.stop(); }
};

QTEST_GUILESS_MAIN(SampleBackendSeededUpdatesTest)
#include "test_sample_backend_seeded_updates.moc"
