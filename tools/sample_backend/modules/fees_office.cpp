// The office's side of the fees: the school's students with their fee figures, the class event
// due, the review of the parents' payment requests and the school's payment options.
//
//   GET    /fees/students                  the school's students, each {"id", "name", "class_id",
//                                          "class_name", "section", "roll_no", "admission_number",
//                                          "paid", "due"}, by class and roll number, as one page
//                                          object with "total"; ?search= (name, roll or admission
//                                          number, any letter case); ?page= gives pages of ten.
//                                          For the fee desk: the admin, the reception and the
//                                          accountant (every family's dues are not for others).
//   POST   /fees/classes/{id}/event-due    {event_name, amount, due_date?, student_ids} puts one
//                                          fee item on each student of the class (a student who
//                                          already owes it is skipped) → {"created_count", ...}
//   GET    /fees/payment-requests          the school's requests, newest first, with the student
//                                          and the parent who sent them; ?status= ?search= (student,
//                                          roll or admission number, UTR)
//   POST   /fees/payment-requests/{id}/approve   records the payment and lowers the student's due:
//                                          the request's fee items first, then the others by due
//                                          date → the approved request
//   POST   /fees/payment-requests/{id}/reject    {reason?} → the rejected request
//   GET, POST /fees/payment-options, PUT, DELETE /fees/payment-options/{id} (also POST {id} with
//                                          _method=PUT, as forms with a file send it): the school's
//                                          UPI ids and QR images; a form's "qr_image" file becomes
//                                          "qr_image_url"
//
// The school has 486 students: the seeded ones of class_students.json and the rest, made up
// here from name lists when the backend starts and added to the same roster (class_students),
// so the dashboards, the student lists, the classes and the fees all read one school; this
// morning's roll call of the classes the demo teachers do not take is made up too. The
// made-up students get fee items and payments of their own (the demo family keeps only its
// seeded ones). In this module's student list the made-up students of LKG and UKG come without
// "class_id", as from an older admission form: the app fills it in from /admin/classes. One new
// admission has no class yet. Only the office (admin, receptionist, accountant) reviews
// requests, applies event fees and keeps payment options.
//
//   fee_items.json, fee_payments.json, fee_payment_requests.json, fee_payment_options.json
//   (shared with the fees module), classes.json (read only) and class_students.json (the roster).

#include "clock.h"
#include "collection.h"
#include "figures.h"
#include "module.h"
#include "store.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace {

using namespace qb::sample;
using qb::Json;
namespace json = qb::json;

const std::initializer_list<const char *> kOffice = {"admin", "super_admin", "receptionist", "accountant"};
constexpr int kSchoolSize = 486; // the dashboards count as many
constexpr qint64 kFirstMadeUpId = 5000;
const QSet<qint64> kSeededFamily = {1001, 1002}; // their fees are the seeded ones

void requireOffice(Call &call)
{
    if (!call.hasRole(kOffice))
        throw ApiError{403, QStringLiteral("This action is unauthorized.")};
}

qint64 idOf(const Json &record, const char *key)
{
    return json::wholeNumber(json::find(record, key)).value_or(0);
}

double number(const Json &record, const char *key)
{
    return json::number(json::find(record, key)).value_or(0.0);
}

// A money figure as the backend writes it: whole rupees as whole numbers.
Json money(double value)
{
    const double rounded = std::round(value * 100) / 100;
    if (std::fabs(rounded - std::round(rounded)) < 1e-9)
        return Json(static_cast<qint64>(std::llround(rounded)));
    return Json(rounded);
}

QString classLabel(const Json &record, const char *nameKey)
{
    const QString name = json::text(json::find(record, nameKey)).trimmed();
    const QString section = json::text(json::find(record, "section")).trimmed();
    if (!name.isEmpty() && !section.isEmpty())
        return name + QStringLiteral(" - ") + section;
    return name.isEmpty() ? section : name;
}

// ---- The made-up part of the school ----------------------------------------------------------

