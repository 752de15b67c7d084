// The CSV reader under every set of rules the imports use: any bytes either read as rows or fail
// with a SheetReadError. Rows stay within the cell budget, keep no blank row where blank rows
// are dropped, and what the writer makes of them reads back the same.
#include "services/spreadsheet/csv_writer.h"
#include "services/spreadsheet/spreadsheet_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace qb::spreadsheet;

namespace {

struct Rules
{
    bool trim;
    bool dropBlank;
    bool keepFirst;
    qint64 maxCells;
};

// The users' rules, the results' rules, the books' rules, and a budget small enough for the
// fuzzer's inputs to pass it.
constexpr Rules kRules[] = {
    {false, false, false, kMaxSheetCells},
    {true, true, false, kMaxSheetCells},
    {true, true, true, kMaxSheetCells},
    {false, false, false, 64},
};

bool isBlank(const SheetRow &row)
{
    return std::all_of(row.cbegin(), row.cend(), [](const QString &cell) { return trimBlank(cell).isEmpty(); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const Rules &rules : kRules) {
        SheetReadOptions options;
        options.trimCsvCells = rules.trim;
        options.dropBlankCsvRows = rules.dropBlank;
        options.keepFirstCsvRow = rules.keepFirst;
        options.maxCells = rules.maxCells;
        SheetRows rows;
        try {
            rows = readCsv(bytes, options);
        } catch (const SheetReadError &) {
            continue;
        }
        qint64 cells = 0;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const SheetRow &row = rows.at(i);
            if (row.isEmpty())
                __builtin_trap(); // every row has a cell
            if (rules.dropBlank && isBlank(row) && !(i == 0 && rules.keepFirst))
                __builtin_trap();
            cells += row.size();
        }
        if (cells > rules.maxCells)
            __builtin_trap();
        if (rules.trim || rules.dropBlank)
            continue;
        QString written;
        for (const SheetRow &row : rows)
            written += csvLine(row, true);
        if (readCsv(written.toUtf8(), options) != rows)
            __builtin_trap();
    }
    return 0;
}
