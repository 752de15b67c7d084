/*
 * Shows three drop-down fields for country, state and city, where each level's list depends on the
 * choice above it. The first show event starts the countries load, and each load that succeeds
 * starts the next level down when an id is already selected there. A user's choice stores its id,
 * empties the levels below, redraws, reports all three ids and then loads the next level. Each
 * level keeps its rows, a loading flag, a dirty flag and a load counter; redraw() turns these into
 * what the fields show. A reply is checked against the counter and the selected parent before it
 * touches anything.
 */
#include "widgets/location_selector.h"

#include "core/app_log.h"
#include "services/school_api_service.h"

#include <QComboBox>
#include <QDebug>
#include <QLabel>
#include <QVBoxLayout>

namespace qb {

namespace {

// The fixed texts of one level. objectName also names the caption, so "countryField" gives a
// caption called "countryFieldLabel".
struct LevelText
{
    const char *objectName;
    const char *label;
    const char *placeholder;
};

constexpr LevelText kCountryText{"countryField", "Country (optional)", "Select country"};
constexpr LevelText kStateText{"stateField", "State (optional)", "Select state"};
constexpr LevelText kCityText{"cityField", "City (optional)", "Select city"};

// The rows of a list reply: its data as a list of objects (none or null give no rows).
// Anything else is not a usable reply.
std::optional<std::vector<Json>> rowsOf(const Json &reply)
{
    const Json *data = json::find(reply, "data");
    if (json::isNone(data))
        return std::vector<Json>{};
    if (!data->is_array())
        return std::nullopt;
    std::vector<Json> rows;
    rows.reserve(data->size());
    for (const Json &row : *data) {
        // One entry that is not an object rejects the whole list. load() treats that like a failed
        // request and keeps the old rows, whereas a null "data" counts as success and empties the
        // level.
        if (!row.is_object())
            return std::nullopt;
        rows.push_back(row);
    }
    return rows;
}

} // namespace

LocationSelector::LocationSelector(std::shared_ptr<SchoolApiService> api, std::optional<qint64> countryId,
                                   std::optional<qint64> stateId, std::optional<qint64> cityId, LocationChanged onChanged,
                                   QWidget *parent)
    : QWidget(parent)
    , m_api(std::move(api))
    , m_onChanged(std::move(onChanged))
    , m_country(countryId)
    , m_state(stateId)
    , m_city(cityId)
{
    // Nothing is requested here. The initial ids are only stored, and the fields have no entries
    // until the first show.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    const auto addField = [this, layout](LevelState &state, const LevelText &text) {
        auto *group = new QVBoxLayout;
        group->setSpacing(4);
        auto *caption = new QLabel(QString::fromUtf8(text.label), this);
        caption->setObjectName(QString::fromUtf8(text.objectName) + QStringLiteral("Label"));
        caption->setProperty("secondary", true);
        auto *field = new QComboBox(this);
        field->setObjectName(QString::fromUtf8(text.objectName));
        field->setPlaceholderText(QString::fromUtf8(text.placeholder));
        field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        field->setAccessibleName(QString::fromUtf8(text.label));
        caption->setBuddy(field);
        group->addWidget(caption);
        group->addWidget(field);
        layout->addLayout(group);
        // redraw() uses all three field pointers without a check, so every level must get its
        // field before the first redraw.
        state.field = field;
    };
    addField(m_countries, kCountryText);
    addField(m_states, kStateText);
    addField(m_cities, kCityText);

    // activated() is the user's choice only; filling the fields never reports a change.
    connect(m_countries.field, &QComboBox::activated, this, &LocationSelector::countryChosen);
    connect(m_states.field, &QComboBox::activated, this, &LocationSelector::stateChosen);
    connect(m_cities.field, &QComboBox::activated, this, &LocationSelector::cityChosen);
    redraw();
}

LocationSelector::~LocationSelector() = default;

std::optional<qint64> LocationSelector::entryValue(const Json &row)
{
    return json::wholeNumber(json::find(row, "id"));
}

QString LocationSelector::entryLabel(const Json &row)
{
    return json::text(json::find(row, "name"));
}

void LocationSelector::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    // Set before the load starts, so hiding and showing the selector again does not request the
    // countries a second time.
    m_started = true;
    startLoad(Level::countries, std::nullopt);
}

LocationSelector::LevelState &LocationSelector::level(Level which)
{
    switch (which) {
    case Level::countries: return m_countries;
    case Level::states: return m_states;
    case Level::cities: return m_cities;
    }
    return m_countries;
}

std::optional<qint64> LocationSelector::parentOf(Level which) const
{
    switch (which) {
    case Level::countries: return std::nullopt;
    case Level::states: return m_country;
    case Level::cities: return m_state;
    }
    return std::nullopt;
}

void LocationSelector::startLoad(Level which, std::optional<qint64> parentId)
{
    launch(load(which, parentId), QStringLiteral("location list"));
}

