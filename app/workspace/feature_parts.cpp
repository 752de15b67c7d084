/*
 * Builds the small functions and path settings that a feature's configuration is made of. The
 * factories return callables that read an item's keys when called, either taking the first usable
 * value or joining several, and the status variants wrap the text ones.
 */
#include "workspace/feature_parts.h"

namespace qb {

namespace {

QStringList textsOf(const Json &item, const std::vector<std::string> &keys)
{
    QStringList texts;
    for (const std::string &key : keys)
        texts << textOfKeys(item, {key});
    return texts;
}

} // namespace

// List and create always take the path; each other path changes only when its flag is set and
// otherwise keeps what the config came with.
FeatureScreenConfig onCollection(const QString &path, CollectionPaths paths, FeatureScreenConfig config)
{
    config.listPath = config.createPath = path;
    if (paths.update)
        config.updatePath = path;
    if (paths.remove)
        config.deletePath = path;
    if (paths.review)
        config.reviewPath = path;
    if (paths.reply)
        config.replyPath = path;
    return config;
}

// The first value that isn't none ends the search, even if its text is empty, so the fallback
// doesn't replace an empty text.
QString textOfKeys(const Json &item, const std::vector<std::string> &keys, const QString &fallback)
{
    for (const std::string &key : keys) {
        const Json *value = json::find(item, key);
        if (!json::isNone(value))
            return json::text(value);
    }
    return fallback;
}

QString joinParts(const QStringList &parts, const QString &separator)
{
    QStringList counted;
    for (const QString &part : parts) {
        // Trimming serves only this test; a kept part is joined with its own spaces.
        if (!part.trimmed().isEmpty())
            counted << part;
    }
    return counted.join(separator);
}

ItemText firstText(std::vector<std::string> keys, QString fallback)
{
    return [keys = std::move(keys), fallback = std::move(fallback)](const Json &item) { return textOfKeys(item, keys, fallback); };
}

ItemStatus firstStatus(std::vector<std::string> keys, QString fallback)
{
    // The optional always holds a value, even when the text is empty.
    return [text = firstText(std::move(keys), std::move(fallback))](const Json &item) { return std::optional<QString>(text(item)); };
}

ItemText joinedText(std::vector<std::string> keys, QString separator)
{
    return [keys = std::move(keys), separator = std::move(separator)](const Json &item) {
        return joinParts(textsOf(item, keys), separator);
    };
}

ItemStatus joinedStatus(std::vector<std::string> keys, QString separator)
{
    return [text = joinedText(std::move(keys), std::move(separator))](const Json &item) { return std::optional<QString>(text(item)); };
}

} // namespace qb
