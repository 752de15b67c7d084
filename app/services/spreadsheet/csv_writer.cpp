#include "services/spreadsheet/csv_writer.h"

#include "core/file_write.h"

#include <algorithm>


namespace qb::spreadsheet {

namespace {

// Writes cell between double quotes at to, each quote inside twice, in one scan of the cell;
// returns the end of what it wrote. Room for 2 × size + 2 characters must be there.
QChar *writeQuoted(QChar *to, QStringView cell)
{
    *to++ = QLatin1Char('"');
    for (const QChar c : cell) {
        if (c == QLatin1Char('"'))
            *to++ = c;
        *to++ = c;
    }
    *to++ = QLatin1Char('"');
    return to;
}

} // namespace

void appendCsvQuoted(QString &out, QStringView cell)
{
    const qsizetype start = out.size();
    out.resize(start + 2 * cell.size() + 2); // the most it can take; cut back to what it took
    out.truncate(writeQuoted(out.data() + start, cell) - out.constData());
}

QString csvQuoted(const QString &cell)
{
    QString out;
    out.reserve(cell.size() + 2);
    appendCsvQuoted(out, cell);
    return out;
}

void appendCsvLine(QString &out, const QStringList &cells, bool quoted)
{
    // The line is written in place into room made once for its longest form, then cut back.
    qsizetype room = cells.size() + 1; // the commas and the line feed
    for (const QString &cell : cells)
        room += quoted ? 2 * cell.size() + 2 : cell.size();
    const qsizetype start = out.size();
    out.resize(start + room);
    QChar *to = out.data() + start;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            *to++ = QLatin1Char(',');
        if (quoted) {
            to = writeQuoted(to, cells.at(i));
        } else {
            const QString &cell = cells.at(i);
            std::copy(cell.constData(), cell.constData() + cell.size(), to);
            to += cell.size();
        }
    }
    *to++ = QLatin1Char('\n');
    out.truncate(to - out.constData());
}

QString csvLine(const QStringList &cells, bool quoted)
{
    QString line;
    appendCsvLine(line, cells, quoted);
    return line;
}

void saveFileAtomically(const QString &path, const QByteArray &bytes)
{
    if (const auto why = writeWholeFile(path, bytes))
        throw SheetWriteError(*why);
}

} // namespace qb::spreadsheet
