#include "services/spreadsheet/csv_writer.h"

#include "core/file_write.h"


namespace qb::spreadsheet {

void appendCsvQuoted(QString &out, QStringView cell)
{
    // One scan of the cell: the runs between double quotes go in as they are, each quote twice.
    out += QLatin1Char('"');
    const QChar *const end = cell.data() + cell.size();
    const QChar *run = cell.data();
    for (const QChar *c = run; c != end; ++c) {
        if (*c == QLatin1Char('"')) {
            out.append(run, c - run + 1);
            run = c; // the quote starts the next run, so it goes in a second time
        }
    }
    out.append(run, end - run);
    out += QLatin1Char('"');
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
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            out += QLatin1Char(',');
        if (quoted)
            appendCsvQuoted(out, cells.at(i));
        else
            out += cells.at(i);
    }
    out += QLatin1Char('\n');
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