// A small deterministic generator, so every start makes the same school.
class Dice
{
public:
    explicit Dice(quint32 seed) : m_state(seed) {}
    quint32 next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 8;
    }
    int below(int n) { return int(next() % quint32(n)); }
    bool chance(int percent) { return below(100) < percent; }

private:
    quint32 m_state;
};

const char *const kBoys[] = {"Aarav", "Vihaan", "Arjun", "Reyansh", "Kabir", "Ishaan", "Advik", "Dhruv", "Vivaan", "Ayaan",
                             "Atharv", "Krishna", "Rudra", "Shaurya", "Arnav", "Aditya", "Dev", "Kian", "Laksh", "Om"};
const char *const kGirls[] = {"Ananya", "Diya", "Saanvi", "Myra", "Ishita", "Aadhya", "Kiara", "Navya", "Ira", "Anika",
                              "Meera", "Pari", "Riya", "Sara", "Tara", "Avni", "Khushi", "Mahika", "Nitya", "Zara"};
const char *const kSurnames[] = {"Sharma", "Patel", "Iyer", "Singh", "Khan", "Gupta", "Nair", "Reddy", "Das", "Bose",
                                 "Mehta", "Joshi", "Kulkarni", "Menon", "Rao", "Pillai", "Chatterjee", "Saxena", "Bhatt", "Verma"};
const char *const kFathers[] = {"Rakesh", "Sanjay", "Manoj", "Vikas", "Anil", "Deepak", "Suresh", "Rajiv", "Naveen", "Prakash"};

// The quarter's tuition of a class.
double tuitionOf(const QString &className)
{
    if (className == QLatin1String("Nursery") || className == QLatin1String("LKG") || className == QLatin1String("UKG"))
        return 3000;
    if (className == QLatin1String("Class 1") || className == QLatin1String("Class 2"))
        return 3800;
    if (className == QLatin1String("Class 3") || className == QLatin1String("Class 4"))
        return 4200;
    return 4500;
}

struct Office
{
    Collection &classes;
    Collection &students;
    Collection &items;
    Collection &payments;
    Collection &requests;
    Collection &options;
    qint64 school = 0;
    std::vector<Json> madeUp;   // the students made up at start, in roster form
    QSet<qint64> olderForm;     // made-up students whose fee rows carry no class id
    int nextReceipt = 1000;

    // Every student of the school in roster form, by class and roll number.
    std::vector<Json> roster(qint64 schoolId)
    {
        std::vector<Json> rows;
        for (const Json *student : students.records(schoolId)) {
            Json row = Json::object();
            for (const char *key : {"id", "name", "class_id", "class_name", "section", "roll_no", "admission_number", "father_name"}) {
                if (const Json *value = json::find(*student, key))
                    row[key] = *value;
            }
            if (olderForm.contains(idOf(row, "id")))
                row.erase("class_id");
            rows.push_back(std::move(row));
        }
        // Classes in the order of the class list, then those it does not know; rolls in order.
        QHash<QString, int> rank;
        int next = 0;
        for (const Json *classRecord : classes.records(schoolId))
            rank.insert(classLabel(*classRecord, "name"), next++);
        const auto placeOf = [&rank](const Json &row) {
            const QString label = classLabel(row, "class_name");
            return label.isEmpty() ? 1 << 20 : rank.value(label, 1 << 19);
        };
        std::stable_sort(rows.begin(), rows.end(), [&placeOf](const Json &a, const Json &b) {
            const int pa = placeOf(a), pb = placeOf(b);
            if (pa != pb)
                return pa < pb;
            return idOf(a, "roll_no") < idOf(b, "roll_no");
        });
        return rows;
    }

    std::optional<Json> student(qint64 schoolId, qint64 id)
    {
        for (Json &row : roster(schoolId))
            if (idOf(row, "id") == id)
                return std::move(row);
        return std::nullopt;
    }

