/*
 * Builds the mark-entry section as two cooperating widgets: a row editor holding three text fields
 * with a live grade, and a section that owns a list of such rows under a totals bar. A user's edit
 * runs from a field to the row, which updates its own grade, and then to the section, which
 * recomputes the totals and announces the change. The texts in the fields are the only store of
 * the marks, so rows() and refresh() read them back each time. Validation is a separate pass that
 * runs only when validate() is called and does not affect the totals.
 */
#include "screens/documents/certificate_mark_rows.h"

#include "core/app_theme.h"
#include "core/icons.h"
#include "screens/documents/certificate_marks.h"
#include "widgets/field_checks.h"
#include "widgets/form_fields.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

// A real number as the marks are typed: sign, digits, a point, an exponent.
bool readsAsNumber(const QString &text)
{
    // Digits are needed on at least one side of the point, so "5.", ".5" and "1e3" pass while "."
    // and "1,000" do not. The static keeps one compiled pattern for later calls.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    return number.match(text).hasMatch();
}

// Returns an empty string when the text is acceptable, else the message to show. Trimming comes
// first, so "   " is "Required", "12a" is "Invalid" and " 9.5 " passes.
QString numberProblem(const QString &typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return QStringLiteral("Required");
    return readsAsNumber(text) ? QString() : QStringLiteral("Invalid");
}

QLineEdit *markField(QWidget *parent, const QString &name, const QString &hint, const QString &text)
{
    QLineEdit *field = makeInputField(parent, name, hint, {}, true);
    field->setText(text);
    return field;
}

} // namespace

// The fields are created and filled before updateGrade() and arrange(), because both use them, and
// the grid must exist before arrange() places anything in it.
MarkRowEditor::MarkRowEditor(const documents::MarkRow &row, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("markRow"));
    m_subject = markField(this, QStringLiteral("markSubjectField"), QStringLiteral("Subject"), row.subject);
    m_max = markField(this, QStringLiteral("markMaxField"), QStringLiteral("Max"), row.maxMarks);
    m_obtained = markField(this, QStringLiteral("markObtainedField"), QStringLiteral("Marks"), row.obtainedMarks);
    m_max->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_obtained->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_subjectError = makeFieldMessage(this, QStringLiteral("markSubjectFieldError"));
    m_maxError = makeFieldMessage(this, QStringLiteral("markMaxFieldError"));
    m_obtainedError = makeFieldMessage(this, QStringLiteral("markObtainedFieldError"));
    m_grade = new QLabel(this);
    m_grade->setObjectName(QStringLiteral("markGradeLabel"));
    m_grade->setAlignment(Qt::AlignCenter);
    setTextStyle(m_grade, Type::label);
    m_remove = new QToolButton(this);
    m_remove->setObjectName(QStringLiteral("removeSubjectButton"));
    m_remove->setToolTip(QStringLiteral("Remove subject"));
    m_remove->setAccessibleName(QStringLiteral("Remove subject"));
    m_remove->setAutoRaise(true);
    m_remove->setCursor(Qt::PointingHandCursor);
    m_remove->setIcon(icons::pixmapByName(QStringLiteral("trash-2"), Palette::error.pick(), 18));
    m_remove->setFixedSize(40, 40);
    // textEdited fires for typing but not for setText(), so filling a field from code does not
    // emit edited(). The grade is brought up to date before the signal, so a listener finds it
    // matching the fields.
    for (QLineEdit *field : {m_subject, m_max, m_obtained}) {
        connect(field, &QLineEdit::textEdited, this, [this] {
            updateGrade();
            emit edited();
        });
    }
    // The row does not remove itself; it passes its own pointer up, and the section decides
    // whether it may go.
    connect(m_remove, &QToolButton::clicked, this, [this] { emit removeRequested(this); });

    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(10);
    m_grid->setVerticalSpacing(4);
    updateGrade();
    // The width is not settled yet, so the one-line form is only a start; resizeEvent() picks the
    // form that fits.
    arrange(true);
}

// Gives the texts exactly as typed, spaces included; trimming is left to readMark() and to the
// checks.
documents::MarkRow MarkRowEditor::row() const
{
    return {m_subject->text(), m_max->text(), m_obtained->text()};
}

// Goes through rowPercentage(), so the grade always rests on a share limited to 0 ... 100: 40 of
// 50 gives 80 and "Grade A", while blank marks read as 0 and give "Grade F".
void MarkRowEditor::updateGrade()
{
    documents::MarkRow trimmed = row();
    m_grade->setText(QStringLiteral("Grade ") + documents::gradeFor(documents::rowPercentage(trimmed)));
}

