// Location lists for the address pickers: countries, the states of a country and the cities of
// a state, open to callers without a token (school registration uses them).
//
//   locations.json  {"countries": [...], "states": [... "country_id"], "cities": [... "state_id"]}

#include "module.h"
#include "seed.h"

#include <QDir>
#include <QSet>

#include <map>
#include <memory>

namespace {

using namespace qb::sample;
using qb::Json;
namespace json = qb::json;

// Read once while the module is set up and then shared as const by the three route handlers, so
// requests read it without changing it. Both maps are keyed by the parent's id, and a country
// without states or a state without cities has no key at all.
struct Locations
{
    Json countries = Json::array();
    std::map<qint64, Json> statesByCountry;
    std::map<qint64, Json> citiesByState;
};

// Rows {"id", "name", ...} grouped under the id held in parentKey; parents must exist.
std::map<qint64, Json> groupRows(const Json &rows, const char *parentKey, const QSet<qint64> &parents,
                                 const QString &file, QSet<qint64> *ids)
{
    std::map<qint64, Json> grouped;
    for (const Json &row : rows) {
        const QString where = QStringLiteral("%1: %2").arg(file, json::text(json::find(row, "name")));
        const qint64 id = requireId(row, "id", where);
        requireText(row, "name", where);
        const qint64 parent = requireId(row, parentKey, where);
        // The caller passes the ids gathered one level up, so a row naming a parent that was not
        // read is reported with its own name and the id it asked for.
        if (!parents.contains(parent))
            failSeed(QStringLiteral("%1: unknown \"%2\" %3").arg(where, QLatin1String(parentKey)).arg(parent));
        // Ids must differ across the whole list and not just under one parent, because the city
        // path carries a state id alone and the country is not there to tell two states apart.
        if (ids->contains(id))
            failSeed(QStringLiteral("%1: the id %2 is used twice").arg(file).arg(id));
        ids->insert(id);
        // The array is made for the first row of a parent and reused afterwards: two states with
        // country_id 1 end up in one array under key 1, in file order.
        auto [it, fresh] = grouped.try_emplace(parent, Json::array());
        Q_UNUSED(fresh);
        it->second.push_back(row);
    }
    return grouped;
}

// The order matters: country ids are needed to check the states, and the state ids that groupRows
// collects are needed to check the cities.
std::shared_ptr<const Locations> readLocations(const QString &dir)
{
    auto places = std::make_shared<Locations>();
    const QString file = QStringLiteral("locations.json");
    QSet<qint64> countryIds;
    for (const Json &country : readSeedList(dir, file, "countries")) {
        const QString where = QStringLiteral("%1: %2").arg(file, json::text(json::find(country, "name")));
        const qint64 id = requireId(country, "id", where);
        requireText(country, "name", where);
        if (countryIds.contains(id))
            failSeed(QStringLiteral("%1: the id %2 is used twice").arg(file).arg(id));
        countryIds.insert(id);
        places->countries.push_back(country);
    }
    QSet<qint64> stateIds;
    places->statesByCountry = groupRows(readSeedList(dir, file, "states"), "country_id", countryIds, file, &stateIds);
    QSet<qint64> cityIds;
    places->citiesByState = groupRows(readSeedList(dir, file, "cities"), "state_id", stateIds, file, &cityIds);
    return places;
}

// The rows under the parent named by the path; 422 when the id is not a whole number, 404 when
// no parent has it.
ApiReply children(const Call &call, const std::map<qint64, Json> &byParent, const QSet<qint64> &parents,
                  const QString &idLabel, const QString &notFound)
{
    const auto id = pathId(call.params.value(0));
    if (!id)
        throw ApiError{422, QStringLiteral("The %1 must be a whole number.").arg(idLabel)};
    if (!parents.contains(*id))
        throw ApiError{404, notFound};
    // The parent is known at this point, so having no key in the map means it has no rows, and the
    // reply is an empty list and not a 404.
    auto it = byParent.find(*id);
    return ok(it == byParent.end() ? Json::array() : it->second);
}

// The rows come from readLocations, where requireId has already checked the id, so the 0 is a mere
// fallback.
QSet<qint64> idsOf(const Json &rows)
{
    QSet<qint64> ids;
    for (const Json &row : rows)
        ids.insert(json::wholeNumber(json::find(row, "id")).value_or(0));
    return ids;
}

} // namespace

QB_SAMPLE_MODULE(locations)
{
    const auto places = readLocations(m.dataDir());
    // State ids are gathered again from the grouped rows, as readLocations does not hand its sets
    // on. The handlers capture the sets by value because these locals end with the set-up.
    QSet<qint64> stateIds;
    for (const auto &[country, states] : places->statesByCountry)
        stateIds.unite(idsOf(states));
    const QSet<qint64> countryIds = idsOf(places->countries);

    m.route("GET", QStringLiteral("/locations/countries"), [places](Call &) { return ok(places->countries); },
            Access::Open);
    m.route("GET", QStringLiteral("/locations/states/{}"), [places, countryIds](Call &call) {
        return children(call, places->statesByCountry, countryIds, QStringLiteral("country id"), QStringLiteral("Country not found."));
    }, Access::Open);
    m.route("GET", QStringLiteral("/locations/cities/{}"), [places, stateIds](Call &call) {
        return children(call, places->citiesByState, stateIds, QStringLiteral("state id"), QStringLiteral("State not found."));
    }, Access::Open);
}
