#pragma once
// The rules by which the role dashboards, the notice carousel and the home timers turn backend
// values into what they show: loosely typed maps and lists, the storage panel's figures and
// colour, byte counts as sizes, class titles, pending counts, the notices' colours and
// pictures, and the keys and ids the timers keep.

#include "core/json.h"
#include "services/school_api_service.h"

#include <QColor>
#include <QDate>
#include <QString>

#include <optional>

namespace qb {

// A map with text keys from any value: an object as it is, anything else an empty object.
Json mapValue(const Json *value);
// The map entries of a list, in order; anything that is not a list gives none.
JsonList listValue(const Json *value);

// The text of stats[key] for a figure: placeholder while there are no statistics, or when the
// key is missing or null; the value's text form otherwise (92.5 stays "92.5").
QString statText(const std::optional<Json> &stats, const char *key, const QString &placeholder = QStringLiteral("..."));

// The first word of a name (the text before the first space); a one-word name whole.
QString firstWord(const QString &text);

// ---- storage -----------------------------------------------------------------------------------

struct StorageView
{
    double percent = 0;   // clamped to 0 … 100
    double usedBytes = 0;
    QString limitGb;      // "5.0", "10", "150"
    QString plan;         // "Storage" by default
    QColor color;         // red when full, amber from 80 %, else green

    QString planLine() const { return plan + QStringLiteral(" plan - ") + limitGb + QStringLiteral(" GB/year"); }
    QString percentText() const { return QString::number(percent, 'f', 0) + QLatin1Char('%'); }
    QString usedLine() const;
};

inline constexpr quint32 kStorageFull = 0xFFDC2626;
inline constexpr quint32 kStorageWarning = 0xFFD97706;
inline constexpr quint32 kStorageNormal = 0xFF059669;

StorageView storageView(const Json &storage);
// A byte count as "1.00 GB", "1.50 MB", "1.5 KB" or "12 B".
QString sizeText(const Json *bytes);
QString sizeText(double bytes);

// ---- classes -----------------------------------------------------------------------------------

// The class card's title: name (or "Class"), and " - " section when the section is not blank.
QString teacherClassTitle(const Json &klass);
// The class tools sheet's title: the present, non-blank name and section joined by " - ", else
// "Class workspace".
QString classToolsTitle(const Json &klass);

// ---- reception ---------------------------------------------------------------------------------

// The rows whose "status", as text and lower-cased (untrimmed), is "pending".
qint64 pendingCount(const JsonList &rows);
// The number of records a list reply stands for: its total when the reply carries one (a
// page), else the rows it holds.
qint64 recordCount(const SchoolApiService::ListPage &page);

// ---- notices -----------------------------------------------------------------------------------

inline constexpr int kCarouselMaxNotices = 5;
// The card colour of page index (blue, green, rust by index modulo 3).
QColor noticePageColor(int index);
// The sheet's chip colour of a category (any letter case).
QColor noticeCategoryColor(const QString &category);
// The picture of a notice: "image_url" resolved against the backend's file origin, when that
// gives an http or https address; empty for none.
QString noticeImageUrl(const Json &notice);
QString noticeTitle(const Json &notice);   // "title", else "Announcement"
QString noticeMessage(const Json &notice); // "message", else "body", else ""
QString noticeCategory(const Json &notice); // "category", else "General"

// ---- timers ------------------------------------------------------------------------------------

// The preference key that marks the birthday prompt of card as seen by userId on day:
// "birthday_card_seen_<user>_<student or 'student'>_<y>_<m>_<d>".
QString birthdayMarkKey(const QString &userId, const Json &card, QDate day);

} // namespace qb
