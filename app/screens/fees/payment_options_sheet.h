#pragma once
// The school's payment options as the office keeps them, in a bottom sheet over the fee view:
// one card per option (its QR image or a placeholder, the title, "INACTIVE" for one switched
// off, the UPI id), its preview (the image, else a QR code of its UPI link), and add, edit and
// delete. Adds and edits are multipart requests that may carry a QR image; every change
// reloads the list and the fee view behind it. A form with a save in flight cannot be
// dismissed and keeps what was typed when the save fails.

#include "core/json.h"
#include "core/overlay.h"
#include "screens/fees/payment_option_rules.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace qb {

class RowRoutine;
class SaveRoutine;

class AuthProvider;
class BusyButton;
class LoadingPage;
class SchoolApiService;

class PaymentOptionsSheet : public QWidget
{
    Q_OBJECT
public:
    // Opens the sheet on the main navigator's overlay and completes when it has closed.
    // onChanged runs after every change while owner still exists (the fee view reloads).
    static QCoro::Task<> open(AuthProvider &auth, std::shared_ptr<SchoolApiService> api, QWidget *owner,
                              std::function<void()> onChanged);

    PaymentOptionsSheet(AuthProvider &auth, std::shared_ptr<SchoolApiService> api, QWidget *owner, std::function<void()> onChanged);
    ~PaymentOptionsSheet() override;

    ModalHandle handle() const { return m_handle; }
    LoadingPage *page() const { return m_page; }
    const std::vector<Json> &options() const { return m_options; }
    // The cards in the order of the list.
    QList<QWidget *> cards() const;

    // Reloads the list, then tells the fee view.
    void refresh();
    // Opens the add form (existing: none) or the edit form of an option; completes when the
    // form has closed.
    QCoro::Task<> addOrEditOption(std::optional<Json> existing = std::nullopt);
    void previewQr(const Json &option);
    QCoro::Task<> deleteOption(Json option);

    QSize sizeHint() const override;
    // The sheet's height comes from sizeHint, not from its wrapped texts.
    bool hasHeightForWidth() const override { return false; }

signals:
    // A delete ended (cancelled, failed or done).
    void deleteFinished();

private:
    bool show(std::vector<Json> &options);
    QWidget *buildCard(const Json &option, QWidget *parent);

    AuthProvider *m_auth;
    std::shared_ptr<SchoolApiService> m_api;
    QPointer<QWidget> m_owner;
    std::function<void()> m_onChanged;
    ModalHandle m_handle;
    std::vector<Json> m_options;
    RowRoutine *m_deleting = nullptr; // the options being deleted

    LoadingPage *m_page = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_cards = nullptr;
};

// The add or edit form of a payment option.
class PaymentOptionForm : public QWidget
{
    Q_OBJECT
public:
    PaymentOptionForm(AuthProvider &auth, std::shared_ptr<SchoolApiService> api, PaymentOptionsSheet *sheet, fees::OptionForm form);

    ModalHandle handle() const { return m_handle; }
    const fees::OptionForm &form() const { return m_form; }
    bool isSaving() const;

    QCoro::Task<> pickImage();
    QCoro::Task<> save();

    QSize sizeHint() const override;

signals:
    // A save ended (refused, failed or done).
    void saveFinished();

private:
    friend class PaymentOptionsSheet;
    void showForm();

    AuthProvider *m_auth;
    std::shared_ptr<SchoolApiService> m_api;
    QPointer<PaymentOptionsSheet> m_sheet;
    fees::OptionForm m_form;
    SaveRoutine *m_saving = nullptr;
    ModalHandle m_handle;

    QLineEdit *m_title = nullptr;
    QLineEdit *m_upi = nullptr;
    QWidget *m_current = nullptr;
    QPushButton *m_image = nullptr;
    QCheckBox *m_active = nullptr;
    QPushButton *m_cancel = nullptr;
    BusyButton *m_save = nullptr;
};

} // namespace qb
