#pragma once
// The pieces the student form and the staff account form share: readers of the row a form
// starts from, the caption and message lines of a field, a choice box with an empty entry, the
// date-of-birth picker and the profile photo chooser.
#include "core/json.h"
#include "core/overlay.h"

#include <qcoro/qcorotask.h>
#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QComboBox;
class QLineEdit;
class QVBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace qb {

class LocationSelector;
class SaveRoutine;
class SchoolApiService;

// The day a date-of-birth picker opens on: the field's yyyy-MM-dd day, else fallback; a day
// outside first … today opens on the nearest selectable day.
QDate birthPickerStart(const QString &fieldText, QDate first, QDate fallback, QDate today);
// Asks for a date of birth between first and today, opening on birthPickerStart; the chosen day
// as yyyy-MM-dd, none when the picker was closed without one.
QCoro::Task<std::optional<QString>> askDateOfBirth(QString fieldText, QDate first, QDate fallback);
// The same for a form's date-of-birth field: opens on the field's day, writes the chosen day
// into it, and keeps picking true while the picker is open (the form opens no second one).
// Nothing is touched when the field is gone by then.
QCoro::Task<> pickDateOfBirthInto(QLineEdit *field, bool &picking, QDate first, QDate fallback);

// The text to toast for a failed save: a backend refusal's own message, else the failure's
// description.
QString saveFailureText(std::exception_ptr error);

// What a student form's save sends: the body, the photo, the student of an edit (empty for an
// admission) and the document that follows an admission. The save updates the student studentId,
// or admits a new one when it is empty; after an admission that named the new student, the chosen
// document is uploaded under its title. A failed upload never sends the admission again.
struct StudentSave
{
    std::shared_ptr<SchoolApiService> api;
    QString token;
    Json payload;
    QString photo;
    QString studentId;
    QString documentPath;
    QString documentTitle;
};
// The save of a student form, the same for every role's form: sends through the form's routine
// (nothing while a save runs; a failure shows as the routine says). Once the student is saved the
// sheet closes, so a second press cannot admit the student again; the screen reloads (when it is
// still there) and the toast tells how it went, a failed document upload included.
QCoro::Task<> saveStudentForm(SaveRoutine *routine, ModalHandle handle, QPointer<QObject> screen,
                              std::function<void()> reload, StudentSave save);

// The row's text of the first key present, or empty without a row.
QString rowText(const std::optional<Json> &row, std::initializer_list<std::string_view> keys);
// The row's text of key, or none when the row has no value there.
std::optional<QString> rowChoice(const std::optional<Json> &row, std::string_view key);
// The row's value of key read as a whole number (a number or a text of one), else none.
std::optional<qint64> rowWholeNumber(const std::optional<Json> &row, std::string_view key);

// A choice field: an empty first entry (no value), the choices, and a stored value that is not
// among them as an entry of its own, so it goes back unchanged.
QComboBox *choiceField(QWidget *parent, const QString &name, const QList<std::pair<QString, QString>> &choices,
                       const std::optional<QString> &stored);
// The chosen value, or JSON null for the empty entry.
Json choiceValue(const QComboBox *box);
Json idValue(std::optional<qint64> id);

// Trimming as the account forms trim: Unicode white space and the byte-order mark.
QString trimText(const QString &text);

// The caption above a field, and the hidden message line under it ("<fieldName>Error").
QLabel *fieldCaption(QWidget *parent, const QString &text, const QString &name);
QLabel *fieldErrorLine(QWidget *parent, const QString &fieldName);
// "Enter 10 digit mobile number" unless the trimmed phone is exactly ten digits (empty then).
QString tenDigitPhoneMessage(const QString &phone);
// The checks of a parent's account in a student form; each gives the message under its field,
// or an empty text. An admission needs the phone ("Parent phone is required", or "Guardian
// phone is required" for a guardian); an edit may leave it blank, and its new password blank or
// of at least six characters.
QString parentNamesMessage(const QString &father, const QString &mother);
QString addParentPhoneMessage(const QString &phone, bool guardian = false);
QString editParentPhoneMessage(const QString &phone);
QString editPasswordMessage(const QString &password);
// A chosen document needs a title, so it is never dropped unsent.
QString documentTitleMessage(bool documentChosen, const QString &title);
// A text field named name with its caption above ("<name>Caption") and its message line under
// it, added to into.
QLineEdit *addCaptionedLine(QWidget *parent, QVBoxLayout *into, const QString &label, const QString &name, const QString &value);

// The address of an account, added to into: "Address (optional)" over a two-line text
// ("<prefix>AddressField", starting on address), then the location selector ("<prefix>Location")
// starting on and writing back the country, state and city ids (which belong to the form the
// body lives in).
struct AddressFields
{
    QPlainTextEdit *address = nullptr;
    LocationSelector *location = nullptr;
};
AddressFields addAddressFields(QWidget *body, QVBoxLayout *into, std::shared_ptr<SchoolApiService> api, const QString &prefix,
                               const QString &address, std::optional<qint64> &countryId, std::optional<qint64> &stateId,
                               std::optional<qint64> &cityId);

// The frame of an account form, laid out on sheet: the title ("<prefix>Title") with the lines
// under it and the close button ("<prefix>Close", with closeTip as its tooltip unless empty)
// that runs onClose, and under them a scroll area ("<prefix>Scroll") around the column the fields go in (its parent
// widget is the form's body).
struct AccountFormFrame
{
    QVBoxLayout *column = nullptr;
    QToolButton *close = nullptr;
};
AccountFormFrame addAccountFormFrame(QWidget *sheet, const QString &prefix, const QString &title, const QString &closeTip,
                                     std::function<void()> onClose, const QStringList &lines = {});

// "Add Profile Photo (optional)" / "Change Profile Photo (optional)" / "Profile Photo Selected",
// and under it, while a photo is chosen, its file name with a "Remove" button; or, with
// nameOnButton, the chosen photo's file name on the button itself. dialogTitle titles the file
// dialog. Object names: "<prefix>Button", "<prefix>Name", "<prefix>Remove".
class ProfilePhotoChooser : public QWidget
{
    Q_OBJECT
public:
    ProfilePhotoChooser(const QString &prefix, bool editing, QWidget *parent = nullptr,
                        QString dialogTitle = QStringLiteral("Profile Photo"), bool nameOnButton = false);

    QString path() const { return m_path; }
    QString name() const { return m_name; }
    bool isPicking() const { return m_picking; }
    void clear();

private:
    QCoro::Task<> pick();
    void refresh();

    bool m_editing;
    QString m_dialogTitle;
    bool m_nameOnButton;
    bool m_picking = false;
    QString m_path, m_name;
    QPushButton *m_button = nullptr;
    QWidget *m_row = nullptr;
    QLabel *m_label = nullptr;
};

} // namespace qb
