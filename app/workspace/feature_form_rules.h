#pragma once
// The rules of the module workspace's add and edit form, as pure functions of the form's state:
// the option readers of the pickers (ids and labels), the value readers shared with other forms
// (truthy, parseIds), which control each field gets, the required checks, the body that the save
// sends and the attachment keys. The sheet (feature_form_sheet.h) keeps a FeatureFormState and
// asks these functions; nothing here touches a widget.

#include "core/json.h"
#include "workspace/feature_config.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qb {

namespace featureForm {

// ---- value readers ---------------------------------------------------------------------------

// A boolean as it is; anything else by its text, trimmed and in lower case: "1", "true" or
// "yes". None is no.
bool truthy(const Json *value);
inline bool truthy(const Json &value) { return truthy(&value); }

// How a text of ids is read. jsonOrCommas (the workspace form): a JSON list text, else the
// pieces between commas. bracketsStripped (the online test editor): every "[", "]" and double
// quote is removed first and the rest split at commas, so "[4, x]" still gives 4 and "\"4\",\"9\""
// gives 4 and 9, where the workspace form reads neither.
enum class IdText { jsonOrCommas, bracketsStripped };

// A list of whole numbers from a list or a text (read as form says); pieces that are not whole
// numbers are dropped.
QList<qint64> parseIds(const Json *value, IdText form = IdText::jsonOrCommas);
inline QList<qint64> parseIds(const Json &value, IdText form = IdText::jsonOrCommas) { return parseIds(&value, form); }

// A value's text parsed as a whole number (a JSON integer, or its trimmed text).
std::optional<qint64> parseId(const Json *value);

// ---- option readers --------------------------------------------------------------------------

std::optional<qint64> classId(const Json &row);
QString classLabel(const Json &row);
std::optional<qint64> userId(const Json &row);
QString userLabel(const Json &row);
std::optional<qint64> bookId(const Json &row);
QString bookLabel(const Json &row);
std::optional<qint64> roomId(const Json &row);
QString roomLabel(const Json &row);
// Students: `id`; the name, followed by " • " and the class name when it has one.
std::optional<qint64> studentId(const Json &row);
QString studentLabel(const Json &row);
// Staff members: the user label, followed by " - " and the role when it has one.
QString staffLabel(const Json &row);
// Subjects: `id`; `name`, else "Subject".
std::optional<qint64> subjectId(const Json &row);
QString subjectLabel(const Json &row);
// A subject's own `name` (the empty text when it has none).
QString subjectName(const Json &row);

// A parent's own children as student records.
std::vector<Json> studentRecords(const QList<Student> &students);

// One choice of a picker.
struct Option
{
    Json value; // an id, or a text for the target and relation kinds
    QString label;
};

// The options of a list whose ids parse, in order.
enum class PickerKind { classes, students, staff, books, rooms, subjects };
QList<Option> optionsOf(PickerKind kind, const std::vector<Json> &rows);
// Whether id is among the rows' ids.
bool hasOption(PickerKind kind, const std::vector<Json> &rows, qint64 id);

// The fixed lists.
QList<Option> targetOptions();
QList<Option> relationOptions();

// ---- state -----------------------------------------------------------------------------------

struct FeatureFormState
{
    // The field texts, by key (every field of the configuration has one).
    QHash<QString, QString> texts;
    bool editing = false;
    QString itemId;
    Json item = Json::object();

    // The signed-in user: a parent, and their active student's id (empty when none).
    bool parent = false;
    QString activeStudentId;

    std::vector<Json> classes, students, staff, books, rooms, subjects;
    bool studentsLoading = false;

    std::optional<qint64> classId, studentId, staffId, bookId, roomId, subjectId;
    QList<qint64> classIds;
    bool allClasses = false;
    QList<qint64> subjectIds;
    bool allSubjects = false;
    QString relation;
    QString target = QStringLiteral("student");

