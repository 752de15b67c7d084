#pragma once
// Writing CSV text (RFC 4180) and saving a written file without ever leaving a partial one.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace qb::spreadsheet {

// The cell between double quotes, every double quote inside doubled.
QString csvQuoted(const QString &cell);
// The same, appended to out in place.
void appendCsvQuoted(QString &out, QStringView cell);
// One line: the cells joined with ",", each quoted when quoted is set, and a line feed.
QString csvLine(const QStringList &cells, bool quoted);
// The same line appended to out in place: a file's text is one buffer, reserved once.
void appendCsvLine(QString &out, const QStringList &cells, bool quoted);

// Writes bytes to path as a whole, replacing an older file only once everything is written.
// Throws SheetWriteError with the file system's text when that fails.
void saveFileAtomically(const QString &path, const QByteArray &bytes);

class SheetWriteError : public std::runtime_error
{
public:
    explicit SheetWriteError(const QString &text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromUtf8(what()); }
};

} // namespace qb::spreadsheet
