// The app_zip module: ZIP archives through QuaZip (zip_entries.h), loaded by the app at the first
// workbook. The fuzz targets build it in, with zip_entries_direct.cpp in place of the loader.
#include "services/spreadsheet/zip_entries.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <QBuffer>

#include <limits>
#include <optional>

namespace {

using qb::spreadsheet::ZipEntries;

class QuaZipEntries final : public ZipEntries
{
public:
    ~QuaZipEntries() override
    {
        m_file.reset();
        m_zip.close();
    }

    bool open(const QByteArray &bytes) override
    {
        m_buffer.setData(bytes);
        m_zip.setIoDevice(&m_buffer);
        return m_zip.open(QuaZip::mdUnzip);
    }

    QStringList names() override { return m_zip.getFileNameList(); }

    qint64 statedSize(const QString &name) override
    {
        QuaZipFileInfo64 info;
        if (!m_zip.setCurrentFile(name, QuaZip::csSensitive) || !m_zip.getCurrentFileInfo(&info))
            return -1;
        return info.uncompressedSize > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                                  : qint64(info.uncompressedSize);
    }

    Opened openEntry(const QString &name) override
    {
        m_file.reset();
        if (!m_zip.setCurrentFile(name, QuaZip::csSensitive))
            return Opened::missing;
        m_file.emplace(&m_zip);
        if (!m_file->open(QIODevice::ReadOnly)) {
            m_file.reset();
            return Opened::unreadable;
        }
        return Opened::open;
    }

    qint64 read(char *data, qint64 size) override { return m_file ? m_file->read(data, size) : -1; }

    bool closeEntry() override
    {
        if (!m_file)
            return false;
        const bool damaged = m_file->getZipError() != 0;
        m_file->close();
        const bool sound = !damaged && m_file->getZipError() == 0;
        m_file.reset();
        return sound;
    }

private:
    QBuffer m_buffer;
    QuaZip m_zip;
    std::optional<QuaZipFile> m_file;
};

} // namespace

extern "C" Q_DECL_EXPORT ZipEntries *qb_make_zip_entries()
{
    return new QuaZipEntries;
}

extern "C" Q_DECL_EXPORT bool qb_write_zip_entries(const QList<QPair<QString, QByteArray>> &entries, QByteArray &out)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const auto &[name, data] : entries) {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(name)))
            return false;
        file.write(data);
        file.close();
    }
    zip.close();
    out = bytes;
    return true;
}
