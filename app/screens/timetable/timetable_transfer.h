#pragma once
// The timetable's file actions: importing periods and entries from a CSV or XLSX sheet, the
// CSV export of the whole school's timetable, the sample import file, and the import help.
// screen is the widget the results are shown over; nothing is shown once it is gone.

#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace qb {

class SchoolApiService;

namespace timetable {

// Asks for a file, reads it on a worker, loads the classes, the teachers and the periods, then
// posts one period or entry per accepted row, one after another; then onImported and the
// summary toast. Nothing without a token or when the dialog is cancelled.
QCoro::Task<> importTimetable(QWidget *screen, std::shared_ptr<SchoolApiService> api, QString token,
                              std::function<void()> onImported);
// Writes every period and entry into a new file in the downloads folder, on a worker (a long
// write shows its progress, with Cancel), and shows it in the saved-file popup; gives the path
// (empty when nothing was written).
QCoro::Task<QString> exportTimetable(QWidget *screen, std::shared_ptr<SchoolApiService> api, QString token);
// Writes the sample import file into the downloads folder (over an earlier one); gives the path.
QCoro::Task<QString> downloadTimetableSample(QWidget *screen);
// The "Timetable Import" help; "Download Sample" writes the sample.
QCoro::Task<> showTimetableImportInfo(QWidget *screen);

} // namespace timetable
} // namespace qb
