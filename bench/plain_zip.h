#pragma once
// Archives written and read back as a plain program does it with QuaZip: UTF-8 names, mode
// 0644 and the time of writing on each entry. No app code.

#include <QBuffer>
#include <QByteArray>
#include <QDateTime>
#include <QFileDevice>
#include <QList>
#include <QPair>
#include <QString>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

namespace qb::bench {

// Entries archived by QuaZip, each with its name, in the order given.
inline QByteArray plainZip(const QList<QPair<QString, QByteArray>> &entries)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    zip.setUtf8Enabled(true);
    if (!zip.open(QuaZip::mdCreate))
        return {};
    const QDateTime now = QDateTime::currentDateTime();
    for (const auto &[name, data] : entries) {
        QuaZipNewInfo info(name);
        info.dateTime = now;
        info.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser
                            | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, info))
            return {};
        file.write(data);
        file.close();
    }
    zip.close();
    return bytes;
}

// An archive's entries, names and bytes, read back with QuaZip.
inline QList<QPair<QString, QByteArray>> entriesOf(QByteArray archive)
{
    QList<QPair<QString, QByteArray>> entries;
    QBuffer buffer(&archive);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip))
        return entries;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFile file(&zip);
        file.open(QIODevice::ReadOnly);
        entries.append({zip.getCurrentFileName(), file.readAll()});
    }
    return entries;
}

} // namespace qb::bench
