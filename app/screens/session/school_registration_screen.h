#pragma once
// The request of a school that is not yet on the platform: the school's name, city and
// optional logo, and the account of its first administrator, sent as one multipart form
// without any token. The form is the kit's form builder. After a successful send a
// confirmation page with the support line (a setting) replaces the form.

#include "core/json.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QStackedWidget;

namespace qb {

class AuthProvider;
class BusyButton;
class FormBuilder;
struct FormFile;
class SchoolApiService;

class RegisterSchoolScreen : public QWidget
{
    Q_OBJECT
public:
    explicit RegisterSchoolScreen(AuthProvider &auth, QWidget *parent = nullptr);
    ~RegisterSchoolScreen() override;

    // The support line in its three forms; all empty when the setting is.
    struct SupportContact
    {
        QString display;       // shown on the confirmation page: "+91 98140 22611"
        QString national;      // the last ten digits, dialled by "Call Now"
        QString international; // country code and number, digits only, for the chat
    };
    // From the setting (AttachmentActions::supportContactNumber).
    static SupportContact supportContact();
    // From a setting's text (international form; anything but digits is dropped).
    static SupportContact supportContactFor(const QString &setting);

    // The form's values as typed.
    struct Form
    {
        QString schoolName, city, adminName, email, phone, password, confirmation;
    };
    // The form of the form builder's values.
    static Form formOf(const Json &values);
    // The first failing message of each row, keyed by the row's field name ("email", ...);
    // rows that pass are absent.
    static QHash<QString, QString> validate(const Form &form);

    bool isSubmitted() const { return m_submitted; }

private:
    QWidget *buildForm();
    QWidget *buildSuccess();
    Form formValues() const;
    void back();

    // The request of the form's values and logo: the failure's text, or none when it went.
    static QCoro::Task<std::optional<QString>> send(std::shared_ptr<SchoolApiService> api, Form form, std::optional<FormFile> logo);
    void showSubmitted();

    std::shared_ptr<SchoolApiService> m_api; // the session holder's
    QStackedWidget *m_pages;
    FormBuilder *m_form = nullptr;
    BusyButton *m_submit = nullptr;
    bool m_submitted = false;
};

} // namespace qb
