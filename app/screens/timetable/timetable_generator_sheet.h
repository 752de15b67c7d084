#pragma once
// "Create Period Table": the class, the school day's start and end, the number of periods and
// one name field per period (a list at most 220 high that scrolls), and "Create Table".

#include <QFrame>
#include <QList>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace qb {

class BusyButton;
class TimetablePickerTile;

class TimetableGeneratorSheet : public QFrame
{
    Q_OBJECT
public:
    explicit TimetableGeneratorSheet(QWidget *parent = nullptr);

    TimetablePickerTile *classField() const { return m_class; }
    QLineEdit *startField() const { return m_start; }
    QLineEdit *endField() const { return m_end; }
    QLineEdit *totalField() const { return m_total; }
    QList<QLineEdit *> nameFields() const { return m_names; }
    QScrollArea *nameList() const { return m_nameScroll; }
    BusyButton *createButton() const { return m_create; }
    // The names typed, each trimmed.
    QStringList names() const;

    // Fits the number of name fields to the total: new fields "Period <n>", surplus ones
    // removed from the end; names already typed stay.
    void syncPeriodNameFields();

private:
    TimetablePickerTile *m_class;
    QLineEdit *m_start;
    QLineEdit *m_end;
    QLineEdit *m_total;
    QScrollArea *m_nameScroll;
    QWidget *m_nameBox;
    QVBoxLayout *m_nameColumn;
    QList<QLineEdit *> m_names;
    BusyButton *m_create;
};

} // namespace qb
