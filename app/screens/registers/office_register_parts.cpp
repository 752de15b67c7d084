#include "screens/registers/office_register_parts.h"

namespace qb::office {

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

Json fieldsInOrder(const Json &fields, std::initializer_list<const char *> keys)
{
    Json body = Json::object();
    for (const char *key : keys)
        body[key] = fields.contains(key) ? fields[key] : Json("");
    return body;
}

OfficeSheetItem item(FieldDef def)
{
    return {std::move(def), std::nullopt};
}

OfficeSheetItem item(OfficePickLine line)
{
    return {std::nullopt, std::move(line)};
}

void addRow(OfficeCard &card, const char *icon, const QString &text)
{
    card.rows.append({QString::fromLatin1(icon), text});
}

void addRowIf(OfficeCard &card, const char *icon, const QString &prefix, const QString &text)
{
    if (!text.isEmpty())
        addRow(card, icon, prefix + text);
}

void addStatusMenu(OfficeCard &card, const QStringList &words, QString (*label)(const QString &))
{
    card.menuLabel = QStringLiteral("Update Status");
    for (const QString &word : words)
        card.menu.append({label(word), word});
}

} // namespace qb::office
