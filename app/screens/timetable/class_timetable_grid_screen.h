#pragma once
// The class timetable: one class's week as a grid of day rows and period columns, with the
// class field and the "Periods" and "Filled" figures above it. Everyone may look at any class;
// managers (admin, receptionist, office executive) get the tools that change it.
//
// The whole school's classes, periods and entries are loaded at once (three requests side by
// side; managers also get the subjects and teachers), so choosing another class sends nothing.
// Which rows a class shows is kept on this device: its custom days and its hidden standard days,
// two lists in the preferences per class.

#include "core/json.h"
#include "core/overlay.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QLabel;
class QStackedWidget;
class QToolButton;

namespace qb {

class AuthProvider;
class LoadingPage;
class Navigator;
class SaveRoutine;
class SchoolApiService;
class ServerState;
class TimetableGridModel;
class TimetableGridView;
class TimetableMetricPill;
class TimetableGeneratorSheet;
class TimetablePeriodSheet;
class TimetablePickerTile;
class TopBar;

// The timetable's file actions, owned by the screen of the route.
struct TimetableFileActions
{
    // Runs the import; the routine given is run when an import has finished.
    std::function<void(std::function<void()>)> onImport;
    std::function<void()> onExport;
    std::function<void()> onShowImportInfo;
};

struct CellEditorState;

class ClassTimetableGridScreen : public QWidget
{
    Q_OBJECT
public:
    ClassTimetableGridScreen(AuthProvider &auth, bool canManage, TimetableFileActions actions, QWidget *parent = nullptr);
    ~ClassTimetableGridScreen() override;

    // Managers get the save button, the tools, the full menu and interactive headings and cells.
    // Changing it redraws the screen; nothing is loaded again.
    void setCanManage(bool canManage);
    bool canManage() const { return m_canManage; }

    // Loads everything again, the whole screen showing the loading indicator meanwhile.
    void refresh();

    LoadingPage *page() const { return m_page; }
    TimetableGridModel *gridModel() const { return m_model; }
    std::optional<qint64> selectedClassId() const { return m_selectedClassId; }
    // The rows of the shown class.
    QStringList timetableDays() const;
    const std::vector<Json> &entries() const { return m_entries; }
    // How long the shared picture waits for the school's logo (tests shorten it).
    void setLogoDeadline(int ms) { m_logoDeadlineMs = ms; }

    // "Quick rows" (class_timetable_grid_quick_rows.cpp): the periods of one day as rows; the day
    // shown is initialDay when the class shows it, else its first day. Ends when the sheet closes.
    QCoro::Task<> openQuickRowsEditor(QString initialDay = {});

    // "Delete": true only when the user pressed it.
    static QCoro::Task<bool> confirmTimetableDelete(const QString &message, const QString &title);

private:
    struct Loaded;
    static QCoro::Task<Loaded> fetch(std::shared_ptr<SchoolApiService> api, QString token, bool manager);
    bool show(Loaded &data);

    void buildChrome();
    void showNoPeriodsPanel();
    void redraw();
    void openMenu();
    void saveTimetableContent();
    // "Share timetable JPG" (class_timetable_grid_share.cpp).
    QCoro::Task<> shareTimetableImage();

    // True when a class was chosen (the one shown included).
    QCoro::Task<bool> selectClass();
    // The navigator a manager's tool opens its sheet on: none while that sheet (open) is
    // already open, and none when no class is shown and the user picks none.
    QCoro::Task<Navigator *> toolReady(ModalHandle open);
    static ModalHandle openToolSheet(Navigator *navigator, QWidget *sheet, const QString &scrimName, QWidget *focus);
    QCoro::Task<> addTimetableDay();
    QCoro::Task<> deleteTimetableDay(QString day);
    QCoro::Task<> addPeriodColumn();
    // The cell editor (class_timetable_grid_cells.cpp).
    // The editor's sheet, or an invalid handle when none opened.
    ModalHandle editCell(QString day, Json period);
    QCoro::Task<> saveCell(ModalHandle handle, QString day, Json period, std::optional<Json> entry,
                           std::shared_ptr<CellEditorState> state, bool fullWeek, bool duplicate);
    QCoro::Task<> clearCell(ModalHandle handle, Json entry);
    // Writes one cell; the stored record, or none when nothing was sent.
    QCoro::Task<std::optional<Json>> upsertCell(QString token, const CellEditorState &state, QString day,
                                               std::optional<Json> entry, Json period);
    void mergeTimetableEntry(const Json &record, const Json *existing);
    QCoro::Task<> pickQuickRowsClass(ModalHandle handle);
    // "Create Period Table".
    void setupPeriods();
    void createPeriodTable(TimetableGeneratorSheet *sheet, SaveRoutine *saving, ModalHandle handle,
                           std::shared_ptr<std::optional<qint64>> chosen);
    void editPeriod(Json period);
    QCoro::Task<> deletePeriodColumn(ModalHandle sheet, Json period);
    // The Column and Edit Period sheets: the press of their main button.
    void savePeriod(TimetablePeriodSheet *sheet, SaveRoutine *saving, ModalHandle handle,
                    std::optional<Json> period);
    // The stored lists of a class (empty without one); a store that cannot be read shows its
    // failure and gives empty lists.
    std::pair<QStringList, QStringList> readDayLists(std::optional<qint64> classId);

    QPointer<AuthProvider> m_auth;
    std::shared_ptr<SchoolApiService> m_api;
    bool m_canManage;
    TimetableFileActions m_actions;

    std::vector<Json> m_classes;
    std::vector<Json> m_periods;
    std::vector<Json> m_entries;
    std::vector<Json> m_subjects;
    std::vector<Json> m_teachers;
    QStringList m_customDays;
    QStringList m_hiddenDays;
    std::optional<qint64> m_selectedClassId;
    bool m_sharingImage = false;
    std::optional<int> m_logoDeadlineMs; // none: the picture's own deadline
    bool m_choosingClass = false;
    bool m_choosingForTool = false;
    bool m_deletingRow = false;
    ModalHandle m_rowSheet;    // the Row tool's sheet while it is open
    ModalHandle m_periodSheet; // the Column or Edit Period sheet while it is open
    ModalHandle m_generatorSheet;
    ModalHandle m_cellSheet;
    ModalHandle m_quickRowsSheet;
    bool m_deletingColumn = false;

    LoadingPage *m_page = nullptr;
    TopBar *m_bar = nullptr;
    QAction *m_refresh = nullptr;
    QAction *m_save = nullptr;
    QToolButton *m_saveButton = nullptr;
    QToolButton *m_menuButton = nullptr;
    TimetablePickerTile *m_classField = nullptr;
    TimetableMetricPill *m_periodsPill = nullptr;
    TimetableMetricPill *m_filledPill = nullptr;
    QWidget *m_tools = nullptr;
    QStackedWidget *m_gridArea = nullptr;
    ServerState *m_noPeriods = nullptr;
    bool m_noPeriodsForManager = false;
    TimetableGridView *m_grid = nullptr;
    TimetableGridModel *m_model = nullptr;
};

} // namespace qb
