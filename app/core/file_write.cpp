/*
 * Streams bytes into a QSaveFile, which holds them in a temporary file until commit() renames it
 * over the target; each step returns the error text or nothing.
 */
#include "core/file_write.h"

namespace qb {

std::optional<QString> WholeFileWriter::open()
{
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return m_file.errorString();
    return std::nullopt;
}

std::optional<QString> WholeFileWriter::write(const char *data, qint64 size)
{
    for (qint64 done = 0; done < size;) {
        const qint64 written = m_file.write(data + done, size - done);
        // Zero counts as failure too: a loop that makes no progress would never end.
        if (written <= 0) {
            // Read before cancelWriting(), which sets an error text of its own.
            const QString why = m_file.errorString();
            m_file.cancelWriting();
            return why;
        }
        done += written;
    }
    return std::nullopt;
}

std::optional<QString> WholeFileWriter::commit()
{
    if (!m_file.commit())
        return m_file.errorString();
    return std::nullopt;
}

std::optional<QString> writeWholeFile(const QString &path, const QByteArray &bytes)
{
    WholeFileWriter file(path);
    if (auto why = file.open())
        return why;
    if (auto why = file.write(bytes.constData(), bytes.size()))
        return why;
    return file.commit();
}

} // namespace qb
