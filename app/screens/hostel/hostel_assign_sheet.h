#pragma once
// The assign sheet of the allocations screen: a hostel, one of its rooms and a class are
// chosen, then any number of that class's students (and of other classes: the choice survives
// a change of class); the room's load shows with the students being added, and a save that
// passes the room's capacity is asked about first. The students of each class go out as one
// request, class after class; a refusal stops there and keeps the classes not yet sent chosen.

#include "screens/hostel/hostel_allocation_rules.h"
#include "screens/hostel/hostel_records.h"

#include <qcoro/qcorotask.h>

#include <QDate>
#include <QFrame>
#include <QPointer>

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;

namespace qb {

class AuthProvider;
class BusyButton;
class SaveRoutine;
class SchoolApiService;

class HostelCapacityBanner;

class HostelAssignSheet : public QFrame
{
    Q_OBJECT
public:
    HostelAssignSheet(AuthProvider &auth, std::shared_ptr<SchoolApiService> api, RoomList rooms, hostel::AllocationList classes,
                      std::optional<qint64> initialRoomId, QDate today, QWidget *parent = nullptr);
    ~HostelAssignSheet() override;

    // The students of a class, in the list (none: the list empties).
    QCoro::Task<> loadStudents(std::optional<qint64> classId);
    // "Assign Students": closes the sheet with the number assigned once every class went through.
    QCoro::Task<> save();
    QCoro::Task<> pickAllocatedOn();

    std::optional<qint64> roomId() const { return m_roomId; }
    QString hostelName() const { return m_hostelName; }
    const hostel::StudentSelection &selection() const { return m_selection; }
    const hostel::AllocationList &loadedStudents() const { return m_students; }
    bool isLoadingStudents() const { return m_loading; }
    QComboBox *hostelPicker() const { return m_hostelPicker; }
    QComboBox *roomPicker() const { return m_roomPicker; }
    QComboBox *classPicker() const { return m_classPicker; }
    QLineEdit *allocatedOnField() const { return m_allocatedOn; }
    QLineEdit *notesField() const { return m_notes; }
    HostelCapacityBanner *banner() const { return m_banner; }
    QPushButton *selectButton() const { return m_select; }
    QListView *studentView() const { return m_view; }
    BusyButton *assignButton() const { return m_assign; }
    QLabel *selectedLabel() const { return m_selected; }

signals:
    void studentsLoaded();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void chooseHostel(const QString &name);
    void fillRooms();
    void showStudents();
    void showSelection();
    Json roomRecord() const;
    qint64 chosenClassId() const;

    QPointer<AuthProvider> m_auth;
    std::shared_ptr<SchoolApiService> m_api;
    RoomList m_rooms;
    HostelGroups m_groups;
    hostel::AllocationList m_classes;
    QString m_hostelName;
    std::optional<qint64> m_roomId;
    std::optional<qint64> m_classId;
    hostel::AllocationList m_students;
    hostel::StudentSelection m_selection;
    bool m_loading = false;
    quint64 m_studentsLoad = 0;
    QDate m_today;

    QComboBox *m_hostelPicker = nullptr;
    QComboBox *m_roomPicker = nullptr;
    QComboBox *m_classPicker = nullptr;
    QLineEdit *m_allocatedOn = nullptr;
    QLineEdit *m_notes = nullptr;
    HostelCapacityBanner *m_banner = nullptr;
    QLabel *m_selected = nullptr;
    QPushButton *m_select = nullptr;
    QStackedWidget *m_studentArea = nullptr;
    QLabel *m_studentState = nullptr;
    QListView *m_view = nullptr;
    QStandardItemModel *m_model = nullptr;
    BusyButton *m_assign = nullptr;
    SaveRoutine *m_saving = nullptr;
};

// The room's load with the students being added; red on a light red ground when over.
class HostelCapacityBanner : public QFrame
{
    Q_OBJECT
public:
    explicit HostelCapacityBanner(QWidget *parent = nullptr);
    void show(const hostel::RoomLoad &load);
    QString text() const;
    bool isWarning() const { return m_warning; }

private:
    QLabel *m_icon;
    QLabel *m_text;
    bool m_warning = false;
};

} // namespace qb
