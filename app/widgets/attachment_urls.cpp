// The pure half of AttachmentActions: stored references, file names and the downloads folder.
#include "widgets/attachment_actions.h"

#include "core/private_temp.h"
#include "services/api_config.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QFileInfo>
#include <QUrl>

namespace qb {

namespace {

const QString kProductFolder = QStringLiteral("Quillbury");

bool isLoopbackHost(const QString &host)
{
    // QUrl lower-cases host names and gives IPv6 hosts without their brackets.
    return host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") || host == QLatin1String("::1");
}

bool isAsciiAlnum(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

QString cleanStem(QString stem)
{
    static const QRegularExpression forbidden(QStringLiteral("[\\\\/:*?\"<>|\\s]+"));
    static const QRegularExpression foreign(QStringLiteral("[^A-Za-z0-9._-]+"));
    static const QRegularExpression underscores(QStringLiteral("_+"));
    static const QRegularExpression edges(QStringLiteral("^_+|_+$"));
    stem.replace(forbidden, QStringLiteral("_"));
    stem.replace(foreign, QStringLiteral("_"));
    stem.replace(underscores, QStringLiteral("_"));
    stem.remove(edges);
    return stem;
}

bool onlyDots(const QString &text)
{
    for (const QChar c : text) {
        if (c != QLatin1Char('.'))
            return false;
    }
    return true;
}

// The longest name written (file systems refuse names past 255 bytes, and a long name inside
// a deep downloads folder passes Windows' path limit long before that).
constexpr qsizetype kMaxFileName = 119;

// Names Windows keeps for its devices, with or without an extension ("CON", "nul.txt", "COM1").
bool isReservedOnWindows(const QString &base)
{
    static const QRegularExpression reserved(QStringLiteral("^(CON|PRN|AUX|NUL|COM[0-9]|LPT[0-9])$"),
                                             QRegularExpression::CaseInsensitiveOption);
    return reserved.match(base).hasMatch();
}

// stem.extension (stem alone without an extension), shortened at the stem's end so that the
// whole name stays within kMaxFileName, with "_" after a name Windows reserves.
QString shortAndWritable(QString stem, QString extension)
{
    if (!extension.isEmpty()) {
        // The extension is kept whole unless it alone would leave no room for the stem.
        extension.truncate(kMaxFileName - 2);
        stem.truncate(kMaxFileName - 1 - extension.size());
    } else {
        stem.truncate(kMaxFileName);
    }
    // A cut may end the stem in an "_" that stood between two words.
    while (stem.size() > 1 && stem.endsWith(QLatin1Char('_')))
        stem.chop(1);
    QString name = extension.isEmpty() ? stem : stem + QLatin1Char('.') + extension;
    // Windows reads the part before the first dot as the device name.
    const qsizetype firstDot = name.indexOf(QLatin1Char('.'));
    const qsizetype baseLength = firstDot < 0 ? name.size() : firstDot;
    if (isReservedOnWindows(name.left(baseLength)))
        name.insert(baseLength, QLatin1Char('_'));
    return name;
}

// The folder name inside base, created with its parents; empty when that fails.
QString makeFolder(const QString &base)
{
    if (base.isEmpty())
        return {};
    const QString folder = QDir(base).filePath(kProductFolder);
    if (!QDir().mkpath(folder))
        return {};
    return QDir::toNativeSeparators(folder);
}

} // namespace

bool AttachmentActions::isExistingLocalFile(const QString &reference)
{
    const QFileInfo info(reference);
    return !reference.isEmpty() && info.isAbsolute() && info.isFile();
}

QString AttachmentActions::resolveUrl(const QString &url)
{
    const QString trimmed = url.trimmed();
    // A file on this computer (a card rendered here) stays a path: it is never a backend file.
    if (isExistingLocalFile(trimmed))
        return trimmed;
    const QUrl parsed(trimmed);
    if (parsed.isValid() && !parsed.scheme().isEmpty() && !parsed.host().isEmpty()) {
        if (!isLoopbackHost(parsed.host()))
            return trimmed;
        // A reference to the backend's development host: the same file on the backend itself.
        QUrl rebased(ApiConfig::normalizedBaseUrl());
        QString path = parsed.path(QUrl::FullyEncoded);
        if (path.startsWith(QLatin1String("/api/storage/")))
            path = path.mid(4);
        rebased.setPath(path, QUrl::TolerantMode);
        rebased.setQuery(parsed.hasQuery() ? parsed.query(QUrl::FullyEncoded) : QString(), QUrl::TolerantMode);
        const QString fragment = parsed.fragment(QUrl::FullyEncoded);
        rebased.setFragment(fragment.isEmpty() ? QString() : fragment, QUrl::TolerantMode);
        return rebased.toString(QUrl::FullyEncoded);
    }

    QString fileOrigin = ApiConfig::normalizedBaseUrl();
    if (fileOrigin.endsWith(QLatin1String("/api")))
        fileOrigin.chop(4);
    if (trimmed.startsWith(QLatin1Char('/')))
        return fileOrigin + trimmed;
    if (trimmed.startsWith(QLatin1String("storage/")))
        return fileOrigin + QLatin1Char('/') + trimmed;
    if (trimmed.startsWith(QLatin1String("school_uploads/")))
        return fileOrigin + QStringLiteral("/storage/") + trimmed;
    return trimmed;
}

QString AttachmentActions::getAppDownloadsDirectory()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString folder = makeFolder(base);
    // The last resort is the user's own temporary folder, never the shared system one.
    if (folder.isEmpty())
        folder = makeFolder(privateTempFolder());
    if (folder.isEmpty())
        throw AttachmentError(QStringLiteral("Unable to create the downloads folder"));
    return folder;
}

QString AttachmentActions::cleanFileName(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return {};

    const qsizetype dot = trimmed.lastIndexOf(QLatin1Char('.'));
    const bool hasExtension = dot > 0 && dot < trimmed.size() - 1;
    QString stem = cleanStem(hasExtension ? trimmed.left(dot) : trimmed);

    QString extension;
    if (hasExtension) {
        for (const QChar c : trimmed.mid(dot + 1)) {
            if (isAsciiAlnum(c))
                extension.append(c.toLower());
        }
        if (stem.isEmpty())
            stem = QStringLiteral("file");
    }
    // "." and ".." (and longer runs of dots) would name a folder, not a file.
    if (extension.isEmpty() && onlyDots(stem))
        return {};
    return shortAndWritable(stem, extension);
}

bool AttachmentActions::looksLikeImage(const QString &url)
{
    const QString lower = url.toLower();
    const QString path = lower.left(lower.indexOf(QLatin1Char('?')));
    return path.endsWith(QLatin1String(".png")) || path.endsWith(QLatin1String(".jpg"))
        || path.endsWith(QLatin1String(".jpeg")) || path.endsWith(QLatin1String(".webp"));
}

bool AttachmentActions::isImageAttachment(const QString &url, const QString &fileName)
{
    if (looksLikeImage(url))
        return true;
    return !fileName.isEmpty() && looksLikeImage(fileName.trimmed());
}

QStringList AttachmentActions::extractUrls(const Json *value)
{
    if (json::isNone(value))
        return {};
    const auto fromList = [](const Json &list) {
        QStringList urls;
        for (const Json &item : list) {
            const QString text = json::text(item).trimmed();
            if (!text.isEmpty())
                urls << text;
        }
        return urls;
    };
    if (value->is_array())
        return fromList(*value);

    const QString text = json::text(*value).trimmed();
    if (text.isEmpty())
        return {};
    if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']'))) {
        const auto decoded = parseJson(text.toUtf8());
        if (decoded && decoded->is_array())
            return fromList(*decoded);
    }
    if (!text.contains(QLatin1Char(',')))
        return {text};
    QStringList urls;
    for (const QString &piece : text.split(QLatin1Char(','))) {
        const QString trimmedPiece = piece.trimmed();
        if (!trimmedPiece.isEmpty())
            urls << trimmedPiece;
    }
    return urls;
}

