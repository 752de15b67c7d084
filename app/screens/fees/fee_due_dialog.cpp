#include "screens/fees/fee_due_dialog.h"

#include "core/async.h"
#include "core/dialogs.h"
#include "core/navigator.h"
#include "screens/fees/fee_dialog_parts.h"
#include "screens/fees/fee_rules.h"
#include "screens/fees/student_fee_detail_rules.h"
#include "services/api_errors.h"
#include "services/school_api_paths.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr int kDialogWidth = 420;

QLineEdit *makeLine(QWidget *parent, const QString &objectName, const QString &text)
{
    auto *field = new QLineEdit(text, parent);
    field->setObjectName(objectName);
    field->setMinimumHeight(fees::kFieldHeight);
    return field;
}

} // namespace

FeeDueDialog::FeeDueDialog(FeeDueInputs inputs, QWidget *parent) : QWidget(parent), m_in(std::move(inputs))
{
    setObjectName(QStringLiteral("feeDueDialog"));
    const bool edit = isEdit();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 16);
    outer->setSpacing(14);
    const QString title = !edit ? QStringLiteral("Add Fee Due") : m_in.eventFee ? QStringLiteral("Edit Event Fee") : QStringLiteral("Edit Fee Due");
    fees::addDialogTitle(outer, this, title, QString(), QStringLiteral("feeDue"));

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_name = makeLine(body, QStringLiteral("feeDueNameField"), m_in.name);
    column->addLayout(fees::captioned(body, edit ? QStringLiteral("Fee name") : QStringLiteral("Fee title"), m_name));
    m_amount = makeLine(body, QStringLiteral("feeDueAmountField"), m_in.amountText);
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    column->addLayout(fees::captioned(body, QStringLiteral("Amount"), m_amount));
    m_date = new fees::DateRow(m_in.dueDate, QStringLiteral("feeDueDateRow"), body);
    connect(m_date, &QPushButton::clicked, this, [this] {
        if (!m_saving)
            launch(pickDate(), QStringLiteral("due date"));
    });
    column->addLayout(fees::captioned(body, QStringLiteral("Due date"), m_date));
    column->addStretch(1);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("feeDueScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(body);
    scroll->viewport()->setAutoFillBackground(false);
    body->setAutoFillBackground(false);
    scroll->setMinimumHeight(body->sizeHint().height());
    outer->addWidget(scroll, 1);

    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("feeDueCancel"));
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (!m_saving)
            m_handle.close();
    });
    m_save = new fees::DialogActionButton(edit ? QStringLiteral("Save changes") : QStringLiteral("Save"), QString(), QColor(), this);
    m_save->setObjectName(QStringLiteral("feeDueSave"));
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (!m_saving)
            launch(save(), QStringLiteral("fee due"));
    });
    outer->addLayout(fees::actionRow(m_cancel, m_save));
    setMinimumWidth(kDialogWidth);
}

FeeDueDialog::~FeeDueDialog() = default;

FeeDueDialog *FeeDueDialog::open(FeeDueInputs inputs)
{
    Navigator *nav = Navigator::instance();
    if (!nav || !nav->overlay())
        return nullptr;
    auto *dialog = new FeeDueDialog(std::move(inputs));
    dialog->m_handle = nav->overlay()->openDialog(
        dialog, ModalOptions{.dismissible = true, .objectName = QStringLiteral("feeDueScrim"), .maxWidth = kDialogWidth});
    dialog->m_name->setFocus();
    return dialog;
}

QDate FeeDueDialog::dueDate() const
{
    return m_date->date();
}

void FeeDueDialog::setSaving(bool saving)
{
    m_saving = saving;
    m_save->setBusy(saving);
    m_cancel->setEnabled(!saving);
    m_date->setEnabled(!saving);
    m_handle.setDismissible(!saving);
}

QCoro::Task<> FeeDueDialog::pickDate()
{
    auto alive = guard(this);
    const std::optional<QDate> picked =
        co_await Dialogs::pickDate(QStringLiteral("Due date"), fees::pickerStart(m_date->date(), fees::pickerFirstDay(), fees::pickerLastDay()),
                                   fees::pickerFirstDay(), fees::pickerLastDay());
    if (!alive || !picked || m_saving)
        co_return;
    m_date->setDate(*picked);
}

QCoro::Task<> FeeDueDialog::save()
{
    if (m_saving)
        co_return;
    const bool edit = isEdit();
    const auto amount = fees::parseFeeAmount(m_amount->text());
    const bool amountValid = amount && amount->value > 0;
    if (edit && (m_name->text().trimmed().isEmpty() || !amountValid)) {
        AppFeedback::showMessage(QStringLiteral("Enter a valid fee name and amount"), true);
        co_return;
    }
    if (!edit && !amountValid) {
        AppFeedback::showMessage(QStringLiteral("Enter a valid amount"), true);
        co_return;
    }
    setSaving(true);
    auto alive = guard(this);
    const std::shared_ptr<SchoolApiService> service = m_in.api;
    const QPointer<QWidget> page = m_in.page;
    const std::function<void()> saved = m_in.onSaved;
    std::exception_ptr failure;
    try {
        if (edit) {
            const QString path = QStringLiteral("/fees/items/") + qb::api::seg(*m_in.itemId);
            co_await service->updateFeatureItem(m_in.token, path, fees::editedDueBody(m_name->text(), *amount, m_date->date()));
        } else {
            co_await service->createFeatureItem(m_in.token, QStringLiteral("/fees/items"),
                                            fees::newDueBody(m_in.studentId.value_or(0), m_name->text(), *amount, m_date->date()));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failure) {
        setSaving(false);
        if (m_handle.isOpen())
            AppFeedback::showMessage((edit ? QStringLiteral("Unable to update fee: ") : QStringLiteral("Unable to add due: "))
                                         + describeException(failure),
                                     true);
        co_return;
    }
    if (!m_handle.isOpen())
        co_return;
    m_handle.close();
    if (!page)
        co_return; // the page it was opened from is gone: nothing to reload, nothing to say
    if (saved)
        saved();
    if (edit)
        AppFeedback::showMessage(QStringLiteral("Fee updated"));
}

} // namespace qb
