#pragma once
// "Export Excel" of the users screen: the staff or student list written as a CSV file into the
// app downloads folder, on a worker.

#include "core/json.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace qb {

class SchoolApiService;
class WorkProgress;

// The columns of the mode; the file's header line is these keys.
QStringList exportColumns(bool studentMode);
// The staff roles exported, in the order their rows are joined.
QStringList exportStaffRoles();
// "roll_no" → "rollNo": every "_" before a lower-case letter a-z goes, the letter is upper-cased.
QString snakeToCamel(const QString &key);
// The value of a column of a row (parent phone and e-mail from the parent map, class with its
// section, the vehicle under either key, else the key or its camel-case form); none when absent.
std::optional<QString> exportValue(const Json &row, const QString &column);
// The header line (unquoted) and one quoted line per row.
QString exportText(bool studentMode, const std::vector<Json> &rows);
// Writes that text to path as UTF-8 in one pass, never holding it whole, each cell read
// straight from the record; an older file of the name is replaced only once the new one is
// complete. progress, when given, counts the rows written, and once it is cancelled the write
// stops with WorkCancelled, leaving nothing behind. Other failures throw SheetWriteError. Any
// thread; rows are only read.
void writeExportFile(const QString &path, bool studentMode, const std::vector<Json> &rows, WorkProgress *progress = nullptr);
// "students_export_<ms>.csv" or "staff_export_<ms>.csv".
QString exportFileName(bool studentMode, qint64 msSinceEpoch);

// Gathers the rows (all at once for staff, joined in role order), writes the file on a worker
// and reports it with the saved-file popup while screen is shown; a failure shows "Export
// failed: ..." and writes nothing. A write that takes longer than a moment shows its progress
// in a dialog with Cancel; a cancelled export (or one whose screen closed) writes nothing, and
// says so while the screen is shown. Returns the path written, or "" when nothing was.
QCoro::Task<QString> exportCurrentData(QWidget *screen, std::shared_ptr<SchoolApiService> api, QString token,
                                       bool studentMode);

} // namespace qb
