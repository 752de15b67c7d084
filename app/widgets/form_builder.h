#pragma once
// Forms from declared fields. A screen declares its fields (data: a FieldDef each) and,
// optionally, headings and column breaks; the builder lays them out with the form pieces of
// form_fields.h (caption above, the field, its message under it), chains the tab order in the
// order of declaration, and ends the form with its footer (the error and the busy button).
//
// What the form does:
// - The footer's button is the only way to submit: Enter in a field does not.
// - Submitting checks the form first: every required field, then the screen's validator. Each
//   failing field shows its message under itself; nothing is sent while one fails.
// - body() collects the values into one Json object in the declared order.
// - While busy (a request in flight) every field is disabled, the button turns into its ring
//   and ignores presses, and a form inside a dialog or sheet cannot be dismissed.
//
//     auto *form = new FormBuilder(QStringLiteral("Save"), QStringLiteral("saveButton"));
//     form->addField({.kind = FieldKind::text, .key = "title", .label = "TITLE", .required = true});
//     form->addField({.kind = FieldKind::date, .key = "due_date", .label = "DUE DATE"});
//     form->setSubmitAction([this](Json body) { return save(std::move(body)); });  // → error text or none
//
// Object names: a field is named after its key in lower camel case followed by "Field"
// ("due_date" → "dueDateField"; a file or image pick ends in "Picker"); its caption adds
// "Caption" and its message "Error".

#include "core/json.h"
#include "widgets/field_checks.h"

#include <qcoro/qcorotask.h>

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QSpacerItem;
class QVBoxLayout;

namespace qb {

class FormFooter;
class SaveRoutine;

enum class FieldKind {
    text,
    multiLine,
    number,           // a decimal number, sent as its text
    email,
    phone,            // digits only
    password,         // masked, with a show/hide button; never trimmed
    date,             // "yyyy-MM-dd", picked from a calendar
    time,             // "HH:mm", picked from a time editor
    dropDown,         // one of the options
    searchablePicker, // one of the options, chosen in a sheet with a search field
    toggle,           // a switch, sent as true or false
    file,             // a file path, picked with the file dialog (or none)
    image,            // the same for pictures
};

// One choice of a drop-down or picker: the value sent and the text shown.
struct FieldOption
{
    Json value;
    QString label;
};

struct FieldDef
{
    FieldKind kind = FieldKind::text;
    std::string key;              // the body's key
    QString label;                // the caption above the field, as shown
    QString hint;                 // the placeholder ("Select <label>" style for choices)
    QString icon;                 // a leading Feather icon
    bool required = false;        // empty text, no choice or no file fails
    QString requiredText;         // "<label> is required" when empty
    Json defaultValue;            // the starting value (null: empty)
    QList<FieldOption> options;   // drop-down and picker
    int maxLength = 0;            // text kinds; 0: no limit (a phone takes 15 digits)
    int lines = 3;                // multi-line: visible lines
    bool trim = true;             // texts go into the body trimmed (passwords never are)
    QStringList extensions;       // file: the extensions offered (image: jpg, jpeg, png, webp)
    QString dialogTitle;          // file and image: the dialog's title
    QString objectName;           // instead of the name made from the key
    int daysBack = 365;           // date: the picker offers today less this many days ...
    int daysAhead = 730;          // ... to today plus this many
    QDate firstDay;               // date: a fixed range instead (both valid)
    QDate lastDay;
    QString dateFormat;           // date: the text shown and given (empty: "yyyy-MM-dd")
};

// The picked file of a file or image field.
struct FormFile
{
    QString name;
    QString path;
};

class FormBuilder : public QWidget
{
    Q_OBJECT
public:
    // Returns the failure text to show in the footer, or none when the request succeeded.
    using SubmitAction = std::function<QCoro::Task<std::optional<QString>>(Json body)>;
    // Field key → message, for the fields that fail; given the raw values (see values()).
    using Validator = std::function<QHash<QString, QString>(const Json &values)>;

    FormBuilder(const QString &buttonLabel, const QString &buttonObjectName, QWidget *parent = nullptr);
    ~FormBuilder() override;