    QString receiptNo() { return QStringLiteral("GPS-RC-%1").arg(nextReceipt++, 4, 10, QLatin1Char('0')); }

    // Makes up the rest of the school: students for every class up to its size, one new
    // admission without a class, and their fee items and payments.
    void makeUpSchool(qint64 schoolId)
    {
        school = schoolId;
        Dice dice(20250401u);
        const std::vector<Json *> classList = classes.records(schoolId);
        const int seats = std::max<int>(1, int(classList.size()));
        const std::vector<Json *> known = students.records(schoolId);
        const int wanted = kSchoolSize - int(known.size()) - 1; // one new admission comes last
        QHash<qint64, int> seated;
        QHash<qint64, QSet<int>> takenRolls;
        for (const Json *row : known) {
            seated[idOf(*row, "class_id")] += 1;
            takenRolls[idOf(*row, "class_id")].insert(int(idOf(*row, "roll_no")));
        }
        qint64 id = kFirstMadeUpId;
        int made = 0;
        const int perClass = (kSchoolSize - 1 + seats - 1) / seats;
        for (const Json *classRecord : classList) {
            const qint64 classId = idOf(*classRecord, "id");
            const QString className = json::text(json::find(*classRecord, "name"));
            const QString section = json::text(json::find(*classRecord, "section"));
            // The youngest classes came through the older admission form: no class id.
            const bool withoutId = className == QLatin1String("LKG") || className == QLatin1String("UKG");
            const QSet<int> taken = takenRolls.value(classId);
            int roll = 0;
            for (int seat = seated.value(classId); seat < perClass && made < wanted; ++seat, ++made) {
                const bool girl = dice.chance(50);
                const QString first = QString::fromLatin1(girl ? kGirls[dice.below(20)] : kBoys[dice.below(20)]);
                const QString surname = QString::fromLatin1(kSurnames[dice.below(20)]);
                Json row = Json::object();
                row["id"] = id;
                row["name"] = qb::ss(first + QLatin1Char(' ') + surname);
                row["class_id"] = classId;
                if (withoutId)
                    olderForm.insert(id);
                row["class_name"] = qb::ss(className);
                row["section"] = qb::ss(section);
                do
                    ++roll;
                while (taken.contains(roll));
                row["roll_no"] = qb::ss(QString::number(roll));
                row["admission_number"] = qb::ss(QStringLiteral("GPS/20%1/%2").arg(19 + dice.below(7)).arg(id - 4000, 4, 10, QLatin1Char('0')));
                row["father_name"] = qb::ss(QString::fromLatin1(kFathers[dice.below(10)]) + QLatin1Char(' ') + surname);
                row["gender"] = girl ? "female" : "male";
                madeUp.push_back(std::move(row));
                ++id;
            }
        }
        Json admission = Json::object();
        admission["id"] = id;
        admission["name"] = "Rohan Verma";
        admission["roll_no"] = "";
        admission["admission_number"] = "GPS/2025/0486";
        admission["father_name"] = "Alok Verma";
        madeUp.push_back(std::move(admission));

        // Fee items and payments for everyone but the seeded family.
        const QDate today = Clock::today();
        std::vector<Json> everyone;
        for (const Json *row : known)
            everyone.push_back(*row);
        everyone.insert(everyone.end(), madeUp.begin(), madeUp.end());
        for (const Json &row : everyone) {
            const qint64 studentId = idOf(row, "id");
            if (kSeededFamily.contains(studentId))
                continue;
            const QString name = json::text(json::find(row, "name"));
            const double tuition = tuitionOf(json::text(json::find(row, "class_name")));
            struct Due
            {
                QString label;
                double amount;
                int day;
                double paid;
            };
            std::vector<Due> dues;
            dues.push_back({QStringLiteral("Tuition Fee (Apr - Jun)"), tuition, -60, dice.chance(92) ? tuition : 0});
            const int second = dice.below(100);
            dues.push_back({QStringLiteral("Tuition Fee (Jul - Sep)"), tuition, -5, second < 55 ? tuition : second < 70 ? 2000 : 0});
            if (dice.chance(40))
                dues.push_back({QStringLiteral("Transport Fee"), 1800, 10, dice.chance(50) ? 1800.0 : 0.0});
            for (const Due &due : dues) {
                Json item = Json::object();
                item["student_id"] = studentId;
                item["student_name"] = qb::ss(name);
                item["label"] = qb::ss(due.label);
                item["amount"] = money(due.amount);
                item["paid_amount"] = money(due.paid);
                item["paid"] = due.paid >= due.amount;
                item["due_date"] = qb::ss(today.addDays(due.day).toString(Qt::ISODate));
                const Json &stored = items.insert(item, schoolId);
                if (due.paid <= 0)
                    continue;
                const bool upi = dice.chance(70);
                Json payment = Json::object();
                payment["student_id"] = studentId;
                payment["student_name"] = qb::ss(name);
                payment["admission_number"] = row.value("admission_number", Json(""));
                payment["title"] = qb::ss(due.label);
                payment["amount"] = money(due.paid);
                // Paid some days before the due date, and never after today.
                payment["paid_at"] = qb::ss(today.addDays(std::min(0, due.day - 2 - dice.below(10))).toString(Qt::ISODate));
                payment["payment_mode"] = upi ? "UPI" : "Cash";
                const QString receipt = receiptNo();
                payment["receipt_no"] = qb::ss(receipt);
                payment["reference_no"] = qb::ss(upi ? QStringLiteral("UPI-4%1").arg(100000000 + dice.next() % 899999999, 11, 10, QLatin1Char('0'))
                                                     : receipt);
                payment["fee_item_id"] = stored.value("id", Json());
                payments.insert(payment, schoolId);
            }
        }
    }

