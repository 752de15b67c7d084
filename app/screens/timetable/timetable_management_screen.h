#pragma once
// The screen of "/timetable": the class timetable grid, told whether the signed-in user may
// manage timetables (admin, receptionist, office executive) each time the session changes, and
// handed the timetable's file actions (import, export, import help).

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace qb {

class AuthProvider;
class ClassTimetableGridScreen;
class SchoolApiService;

class TimetableManagementScreen : public QWidget
{
    Q_OBJECT
public:
    explicit TimetableManagementScreen(AuthProvider &auth, QWidget *parent = nullptr);

    ClassTimetableGridScreen *grid() const { return m_grid; }
    // True for admin, receptionist and office executive; false for every other role and when
    // nobody is signed in.
    static bool canManage(const AuthProvider &auth);

private:
    void importTimetable(std::function<void()> onFinished);
    void exportTimetable();
    void showTimetableImportInfo();
    QString token() const;

    QPointer<AuthProvider> m_auth;
    // The import and the export send their requests through this service.
    std::shared_ptr<SchoolApiService> m_api;
    ClassTimetableGridScreen *m_grid;
};

} // namespace qb
