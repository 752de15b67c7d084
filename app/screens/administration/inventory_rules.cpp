/*
 * Turns the JSON of assets, categories and the summary into the texts, colours and choices of the
 * inventory screens, and turns the filled form back into JSON for the backend. It holds no state
 * besides constant words and colours, so each result depends only on the arguments and the
 * palette. For a save, assetFormError judges the form first and assetBody then builds the body;
 * both read numbers the same way, so what passes the check is what gets sent.
 */
#include "screens/administration/inventory_rules.h"
#include "widgets/card_facts.h"

#include "core/app_theme.h"

#include <cmath>

namespace qb::inventory {

namespace {

// The condition colours (ARGB).
constexpr QRgb kGood = 0xFF4CAF50;
constexpr QRgb kFair = 0xFFFF9800;
constexpr QRgb kPoor = 0xFFE57373;
constexpr QRgb kDamaged = 0xFFF44336;

bool present(const Json &record, std::string_view key)
{
    return !json::isNone(json::find(record, key));
}


// The needle must already be lower-cased, as only the stored value is converted here.
bool containsLower(const Json &record, std::string_view key, const QString &needle)
{
    const Json *value = json::find(record, key);
    if (json::isNone(value))
        return false;
    return json::text(value).toLower().contains(needle);
}

// A decimal number read from text as the form and the summary read it; none when the text is
// not a number or the number is not finite.
std::optional<double> finiteNumber(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

const QStringList &conditionWords()
{
    static const QStringList words{QStringLiteral("good"), QStringLiteral("fair"), QStringLiteral("poor"),
                                   QStringLiteral("damaged")};
    return words;
}

QString conditionChipLabel(const QString &word)
{
    if (word.isEmpty())
        return word;
    return word.left(1).toUpper() + word.mid(1);
}

QString condition(const Json &asset)
{
    const Json *value = json::find(asset, "condition");
    return json::isNone(value) ? QStringLiteral("good") : json::text(value);
}

QString conditionBadge(const Json &asset)
{
    return condition(asset).toUpper();
}

// The four fixed colours are the same on both themes; the dark flag matters only for the fallback,
// which any other word gets, an empty or differently cased one included.
QColor conditionColor(const QString &word, bool dark)
{
    if (word == u"good")
        return QColor::fromRgba(kGood);
    if (word == u"fair")
        return QColor::fromRgba(kFair);
    if (word == u"poor")
        return QColor::fromRgba(kPoor);
    if (word == u"damaged")
        return QColor::fromRgba(kDamaged);
    return Palette::secondaryText.pick(dark);
}

JsonList shownAssets(const JsonList &assets, const QString &search, const QString &filter)
{
    const QString needle = search.toLower();
    JsonList shown;
    for (const Json &asset : assets) {
        // One matching field is enough for the search, but an asset has to pass both the search
        // and the condition filter.
        if (!search.isEmpty() && !containsLower(asset, "name", needle) && !containsLower(asset, "asset_code", needle)
            && !containsLower(asset, "location", needle))
            continue;
        if (filter != kAllConditions) {
            // Reads the stored value instead of calling condition(), which answers "good" for a
            // missing one and would list such assets under that filter.
            const Json *value = json::find(asset, "condition");
            if (!value || !value->is_string() || qs(value->get<std::string>()) != filter)
                continue;
        }
        shown.push_back(asset);
    }
    return shown;
}

QString totalValueText(const Json &summary)
{
    const Json *value = json::find(summary, "total_value");
    double total = 0;
    // A value of another kind, such as a boolean or an object, leaves the total at 0.
    if (!json::isNone(value) && (value->is_number() || value->is_string()))
        total = finiteNumber(json::text(value)).value_or(0);
    // std::round takes halves away from zero.
    const double rounded = std::round(total);
    // A small negative total such as -0.4 rounds to negative zero; replacing it with 0.0 keeps a
    // minus sign out of the text. A total of 1234.5 shows as "₹1235".
    return QStringLiteral("₹") + QString::number(rounded == 0 ? 0.0 : rounded, 'f', 0);
}

QString summaryFigure(const Json &summary, std::string_view key)
{
    const Json *value = json::find(summary, key);
    return json::isNone(value) ? QStringLiteral("0") : json::text(value);
}

QStringList cardLines(const Json &asset)
{
    QStringList lines;
    if (const auto code = shownFact(asset, "asset_code"))
        lines << QStringLiteral("Code: ") + *code;
    if (const auto location = shownFact(asset, "location"))
        lines << QStringLiteral("📍 ") + *location;
    // This line is added whatever the asset holds, so a card has between one and three lines. It
    // shares the form's field readers, so card and form show the same figures.
    lines << QStringLiteral("Qty: ") + quantityField(&asset) + QStringLiteral("  •  ₹") + unitCostField(&asset);
    return lines;
}

QString categoryName(const Json &category)
{
    return json::text(json::find(category, "name"));
}

QString quantityField(const Json *asset)
{
    if (!asset || !present(*asset, "quantity"))
        return QStringLiteral("1");
    return json::text(json::find(*asset, "quantity"));
}

QString unitCostField(const Json *asset)
{
    if (!asset || !present(*asset, "unit_cost"))
        return QStringLiteral("0");
    return json::text(json::find(*asset, "unit_cost"));
}

QStringList conditionChoices(const Json *asset)
{
    QStringList choices = conditionWords();
    if (asset) {
        // An asset without a condition reads as "good", which is already listed, so only an
        // unfamiliar stored word adds a fifth choice.
        const QString stored = condition(*asset);
        if (!choices.contains(stored))
            choices << stored;
    }
    return choices;
}

QString presetCategory(const Json *asset, const JsonList &categories)
{
    if (!asset || !present(*asset, "category_id"))
        return {};
    const QString wanted = json::text(json::find(*asset, "category_id"));
    for (const Json &category : categories) {
        // Ids are compared as text, so the number 3 and the text "3" count as the same category.
        if (json::idText(category) == wanted)
            return wanted;
    }
    return {};
}

// Reports one problem at a time, the quantity before the unit cost.
QString assetFormError(const AssetForm &form)
{
    bool whole = false;
    // Text such as "2.5", an empty field or a number beyond the 64-bit range fails the conversion;
    // "0" converts and is turned down by the lower bound.
    const qint64 quantity = form.quantity.trimmed().toLongLong(&whole);
    if (!whole || quantity < 1)
        return QStringLiteral("Enter a valid quantity");
    // A blank unit cost is allowed, and assetBody sends it as 0.
    if (!form.unitCost.trimmed().isEmpty()) {
        const std::optional<double> cost = finiteNumber(form.unitCost);
        if (!cost || *cost < 0)
            return QStringLiteral("Enter a valid unit cost");
    }
    return {};
}

// Replaces unreadable numbers but checks no ranges: a quantity of "-3" would go out as -3, so the
// form has to pass assetFormError first.
Json assetBody(const AssetForm &form, bool editing)
{
    Json body = Json::object();
    body["name"] = ss(form.name.trimmed());
    body["asset_code"] = ss(form.assetCode.trimmed());
    bool whole = false;
    const qint64 quantity = form.quantity.trimmed().toLongLong(&whole);
    body["quantity"] = whole ? quantity : qint64(1);
    if (const auto cost = finiteNumber(form.unitCost))
        body["unit_cost"] = *cost;
    else
        body["unit_cost"] = 0;
    body["condition"] = ss(form.condition);
    body["location"] = ss(form.location.trimmed());
    if (!form.categoryId.isEmpty())
        body["category_id"] = ss(form.categoryId);
    else if (editing)
        body["category_id"] = nullptr;
    return body;
}

} // namespace qb::inventory
