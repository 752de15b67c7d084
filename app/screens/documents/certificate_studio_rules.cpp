/*
 * Turns users, class rows and student rows into what the certificate studio shows and prints.
 * Records are read through one helper that tries several spellings of a key, and the field texts
 * taken from a student row can be fed to the sentence builder, which fills gaps with bracketed
 * placeholders. The functions keep no state, and those that need a date or time receive it as an
 * argument.
 */
#include "screens/documents/certificate_studio_rules.h"

#include "screens/documents/id_card_model.h"
#include "services/session_records.h"

namespace qb::documents {

namespace {

// The subsystem's record reading: the first key whose value, as trimmed text, is not empty.
QString read(const Json &row, std::initializer_list<std::string_view> keys, const QString &fallback = {})
{
    return idCardField(row, keys, fallback);
}

} // namespace

CertificatesAccess certificatesAccess(const std::optional<AppUser> &user)
{
    if (!user)
        return CertificatesAccess::studio;
    switch (user->role) {
    case UserRole::parent:
        return CertificatesAccess::parentsList;
    case UserRole::teacher:
    case UserRole::admin:
    case UserRole::superAdmin:
    case UserRole::receptionist:
    case UserRole::officeExecutive:
        return CertificatesAccess::studio;
    // A role added later lands here until it is listed above.
    default:
        return CertificatesAccess::notForRole;
    }
}

// These are the same keys that studentFields() fills. Its hash has no order of its own, so this
// list supplies one; a key added to one belongs in the other too.
QStringList studentFieldKeys()
{
    return {QStringLiteral("student_name"), QStringLiteral("class"), QStringLiteral("roll"), QStringLiteral("admission"),
            QStringLiteral("father"),       QStringLiteral("mother"), QStringLiteral("dob")};
}

QString certificateClassId(const Json &row)
{
    return read(row, {"id", "class_id", "classId", "school_class_id"});
}

QString certificateClassLabel(const Json &row)
{
    QString label = read(row, {"name", "class_name", "className"}, QStringLiteral("Class"));
    const QString section = read(row, {"section", "class_section"});
    // The comparison is case-sensitive, so the small "a" in "Class 5" does not pass for section A
    // and the label becomes "Class 5 - A".
    if (!section.isEmpty() && !label.contains(section))
        label += QStringLiteral(" - ") + section;
    return label;
}

QString certificateStudentId(const Json &row)
{
    return read(row, {"id", "student_id"});
}

QString certificateStudentLabel(const Json &row)
{
    QString label = read(row, {"name", "student_name", "full_name"}, QStringLiteral("Student"));
    const QString className = read(row, {"class_name", "className"});
    if (!className.isEmpty())
        label += QStringLiteral(" - ") + className;
    return label;
}

std::vector<Json> classFilteredStudents(const std::vector<Json> &rows, const QString &classId)
{
    if (classId.isEmpty())
        return rows;
    std::vector<Json> kept;
    for (const Json &row : rows) {
        // The row's plain "id" is not tried here, because on a student row it identifies the
        // student. A student without a class id matches no class and shows up only in the
        // unfiltered list.
        if (read(row, {"class_id", "school_class_id"}) == classId)
            kept.push_back(row);
    }
    return kept;
}

// All seven keys are present in the result, so a row without a father's name gives an empty text
// and not a missing key. The session and the exam name are not among them and must be added before
// templateBody() can use them.
QHash<QString, QString> studentFields(const Json &row)
{
    return {
        {QStringLiteral("student_name"), read(row, {"name", "student_name", "full_name"})},
        {QStringLiteral("class"), read(row, {"class_name", "className", "class", "grade"})},
        {QStringLiteral("roll"), read(row, {"roll_no", "roll_number", "rollNo"})},
        {QStringLiteral("admission"), read(row, {"admission_no", "admission_number", "admissionNo"})},
        {QStringLiteral("father"), read(row, {"father_name", "fatherName"})},
        {QStringLiteral("mother"), read(row, {"mother_name", "motherName"})},
        {QStringLiteral("dob"), read(row, {"date_of_birth", "dob", "dateOfBirth"})},
    };
}

// Kinds are compared by their exact text, and one that matches none of the branches gets the
// bonafide sentence at the end.
QString templateBody(const QString &kind, const QHash<QString, QString> &fields)
{
    // Texts of nothing but spaces count as empty. A missing class therefore reads "[Class]" in the
    // sentence, which shows the user what is left to fill in.
    const auto value = [&fields](const char *key, const char *placeholder) {
        const QString text = fields.value(QString::fromLatin1(key)).trimmed();
        return text.isEmpty() ? QString::fromLatin1(placeholder) : text;
    };
    const QString n = value("student_name", "[Student Name]");
    const QString c = value("class", "[Class]");
    const QString s = value("session", "[Session]");
    const QString e = value("exam_name", "[Exam Name]");
    // Parentage is optional: without a father's name the phrase vanishes instead of showing a
    // placeholder. It brings its own commas on both sides, so the texts that follow it begin with
    // a space.
    const QString father = fields.value(QStringLiteral("father")).trimmed();
    const QString p = father.isEmpty() ? QString() : QStringLiteral(", son/daughter of ") + father + u',';

    if (kind == u"Character Certificate")
        return QStringLiteral("This is to certify that ") + n + p + QStringLiteral(" was a student of class ") + c +
               QStringLiteral(" during the academic session ") + s +
               QStringLiteral(". As per school records, the student has maintained good conduct and character.");
    // The only sentence that leaves the parentage out.
    if (kind == u"Achievement Certificate")
        return QStringLiteral("This certificate is proudly awarded to ") + n + QStringLiteral(" of class ") + c +
               QStringLiteral(" for outstanding achievement and sincere participation during the academic session ") + s +
               u'.';
    // The only kind that mentions the exam, so "[Exam Name]" can appear nowhere else.
    if (kind == kResultKind)
        return QStringLiteral("This is to certify that ") + n + p + QStringLiteral(" of class ") + c +
               QStringLiteral(" appeared in ") + e + QStringLiteral(" during the academic session ") + s +
               QStringLiteral(". The marks, grade, and result summary are recorded below as per school records.");
    if (kind == u"Fee Clearance Certificate")
        return QStringLiteral("This is to certify that ") + n + p + QStringLiteral(" of class ") + c +
               QStringLiteral(" has cleared the applicable school dues as per records for the academic session ") + s +
               u'.';
    if (kind == u"Transfer Certificate")
        return QStringLiteral("This is to certify that ") + n + p + QStringLiteral(" was enrolled in class ") + c +
               QStringLiteral(" for the academic session ") + s +
               QStringLiteral(". This certificate is issued on request for school transfer purposes.");
    return QStringLiteral("This is to certify that ") + n + p + QStringLiteral(" is a bonafide student of class ") + c +
           QStringLiteral(" at our school for the academic session ") + s +
           QStringLiteral(". This certificate is issued on request for official use.");
}

QString academicSession(const QDate &today)
{
    // The year turns over in April: 31 March 2026 still belongs to the session that started in
    // 2025 and gives "2025-26".
    const int start = today.month() >= 4 ? today.year() : today.year() - 1;
    // The remainder and the zero padding keep the second part at two digits, also at a century: a
    // start of 2099 gives "2099-00".
    return QStringLiteral("%1-%2").arg(start).arg((start + 1) % 100, 2, 10, QLatin1Char('0'));
}

QString openingCertificateNumber(const QDateTime &moment)
{
    // Hours run from 00 to 23, so 5 April 2026 at 14:07 gives "CERT-20260405-1407". The moment is
    // formatted in its own time zone, without conversion.
    return QStringLiteral("CERT-") + moment.toString(QStringLiteral("yyyyMMdd-HHmm"));
}

QList<MarkRow> markRowsFromMaps(const std::vector<Json> &maps)
{
    QList<MarkRow> rows;
    // The braces fill MarkRow by position, so the order of the three reads matters. A map lacking
    // a value still makes a row, with that cell empty.
    for (const Json &map : maps)
        rows.append({read(map, {"subject"}), read(map, {"max"}), read(map, {"obtained"})});
    if (rows.isEmpty())
        rows.append(MarkRow{});
    return rows;
}

} // namespace qb::documents
