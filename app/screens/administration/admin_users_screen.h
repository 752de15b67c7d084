#pragma once
// Where administrators and front-office staff list, search, add, edit and remove accounts.
// Staff mode lists the accounts of one role at a time, switched by a row of role chips; student
// mode lists every student of the school, sorted by class or name.
#include "core/json.h"
#include "screens/administration/admin_users_rules.h"

#include <qcoro/qcorotask.h>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace qb {

class AdminEmptyState;
class AdminSummaryCard;
class AuthProvider;
class LoadingPage;
class SaveRoutine;
class RowRoutine;
class RecordListModel;
class ChosenRowsModel;
class ActionCardView;
class SchoolApiService;

class AdminUsersScreen : public QWidget
{
    Q_OBJECT
public:
    // withBack: the page was pushed (a route); a home tab shows no back button.
    AdminUsersScreen(AuthProvider &auth, QString initialRole, bool studentMode, bool withBack = true,
                     QWidget *parent = nullptr);
    ~AdminUsersScreen() override;

    // What a load gives the screen: the rows and, for a long list, their index for the sort of the
    // load's start, prepared beside them off the window's thread.
    struct Loaded
    {
        JsonList rows;
        std::optional<UserRowIndex> index;
    };

    bool studentMode() const { return m_studentMode; }
    QString selectedRole() const { return m_selectedRole; }
    QString searchQuery() const { return m_searchQuery; }
    QString sortKey() const { return m_sortKey; }
    QStringList roles() const { return m_roles; }
    // The rows on screen, in their order (after the sort and the search).
    const std::vector<Json> &shownRows() const;
    LoadingPage *page() const { return m_page; }
    ActionCardView *list() const { return m_list; }

    // Asks, deletes and reloads; nothing without an id or a token, or while the same row's
    // delete runs.
    QCoro::Task<> confirmDelete(Json row);
    // Reloads the list (the saves of the forms end with it).
    void reload();
    // After a staff account was saved: selects its role and reloads.
    void showSavedRole(const QString &role);

signals:
    // A delete ended (deleted, refused or cancelled).
    void deleteFinished();

private:
    void selectRole(const QString &role);
    void redraw();
    void showActions(int row, const QPoint &globalPos);
    void openSortMenu();
    void setSortKey(const QString &key);
    // "Add with Excel" and "Export Excel", each with its button off while it runs.
    QCoro::Task<> runImport();
    QCoro::Task<> runExport();
    void openRow(int row);
    void editRow(const Json &row);
    void addAccount();
    bool isStudentRows() const { return m_selectedRole == QLatin1String("student"); }
    // The id a row is deleted by, and its key in the delete's row routine ("s:" or "u:" and the id).
    QString deleteIdOf(const Json &row) const;
    QString deleteKeyOf(const Json &row) const;

    AuthProvider *m_auth;
    std::shared_ptr<SchoolApiService> m_api;
    bool m_studentMode;
    QString m_selectedRole;
    QString m_searchQuery;
    QString m_sortKey;
    QStringList m_roles;
    // The order and search texts of the rows loaded (m_model's); made again when the rows, the
    // sort or the kind of rows change (empty until then).
    std::optional<UserRowIndex> m_index;
    RowRoutine *m_deleting = nullptr; // the users being deleted, by kind and id

    LoadingPage *m_page = nullptr;
    AdminSummaryCard *m_summary = nullptr;
    AdminEmptyState *m_empty = nullptr;
    QStackedWidget *m_listOrEmpty = nullptr;
    RecordListModel *m_model = nullptr; // every row loaded
    ChosenRowsModel *m_shown = nullptr; // those the search keeps, in the sort's order
    mutable std::optional<std::vector<Json>> m_shownRows;
    ActionCardView *m_list = nullptr;
    QLineEdit *m_search = nullptr;
    QToolButton *m_sortButton = nullptr;
    QPushButton *m_addButton = nullptr;
    QPushButton *m_importButton = nullptr;
    QPushButton *m_exportButton = nullptr;
    SaveRoutine *m_importing = nullptr; // one import at a time: its button is off until the flow ends
    SaveRoutine *m_exporting = nullptr;
    QHash<QString, QPushButton *> m_chips;
};

} // namespace qb
