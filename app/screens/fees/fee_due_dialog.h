#pragma once
// The dialogs of a student's fee dues: "Add Fee Due" (a title, an amount and a due date, sent
// to POST "/fees/items") and "Edit Fee Due" / "Edit Event Fee" (the name, amount and date of
// one item, sent to PUT "/fees/items/<id>"). Amounts are read as the fee screens read money
// ("Rs 1,500" is 1500). While a save runs, "Cancel", the save button and the date row are
// disabled and the dialog cannot be dismissed; a failure keeps the dialog with its toast.

#include "core/json.h"
#include "core/overlay.h"

#include <qcoro/qcorotask.h>

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QPushButton;

namespace qb {

class SchoolApiService;

namespace fees {
class DateRow;
class DialogActionButton;
} // namespace fees

struct FeeDueInputs
{
    std::shared_ptr<SchoolApiService> api;
    QString token;
    std::optional<qint64> studentId; // a new due: the student it is added to
    std::optional<qint64> itemId;    // an edit: the item changed
    bool eventFee = false;           // an edit of a class event fee
    QString name;
    QString amountText;
    QDate dueDate;
    QPointer<QWidget> page;          // nothing follows a save once it is gone
    std::function<void()> onSaved;   // reloads the page
};

class FeeDueDialog : public QWidget
{
    Q_OBJECT
public:
    explicit FeeDueDialog(FeeDueInputs inputs, QWidget *parent = nullptr);
    ~FeeDueDialog() override;

    // Opens the dialog on the main navigator's overlay; nullptr when there is none.
    static FeeDueDialog *open(FeeDueInputs inputs);

    ModalHandle handle() const { return m_handle; }
    bool isEdit() const { return m_in.itemId.has_value(); }
    bool isSaving() const { return m_saving; }
    QDate dueDate() const;

private:
    void setSaving(bool saving);
    QCoro::Task<> pickDate();
    QCoro::Task<> save();

    FeeDueInputs m_in;
    bool m_saving = false;
    ModalHandle m_handle;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_amount = nullptr;
    fees::DateRow *m_date = nullptr;
    QPushButton *m_cancel = nullptr;
    fees::DialogActionButton *m_save = nullptr;
};

} // namespace qb