// Loads one level and, on success, the level below it. parentId is the id the request was made
// for, and is compared with the current selection once the reply is in.
QCoro::Task<> LocationSelector::load(Level which, std::optional<qint64> parentId)
{
    auto alive = guard(this);
    // Taking a new token makes any earlier load of this level stale, so of two overlapping loads
    // only the later one can get past the check after the reply.
    const quint64 token = level(which).loads.next();
    level(which).loading = true;
    redraw();

    QString path = QStringLiteral("/locations/countries");
    if (which == Level::states)
        path = QStringLiteral("/locations/states/") + QString::number(parentId.value_or(0));
    else if (which == Level::cities)
        path = QStringLiteral("/locations/cities/") + QString::number(parentId.value_or(0));

    std::optional<std::vector<Json>> rows;
    try {
        const Json reply = co_await m_api->get(path);
        if (json::isTrue(json::find(reply, "success")))
            rows = rowsOf(reply);
    } catch (...) {
        // Location lists fail quietly: the level keeps the rows it had.
        qCDebug(qb::appLog).noquote() << "Location list not loaded:" << path << describeException(std::current_exception());
    }
    // The selector may have been destroyed during the wait, so this comes before any use of a
    // member.
    if (!alive)
        co_return;
    LevelState &state = level(which);
    // A newer load of this level, or a change of its parent, owns the level now.
    if (!state.loads.isCurrent(token) || parentOf(which) != parentId)
        co_return;
    // Without usable rows the level keeps its old ones and is not marked dirty, but loading still
    // ends below so the field can be used again.
    if (rows) {
        state.rows = std::move(*rows);
        state.dirty = true;
    }
    state.loading = false;
    redraw();
    if (!rows)
        co_return;
    // Walks an initial selection down the levels. With country 5 and state 12 given, the countries
    // reply starts /locations/states/5, whose reply starts /locations/cities/12. The stored id is
    // used even when the rows just loaded do not contain it.
    if (which == Level::countries && m_country)
        startLoad(Level::states, m_country);
    else if (which == Level::states && m_state)
        startLoad(Level::cities, m_state);
}

void LocationSelector::clearLevel(Level which)
{
    LevelState &state = level(which);
    state.rows.clear();
    state.dirty = true;
    // Reset by hand, because the load dropped on the next line returns before it would clear the
    // flag, and the field would stay disabled.
    state.loading = false;
    state.loads.invalidate();
}

std::optional<qint64> LocationSelector::valueAt(Level which, int index)
{
    const LevelState &state = level(which);
    if (index < 0 || index >= static_cast<int>(state.rows.size()))
        return std::nullopt;
    return entryValue(state.rows[static_cast<size_t>(index)]);
}

void LocationSelector::countryChosen(int index)
{
    // An entry without a usable id gives none, which acts as clearing the country: the levels
    // below are emptied and no states are requested.
    m_country = valueAt(Level::countries, index);
    // The rows have not changed, but refilling makes the field follow the stored id. After
    // choosing an entry without an id, it goes back to its placeholder.
    m_countries.dirty = true;
    m_state.reset();
    m_city.reset();
    clearLevel(Level::states);
    clearLevel(Level::cities);
    redraw();
    // Reported after the lower ids are reset, so the callback never gets a new country together
    // with the old state or city.
    report();
    if (m_country)
        startLoad(Level::states, m_country);
}

void LocationSelector::stateChosen(int index)
{
    // Same order as for a country, one level down: the country and its list stay, and only the
    // city is dropped.
    m_state = valueAt(Level::states, index);
    m_states.dirty = true;
    m_city.reset();
    clearLevel(Level::cities);
    redraw();
    report();
    if (m_state)
        startLoad(Level::cities, m_state);
}

void LocationSelector::cityChosen(int index)
{
    m_city = valueAt(Level::cities, index);
    m_cities.dirty = true;
    redraw();
    report();
}

// Rebuilds a field from its rows when the level is dirty, and otherwise leaves its entries and
// selection alone. That lets redraw() run after every small change.
void LocationSelector::fill(Level which, std::optional<qint64> selected)
{
    LevelState &state = level(which);
    if (!state.dirty)
        return;
    state.dirty = false;
    QComboBox *field = state.field;
    // Clearing and refilling moves the current index, and the blocker keeps the field from
    // signalling those steps.
    const QSignalBlocker blocker(field);
    field->clear();
    int current = -1;
    for (size_t i = 0; i < state.rows.size(); ++i) {
        const std::optional<qint64> value = entryValue(state.rows[i]);
        field->addItem(entryLabel(state.rows[i]), value ? QVariant(*value) : QVariant());
        // The first match wins: if rows 1 and 3 share the selected id, row 1 is shown, even when
        // the user picked row 3.
        if (current < 0 && selected && value == selected)
            current = static_cast<int>(i);
    }
    // With no match the index stays -1 and the placeholder shows, while the stored id is left as
    // it is.
    field->setCurrentIndex(current);
}

void LocationSelector::redraw()
{
    fill(Level::countries, m_country);
    fill(Level::states, m_state);
    fill(Level::cities, m_city);
    m_countries.field->setEnabled(!m_countries.loading);
    // A lower field needs a selected parent as well as a finished load, so with no country chosen
    // the states stay disabled.
    m_states.field->setEnabled(!m_states.loading && m_country.has_value());
    m_cities.field->setEnabled(!m_cities.loading && m_state.has_value());
}

void LocationSelector::report()
{
    // Calling an empty std::function would throw, so a selector made without a callback skips the
    // report.
    if (m_onChanged)
        m_onChanged(m_country, m_state, m_city);
}

} // namespace qb
