#pragma once
// The school's academic sessions, full screen: the list, the add and edit form, activation and
// deletion. Activating a session carries out the promotions prepared for it; the backend
// reports how many students it moved. The classes screen does not reload after it closes.

#include "core/json.h"
#include "core/overlay.h"

#include <qcoro/qcorotask.h>

#include <QFrame>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace qb {

class SaveRoutine;

class AuthProvider;
class BusyButton;
class SchoolApiService;

class SessionManagementDialog : public QWidget
{
    Q_OBJECT
public:
    explicit SessionManagementDialog(AuthProvider &auth, QWidget *parent = nullptr);

    bool isLoading() const { return m_loading; }
    bool isBusy() const;
    const std::vector<Json> &sessions() const { return m_sessions; }
    std::shared_ptr<SchoolApiService> api() const { return m_api; }
    QString token() const;

    // Replaces the list with a new load.
    void refresh();
    QCoro::Task<> activateSession(Json session);
    QCoro::Task<> deleteSession(QString id);
    // Opens the add form (no session) or the edit form of session.
    void showSessionForm(const std::optional<Json> &session = std::nullopt);

signals:
    void loaded();
    void actionFinished();

private:
    QCoro::Task<> load();
    void showList();
    QWidget *makeCard(const Json &session);

    AuthProvider *m_auth;
    std::shared_ptr<SchoolApiService> m_api;
    std::vector<Json> m_sessions;
    quint64 m_loadCount = 0;
    bool m_loading = false;
    SaveRoutine *m_acting = nullptr; // activating or deleting a session
    QList<QWidget *> m_actions;

    QStackedWidget *m_stack = nullptr;
    QLabel *m_failure = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listColumn = nullptr;
};

// The add or edit form of one session. It cannot be dismissed while it saves.
class SessionFormDialog : public QFrame
{
    Q_OBJECT
public:
    SessionFormDialog(SessionManagementDialog *owner, const std::optional<Json> &session);

    QLineEdit *nameField() const { return m_name; }
    QLineEdit *startField() const { return m_start; }
    QLineEdit *endField() const { return m_end; }
    BusyButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

    QCoro::Task<> pick(bool start);
    QCoro::Task<> save();

signals:
    void saveFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<SessionManagementDialog> m_owner;
    QString m_id; // empty when adding
    SaveRoutine *m_saving = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_start = nullptr;
    QLineEdit *m_end = nullptr;
    QPushButton *m_cancel = nullptr;
    BusyButton *m_save = nullptr;
};

// Pushes the dialog onto the main navigator; completes when it is closed.
QCoro::Task<> showSessionActivationDialog(AuthProvider &auth);

} // namespace qb
