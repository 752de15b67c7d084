#pragma once
// An XLSX workbook as office programs write it, for the import benchmarks: every cell a shared
// string, the header row first, then rows cells(0) … cells(count - 1).

#include "services/spreadsheet/spreadsheet_reader.h"

#include <QByteArray>
#include <QStringList>

namespace qb::bench {

template <typename Cells>
QByteArray sharedStringWorkbook(const QStringList &header, int count, Cells cells)
{
    QByteArray shared;
    QByteArray sheet;
    int strings = 0;
    const auto addRow = [&](int r, const QStringList &row) {
        sheet += "<row r=\"" + QByteArray::number(r) + "\">";
        for (int c = 0; c < row.size(); ++c) {
            shared += "<si><t>" + row.at(c).toHtmlEscaped().toUtf8() + "</t></si>";
            sheet += "<c r=\"" + spreadsheet::columnLetters(c).toLatin1() + QByteArray::number(r) + "\" t=\"s\"><v>" +
                     QByteArray::number(strings++) + "</v></c>";
        }
        sheet += "</row>";
    };
    addRow(1, header);
    for (int i = 0; i < count; ++i)
        addRow(i + 2, cells(i));
    const QByteArray ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    return spreadsheet::writeZip({{"xl/sharedStrings.xml", "<sst xmlns=\"" + ns + "\">" + shared + "</sst>"},
                                  {"xl/worksheets/sheet1.xml", "<worksheet xmlns=\"" + ns + "\"><sheetData>" + sheet + "</sheetData></worksheet>"}});
}

} // namespace qb::bench
