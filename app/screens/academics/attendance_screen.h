#pragma once
// "/attendance": a teacher marks today's attendance of the class; every other role sees the
// monthly calendar of the records the backend returns, with a sheet for one day.

#include "core/async.h"
#include "core/json.h"
#include "screens/academics/attendance_rules.h"
#include "services/school_api_service.h"

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <optional>

class QFrame;
class QLabel;
class QVBoxLayout;

namespace qb {

class SaveRoutine;

class AuthProvider;
class ModalHandle;
class TopBar;

class AttendanceScreen : public QWidget
{
    Q_OBJECT
public:
    explicit AttendanceScreen(AuthProvider &auth, QWidget *parent = nullptr);
    ~AttendanceScreen() override;

    // Pushed, the bar has a back arrow; in place as a home tab it has none.
    void setBackVisible(bool visible);

    bool isTeacher() const;
    QDateTime selectedDate() const { return m_selectedDate; }
    // The teacher picks a day (1 January 2020 up to today); later days are refused.
    void selectDay(QDate day);
    // Runs the same reload as the Refresh button and F5.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QDate today() const;
    bool isSelectedDateToday() const;
    QString token() const;

    // Teacher side.
    QCoro::Task<> fetchTeacherData(bool silent = false);
    QCoro::Task<JsonList> loadTeacherStudents(QString token);
    QCoro::Task<> saveTeacherAttendance();
    void pickDate();
    void renderTeacher();
    QWidget *studentCard(const Json &student);

    // Calendar side.
    QCoro::Task<> load();
    void shiftMonth(int delta);
    void renderCalendar();
    QWidget *calendarCard(const attendance::Records &records);
    void showAttendanceDay(const Json &record);

    void render();

    QPointer<AuthProvider> m_auth;
    std::shared_ptr<SchoolApiService> m_api; // the session's
    QDateTime m_selectedDate;
    attendance::TeacherDay m_day;
    JsonList m_students;
    bool m_loading = false;
    std::optional<QString> m_error;
    SaveRoutine *m_saving = nullptr;
    std::optional<qint64> m_classId;
    bool m_started = false;

    // The calendar's newest load.
    Generation m_generation;
    bool m_monthLoading = true;
    bool m_monthFailed = false;
    attendance::Records m_records;

    TopBar *m_bar = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
};

} // namespace qb
