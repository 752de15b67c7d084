#pragma once
// Reading written PDF files back with poppler's command-line tools (Debian poppler-utils,
// installed by scripts/setup.sh): the document's facts from pdfinfo, its text from pdftotext,
// its pictures from pdfimages; and the page boxes as the file's bytes spell them (pdfinfo
// shows two decimals only).

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace qb::test {

// The standard output of a poppler tool; throws std::runtime_error when it cannot run or fails.
inline QString runPdfTool(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForStarted(30000))
        throw std::runtime_error((program + QStringLiteral(" is missing: run scripts/setup.sh")).toStdString());
    if (!process.waitForFinished(60000)) {
        process.kill();
        const bool ended = process.waitForFinished(10000);
        throw std::runtime_error((program + (ended ? QStringLiteral(" did not finish within 60 s")
                                                   : QStringLiteral(" did not finish within 60 s, nor end when killed")))
                                     .toStdString());
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error((program + QStringLiteral(" failed: ") + QString::fromUtf8(process.readAllStandardError()))
                                     .toStdString());
    return QString::fromUtf8(process.readAllStandardOutput());
}

struct PdfFacts
{
    int pages = 0;
    QSizeF pageSize;   // points, as pdfinfo reports it
    QString paperName; // "A4", "letter", ... when pdfinfo names it
    QString title;
};

inline PdfFacts pdfInfo(const QString &path)
{
    const QString out = runPdfTool(QStringLiteral("pdfinfo"), {path});
    PdfFacts facts;
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption);
    static const QRegularExpression size(QStringLiteral("^Page size:\\s+([\\d.]+) x ([\\d.]+) pts(?: \\(([^)]+)\\))?"),
                                         QRegularExpression::MultilineOption);
    static const QRegularExpression title(QStringLiteral("^Title:\\s+(.*)$"), QRegularExpression::MultilineOption);
    if (const auto m = pages.match(out); m.hasMatch())
        facts.pages = m.captured(1).toInt();
    if (const auto m = size.match(out); m.hasMatch()) {
        facts.pageSize = QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
        facts.paperName = m.captured(3);
    }
    if (const auto m = title.match(out); m.hasMatch())
        facts.title = m.captured(1).trimmed();
    return facts;
}

// The text of one page (from 1), or of the whole document when page is 0, in reading order.
inline QString pdfText(const QString &path, int page = 0)
{
    QStringList args;
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    args << QStringLiteral("-raw") << path << QStringLiteral("-");
    return runPdfTool(QStringLiteral("pdftotext"), args);
}

struct PdfImage
{
    int page = 0;
    QString type;     // "image", "smask", "mask", ...
    int width = 0;    // pixels
    int height = 0;
    QString color;    // "rgb", "gray", ...
    int components = 0;
    int bitsPerComponent = 0;
    QString encoding; // "image" (Flate, lossless), "jpeg", ...
};

// The pictures of the document, as pdfimages -list names them.
inline QList<PdfImage> pdfImages(const QString &path)
{
    const QString out = runPdfTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
    QList<PdfImage> images;
    const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines.mid(2)) { // a heading and a rule come first
        const QStringList cells = line.simplified().split(QLatin1Char(' '));
        if (cells.size() < 9) // page num type width height color comp bpc enc ...
            continue;
        images.append({cells.at(0).toInt(), cells.at(2), cells.at(3).toInt(), cells.at(4).toInt(), cells.at(5),
                       cells.at(6).toInt(), cells.at(7).toInt(), cells.at(8)});
    }
    return images;
}

// The numbers of every /MediaBox in the file's bytes, as written ("0 0 841.8897637795275 ...").
inline QStringList pdfMediaBoxes(const QByteArray &bytes)
{
    static const QRegularExpression box(QStringLiteral("/MediaBox\\s*\\[([^\\]]*)\\]"));
    QStringList boxes;
    auto matches = box.globalMatch(QString::fromLatin1(bytes));
    while (matches.hasNext())
        boxes.append(matches.next().captured(1).simplified());
    return boxes;
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace qb::test
