// The app_zip module: ZIP archives through QuaZip (zip_entries.h), loaded by the app at the first
// workbook. The fuzz targets build it in, with zip_entries_direct.cpp in place of the loader.
#include "services/spreadsheet/zip_module.h"

#include "services/spreadsheet/zip_entries.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <QBuffer>
#include <QDateTime>
#include <QFileDevice>
#include <QRegularExpression>
#include <QSet>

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

// The longest entry name written, in characters: names stay short enough for every system.
constexpr qsizetype kLongestName = 119;

bool isReservedOnWindows(const QString &part)
{
    static const QRegularExpression reserved(QStringLiteral("^(con|prn|aux|nul|com[0-9]|lpt[0-9])(\\..*)?$"),
                                             QRegularExpression::CaseInsensitiveOption);
    return reserved.match(part).hasMatch();
}

// One folder or file name of an entry: no control characters, none of the characters Windows
// refuses in a name, and no dots or blanks at its end.
QString cleanPart(const QString &part)
{
    QString clean;
    clean.reserve(part.size());
    for (const QChar c : part) {
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F) || c.category() == QChar::Other_Format)
            continue;
        clean.append(QStringLiteral("<>:\"|?*").contains(c) ? QChar(u'_') : c);
    }
    while (!clean.isEmpty() && (clean.endsWith(u'.') || clean.endsWith(u' ')))
        clean.chop(1);
    while (!clean.isEmpty() && clean.startsWith(u' '))
        clean.remove(0, 1);
    if (isReservedOnWindows(clean))
        clean.prepend(u'_');
    return clean;
}

// The name with its last part shortened (its extension kept) so that the whole is at most
// length characters; folders are dropped from the front when they alone are too long.
QString shortened(QStringList parts, qsizetype length)
{
    QString file = parts.takeLast();
    while (!parts.isEmpty() && parts.join(u'/').size() + 1 + std::min<qsizetype>(file.size(), 16) > length)
        parts.removeFirst();
    const qsizetype room = length - (parts.isEmpty() ? 0 : parts.join(u'/').size() + 1);
    if (file.size() > room) {
        const qsizetype dot = file.lastIndexOf(u'.');
        const QString extension = dot > 0 && file.size() - dot <= 16 ? file.mid(dot) : QString();
        file = file.left(std::max<qsizetype>(1, room - extension.size())) + extension;
        file = cleanPart(file).isEmpty() ? QStringLiteral("file") + extension : cleanPart(file);
    }
    parts.append(file);
    return parts.join(u'/');
}

// An entry name that stays inside the folder it is extracted to: "/" between its parts (a "\\"
// counts as one), no empty, "." or ".." part, no leading "/" or drive, no control characters,
// at most kLongestName characters; "file" when nothing is left.
QString cleanEntryName(const QString &name)
{
    QStringList parts;
    const QStringList raw = QString(name).replace(u'\\', u'/').split(u'/');
    for (qsizetype i = 0; i < raw.size(); ++i) {
        QString part = raw.at(i);
        // A drive ("C:") in front goes with the rest of the absolute path.
        if (parts.isEmpty() && part.size() == 2 && part.at(1) == u':' && part.at(0).isLetter())
            continue;
        part = cleanPart(part);
        if (part.isEmpty() || part == QLatin1String("..") || part == QLatin1String("."))
            continue;
        parts.append(part);
    }
    if (parts.isEmpty())
        parts.append(QStringLiteral("file"));
    return shortened(parts, kLongestName);
}

// name, or name with " (2)", " (3)" … before its extension when an entry of the archive
// already has it (in any case: some systems do not tell "A.pdf" from "a.pdf").
QString uniqueEntryName(const QString &name, QSet<QString> &taken)
{
    QString unique = name;
    for (int n = 2; taken.contains(unique.toCaseFolded()); ++n) {
        const qsizetype slash = name.lastIndexOf(u'/');
        const qsizetype dot = name.lastIndexOf(u'.');
        const qsizetype cut = dot > slash + 1 ? dot : name.size();
        const QString suffix = QStringLiteral(" (%1)").arg(n) + name.mid(cut);
        QStringList parts = (name.left(cut) + suffix).split(u'/');
        unique = parts.join(u'/');
        if (unique.size() > kLongestName) {
            parts.last() = name.mid(slash + 1, cut - slash - 1);
            unique = shortened(parts, kLongestName - suffix.size()) + suffix;
        }
    }
    taken.insert(unique.toCaseFolded());
    return unique;
}

} // namespace

QB_MODULE_FUNCTION ZipEntries *qb_make_zip_entries()
{
    return new QuaZipEntries;
}

QB_MODULE_FUNCTION bool qb_write_zip_entries(const QList<QPair<QString, QByteArray>> &entries, QByteArray &out)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    // Unix attributes: the entries extract as ordinary files of their user.
    zip.setOsCode(3);
    // Names in UTF-8, flagged as such, so that a name in any script reads back as written.
    zip.setUtf8Enabled(true);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    const QDateTime now = QDateTime::currentDateTime();
    QSet<QString> taken;
    for (const auto &[name, data] : entries) {
        QuaZipFile file(&zip);
        QuaZipNewInfo info(uniqueEntryName(cleanEntryName(name), taken));
        info.dateTime = now;
        info.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser
                            | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        if (!file.open(QIODevice::WriteOnly, info))
            return false;
        file.write(data);
        file.close();
    }
    zip.close();
    out = bytes;
    return true;
}