    // The fee figures of every student: what they paid and what is left of their items.
    void figures(qint64 schoolId, QHash<qint64, double> &paid, QHash<qint64, double> &due)
    {
        for (const Json *payment : payments.records(schoolId))
            paid[idOf(*payment, "student_id")] += number(*payment, "amount");
        for (const Json *item : items.records(schoolId))
            due[idOf(*item, "student_id")] += feeBalance(*item);
    }

    // A request as the office reads it: the stored fields, the student's class and numbers, and
    // the parent who sent it.
    Json presentRequest(qint64 schoolId, const Json &request)
    {
        Json row = request;
        const std::optional<Json> who = student(schoolId, idOf(request, "student_id"));
        if (who) {
            for (const auto &[key, from] : {std::pair{"student_name", "name"}, std::pair{"class_name", "class_name"},
                                            std::pair{"section", "section"}, std::pair{"roll_no", "roll_no"},
                                            std::pair{"admission_number", "admission_number"}}) {
                if (json::isNone(json::find(row, key)))
                    row[key] = who->value(from, Json());
            }
            if (json::isNone(json::find(row, "submitted_by")))
                row["submitted_by"] = who->value("father_name", Json());
        }
        return row;
    }
};

// Lowers the due of a student by amount: the given items first, then the others by due date.
void settleItems(Collection &items, qint64 schoolId, qint64 studentId, const Json &firstIds, double amount)
{
    std::vector<Json *> open;
    for (Json *item : items.records(schoolId))
        if (idOf(*item, "student_id") == studentId && !json::isTrue(json::find(*item, "paid")))
            open.push_back(item);
    QList<qint64> first;
    if (firstIds.is_array())
        for (const Json &id : firstIds)
            if (const auto n = json::wholeNumber(&id))
                first << *n;
    std::stable_sort(open.begin(), open.end(), [&first](const Json *a, const Json *b) {
        const qsizetype ia = first.indexOf(idOf(*a, "id")), ib = first.indexOf(idOf(*b, "id"));
        if ((ia >= 0) != (ib >= 0))
            return ia >= 0;
        if (ia >= 0)
            return ia < ib;
        return json::text(json::find(*a, "due_date")) < json::text(json::find(*b, "due_date"));
    });
    for (Json *item : open) {
        if (amount <= 0)
            break;
        const double left = std::max(0.0, number(*item, "amount") - number(*item, "paid_amount"));
        const double part = std::min(left, amount);
        amount -= part;
        const double paid = number(*item, "paid_amount") + part;
        items.update(*item, Json{{"paid_amount", money(paid)}, {"paid", paid >= number(*item, "amount")}});
    }
}

