#pragma once
// The rules of the staff and student import that need no widget: finding the header row, the
// fields a column can go to, the automatic mapping, the rows sent and the totals of the answers.

#include "core/json.h"
#include "services/spreadsheet/spreadsheet_reader.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace qb {

struct ImportTarget
{
    QString key;
    QString label;
};

// The header row and the rows below it.
struct ImportSheet
{
    QStringList headers;            // the header row's cells, trimmed
    spreadsheet::SheetRows rows;    // from the header row on (the header row first)
};

// The first row with at least three non-blank cells is the header row (the first row when
// none has three); the rows above it are dropped. Throws SchoolApiException "Excel file has no
// usable data rows." when no row follows the header row.
ImportSheet findImportSheet(const spreadsheet::SheetRows &rows);

// The fields of the mode, then (student mode) the school's custom fields, then a dynamic entry
// for each "cust-" header that is not yet a key.
QList<ImportTarget> importTargets(bool studentMode, const std::vector<Json> &customFields, const QStringList &headers);

// Trimmed, lower-cased, every run of characters other than a-z and 0-9 one "_", without one
// "_" at either end.
QString normalizeImportHeader(const QString &header);

// The first mapping of each header, in column order: a header that is itself a key, else the
// name, phone, national-ID, password and "cust-" rules. A rule that gives a key the targets
// lack gives "" (ignore), so what the mapper shows is what is sent.
QHash<QString, QString> automaticMapping(const QStringList &headers, const QList<ImportTarget> &targets);

// Whether a header reads as a password column (its example data is masked).
bool isPasswordHeader(const QString &header);

// One map per data row: each mapped column (left to right, the right one winning) with the
// cell's trimmed text; rows with no non-blank value are dropped, cells beyond the headers too.
std::vector<Json> importPayloadRows(const ImportSheet &sheet, const QHash<QString, QString> &mapping);

struct ImportTotals
{
    qint64 imported = 0;
    qint64 skipped = 0;
    std::vector<Json> errors;
};

// Adds one answer's `imported` and `skipped` (numbers or texts; anything else 0) and appends its
// `errors` when that is a list.
void addImportAnswer(ImportTotals &totals, const Json &answer);

// The rows of one batch: at most size rows from start.
inline constexpr int kImportBatchSize = 20;

} // namespace qb
