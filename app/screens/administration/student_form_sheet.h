#pragma once
// The admission and edit form of one student, a sheet over the users and students screen. An
// admission creates the student with a new parent or guardian account, or links the student to
// an existing one, and may carry a profile photo and one document; an edit changes the
// student's own fields, class, photo, location, the school's extra fields and the parents.
#include "core/json.h"
#include "core/overlay.h"

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QStringList>
#include <QWidget>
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

class AdminUsersScreen;
class FieldChecks;
class SaveRoutine;
class AuthProvider;
class ClassSectionPicker;
class LocationSelector;
class ProfilePhotoChooser;
class SchoolApiService;

class StudentFormSheet : public QWidget
{
    Q_OBJECT
public:
    // What the form opens with: the lists loaded together when it opens.
    struct Lists
    {
        std::vector<Json> classes;
        std::vector<Json> parents;
        std::vector<Json> customFields;
        QStringList socialCategories;
        QString failure; // the text of a failed opening load, shown in the form
    };

    StudentFormSheet(AdminUsersScreen *screen, AuthProvider *auth, std::shared_ptr<SchoolApiService> api, QString token,
                     std::optional<Json> row, Lists lists);
    ~StudentFormSheet() override;

    // Loads the lists and opens the sheet on the main navigator's overlay; completes when the
    // sheet has closed, or at once when there is no token.
    static QCoro::Task<> open(AdminUsersScreen *screen, AuthProvider *auth, std::shared_ptr<SchoolApiService> api,
                              std::optional<Json> row);

    bool isEdit() const { return m_row.has_value(); }
    bool isSaving() const;
    ModalHandle handle() const { return m_handle; }
    // The request body the save button would send now (tests read it).
    Json body() const;
    std::optional<qint64> classId() const { return m_classId; }
    QString relation() const { return m_relation; }

    // The first day the date picker shows for a field text.
    static QDate pickerStart(const QString &fieldText, QDate today);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    QWidget *buildCustomFields();
    QCoro::Task<> pickStudentDocument();
    QCoro::Task<> pickDateOfBirth();
    QCoro::Task<> save();
    bool validate();
    void addChecks();
    void refreshParentSection();
    void refreshDocument();

    QPointer<AdminUsersScreen> m_screen;
    AuthProvider *m_auth;
    std::shared_ptr<SchoolApiService> m_api;
    QString m_token;
    std::optional<Json> m_row;
    Lists m_lists;
    ModalHandle m_handle;

    // The values.
    std::optional<qint64> m_classId;
    std::optional<qint64> m_countryId, m_stateId, m_cityId;
    QString m_relation = QStringLiteral("parent");
    bool m_sendRelation = true;
    bool m_existingParent = false;
    std::optional<qint64> m_parentId;
    QString m_documentTitle, m_documentPath, m_documentName;
    QString m_penNumber;
    Json m_customValues = Json::object();
    std::vector<qint64> m_parentIds;
    SaveRoutine *m_saving = nullptr;
    FieldChecks *m_checks = nullptr;
    bool m_picking = false;

    // The fields.
    ClassSectionPicker *m_class = nullptr;
    QLineEdit *m_name = nullptr;
    QComboBox *m_gender = nullptr;
    ProfilePhotoChooser *m_photo = nullptr;
    QLineEdit *m_roll = nullptr;
    QLineEdit *m_admission = nullptr;
    QLineEdit *m_nationalId = nullptr;
    QLineEdit *m_nationalIdName = nullptr;
    QComboBox *m_nationalIdStatus = nullptr;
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
    QLineEdit *m_parentEmail = nullptr;
    QLabel *m_phoneCaption = nullptr;
    QLineEdit *m_parentPhone = nullptr;
    QLineEdit *m_password = nullptr;
    QLabel *m_documentLabel = nullptr;
    QWidget *m_documentRow = nullptr;
    QPushButton *m_save = nullptr;
    std::vector<std::pair<Json, QLineEdit *>> m_customFields;
    QVBoxLayout *m_column = nullptr;
};

} // namespace qb
