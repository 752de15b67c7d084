#pragma once
// The admission and edit form of one student, a sheet over the screen that lists students. Every
// role that manages students opens this one form; what a role's form shows beyond the common
// fields, its texts, its class field and the body it sends are the role's arguments
// (StudentFormRole).
//
// The common fields, in order: the class, "Student Name", the profile photo, "Roll Number",
// "Admission Number", the role's identity fields, "Date of Birth", the role's address and extra
// fields, the parent section (father, mother; in an admission the parent's email, phone and
// password, which a role may also show in an edit), the document of an admission and the save
// button. Saving closes the sheet, reloads the screen and tells how it went (saveStudentForm).
#include "core/json.h"
#include "core/overlay.h"

#include <qcoro/qcorotask.h>
#include <QDate>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace qb {

class FieldChecks;
class LocationSelector;
class ProfilePhotoChooser;
class SaveRoutine;
class SchoolApiService;

// The class field of a student form: the role decides how classes are offered. It adds its own
// check to the form's checks; while it is not ready (its classes still loading) the form does
// not save.
class StudentClassField : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual std::optional<qint64> classId() const = 0;
    virtual void addCheck(FieldChecks *checks) = 0;
    virtual bool isReady() const { return true; }

signals:
    void readyChanged();
};

// What the form holds when it saves, read from its fields (texts as typed).
struct StudentFormValues
{
    bool edit = false;
    std::optional<qint64> classId;
    QString name, roll, admission, idNumber, idName, dateOfBirth, address, penNumber;
    Json gender, idStatus, socialCategory; // the chosen value, or null
    std::optional<qint64> countryId, stateId, cityId;
    QString relation = QStringLiteral("parent");
    bool sendRelation = true; // an edit whose row names no relation sends none until one is picked
    bool existingParent = false;
    std::optional<qint64> parentId;
    QString father, mother, email, phone, password;
    Json customValues = Json::object();
};

// What a role's form is made of.
struct StudentFormRole
{
    // The fields beyond the common ones.
    bool gender = false;
    bool nationalId = false;     // "National ID / Aadhaar Number", the name on it and its status
    bool aadhaar = false;        // "Aadhaar Card Number", up to 12 digits
    bool socialCategory = false; // when the school has categories
    bool address = false;        // the address and its location
    bool customFields = false;   // the school's extra fields, when it has any
    bool relation = false;       // parent or guardian; an admission may link an existing account
    bool contactOnEdit = false;  // the parent's email, phone and a new password in an edit too
    bool parentNamesRequired = false; // an admission needs the father's or the mother's name
    // The document of an admission: its title typed in the form, else asked before the file.
    bool documentTitleField = false;
    // The chosen photo's file name on its button, else under it with "Remove".
    bool photoNameOnButton = false;

    // The texts a role words its own way.
    QStringList addLines, editLines;      // under the title
    QString nameRequired, birthRequired;  // the messages of the blank name and date of birth
    QString parentHeading, parentLine;    // the parent section's heading and its line
    bool headingInEdit = true;
    QString emailCaption, passwordCaption; // in an admission, for a parent
    QString createText;                    // the save button of an admission
    QString failurePrefix;                 // before a failure that is not the backend's message

    // The sheet's heights (the overlay's own when none).
    std::optional<SheetHeights> heights;
    // The class field, made for the form's body with the row an edit starts from (none for an
    // admission).
    std::function<StudentClassField *(QWidget *parent, const std::optional<Json> &row)> classField;
    // The body the save sends.
    std::function<Json(const StudentFormValues &)> body;
};

// Where the form saves and what it may offer: the service and token, the screen it reloads,
// the school's location (where an admission's address starts) and the lists loaded before
// opening: the parent accounts an admission may link (each entry's text and id, one per id),
// the school's extra fields and social categories, and the text of a failed opening load,
// shown in the form.
struct StudentFormTarget
{
    std::shared_ptr<SchoolApiService> api;
    QString token;
    QPointer<QObject> screen;
    std::function<void()> reload;
    std::optional<qint64> countryId, stateId, cityId;
    QList<std::pair<QString, qint64>> parents;
    std::vector<Json> customFields;
    QStringList socialCategories;
    QString failure;
};

class StudentForm : public QWidget
{
    Q_OBJECT
public:
    StudentForm(StudentFormRole role, StudentFormTarget target, std::optional<Json> row);
    ~StudentForm() override;

    // Opens the form on the main navigator's overlay; completes when the sheet has closed.
    static QCoro::Task<> open(StudentFormRole role, StudentFormTarget target, std::optional<Json> row);

    bool isEdit() const { return m_row.has_value(); }
    bool isSaving() const;
    ModalHandle handle() const { return m_handle; }
    StudentClassField *classField() const { return m_class; }
    std::optional<qint64> classId() const;
    QString relation() const { return m_values.relation; }
    // What the form holds now, and the body the save button would send now.
    StudentFormValues values() const;
    Json body() const;

    // The first day the date picker shows for a field text.
    static QDate pickerStart(const QString &fieldText, QDate today);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void buildIdentity(QWidget *body);
    void buildParentChoice(QWidget *body);
    void buildContact(QWidget *body);
    void buildDocument(QWidget *body);
    QWidget *buildCustomFields();
    QCoro::Task<> pickDateOfBirth();
    QCoro::Task<> pickDocument();
    QCoro::Task<> save();
    void addChecks();
    void refreshParentSection();
    void refreshDocument();
    void refreshSave();

    StudentFormRole m_role;
    StudentFormTarget m_target;
    std::optional<Json> m_row;
    ModalHandle m_handle;
    StudentFormValues m_values;
    QString m_documentTitle, m_documentPath, m_documentName;
    SaveRoutine *m_saving = nullptr;
    FieldChecks *m_checks = nullptr;
    bool m_picking = false;

    QVBoxLayout *m_column = nullptr;
    StudentClassField *m_class = nullptr;
    QLineEdit *m_name = nullptr;
    ProfilePhotoChooser *m_photo = nullptr;
    QLineEdit *m_roll = nullptr;
    QLineEdit *m_admission = nullptr;
    QComboBox *m_gender = nullptr;
    QLineEdit *m_idNumber = nullptr;
    QLineEdit *m_idName = nullptr;
    QComboBox *m_idStatus = nullptr;
    QComboBox *m_socialCategory = nullptr;
    QLineEdit *m_dateOfBirth = nullptr;
    QPlainTextEdit *m_address = nullptr;
    LocationSelector *m_location = nullptr;
    QComboBox *m_relationField = nullptr;
    QCheckBox *m_existingSwitch = nullptr;
    QComboBox *m_parent = nullptr;
    QWidget *m_parentRow = nullptr;
    QLabel *m_fatherCaption = nullptr;
    QLineEdit *m_father = nullptr;
    QWidget *m_motherRow = nullptr;
    QLineEdit *m_mother = nullptr;
    QLabel *m_emailCaption = nullptr;
    QLineEdit *m_email = nullptr;
    QLabel *m_phoneCaption = nullptr;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_documentTitleField = nullptr;
    QPushButton *m_documentButton = nullptr;
    QLabel *m_documentLabel = nullptr;
    QWidget *m_documentRow = nullptr;
    QPushButton *m_save = nullptr;
    std::vector<std::pair<Json, QLineEdit *>> m_customFields;
};

} // namespace qb
