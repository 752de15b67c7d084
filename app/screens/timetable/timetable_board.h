#pragma once
// What the parts of the class timetable share: the whole school's lists as loaded, the class
// shown and which rows it shows. The screen owns one board; the cell editor and the period tools
// change it and then ask the screen to draw it again.

#include "core/json.h"
#include "core/overlay.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <optional>
#include <utility>
#include <vector>

namespace qb {

class Navigator;

struct TimetableBoard
{
    std::vector<Json> classes;
    // In period order (timetable::sortPeriods).
    std::vector<Json> periods;
    std::vector<Json> entries;
    // The cell editor's lists (managers only).
    std::vector<Json> subjects;
    std::vector<Json> teachers;
    // The shown class's rows kept on this device: its custom days and its hidden standard days.
    QStringList customDays;
    QStringList hiddenDays;
    std::optional<qint64> selectedClassId;

    // The rows of the shown class.
    QStringList days() const;
    // The columns of the shown class, in period order.
    std::vector<Json> shownPeriods() const;
    QString classLabel() const;
    // The class id shown, its stored lists read.
    void showClass(qint64 id);
};

namespace timetable {

const QString &periodsPath();
const QString &entriesPath();

// The stored lists of a class, custom then hidden (empty without one); a store that cannot be
// read shows its failure and gives empty lists.
std::pair<QStringList, QStringList> readDayLists(std::optional<qint64> classId);

// Opens sheet on navigator's overlay (its scrim named scrimName) and puts the focus on focus.
ModalHandle openToolSheet(Navigator *navigator, QWidget *sheet, const QString &scrimName, QWidget *focus);

// The text of a failure that is worth showing, as a failure toast.
void showFailure(std::exception_ptr failure);

} // namespace timetable
} // namespace qb
