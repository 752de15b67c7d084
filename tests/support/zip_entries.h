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

// Name and bytes of every entry; empty when the file is missing or no archive.
inline QList<QPair<QString, QByteArray>> zipEntries(const QString &path)
{
    QList<QPair<QString, QByteArray>> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    QByteArray bytes = file.readAll();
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

} // namespace qb::test
