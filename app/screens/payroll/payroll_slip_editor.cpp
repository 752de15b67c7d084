/*
 * Edits the pay inputs of one salary slip: two number fields and two lists of entries, one for
 * allowances and one for deductions. The constructor copies the starting values out of the slip,
 * so later changes stay in the editor's own fields and lists until save() hands a snapshot of them
 * to the owner's handler. The two entry lists are the state behind the rows: adding or deleting
 * changes a list first, then drawEntries() rebuilds the rows from it. A locked slip goes through
 * the same layout, but with disabled fields and without the buttons that add, delete or save.
 */
#include "screens/payroll/payroll_slip_editor.h"

#include "core/app_theme.h"
#include "core/async.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "core/overlay.h"
#include "widgets/field_checks.h"
#include "widgets/form_fields.h"
#include "widgets/save_routine.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

// The input method hint merely suggests a numeric on-screen keyboard. It does not validate or
// filter, so other text can still be typed and is passed on as it stands.
QLineEdit *numberField(QWidget *parent, const QString &name, const QString &text)
{
    auto *field = new QLineEdit(text, parent);
    field->setObjectName(name);
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return field;
}

// Returns the new column so that the caller can put rows and a button below the heading. Adding it
// to the row hands over its ownership, and the equal stretch of 1 gives both columns the same
// share of the width.
QVBoxLayout *entryColumn(QHBoxLayout *row, QWidget *parent, const QString &heading, const QString &name)
{
    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    auto *title = new QLabel(heading, parent);
    title->setObjectName(name);
    setTextStyle(title, Type::bodyStrong);
    column->addWidget(title);
    row->addLayout(column, 1);
    return column;
}

} // namespace

SlipEditor::SlipEditor(const Json &slip, bool isLocked, SaveHandler onSave, QWidget *parent)
    : QWidget(parent), m_locked(isLocked), m_onSave(std::move(onSave))
{
    setObjectName(QStringLiteral("slipEditor"));
    const payroll::SlipInputs start = payroll::slipInputs(slip);
    m_allowances = start.allowances;
    m_deductions = start.deductions;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *fields = new QHBoxLayout;
    fields->setSpacing(12);
    m_basic = numberField(this, QStringLiteral("basicPayField"), start.basicPay);
    m_lwp = numberField(this, QStringLiteral("lwpDaysField"), start.lwpDays);
    for (auto [caption, field] : {std::pair{QStringLiteral("Basic Pay"), m_basic}, std::pair{QStringLiteral("LWP Days"), m_lwp}}) {
        auto *box = new QVBoxLayout;
        box->setSpacing(4);
        addLabelledField(box, this, caption, field);
        field->setEnabled(!m_locked);
        fields->addLayout(box, 1);
    }
    column->addLayout(fields);

    auto *lists = new QHBoxLayout;
    lists->setSpacing(16);
    auto *left = entryColumn(lists, this, QStringLiteral("Allowances"), QStringLiteral("allowancesHeading"));
    m_allowanceRows = new QVBoxLayout;
    m_allowanceRows->setSpacing(4);
    left->addLayout(m_allowanceRows);
    auto *right = entryColumn(lists, this, QStringLiteral("Deductions"), QStringLiteral("deductionsHeading"));
    m_deductionRows = new QVBoxLayout;
    m_deductionRows->setSpacing(4);
    right->addLayout(m_deductionRows);
    if (!m_locked) {
        // One lambda serves both lists: the allowance flag is captured by value and tells
        // addEntry() which list the new entry belongs to.
        auto addButton = [this](const QString &label, const QString &name, bool allowance) {
            auto *button = new QPushButton(label, this);
            button->setObjectName(name);
            setStyleProperty(button, "variant", QStringLiteral("text"));
            setButtonIcon(button, QStringLiteral("plus"), Palette::brand.pick());
            button->setCursor(Qt::PointingHandCursor);
            connect(button, &QPushButton::clicked, this, [this, allowance] { addEntry(allowance); });
            return button;
        };
        left->addWidget(addButton(QStringLiteral("Add Allowance"), QStringLiteral("addAllowanceButton"), true), 0, Qt::AlignLeft);
        right->addWidget(addButton(QStringLiteral("Add Deduction"), QStringLiteral("addDeductionButton"), false), 0, Qt::AlignLeft);
    }
    // The stretch goes in last, below the rows and the add button. With three allowances and one
    // deduction, the shorter column then stays packed at the top instead of spreading out.
    left->addStretch(1);
    right->addStretch(1);
    column->addLayout(lists);

    if (!m_locked) {
        m_save = new BusyButton(QStringLiteral("Save Changes"), this);
        m_save->setObjectName(QStringLiteral("saveSlipButton"));
        m_save->setMaximumWidth(220);
        connect(m_save, &QPushButton::clicked, this, &SlipEditor::save);
        column->addWidget(m_save, 0, Qt::AlignRight);
        // The owner's save names its own failures; the routine holds the button and the
        // dialog around the editor while it runs.
        m_saving = new SaveRoutine(this);
        m_saving->setButton(m_save);
        // Told by the owner already: the routine shows nothing more, and gives the keyboard back.
        m_saving->setFailureText([](std::exception_ptr) { return QString(); });
    }
    // Has to come after both row layouts exist and both lists are filled, since it reads all four.
    drawEntries();
}

// Number fields are read as raw text at the moment of the call and the lists are copied, so the
// result does not follow later edits.
payroll::SlipInputs SlipEditor::inputs() const
{
    return payroll::SlipInputs{.basicPay = m_basic->text(), .lwpDays = m_lwp->text(), .allowances = m_allowances,
                               .deductions = m_deductions};
}

