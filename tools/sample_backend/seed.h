#pragma once
// Reading the seed files of the data folder. Every check throws SeedError with a text that
// names the file and the entry, and the program stops with it before it listens.
//
// Seed values may be written relative to the day the backend starts, so demo data always
// looks current: a text that is exactly one of
//   "@today", "@today-3", "@today+7"            -> "yyyy-MM-dd"
//   "@today-3T09:30", "@today+1 14:05:30"       -> "yyyy-MM-ddTHH:mm:ss" / "yyyy-MM-dd HH:mm:ss"
//   "@now", "@now-2h", "@now-15m", "@now+1d"    -> "yyyy-MM-ddTHH:mm:ss" (local time)
//   "@utc-3T09:30"                              -> that local time as UTC, "yyyy-MM-ddTHH:mm:ss.000000Z"
// becomes the real date (local time) when the file is read. Any other text is kept as written.

#include "core/json.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace qb::sample {

struct SeedError
{
    QString text;
};

[[noreturn]] void failSeed(const QString &text);

// The JSON of dir/fileName; none when the file does not exist (when missingIsEmpty), else a
// SeedError.
std::optional<Json> readSeedFile(const QString &dir, const QString &fileName, bool missingIsEmpty = false);

// The list under key of the object in dir/fileName; every entry must be an object.
Json readSeedList(const QString &dir, const QString &fileName, const char *key);

// The entries of dir/fileName when it holds a JSON array of objects; [] when the file is missing.
Json readSeedArray(const QString &dir, const QString &fileName);

qint64 requireId(const Json &entry, const char *key, const QString &where);
QString requireText(const Json &entry, const char *key, const QString &where, bool allowEmpty = false);
bool optionalFlag(const Json &entry, const char *key, const QString &where);

// The value with every date token (see above) replaced, relative to now; where names the
// entry for the error of a malformed token.
Json expandSeedDates(Json value, const QDateTime &now, const QString &where);

// One date token turned into its text; none when text is not a date token (it does not start
// with "@today", "@now" or "@utc"), a SeedError when it starts so but is malformed.
std::optional<QString> seedDate(const QString &text, const QDateTime &now, const QString &where);

// The stamp forms of records: local "yyyy-MM-ddTHH:mm:ss", local "yyyy-MM-dd HH:mm:ss" and
// UTC "yyyy-MM-ddTHH:mm:ss.000000Z".
enum class StampForm { LocalT, LocalSpace, Utc };
QString stampText(const QDateTime &moment, StampForm form);

} // namespace qb::sample
