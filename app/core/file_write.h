#pragma once
// Writing a finished file in one piece.

#include <QByteArray>
#include <QString>

#include <optional>

namespace qb {

// Writes bytes to path whole or not at all: an earlier file of that name stays until the new
// one is complete, and a refused write leaves nothing behind. Unbuffered, so a short write (a
// file size limit, a full disk) is seen as it happens: a buffered QSaveFile may report the
// commit of a cut-off file as a success. Gives why the file could not be written, else nothing.
std::optional<QString> writeWholeFile(const QString &path, const QByteArray &bytes);

} // namespace qb
