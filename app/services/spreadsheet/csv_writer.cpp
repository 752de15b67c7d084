#include "services/spreadsheet/csv_writer.h"

#include <QSaveFile>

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
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw SheetWriteError(file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString text = file.errorString();
        file.cancelWriting();
        throw SheetWriteError(text);
    }
    if (!file.commit())
        throw SheetWriteError(file.errorString());
}

} // namespace qb::spreadsheet
