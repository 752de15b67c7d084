#pragma once
// The form in which a staff account is created or edited, a sheet over the users screen. The
// fields follow the chosen role: a teacher's date of birth, subjects and class, a driver's
// vehicle, the qualification of every staff role, and the fee and payroll tools. The account
// goes to the backend as JSON, or as a multipart form when a photo is attached.
#include "core/json.h"
#include "core/overlay.h"

#include <qcoro/qcorotask.h>
#include <QDate>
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
class QProgressBar;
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

class StaffFormSheet : public QWidget
{
    Q_OBJECT
public:
    // roles: the role words the drop-down offers; role: the role a new account starts on.
    StaffFormSheet(AdminUsersScreen *screen, AuthProvider *auth, std::shared_ptr<SchoolApiService> api, QString token,
                   std::optional<Json> row, QStringList roles, QString role);
    ~StaffFormSheet() override;

    // Opens the sheet on the main navigator's overlay and loads the school's classes; completes
    // when the sheet has closed, or at once when there is no token.
    static QCoro::Task<> open(AdminUsersScreen *screen, AuthProvider *auth, std::shared_ptr<SchoolApiService> api,
                              std::optional<Json> row, QStringList roles, QString role);

    bool isEdit() const { return m_row.has_value(); }
    bool isSaving() const;
    bool classesLoaded() const { return m_classesLoaded; }
    ModalHandle handle() const { return m_handle; }
    QString role() const { return m_role; }
    std::optional<qint64> classId() const { return m_classId; }
    // The request body the save button would send now (tests read it).
    Json body() const;
    // The classes the teacher's class picker offers now.
    std::vector<Json> offeredClasses() const;

    // Takes the school's classes (the opening load ends here); preselects the class whose class
    // teacher bears the name typed so far.
    void setClasses(std::vector<Json> classes);

protected:
    // A click anywhere on the date of birth (or Space, Enter, F4 in it) opens its picker.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void refreshRole();
    void rebuildClassPicker();
    QCoro::Task<> pickDateOfBirth();
    QCoro::Task<> save();
    bool validate();
    void addChecks();
    QString userId() const;

    QPointer<AdminUsersScreen> m_screen;
    AuthProvider *m_auth;
    std::shared_ptr<SchoolApiService> m_api;
    QString m_token;
    std::optional<Json> m_row;
    QStringList m_roles;
    ModalHandle m_handle;

    // The values.
    QString m_role;
    std::optional<qint64> m_countryId, m_stateId, m_cityId;
    std::vector<Json> m_classes;
    bool m_classesLoaded = false;
    std::optional<qint64> m_classId;
    SaveRoutine *m_saving = nullptr;
    FieldChecks *m_checks = nullptr;
    bool m_picking = false;

    // The fields.
    QComboBox *m_roleField = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_password = nullptr;
    QComboBox *m_gender = nullptr;
    QPlainTextEdit *m_address = nullptr;
    LocationSelector *m_location = nullptr;
    QWidget *m_teacherBox = nullptr;
    QLineEdit *m_dateOfBirth = nullptr;
    QLineEdit *m_subject = nullptr;
    QProgressBar *m_classProgress = nullptr;
    QVBoxLayout *m_classSlot = nullptr;
    ClassSectionPicker *m_class = nullptr;
    QWidget *m_qualificationBox = nullptr;
    QLineEdit *m_qualification = nullptr;
    QWidget *m_driverBox = nullptr;
    QLineEdit *m_vehicle = nullptr;
    ProfilePhotoChooser *m_photo = nullptr;
    QWidget *m_accessBox = nullptr;
    QCheckBox *m_fees = nullptr;
    QCheckBox *m_payroll = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace qb