    // Attachments: the stored URLs kept, and the names and paths of the files picked.
    QStringList keptUrls;
};

// The starting state of a form: the texts of the fields and the values read from the item (none
// in add mode).
FeatureFormState initialState(const FeatureScreenConfig &config, const Json *item);

// The form's gate-pass switch.
bool gatepassForm(const FeatureScreenConfig &config);

// What the form loads when it opens.
bool loadsClasses(const FeatureScreenConfig &config, const FeatureFormState &state, bool hasToken);

// ---- field rules -----------------------------------------------------------------------------

enum class Control {
    hidden,
    target,
    relation,
    book,
    room,
    studentSpinner,
    student,
    classDropdown,
    classIdText,
    staff,
    subjectMulti,
    subject,
    subjectNameText,
    attachment,
    text,
    date,
};

// The control of one field (the first of the field rules that applies).
Control controlOf(const FeatureScreenConfig &config, const FeatureFormState &state, const FeatureField &field);

// The hint of a dropdown: "Select <label>", or "Select a class first" for a student dropdown
// without options in a form with a class picker.
QString hintOf(const FeatureScreenConfig &config, const FeatureFormState &state, const FeatureField &field, Control control);

// The required checks of the shown fields: key → "<label> is required".
QHash<QString, QString> requiredErrors(const FeatureScreenConfig &config, const FeatureFormState &state);

// ---- changes ---------------------------------------------------------------------------------

// A target picked: the target and the field text; class, student and staff cleared.
void setTarget(const FeatureScreenConfig &config, FeatureFormState &state, const QString &key, const QString &target);
// A relation picked; any value but "other" clears "relation_other".
void setRelation(FeatureFormState &state, const QString &key, const QString &relation);
// A class picked. Answers whether the students must be loaded again for it.
bool setClass(const FeatureScreenConfig &config, FeatureFormState &state, const QString &key, qint64 id);
// A subject picked: its id, and its name as the field text.
void setSubject(FeatureFormState &state, const QString &key, qint64 id);
// Class and subject targeting.
void setAllClasses(FeatureFormState &state, bool on);
void toggleClass(FeatureFormState &state, qint64 id);
void setAllSubjects(const FeatureScreenConfig &config, FeatureFormState &state, bool on);
void toggleSubject(const FeatureScreenConfig &config, FeatureFormState &state, qint64 id);
// The names of the selected subjects, in option order.
QString selectedSubjectNames(const FeatureFormState &state);

// Drops chosen values that are not among the loaded options, then the matches by name of an
// edited item (class by `class_name`, subject by `subject`) and the single student candidate.
void afterClassesLoaded(FeatureFormState &state);
void afterStaffLoaded(FeatureFormState &state);
void afterBooksLoaded(FeatureFormState &state);
void afterRoomsLoaded(FeatureFormState &state);
void afterStudentsLoaded(const FeatureScreenConfig &config, FeatureFormState &state);
void afterSubjectsLoaded(FeatureFormState &state);

// ---- save ------------------------------------------------------------------------------------

// The save's refusals that name a field, empty when it passes: a relation "other" without its
// text, no class (or all classes) chosen, no subject (or all subjects) chosen.
QString relationOtherStop(const FeatureScreenConfig &config, const FeatureFormState &state);
QString classTargetingStop(const FeatureFormState &state);
QString subjectTargetingStop(const FeatureFormState &state);

// The body, or the message that stops the save ("Enter the pickup person relation", "Select at
// least one class or All classes", "Select at least one subject or All subjects").
struct BodyResult
{
    Json body = Json::object();
    QString stop;
};
BodyResult buildBody(const FeatureScreenConfig &config, const FeatureFormState &state);

// `file_url` and `file_urls` from the URL list: none, one, or the JSON text of several.
void putAttachmentUrls(Json &body, const QStringList &urls);

// The upload module: the title in lower case, every space replaced by "_".
QString uploadModule(const QString &title);

// The kept URLs of an edited item: its first present of `file_url`, `url`, `file_urls`.
QStringList storedUrls(const Json &item);

// "<total> file(s)", or the empty text when none.
QString attachmentText(int total);

// The name shown for a kept URL at a position (from 1).
QString keptUrlName(const QString &url, int position);

inline constexpr int kMaxAttachments = 5;

} // namespace featureForm

} // namespace qb
