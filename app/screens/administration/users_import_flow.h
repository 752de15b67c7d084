#pragma once
// "Add with Excel" of the users screen, from the file dialog to the progress dialog.

#include "services/spreadsheet/spreadsheet_reader.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace qb {

class SchoolApiService;

// The reading rules of this import: the users' reader with its limits.
spreadsheet::SheetReadOptions usersImportReadOptions();

// Picks a file, reads it, maps its columns, matches the classes and sends the rows through the
// progress dialog; reload runs when rows went through. A failure shows one toast ("Import
// failed: ..." or the backend's text) while screen is shown. Nothing happens without a token.
QCoro::Task<> importWithExcel(QWidget *screen, std::shared_ptr<SchoolApiService> api, QString token, bool studentRows,
                              std::function<void()> reload);

} // namespace qb