// The lambdas read the fields when the check runs, not when it is added, and they capture this, so
// the row must outlive any run of these checks.
void MarkRowEditor::addChecks(FieldChecks *checks)
{
    checks->add(m_subject, m_subjectError, [this] { return m_subject->text().trimmed().isEmpty() ? QStringLiteral("Required") : QString(); });
    checks->add(m_max, m_maxError, [this] { return numberProblem(m_max->text()); });
    checks->add(m_obtained, m_obtainedError, [this] { return numberProblem(m_obtained->text()); });
}

void MarkRowEditor::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The limit is inclusive: a width of 560 gives one line, 559 the stacked form.
    arrange(event->size().width() >= kOneLineWidth);
}

void MarkRowEditor::arrange(bool oneLine)
{
    // Resize events come in numbers while the form seldom changes, so an unchanged form costs
    // nothing. m_arranged lets the first call through even if it asks for the value m_oneLine
    // starts with.
    if (m_arranged && oneLine == m_oneLine)
        return;
    m_arranged = true;
    m_oneLine = oneLine;
    // Each widget leaves its old cell before it is added again, otherwise the grid would hold it
    // twice. The widgets themselves stay alive as children of the row.
    for (QWidget *widget : std::initializer_list<QWidget *>{m_subject, m_max, m_obtained, m_subjectError, m_maxError,
                                                            m_obtainedError, m_grade, m_remove})
        m_grid->removeWidget(widget);
    // Stretches belong to the grid and survive the removal of widgets. Without this reset, column
    // 2 would keep its stretch of 1 from the one-line form and widen the grade in the stacked one.
    for (int column = 0; column < 5; ++column)
        m_grid->setColumnStretch(column, 0);
    if (oneLine) {
        // Subject : Max : Marks as 3 : 1 : 1, the grade 72 wide, the button at the end.
        m_grid->addWidget(m_subject, 0, 0);
        m_grid->addWidget(m_max, 0, 1);
        m_grid->addWidget(m_obtained, 0, 2);
        m_grid->addWidget(m_grade, 0, 3);
        m_grid->addWidget(m_remove, 0, 4);
        m_grid->addWidget(m_subjectError, 1, 0);
        m_grid->addWidget(m_maxError, 1, 1);
        m_grid->addWidget(m_obtainedError, 1, 2);
        m_grid->setColumnStretch(0, 3);
        m_grid->setColumnStretch(1, 1);
        m_grid->setColumnStretch(2, 1);
        m_grade->setFixedWidth(72);
    } else {
        // The subject and its message span all four columns; the maximum, marks, grade and button
        // share the third line, with the two number messages beneath their own fields.
        m_grid->addWidget(m_subject, 0, 0, 1, 4);
        m_grid->addWidget(m_subjectError, 1, 0, 1, 4);
        m_grid->addWidget(m_max, 2, 0);
        m_grid->addWidget(m_obtained, 2, 1);
        m_grid->addWidget(m_grade, 2, 2);
        m_grid->addWidget(m_remove, 2, 3);
        m_grid->addWidget(m_maxError, 3, 0);
        m_grid->addWidget(m_obtainedError, 3, 1);
        m_grid->setColumnStretch(0, 1);
        m_grid->setColumnStretch(1, 1);
        m_grade->setFixedWidth(76);
    }
}

// ==== The section ===============================================================================

MarkRowsEditor::MarkRowsEditor(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("markRowsEditor"));
    // Checked with the certificate's fields, only when a file is made.
    m_checks = new FieldChecks(this, FieldChecks::Order::all, FieldChecks::Clearing::atNextSave);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("marksTotalsBar"));
    bar->setProperty("fieldFill", true);
    // The selector names the bar's object, so the background and radius do not spread to the
    // labels inside it.
    bar->setStyleSheet(QStringLiteral("#marksTotalsBar { background: %1; border-radius: %2px; }")
                           .arg(Palette::fieldFill.pick().name())
                           .arg(Corner::field));
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(14, 10, 14, 10);
    barRow->setSpacing(12);
    // Builds a caption above an empty value label and returns the value label for refresh() to
    // fill. The equal stretch of 1 shares the bar's spare width evenly between the figures.
    const auto figure = [bar, barRow](const QString &caption, const QString &name) {
        auto *cell = new QVBoxLayout;
        cell->setSpacing(2);
        auto *label = new QLabel(caption, bar);
        label->setProperty("secondary", true);
        setTextStyle(label, Type::caption);
        auto *value = new QLabel(bar);
        value->setObjectName(name);
        setTextStyle(value, Type::label);
        cell->addWidget(label);
        cell->addWidget(value);
        barRow->addLayout(cell, 1);
        return value;
    };
    m_total = figure(QStringLiteral("Total"), QStringLiteral("marksTotalValue"));
    m_percentage = figure(QStringLiteral("Percentage"), QStringLiteral("marksPercentageValue"));
    m_gradeValue = figure(QStringLiteral("Grade"), QStringLiteral("marksGradeValue"));
    m_result = figure(QStringLiteral("Result"), QStringLiteral("marksResultValue"));
    column->addWidget(bar);

    // This inner layout sits between the bar and the button, so appended rows land above "Add
    // Subject".
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setSpacing(10);
    column->addLayout(m_rowsLayout);

    auto *add = new QPushButton(QStringLiteral("Add Subject"), this);
    add->setObjectName(QStringLiteral("addSubjectButton"));
    add->setProperty("variant", QStringLiteral("outlined"));
    add->setIcon(icons::pixmapByName(QStringLiteral("plus"), Palette::brand.pick(), 18));
    connect(add, &QPushButton::clicked, this, &MarkRowsEditor::addSubjectRow);
    column->addWidget(add, 0, Qt::AlignLeft);
    // Must come last: it appends into m_rowsLayout and refreshes the four value labels, which have
    // to exist by then.
    setRows(documents::defaultMarkRows());
}

