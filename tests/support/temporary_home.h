#pragma once
// A home folder of the test's own for as long as it lives, so files the app saves into the
// downloads folder land in a temporary "Downloads/Quillbury"; the old HOME comes back after.
// And the bytes of a file the app wrote there.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace qb::test {

class TemporaryHome
{
public:
    TemporaryHome() : m_old(qgetenv("HOME")) { qputenv("HOME", QFile::encodeName(m_dir.path())); }
    ~TemporaryHome() { qputenv("HOME", m_old); }
    TemporaryHome(const TemporaryHome &) = delete;
    TemporaryHome &operator=(const TemporaryHome &) = delete;

    QString path() const { return m_dir.path(); }
    // Where the app's downloads go.
    QString downloads() const { return QDir(m_dir.path()).filePath(QStringLiteral("Downloads/Quillbury")); }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
};

// The bytes of the file at path; empty when it cannot be read.
inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace qb::test
