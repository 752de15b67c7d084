#include "core/icons.h"

#include "core/app_log.h"
#include "core/svg_module.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QPixmapCache>
#include <QSet>
#include <QDebug>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace qb::icons {

namespace {

struct Entry
{
    char32_t codePoint;
    const char *name;
};

// Code points of the Feather icon font → the Feather icon of the same meaning where the app
// uses it. Sorted by code point.
constexpr Entry kTable[] = {
    {0xE902, "alert-circle"},   // complaints, open issues
    {0xE904, "alert-triangle"}, // pending fees
    {0xE919, "award"},          // exam results, academic analytics
    {0xE91A, "bar-chart-2"},    // reports, class test results
    {0xE91F, "bell"},           // notices, announcements
    {0xE922, "book-open"},      // homework (parent), my library, subjects, school logo placeholder
    {0xE923, "book"},           // homework (teacher), books, library
    {0xE926, "briefcase"},      // teachers
    {0xE927, "calendar"},       // attendance, appointments, date sheets
    {0xE92B, "check-circle"},   // attendance rate
    {0xE92C, "check-square"},   // mark attendance
    {0xE930, "chevron-right"},  // trailing chevron of tappable rows and cards
    {0xE938, "clipboard"},      // syllabus
    {0xE939, "clock"},          // leave requests, pending count
    {0xE943, "coffee"},         // mess
    {0xE951, "credit-card"},    // fees, ID cards
    {0xE957, "dollar-sign"},    // payroll
    {0xE95B, "inbox"},          // no attendance recorded, attendance failure
    {0xE95C, "edit-2"},         // online tests
    {0xE967, "file-text"},      // circulars, certificates
    {0xE96E, "folder"},         // study material
    {0xE971, "gift"},           // open the birthday card
    {0xE979, "grid"},           // the "More" tab, section management
    {0xE97A, "hard-drive"},     // storage status panel
    {0xE980, "home"},           // the "Home" tab, hostel
    {0xE981, "image"},          // gallery
    {0xE983, "info"},           // no class assigned yet
    {0xE987, "layers"},         // classes
    {0xE98B, "link"},           // resources
    {0xE990, "log-in"},         // visitors
    {0xE991, "log-out"},        // gate passes
    {0xE994, "map"},            // the driver's route
    {0xE999, "message-circle"}, // feedback
    {0xE9BC, "plus-circle"},    // add homework
    {0xE9C8, "server"},         // failure panels of the class, section, subject, user and student lists
    {0xE9CF, "settings"},       // hostel staff tasks
    {0xE9D3, "shield"},         // hostel incidents
    {0xE9F5, "truck"},          // vans
    {0xE9FE, "user-check"},     // teacher leave requests
    {0xEA00, "user-plus"},      // student management
    {0xEA01, "user-x"},         // absent today
    {0xEA02, "user"},           // profile, active student, photo placeholder
    {0xEA03, "users"},          // staff, students, PTM
};

const Entry *find(char32_t codePoint)
{
    const auto it = std::lower_bound(std::begin(kTable), std::end(kTable), codePoint,
                                     [](const Entry &e, char32_t cp) { return e.codePoint < cp; });
    return it != std::end(kTable) && it->codePoint == codePoint ? it : nullptr;
}

// The bundled SVG text of an icon; empty when it is not bundled. Read once per name.
QByteArray svgSource(const QString &name)
{
    // Documents paint icons on workers too.
    static QMutex mutex;
    const QMutexLocker lock(&mutex);
    static QHash<QString, QByteArray> sources;
    const auto cached = sources.constFind(name);
    if (cached != sources.constEnd())
        return *cached;
    QByteArray text;
    QFile file(QStringLiteral(":/feather/%1.svg").arg(name));
    if (file.open(QIODevice::ReadOnly))
        text = file.readAll();
    sources.insert(name, text);
    return text;
}

qreal effectiveRatio(qreal devicePixelRatio)
{
    if (devicePixelRatio > 0)
        return devicePixelRatio;
    return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

// Draws svg into box; false when it cannot be read or the SVG module is missing.
bool drawSvg(const QByteArray &svg, QPainter &painter, const QRectF &box)
{
    static const auto draw = moduleFunction<qb_svg_render>();
    return draw && draw(svg, painter, box);
}

QPixmap render(const QString &name, const QColor &color, int size, qreal ratio)
{
    const QString key = QStringLiteral("qb-feather:%1:%2:%3:%4")
                            .arg(name)
                            .arg(color.rgba(), 8, 16, QLatin1Char('0'))
                            .arg(size)
                            .arg(ratio);
    QPixmap result;
    if (QPixmapCache::find(key, &result))
        return result;

    const int side = std::max(1, int(std::lround(size * ratio)));
    result = QPixmap(side, side);
    result.fill(Qt::transparent);
    {
        QPainter painter(&result);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(color.alphaF());
        if (!drawSvg(coloredSvg(name, color), painter, QRectF(0, 0, side, side)))
            qCDebug(qb::appLog).noquote() << "Icon not bundled:" << name;
    }
    result.setDevicePixelRatio(ratio);
    QPixmapCache::insert(key, result);
    return result;
}

} // namespace

QString featherName(char32_t codePoint)
{
    const Entry *e = find(codePoint);
    return QString::fromLatin1(e ? e->name : kFallbackName);
}

bool isKnown(char32_t codePoint)
{
    return find(codePoint) != nullptr;
}

QList<char32_t> knownCodePoints()
{
    QList<char32_t> list;
    for (const Entry &e : kTable)
        list << e.codePoint;
    return list;
}

QByteArray coloredSvg(const QString &featherName, const QColor &color)
{
    QByteArray text = svgSource(featherName);
    // Feather draws with stroke="currentColor" (and a few fills); the colour goes in there.
    text.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    return text;
}

void paintIcon(QPainter &painter, const QString &featherName, const QColor &color, const QRectF &box, bool filled)
{
    QByteArray text = coloredSvg(featherName, color);
    if (filled)
        text.replace("fill=\"none\"", "fill=\"" + color.name(QColor::HexRgb).toLatin1() + '"');
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(painter.opacity() * color.alphaF());
    drawSvg(text, painter, box);
    painter.restore();
}

QPixmap pixmapByName(const QString &featherName, const QColor &color, int size, qreal devicePixelRatio)
{
    return render(featherName, color, size, effectiveRatio(devicePixelRatio));
}

QPixmap pixmap(char32_t codePoint, const QColor &color, int size, qreal devicePixelRatio)
{
    if (!isKnown(codePoint)) {
        static QSet<char32_t> reported;
        if (!reported.contains(codePoint)) {
            reported.insert(codePoint);
            const QString hex = QString::number(uint(codePoint), 16).toUpper();
            qCDebug(qb::appLog).noquote() << QStringLiteral("Unknown icon U+%1, drawn as %2").arg(hex, QLatin1String(kFallbackName));
        }
    }
    return pixmapByName(featherName(codePoint), color, size, devicePixelRatio);
}

QIcon icon(char32_t codePoint, const QColor &color, int size)
{
    QIcon result;
    QList<qreal> ratios{1.0, 2.0};
    if (!ratios.contains(effectiveRatio(0)))
        ratios << effectiveRatio(0);
    for (qreal ratio : ratios)
        result.addPixmap(pixmap(codePoint, color, size, ratio));
    return result;
}

} // namespace qb::icons
