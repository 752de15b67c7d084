#pragma once
// The parts the two student sheets of the van screen share (the assignment and "Track Student
// Van"): the heading kept to two lines, the "Class" drop-down over the class records, and the
// body that shows a ring while students load, "No students available for this class/search."
// when none is left, or the sheet's own part.

#include "core/json.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include <memory>

class QComboBox;
class QFrame;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

namespace qb {
class SchoolApiService;
} // namespace qb

namespace qb::transport {

// What both sheets load before they open: the classes, the first class's id when it reads as a
// whole number, and that class's students (every class's without one).
struct ClassesAndStudents
{
    std::vector<Json> classes;
    std::vector<Json> students;
    std::optional<qint64> classId;
};
// Fills into step by step; a failing step throws its failure, leaving what came before.
QCoro::Task<> loadClassesAndStudents(std::shared_ptr<SchoolApiService> api, QString token, ClassesAndStudents *into);

// Wraps the sheet's heading (named headingName) onto at most two lines.
void keepHeadingToTwoLines(QWidget *sheet, const QString &headingName);

// Adds the caption "Class" and a drop-down of classes (label classLabel, value the id as a whole
// number, none when it does not read) to column, preset to chosen; chose gets a picked id.
QComboBox *addClassBox(QVBoxLayout *column, QWidget *parent, const QString &objectName, const std::vector<Json> &classes,
                       std::optional<qint64> chosen, std::function<void(qint64)> chose);

// The body: page 0 a ring, page 1 the "no students" text (named noneName), page 2 main.
enum StudentsPage { studentsLoading = 0, noStudents = 1, studentsShown = 2 };
QStackedWidget *makeStudentsBody(QWidget *main, const QString &noneName);

} // namespace qb::transport
