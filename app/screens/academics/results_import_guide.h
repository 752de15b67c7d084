#pragma once
// "Guide" of the results screen: a sheet on how a results file should look, the text of an
// example file, and two buttons that write that example out, one to open it at once ("View
// File") and one to keep it in the downloads folder ("Download").

#include "screens/academics/results_records.h"

#include <qcoro/qcorotask.h>

#include <QString>

class QWidget;

namespace qb {

// "Exam Result Import Guide" / "Class Test Result Import Guide".
QString resultImportGuideTitle(ResultsScreenMode mode);

// Opens the guide sheet over screen (dragged between 45 % and 94 % of the window's height,
// opening at 82 %); completes when it closes.
QCoro::Task<> showResultImportGuide(QWidget *screen, ResultsScreenMode mode);

// Writes the example file: into the downloads folder and reported with the saved-file popup
// (save), or into the private per-user temporary folder and opened with its application. Any
// failure (the folder, the write, the opening) shows "Unable to open example file: ..." while
// screen is shown. Returns the path written, or "" after a failure.
QCoro::Task<QString> openExampleResultFile(QWidget *screen, bool save);

} // namespace qb
