#pragma once
// "/hostel-attendance": the daily attendance of the students living in one hostel room. Today's
// sheet is marked Present, Absent or Leave and saved; a saved mark changes only while the
// backend allows it; earlier days are read-only.

#include "core/json.h"
#include "screens/hostel/hostel_attendance_rules.h"
#include "services/school_api_service.h"

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <optional>

class QAction;
class QComboBox;
class QPushButton;
class QVBoxLayout;

namespace qb {

class AuthProvider;
class BusyButton;
class LoadingPage;
class SaveRoutine;
class TopBar;

class HostelAttendanceScreen : public QWidget
{
    Q_OBJECT
public:
    explicit HostelAttendanceScreen(AuthProvider &auth, QWidget *parent = nullptr);
    ~HostelAttendanceScreen() override;

    void setBackVisible(bool visible);

    QDate selectedDay() const { return m_selectedDate.date(); }
    std::optional<qint64> selectedRoomId() const { return m_selectedRoomId; }
    // A day from the picker: 1 January 2020 up to today; the sheet starts afresh.
    void selectDay(QDate day);
    // Another room from the chooser (an entry without an id, or the room shown, does nothing).
    void selectRoom(std::optional<qint64> roomId);
    // Loads the sheet again, keeping the choices not yet saved (Refresh, F5).
    void refresh();
    LoadingPage *page() const { return m_page; }
    bool isSaving() const;

protected:
    // The status buttons and the notice carry colours of the theme: a theme change rebuilds them.
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<hostelAttendance::Rows> loadRoomsAndStudents();
    bool seedStatusesFromRecords(hostelAttendance::Rows &rows);
    QCoro::Task<> saveAttendance();
    bool isSelectedDateToday() const;
    QCoro::Task<> pickDate();
    QPushButton *statusButton(const hostelAttendance::StatusColours &colours, const QString &current, bool enabled,
                              const QString &id, const QString &label, const QString &letter);
    QWidget *rowEntry(const Json &row);
    void startAfresh();
    void render();

    QPointer<AuthProvider> m_auth;
    std::shared_ptr<SchoolApiService> m_api; // the session's
    QDateTime m_selectedDate;
    hostelAttendance::Sheet m_sheet;
    hostelAttendance::Rows m_rows;
    JsonList m_rooms;
    std::optional<qint64> m_selectedRoomId;

    TopBar *m_bar = nullptr;
    QAction *m_refresh = nullptr;
    LoadingPage *m_page = nullptr;
    SaveRoutine *m_saveRoutine = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_column = nullptr;
};

} // namespace qb
