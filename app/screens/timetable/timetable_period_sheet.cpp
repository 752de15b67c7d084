/*
 * Builds the form for one period column as a vertical stack: head, name field, start and end side
 * by side, then the buttons. All the work happens in the constructor, where the mode settles the
 * wording, the icon and whether a delete button exists. Nothing is connected or checked here: the
 * owner reads the fields and wires the buttons through the accessors.
 */
#include "screens/timetable/timetable_period_sheet.h"

#include "core/app_theme.h"
#include "core/icons.h"
#include "widgets/form_fields.h"
#include "widgets/sheet_parts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace qb {

TimetablePeriodSheet::TimetablePeriodSheet(Mode mode, const QString &name, const QString &start, const QString &end,
                                           QWidget *parent)
    : QFrame(parent), m_mode(mode)
{
    setObjectName(QStringLiteral("periodSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 10, 20, 20);
    column->setSpacing(14);
    addSheetHead(this, mode == Mode::add ? QStringLiteral("Add Column") : QStringLiteral("Edit Period"), QStringLiteral("period"));
    m_name = makeInputField(this, QStringLiteral("periodNameField"), QStringLiteral("Period Name"), QStringLiteral("edit-2"));
    m_name->setText(name);
    auto *nameColumn = new QVBoxLayout;
    nameColumn->setSpacing(0);
    // The caption is taken from the placeholder, so the two texts can't drift apart.
    addLabelledField(nameColumn, this, m_name->placeholderText(), m_name);
    column->addLayout(nameColumn);
    auto *times = new QHBoxLayout;
    times->setSpacing(12);
    m_start = makeInputField(this, QStringLiteral("periodStartField"), QStringLiteral("Start"), QStringLiteral("clock"));
    m_start->setText(start);
    m_end = makeInputField(this, QStringLiteral("periodEndField"), QStringLiteral("End"), QStringLiteral("clock"));
    m_end->setText(end);
    for (QLineEdit *field : {m_start, m_end}) {
        auto *labelled = new QVBoxLayout;
        labelled->setSpacing(0);
        addLabelledField(labelled, this, field->placeholderText(), field);
        times->addLayout(labelled);
    }
    column->addLayout(times);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    // On the add sheet m_delete keeps its nullptr default, so a caller must know the mode before
    // it connects or locks that button.
    if (mode == Mode::edit) {
        m_delete = new QPushButton(icons::pixmapByName(QStringLiteral("trash-2"), Palette::error.pick(), 18), QStringLiteral("Delete"), this);
        m_delete->setObjectName(QStringLiteral("periodDeleteButton"));
        setStyleProperty(m_delete, "variant", QStringLiteral("outlinedDanger"));
        m_delete->setMinimumHeight(50);
        buttons->addWidget(m_delete, 1);
    }
    m_save = new BusyButton(mode == Mode::add ? QStringLiteral("Add Column") : QStringLiteral("Save"), this);
    m_save->setObjectName(QStringLiteral("periodSaveButton"));
    m_save->setIcon(icons::pixmapByName(mode == Mode::add ? QStringLiteral("plus") : QStringLiteral("save"), Palette::onFill.pick(), 18));
    m_save->setBusyLabel(mode == Mode::add ? QStringLiteral("Adding...") : QStringLiteral("Saving..."));
    // Both buttons have stretch 1: they share the row evenly on the edit sheet, and this one fills
    // it on the add sheet.
    buttons->addWidget(m_save, 1);
    column->addLayout(buttons);
    // Focus given to the sheet as a whole lands in the name field.
    setFocusProxy(m_name);
}

} // namespace qb
