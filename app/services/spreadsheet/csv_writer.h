#pragma once
// Writing CSV text (RFC 4180) and saving a written file without ever leaving a partial one.

#include "core/file_write.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace qb::spreadsheet {

// The cell between double quotes, every double quote inside doubled.
QString csvQuoted(const QString &cell);
// The same, appended to out in place.
void appendCsvQuoted(QString &out, QStringView cell);
// One line: the cells joined with ",", each quoted when quoted is set, and a line feed.
QString csvLine(const QStringList &cells, bool quoted);
// The same line appended to out in place.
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

// A CSV file written in one pass, for files of any size: each line (as csvLine writes it) is
// encoded to UTF-8 straight into a buffer of some 256 KB, which goes to the file whenever it
// fills, so the file's text is never held whole, and the bytes are those of csvLine's text
// made UTF-8 (no byte-order mark). The file replaces an older one of its name only once
// commit() succeeds; a writer destroyed before that leaves nothing behind. Failures throw
// SheetWriteError with the file system's text.
class CsvFileWriter
{
public:
    explicit CsvFileWriter(const QString &path);

    void writeLine(const QStringList &cells, bool quoted);
    // The same line from cells of UTF-8 text, such as a record's own strings, without making a
    // QString of each: the bytes are those of writeLine with every cell read by
    // QString::fromUtf8. A cell of plain, valid UTF-8 is copied as it is (its quotes doubled);
    // one that is not (a broken sequence, a leading byte-order mark, which that reading drops)
    // goes through that reading.
    void writeLine(std::span<const std::string_view> cells, bool quoted);
    // Writes what is left and puts the file in place.
    void commit();

private:
    void flush();

    WholeFileWriter m_file;
    std::vector<char> m_buffer;
    size_t m_used = 0;
};

} // namespace qb::spreadsheet
