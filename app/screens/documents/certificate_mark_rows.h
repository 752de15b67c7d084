#pragma once
// The "Marks and Grade" section of the certificate studio: the totals bar and one editor per
// mark row (subject, maximum, marks, the row's grade and its remove button), and "Add Subject".
// A row stands on one line from 560 pixels wide, else its subject stands above the rest.

#include "screens/documents/certificate_model.h"

#include <QList>
#include <QWidget>

class QGridLayout;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace qb {

class FieldChecks;

class MarkRowEditor : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kOneLineWidth = 560;

    explicit MarkRowEditor(const documents::MarkRow &row, QWidget *parent = nullptr);

    documents::MarkRow row() const;
    QLineEdit *subjectField() const { return m_subject; }
    QLineEdit *maxField() const { return m_max; }
    QLineEdit *obtainedField() const { return m_obtained; }
    QLabel *gradeLabel() const { return m_grade; }
    QToolButton *removeButton() const { return m_remove; }
    bool isOneLine() const { return m_oneLine; }

    // "Required" for an empty subject, maximum or marks; "Invalid" for a number that does not read.
    // Adds the row's three fields to the form's checks, in their order.
    void addChecks(FieldChecks *checks);
    void updateGrade();

signals:
    void edited();
    void removeRequested(qb::MarkRowEditor *row);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(bool oneLine);

    QLineEdit *m_subject;
    QLineEdit *m_max;
    QLineEdit *m_obtained;
    QLabel *m_subjectError;
    QLabel *m_maxError;
    QLabel *m_obtainedError;
    QLabel *m_grade;
    QToolButton *m_remove;
    QGridLayout *m_grid;
    bool m_oneLine = false;
    bool m_arranged = false;
};

class MarkRowsEditor : public QWidget
{
    Q_OBJECT
public:
    explicit MarkRowsEditor(QWidget *parent = nullptr);

    QList<documents::MarkRow> rows() const;
    // Replaces every row (an empty list gives one blank row); the old editors are released.
    void setRows(const QList<documents::MarkRow> &rows);
    QList<MarkRowEditor *> editors() const { return m_editors; }
    void addSubjectRow();
    void removeSubjectRow(MarkRowEditor *row);
    // Checks every row; the first failing field comes into view unless bringIntoView is false.
    bool validate(bool bringIntoView = true);

    QLabel *totalValue() const { return m_total; }
    QLabel *percentageValue() const { return m_percentage; }
    QLabel *gradeValue() const { return m_gradeValue; }
    QLabel *resultValue() const { return m_result; }

signals:
    void changed();

private:
    MarkRowEditor *append(const documents::MarkRow &row);
    void refresh();

    QVBoxLayout *m_rowsLayout;
    QList<MarkRowEditor *> m_editors;
    FieldChecks *m_checks;
    QLabel *m_total;
    QLabel *m_percentage;
    QLabel *m_gradeValue;
    QLabel *m_result;
};

} // namespace qb
