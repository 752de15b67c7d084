#pragma once
// The screen of "/timetable": the class timetable grid, told whether the signed-in user may
// manage timetables (admin, receptionist, office executive) each time the session changes.

#include <QPointer>
#include <QWidget>

namespace qb {

class AuthProvider;
class ClassTimetableGridScreen;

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
    QPointer<AuthProvider> m_auth;
    ClassTimetableGridScreen *m_grid;
};

} // namespace qb