QList<documents::MarkRow> MarkRowsEditor::rows() const
{
    QList<documents::MarkRow> rows;
    for (const MarkRowEditor *editor : m_editors)
        rows.append(editor->row());
    return rows;
}

// Neither refreshes nor emits changed(); callers do that once when they are done, so loading five
// rows gives one signal instead of five.
MarkRowEditor *MarkRowsEditor::append(const documents::MarkRow &row)
{
    auto *editor = new MarkRowEditor(row, this);
    m_editors.append(editor);
    m_rowsLayout->addWidget(editor);
    connect(editor, &MarkRowEditor::edited, this, [this] {
        // The totals are refreshed before changed() goes out, so a listener reading them sees the
        // new figures.
        refresh();
        emit changed();
    });
    connect(editor, &MarkRowEditor::removeRequested, this, &MarkRowsEditor::removeSubjectRow);
    return editor;
}

void MarkRowsEditor::setRows(const QList<documents::MarkRow> &rows)
{
    for (MarkRowEditor *editor : std::as_const(m_editors)) {
        m_rowsLayout->removeWidget(editor);
        // Deletion waits for the event loop, so an editor that is still in the middle of a signal
        // is not destroyed under its own code.
        editor->deleteLater();
    }
    m_editors.clear();
    for (const documents::MarkRow &row : rows)
        append(row);
    // At least one row is kept at all times; removeSubjectRow() holds to the same rule.
    if (m_editors.isEmpty())
        append(documents::MarkRow{});
    refresh();
    emit changed();
}

void MarkRowsEditor::addSubjectRow()
{
    MarkRowEditor *editor = append(documents::MarkRow{QString(), QStringLiteral("100"), QString()});
    // The section may already be on screen, where a new child does not appear along with its
    // parent, so it is shown explicitly.
    editor->show();
    refresh();
    emit changed();
}

void MarkRowsEditor::removeSubjectRow(MarkRowEditor *row)
{
    // The last row stays, and a pointer no longer in the list is ignored, so a second request for
    // a row awaiting deletion does nothing.
    if (m_editors.size() <= 1 || !m_editors.contains(row))
        return;
    m_editors.removeOne(row);
    m_rowsLayout->removeWidget(row);
    // The request comes from the row's own button, whose click is still being handled here, so
    // deleting at once would destroy the sender during its signal.
    row->deleteLater();
    refresh();
    emit changed();
}

bool MarkRowsEditor::validate(bool bringIntoView)
{
    // The rows as they stand now (rows come and go).
    m_checks->clearFields();
    for (MarkRowEditor *editor : std::as_const(m_editors))
        editor->addChecks(m_checks);
    return m_checks->run(bringIntoView);
}

// Must follow every change to the list or to a field. The grade is taken from the unrounded
// percentage, not from the text shown beside it.
void MarkRowsEditor::refresh()
{
    const QList<documents::MarkRow> current = rows();
    m_total->setText(documents::totalsText(current, QStringLiteral("/")));
    m_percentage->setText(documents::rowPercentText(documents::overallPercentage(current)));
    // Found without the namespace prefix through argument-dependent lookup, since the list's
    // element type lives in documents.
    m_gradeValue->setText(documents::gradeFor(overallPercentage(current)));
    m_result->setText(documents::resultStatus(current));
    // Mirrors the guard in removeSubjectRow(): a sole row has its button disabled, and adding a
    // second enables both.
    for (MarkRowEditor *editor : std::as_const(m_editors))
        editor->removeButton()->setEnabled(m_editors.size() > 1);
}

} // namespace qb
