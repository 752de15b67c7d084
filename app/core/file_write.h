#pragma once
// Writing a finished file in one piece.

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <optional>

namespace qb {

// Writes bytes to path whole or not at all: an earlier file of that name stays until the new
// one is complete, and a refused write leaves nothing behind. Unbuffered, so a short write (a
// file size limit, a full disk) is seen as it happens: a buffered QSaveFile may report the
// commit of a cut-off file as a success. Gives why the file could not be written, else nothing.
std::optional<QString> writeWholeFile(const QString &path, const QByteArray &bytes);

// The same for a file written a piece at a time, so that it is never held whole: open(), then
// write() each piece, then commit(). Each gives why the file could not be written, else
// nothing; a writer destroyed before its commit leaves nothing behind.
class WholeFileWriter
{
public:
    explicit WholeFileWriter(const QString &path) : m_file(path) {}

    std::optional<QString> open();
    std::optional<QString> write(const char *data, qint64 size);
    std::optional<QString> commit();

private:
    QSaveFile m_file;
};

} // namespace qb
