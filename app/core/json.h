#pragma once
// The one record type of the app: backend records keep their key order and the
// difference between 12 and 12.0, both of which QJsonObject would lose.

#include <nlohmann/json.hpp>

#include <QString>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace qb {

using Json = nlohmann::ordered_json;
// A list of records as the backend sends them.
using JsonList = std::vector<Json>;

// Input nested deeper than this many arrays and objects is refused as unreadable: copying,
// comparing and dumping a record recurse once per level.
inline constexpr int kMaxJsonDepth = 512;

// Parses text; std::nullopt when it is not JSON or is nested deeper than kMaxJsonDepth.
// The result is the record nlohmann's parser gives for the same text (key order, a repeated
// key's last value in its first place, 12 versus 12.0, signed and unsigned 64-bit integers,
// a leading byte-order mark skipped), decoded much faster.
std::optional<Json> parseJson(const QByteArray &bytes);
std::optional<Json> parseJson(std::string_view text);

// Compact dump that keeps key order and writes 12.0 as 12.0. Invalid UTF-8 is replaced.
std::string dumpJson(const Json &value);
QByteArray dumpJsonBytes(const Json &value);

inline QString qs(const std::string &s) { return QString::fromStdString(s); }
inline std::string ss(const QString &s) { return s.toStdString(); }

// Value readers shared by every record. Code that reads values by other rules keeps
// its own functions beside the records that use them.
namespace json {

// The value under key, or nullptr when value is not an object or the key is absent.
const Json *find(const Json &object, std::string_view key);

// The first of keys present with a value other than null (even empty text); nullptr when none.
const Json *firstOf(const Json &object, std::initializer_list<std::string_view> keys);

// True when value is absent (nullptr) or JSON null.
bool isNone(const Json *value);

// Text form: "12" for 12, "12.0" for 12.0, "true"/"false", the text itself, "" for none.
// Objects and lists give their compact JSON text.
QString text(const Json *value);
QString text(const Json &value);
// Text form of the first of keys; fallback when none is present.
QString textOf(const Json &object, std::initializer_list<std::string_view> keys,
               const QString &fallback = {});

// Text form of a record's `id` ("" when it has none).
QString idText(const Json &record);

// Whole-number reading: a JSON integer as it is; anything else by its trimmed text form,
// which must be a whole number ("12" yes, "12.5" and "12.0" no). None when absent.
std::optional<qint64> wholeNumber(const Json *value);

// Nullable whole-number reading (ids of the timetable and hostel records): a JSON number cut
// toward zero (12.7 gives 12); anything else by its trimmed text form, which must be a whole
// number ("12" yes, "12.5" and "true" no). None when absent, or for a number out of range.
std::optional<qint64> nullableInt(const Json *value);

// Number reading: JSON numbers as they are; text by its trimmed form. None otherwise.
std::optional<double> number(const Json *value);

// Flag reading: true for JSON true, any number other than 0, and the texts "1", "true",
// "yes" (trimmed, any case). Everything else, none included, is false.
bool flag(const Json *value);

// True only for the JSON value true.
bool isTrue(const Json *value);

// The first non-null entry of a reply's "errors" object, as text (its first item when the entry
// is a non-empty list); none when body has no such entry.
std::optional<QString> firstErrorEntry(const Json &body);

} // namespace json
} // namespace qb
