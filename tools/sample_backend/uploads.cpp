/*
 * Keeps served files in memory, keyed by the part of their URL path after the storage prefix.
 * loadStatic reads a folder into m_files, add stores what a client uploads, and find looks up a
 * requested path in the same container without touching the disk. Client names are reduced to
 * plain characters before they become part of a key, and the content type is worked out once, when
 * a file is stored.
 */
#include "uploads.h"

#include "credentials.h"

#include <QDirIterator>
#include <QFile>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSet>

namespace qb::sample {

namespace {

// add puts this prefix in front of the key to form the URL and find cuts it off again, so both
// must use the same text.
const QString kStorage = QStringLiteral("/storage/");

// The kinds served as what they are; anything else goes out as application/octet-stream.
const QSet<QByteArray> &safeKinds()
{
    static const QSet<QByteArray> kinds = {
        "image/png", "image/jpeg", "image/gif", "image/webp", "image/bmp", "image/svg+xml",
        "application/pdf", "text/plain", "text/csv",
        "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
        "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
        "application/msword", "application/vnd.ms-excel", "application/zip",
        "audio/mpeg", "video/mp4",
    };
    return kinds;
}

// A module word as one path segment.
QString moduleSegment(const QString &module)
{
    // Each run of other characters becomes one underscore, so no slash or dot is left: "Leave
    // Requests" gives "leave_requests" and "../x" gives "_x". An empty word or a lone underscore
    // becomes "files".
    static const QRegularExpression other(QStringLiteral("[^a-z0-9_-]+"));
    QString word = module.trimmed().toLower();
    word.replace(other, QStringLiteral("_"));
    word = word.left(64);
    return word.isEmpty() || word == QLatin1String("_") ? QStringLiteral("files") : word;
}

} // namespace

QString Uploads::cleanName(const QString &name)
{
    // With this step and the path cut below, "C:\docs\My Plan.pdf" becomes "My_Plan.pdf".
    static const QRegularExpression other(QStringLiteral("[^A-Za-z0-9._-]+"));
    // Only the last part of a path the client sent counts.
    QString base = name.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1).trimmed();
    base.replace(other, QStringLiteral("_"));
    // A long name keeps its extension if that has at most ten characters with the dot. For 120
    // characters ending in ".pdf", the first 96 and the 4 of the extension make 100.
    if (base.size() > 100) {
        const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
        const QString extension = dot > 0 && base.size() - dot <= 10 ? base.mid(dot) : QString();
        base = base.left(100 - extension.size()) + extension;
    }
    // Catches names such as ".." or "_" and also the empty one, for which the loop does not run.
    bool onlyDots = true;
    for (const QChar c : base)
        onlyDots = onlyDots && (c == QLatin1Char('.') || c == QLatin1Char('_'));
    return onlyDots ? QStringLiteral("file") : base;
}

QByteArray Uploads::contentType(const QString &name, const QByteArray &data)
{
    // What the bytes are decides; the name only refines plain text (CSV) and unknown bytes.
    static const QMimeDatabase db;
    QByteArray kind = db.mimeTypeForData(data).name().toLatin1();
    // Text bytes named marks.csv become text/csv, but text named notes.pdf stays text/plain, as a
    // name cannot turn text into another family. Bytes of unknown kind take the kind of their
    // extension.
    if (kind == "application/octet-stream" || kind == "text/plain") {
        const QByteArray byName = db.mimeTypeForFile(name, QMimeDatabase::MatchExtension).name().toLatin1();
        if (kind == "application/octet-stream" || byName.startsWith("text/"))
            kind = byName;
    }
    return safeKinds().contains(kind) ? kind : QByteArray("application/octet-stream");
}

bool Uploads::loadStatic(const QString &dir, QString *error)
{
    // The folder is optional: without it there is nothing to load, and that is no error.
    if (!QFileInfo(dir).isDir())
        return true;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("%1: cannot be read (%2)").arg(path, file.errorString());
            return false;
        }
        StoredFile stored;
        stored.name = QFileInfo(path).fileName();
        stored.data = file.readAll();
        stored.mime = contentType(stored.name, stored.data);
        // The key is the path relative to dir, so img/logo.png in the folder is found under
        // /storage/img/logo.png.
        m_files.insert(QDir(dir).relativeFilePath(path), std::move(stored));
    }
    return true;
}

Json Uploads::add(const QString &module, const QString &fileName, const QByteArray &data, qint64 schoolId, qint64 userId)
{
    StoredFile stored;
    stored.name = cleanName(fileName);
    stored.data = data;
    stored.mime = contentType(stored.name, data);
    stored.module = module;
    stored.schoolId = schoolId;
    stored.userId = userId;
    // Eight random bytes, 16 hex digits, keep two uploads of the same name apart. The cleaned
    // module word is used in the path alone; the record and the stored file carry the word as
    // given.
    const QString key = QStringLiteral("uploads/%1/%2/%3")
                            .arg(moduleSegment(module), QString::fromLatin1(secureRandomBytes(8).toHex()), stored.name);
    const QString url = kStorage + key;
    Json record = {{"id", ++m_lastId},
                   {"url", ss(url)},
                   {"path", ss(url)},
                   {"name", ss(stored.name)},
                   {"mime", stored.mime.toStdString()},
                   {"size", data.size()},
                   {"module", ss(module)}};
    // Comes after the record is built, because the move empties stored.
    m_files.insert(key, std::move(stored));
    return record;
}

// The match is exact, and nullptr means an unknown path or one outside the prefix. The pointer
// refers to the entry in m_files, not to a copy.
const StoredFile *Uploads::find(const QString &path) const
{
    if (!path.startsWith(kStorage))
        return nullptr;
    auto it = m_files.constFind(path.mid(kStorage.size()));
    return it == m_files.constEnd() ? nullptr : &*it;
}

} // namespace qb::sample
