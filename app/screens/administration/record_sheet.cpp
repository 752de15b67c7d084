/*
 * Builds the common frame of a one-record form and ties its save button to the routine that tracks
 * the running request. A derived sheet adds its fields to the form first and calls addSaveButton()
 * last, because the button goes to the end of the same column. present() uses the navigator and
 * its overlay unchecked, so canOpen() must have returned true before it.
 */
#include "screens/administration/record_sheet.h"

#include "core/async.h"
#include "core/navigator.h"
#include "widgets/field_checks.h"
#include "widgets/form_fields.h"
#include "widgets/sheet_parts.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

RecordSheet::RecordSheet(const QString &name, const QString &heading)
{
    setObjectName(name);
    setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 10, 24, 24);
    column->setSpacing(10);
    m_close = addSheetHead(this, heading, name);

    // The fields scroll when the window is too low for the whole form.
    m_content = new QWidget;
    m_form = new QVBoxLayout(m_content);
    m_form->setContentsMargins(0, 0, 0, 0);
    m_form->setSpacing(10);
    column->addWidget(makeSheetScroll(m_content), 1);
}

bool RecordSheet::isSaving() const
{
    // The routine exists only after addSaveButton(); until then the sheet counts as not saving.
    return m_saving && m_saving->isRunning();
}

bool RecordSheet::canOpen()
{
    Navigator *nav = Navigator::instance();
    return nav && nav->overlay();
}

void RecordSheet::present(const QString &scrim, QWidget *first)
{
    // The handle is kept because saveAndClose() closes the sheet through it.
    m_handle = Navigator::instance()->overlay()->openSheet(
        this, ModalOptions{.dismissible = true, .objectName = scrim, .maxWidth = 640});
    first->setFocus();
}

void RecordSheet::addSaveButton(const QString &label, const QString &name, const QString &where,
                                std::initializer_list<QWidget *> fields)
{
    m_save = new BusyButton(label, this);
    m_save->setObjectName(name);
    connect(m_save, &QPushButton::clicked, this, [this, where] { launch(save(), where); });
    m_form->addSpacing(6);
    m_form->addWidget(m_save);

    m_saving = new SaveRoutine(this);
    m_saving->lock(fields);
    m_saving->lock(m_close);
    m_saving->setButton(m_save);
}

void RecordSheet::addRequired(QLineEdit *field)
{
    if (!m_required)
        m_required = new FieldChecks(this);
    // No message line: the border alone marks the field, and goes as soon as it is filled.
    m_required->add(field, nullptr, [field] { return field->text().trimmed().isEmpty() ? QStringLiteral("required") : QString(); });
    // Only a field already marked is checked again while typing, so a blank field gets no border
    // before the first save attempt.
    connect(field, &QLineEdit::textChanged, m_required, [this, field](const QString &text) {
        if (field->property("error").toBool() && !text.trimmed().isEmpty())
            m_required->run(false);
    });
}

bool RecordSheet::requiredFilled()
{
    // A sheet that registered no required field passes at once.
    return !m_required || m_required->run();
}

} // namespace qb