bool isWellFormedUpiId(const QString &upi)
{
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9._-]+@[A-Za-z0-9]+$"));
    return form.match(upi).hasMatch();
}

void validateOption(Call &, Json &record, const Json &sent, Validator &v, bool creating)
{
    QString title = json::text(json::find(record, "title")).trimmed();
    if (title.size() > 120)
        v.add("title", QStringLiteral("The title may not be greater than 120 characters."));
    record["title"] = qb::ss(title.isEmpty() ? QStringLiteral("School Fee Payment") : title);
    const QString upi = json::text(json::find(record, "upi_id")).trimmed();
    if (!upi.isEmpty() && !isWellFormedUpiId(upi))
        v.add("upi_id", QStringLiteral("The UPI ID format is invalid."));
    record["upi_id"] = qb::ss(upi);
    if (const Json *image = json::find(sent, "qr_image")) {
        const QString url = json::text(image);
        const QString lower = url.toLower();
        if (!url.startsWith(QLatin1String("/storage/uploads/")))
            v.add("qr_image", QStringLiteral("The qr image must be a file."));
        else if (!lower.endsWith(QLatin1String(".png")) && !lower.endsWith(QLatin1String(".jpg")) && !lower.endsWith(QLatin1String(".jpeg")))
            v.add("qr_image", QStringLiteral("The qr image must be a JPG or PNG image."));
        else
            record["qr_image_url"] = qb::ss(url);
    }
    record.erase("qr_image");
    if (json::isNone(json::find(record, "qr_image_url")))
        record["qr_image_url"] = nullptr;
    if (const Json *active = json::find(sent, "is_active")) {
        const QString word = json::text(active).trimmed().toLower();
        if (active->is_boolean())
            record["is_active"] = active->get<bool>();
        else if (word == QLatin1String("1") || word == QLatin1String("true"))
            record["is_active"] = true;
        else if (word == QLatin1String("0") || word == QLatin1String("false"))
            record["is_active"] = false;
        else
            v.add("is_active", QStringLiteral("The is active field must be true or false."));
    } else if (creating) {
        record["is_active"] = true;
    }
    if (upi.isEmpty() && json::text(json::find(record, "qr_image_url")).isEmpty())
        v.add("upi_id", QStringLiteral("Add a UPI ID or a QR image."));
}

// This morning's roll call of the classes without a class teacher among the demo accounts (the
// demo teachers take their own), so that today's attendance counts the school and not only the
// demo classes. The school does not meet on Sundays.
void takeTodaysRollCall(Office &office, Collection &marks, qint64 schoolId)
{
    const QDate today = Clock::today();
    if (today.dayOfWeek() == Qt::Sunday)
        return;
    QSet<qint64> taught;
    for (const Json *klass : office.classes.records(schoolId))
        if (!json::isNone(json::find(*klass, "teacher_user_id")))
            taught.insert(idOf(*klass, "id"));
    const QDateTime morning(today, QTime(8, 30));
    const QString markedAt = std::min(morning, Clock::now()).toString(Qt::ISODate);
    Dice dice(20250402u);
    Json rows = Json::array();
    for (const Json *student : office.students.records(schoolId)) {
        const qint64 classId = idOf(*student, "class_id");
        if (idOf(*student, "id") < kFirstMadeUpId || classId == 0 || taught.contains(classId))
            continue;
        const char *status = dice.chance(92) ? "P" : dice.chance(60) ? "A" : "L";
        rows.push_back(Json{{"student_id", idOf(*student, "id")}, {"class_id", classId}, {"status", status},
                            {"attendance_date", qb::ss(today.toString(Qt::ISODate))}, {"marked_at", qb::ss(markedAt)}});
    }
    marks.seed(rows, schoolId, Clock::now(), QStringLiteral("fees_office"));
}

} // namespace

