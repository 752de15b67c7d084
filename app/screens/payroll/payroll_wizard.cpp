/*
 * Lets the user pick a month and a set of staff, sends them as a new payroll batch and shows the
 * created batch on the payroll screen. m_month and m_selection hold the state: the month field
 * writes the first, while the checkboxes and the two selection buttons change the second and then
 * redraw the ticks from it. open() places the wizard on the overlay and stores its handle, which
 * Cancel and generate() use to close it. generate() works from local copies after its wait,
 * because the wizard or the screen may be gone by then.
 */
#include "screens/payroll/payroll_wizard.h"

#include "core/app_theme.h"
#include "core/async.h"
#include "core/navigator.h"
#include "platform/platform.h"
#include "screens/payroll/payroll_rules.h"
#include "screens/payroll/payroll_screen.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/form_fields.h"
#include "widgets/save_routine.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qb {

PayrollWizard::PayrollWizard(PayrollManagementScreenV2 *screen, std::vector<Json> structures)
    : m_screen(screen), m_structures(std::move(structures))
{
    setObjectName(QStringLiteral("payrollWizard"));
    // Local time matters here: around the turn of a month UTC can still be in, or already be in,
    // the neighbouring month.
    m_month = platform::clock().now().toLocalTime().toString(QStringLiteral("yyyy-MM"));
    // Everyone with a structure starts out selected; the boxes get their ticks from
    // showSelection() at the end of the constructor.
    m_selection = payroll::allStaffIds(m_structures);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(12);
    auto *title = new QLabel(QStringLiteral("Create Payroll Batch"), this);
    title->setObjectName(QStringLiteral("wizardTitle"));
    title->setFont(Type::dialogTitle.font());
    column->addWidget(title);

    m_monthField = new QLineEdit(m_month, this);
    m_monthField->setObjectName(QStringLiteral("salaryMonthField"));
    addLabelledField(column, this, QStringLiteral("Salary Month (YYYY-MM)"), m_monthField);
    // The text is stored as typed, without a check here. batchPayload() may refuse it when the
    // draft is generated.
    connect(m_monthField, &QLineEdit::textChanged, this, [this](const QString &text) { m_month = text; });

    auto *staffLine = new QHBoxLayout;
    auto *staffTitle = new QLabel(QStringLiteral("Select Staff"), this);
    setTextStyle(staffTitle, Type::bodyStrong);
    staffLine->addWidget(staffTitle, 1);
    if (!m_structures.empty()) {
        auto *all = new QPushButton(QStringLiteral("Select All"), this);
        all->setObjectName(QStringLiteral("wizardSelectAll"));
        setStyleProperty(all, "variant", QStringLiteral("text"));
        connect(all, &QPushButton::clicked, this, [this] {
            m_selection = payroll::allStaffIds(m_structures);
            showSelection();
        });
        auto *clear = new QPushButton(QStringLiteral("Clear"), this);
        clear->setObjectName(QStringLiteral("wizardClear"));
        setStyleProperty(clear, "variant", QStringLiteral("text"));
        connect(clear, &QPushButton::clicked, this, [this] {
            m_selection.clear();
            showSelection();
        });
        staffLine->addWidget(all);
        staffLine->addWidget(clear);
    }
    column->addLayout(staffLine);

    // The height is fixed, so the wizard keeps its size with no staff as well as with a long list,
    // which scrolls.
    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("wizardStaffBox"));
    box->setFixedHeight(300);
    box->setProperty("card", true);
    auto *boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(1, 1, 1, 1);
    if (m_structures.empty()) {
        auto *none = new QLabel(QStringLiteral("No staff found"), box);
        none->setObjectName(QStringLiteral("wizardNoStaff"));
        none->setProperty("secondary", true);
        none->setAlignment(Qt::AlignCenter);
        boxColumn->addWidget(none);
    } else {
        auto *scroll = new QScrollArea(box);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        auto *list = new QWidget;
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(12, 8, 12, 8);
        rows->setSpacing(8);
        for (const Json &structure : m_structures) {
            const QString id = json::text(json::find(structure, "staff_id"));
            const Json *name = json::find(structure, "staff_name");
            auto *row = new QWidget(list);
            auto *line = new QVBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(0);
            auto *check = new QCheckBox(json::isNone(name) ? QStringLiteral("Unknown") : json::text(name), row);
            check->setObjectName(QStringLiteral("staffCheck_") + id);
            // showSelection() reads the id back from this property to decide whether the box is
            // ticked.
            check->setProperty("staffId", id);
            line->addWidget(check);
            auto *role = new QLabel(json::text(json::find(structure, "role")), row);
            role->setProperty("secondary", true);
            role->setContentsMargins(26, 0, 0, 0);
            line->addWidget(role);
            // Uses clicked, which a user's press sends and setChecked() does not. The setChecked()
            // calls in showSelection() therefore do not come back here.
            connect(check, &QCheckBox::clicked, this, [this, id](bool ticked) {
                m_selection = payroll::toggled(m_selection, id, ticked);
                showSelection();
            });
            rows->addWidget(row);
            m_boxes << check;
        }
        rows->addStretch(1);
        scroll->setWidget(list);
        boxColumn->addWidget(scroll);
    }
    column->addWidget(box);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("wizardCancel"));
    setStyleProperty(cancel, "variant", QStringLiteral("text"));
    connect(cancel, &QPushButton::clicked, this, [this] { m_handle.close(); });
    m_generate = new BusyButton(QStringLiteral("Generate Draft"), this);
    m_generate->setObjectName(QStringLiteral("generateDraftButton"));
    m_generate->setMaximumWidth(200);
    // m_sending is created further down, before any press can arrive. The check ignores a press
    // while a batch is still being sent.
    connect(m_generate, &QPushButton::clicked, this, [this] {
        if (!m_sending->isRunning())
            launch(generate(), QStringLiteral("payroll generate"));
    });
    buttons->addWidget(cancel);
    buttons->addWidget(m_generate);
    column->addLayout(buttons);
    // Set up last because it takes both buttons: Cancel to lock and Generate Draft as its own.
    m_sending = new SaveRoutine(this);
    m_sending->lock(cancel);
    m_sending->setButton(m_generate);
    m_sending->setFailureText(&payrollFailureText);
    showSelection();
}