QString AttachmentActions::displayFileName(const QString &url, const QString &title, int index, int count)
{
    static const QRegularExpression titleExtension(QStringLiteral("\\.[A-Za-z0-9]+$"));
    static const QRegularExpression compressedMark(QStringLiteral("_compressed_.*$"),
                                                   QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression uploadStamp(QStringLiteral("_[0-9]{8}_[0-9]{4,6}(_[A-Za-z0-9]+)?$"));
    static const QRegularExpression edgeDashes(QStringLiteral("^[_-]+|[_-]+$"));
    static const QRegularExpression storageName(QStringLiteral("^[A-Za-z0-9]{20,}$"));
    static const QRegularExpression underscores(QStringLiteral("_+"));

    QString segment = url.left(url.indexOf(QLatin1Char('?')));
    segment = segment.mid(segment.lastIndexOf(QLatin1Char('/')) + 1);
    segment = segment.mid(segment.lastIndexOf(QLatin1Char('\\')) + 1).trimmed();

    QString cleanTitle = title.trimmed();
    cleanTitle.remove(titleExtension);
    const QString label = cleanTitle.isEmpty() ? QStringLiteral("Attachment") : cleanTitle;
    const QString suffix = count < 2 ? QString() : QStringLiteral(" (File %1)").arg(index + 1);
    const QString guessed = looksLikeImage(url) ? QStringLiteral(".jpg") : QStringLiteral(".pdf");

    if (segment.isEmpty())
        return label + suffix + guessed;

    const qsizetype dot = segment.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot > 0 ? segment.mid(dot).toLower() : guessed;
    QString stem = dot > 0 ? segment.left(dot) : segment;
    stem.remove(compressedMark);
    stem.remove(uploadStamp);
    stem.remove(edgeDashes);

    if (storageName.match(stem).hasMatch())
        return label + suffix + extension; // a generated storage name says nothing
    if (!stem.isEmpty())
        return stem.replace(underscores, QStringLiteral("_")) + extension;
    return label + suffix + extension;
}

QString AttachmentActions::fileNameFromUrl(const QString &url)
{
    const QUrl parsed(url);
    const QString path = parsed.isValid() ? parsed.path(QUrl::FullyEncoded) : url;
    QString last;
    for (const QString &segment : path.split(QLatin1Char('/'))) {
        if (!segment.trimmed().isEmpty())
            last = segment;
    }
    const QString cleaned = cleanFileName(last);
    return cleaned.isEmpty() ? QStringLiteral("attachment") : cleaned;
}

QString AttachmentActions::extension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == name.size() - 1)
        return {};
    return name.mid(dot);
}

QString AttachmentActions::downloadFileName(const QString &url, const QString &fileName)
{
    QString name = cleanFileName(fileName);
    if (name.isEmpty())
        name = fileNameFromUrl(url);
    if (name.contains(QLatin1Char('.')))
        return name;
    // Cleaned again, so the name with the URL's extension is still short enough.
    return cleanFileName(name + extension(fileNameFromUrl(url)));
}

QString AttachmentActions::targetFile(const QString &url, const QString &fileName)
{
    return QDir::toNativeSeparators(QDir(getAppDownloadsDirectory()).filePath(downloadFileName(url, fileName)));
}

} // namespace qb
