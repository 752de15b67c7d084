/*
 * Resolves the class text of imported rows to a class of the school by comparing normalised words.
 * normalizeImportPayload works out one ClassKeys per class, then runs findClass for each row and
 * writes a match into a copy of that row. findClass tries the exact label, then level plus
 * section, then whole-word containment, and stops at the first hit, so list order decides between
 * equal candidates. Matches are pointers into the caller's class vector, which must stay alive and
 * unchanged while they are used.
 */
#include "screens/administration/class_matching.h"

#include "screens/administration/admin_users_rules.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace qb {

namespace {

// Maps a whole lower-case word to its level, so "10", "10th", "tenth" and "x" all lead to "10". A
// word listed under two levels would keep the later one, because insert replaces.
const QHash<QString, QString> &levelTable()
{
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        const QList<QPair<QString, QStringList>> rows = {
            {"1", {"1", "1st", "first", "i"}},         {"2", {"2", "2nd", "second", "ii"}},
            {"3", {"3", "3rd", "third", "iii"}},       {"4", {"4", "4th", "fourth", "iv"}},
            {"5", {"5", "5th", "fifth", "v"}},         {"6", {"6", "6th", "sixth", "vi"}},
            {"7", {"7", "7th", "seventh", "vii"}},     {"8", {"8", "8th", "eighth", "viii"}},
            {"9", {"9", "9th", "ninth", "ix"}},        {"10", {"10", "10th", "tenth", "x"}},
            {"11", {"11", "11th", "eleventh", "xi"}},  {"12", {"12", "12th", "twelfth", "xii"}},
            {"ukg", {"ukg", "upper", "sr", "prep"}},   {"lkg", {"lkg", "lower", "jr"}},
            {"nur", {"nur", "nursery", "pre", "pg", "play"}},
        };
        for (const auto &[level, words] : rows) {
            for (const QString &word : words)
                t.insert(word, level);
        }
        return t;
    }();
    return table;
}

// Words that parseClassSection passes over. The keys of the level table are added so that a new
// spelling there is excluded here too; the single letters i, v and x therefore count as Roman
// numerals, not as sections.
const QSet<QString> &sectionStopWords()
{
    static const QSet<QString> words = [] {
        QSet<QString> s{"class", "sec", "section", "standard", "std", "ukg", "upper", "sr",  "prep", "kg",
                        "lkg",   "lower", "jr",    "nur",      "nursery", "pre", "pg",  "play", "group"};
        for (auto it = levelTable().cbegin(); it != levelTable().cend(); ++it)
            s.insert(it.key());
        return s;
    }();
    return words;
}

QString nameOf(const Json &classRow)
{
    return json::textOf(classRow, {"name", "class_name"});
}

} // namespace

QString firstText(const Json &row, std::initializer_list<std::string_view> keys)
{
    for (const std::string_view key : keys) {
        const Json *value = json::find(row, key);
        if (json::isNone(value))
            continue;
        const QString text = trimText(json::text(value));
        if (!text.isEmpty())
            return text;
    }
    return {};
}

QString adminImportKey(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return trimText(text).toLower().replace(blanks, QStringLiteral(" "));
}

QString adminImportClassLabel(const Json &classRow)
{
    const QString name = json::textOf(classRow, {"name", "class_name"}, QStringLiteral("Class"));
    const QString section = trimText(json::textOf(classRow, {"section"}));
    return section.isEmpty() ? name : name + QStringLiteral(" - ") + section;
}

std::optional<qint64> adminImportClassId(const Json &classRow)
{
    const Json *id = json::firstOf(classRow, {"id", "class_id", "classId"});
    if (json::isNone(id))
        return std::nullopt;
    bool ok = false;
    const qint64 value = json::text(id).toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QStringList classWords(const QString &text)
{
    QString plain = text.toLower();
    // Punctuation and letters outside a-z part words: "10-A" becomes "10 a" and so two words,
    // while "10A" stays the one word "10a", which names no level.
    for (QChar &c : plain) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')))
            c = u' ';
    }
    plain = plain.trimmed();
    if (plain.isEmpty())
        return {QString()};
    return plain.split(u' ', Qt::SkipEmptyParts);
}

QString parseClassLevel(const QString &text)
{
    for (const QString &word : classWords(text)) {
        const auto it = levelTable().constFind(word);
        if (it != levelTable().cend())
            return it.value();
    }
    return {};
}

QString parseClassSection(const QString &text)
{
    const QStringList words = classWords(text);
    // Read from the end, so "10th B" gives "b" before "10th" is looked at; in "Class 10" both
    // words are stop words and the result is empty.
    for (auto it = words.crbegin(); it != words.crend(); ++it) {
        const QString &word = *it;
        if (word.isEmpty() || sectionStopWords().contains(word))
            continue;
        if (word.size() == 1 && !(word.at(0) >= u'a' && word.at(0) <= u'z'))
            continue;
        return word;
    }
    return {};
}

