#pragma once
// The school's class management screen: class levels with their class sections, grouped by
// level in the class-level order (or its reverse), searched, ticked and deleted together. It
// starts the other class actions: the edit sheet of a section, "Add Class" (a class level), the
// default levels, and the section management screen (from a level that has no section yet).
//
// The menu opens the academic sessions and the school-wide promotion; a tile's "Promote" the
// promotion of chosen students of that section.
//
// A tap on a tile opens the class detail while nothing is ticked and ticks or unticks it
// otherwise; a press held for about half a second, or Ctrl+click, ticks or unticks it.

#include "core/json.h"
#include "screens/administration/admin_classes_rules.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <exception>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace qb {

class AdminEmptyState;
class AdminSummaryCard;
class AuthProvider;
class ClassListView;
class LoadingPage;
class ProgressRing;
class SaveRoutine;
class SchoolApiService;

class AdminClassesScreen : public QWidget
{
    Q_OBJECT
public:
    // withBack: the page was pushed (a route); a home tab shows no back button.
    explicit AdminClassesScreen(AuthProvider &auth, bool withBack = true, QWidget *parent = nullptr);
    ~AdminClassesScreen() override;

    // Loads the sections and the levels again (the class forms end with it).
    void reload();

    const qb::JsonList &rows() const { return m_rows; }
    QString searchQuery() const { return m_searchQuery; }
    bool sortAscending() const { return m_lowLevelsFirst; }
    const QStringList &selectedSectionIds() const { return m_selected; }
    // The delete of the ticked sections is running.
    bool isDeletingSelection() const;
    // The access token of the signed-in user (empty when none).
    QString token() const;
    std::shared_ptr<SchoolApiService> api() const { return m_api; }
    AuthProvider *auth() const { return m_auth; }

    LoadingPage *page() const { return m_page; }
    ClassListView *list() const { return m_list; }
    // The press-and-hold timer of a tile (tests fire it rather than waiting).
    QTimer *holdTimer() const { return m_holdTimer; }

    void setSortAscending(bool ascending);
    // The actions of a row, as its tile, card and menu start them.
    void tapRow(const Json &row);
    void longPressRow(const Json &row);
    void toggleSectionSelection(const QString &id);
    QCoro::Task<> confirmDeleteClass(Json row);
    QCoro::Task<> confirmDeleteClassLevel(Json row);
    QCoro::Task<> deleteSelectedSections();
    void selectAllOrClear();

signals:
    // An action of this screen ended (done, refused or cancelled).
    void actionFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Awaits a delete already sent: on success the list reloads and done is said, on failure
    // why; then actionFinished, while the screen is shown.
    QCoro::Task<> finishDelete(QCoro::Task<> request, QString done);
    void redraw();
    void updateSelectionBar();
    void openMenu();
    void openSortMenu();
    void openTileMenu(const Json &row, const QPoint &globalPos);
    void openSections();
    void holdFired();

    AuthProvider *m_auth;
    std::shared_ptr<SchoolApiService> m_api;
    qb::JsonList m_rows;
    QString m_searchQuery;
    bool m_lowLevelsFirst = true; // the order 1 to 12, else 12 to 1
    QStringList m_selected;

    LoadingPage *m_page = nullptr;
    QLineEdit *m_search = nullptr;
    QToolButton *m_sortButton = nullptr;
    QToolButton *m_menuButton = nullptr;
    AdminSummaryCard *m_summary = nullptr;
    QWidget *m_selectionBar = nullptr;
    QLabel *m_selectionCount = nullptr;
    QPushButton *m_selectAll = nullptr;
    QToolButton *m_deleteSelected = nullptr;
    SaveRoutine *m_deleteRoutine = nullptr;
    ProgressRing *m_deleteRing = nullptr;
    QStackedWidget *m_listOrEmpty = nullptr;
    ClassListView *m_list = nullptr;
    AdminEmptyState *m_empty = nullptr;
    QPushButton *m_addClass = nullptr;
    QTimer *m_holdTimer = nullptr;
    int m_pressedIndex = -1;
    bool m_holdDone = false;
};

// The text an action shows for a failure: a backend refusal's own text, else the failure's.
QString actionFailureText(std::exception_ptr error);

} // namespace qb