// Rebuilds the rows of both lists from scratch, even when one entry changed, because each delete
// button remembers the position of its entry. Call it after any change to m_allowances or
// m_deductions.
void SlipEditor::drawEntries()
{
    for (auto [rows, list, allowance] : {std::tuple{m_allowanceRows, &m_allowances, true},
                                         std::tuple{m_deductionRows, &m_deductions, false}}) {
        // takeAt() gives up the layout item, which must be deleted here, but leaves its widget
        // alive. The widget goes through deleteLater() because this can run inside the click of a
        // delete button sitting in that very row; deleting it at once would destroy the sender
        // during its own signal.
        while (QLayoutItem *item = rows->takeAt(0)) {
            if (QWidget *widget = item->widget())
                widget->deleteLater();
            delete item;
        }
        for (std::size_t i = 0; i < list->size(); ++i) {
            const Json &entry = (*list)[i];
            auto *row = new QWidget(this);
            row->setObjectName(allowance ? QStringLiteral("allowanceRow") : QStringLiteral("deductionRow"));
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(8);
            auto *name = new QLabel(payroll::entryName(entry, allowance), row);
            name->setObjectName(QStringLiteral("entryName"));
            line->addWidget(name, 1);
            auto *amount = new QLabel(payroll::money(json::find(entry, "amount"), QString()), row);
            amount->setObjectName(QStringLiteral("entryAmount"));
            setTextStyle(amount, Type::bodyEmphasis);
            line->addWidget(amount);
            if (!m_locked) {
                auto *remove = new QToolButton(row);
                remove->setObjectName(QStringLiteral("deleteEntryButton"));
                remove->setToolTip(QStringLiteral("Delete"));
                remove->setProperty("plain", true);
                remove->setAutoRaise(true);
                remove->setCursor(Qt::PointingHandCursor);
                remove->setIcon(icons::pixmapByName(QStringLiteral("trash-2"), Palette::error.pick(), 16));
                remove->setIconSize(QSize(16, 16));
                // Captures the address of the member list and an index, not a reference to the
                // entry, which a push_back could invalidate. With entries A, B, C, deleting B
                // erases index 1 and moves C from 2 to 1; the redraw then gives C a button holding
                // 1. An index past the end erases nothing.
                connect(remove, &QToolButton::clicked, this, [this, list, i] {
                    if (i < list->size())
                        list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
                    drawEntries();
                });
                line->addWidget(remove);
            }
            rows->addWidget(row);
        }
    }
}

// Asks for a name and an amount in a modal dialog and appends the result to the chosen list. The
// checks come before the dialog is built, because it has no parent until the overlay takes it.
void SlipEditor::addEntry(bool allowance)
{
    Navigator *nav = Navigator::instance();
    if (m_locked || !nav || !nav->overlay())
        return;
    auto *dialog = new QWidget;
    dialog->setObjectName(QStringLiteral("addEntryDialog"));
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(10);
    auto *title = new QLabel(QStringLiteral("Add Entry"), dialog);
    title->setFont(Type::dialogTitle.font());
    column->addWidget(title);
    auto *name = new QLineEdit(dialog);
    name->setObjectName(QStringLiteral("entryNameField"));
    addLabelledField(column, dialog, QStringLiteral("Name (e.g. HRA, Bonus)"), name);
    auto *amount = new QLineEdit(dialog);
    amount->setObjectName(QStringLiteral("entryAmountField"));
    amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    addLabelledField(column, dialog, QStringLiteral("Amount"), amount);
    auto *message = makeFieldMessage(dialog, QStringLiteral("entryAmountFieldError"));
    column->addWidget(message);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("entryCancel"));
    setStyleProperty(cancel, "variant", QStringLiteral("text"));
    auto *add = new QPushButton(QStringLiteral("Add"), dialog);
    add->setObjectName(QStringLiteral("entryAdd"));
    buttons->addWidget(cancel);
    buttons->addWidget(add);
    column->addLayout(buttons);

    const ModalHandle handle =
        nav->overlay()->openDialog(dialog, ModalOptions{.objectName = QStringLiteral("addEntryScrim"), .maxWidth = 400});
    name->setFocus();
    connect(cancel, &QPushButton::clicked, dialog, [handle] { handle.close(); });
    // The dialog lives in the navigator's overlay, not in the editor, so the editor may be
    // destroyed while it is open. The guarded pointer turns null then.
    QPointer<SlipEditor> self(this);
    auto *checks = new FieldChecks(dialog);
    // The check passes an empty name, so what was typed as the name plays no part in the message
    // shown for the amount.
    checks->add(amount, message, [amount] { return payroll::newEntry(QString(), amount->text()).refusal; });
    connect(add, &QPushButton::clicked, dialog, [self, handle, name, amount, checks, allowance] {
        if (!checks->run())
            return;
        // Built again, now with the real name. Without a body nothing is added and the dialog
        // stays open.
        const payroll::Payload entry = payroll::newEntry(name->text(), amount->text());
        if (!entry.body)
            return;
        // If the editor is gone the entry is dropped, yet the dialog still closes.
        if (self) {
            (allowance ? self->m_allowances : self->m_deductions).push_back(*entry.body);
            self->drawEntries();
        }
        handle.close();
    });
}

// A press is ignored while an earlier save is running, so two saves from this editor do not
// overlap.
void SlipEditor::save()
{
    if (m_locked || !m_saving || m_saving->isRunning() || !m_onSave)
        return;
    launch(runSave(), QStringLiteral("slip save"));
}

QCoro::Task<> SlipEditor::runSave()
{
    // Handler and inputs are captured by value at the press, so edits made during the save are not
    // part of it. Keeping the lambda in a named local holds its captures in the coroutine frame
    // until run() has finished.
    const auto work = [handler = m_onSave, held = inputs()] { return handler(held); };
    co_await m_saving->run(work);
}

} // namespace qb