namespace {

// What the passes compare of one class row, worked out once per import.
struct ClassKeys
{
    const Json *row = nullptr;
    QString label;           // adminImportKey of the label
    QString plain;           // adminImportKey of the name
    QString level;           // level of the name
    QString ownSection;      // section of name + section
    QStringList labelWords;  // words of the label key
};

std::vector<ClassKeys> classKeys(const std::vector<Json> &classes)
{
    std::vector<ClassKeys> keys;
    keys.reserve(classes.size());
    for (const Json &c : classes) {
        const QString name = nameOf(c);
        ClassKeys k;
        k.row = &c;
        k.label = adminImportKey(adminImportClassLabel(c));
        k.plain = adminImportKey(name);
        k.level = parseClassLevel(name);
        // The section column comes last, so it outranks a section inside the name: name "10 A"
        // with section "B" gives "b", and without a usable section column the "a" of the name
        // remains.
        k.ownSection = parseClassSection(name + u' ' + json::textOf(c, {"section"}));
        k.labelWords = classWords(k.label);
        keys.push_back(std::move(k));
    }
    return keys;
}

// Whether inner appears in outer as a run of whole words.
bool containsWords(const QStringList &outer, const QStringList &inner)
{
    // classWords turns an empty text into one empty word, which must not count as contained in
    // anything.
    if (inner.isEmpty() || inner.size() > outer.size() || (inner.size() == 1 && inner.first().isEmpty()))
        return false;
    for (qsizetype start = 0; start + inner.size() <= outer.size(); ++start) {
        if (std::equal(inner.cbegin(), inner.cend(), outer.cbegin() + start))
            return true;
    }
    return false;
}

const Json *findClass(const std::vector<ClassKeys> &classes, const Json &row)
{
    const QString classText = firstText(row, {"class_name", "class", "class_section", "standard"});
    const QString sectionText = firstText(row, {"section", "sec"});
    if (classText.isEmpty())
        return nullptr;
    const QString key = adminImportKey(classText);
    const QString keyWithSection = sectionText.isEmpty() ? key : adminImportKey(classText + u' ' + sectionText);

    // The label puts " - " between name and section, while keyWithSection joins them with a blank.
    // Class "10" with section "A" gives "10 a", which differs from the label "10 - a"; such a row
    // is matched by level and section below.
    for (const ClassKeys &c : classes) {
        if (c.label == key || c.label == keyWithSection)
            return c.row;
    }

    const QString wantedLevel = parseClassLevel(classText);
    QString wantedSection = parseClassSection(classText);
    if (wantedSection.isEmpty() && !sectionText.isEmpty())
        wantedSection = parseClassSection(sectionText);
    if (!wantedLevel.isEmpty()) {
        for (const ClassKeys &c : classes) {
            // Both sections may be empty here, so the text "10" prefers a class 10 without a
            // section over "10 - A", wherever it stands in the list.
            if (c.level == wantedLevel && c.ownSection == wantedSection)
                return c.row;
        }
        // Only a row that names no section takes the first class of its level; "10 C" goes on to
        // the loose pass.
        if (wantedSection.isEmpty()) {
            for (const ClassKeys &c : classes) {
                if (c.level == wantedLevel)
                    return c.row;
            }
        }
    }

    // Loose pass: whole words only, and never a class of another level than the text names.
    const QStringList keyWords = classWords(key);
    for (const ClassKeys &c : classes) {
        if (!wantedLevel.isEmpty() && c.level != wantedLevel)
            continue;
        if (c.label == key || c.plain == key)
            return c.row;
        // Both directions count: "Rose" is found in "Nursery Rose", and the text "10 C" contains
        // the label "10" of a class without a section.
        if (containsWords(c.labelWords, keyWords) || containsWords(keyWords, c.labelWords))
            return c.row;
    }
    return nullptr;
}

} // namespace

const Json *findClassSmartly(const std::vector<Json> &classes, const Json &row)
{
    return findClass(classKeys(classes), row);
}

std::vector<Json> normalizeImportPayload(const std::vector<Json> &rows, const std::vector<Json> &classes)
{
    std::vector<Json> out;
    out.reserve(rows.size());
    const std::vector<ClassKeys> keys = classKeys(classes);
    for (const Json &row : rows) {
        Json copy = row;
        const Json *match = findClass(keys, row);
        const QString classText = firstText(row, {"class_name", "class", "class_section", "standard"});
        if (match) {
            const std::optional<qint64> id = adminImportClassId(*match);
            // A matched class without a readable id writes null, so an id the row brought along
            // does not stay beside the new class name.
            copy["class_id"] = id ? Json(*id) : Json(nullptr);
            copy["class_name"] = ss(adminImportClassLabel(*match));
        } else if (!classText.isEmpty()) {
            copy["class_name"] = ss(classText);
            // Ids that came with an unmatched text are dropped so that they cannot contradict it.
            // A row without class text enters neither branch and keeps its ids.
            copy.erase("class_id");
            copy.erase("school_class_id");
        }
        if (copy.is_object() && copy.contains("student_name") && !copy.contains("name"))
            copy["name"] = copy["student_name"];
        out.push_back(std::move(copy));
    }
    return out;
}

} // namespace qb
