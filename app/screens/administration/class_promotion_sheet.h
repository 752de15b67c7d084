#pragma once
// The promotion of chosen students of one class section into one next class for the next
// academic session. Like the school-wide promotion it moves nobody at once: the backend records
// the moves, which take effect when that session is activated.
//
// ClassStudentRow is the student line this sheet lists (with a tick box) and the class detail
// and class students sheets show (with an initial).

#include "core/json.h"
#include "screens/administration/promotion_rules.h"

#include <qcoro/qcorotask.h>

#include <QFrame>
#include <QPointer>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace qb {

class SaveRoutine;

class AdminClassesScreen;
class SessionDateFields;

class ClassStudentRow : public QFrame
{
    Q_OBJECT
public:
    // Without onChanged the tick box is disabled.
    ClassStudentRow(const Json &student, bool selectable, bool selected,
                    std::function<void(bool)> onChanged = {}, QWidget *parent = nullptr);

    QCheckBox *tickBox() const { return m_tick; }

private:
    QCheckBox *m_tick = nullptr;
};

class ClassPromotionSheet : public QFrame
{
    Q_OBJECT
public:
    ClassPromotionSheet(AdminClassesScreen *screen, const Json &classRow, qint64 classId, qb::JsonList students,
                        const qb::JsonList &classes, const Json &currentSession);

    SessionDateFields *dateFields() const { return m_dates; }
    QComboBox *nextClassField() const { return m_next; }
    QLabel *counter() const { return m_counter; }
    QPushButton *selectAllButton() const { return m_selectAll; }
    QPushButton *prepareButton() const { return m_prepare; }
    // The tick box of the student at index (list order).
    QCheckBox *tickBox(int index) const;
    // The selected ids, in the order they entered the selection.
    const QStringList &selection() const { return m_selection; }
    bool isBusy() const;

    QCoro::Task<> prepareSelected();

signals:
    void actionFinished();

private:
    void showSelection();

    QPointer<AdminClassesScreen> m_screen;
    QString m_classId;
    QStringList m_studentIds; // each loaded student's id once, in list order
    QStringList m_rowIds;     // the id of each line
    QStringList m_selection;
    SaveRoutine *m_saving = nullptr;

    SessionDateFields *m_dates = nullptr;
    QComboBox *m_next = nullptr;
    QLabel *m_counter = nullptr;
    QPushButton *m_selectAll = nullptr;
    QList<ClassStudentRow *> m_rows;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_prepare = nullptr;
};

// Loads the class's students, the class sections and the sessions, then opens the sheet;
// completes when it closes. Nothing opens without a token or a class id.
QCoro::Task<> showClassPromoteDialog(QPointer<AdminClassesScreen> screen, Json classRow);

} // namespace qb
