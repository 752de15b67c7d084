#pragma once
// The detail sheet of one school in the super admin's console: its administrators (the owner
// marked), a form to add one, the import of parents and students from a CSV file, the vans with
// their last route links, the branding editor and the clearing of the school's data.

#include "core/json.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace qb {

class BusyButton;
class ElidedLabel;
class LoadingPage;
class SaveRoutine;
class SchoolLogo;
class SuperAdminApi;

// The form that adds an administrator to the school; onCreated runs after a success.
class AdminCreateForm : public QWidget
{
    Q_OBJECT
public:
    AdminCreateForm(std::shared_ptr<SuperAdminApi> api, Json schoolId, std::function<void()> onCreated, QWidget *parent);

private:
    QCoro::Task<> submit();

    std::shared_ptr<SuperAdminApi> m_api;
    Json m_schoolId;
    std::function<void()> m_onCreated;
    QLineEdit *m_name;
    QLineEdit *m_email;
    QLineEdit *m_password;
    QLineEdit *m_phone;
    BusyButton *m_create;
    SaveRoutine *m_routine;
};

// The form that uploads a CSV file of parents and students into one class; the file is sent as
// it stands, never read here. onImported runs after a success.
class CsvImportForm : public QWidget
{
    Q_OBJECT
public:
    CsvImportForm(std::shared_ptr<SuperAdminApi> api, Json schoolId, std::function<void()> onImported, QWidget *parent);

private:
    QCoro::Task<> pickCsv();
    QCoro::Task<> submit();

    std::shared_ptr<SuperAdminApi> m_api;
    Json m_schoolId;
    std::function<void()> m_onImported;
    QLineEdit *m_className;
    QPushButton *m_choose;
    BusyButton *m_import;
    SaveRoutine *m_routine;
    QString m_csvPath;
};

class SchoolDetailSheet : public QWidget
{
    Q_OBJECT
public:
    SchoolDetailSheet(std::shared_ptr<SuperAdminApi> api, Json schoolId, QString schoolName, std::function<void()> onChanged,
                      QWidget *parent = nullptr);
    ~SchoolDetailSheet() override;

    // Opens the sheet on the navigator's overlay at 85 % of the window's height.
    static void open(std::shared_ptr<SuperAdminApi> api, const Json &school, std::function<void()> onChanged);

    void fetchDetails();
    const Json &details() const { return m_details; }

private:
    QWidget *buildContent();
    void showDetails();
    void buildAdminList();
    void buildVanRouteList();
    QWidget *buildDangerZone(QWidget *parent);
    void copyRouteLink(const QString &link);
    QCoro::Task<> showBrandingEditor();
    QCoro::Task<> confirmClearSchoolData();
    // Reloads the details, then runs onChanged and toasts doneText.
    void reloadThenChanged(const QString &doneText);
    QString shownName() const;

    std::shared_ptr<SuperAdminApi> m_api;
    Json m_schoolId;
    QString m_schoolName;
    std::function<void()> m_onChanged;
    Json m_details;
    LoadingPage *m_page = nullptr;
    SchoolLogo *m_logo = nullptr;
    QVBoxLayout *m_header = nullptr;
    ElidedLabel *m_title = nullptr;
    QVBoxLayout *m_admins = nullptr;
    QVBoxLayout *m_vans = nullptr;
    BusyButton *m_clear = nullptr;
    SaveRoutine *m_clearing = nullptr;
    SaveRoutine *m_branding = nullptr;
    bool m_editing = false;
    bool m_asking = false; // the CLEAR question is open
};

} // namespace qb
