#include "services/spreadsheet/csv_writer.h"

#include "core/file_write.h"


namespace qb::spreadsheet {

QString csvQuoted(const QString &cell)
{
    QString out = cell;
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QString csvLine(const QStringList &cells, bool quoted)
{
    QString line;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            line += QLatin1Char(',');
        line += quoted ? csvQuoted(cells.at(i)) : cells.at(i);
    }
    return line + QLatin1Char('\n');
}

void saveFileAtomically(const QString &path, const QByteArray &bytes)
{
    if (const auto why = writeWholeFile(path, bytes))
        throw SheetWriteError(*why);
}

} // namespace qb::spreadsheet
