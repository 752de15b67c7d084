#pragma once
// "Student Management" for the staff who manage students (teachers, administrators,
// receptionists): the students of the school's classes as tiles, the add and edit sheets, remove
// with a confirmation, and the profile sheet from a tile. Any other role sees a not-permitted
// panel and nothing is requested.
#include "core/json.h"

#include <qcoro/qcorotask.h>
#include <QWidget>
#include <memory>

class QPushButton;

namespace qb {

class ActionCardView;
class AuthProvider;
class LoadingPage;
class RecordListModel;
class RowRoutine;
class SchoolApiService;

class TeacherStudentsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit TeacherStudentsScreen(AuthProvider &auth, QWidget *parent = nullptr);
    ~TeacherStudentsScreen() override;

    // Whether the signed-in role may manage students here.
    bool isPermitted() const { return m_permitted; }
    LoadingPage *page() const { return m_page; }
    ActionCardView *list() const { return m_list; }
    RecordListModel *model() const { return m_model; }

    // Loads the list again.
    void reload();

private:
    void showAddStudentDialog();
    void showEditStudentDialog(const Json &row);
    QCoro::Task<> confirmDelete(Json row);
    void showStudentInfoSheet(const Json &row);

    AuthProvider *m_auth;
    std::shared_ptr<SchoolApiService> m_api;
    bool m_permitted = false;
    RowRoutine *m_removing = nullptr; // the students being removed
    LoadingPage *m_page = nullptr;
    RecordListModel *m_model = nullptr;
    ActionCardView *m_list = nullptr;
    QPushButton *m_addButton = nullptr;
};

} // namespace qb
