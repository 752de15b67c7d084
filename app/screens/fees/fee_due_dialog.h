#pragma once
// The dialogs of a student's fee dues: "Add Fee Due" (a title, an amount and a due date, sent
// to POST "/fees/items") and "Edit Fee Due" / "Edit Event Fee" (the name, amount and date of
// one item, sent to PUT "/fees/items/<id>"). Amounts are read as the fee screens read money
// ("Rs 1,500" is 1500). While a save runs, "Cancel", the save button and the date row are
// disabled and the dialog cannot be dismissed; a failure keeps the dialog with its toast.

#include "screens/fees/fee_dialog_parts.h"

#include <optional>

class QLineEdit;

namespace qb {

struct FeeDueInputs
{
    FeeDialogTarget target;
    std::optional<qint64> studentId; // a new due: the student it is added to
    std::optional<qint64> itemId;    // an edit: the item changed
    bool eventFee = false;           // an edit of a class event fee
    QString name;
    QString amountText;
    QDate dueDate;
};

class FeeDueDialog : public FeeDialog
{
    Q_OBJECT
public:
    explicit FeeDueDialog(FeeDueInputs inputs, QWidget *parent = nullptr);

    // Opens the dialog on the main navigator's overlay; nullptr when there is none.
    static FeeDueDialog *open(FeeDueInputs inputs);

    bool isEdit() const { return m_in.itemId.has_value(); }

private:
    QCoro::Task<> save();

    FeeDueInputs m_in;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_amount = nullptr;
};

} // namespace qb
