#pragma once
// The entries of a ZIP file in archive order, read back with QuaZip (tests that include this link
// QuaZip::QuaZip).

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>

#include <quazip.h>
#include <quazipfile.h>

namespace qb::test {

// Name and bytes of every entry of an archive held in memory; empty when it is no archive.
inline QList<QPair<QString, QByteArray>> zipEntriesOf(QByteArray bytes)
{
    QList<QPair<QString, QByteArray>> entries;
    QBuffer buffer(&bytes);
    QuaZip archive(&buffer);
    if (!archive.open(QuaZip::mdUnzip))
        return entries;
    for (bool more = archive.goToFirstFile(); more; more = archive.goToNextFile()) {
        QuaZipFile entry(&archive);
        if (!entry.open(QIODevice::ReadOnly))
            return {};
        entries.append({archive.getCurrentFileName(), entry.readAll()});
    }
    return entries;
}

// Name and bytes of every entry; empty when the file is missing or no archive.
inline QList<QPair<QString, QByteArray>> zipEntries(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return zipEntriesOf(file.readAll());
}

} // namespace qb::test
