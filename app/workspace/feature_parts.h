#pragma once
// The pieces a register's configuration is written with as data: the paths of a register kept in
// one backend collection, and item functions for the registers whose titles, subtitles and chips
// are no more than an item's value under one of some keys, or a few values joined (the reading
// and joining rules, and the ItemText and ItemStatus functions a configuration holds).

#include "workspace/feature_config.h"

#include <string>
#include <vector>

namespace qb {

// Which of its items' changes a register sends to its collection, besides listing and creating.
struct CollectionPaths
{
    bool update = false;
    bool remove = false;
    bool review = false;
    bool reply = false;
};

// config with every path it has set to path: the list and the create path, and those of paths.
FeatureScreenConfig onCollection(const QString &path, CollectionPaths paths, FeatureScreenConfig config);

// The text form of the first of keys present with a value other than null; fallback when none.
QString textOfKeys(const Json &item, const std::vector<std::string> &keys, const QString &fallback = {});

// The parts whose text, trimmed, is not empty (an absent or null value is the empty text), as
// they are, joined with separator; "" when none counts.
QString joinParts(const QStringList &parts, const QString &separator);

// The item's text under the first of keys, as textOfKeys reads it.
ItemText firstText(std::vector<std::string> keys, QString fallback = {});
ItemStatus firstStatus(std::vector<std::string> keys, QString fallback = {});

// The item's texts under each of keys, joined as joinParts joins them.
ItemText joinedText(std::vector<std::string> keys, QString separator);
ItemStatus joinedStatus(std::vector<std::string> keys, QString separator);

} // namespace qb