QB_SAMPLE_MODULE(fees_office)
{
    auto office = std::make_shared<Office>(Office{m.collection(QStringLiteral("classes")), m.collection(QStringLiteral("class_students")),
                                                  m.collection(QStringLiteral("fee_items")), m.collection(QStringLiteral("fee_payments")),
                                                  m.collection(QStringLiteral("fee_payment_requests")),
                                                  m.collection(QStringLiteral("fee_payment_options"))});
    qint64 school = 0;
    for (const Json *row : office->classes.all())
        school = school ? std::min(school, idOf(*row, "school_id")) : idOf(*row, "school_id");
    office->makeUpSchool(school);
    // The made-up students join the school's roster, which every module reads.
    Json madeUp = Json::array();
    for (const Json &row : office->madeUp)
        madeUp.push_back(row);
    office->madeUp.clear();
    office->students.seed(madeUp, school, Clock::now(), QStringLiteral("fees_office"));
    takeTodaysRollCall(*office, m.collection(QStringLiteral("attendance_records")), school);

    m.route("GET", QStringLiteral("/fees/students"), [office](Call &call) {
        call.requireRole(kOffice);
        const qint64 schoolId = call.schoolId();
        const QString search = call.query(QStringLiteral("search")).trimmed().toLower();
        QHash<qint64, double> paid, due;
        office->figures(schoolId, paid, due);
        std::vector<Json> rows;
        for (Json &row : office->roster(schoolId)) {
            if (!search.isEmpty()) {
                bool found = false;
                for (const char *key : {"name", "roll_no", "admission_number"})
                    found = found || json::text(json::find(row, key)).toLower().contains(search);
                if (!found)
                    continue;
            }
            row.erase("father_name");
            const qint64 id = idOf(row, "id");
            row["paid"] = money(paid.value(id));
            row["due"] = money(due.value(id));
            rows.push_back(std::move(row));
        }
        const bool paged = !call.query(QStringLiteral("page")).isEmpty();
        const int perPage = paged ? 10 : std::max(1, int(rows.size()));
        return listReply(call, std::move(rows), Paging::Always, perPage, 1000);
    });

    m.route("POST", QStringLiteral("/fees/classes/{}/event-due"), [office](Call &call) {
        requireOffice(call);
        const qint64 schoolId = call.schoolId();
        const qint64 classId = call.idParam(0, QStringLiteral("Class"));
        const Json *classRecord = office->classes.find(classId, schoolId);
        if (!classRecord)
            throw ApiError{404, QStringLiteral("Class not found.")};
        const QString label = classLabel(*classRecord, "name");
        const Json body = call.jsonBody();
        Validator v;
        const QString event = textField(body, "event_name", QStringLiteral("event name"), v, Text::Trimmed, 120);
        const Json *amount = json::find(body, "amount");
        if (!amount || !amount->is_number() || amount->get<double>() <= 0)
            v.add("amount", QStringLiteral("The amount must be greater than 0."));
        QString dueDate;
        if (const Json *date = json::find(body, "due_date"); !json::isNone(date)) {
            dueDate = json::text(date).trimmed();
            if (!QDate::fromString(dueDate, Qt::ISODate).isValid())
                v.add("due_date", QStringLiteral("The due date is not a valid date."));
        }
        const Json *ids = json::find(body, "student_ids");
        QList<qint64> studentIds;
        if (ids && ids->is_array()) {
            for (const Json &id : *ids) {
                const auto n = id.is_number_integer() ? std::optional<qint64>(id.get<qint64>()) : std::nullopt;
                if (!n) {
                    v.add("student_ids", QStringLiteral("The student ids must be whole numbers."));
                    break;
                }
                if (!studentIds.contains(*n))
                    studentIds << *n;
            }
        }
        if (studentIds.isEmpty() && !v.has("student_ids"))
            v.add("student_ids", QStringLiteral("Select at least one student."));
        v.check();

        std::vector<Json> chosen;
        for (qint64 id : std::as_const(studentIds)) {
            const std::optional<Json> student = office->student(schoolId, id);
            const bool inClass = student && (idOf(*student, "class_id") == classId
                                             || (json::isNone(json::find(*student, "class_id")) && classLabel(*student, "class_name") == label));
            if (!inClass)
                throw ApiError{422, QStringLiteral("The selected students must belong to %1.").arg(label),
                               Json{{"student_ids", Json::array({qb::ss(QStringLiteral("The selected students must belong to %1.").arg(label))})}}};
            chosen.push_back(*student);
        }
        int created = 0;
        for (const Json &student : chosen) {
            const qint64 id = idOf(student, "id");
            bool owes = false;
            for (const Json *item : office->items.records(schoolId))
                owes = owes || (idOf(*item, "student_id") == id && json::text(json::find(*item, "label")) == event
                                && json::text(json::find(*item, "due_date")) == dueDate);
            if (owes)
                continue;
            Json item = Json::object();
            item["student_id"] = id;
            item["student_name"] = student.value("name", Json());
            item["label"] = qb::ss(event);
            item["amount"] = *amount;
            item["paid_amount"] = 0;
            item["paid"] = false;
            item["due_date"] = dueDate.isEmpty() ? Json() : Json(qb::ss(dueDate));
            item["category"] = "event";
            item["class_id"] = classId;
            office->items.insert(item, schoolId);
            ++created;
        }
        Json reply = Json::object();
        reply["created_count"] = created;
        reply["skipped_count"] = int(chosen.size()) - created;
        reply["event_name"] = qb::ss(event);
        reply["amount"] = *amount;
        reply["due_date"] = dueDate.isEmpty() ? Json() : Json(qb::ss(dueDate));
        reply["class_id"] = classId;
        return ok(std::move(reply), QStringLiteral("Event fee applied to %1 students").arg(created), 201);
    });

    m.route("GET", QStringLiteral("/fees/payment-requests"), [office](Call &call) {
        requireOffice(call);
        const qint64 schoolId = call.schoolId();
        const QString status = call.query(QStringLiteral("status")).trimmed().toLower();
        const QString search = call.query(QStringLiteral("search")).trimmed().toLower();
        std::vector<Json> rows;
        for (const Json *request : office->requests.records(schoolId)) {
            Json row = office->presentRequest(schoolId, *request);
            const QString word = json::isNone(json::find(row, "status")) ? QStringLiteral("pending") : json::text(json::find(row, "status")).toLower();
            if (!status.isEmpty() && word != status)
                continue;
            if (!search.isEmpty()) {
                bool found = false;
                for (const char *key : {"student_name", "roll_no", "admission_number", "transaction_id"})
                    found = found || json::text(json::find(row, key)).toLower().contains(search);
                if (!found)
                    continue;
            }
            rows.push_back(std::move(row));
        }
        std::stable_sort(rows.begin(), rows.end(), [](const Json &a, const Json &b) {
            return json::text(json::find(a, "created_at")) > json::text(json::find(b, "created_at"));
        });
        return listReply(call, std::move(rows), Paging::WhenAsked, 20, 100);
    });

    // The pending request of the path, or the refusal.
    const auto pendingRequest = [office](Call &call) -> Json & {
        requireOffice(call);
        const qint64 id = call.idParam(0, QStringLiteral("Payment request"));
        Json *request = office->requests.find(id, call.schoolId());
        if (!request)
            throw ApiError{404, QStringLiteral("Payment request not found.")};
        const QString status = json::text(json::find(*request, "status")).toLower();
        if (!status.isEmpty() && status != QLatin1String("pending"))
            throw ApiError{422, QStringLiteral("This payment request has already been %1.").arg(status)};
        return *request;
    };

    m.route("POST", QStringLiteral("/fees/payment-requests/{}/approve"), [office, pendingRequest](Call &call) {
        Json &request = pendingRequest(call);
        const qint64 schoolId = call.schoolId();
        const qint64 studentId = idOf(request, "student_id");
        const Json student = office->student(schoolId, studentId).value_or(Json::object());
        const double amount = number(request, "amount");
        // The payment is named after the first fee item it was meant for.
        QString title = QStringLiteral("Fee Payment");
        if (const Json *ids = json::find(request, "fee_item_ids"); ids && ids->is_array() && !ids->empty()) {
            if (const Json *item = office->items.find(json::wholeNumber(&ids->at(0)).value_or(0), schoolId))
                title = json::text(json::find(*item, "label"));
        }
        Json payment = Json::object();
        payment["student_id"] = studentId;
        payment["student_name"] = student.value("name", request.value("student_name", Json("Student")));
        payment["admission_number"] = student.value("admission_number", Json(""));
        payment["title"] = qb::ss(title);
        payment["amount"] = request.value("amount", Json(0));
        payment["paid_at"] = qb::ss(Clock::today().toString(Qt::ISODate));
        payment["payment_mode"] = request.value("payment_mode", Json("UPI"));
        payment["receipt_no"] = qb::ss(office->receiptNo());
        payment["reference_no"] = qb::ss(QStringLiteral("UPI-") + json::text(json::find(request, "transaction_id")));
        const Json itemIds = request.value("fee_item_ids", Json::array());
        payment["fee_item_id"] = itemIds.is_array() && !itemIds.empty() ? itemIds.front() : Json();
        payment["fee_item_ids"] = itemIds;
        payment["payment_request_id"] = request.value("id", Json());
        const Json &stored = office->payments.insert(payment, schoolId);
        settleItems(office->items, schoolId, studentId, request.value("fee_item_ids", Json::array()), amount);
        office->requests.update(request, Json{{"status", "approved"},
                                              {"payment_id", stored.value("id", Json())},
                                              {"approved_at", qb::ss(office->requests.stamp())},
                                              {"approved_by_name", qb::ss(call.account().name)}});
        return ok(office->presentRequest(schoolId, request), QStringLiteral("Payment request approved successfully"));
    });

    m.route("POST", QStringLiteral("/fees/payment-requests/{}/reject"), [office, pendingRequest](Call &call) {
        Json &request = pendingRequest(call);
        const Json body = call.jsonBody();
        const Json *reason = json::find(body, "reason");
        if (reason && !reason->is_null() && !reason->is_string())
            refuseField("reason", QStringLiteral("The reason must be text."));
        const QString text = json::text(reason).trimmed();
        if (text.size() > 500)
            refuseField("reason", QStringLiteral("The reason may not be greater than 500 characters."));
        office->requests.update(request, Json{{"status", "rejected"},
                                              {"rejection_reason", text.isEmpty() ? Json() : Json(qb::ss(text))},
                                              {"rejected_at", qb::ss(office->requests.stamp())},
                                              {"rejected_by_name", qb::ss(call.account().name)}});
        return ok(office->presentRequest(call.schoolId(), request), QStringLiteral("Payment request rejected"));
    });

    Resource options(QStringLiteral("/fees/payment-options"), office->options);
    options.named(QStringLiteral("Payment option"))
        .accepting({QStringLiteral("title"), QStringLiteral("upi_id"), QStringLiteral("qr_image"), QStringLiteral("is_active")})
        .managedBy(kOffice)
        .validatedBy(&validateOption)
        .visibleWhen([](Call &call, const Json &) { return call.hasRole(kOffice); });
    options.newestFirst = false;
    options.uploadModule = QStringLiteral("fees");
    m.mount(options);
}
