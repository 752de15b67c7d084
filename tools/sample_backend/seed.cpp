/*
 * Loads seed JSON from a folder, checks its shape and turns relative date tokens into real dates.
 * The list and array readers build on one file reader, and the field helpers then check single
 * values of an entry. Failures all go through failSeed, which throws and never returns, so code
 * after a failed check can rely on the value. Date expansion is a separate step that the readers
 * here do not call: they return tokens as written until expandSeedDates is run with a moment to
 * count from.
 */
#include "seed.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace qb::sample {

void failSeed(const QString &text)
{
    throw SeedError{text};
}

// Only a file that does not exist can give nullopt. One that exists but cannot be opened or parsed
// throws even with missingIsEmpty.
std::optional<Json> readSeedFile(const QString &dir, const QString &fileName, bool missingIsEmpty)
{
    QFile file(QDir(dir).filePath(fileName));
    if (missingIsEmpty && !file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        failSeed(QStringLiteral("%1: cannot be read (%2)").arg(file.fileName(), file.errorString()));
    const auto doc = parseJson(file.readAll());
    if (!doc)
        failSeed(QStringLiteral("%1: not valid JSON").arg(file.fileName()));
    return doc;
}

Json readSeedList(const QString &dir, const QString &fileName, const char *key)
{
    // Dereferencing is sound because missingIsEmpty is left false: the call either returns a
    // document or throws.
    const Json doc = *readSeedFile(dir, fileName);
    const QString path = QDir(dir).filePath(fileName);
    const Json *list = json::find(doc, key);
    if (!list || !list->is_array())
        failSeed(QStringLiteral("%1: \"%2\" must be a list").arg(path, QLatin1String(key)));
    for (const Json &entry : *list)
        if (!entry.is_object())
            failSeed(QStringLiteral("%1: every entry of \"%2\" must be an object").arg(path, QLatin1String(key)));
    return *list;
}

Json readSeedArray(const QString &dir, const QString &fileName)
{
    const auto doc = readSeedFile(dir, fileName, /*missingIsEmpty=*/true);
    if (!doc)
        return Json::array();
    const QString path = QDir(dir).filePath(fileName);
    if (!doc->is_array())
        failSeed(QStringLiteral("%1: must be a list of records").arg(path));
    for (const Json &entry : *doc)
        if (!entry.is_object())
            failSeed(QStringLiteral("%1: every record must be an object").arg(path));
    return *doc;
}

// The JSON type must be an integer, so 3.0 and "3" are refused as well as 0 and negative numbers.
qint64 requireId(const Json &entry, const char *key, const QString &where)
{
    const Json *v = json::find(entry, key);
    if (!v || !v->is_number_integer() || v->get<qint64>() <= 0)
        failSeed(QStringLiteral("%1: \"%2\" must be a positive whole number").arg(where, QLatin1String(key)));
    return v->get<qint64>();
}

// Trimming serves only the emptiness check: "  " is refused unless allowEmpty, but " a " is
// returned with its spaces.
QString requireText(const Json &entry, const char *key, const QString &where, bool allowEmpty)
{
    const Json *v = json::find(entry, key);
    if (!v || !v->is_string() || (!allowEmpty && json::text(v).trimmed().isEmpty()))
        failSeed(QStringLiteral("%1: \"%2\" must be text").arg(where, QLatin1String(key)));
    return json::text(v);
}

bool optionalFlag(const Json &entry, const char *key, const QString &where)
{
    const Json *v = json::find(entry, key);
    // A flag with no value counts as false; one with a value of another type, such as 1 or "true",
    // is an error.
    if (json::isNone(v))
        return false;
    if (!v->is_boolean())
        failSeed(QStringLiteral("%1: \"%2\" must be true or false").arg(where, QLatin1String(key)));
    return v->get<bool>();
}

// The fraction in the UTC form is fixed zeros, so the milliseconds of moment are dropped in all
// three forms.
QString stampText(const QDateTime &moment, StampForm form)
{
    switch (form) {
    case StampForm::LocalT:
        return moment.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    case StampForm::LocalSpace:
        return moment.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case StampForm::Utc:
        return moment.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.000000Z"));
    }
    return {};
}

std::optional<QString> seedDate(const QString &text, const QDateTime &now, const QString &where)
{
    // Only the prefix is tested here, so "@todayish" passes and is then reported as malformed
    // instead of being kept as text.
    if (!text.startsWith(QLatin1String("@today")) && !text.startsWith(QLatin1String("@now"))
        && !text.startsWith(QLatin1String("@utc")))
        return std::nullopt;
    const auto malformed = [&] {
        failSeed(QStringLiteral("%1: \"%2\" is not a date like \"@today-3\", \"@today+1T09:30\" or \"@now-2h\"")
                     .arg(where, text));
    };

    static const QRegularExpression nowForm(QStringLiteral("^@now(?:([+-])(\\d{1,4})([dhm]))?$"));
    if (const auto m = nowForm.match(text); m.hasMatch()) {
        qint64 seconds = 0;
        if (m.hasCaptured(1)) {
            // "@now-2h" gives 2 * 3600 * -1 = -7200 seconds. A "d" is exactly 86400 seconds, so
            // across a daylight-saving change the local clock time shifts.
            const qint64 unit = m.captured(3) == QLatin1String("d") ? 86400 : m.captured(3) == QLatin1String("h") ? 3600 : 60;
            seconds = m.captured(2).toLongLong() * unit * (m.captured(1) == QLatin1String("-") ? -1 : 1);
        }
        return stampText(now.addSecs(seconds), StampForm::LocalT);
    }

    static const QRegularExpression dayForm(
        QStringLiteral("^@(today|utc)(?:([+-])(\\d{1,4}))?(?:([T ])(\\d{2}):(\\d{2})(?::(\\d{2}))?)?$"));
    const auto m = dayForm.match(text);
    if (!m.hasMatch())
        malformed();
    const qint64 days = m.hasCaptured(2) ? m.captured(3).toLongLong() * (m.captured(2) == QLatin1String("-") ? -1 : 1) : 0;
    // Counts calendar days from the local date, for "@utc" tokens too; the conversion to UTC comes
    // last and may move the result to another day.
    const QDate day = now.toLocalTime().date().addDays(days);
    const bool utc = m.captured(1) == QLatin1String("utc");
    if (!m.hasCaptured(4)) {
        if (utc)
            malformed(); // a UTC stamp needs its time of day
        return day.toString(Qt::ISODate);
    }
    const QTime time(m.captured(5).toInt(), m.captured(6).toInt(), m.hasCaptured(7) ? m.captured(7).toInt() : 0);
    // The pattern checks only the digit count, so a time such as 25:00 gets this far and is
    // refused here.
    if (!time.isValid())
        malformed();
    const QDateTime moment(day, time, Qt::LocalTime);
    // In a zone two hours ahead of UTC, a token with 09:30 is written as 07:30. The separator, "T"
    // or space, makes no difference to this form.
    if (utc)
        return stampText(moment, StampForm::Utc);
    return stampText(moment, m.captured(4) == QLatin1String("T") ? StampForm::LocalT : StampForm::LocalSpace);
}

// Walks arrays and objects to any depth and replaces string values in place; object keys are not
// expanded. Every nested value reports errors under the same where.
Json expandSeedDates(Json value, const QDateTime &now, const QString &where)
{
    if (value.is_string()) {
        if (const auto date = seedDate(json::text(value), now, where))
            return ss(*date);
        return value;
    }
    if (value.is_array() || value.is_object())
        for (auto &item : value)
            item = expandSeedDates(std::move(item), now, where);
    return value;
}

} // namespace qb::sample
