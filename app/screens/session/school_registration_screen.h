#pragma once
// The request of a school that is not yet on the platform: the school's name, city and
// optional logo, and the account of its first administrator, sent as one multipart form
// without any token. After a successful send a confirmation page with the support contact
// replaces the form.

#include "core/json.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace qb {

class BusyButton;
class ErrorBox;
class SchoolApiService;
class SecretToggle;

class RegisterSchoolScreen : public QWidget
{
    Q_OBJECT
public:
    explicit RegisterSchoolScreen(QWidget *parent = nullptr);
    ~RegisterSchoolScreen() override;

    // The support line in its three forms.
    struct SupportContact
    {
        QString display;       // shown on the confirmation page
        QString national;      // ten digits, dialled by "Call Now"
        QString international; // country code and number, digits only, for the chat
    };
    static SupportContact supportContact();
    static QString chatMessage();

    // The form's values as typed.
    struct Form
    {
        QString schoolName, city, adminName, email, phone, password, confirmation;
    };
    // The first failing message of each row, keyed by the row's field name ("email", ...);
    // rows that pass are absent.
    static QHash<QString, QString> validate(const Form &form);

    bool isSubmitted() const { return m_submitted; }

protected:
    bool event(QEvent *event) override;

private:
    QWidget *buildForm();
    QWidget *buildSuccess();
    QLineEdit *addInput(QWidget *card, QVBoxLayout *layout, const QString &key, const QString &caption, const QString &hint,
                        const QString &icon);
    Form formValues() const;
    void showProblems(const QHash<QString, QString> &problems);
    void setSubmitting(bool submitting);
    void updateLogoRow();
    void back();

    QCoro::Task<> pickLogo();
    void submit();
    QCoro::Task<> send();
    QCoro::Task<> contact(QString method, QVariantMap arguments);

    std::unique_ptr<SchoolApiService> m_api;
    QStackedWidget *m_pages;
    QHash<QString, QLineEdit *> m_inputs;
    QHash<QString, QLabel *> m_problems;
    SecretToggle *m_passwordToggle = nullptr;
    SecretToggle *m_confirmationToggle = nullptr;
    QPushButton *m_logoRow = nullptr;
    QToolButton *m_logoClear = nullptr;
    ErrorBox *m_error = nullptr;
    BusyButton *m_submit = nullptr;
    std::optional<QString> m_logoName;
    std::optional<QString> m_logoPath;
    bool m_submitting = false;
    bool m_submitted = false;
};

} // namespace qb
