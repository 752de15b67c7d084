#pragma once
// ZIP archives as the workbook reader and writer need them: the entries of an archive in memory,
// each inflated a piece at a time, and a new archive from named entries. QuaZip does the work
// in the app_zip module (zip_module.cpp), which the app loads at the first workbook: QuaZip and
// the libraries it needs are not mapped at start.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

namespace qb::spreadsheet {

class ZipEntries
{
public:
    virtual ~ZipEntries() = default;

    // Opens the archive in bytes; false when it is no ZIP archive.
    virtual bool open(const QByteArray &bytes) = 0;
    virtual QStringList names() = 0;
    // The inflated size the archive states for the entry; -1 when there is no such entry or the
    // archive states none.
    virtual qint64 statedSize(const QString &name) = 0;

    enum class Opened { missing, unreadable, open };
    // Opens an entry for reading, closing any entry open before.
    virtual Opened openEntry(const QString &name) = 0;
    // The next inflated bytes of the open entry into data: their count, 0 at its end, -1 when
    // it is damaged.
    virtual qint64 read(char *data, qint64 size) = 0;
    // Closes the open entry; false when it turned out damaged (a wrong checksum or length).
    virtual bool closeEntry() = 0;
};

// A reader of archives; none (with one warning) when the module is missing.
std::unique_ptr<ZipEntries> makeZipEntries();
// A new archive of the entries, in order; empty when it could not be written.
QByteArray writeZipEntries(const QList<QPair<QString, QByteArray>> &entries);

} // namespace qb::spreadsheet
