/*
 * Lays out the period table form and keeps one name field per period in step with the total. The
 * sheet just collects input: its owner reads the fields and connects the create button through the
 * getters. The total's textChanged drives syncPeriodNameFields(), which the constructor also calls
 * once itself, because the default total is set before that connection exists. The create button
 * sits outside the scroll areas, so it stays in view while the form scrolls.
 */
#include "screens/timetable/timetable_generator_sheet.h"

#include "core/app_theme.h"
#include "core/icons.h"
#include "screens/timetable/timetable_parts.h"
#include "screens/timetable/timetable_rules.h"
#include "widgets/form_fields.h"
#include "widgets/sheet_parts.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr int kNameListHeight = 220;
constexpr int kDefaultPeriods = 8;

} // namespace

TimetableGeneratorSheet::TimetableGeneratorSheet(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("generatorSheet"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 10, 20, 20);
    outer->setSpacing(12);
    addSheetHead(this, QStringLiteral("Create Period Table"), QStringLiteral("generator"));

    // Everything below the head scrolls when the window is low.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_class = new TimetablePickerTile(QStringLiteral("generatorClassField"), QStringLiteral("Class"), QStringLiteral("layers"), content);
    column->addWidget(m_class);
    auto *times = new QHBoxLayout;
    times->setSpacing(12);
    m_start = makeInputField(content, QStringLiteral("generatorStartField"), QStringLiteral("School Start Time"), QStringLiteral("clock"));
    m_start->setText(QStringLiteral("08:00"));
    m_end = makeInputField(content, QStringLiteral("generatorEndField"), QStringLiteral("School End Time"), QStringLiteral("clock"));
    m_end->setText(QStringLiteral("14:00"));
    // The label is read back from the field's placeholder, so the two show the same words.
    for (QLineEdit *field : {m_start, m_end}) {
        auto *labelled = new QVBoxLayout;
        labelled->setSpacing(0);
        addLabelledField(labelled, content, field->placeholderText(), field);
        times->addLayout(labelled);
    }
    column->addLayout(times);
    m_total = makeInputField(content, QStringLiteral("generatorTotalField"), QStringLiteral("Total Periods"), QStringLiteral("hash"));
    m_total->setText(QString::number(kDefaultPeriods));
    // This is a hint for on-screen keyboards and does not stop letters typed on a real one;
    // nameFieldCount() has to make a number of whatever the text holds.
    m_total->setInputMethodHints(Qt::ImhDigitsOnly);
    auto *total = new QVBoxLayout;
    total->setSpacing(0);
    addLabelledField(total, content, m_total->placeholderText(), m_total);
    column->addLayout(total);

    m_nameBox = new QWidget;
    m_nameBox->setObjectName(QStringLiteral("generatorNames"));
    m_nameColumn = new QVBoxLayout(m_nameBox);
    m_nameColumn->setContentsMargins(0, 0, 4, 0);
    m_nameColumn->setSpacing(8);
    // As high as its fields, at most 220; then it scrolls.
    m_nameScroll = makeSheetScroll(m_nameBox);
    m_nameScroll->setObjectName(QStringLiteral("generatorNameList"));
    m_nameScroll->setMaximumHeight(kNameListHeight);
    column->addWidget(m_nameScroll);

    QScrollArea *scroll = makeSheetScroll(content);
    // The stretch gives all spare height to the scrolling form and leaves the button at its own
    // height.
    outer->addWidget(scroll, 1);
    m_create = new BusyButton(QStringLiteral("Create Table"), this);
    m_create->setObjectName(QStringLiteral("generatorCreateButton"));
    m_create->setIcon(icons::pixmapByName(QStringLiteral("grid"), Palette::onFill.pick(), 18));
    m_create->setBusyLabel(QStringLiteral("Creating..."));
    outer->addWidget(m_create);
    connect(m_total, &QLineEdit::textChanged, this, &TimetableGeneratorSheet::syncPeriodNameFields);
    syncPeriodNameFields();
    setFocusProxy(m_start);
}

QStringList TimetableGeneratorSheet::names() const
{
    // A blank field stays in the list as an empty string, so the position still tells the period:
    // the third entry belongs to the third period even when the second is blank.
    QStringList out;
    for (const QLineEdit *field : m_names)
        out << field->text().trimmed();
    return out;
}

void TimetableGeneratorSheet::syncPeriodNameFields()
{
    // Runs on every edit of the total. When the wanted count goes from 8 to 6, the rows for 8 and
    // 7 are deleted in that order; going back to 8 creates them again with their default names,
    // not with what was typed before.
    const int wanted = timetable::nameFieldCount(m_total->text());
    while (m_names.size() < wanted) {
        // Numbers start at 1: with seven fields present the next one is generatorName8 and reads
        // "Period 8".
        const int number = int(m_names.size()) + 1;
        QLineEdit *field = makeInputField(m_nameBox, QStringLiteral("generatorName%1").arg(number),
                                          QStringLiteral("Period %1 Name").arg(number), QStringLiteral("edit-2"));
        field->setText(QStringLiteral("Period %1").arg(number));
        // A field added while the total is disabled starts disabled too, so it matches the rest of
        // the form.
        field->setEnabled(m_total->isEnabled());
        auto *row = new QWidget(m_nameBox);
        auto *labelled = new QVBoxLayout(row);
        labelled->setContentsMargins(0, 0, 0, 0);
        labelled->setSpacing(0);
        // The row must be the field's parent: the removal below finds the row to delete through
        // parentWidget().
        field->setParent(row);
        addLabelledField(labelled, row, field->placeholderText(), field);
        m_nameColumn->addWidget(row);
        m_names << field;
    }
    while (m_names.size() > wanted) {
        // The field leaves the list before its row is deleted. Deleting the row destroys the field
        // and its label with it, so m_names never keeps a dangling pointer.
        QLineEdit *field = m_names.takeLast();
        QWidget *row = field->parentWidget();
        m_nameColumn->removeWidget(row);
        delete row;
    }
    // The height of the list depends on its rows, so the surrounding layout is told to ask for its
    // size again.
    m_nameScroll->updateGeometry();
}

} // namespace qb
