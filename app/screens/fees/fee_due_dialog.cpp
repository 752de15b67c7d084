/*
 * Builds one form for adding a fee due or editing a fee item, and turns what was typed into a
 * request. The constructor fills the fields from the inputs, and whether an item id was given
 * decides the titles, the checks and the request. A press of the main action reaches save(), which
 * refuses bad input before anything is sent, then hands a request closure and its messages to
 * submit() of the base dialog, which owns the saving state and the closing.
 */
#include "screens/fees/fee_due_dialog.h"

#include "screens/fees/fee_rules.h"
#include "screens/fees/student_fee_detail_rules.h"
#include "services/school_api_paths.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/field_checks.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr int kDialogWidth = 420;

} // namespace

// The base is initialised first and gets a copy of the target; only then are the inputs moved into
// m_in. The body must read m_in, as the parameter is moved-from by then.
FeeDueDialog::FeeDueDialog(FeeDueInputs inputs, QWidget *parent) : FeeDialog(inputs.target, parent), m_in(std::move(inputs))
{
    setObjectName(QStringLiteral("feeDueDialog"));
    const bool edit = isEdit();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 16);
    outer->setSpacing(14);
    const QString title = !edit ? QStringLiteral("Add Fee Due") : m_in.eventFee ? QStringLiteral("Edit Event Fee") : QStringLiteral("Edit Fee Due");
    addDialogTitle(outer, this, title, QString(), QStringLiteral("feeDue"));

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_name = makeDialogField(body, QStringLiteral("feeDueNameField"), m_in.name);
    column->addLayout(captioned(body, edit ? QStringLiteral("Fee name") : QStringLiteral("Fee title"), m_name));
    m_amount = makeDialogField(body, QStringLiteral("feeDueAmountField"), m_in.amountText);
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    column->addLayout(captioned(body, QStringLiteral("Amount"), m_amount));
    QPushButton *due = makeDateRow(m_in.dueDate, QStringLiteral("feeDueDateRow"), QStringLiteral("Due date"), body);
    column->addLayout(captioned(body, QStringLiteral("Due date"), due));
    column->addStretch(1);

    QScrollArea *scroll = makeInnerScroll(QStringLiteral("feeDueScroll"), body, this);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Measured once, so it must come after all rows are in the column; a row added later would not
    // count towards this height.
    scroll->setMinimumHeight(body->sizeHint().height());
    outer->addWidget(scroll, 1);
    addActions(outer, QStringLiteral("feeDueCancel"), QStringLiteral("feeDueSave"), edit ? QStringLiteral("Save changes") : QStringLiteral("Save"),
               QString(), QColor(), [this] { return save(); });
    setMinimumWidth(kDialogWidth);
}

FeeDueDialog *FeeDueDialog::open(FeeDueInputs inputs)
{
    auto *dialog = new FeeDueDialog(std::move(inputs));
    // On false the dialog is already deleted, so the pointer must not be touched again.
    if (!dialog->openOnOverlay(QStringLiteral("feeDueScrim"), kDialogWidth))
        return nullptr;
    dialog->m_name->setFocus();
    return dialog;
}

QCoro::Task<> FeeDueDialog::save()
{
    const bool edit = isEdit();
    const auto amount = fees::parseFeeAmount(m_amount->text());
    // Text that does not parse and a plain "0" are both refused here; "Rs 1,500" passes as 1500.
    const bool amountValid = amount && amount->value > 0;
    // An edit needs both a name and an amount. When both are wrong, the name field is the one
    // marked.
    if (edit && (m_name->text().trimmed().isEmpty() || !amountValid)) {
        AppFeedback::showMessage(QStringLiteral("Enter a valid fee name and amount"), MessageKind::refusal);
        showRefusedField(m_name->text().trimmed().isEmpty() ? m_name : m_amount);
        co_return;
    }
    // A new due is checked for its amount only; an empty title goes into the body as it is.
    if (!edit && !amountValid) {
        AppFeedback::showMessage(QStringLiteral("Enter a valid amount"), MessageKind::refusal);
        showRefusedField(m_amount);
        co_return;
    }
    // Named, not temporaries of the co_await: the compiler must not destroy them twice.
    const std::shared_ptr<SchoolApiService> service = target().api;
    const QString token = target().token;
    std::function<QCoro::Task<Json>()> request;
    QString failurePrefix;
    QString success;
    if (edit) {
        // The id can be dereferenced because edit is true only when itemId holds a value.
        const QString path = QStringLiteral("/fees/items/") + qb::api::seg(*m_in.itemId);
        const Json body = fees::editedDueBody(m_name->text(), *amount, date());
        // The closure holds its own copies, so what it sends was fixed at the press and does not
        // depend on the fields afterwards.
        request = [service, token, path, body] { return service->updateFeatureItem(token, path, body); };
        failurePrefix = QStringLiteral("Unable to update fee: ");
        success = QStringLiteral("Fee updated");
    } else {
        const Json body = fees::newDueBody(m_in.studentId.value_or(0), m_name->text(), *amount, date());
        request = [service, token, body] { return service->createFeatureItem(token, QStringLiteral("/fees/items"), body); };
        // success stays empty here, so submit() closes and reloads without a message.
        failurePrefix = QStringLiteral("Unable to add due: ");
    }
    co_await submit(std::move(request), std::move(failurePrefix), std::move(success));
}

} // namespace qb