    // ---- declaration (in order) --------------------------------------------------------------
    // A heading and the secondary line under it.
    void addHeading(const QString &title, const QString &subtitle);
    // Returns the field's input widget (the row button of a picker, the switch of a toggle).
    QWidget *addField(const FieldDef &def);
    void addFields(const QList<FieldDef> &defs);
    // A control of the screen's own (a group of rows, a spinner standing in for a field) in
    // its place among the fields. It takes no part in values(), body() or the checks.
    void addWidget(QWidget *widget);
    // The same for a control that is checked with the fields, in its place among them: input
    // takes the focus and wears the border, the message line goes under widget ("<input's
    // objectName>Error", returned). The control calls checks()->recheck() when it changes.
    QLabel *addWidget(QWidget *widget, QWidget *input, FieldChecks::Check check);
    // Shows or hides a field (its caption, input and message) or a widget given to addWidget,
    // with the room around it. A hidden field takes no part in the checks.
    void setShown(const std::string &key, bool shown);
    void setShown(QWidget *added, bool shown);
    // What follows goes into a new column to the right (with a divider between columns).
    void nextColumn();
    // The fields and widgets added between beginRow() and endRow() stand side by side on one
    // line, sharing its width equally (each with its caption and message).
    void beginRow();
    void endRow();
    // Space left under each column's last field before the footer.
    void setColumnSpacing(int pixels);

    FormFooter *footer() const { return m_footer; }

    // ---- values ------------------------------------------------------------------------------
    // Every field's value as the user left it: texts untrimmed, choices as their values, a
    // switch as true or false, a file as its path (null when none or no choice).
    Json values() const;
    // The body to send: values() with texts trimmed (not passwords), in the declared order.
    Json body() const;
    QString text(const std::string &key) const;
    std::optional<FormFile> file(const std::string &key) const;
    // Sets one field (a text, an option's value, a flag, a path).
    void setValue(const std::string &key, const Json &value);
    // Replaces the options of a drop-down or picker. The choice stays when its value is among
    // the new options, else it is cleared (valueChanged tells of a cleared choice).
    void setOptions(const std::string &key, const QList<FieldOption> &options);
    // Fills every field from a record: its value under the field's key when present and not
    // null, else the field's default.
    void setValues(const Json &record);

    // Changes the caption above a field (a field that says it is loading its options).
    void setLabel(const std::string &key, const QString &label);
    QString label(const std::string &key) const;

    QWidget *fieldWidget(const std::string &key) const;
    QLabel *messageLabel(const std::string &key) const;
    QList<FieldDef> fields() const;

    // ---- checks and errors -------------------------------------------------------------------
    void setValidator(Validator validator);
    // Runs the checks, shows each failing field's message (and clears the others); true when
    // none fails. A refusal brings the first failing field into view and gives it the focus.
    bool validate();
    // The checks the form runs (every field at once, messages going once their field is valid,
    // unless the screen says otherwise).
    FieldChecks *checks() const { return m_checks; }
    void setFieldError(const std::string &key, const QString &text);
    QString fieldError(const std::string &key) const;
    void clearFieldErrors();
    void setError(const std::optional<QString> &text);

    // ---- submitting --------------------------------------------------------------------------
    void setSubmitAction(SubmitAction action);
    // What the button does: nothing while busy; else the checks, then submitRequested and the
    // submit action, if any (busy while it runs; its failure text goes to the footer).
    void submit();
    void setBusy(bool busy);
    bool isBusy() const;
    // The routine that runs the submit action (the same one forms built by hand use).
    SaveRoutine *saveRoutine() const { return m_saving; }

signals:
    // The checks passed; body is what the form sends.
    void submitRequested(const qb::Json &body);
    // The submit action answered without a failure.
    void submitted(const qb::Json &body);
    // A field's value changed (typed, chosen, picked).
    void valueChanged(const QString &key);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Field;

    Field *find(const std::string &key) const;
    QVBoxLayout *column();
    // Where the next field or widget goes: the column, or a new cell of the open row.
    QVBoxLayout *cell();
    void chainTabOrder(QWidget *widget);
    Json valueOf(const Field &field, bool forBody) const;
    // The message of a field's required check, else the screen's validator's.
    QString check(const Field &field) const;
    void setFieldValue(Field &field, const Json &value);
    void updateFileRow(Field &field);
    QCoro::Task<> pickFile(Field *field);
    QCoro::Task<> pickChoice(Field *field);
    QCoro::Task<> pickDate(Field *field);
    QCoro::Task<> pickTime(Field *field);
    QCoro::Task<> runSubmit(Json body);

    QHBoxLayout *m_columns;
    QList<QVBoxLayout *> m_columnLayouts;
    QHBoxLayout *m_row = nullptr;
    FormFooter *m_footer;
    QList<Field *> m_fields;
    struct Added
    {
        QWidget *widget;
        QSpacerItem *gap;
    };
    QList<Added> m_added;
    QWidget *m_lastInTabOrder = nullptr;
    Validator m_validator;
    SubmitAction m_action;
    SaveRoutine *m_saving;
    FieldChecks *m_checks;
    bool m_picking = false;
};

} // namespace qb