// Returns null without creating a wizard when there is no overlay to show it on.
QPointer<PayrollWizard> PayrollWizard::open(PayrollManagementScreenV2 *screen, std::vector<Json> structures)
{
    Navigator *nav = Navigator::instance();
    if (!nav || !nav->overlay())
        return nullptr;
    auto *wizard = new PayrollWizard(screen, std::move(structures));
    wizard->m_handle =
        nav->overlay()->openDialog(wizard, ModalOptions{.objectName = QStringLiteral("payrollWizardScrim"), .maxWidth = 400});
    return wizard;
}

// Makes the boxes follow m_selection, which is the one source of truth. Code that changes the
// selection must call this afterwards.
void PayrollWizard::showSelection()
{
    for (QCheckBox *box : std::as_const(m_boxes))
        box->setChecked(m_selection.contains(box->property("staffId").toString()));
}

// Checks the input, sends the batch and hands the reply to the screen. A refused payload shows its
// reason and leaves the wizard open.
QCoro::Task<> PayrollWizard::generate()
{
    QPointer<PayrollManagementScreenV2> screen = m_screen;
    if (!screen)
        co_return;
    const payroll::Payload payload = payroll::batchPayload(m_month, m_selection);
    if (!payload.body) {
        AppFeedback::showMessage(payload.refusal, MessageKind::refusal);
        co_return;
    }
    // Copied, like the screen pointer above, so that closing after the wait needs no member of the
    // wizard.
    const ModalHandle handle = m_handle;
    // The closure owns the service, the token and the body, so the request refers to neither the
    // wizard nor the screen.
    const auto work = [api = screen->api(), key = screen->token(), body = *payload.body] { return api->createPayrollBatch(key, body); };
    // An empty result means no batch came back, and the wizard stays open with its input. The
    // screen is tested again because it may have gone during the wait.
    std::optional<Json> created = co_await m_sending->runFor(work);
    if (!created || !screen)
        co_return;
    handle.close();
    // The id is read in a statement of its own, before the reply is moved. Inside one call the
    // order in which arguments are evaluated is not fixed, so the move could come first.
    const QString id = json::text(json::find(*created, "id"));
    screen->showBatch(id, std::move(*created));
}

} // namespace qb
