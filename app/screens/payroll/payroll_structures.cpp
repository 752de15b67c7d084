/*
 * Builds two stacked dialogs over the payroll screen: a list of salary structures, and an editor
 * for one of them. A card's edit button opens the second dialog with a copy of its structure and
 * the first dialog's handle, so a successful save can close both and refresh the screen. Each
 * static open() puts its dialog on the navigator's overlay and then fills in m_handle, which the
 * handlers read when they run. Export and import run on the screen, and the list dialog mirrors
 * their busy state. The screen is held by QPointer because it may be destroyed while a dialog or
 * request is still alive.
 */
#include "screens/payroll/payroll_structures.h"

#include "core/app_theme.h"
#include "core/async.h"
#include "core/navigator.h"
#include "screens/payroll/payroll_screen.h"
#include "screens/payroll/payroll_slip_editor.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/form_fields.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qb {

namespace {

QString setupHint()
{
    return QStringLiteral("Bulk Update: First click \"Download Excel Data\" to get the template with all staff data. "
                          "Edit the file and then \"Import CSV\" to update salaries at once. (Do not change Staff IDs).");
}

} // namespace

// The cards are built once from the structures passed in and are not rebuilt later, so changed pay
// figures appear when the dialog is opened again.
SalarySetupDialog::SalarySetupDialog(PayrollManagementScreenV2 *screen, const std::vector<Json> &structures) : m_screen(screen)
{
    setObjectName(QStringLiteral("salarySetupDialog"));
    setMinimumWidth(720);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(12);
    auto *title = new QLabel(QStringLiteral("Setup Staff Salaries"), this);
    title->setObjectName(QStringLiteral("salarySetupTitle"));
    title->setFont(Type::dialogTitle.font());
    column->addWidget(title);

    auto *hint = new QLabel(setupHint(), this);
    hint->setObjectName(QStringLiteral("setupHintBox"));
    hint->setWordWrap(true);
    const QColor blue = Palette::brand.pick();
    // Each arg() call fills the lowest numbers still left: the first takes %1 to %3, the next %4
    // and the last %5 and %6. The calls must therefore stay in this order. The object name in the
    // selector keeps the box style off other labels.
    hint->setStyleSheet(QStringLiteral("QLabel#setupHintBox { color: %1; background: %2; border: %3; border-radius: %4px; %5 %6 }")
                            .arg(cssColor(blue), cssColor(withOpacity(blue, 0.08)), cssBorder(withOpacity(blue, 0.3)))
                            .arg(Corner::field)
                            .arg(cssFont(Type::small), cssPadding(Inset::note)));
    column->addWidget(hint);

    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    int index = 0;
    for (const Json &structure : structures) {
        auto *card = makeCard(list, QStringLiteral("structureCard_%1").arg(index++), Corner::field, 12);
        auto *line = new QHBoxLayout;
        // The card's own layout has to be a QVBoxLayout, since the result of the cast is used at
        // once.
        qobject_cast<QVBoxLayout *>(card->layout())->addLayout(line);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = new QLabel(json::textOf(structure, {"staff_name"}, QStringLiteral("Unknown Staff")), card);
        name->setObjectName(QStringLiteral("structureName"));
        setTextStyle(name, Type::rowTitle);
        texts->addWidget(name);
        auto *sub = new QLabel(QStringLiteral("Role: ") + json::textOf(structure, {"role"}, QStringLiteral("Staff")) + QStringLiteral(" | Basic: ")
                                   + payroll::money(json::find(structure, "basic_salary"), QStringLiteral("-"))
                                   + QStringLiteral(" | Net: ") + payroll::money(json::find(structure, "net_salary"), QStringLiteral("-")),
                               card);
        sub->setObjectName(QStringLiteral("structureLine"));
        sub->setProperty("secondary", true);
        texts->addWidget(sub);
        line->addLayout(texts, 1);
        auto *edit = new QPushButton(QStringLiteral("Edit Structure"), card);
        edit->setObjectName(QStringLiteral("editStructureButton"));
        setStyleProperty(edit, "variant", QStringLiteral("outlined"));
        edit->setCursor(Qt::PointingHandCursor);
        // The structure is captured by copy because the vector belongs to the caller and need not
        // outlive the constructor. m_handle is still unset at this point and is read at the press,
        // after open() has stored it.
        connect(edit, &QPushButton::clicked, this, [this, structure] {
            if (m_screen)
                StructureDialog::open(m_screen, structure, m_handle);
        });
        line->addWidget(edit);
        rows->addWidget(card);
    }
    rows->addStretch(1);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("structureScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(list);
    // Measured after the cards are in place. A list 200 high gives a minimum of 204, while one
    // 1000 high is held to 380 and scrolls.
    scroll->setMinimumHeight(std::min(list->sizeHint().height() + 4, 380));
    // This has to follow setWidget(), which turns the background fill of the list on.
    list->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // Both file buttons are BusyButtons, so showBusy() can mark them. The minimum width leaves 48
    // pixels beyond the label's text.
    auto busy = [this, buttons](const QString &label, const QString &name) {
        auto *b = new BusyButton(label, this);
        b->setObjectName(name);
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(label) + 48);
        b->setMaximumHeight(42);
        buttons->addWidget(b);
        return b;
    };
    m_export = busy(QStringLiteral("Download Excel Data"), QStringLiteral("setupExportButton"));
    connect(m_export, &QPushButton::clicked, this, [this] {
        if (m_screen)
            launch(m_screen->exportStructures(m_handle), QStringLiteral("structures export"));
    });
    m_import = busy(QStringLiteral("Import CSV/Excel"), QStringLiteral("setupImportButton"));
    connect(m_import, &QPushButton::clicked, this, [this] {
        if (m_screen)
            launch(m_screen->importStructures(m_handle), QStringLiteral("structures import"));
    });
    buttons->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("setupCloseButton"));
    setStyleProperty(close, "variant", QStringLiteral("text"));
    connect(close, &QPushButton::clicked, this, [this] { m_handle.close(); });
    buttons->addWidget(close);
    column->addLayout(buttons);

    // The signal reports later changes; the direct call after it covers an export or import that
    // was already running when the dialog opened.
    connect(screen, &PayrollManagementScreenV2::redrawn, this, &SalarySetupDialog::showBusy);
    showBusy();
}

