#pragma once
// The class timetable's file actions: the school's timetable imported from a CSV or XLSX sheet
// and exported to CSV, the import help with its sample file, and the shown class's grid shared
// as a picture. Results are shown over the screen given; nothing once it is gone.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace qb {

class AuthProvider;
class SchoolApiService;
class SaveRoutine;
class TimetableGridModel;

class TimetableFileActions : public QObject
{
    Q_OBJECT
public:
    TimetableFileActions(AuthProvider &auth, std::shared_ptr<SchoolApiService> api, QWidget *screen);

    // "Import timetable": onImported runs once an import has finished.
    void importTimetable(std::function<void()> onImported);
    // "Export timetable".
    void exportTimetable();
    // "Import info".
    void showImportInfo();

    // "Share timetable JPG": the grid of the class labelled classLabel as a picture; refused
    // without a class or without periods. One share at a time: a press while one runs does nothing.
    void shareImage(const TimetableGridModel &grid, bool classShown, const QString &classLabel);
    bool isSharing() const;
    // How long the shared picture waits for the school's logo (tests shorten it).
    void setLogoDeadline(int ms) { m_logoDeadlineMs = ms; }

private:
    QString token() const;

    QPointer<AuthProvider> m_auth;
    std::shared_ptr<SchoolApiService> m_api;
    QPointer<QWidget> m_screen;
    SaveRoutine *m_sharing = nullptr; // the share in flight
    std::optional<int> m_logoDeadlineMs; // none: the picture's own deadline
};

} // namespace qb
