#pragma once
// The sheet in which the accountant adds one record to a tool: an expense, a refund to a
// student, a daily cash closing or a received online payment to be matched. It shows the
// fields of its kind ("Add <kind>" above them, "Save" below), checks them when "Save" is
// pressed (each message under its field), sends the kind's body, closes itself and runs the
// tool screen's load. While the save runs nothing can be edited and the sheet cannot be
// dismissed; a failed save shows its text as an error toast and keeps everything entered.
//
// A refund chooses its student from the office's student list: loaded when the sheet opens,
// searched again from the search field (Enter or its button). A failed search shows its text
// as an error toast and keeps the list as it was; the chosen student stays chosen.

#include "core/json.h"
#include "core/overlay.h"
#include "screens/fees/accountant_rules.h"

#include <qcoro/qcorotask.h>

#include <QFrame>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QPushButton;
class QToolButton;

namespace qb {

class AuthProvider;
class FormBuilder;
class SchoolApiService;

class AccountantAddSheet : public QFrame
{
    Q_OBJECT
public:
    AccountantAddSheet(const QString &kind, AuthProvider &auth, std::function<void()> afterSave, QWidget *parent = nullptr);
    ~AccountantAddSheet() override;

    // Opens the sheet on the main navigator's overlay; none without a navigator.
    static QPointer<AccountantAddSheet> open(const QString &kind, AuthProvider &auth, std::function<void()> afterSave);

    const QString &kind() const { return m_kind; }
    FormBuilder *form() const { return m_form; }
    // What the fields hold now, and the body a save would send now.
    accountant::Entry entry() const;
    Json payload() const;

    // Fills the student list from the office's students (the search text sent when not blank).
    void loadStudents(const QString &search);
    const JsonList &students() const { return m_students; }
    bool isLoadingStudents() const { return m_loadingStudents; }
    bool isSaving() const;

signals:
    // A student load ended (replaced the list or failed).
    void studentsLoaded(bool ok);
    // A save ended: true when the record was created.
    void saveFinished(bool ok);

private:
    QCoro::Task<> fetchStudents(QString search, quint64 generation);
    QCoro::Task<std::optional<QString>> save();
    void showStudents();
    void rememberChosen();

    QString m_kind;
    QPointer<AuthProvider> m_auth;
    std::function<void()> m_afterSave;
    std::shared_ptr<SchoolApiService> m_api;
    FormBuilder *m_form = nullptr;
    QLineEdit *m_search = nullptr;
    QPushButton *m_searchButton = nullptr;
    QToolButton *m_close = nullptr;
    JsonList m_students;
    // The chosen student's entry, kept when a search no longer lists it.
    std::optional<accountant::StudentChoice> m_chosen;
    quint64 m_studentGeneration = 0;
    bool m_loadingStudents = false;
};

} // namespace qb
