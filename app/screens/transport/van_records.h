#pragma once
// How the staff side of the van screen reads its records: who may manage vans, what a van card
// shows, the grid's shape at a width, and the class and student labels and the student search
// that the assignment sheet and the student's-van sheet share.

#include "core/json.h"
#include "services/session_records.h"

#include <QString>

#include <vector>

namespace qb::transport {


// Admins, receptionists and office executives edit and delete vans; teachers only assign.
bool canManageVans(UserRole role);

// A van is live only when is_trip_active is the JSON value true (1 or "true" are idle).
bool isVanLive(const Json &van);

// What one van card shows.
struct VanCardFacts
{
    QString title;       // trimmed plate_number, "School Van" when empty
    QString driverLine;  // "Driver: " + trimmed driver_name, "Driver" when empty
    QString driverPhone; // trimmed; empty: no call button
    QString route;       // trimmed; empty: no route line
    QString students;    // student_count as text ("0" when missing) + " students"
    bool live = false;
    QString state() const { return live ? QStringLiteral("● LIVE") : QStringLiteral("IDLE"); }
    QString link() const { return live ? QStringLiteral("Track ➔") : QStringLiteral("Logs ➔"); }
};
VanCardFacts vanCardFacts(const Json &van);

// The van's id as text ("" when missing).
QString vanId(const Json &van);
// The plate for a sentence ("this van" for delete, "Van" for the assignment title), untrimmed
// as the backend gives it.
QString vanPlateOr(const Json &van, const QString &fallback);

// The grid: 3 columns from 700 wide, else 2; cards 220 high for managers, 180 for teachers.
int vanGridColumns(int width);
int vanCardHeight(bool manage);
inline constexpr int kVanGridGap = 12;

// "Class 5 - A" from name (else class_name) and section; "Class" when both are blank.
QString classLabel(const Json &schoolClass);
// "Aarav | Class 5 - A" from name (else student_name), class_name and section; "Student" when
// nothing is left.
QString studentLabel(const Json &student);
// The students whose lower-cased label holds the trimmed, lower-cased query, in order.
JsonList filterStudents(const JsonList &students, const QString &query);
// The first class's id as a whole number; none when there is no class or it does not read.
std::optional<qint64> firstClassId(const JsonList &classes);

} // namespace qb::transport
