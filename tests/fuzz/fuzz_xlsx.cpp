// The XLSX reader under every set of rules the imports use: any bytes either read as rows or
// fail with a SheetReadError. Rows stay within the cell budget and within column XFD, keep no
// blank row where blank rows are dropped, and come with their numbers in rising order, within
// the sheet's last row; the rows handed over with their numbers are the rows gathered.
//
// Random changes to an archive's bytes mostly break its checksums, so the mutator unpacks a
// workbook, changes one of its parts (or its name) and packs it again; the XML readers see
// changed XML, not only damaged archives. One change in eight is made to the raw bytes.
#include "services/spreadsheet/spreadsheet_reader.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <QBuffer>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace qb::spreadsheet;

extern "C" size_t LLVMFuzzerMutate(uint8_t *data, size_t size, size_t maxSize);

namespace {

using Entries = QList<QPair<QString, QByteArray>>;

Entries unpack(const QByteArray &bytes)
{
    Entries entries;
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip))
        return entries;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        entries.push_back({zip.getCurrentFileName(), file.read(64 * 1024)});
        file.close();
    }
    zip.close();
    return entries;
}

SheetReadOptions rules(int which)
{
    SheetReadOptions options;
    if (which == 0)
        return options; // the users' rules
    options.sheet = SheetReadOptions::SheetEntry::firstSheetEntry;
    options.sharedStringText = SheetReadOptions::TextOf::tElements;
    options.inlineText = SheetReadOptions::TextOf::tElements;
    options.valueDirectChildOnly = true;
    options.dropBlankXlsxRows = true;
    if (which == 1)
        options.datesAsIso = false; // the results' rules
    if (which == 3)
        options.maxCells = 64; // a budget the fuzzer's inputs can pass
    return options; // 2: the books' rules
}

} // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t maxSize, unsigned int seed)
{
    Entries entries = unpack(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (entries.isEmpty() || seed % 8 == 0)
        return LLVMFuzzerMutate(data, size, maxSize);
    auto &[name, part] = entries[qsizetype(seed / 8 % unsigned(entries.size()))];
    if (seed % 16 == 1) {
        // Another part's name: a missing sheet, a second worksheet, a part read twice.
        static const char *const kNames[] = {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml", "xl/sharedStrings.xml",
                                             "xl/styles.xml", "xl/workbook.xml"};
        name = QString::fromLatin1(kNames[seed / 16 % 5]);
    } else {
        const qsizetype before = part.size();
        part.resize(std::max<qsizetype>(before * 2, 256));
        const size_t after = LLVMFuzzerMutate(reinterpret_cast<uint8_t *>(part.data()), size_t(before), size_t(part.size()));
        part.resize(qsizetype(after));
    }
    const QByteArray packed = writeZip(entries);
    if (packed.isEmpty() || size_t(packed.size()) > maxSize)
        return LLVMFuzzerMutate(data, size, maxSize);
    std::memcpy(data, packed.constData(), size_t(packed.size()));
    return size_t(packed.size());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (int which = 0; which < 4; ++which) {
        const SheetReadOptions options = rules(which);
        SheetRows rows;
        SheetRows numberedRows;
        qint64 lastNumber = 0;
        try {
            rows = readXlsx(bytes, options);
            readXlsx(bytes, options, [&](SheetRow &row, qint64 number) {
                if (number <= lastNumber || number > kMaxSheetRows)
                    __builtin_trap();
                lastNumber = number;
                numberedRows.push_back(row);
            });
        } catch (const SheetReadError &) {
            continue;
        }
        if (numberedRows != rows)
            __builtin_trap();
        qint64 cells = 0;
        for (const SheetRow &row : rows) {
            if (row.isEmpty() || row.size() > kMaxSheetColumns)
                __builtin_trap();
            if (options.dropBlankXlsxRows &&
                std::all_of(row.cbegin(), row.cend(), [](const QString &cell) { return trimBlank(cell).isEmpty(); }))
                __builtin_trap();
            cells += row.size();
        }
        if (cells > options.maxCells)
            __builtin_trap();
    }
    return 0;
}
