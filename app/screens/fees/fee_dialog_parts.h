#pragma once
// The pieces the office's fee dialogs share (the payment entry and the fee due dialogs): the
// title block, a caption over a field, the date row that opens the calendar, and the row of
// "Cancel" and the main action, whose button turns into a small ring while the dialog saves.

#include <QDate>
#include <QPushButton>
#include <QString>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace qb {

class ProgressRing;

namespace fees {

// The height of the fields and the date row of these dialogs.
constexpr int kFieldHeight = 48;

// The main action of a fee dialog. While busy it is disabled and shows a small ring, followed
// by busyLabel when one is given ("Recording..."), in place of its label.
class DialogActionButton : public QPushButton
{
    Q_OBJECT
public:
    DialogActionButton(const QString &label, const QString &busyLabel, const QColor &color, QWidget *parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

private:
    QString m_label;
    QLabel *m_busyText;
    ProgressRing *m_ring;
    bool m_busy = false;
};

// The dialog's title in the sheet-title style and, when given, a secondary line under it.
void addDialogTitle(QVBoxLayout *layout, QWidget *parent, const QString &title, const QString &subtitle, const QString &namePrefix);

// A caption over field, in a column of its own (for rows of two fields), kept at the top of
// the row.
QVBoxLayout *captioned(QWidget *parent, const QString &caption, QWidget *field);

// A field row that shows a date as "yyyy-MM-dd" with a calendar mark; a press should open the
// calendar. setDate shows the date.
class DateRow : public QPushButton
{
    Q_OBJECT
public:
    DateRow(const QDate &date, const QString &objectName, QWidget *parent = nullptr);
    void setDate(const QDate &date);
    QDate date() const { return m_date; }

private:
    QDate m_date;
};

// The first and last day the calendars of these dialogs offer.
QDate pickerFirstDay();
QDate pickerLastDay();

// "Cancel" (a text button) and the main action at the end of a row.
QHBoxLayout *actionRow(QPushButton *cancel, QPushButton *action);

} // namespace fees
} // namespace qb
