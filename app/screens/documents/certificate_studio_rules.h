#pragma once
// The certificate studio's rules, apart from its widgets: who gets the studio, how class and
// student records read, which students a class holds, the body sentence of each kind, the
// academic session, the opening certificate number and the mark rows made from maps.

#include "core/json.h"
#include "screens/documents/certificate_model.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace qb {

struct AppUser;

namespace documents {

// What "/certificates" opens: the studio for the staff whose menus offer it (teacher, admin,
// super admin, receptionist, office executive), the student certificates list for a parent,
// and a panel saying the tool is not for this role for anyone else. Nobody signed in: the
// studio, which then loads nothing.
enum class CertificatesAccess { studio, parentsList, notForRole };
CertificatesAccess certificatesAccess(const std::optional<AppUser> &user);

// The keys a student row fills, in the field table's order.
QStringList studentFieldKeys();

// A class row's id: the first non-empty of id, class_id, classId, school_class_id.
QString certificateClassId(const Json &row);
// "Class 5 - A"; "Class 6 B" with section B stays as it is (it already holds the section).
QString certificateClassLabel(const Json &row);
// A student row's id: id, else student_id.
QString certificateStudentId(const Json &row);
// The picker's text: the name (else "Student"), then " - " and the class name when there is one.
QString certificateStudentLabel(const Json &row);
// The rows of a class (by class_id, else school_class_id); every row when classId is empty.
std::vector<Json> classFilteredStudents(const std::vector<Json> &rows, const QString &classId);
// The seven student fields a row gives (empty where it has no value).
QHash<QString, QString> studentFields(const Json &row);

// The body sentence of a kind, from the fields' current texts.
QString templateBody(const QString &kind, const QHash<QString, QString> &fields);
// "2026-27" from 1 April 2026 to 31 March 2027.
QString academicSession(const QDate &today);
// "CERT-" and the moment as yyyyMMdd-HHmm.
QString openingCertificateNumber(const QDateTime &moment);

// Mark rows from maps of "subject", "max" and "obtained"; none give one blank row.
QList<MarkRow> markRowsFromMaps(const std::vector<Json> &maps);

} // namespace documents
} // namespace qb
