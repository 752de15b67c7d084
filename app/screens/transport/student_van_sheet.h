#pragma once
// "Track Student Van": staff pick a class and a student and follow that student's van and home
// on a small live map, refreshed every 10 seconds while the sheet is open. Only the chosen
// student's van is ever shown: a reply for a student no longer chosen is dropped, and a choice
// fetches at once even while a tick's fetch runs.

#include "core/json.h"
#include "screens/transport/class_picker_parts.h"
#include "widgets/tile_map_view.h"

#include <qcoro/qcorotask.h>

#include <QFrame>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;

namespace qb {

class BusyButton;
class SchoolApiService;

class ToggleMap;
class VanHeroCard;

// What the live part shows of a live van record.
struct StaffLiveFacts
{
    bool hasVan = false;
    std::optional<GeoPoint> van;
    std::optional<GeoPoint> home;
    bool dropped = false;
    QString plate;      // "School Van" without one
    QString driverLine; // "Driver: <name or Not assigned>"
    QString vanLine;    // "Van: lat, lng" or "Location not updated yet"
    QString homeLabel;  // student.name, student_name, "Student Home"
};
StaffLiveFacts staffLiveFacts(const std::optional<Json> &record);

class StudentVanSheet : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 10000;

    struct Start : transport::ClassesAndStudents
    {
        QString studentId;
        std::optional<Json> live;
    };
    // The classes, the first class's students (every class's without one), the first
    // student's live van; a backend failure is toasted, any other empties the students.
    static QCoro::Task<Start> load(std::shared_ptr<SchoolApiService> api, QString token);
    // Loads, then opens the sheet while screen is shown; returns once it has closed.
    static QCoro::Task<> run(std::shared_ptr<SchoolApiService> api, QString token, QPointer<QWidget> screen);
    static QPointer<StudentVanSheet> current();

    StudentVanSheet(std::shared_ptr<SchoolApiService> api, QString token, Start start, QWidget *parent = nullptr);

    QComboBox *classBox() const { return m_classBox; }
    QComboBox *studentBox() const { return m_studentBox; }
    QLineEdit *searchField() const { return m_search; }
    BusyButton *refreshButton() const { return m_refresh; }
    QStackedWidget *body() const { return m_body; }
    ToggleMap *map() const { return m_map; }
    const QTimer &refreshTimer() const { return m_timer; }
    // Whether a live fetch is running (a tick then waits for it).
    bool isFetching() const { return m_fetches > 0; }
    QString chosenStudent() const { return m_studentId; }
    const std::optional<Json> &liveRecord() const { return m_live; }

    // A choice as the drop-downs make it.
    void chooseClass(qint64 classId);
    void chooseStudent(const QString &id);
    // What the 10-second timer does.
    void tick();

signals:
    void liveFetchEnded();
    void studentsLoaded();

private:
    void presentState();
    void showLive();
    void loadLive(const QString &id, bool showLoader, bool chosen);
    QCoro::Task<> fetchLive(QString id, bool showLoader);
    QCoro::Task<> fetchClass(qint64 classId, quint64 generation);
    void restartLiveRefresh();

    std::shared_ptr<SchoolApiService> m_api;
    QString m_token;
    JsonList m_classes;
    JsonList m_students;
    std::optional<qint64> m_classId;
    QString m_studentId;
    std::optional<Json> m_live;
    bool m_studentsLoading = false;
    bool m_liveLoading = false;
    int m_fetches = 0;
    quint64 m_classGeneration = 0;
    QTimer m_timer;

    QComboBox *m_classBox = nullptr;
    QLineEdit *m_search;
    QStackedWidget *m_body;
    QComboBox *m_studentBox;
    BusyButton *m_refresh;
    QStackedWidget *m_livePart;
    QVBoxLayout *m_mapHolder;
    ToggleMap *m_map = nullptr;
    VanHeroCard *m_hero;
};

} // namespace qb
