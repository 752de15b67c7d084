/*
 * Holds the rules of a form that is described by a configuration: the state it starts with, the
 * control each field gets, what a change resets and the JSON body that is saved. The state is
 * filled from a record or from defaults, then changed by the setters and by the functions to be
 * run after each option list has loaded, which drop choices the list does not contain. Required
 * checks ask the same control rule that decides what is shown, so both depend on the loaded lists.
 * Building the body comes last; it first copies the field texts and then overwrites them with the
 * typed choices, so text and id have to be kept in step by the setters.
 */
#include "workspace/feature_form_rules.h"

#include "core/class_records.h"

#include "widgets/attachment_actions.h"

#include <QSet>
#include <QUrl>

namespace qb {

namespace featureForm {

namespace {

// Must equal the value of the "Other" entry in relationOptions(), because the relation rules
// compare the chosen value with it.
const QString kOther = QStringLiteral("other");

QString trimmedText(const Json &row, std::initializer_list<std::string_view> keys)
{
    return json::text(json::firstOf(row, keys)).trimmed();
}

// The flag is a pointer to a bool member, so one loop answers for whichever field flag the caller
// names.
bool hasField(const FeatureScreenConfig &config, bool FeatureField::*flag)
{
    for (const FeatureField &field : config.fields) {
        if (field.*flag)
            return true;
    }
    return false;
}

// The result points into config.fields, so it is valid only as long as that configuration is alive
// and unchanged.
const FeatureField *fieldKeyed(const FeatureScreenConfig &config, const QString &key)
{
    for (const FeatureField &field : config.fields) {
        if (field.key == key)
            return &field;
    }
    return nullptr;
}

const FeatureField *firstField(const FeatureScreenConfig &config, bool FeatureField::*flag)
{
    for (const FeatureField &field : config.fields) {
        if (field.*flag)
            return &field;
    }
    return nullptr;
}

// Writes only for keys the configuration has, so the state gains no text that belongs to no field.
void setTextIfField(const FeatureScreenConfig &config, FeatureFormState &state, const QString &key, const QString &text)
{
    if (fieldKeyed(config, key))
        state.texts[key] = text;
}

void clearTextIfPresent(FeatureFormState &state, const QString &key)
{
    // The test matters because indexing with a missing key would insert an empty entry.
    if (state.texts.contains(key))
        state.texts[key].clear();
}

// How a picker reads its rows: the id of a row and the label it shows.
struct OptionReaders
{
    std::optional<qint64> (*id)(const Json &);
    QString (*label)(const Json &);
};

OptionReaders readersOf(PickerKind kind)
{
    switch (kind) {
    case PickerKind::classes: return {&classId, &classLabel};
    case PickerKind::students: return {&studentId, &studentLabel};
    case PickerKind::staff: return {&userId, &staffLabel};
    case PickerKind::books: return {&bookId, &bookLabel};
    case PickerKind::rooms: return {&roomId, &roomLabel};
    case PickerKind::subjects: return {&subjectId, &subjectLabel};
    }
    // A value outside the cases above falls back to the class readers.
    return {&classId, &classLabel};
}

// Keeps a chosen id only while some row carries it. With an empty list, any choice is dropped.
void dropUnknown(PickerKind kind, const std::vector<Json> &rows, std::optional<qint64> &chosen)
{
    if (chosen && !hasOption(kind, rows, *chosen))
        chosen.reset();
}

// An absent id becomes a JSON null, so the key is still sent and says that there is no value.
Json idOrNull(const std::optional<qint64> &id)
{
    return id ? Json(*id) : Json();
}

} // namespace

// ---- value readers ---------------------------------------------------------------------------

bool truthy(const Json *value)
{
    if (json::isNone(value))
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    // Anything that is not a boolean is judged by its text: " Yes " and "1" count as true, "on"
    // and "2" as false.
    const QString text = json::text(value).trimmed().toLower();
    return text == QLatin1String("1") || text == QLatin1String("true") || text == QLatin1String("yes");
}

// Integers are taken as they are and other values through their text, so " 42 " gives 42 while
// "4a" or a blank gives none.
std::optional<qint64> parseId(const Json *value)
{
    if (json::isNone(value))
        return std::nullopt;
    if (value->is_number_integer())
        return value->get<qint64>();
    bool ok = false;
    const qint64 id = json::text(value).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

// Accepts a real array, the text of a JSON array, or a comma-separated text. Entries that are not
// whole numbers are skipped, so "3, x, 5" gives 3 and 5. Order and duplicates are kept.
QList<qint64> parseIds(const Json *value, IdText form)
{
    QList<qint64> ids;
    const auto take = [&ids](const Json &item) {
        if (const auto id = parseId(&item))
            ids << *id;
    };
    if (json::isNone(value))
        return ids;
    if (value->is_array()) {
        for (const Json &item : *value)
            take(item);
        return ids;
    }
    QString text = json::text(value).trimmed();
    if (text.isEmpty())
        return ids;
    // With brackets stripped, the text ["3","5"] becomes 3,5 and goes to the comma split below. In
    // the other form the text is decoded as JSON, and only text that is not an array, such as 7 or
    // 3,5, reaches the split.
    if (form == IdText::bracketsStripped) {
        text.remove(QLatin1Char('[')).remove(QLatin1Char(']')).remove(QLatin1Char('"'));
    } else if (const auto decoded = parseJson(text.toUtf8()); decoded && decoded->is_array()) {
        for (const Json &item : *decoded)
            take(item);
        return ids;
    }
    for (const QString &piece : text.split(QLatin1Char(','))) {
        bool ok = false;
        const qint64 id = piece.trimmed().toLongLong(&ok);
        if (ok)
            ids << id;
    }
    return ids;
}

// ---- option readers --------------------------------------------------------------------------

std::optional<qint64> classId(const Json &row)
{
    return classRecord::id(row);
}

QString classLabel(const Json &row)
{
    return classRecord::label(row);
}

std::optional<qint64> userId(const Json &row)
{
    return parseId(json::firstOf(row, {"id", "user_id"}));
}

// Joins name and email when both are filled and uses the one that is there otherwise; "Teacher" is
// shown when both are blank. staffLabel() adds the role to this result.
QString userLabel(const Json &row)
{
    const QString name = trimmedText(row, {"name"});
    const QString email = trimmedText(row, {"email"});
    if (!name.isEmpty() && !email.isEmpty())
        return name + QStringLiteral(" - ") + email;
    if (!name.isEmpty())
        return name;
    if (!email.isEmpty())
        return email;
    return QStringLiteral("Teacher");
}

std::optional<qint64> bookId(const Json &row)
{
    return parseId(json::firstOf(row, {"id", "book_id"}));
}

QString bookLabel(const Json &row)
{
    const Json *titleValue = json::firstOf(row, {"title", "book_name"});
    // The fallback word is used when no title value is found at all, not when the title is blank.
    const QString title = (titleValue ? json::text(titleValue) : QStringLiteral("Book")).trimmed();
    const QString code = trimmedText(row, {"accession_no", "book_code", "isbn"});
    return code.isEmpty() ? title : title + QStringLiteral(" - ") + code;
}

std::optional<qint64> roomId(const Json &row)
{
    return parseId(json::firstOf(row, {"id", "room_id"}));
}

QString roomLabel(const Json &row)
{
    const Json *numberValue = json::firstOf(row, {"room_number", "room_name", "name", "number"});
    const QString number = (numberValue ? json::text(numberValue) : QStringLiteral("Room")).trimmed();
    QStringList place;
    // Blank parts are left out so no dangling dash appears: room 12 with building "North" and
    // floor "2" reads "12 - North - 2", and without a building "12 - 2".
    for (const QString &part : {trimmedText(row, {"building_name", "building"}), trimmedText(row, {"floor_name", "floor"})}) {
        if (!part.isEmpty())
            place << part;
    }
    return place.isEmpty() ? number : number + QStringLiteral(" - ") + place.join(QStringLiteral(" - "));
}

std::optional<qint64> studentId(const Json &row)
{
    return parseId(json::find(row, "id"));
}

QString studentLabel(const Json &row)
{
    const Json *nameValue = json::firstOf(row, {"name", "student_name"});
    QString label = nameValue ? json::text(nameValue) : QStringLiteral("Student");
    const QString className = trimmedText(row, {"class_name"});
    if (!className.isEmpty())
        label += QStringLiteral(" • ") + className;
    return label;
}

QString staffLabel(const Json &row)
{
    const QString role = trimmedText(row, {"role_name", "role"});
    return role.isEmpty() ? userLabel(row) : userLabel(row) + QStringLiteral(" - ") + role;
}

std::optional<qint64> subjectId(const Json &row)
{
    return parseId(json::find(row, "id"));
}

// For display, with a fallback word. subjectName() below gives the bare name and is the one used
// for matching a saved subject and for storing a single choice.
QString subjectLabel(const Json &row)
{
    const Json *name = json::find(row, "name");
    return json::isNone(name) ? QStringLiteral("Subject") : json::text(name);
}

QString subjectName(const Json &row)
{
    return json::text(json::find(row, "name"));
}

// Gives students the same row shape as loaded JSON, with the keys studentId() and studentLabel()
// read. The id is stored as text, which parseId() turns back into a number.
std::vector<Json> studentRecords(const QList<Student> &students)
{
    std::vector<Json> rows;
    for (const Student &student : students) {
        rows.push_back(Json{{"id", ss(student.id)},
                            {"name", ss(student.name)},
                            {"class_name", ss(student.className)},
                            {"section", ss(student.section)}});
    }
    return rows;
}

QList<Option> optionsOf(PickerKind kind, const std::vector<Json> &rows)
{
    const OptionReaders read = readersOf(kind);
    QList<Option> options;
    for (const Json &row : rows) {
        // Rows without a readable id are left out, so there can be fewer options than rows and
        // their positions need not match.
        if (const auto value = read.id(row))
            options << Option{Json(*value), read.label(row)};
    }
    return options;
}

bool hasOption(PickerKind kind, const std::vector<Json> &rows, qint64 id)
{
    const auto reader = readersOf(kind).id;
    for (const Json &row : rows) {
        // Compares an optional with a number, so a row without an id never matches.
        if (reader(row) == id)
            return true;
    }
    return false;
}

QList<Option> targetOptions()
{
    // These values are compared literally with state.target in controlOf(), setClass() and
    // buildBody(), so they must change together.
    return {{Json("student"), QStringLiteral("Student")}, {Json("staff"), QStringLiteral("Staff")}};
}

QList<Option> relationOptions()
{
    return {{Json("mother"), QStringLiteral("Mother")},
            {Json("father"), QStringLiteral("Father")},
            {Json("brother_sister"), QStringLiteral("Brother / Sister")},
            {Json("grandfather"), QStringLiteral("Grandfather")},
            {Json("grandmother"), QStringLiteral("Grandmother")},
            {Json("uncle_aunt"), QStringLiteral("Uncle / Aunt")},
            {Json("other"), QStringLiteral("Other")}};
}

// ---- state -----------------------------------------------------------------------------------

FeatureFormState initialState(const FeatureScreenConfig &config, const Json *item)
{
    FeatureFormState state;
    state.editing = item != nullptr;
    if (item)
        state.item = *item;
    for (const FeatureField &field : config.fields) {
        const Json *value = item ? json::find(*item, ss(field.key)) : nullptr;
        // Each configured field gets an entry, even an empty one. The default also fills in when
        // the edited record has no value for the key.
        state.texts[field.key] = !json::isNone(value) ? json::text(value) : field.defaultValue.value_or(QString());
    }
    // A new form ends here, and its ids, target and relation keep the initial values of the state
    // type.
    if (!item)
        return state;
    const Json &it = *item;
    state.itemId = json::text(json::find(it, "id"));
    state.classId = parseId(json::find(it, "class_id"));
    state.classIds = parseIds(json::find(it, "class_ids"));
    // A record that carries only the single id still shows a selection: class_id 4 without
    // class_ids gives the list {4}. Subjects are treated the same way below.
    if (state.classIds.isEmpty() && state.classId)
        state.classIds << *state.classId;
    state.allClasses = truthy(json::find(it, "all_classes"));
    state.studentId = parseId(json::find(it, "student_id"));
    state.staffId = parseId(json::find(it, "staff_id"));
    state.bookId = parseId(json::find(it, "book_id"));
    state.roomId = parseId(json::find(it, "room_id"));
    state.subjectId = parseId(json::find(it, "subject_id"));
    state.subjectIds = parseIds(json::find(it, "subject_ids"));
    if (state.subjectIds.isEmpty() && state.subjectId)
        state.subjectIds << *state.subjectId;
    state.allSubjects = truthy(json::find(it, "all_subjects"));
    const Json *relation = json::find(it, "relation");
    // A missing or blank relation leaves the state's initial relation in place.
    if (!json::isNone(relation) && !json::text(relation).trimmed().isEmpty())
        state.relation = json::text(relation);
    // The target is not read from the record but derived from it: a filled staff_id means staff,
    // otherwise the initial target stays.
    if (!json::isNone(json::find(it, "staff_id")))
        state.target = QStringLiteral("staff");
    state.keptUrls = storedUrls(it);
    // Removes from the end, so the first kMaxAttachments files are the ones kept.
    while (state.keptUrls.size() > kMaxAttachments)
        state.keptUrls.removeLast();
    return state;
}

bool gatepassForm(const FeatureScreenConfig &config)
{
    return featureSwitch::gatepass(config);
}

// Classes are needed for class targeting or a class picker, and only fetched with a token. The
// last condition matches controlOf(), which hides the class picker from a parent on a gate-pass
// form.
bool loadsClasses(const FeatureScreenConfig &config, const FeatureFormState &state, bool hasToken)
{
    return (config.classTargeted || hasField(config, &FeatureField::classPicker)) && hasToken
        && !(gatepassForm(config) && state.parent);
}

// ---- field rules -----------------------------------------------------------------------------

Control controlOf(const FeatureScreenConfig &config, const FeatureFormState &state, const FeatureField &field)
{
    // The first matching rule wins, so the order counts: the hiding rules have to come before the
    // picker rules, or a field for the other target would still get its picker.
    if (field.targetType)
        return Control::target;
    if (hasField(config, &FeatureField::targetType)) {
        // With target "staff" the class and student pickers disappear; with "student" the staff
        // picker does. Forms without a target field skip both tests.
        if ((field.classPicker || field.studentPicker) && state.target != QLatin1String("student"))
            return Control::hidden;
        if (field.staffPicker && state.target != QLatin1String("staff"))
            return Control::hidden;
    }
    if (gatepassForm(config) && state.parent && field.classPicker)
        return Control::hidden;
    if (field.relationChoice)
        return Control::relation;
    if (field.otherWhenRelation && state.relation != kOther)
        return Control::hidden;
    // A field that describes the "other" relation skips the pickers and ends as a date or text
    // control.
    if (!field.otherWhenRelation) {
        // Book, room and staff pickers with an empty list fall through, in the end to plain text
        // or date unless another flag matches. Students have no such fallback, while classes and
        // subjects have text controls of their own.
        if (field.bookPicker && !state.books.empty())
            return Control::book;
        if (field.roomPicker && !state.rooms.empty())
            return Control::room;
        if (field.studentPicker)
            return state.studentsLoading ? Control::studentSpinner : Control::student;
        if (field.classPicker)
            return state.classes.empty() ? Control::classIdText : Control::classDropdown;
        if (field.staffPicker && !state.staff.empty())
            return Control::staff;
        if (field.subjectPicker) {
            if (config.subjectTargeted)
                return Control::subjectMulti;
            return state.subjects.empty() ? Control::subjectNameText : Control::subject;
        }
        if (field.isAttachment())
            return Control::attachment;
    }
    return field.date ? Control::date : Control::text;
}

QString hintOf(const FeatureScreenConfig &config, const FeatureFormState &state, const FeatureField &field, Control control)
{
    // Without students in a form that has a class picker, the hint points to the class, because
    // choosing one is what starts the student list.
    if (control == Control::student && state.students.empty() && hasField(config, &FeatureField::classPicker))
        return QStringLiteral("Select a class first");
    return QStringLiteral("Select ") + field.label;
}

QHash<QString, QString> requiredErrors(const FeatureScreenConfig &config, const FeatureFormState &state)
{
    QHash<QString, QString> errors;
    for (const FeatureField &field : config.fields) {
        if (!field.required)
            continue;
        bool empty = false;
        // Checks the value behind the control that is currently shown. A required book is checked
        // by its id when the list is loaded, but by the typed text when the control has fallen
        // back to text.
        switch (controlOf(config, state, field)) {
        case Control::hidden:
        case Control::target:
        case Control::subjectMulti:
        case Control::attachment:
        // None of these controls reports an error here. Multiple subjects are checked when the
        // body is built, and a student cannot be chosen while the spinner is shown.
        case Control::studentSpinner:
            continue;
        case Control::relation: empty = state.relation.isEmpty(); break;
        case Control::book: empty = !state.bookId; break;
        case Control::room: empty = !state.roomId; break;
        case Control::student: empty = !state.studentId; break;
        case Control::classDropdown: empty = !state.classId; break;
        case Control::staff: empty = !state.staffId; break;
        case Control::subject: empty = !state.subjectId; break;
        case Control::classIdText:
        case Control::subjectNameText:
        case Control::text:
        case Control::date: empty = state.texts.value(field.key).trimmed().isEmpty(); break;
        }
        if (empty)
            errors.insert(field.key, field.label + QStringLiteral(" is required"));
    }
    return errors;
}

// ---- changes ---------------------------------------------------------------------------------

void setTarget(const FeatureScreenConfig &, FeatureFormState &state, const QString &key, const QString &target)
{
    state.target = target;
    state.texts[key] = target;
    state.classId.reset();
    state.studentId.reset();
    state.staffId.reset();
    state.students.clear();
    // Ends the spinner; the student list is empty until a class is chosen again.
    state.studentsLoading = false;
    for (const char *cleared : {"class_id", "student_id", "staff_id"})
        clearTextIfPresent(state, QString::fromLatin1(cleared));
}

void setRelation(FeatureFormState &state, const QString &key, const QString &relation)
{
    state.relation = relation;
    state.texts[key] = relation;
    // Leaving "other" discards the typed description, so it is not saved beside a relation from
    // the list.
    if (relation != kOther)
        clearTextIfPresent(state, QStringLiteral("relation_other"));
}

// Returns whether the form has a student picker, whatever the target is. For the student target
// the old students belong to the previous class, so list, choice and text are dropped and the
// loading flag makes controlOf() show the spinner.
bool setClass(const FeatureScreenConfig &config, FeatureFormState &state, const QString &key, qint64 id)
{
    state.classId = id;
    state.texts[key] = QString::number(id);
    const bool studentPicker = hasField(config, &FeatureField::studentPicker);
    if (studentPicker && state.target == QLatin1String("student")) {
        state.students.clear();
        state.studentId.reset();
        clearTextIfPresent(state, QStringLiteral("student_id"));
        state.studentsLoading = true;
    }
    return studentPicker;
}

// The field's text receives the subject's name, not its id, and becomes empty when no loaded row
// has the id.
void setSubject(FeatureFormState &state, const QString &key, qint64 id)
{
    state.subjectId = id;
    QString name;
    for (const Json &row : state.subjects) {
        if (subjectId(row) == id) {
            name = subjectName(row);
            break;
        }
    }
    state.texts[key] = name;
}

// Switching on empties the single choices, so after switching off again classTargetingStop() asks
// for a selection.
void setAllClasses(FeatureFormState &state, bool on)
{
    state.allClasses = on;
    if (on)
        state.classIds.clear();
}

// New ids go to the end, which matters because buildBody() sends the first one as class_id.
// Removing takes out every copy, since a parsed list may hold duplicates.
void toggleClass(FeatureFormState &state, qint64 id)
{
    if (state.classIds.contains(id))
        state.classIds.removeAll(id);
    else
        state.classIds << id;
}

void setAllSubjects(const FeatureScreenConfig &config, FeatureFormState &state, bool on)
{
    state.allSubjects = on;
    if (on)
        state.subjectIds.clear();
    // Mirrors the choice into the text of the first subject picker field, so that text does not
    // keep names from an earlier selection.
    if (const FeatureField *field = firstField(config, &FeatureField::subjectPicker))
        state.texts[field->key] = on ? QStringLiteral("All Subjects") : QString();
}

// Names follow the order of the loaded list, not the order of choosing, and ids without a loaded
// row add no name. With Art 1 and Maths 2, picking 2 and then 1 gives "Art, Maths".
QString selectedSubjectNames(const FeatureFormState &state)
{
    QStringList names;
    for (const Json &row : state.subjects) {
        const auto id = subjectId(row);
        if (id && state.subjectIds.contains(*id))
            names << subjectLabel(row);
    }
    return names.join(QStringLiteral(", "));
}

void toggleSubject(const FeatureScreenConfig &config, FeatureFormState &state, qint64 id)
{
    if (state.subjectIds.contains(id))
        state.subjectIds.removeAll(id);
    else
        state.subjectIds << id;
    if (const FeatureField *field = firstField(config, &FeatureField::subjectPicker))
        state.texts[field->key] = selectedSubjectNames(state);
}

void afterClassesLoaded(FeatureFormState &state)
{
    dropUnknown(PickerKind::classes, state.classes, state.classId);
    // When an edited record's id is missing or unknown to the list, the class is looked up by its
    // saved name, ignoring case. The first match is taken.
    if (state.editing && !state.classId) {
        const QString wanted = json::text(json::find(state.item, "class_name")).trimmed().toLower();
        for (const Json &row : state.classes) {
            if (classLabel(row).toLower() == wanted) {
                state.classId = classId(row);
                break;
            }
        }
    }
}

// Staff, books and rooms have no search by name: an id missing from the list is simply dropped and
// has to be chosen again.
void afterStaffLoaded(FeatureFormState &state)
{
    dropUnknown(PickerKind::staff, state.staff, state.staffId);
}

void afterBooksLoaded(FeatureFormState &state)
{
    dropUnknown(PickerKind::books, state.books, state.bookId);
}

void afterRoomsLoaded(FeatureFormState &state)
{
    dropUnknown(PickerKind::rooms, state.rooms, state.roomId);
}

void afterStudentsLoaded(const FeatureScreenConfig &config, FeatureFormState &state)
{
    dropUnknown(PickerKind::students, state.students, state.studentId);
    // A single student is chosen without asking. The text is written only if the form has a
    // student_id field.
    if (!state.studentId && state.students.size() == 1) {
        state.studentId = studentId(state.students.front());
        if (state.studentId)
            setTextIfField(config, state, QStringLiteral("student_id"), QString::number(*state.studentId));
    }
}

void afterSubjectsLoaded(FeatureFormState &state)
{
    dropUnknown(PickerKind::subjects, state.subjects, state.subjectId);
    if (state.editing && !state.subjectId) {
        const QString wanted = json::text(json::find(state.item, "subject")).trimmed().toLower();
        for (const Json &row : state.subjects) {
            // Compares the bare name rather than the label, so the fallback word for a nameless
            // row cannot match a saved subject.
            if (subjectName(row).trimmed().toLower() == wanted) {
                state.subjectId = subjectId(row);
                break;
            }
        }
    }
}

// ---- save ------------------------------------------------------------------------------------

QString relationOtherStop(const FeatureScreenConfig &config, const FeatureFormState &state)
{
    const FeatureField *otherField = fieldKeyed(config, QStringLiteral("relation_other"));
    // If "other" is chosen and the form has no relation_other field, the save is stopped too, as
    // there is nowhere to enter the description.
    if (hasField(config, &FeatureField::relationChoice) && state.relation == kOther
        && (!otherField || state.texts.value(otherField->key).trimmed().isEmpty()))
        return QStringLiteral("Enter the pickup person relation");
    return {};
}

// An empty result means the save may go on; otherwise it is the message for the user.
// subjectTargetingStop() follows the same rule.
QString classTargetingStop(const FeatureFormState &state)
{
    return !state.allClasses && state.classIds.isEmpty() ? QStringLiteral("Select at least one class or All classes") : QString();
}

QString subjectTargetingStop(const FeatureFormState &state)
{
    return !state.allSubjects && state.subjectIds.isEmpty() ? QStringLiteral("Select at least one subject or All subjects") : QString();
}

// A non-empty stop means the save must not go ahead; the body is then empty or only partly filled,
// because the function returns at the first failed check.
BodyResult buildBody(const FeatureScreenConfig &config, const FeatureFormState &state)
{
    BodyResult result;
    Json &body = result.body;
    const bool relationField = hasField(config, &FeatureField::relationChoice);
    const FeatureField *otherField = fieldKeyed(config, QStringLiteral("relation_other"));
    result.stop = relationOtherStop(config, state);
    if (!result.stop.isEmpty())
        return result;

    // Goes first so that the typed values below replace texts under the same key, for example the
    // text "7" under class_id by the number 7.
    for (const FeatureField &field : config.fields)
        body[ss(field.key)] = ss(state.texts.value(field.key).trimmed());

    if (config.classTargeted) {
        result.stop = classTargetingStop(state);
        if (!result.stop.isEmpty())
            return result;
        Json ids = Json::array();
        QStringList names;
        // All chosen ids are sent, but names can only be given for classes in the loaded list.
        if (!state.allClasses) {
            for (const qint64 id : state.classIds)
                ids.push_back(id);
            for (const Json &row : state.classes) {
                const auto id = classId(row);
                if (id && state.classIds.contains(*id))
                    names << classLabel(row);
            }
        }
        // Classes 4 and 9 give class_ids [4, 9] and class_id 4. With all classes on, the list is
        // empty, class_id is null and the names read "All Classes".
        body["all_classes"] = state.allClasses;
        body["class_ids"] = ids;
        body["class_names"] = ss(state.allClasses ? QStringLiteral("All Classes") : names.join(QStringLiteral(", ")));
        body["class_id"] = state.allClasses || state.classIds.isEmpty() ? Json() : Json(state.classIds.constFirst());
    } else if (hasField(config, &FeatureField::classPicker) && state.classId) {
        // Without a chosen id this branch is skipped and the copied text stays, which is how a
        // class id typed by hand gets into the body.
        body["class_id"] = *state.classId;
        for (const Json &row : state.classes) {
            if (classId(row) == state.classId) {
                body["class_name"] = ss(classLabel(row));
                break;
            }
        }
    }

    if (config.subjectTargeted) {
        result.stop = subjectTargetingStop(state);
        if (!result.stop.isEmpty())
            return result;
        Json ids = Json::array();
        QString names = QStringLiteral("All Subjects");
        if (!state.allSubjects) {
            for (const qint64 id : state.subjectIds)
                ids.push_back(id);
            names = selectedSubjectNames(state);
        }
        body["all_subjects"] = state.allSubjects;
        body["subject_ids"] = ids;
        body["subject_names"] = ss(names);
        // The joined names also replace the plain subject text copied from the field.
        body["subject"] = ss(names);
        body["subject_id"] = state.allSubjects || state.subjectIds.isEmpty() ? Json() : Json(state.subjectIds.constFirst());
    } else if (hasField(config, &FeatureField::subjectPicker) && state.subjectId) {
        // As with classes, a subject name typed by hand stays in the body when no id is chosen.
        body["subject_id"] = *state.subjectId;
        for (const Json &row : state.subjects) {
            if (subjectId(row) == state.subjectId) {
                body["subject"] = ss(subjectName(row));
                break;
            }
        }
    }

    if (hasField(config, &FeatureField::bookPicker))
        body["book_id"] = idOrNull(state.bookId);

    if (relationField) {
        body["relation"] = ss(state.relation);
        // Null when the form has no such field; an empty string when the field exists but was left
        // blank or cleared.
        body["relation_other"] = otherField ? Json(ss(state.texts.value(otherField->key).trimmed())) : Json();
    }

    if (hasField(config, &FeatureField::targetType)) {
        const bool student = state.target == QLatin1String("student");
        const bool staff = state.target == QLatin1String("staff");
        // At most one of the two ids is filled, and the other is sent as an explicit null.
        body["student_id"] = student ? idOrNull(state.studentId) : Json();
        body["staff_id"] = staff ? idOrNull(state.staffId) : Json();
        // Overwrites a class_id set above, so this has to run after the class block.
        if (staff)
            body["class_id"] = nullptr;
    } else {
        if (hasField(config, &FeatureField::studentPicker))
            body["student_id"] = idOrNull(state.studentId);
        if (hasField(config, &FeatureField::staffPicker))
            body["staff_id"] = idOrNull(state.staffId);
    }

    // A key that holds null still counts as contained, so a form with its own student choice is
    // never filled in from the active student. This must stay after every other write of
    // student_id.
    if (!state.activeStudentId.isEmpty() && !body.contains("student_id"))
        body["student_id"] = ss(state.activeStudentId);
    return result;
}

// file_url takes three shapes: null for no file, the plain address for one, and the text of a JSON
// array for several. file_urls is an array in each case, empty when there are no files.
void putAttachmentUrls(Json &body, const QStringList &urls)
{
    Json list = Json::array();
    for (const QString &url : urls)
        list.push_back(ss(url));
    if (urls.isEmpty())
        body["file_url"] = nullptr;
    else if (urls.size() == 1)
        body["file_url"] = ss(urls.constFirst());
    else
        body["file_url"] = list.dump();
    body["file_urls"] = list;
}

QString uploadModule(const QString &title)
{
    // For example, "Lost And Found" becomes "lost_and_found".
    return title.toLower().replace(QLatin1Char(' '), QLatin1Char('_'));
}

QStringList storedUrls(const Json &item)
{
    return AttachmentActions::extractUrls(json::firstOf(item, {"file_url", "url", "file_urls"}));
}

QString attachmentText(int total)
{
    return total > 0 ? QStringLiteral("%1 file(s)").arg(total) : QString();
}

QString keptUrlName(const QString &url, int position)
{
    // Takes what follows the last slash, so "a/b/plan.pdf" passes "plan.pdf" on for cleaning. If
    // no name is left, position 2 is shown as "Attachment 2".
    const QString name = AttachmentActions::cleanFileName(url.section(QLatin1Char('/'), -1));
    return name.isEmpty() ? QStringLiteral("Attachment %1").arg(position) : name;
}

} // namespace featureForm

} // namespace qb
