#pragma once
// The class event fee: one fee due (an excursion, a function) put on the ticked students of a
// class in one request. The dialog takes the event's name, the amount and the due date (15
// days ahead at first, picked from 2020-01-01 to 2100-01-01), lists the class's students with
// every selectable one ticked, and "Apply to Class" sends the ids in the order they were
// ticked. While the request runs nothing in the dialog reacts and it cannot be dismissed; a
// failure leaves it open as it was.

#include "core/json.h"
#include "core/overlay.h"
#include "screens/fees/office_fee_rules.h"

#include <qcoro/qcorotask.h>

#include <QDate>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace qb {

class SaveRoutine;

class AuthProvider;
class BusyButton;
class SchoolApiService;

class ClassEventFeeDialog : public QWidget
{
    Q_OBJECT
public:
    // Opens the dialog for a class group of the office fee view and completes when it has
    // closed. Without a session or a class id that is a whole number it only shows "Class id
    // missing. Refresh and try again.". onApplied runs after a success while owner still exists.
    static QCoro::Task<> open(AuthProvider &auth, std::shared_ptr<SchoolApiService> api, Json group, QWidget *owner,
                              std::function<void()> onApplied);

    ClassEventFeeDialog(AuthProvider &auth, std::shared_ptr<SchoolApiService> api, Json group, qint64 classId, QWidget *owner,
                        std::function<void()> onApplied);

    ModalHandle handle() const { return m_handle; }
    QList<qint64> selectedIds() const { return m_selected; }
    QDate dueDate() const { return m_due; }
    bool isSaving() const;
    const std::vector<fees::EventFeeStudent> &students() const { return m_students; }

    // Ticks or unticks the student of a list row (as its check box does).
    void setTicked(int row, bool ticked);
    void selectAll();
    void unselectAll();
    QCoro::Task<> pickDueDate();
    QCoro::Task<> submit();

    QSize sizeHint() const override;

signals:
    // A submit ended (refused, failed or done).
    void submitFinished();

private:
    void showSelection();

    AuthProvider *m_auth;
    std::shared_ptr<SchoolApiService> m_api;
    Json m_group;
    qint64 m_classId;
    QPointer<QWidget> m_owner;
    std::function<void()> m_onApplied;
    std::vector<fees::EventFeeStudent> m_students;
    QList<qint64> m_selected;
    QDate m_due;
    SaveRoutine *m_saving = nullptr;
    bool m_showing = false;
    ModalHandle m_handle;

    QLineEdit *m_name = nullptr;
    QLineEdit *m_amount = nullptr;
    QPushButton *m_dueButton = nullptr;
    QPushButton *m_selectAll = nullptr;
    QPushButton *m_unselectAll = nullptr;
    QListWidget *m_list = nullptr;
    QPushButton *m_cancel = nullptr;
    BusyButton *m_apply = nullptr;
};

} // namespace qb
