/*
 * Turns student fee rows into class groups and into the texts the cards and the event fee dialog
 * show. Rows first get missing class ids by matching labels with the class list, then groupByClass
 * collects them by id or label, adds up their money and sorts the groups. The functions keep no
 * state and hand back new values. The label is the link between the steps: it matches rows to
 * classes, names a group and finds it again later.
 */
#include "screens/fees/office_fee_rules.h"

#include "screens/fees/fee_rules.h"

#include <QHash>

#include <algorithm>

namespace qb::fees {

namespace {

const QString kSeparator = QStringLiteral(" - ");

bool hasText(const Json *value)
{
    return !json::isNone(value) && !json::text(value).trimmed().isEmpty();
}

} // namespace

QString classLabelFromParts(const Json *name, const Json *section)
{
    const bool withName = hasText(name);
    const bool withSection = hasText(section);
    if (withName && withSection)
        return json::text(name) + kSeparator + json::text(section);
    if (withName)
        return json::text(name);
    if (withSection)
        return json::text(section);
    return {};
}

QString studentRowClassLabel(const Json &row)
{
    return classLabelFromParts(json::find(row, "class_name"), json::find(row, "section"));
}

QString classRecordLabel(const Json &classRecord)
{
    return classLabelFromParts(json::find(classRecord, "name"), json::find(classRecord, "section"));
}

// An empty list also gives true, so a search without results needs no class list.
bool everyRowHasClassId(const JsonList &rows)
{
    return std::all_of(rows.begin(), rows.end(), [](const Json &row) { return !json::text(json::find(row, "class_id")).isEmpty(); });
}

JsonList fillClassIds(JsonList rows, const JsonList &classes)
{
    // Labels of class records and of student rows are built by the same function, so "Class 5"
    // with "A" gives the same key on both sides.
    QHash<QString, Json> idOfLabel;
    for (const Json &classRecord : classes) {
        const QString label = classRecordLabel(classRecord);
        if (label.isEmpty())
            continue;
        const Json *id = json::find(classRecord, "id");
        // A class without an id is entered with a null value, and it too replaces an earlier class
        // of the same label.
        idOfLabel.insert(label, id ? *id : Json()); // a later class of the same label wins
    }
    for (Json &row : rows) {
        if (!json::text(json::find(row, "class_id")).isEmpty())
            continue;
        const auto it = idOfLabel.constFind(studentRowClassLabel(row));
        // A row without a label looks up the empty text, which is not a key because such classes
        // were skipped above. Only a row that is an object can take the new key; other entries
        // pass through as they are.
        if (it != idOfLabel.constEnd() && row.is_object())
            row["class_id"] = *it;
    }
    return rows;
}

QString ClassGroup::label() const
{
    return json::text(json::find(group, "class_label"));
}

// Grouping, recounting and the student line read amounts through this one function, so their
// figures agree.
double rowAmount(const Json &row, const char *key)
{
    return money(row, key);
}

// One pass assigns rows to groups, a second fills in the student lists, and a last step sorts.
// Rows with ids 7, 9, 7 and labels "Class 5", "Class 4", "Class 5" give group 0 with two rows and
// group 1 with one; sorting then puts group 1 first.
std::vector<ClassGroup> groupByClass(const JsonList &rows)
{
    std::vector<ClassGroup> groups;
    // Pointers into rows, valid because rows is not changed during this call. This vector and
    // labels run parallel to groups, so one index serves the three of them.
    std::vector<std::vector<const Json *>> members;
    std::vector<QString> labels;
    QHash<QString, size_t> indexOfKey;
    for (const Json &row : rows) {
        QString label = studentRowClassLabel(row);
        if (label.isEmpty())
            continue;
        const QString id = json::text(json::find(row, "class_id"));
        // The prefixes keep ids and labels apart: an id "5" becomes "id:5" and a label "5" becomes
        // "label:5", so the two cannot fall into one group.
        const QString key = id.trimmed().isEmpty() ? QStringLiteral("label:") + label : QStringLiteral("id:") + id;
        auto it = indexOfKey.constFind(key);
        if (it == indexOfKey.constEnd()) {
            ClassGroup created;
            created.group = Json::object();
            const auto copy = [&row, &created](const char *name) {
                const Json *value = json::find(row, name);
                created.group[name] = value ? *value : Json();
            };
            copy("class_id");
            copy("class_name");
            copy("section");
            // The first row names the group. A later row with the same id but another label joins
            // it without changing this text.
            created.group["class_label"] = ss(label);
            it = indexOfKey.insert(key, groups.size());
            groups.push_back(std::move(created));
            members.emplace_back();
            labels.push_back(std::move(label));
        }
        // The reference is taken only after a possible push_back, which may move the vector's
        // elements.
        ClassGroup &group = groups[*it];
        members[*it].push_back(&row);
        ++group.totals.count;
        group.totals.paid += rowAmount(row, "paid");
        group.totals.due += rowAmount(row, "due");
    }
    for (size_t i = 0; i < groups.size(); ++i) {
        Json students = Json::array();
        students.get_ref<Json::array_t &>().reserve(members[i].size());
        for (const Json *row : members[i])
            students.push_back(*row);
        groups[i].group["students"] = std::move(students);
    }
    // Labels compared by their UTF-16 code units; stable, so equal labels keep their order.
    std::vector<size_t> order(groups.size());
    for (size_t i = 0; i < groups.size(); ++i)
        order[i] = i;
    // Sorting indices leaves groups and labels in their matching positions while labels are
    // compared. The groups are then moved out once each in the sorted order.
    std::stable_sort(order.begin(), order.end(), [&labels](size_t a, size_t b) { return labels[a] < labels[b]; });
    std::vector<ClassGroup> sorted;
    sorted.reserve(groups.size());
    for (size_t i : order)
        sorted.push_back(std::move(groups[i]));
    return sorted;
}

// Recounts from the map alone, with the same additions as groupByClass, for callers that hold the
// Json group without its stored totals.
GroupTotals groupTotals(const Json &group)
{
    GroupTotals totals;
    if (const Json *students = json::find(group, "students"); students && students->is_array()) {
        for (const Json &row : *students) {
            ++totals.count;
            totals.paid += rowAmount(row, "paid");
            totals.due += rowAmount(row, "due");
        }
    }
    return totals;
}

// Two groups with different ids may share a label; the earlier one in the list is returned, so the
// later one cannot be reached this way.
const ClassGroup *groupLabelled(const std::vector<ClassGroup> &groups, const QString &label)
{
    for (const ClassGroup &group : groups) {
        if (group.label() == label)
            return &group;
    }
    return nullptr;
}

QString classTileTitle(const Json &group)
{
    const QString label = json::text(json::find(group, "class_label"));
    return label.isEmpty() ? QStringLiteral("Class") : label;
}

QString classTileLine(const GroupTotals &totals)
{
    return QString::number(totals.count) + QStringLiteral(" students - Paid ") + feeCurrency(totals.paid) + QStringLiteral(" - Due ")
           + feeCurrency(totals.due);
}

QString studentAvatarLetter(const Json &row)
{
    const QString name = json::text(json::find(row, "name")).trimmed();
    if (name.isEmpty())
        return QStringLiteral("S");
    // One whole character, also when it lies outside the basic plane.
    const qsizetype length = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    return name.left(length).toUpper();
}

QString studentTileTitle(const Json &row)
{
    const QString name = json::text(json::find(row, "name"));
    // Trimming only decides whether there is a name; the name itself is shown with its blanks,
    // unlike the avatar letter, which is taken from the trimmed text.
    return name.trimmed().isEmpty() ? QStringLiteral("Student") : name;
}

QString studentTileLine(const Json &row)
{
    QStringList parts;
    const QString label = studentRowClassLabel(row);
    if (!label.isEmpty())
        parts << label;
    parts << QStringLiteral("Paid ") + feeCurrency(rowAmount(row, "paid"));
    parts << QStringLiteral("Due ") + feeCurrency(rowAmount(row, "due"));
    return parts.join(kSeparator);
}

std::vector<EventFeeStudent> eventFeeStudents(const Json &group)
{
    std::vector<EventFeeStudent> students;
    const Json *list = json::find(group, "students");
    if (!list || !list->is_array())
        return students;
    // Entries that are not objects are dropped here although groupTotals counts them, so this list
    // can be shorter than the tile's student count.
    for (const Json &row : *list) {
        if (row.is_object())
            students.push_back({row, json::wholeNumber(json::find(row, "id"))});
    }
    return students;
}

QList<qint64> selectableIds(const std::vector<EventFeeStudent> &students)
{
    QList<qint64> ids;
    for (const EventFeeStudent &student : students) {
        // The linear search keeps the order of first appearance: ids 4, none, 7, 4 give 4, 7.
        if (student.id && !ids.contains(*student.id))
            ids << *student.id;
    }
    return ids;
}

std::optional<qint64> eventFeeClassId(const Json &group)
{
    return json::wholeNumber(json::find(group, "class_id"));
}

QString eventFeeTitle(const Json &group)
{
    return QStringLiteral("Event Fee - ") + classTileTitle(group);
}

QString eventFeeStudentLine(const Json &row)
{
    QStringList parts;
    const QString roll = json::text(json::find(row, "roll_no"));
    const QString admission = json::text(json::find(row, "admission_number"));
    if (!roll.isEmpty())
        parts << QStringLiteral("Roll ") + roll;
    if (!admission.isEmpty())
        parts << QStringLiteral("Adm ") + admission;
    // Joining only the parts that were added leaves no stray separator when the roll or admission
    // number is empty.
    return parts.join(kSeparator);
}

QString eventFeeAppliedText(const Json &reply)
{
    const Json *count = json::find(reply, "created_count");
    return QStringLiteral("Event fee applied to ") + (json::isNone(count) ? QStringLiteral("0") : json::text(count))
           + QStringLiteral(" students");
}

} // namespace qb::fees
