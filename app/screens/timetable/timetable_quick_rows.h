#pragma once
// The quick rows of the class timetable: one day of a class as a list of its periods, each row
// with its subject and teacher and a button that opens the cell editor for it.

#include "core/json.h"

#include <QFrame>

#include <functional>
#include <optional>
#include <vector>

class QToolButton;
class QVBoxLayout;

namespace qb {

class TimetablePickerTile;

// One period of the day shown: its name, subject ("-" when none), teacher ("-" when none) and
// the "Edit" (filled) or "Add" (empty) button. A filled row is tinted.
class TimetableQuickRow : public QFrame
{
public:
    TimetableQuickRow(const Json &period, const std::optional<Json> &entry, std::function<void()> onTap,
                      QWidget *parent = nullptr);

    bool isFilled() const { return m_filled; }
    QString subjectText() const { return m_subject; }
    QString teacherText() const { return m_teacher; }
    QToolButton *button() const { return m_button; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_filled = false;
    QString m_subject;
    QString m_teacher;
    QToolButton *m_button = nullptr;
};

// "Quick Timetable Entry": the class and day fields, the header bar and the rows, which scroll.
class TimetableQuickRowsSheet : public QFrame
{
public:
    explicit TimetableQuickRowsSheet(QWidget *parent = nullptr);

    TimetablePickerTile *classField() const { return m_classField; }
    TimetablePickerTile *dayField() const { return m_dayField; }

    // Replaces the rows: one per period, paired with its entry for the day shown.
    void setRows(const std::vector<std::pair<Json, std::optional<Json>>> &rows, const std::function<void(const Json &)> &onTap);
    QList<TimetableQuickRow *> rows() const;

private:
    TimetablePickerTile *m_classField = nullptr;
    TimetablePickerTile *m_dayField = nullptr;
    QWidget *m_rowsHost = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
};

} // namespace qb
