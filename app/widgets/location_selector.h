#pragma once
// Three stacked drop-down fields, country, state and city, each optional, filled from the
// backend's location lists. Choosing a country loads its states, choosing a state loads its
// cities, and every choice is reported through one callback with all three ids.
//
// The countries are loaded once, when the selector is first shown; the states and cities
// again at each change of their parent. Load failures are silent: the level keeps its rows.
// A reply is applied only while it is the newest load of its level and its parent is still
// the one selected, so a slow reply for an earlier choice never fills the fields.

#include "core/async.h"
#include "core/json.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;

namespace qb {

class SchoolApiService;

using LocationChanged =
    std::function<void(std::optional<qint64> countryId, std::optional<qint64> stateId, std::optional<qint64> cityId)>;

class LocationSelector : public QWidget
{
    Q_OBJECT
public:
    // The service the lists are loaded through (the session's), the initial selection and the
    // callback run after every choice the user makes. The selector never takes new ids from its
    // owner once it is on screen.
    LocationSelector(std::shared_ptr<SchoolApiService> api, std::optional<qint64> countryId, std::optional<qint64> stateId,
                     std::optional<qint64> cityId, LocationChanged onChanged, QWidget *parent = nullptr);
    ~LocationSelector() override;

    std::optional<qint64> countryId() const { return m_country; }
    std::optional<qint64> stateId() const { return m_state; }
    std::optional<qint64> cityId() const { return m_city; }

    // The value of a row's entry: its integer id, or the integer its text holds; none
    // when it holds none.
    static std::optional<qint64> entryValue(const Json &row);
    // The label of a row's entry: the text of its name, empty when there is none.
    static QString entryLabel(const Json &row);

protected:
    void showEvent(QShowEvent *event) override;

private:
    enum class Level { countries, states, cities };

    struct LevelState
    {
        QComboBox *field = nullptr;
        std::vector<Json> rows;
        bool loading = false;
        // The field must be filled again (its rows or its selection changed).
        bool dirty = true;
        Generation loads;
    };

    LevelState &level(Level which);
    QCoro::Task<> load(Level which, std::optional<qint64> parentId);
    void startLoad(Level which, std::optional<qint64> parentId);
    // The parent whose children a level shows (none for the countries).
    std::optional<qint64> parentOf(Level which) const;
    // Empties a level and drops any load of it still running.
    void clearLevel(Level which);

    void countryChosen(int index);
    void stateChosen(int index);
    void cityChosen(int index);
    std::optional<qint64> valueAt(Level which, int index);

    void redraw();
    void fill(Level which, std::optional<qint64> selected);
    void report();

    std::shared_ptr<SchoolApiService> m_api;
    LocationChanged m_onChanged;
    std::optional<qint64> m_country;
    std::optional<qint64> m_state;
    std::optional<qint64> m_city;
    LevelState m_countries;
    LevelState m_states;
    LevelState m_cities;
    bool m_started = false;
};

} // namespace qb
