#pragma once
// The class timetable: one class's week as a grid of day rows and period columns, with the
// class field and the "Periods" and "Filled" figures above it. Everyone may look at any class;
// managers (admin, receptionist, office executive) get the tools that change it.
//
// The whole school's classes, periods and entries are loaded at once (three requests side by
// side; managers also get the subjects and teachers), so choosing another class sends nothing.
// Which rows a class shows is kept on this device: its custom days and its hidden standard days,
// two lists in the preferences per class.
//
// The screen composes its parts around one board (timetable_board.h): the grid panel it draws
// the board with, the cell editor, the period tools and the file actions; it owns the load, the
// app bar with its menu, the class choice and the quick rows.

#include "core/json.h"
#include "core/overlay.h"
#include "screens/timetable/timetable_board.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QAction;
class QToolButton;

namespace qb {

class AuthProvider;
class LoadingPage;
class Navigator;
class SchoolApiService;
class TimetableCellEditor;
class TimetableFileActions;
class TimetableGridModel;
class TimetableGridPanel;
class TimetablePeriodTools;
class TopBar;

class ClassTimetableGridScreen : public QWidget
{
    Q_OBJECT
public:
    ClassTimetableGridScreen(AuthProvider &auth, bool canManage, QWidget *parent = nullptr);
    ~ClassTimetableGridScreen() override;

    // Managers get the save button, the tools, the full menu and interactive headings and cells.
    // Changing it redraws the screen; nothing is loaded again.
    void setCanManage(bool canManage);
    bool canManage() const { return m_canManage; }

    // Loads everything again, the whole screen showing the loading indicator meanwhile.
    void refresh();

    LoadingPage *page() const { return m_page; }
    TimetableGridPanel *panel() const { return m_panel; }
    TimetableGridModel *gridModel() const;
    TimetableCellEditor *cellEditor() const { return m_cellEditor; }
    TimetablePeriodTools *periodTools() const { return m_periodTools; }
    TimetableFileActions *fileActions() const { return m_fileActions; }
    std::optional<qint64> selectedClassId() const { return m_board.selectedClassId; }
    // The rows of the shown class.
    QStringList timetableDays() const { return m_board.days(); }
    const std::vector<Json> &entries() const { return m_board.entries; }
    // How long the shared picture waits for the school's logo (tests shorten it).
    void setLogoDeadline(int ms);

    // "Quick rows" (class_timetable_grid_quick_rows.cpp): the periods of one day as rows; the day
    // shown is initialDay when the class shows it, else its first day. Ends when the sheet closes.
    QCoro::Task<> openQuickRowsEditor(QString initialDay = {});

private:
    struct Loaded;
    static QCoro::Task<Loaded> fetch(std::shared_ptr<SchoolApiService> api, QString token, bool manager);
    bool show(Loaded &data);

    void buildChrome();
    void redraw();
    void openMenu();
    void saveTimetableContent();

    // True when a class was chosen (the one shown included).
    QCoro::Task<bool> selectClass();
    // True when a class is shown, after asking the user for one when none is (one question at
    // a time: none while another tool asks).
    QCoro::Task<bool> ensureClass();
    // The cell editor for a manager; the editor's sheet, or an invalid handle when none opened.
    ModalHandle editCell(const QString &day, const Json &period);
    void setupPeriods();
    QCoro::Task<> pickQuickRowsClass(ModalHandle handle);

    QPointer<AuthProvider> m_auth;
    std::shared_ptr<SchoolApiService> m_api;
    bool m_canManage;
    TimetableBoard m_board;
    bool m_choosingClass = false;
    bool m_choosingForTool = false;
    ModalHandle m_quickRowsSheet;

    LoadingPage *m_page = nullptr;
    TopBar *m_bar = nullptr;
    QAction *m_refresh = nullptr;
    QAction *m_save = nullptr;
    QToolButton *m_saveButton = nullptr;
    QToolButton *m_menuButton = nullptr;
    TimetableGridPanel *m_panel = nullptr;
    TimetableCellEditor *m_cellEditor = nullptr;
    TimetablePeriodTools *m_periodTools = nullptr;
    TimetableFileActions *m_fileActions = nullptr;
};

} // namespace qb
