#pragma once
// Files of the sample backend, served outside /api at "/storage/...", where the app resolves
// stored file paths:
//   - the seeded files of data/files/, at "/storage/<their path below data/files>" (the school
//     logo is "/storage/schools/greenfield-logo.png");
//   - uploaded files, kept in memory at "/storage/uploads/<module>/<random>/<file name>"; the
//     random segment makes their addresses unguessable.
// A file is answered with the content type of its kind (by its first bytes and name); a kind
// outside the known safe list goes out as application/octet-stream.

#include "core/json.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace qb::sample {

struct StoredFile
{
    QString name;       // the file name as stored
    QByteArray mime;    // the content type it is served with
    QByteArray data;
    QString module;     // "" for seeded files
    std::optional<qint64> schoolId;
    std::optional<qint64> userId;
};

class Uploads
{
public:
    static constexpr qsizetype kMaxFileBytes = 10 * 1024 * 1024;

    // Adds the files below dir (recursively); false with the reason when one cannot be read.
    bool loadStatic(const QString &dir, QString *error);

    // Keeps an uploaded file and answers its record: {"id", "url", "path", "name", "mime",
    // "size", "module"}; "url" and "path" are both the absolute path "/storage/...".
    Json add(const QString &module, const QString &fileName, const QByteArray &data, qint64 schoolId, qint64 userId);

    // The file at a decoded request path ("/storage/..."), or nullptr.
    const StoredFile *find(const QString &path) const;

    // A file name safe as one path segment: letters, digits, ".", "-" and "_" (others become
    // "_"), at most 100 characters, "file" when nothing is left.
    static QString cleanName(const QString &name);
    // The content type a file is served with.
    static QByteArray contentType(const QString &name, const QByteArray &data);

private:
    QHash<QString, StoredFile> m_files; // by path below "/storage/"
    qint64 m_lastId = 0;
};

} // namespace qb::sample