// Copies the state of the two named jobs from the screen to the buttons. Once the screen is gone
// the buttons keep their last state.
void SalarySetupDialog::showBusy()
{
    if (!m_screen)
        return;
    m_export->setBusy(m_screen->isBusy(QStringLiteral("exportStructures")));
    m_import->setBusy(m_screen->isBusy(QStringLiteral("importStructures")));
}

// Returns null when there is no navigator or overlay, and checks this before creating the dialog
// so that no ownerless widget is left behind.
QPointer<SalarySetupDialog> SalarySetupDialog::open(PayrollManagementScreenV2 *screen, const std::vector<Json> &structures)
{
    Navigator *nav = Navigator::instance();
    if (!nav || !nav->overlay())
        return nullptr;
    auto *dialog = new SalarySetupDialog(screen, structures);
    // The handle comes from openDialog(), which needs the finished widget, so the constructor
    // cannot have it.
    dialog->m_handle =
        nav->overlay()->openDialog(dialog, ModalOptions{.objectName = QStringLiteral("salarySetupScrim"), .maxWidth = 800});
    return dialog;
}

StructureDialog::StructureDialog(PayrollManagementScreenV2 *screen, Json structure, ModalHandle setup)
{
    setObjectName(QStringLiteral("structureDialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(12);
    auto *title = new QLabel(QStringLiteral("Edit Salary Structure: ") + json::textOf(structure, {"staff_name"}, QStringLiteral("Unknown Staff")),
                             this);
    title->setObjectName(QStringLiteral("structureDialogTitle"));
    title->setFont(Type::dialogTitle.font());
    column->addWidget(title);
    QPointer<PayrollManagementScreenV2> guarded(screen);
    // The structure is turned into slip form for the editor, unlocked. The handler passes copies
    // of all that the save needs and reads m_handle when the save starts, by which time open() has
    // set it.
    auto *editor = new SlipEditor(payroll::structureSlip(structure), false,
                                  [this, guarded, structure, setup](payroll::SlipInputs inputs) {
                                      return save(guarded, structure, m_handle, setup, std::move(inputs));
                                  },
                                  this);
    column->addWidget(editor);
}

QPointer<StructureDialog> StructureDialog::open(PayrollManagementScreenV2 *screen, Json structure, ModalHandle setup)
{
    Navigator *nav = Navigator::instance();
    if (!nav || !nav->overlay())
        return nullptr;
    auto *dialog = new StructureDialog(screen, std::move(structure), setup);
    dialog->m_handle =
        nav->overlay()->openDialog(dialog, ModalOptions{.objectName = QStringLiteral("structureDialogScrim"), .maxWidth = 600});
    return dialog;
}

// Static and with parameters by value, so the coroutine owns its data and touches no dialog member
// after the wait. A refused payload ends it before any request is sent, with both dialogs still
// open.
QCoro::Task<> StructureDialog::save(QPointer<PayrollManagementScreenV2> screen, Json structure, ModalHandle own, ModalHandle setup,
                                    payroll::SlipInputs inputs)
{
    if (!screen)
        co_return;
    const payroll::Payload payload = payroll::structurePayload(structure, inputs);
    if (!payload.body) {
        AppFeedback::showMessage(payload.refusal, MessageKind::refusal);
        co_return;
    }
    // Taken before the wait, so the request does not depend on the screen staying alive.
    std::shared_ptr<SchoolApiService> api = screen->api();
    const QString key = screen->token();
    // A save in flight keeps both dialogs open.
    own.setDismissible(false);
    setup.setDismissible(false);
    // The failure's text is carried out of the catch block so that success and failure both pass
    // through the lines that make the dialogs dismissible again.
    std::optional<QString> failure;
    try {
        co_await api->updatePayrollStructure(key, *payload.body);
    } catch (...) {
        failure = payrollFailureText(std::current_exception());
    }
    own.setDismissible(true);
    setup.setDismissible(true);
    // The screen may have been destroyed during the wait. In that case nothing is reported and
    // neither dialog is closed from here.
    if (!screen)
        co_return;
    // After a failure both dialogs stay open, so the entered values can be sent again.
    if (failure) {
        AppFeedback::showMessage(QStringLiteral("Error: ") + *failure, MessageKind::failure);
        co_return;
    }
    AppFeedback::showMessage(QStringLiteral("Structure saved"), MessageKind::success);
    // The editor closes before the setup dialog beneath it, and the screen then loads the saved
    // figures.
    own.close();
    setup.close();
    screen->refresh();
}

} // namespace qb
