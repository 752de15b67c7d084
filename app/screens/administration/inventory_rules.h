#pragma once
// The asset inventory's rules, kept apart from its widgets so they can be checked alone: the
// condition words and their colours, which assets are shown, the summary's figures, what an
// asset card says, and the body of the asset form.

#include "core/json.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <vector>

namespace qb::inventory {


// The four condition words, in the order of the filter chips and the form's drop-down.
const QStringList &conditionWords();
// The filter word that shows every asset.
inline const QString kAllConditions = QStringLiteral("all");
// The label of a filter chip: "All", "Good", "Fair", "Poor", "Damaged".
QString conditionChipLabel(const QString &word);

// The asset's condition as stored; "good" when absent.
QString condition(const Json &asset);
// The badge: the condition in upper case.
QString conditionBadge(const Json &asset);
// The colour of a condition word, compared exactly: green, orange, light red, red, else slate
// (lighter on the dark theme).
QColor conditionColor(const QString &word, bool dark);

// The assets shown for a search text and a condition filter, in the given order. A search
// (as typed, not trimmed) keeps an asset whose lower-cased name, asset_code or location
// contains it lower-cased; absent keys do not match. A filter other than "all" keeps only
// assets whose condition is exactly that word, so an asset without one shows only under "all".
JsonList shownAssets(const JsonList &assets, const QString &search, const QString &filter);

// "₹" and the summary's total_value read as a decimal number (from a number or a text; 0 when
// absent, not a number or not finite), rounded to a whole number with halves away from zero.
QString totalValueText(const Json &summary);
// A summary figure as text; "0" when absent.
QString summaryFigure(const Json &summary, std::string_view key);

// The lines of an asset card under its name: "Code: …" and "📍 …" only when present and not
// blank, then
// "Qty: <quantity>  •  ₹<unit_cost>" as the backend sent them (1 and 0 when absent).
QStringList cardLines(const Json &asset);
// A category's name; empty when absent.
QString categoryName(const Json &category);

// What the form shows first for an asset (none: a new asset).
QString quantityField(const Json *asset);  // quantity as text, else "1"
QString unitCostField(const Json *asset);  // unit_cost as text, else "0"
// The condition drop-down's words: the four, plus the stored condition at the end when it is
// none of them, so saving an untouched form keeps it.
QStringList conditionChoices(const Json *asset);
// The category preset: the asset's category_id as text when a loaded category has that id,
// else none (empty).
QString presetCategory(const Json *asset, const JsonList &categories);

// What the user left in the asset form.
struct AssetForm
{
    QString name;
    QString assetCode;
    QString quantity;
    QString unitCost;
    QString condition;
    QString location;
    QString categoryId; // empty: "No Category"
};

// Why the form cannot be saved, or empty: "Enter a valid quantity" unless the quantity is a
// whole number of 1 or more; "Enter a valid unit cost" for a unit cost that is given but is
// not a number of 0 or more. The name is checked by the sheet itself (an empty one does nothing).
QString assetFormError(const AssetForm &form);

// The body sent for the form, keys in this order: name, asset_code (trimmed), quantity (a
// whole number; 1 when the field is not one), unit_cost (a finite decimal number; 0 when the
// field is not one), condition, location (trimmed) and category_id: the chosen id text, or,
// with no category chosen, null when editing (so a category can be cleared) and left out for
// a new asset.
Json assetBody(const AssetForm &form, bool editing);

} // namespace qb::inventory
