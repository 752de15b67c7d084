#pragma once
// The rules the school's figures are counted by, so that the dashboards, the analytics, the
// reports and the lists count the same records the same way.

#include "core/json.h"

#include <QDate>
#include <QString>

namespace qb::sample {

// Attendance marks: "P" present, "A" absent, "L" late, "H" holiday. A holiday is no school day,
// so it is not counted; the attendance rate is the present marks of the school days marked.
struct AttendanceTally
{
    qint64 present = 0;
    qint64 absent = 0;
    qint64 late = 0;

    void add(const Json &mark); // by its "status"
    qint64 days() const { return present + absent + late; }
    // Present of the days, in per cent with one decimal; 0 without days.
    double percent() const;
};

// The day of a mark ("attendance_date"), invalid when it has none.
QDate markDay(const Json &mark);

// What is left to pay of a fee item: nothing once it is paid, else its amount less what was paid.
double feeBalance(const Json &item);
// The day a fee item is due, invalid when it has none.
QDate feeDueDate(const Json &item);

// A class as the lists name it: "Class 5 - A", or its name alone without a section.
QString sectionLabel(const Json &record, const char *nameKey = "name");

} // namespace qb::sample
