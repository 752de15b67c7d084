/*
 * Turns short declarative descriptions into the fields and callbacks a register works with. The
 * field helpers each fill in a FieldDef, and item wraps a field or a pick line as one entry of a
 * sheet. cardOf, emptyTextOf and bodyOf return closures that hold their own copy of the
 * description, so the caller's layout or rule need not outlive the call. The const char pointers
 * inside are kept as pointers, though, and must stay valid as long as the closure does, as string
 * literals do.
 */
#include "screens/registers/office_register_parts.h"

namespace qb::office {

namespace {

// A body of the sheet's fields in the order of keys, the empty text for a key it left out.
Json fieldsInOrder(const Json &fields, const std::vector<const char *> &keys)
{
    Json body = Json::object();
    // The loop runs over keys, not over the fields, so a field that keys does not name is dropped
    // from the body.
    for (const char *key : keys)
        body[key] = fields.contains(key) ? fields[key] : Json("");
    return body;
}

} // namespace

FieldDef textField(const char *key, const QString &label, bool required)
{
    FieldDef def;
    def.kind = FieldKind::text;
    def.key = key;
    def.label = label;
    def.required = required;
    def.requiredText = QStringLiteral("Required");
    return def;
}

FieldDef notesField(const char *key, const QString &label, int lines)
{
    FieldDef def;
    def.kind = FieldKind::multiLine;
    def.key = key;
    def.label = label;
    def.lines = lines;
    return def;
}

FieldDef dropDown(const char *key, const QString &label, const QList<QPair<QString, QString>> &choices, const QString &first)
{
    FieldDef def;
    def.kind = FieldKind::dropDown;
    def.key = key;
    def.label = label;
    for (const auto &[word, text] : choices)
        def.options.append({Json(ss(word)), text});
    def.defaultValue = ss(first);
    return def;
}

QList<QPair<QString, QString>> labelledChoices(const QStringList &words, QString (*label)(const QString &))
{
    QList<QPair<QString, QString>> out;
    for (const QString &word : words)
        out.append({word, label(word)});
    return out;
}

OfficeSheetItem item(FieldDef def)
{
    // One half of the item is set and the other stays nullopt, so a field and a pick line can be
    // told apart.
    return {std::move(def), std::nullopt};
}

OfficeSheetItem item(OfficePickLine line)
{
    return {std::nullopt, std::move(line)};
}

std::function<OfficeCard(const Json &, const OfficeFilter &, bool)> cardOf(OfficeCardLayout layout)
{
    // colors is called untested when badge or statusTile is set, and so are isFinal and menuLabel
    // when menuWords is; a layout that sets the former must set the latter.
    return [layout = std::move(layout)](const Json &record, const OfficeFilter &filter, bool dark) {
        OfficeCard card;
        const QString status = statusWord(record, layout.statusDefault);
        card.icon = layout.icon;
        card.title = textOfKeys(record, layout.titleKeys, layout.titleFallback);
        card.subtitle = textOfKeys(record, layout.subtitleKeys, layout.subtitleFallback);
        if (!card.subtitle.isEmpty())
            card.subtitle.prepend(layout.subtitlePrefix);
        if (layout.badge) {
            card.badge = layout.badge(status);
            card.badgeColors = layout.colors(status, dark);
        }
        if (layout.statusTile)
            card.tileColors = layout.colors(status, dark);
        card.rowLines = layout.rowLines;
        for (const OfficeCardRow &row : layout.rows) {
            // shown runs before the blank test, so it can blank a row on purpose, while a fallback
            // put in after that test does not pass through shown. Without shown, a text of two
            // spaces drops an optional row; a row that is not optional and has the fallback "None"
            // reads prefix plus "None".
            QString text = row.text ? row.text(record) : textOfKeys(record, row.keys, row.fallback);
            if (row.shown)
                text = row.shown(text);
            // A blank value (a field left empty comes back as "") is no fact: an optional row
            // is left out, another shows its fallback, so no row is a bare icon or label.
            if (text.trimmed().isEmpty()) {
                if (row.optional)
                    continue;
                if (!row.fallback.isEmpty())
                    text = row.fallback;
            }
            card.rows.append({QString::fromLatin1(row.icon), row.prefix + text});
        }
        // The status menu offers every word, the current one included.
        if (layout.menuWords && !layout.isFinal(status)) {
            card.menuLabel = QStringLiteral("Update Status");
            for (const QString &word : layout.menuWords())
                card.menu.append({layout.menuLabel(word), word});
        }
        if (layout.finish)
            layout.finish(card, record, status, filter, dark);
        return card;
    };
}

std::function<QString(const OfficeFilter &)> emptyTextOf(const QString &text, const QString &word, const QString &wordText)
{
    // The isEmpty test keeps the default empty word from matching a filter without a word, which
    // would give the empty wordText instead of text.
    return [=](const OfficeFilter &filter) { return !word.isEmpty() && filter.word == word ? wordText : text; };
}

std::function<Json(Json, const OfficePicks &, const QDateTime &)> bodyOf(OfficeBodyRule rule)
{
    return [rule = std::move(rule)](Json fields, const OfficePicks &picks, const QDateTime &now) {
        Json body = rule.order.empty() ? std::move(fields) : fieldsInOrder(fields, rule.order);
        if (rule.picked)
            rule.picked(body, picks);
        // The fixed status is written after picked has run, so it replaces a status that picked
        // put in the body.
        if (rule.status)
            body["status"] = rule.status;
        if (rule.stampKey)
            body[rule.stampKey] = ss(sentTimestamp(now));
        return body;
    };
}

} // namespace qb::office
