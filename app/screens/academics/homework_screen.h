#pragma once
// The homework register. A teacher sees every homework the backend lists, with "Add" and an
// edit and a delete button on each card; every other user sees it read-only with a row of
// subject chips. Both views show one due day at a time and page from day to day. A card opens
// the detail page; the teacher's "Add" and edit open the posting sheet.

#include "core/json.h"
#include "services/school_api_service.h"

#include <qcoro/qcorotask.h>

#include <QDate>
#include <QWidget>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QHBoxLayout;
class QVBoxLayout;
class QPushButton;

namespace qb {

class AuthProvider;
class LoadingPage;
class RowRoutine;
class OnlineDatePager;

class HomeworkScreen : public QWidget
{
    Q_OBJECT
public:
    // Pushed, the screen has a back button in its bar; in place under the home header it has none.
    enum class Placement { Pushed, InPlace };
    explicit HomeworkScreen(AuthProvider &auth, Placement placement = Placement::Pushed, QWidget *parent = nullptr);
    ~HomeworkScreen() override;

    QDate selectedDate() const { return m_selectedDate; }
    QString subjectFilter() const { return m_filter; }
    bool isTeacherView() const;
    // Starts a new load; only the newest one is applied.
    void reload();
    // Moves the shown day; sends nothing.
    void shiftSelectedDate(int days);

    // Opens the posting sheet for a new homework (no map) or an edit; completes when it closes.
    QCoro::Task<> showAddDialog(std::optional<Json> homework = std::nullopt);

    // After a successful save in the sheet: back to today and reload; after an add the day's
    // list shows its top.
    void savedFromSheet(bool edited);

private:
    QCoro::Task<JsonList> fetch();
    // Puts the loaded items on screen; false when there are none (the empty panel).
    bool showItems();
    QCoro::Task<> deleteHomework(Json homework);
    void openHomework(const Json &homework);
    void rebuild();
    void rebuildChips();
    void refreshBar();
    void authChanged();

    AuthProvider *m_auth;
    std::shared_ptr<SchoolApiService> m_api; // the session's
    RowRoutine *m_deleting = nullptr; // the homework being deleted
    Placement m_placement;
    QString m_filter = QStringLiteral("All");
    QDate m_selectedDate;
    QString m_lastToken;
    std::vector<Json> m_loaded; // as the backend listed them
    std::vector<Json> m_items;  // those shown: a parent's, of the active child's class
    bool m_sheetOpen = false;

    QLabel *m_subtitle = nullptr;
    QPushButton *m_addButton = nullptr;
    LoadingPage *m_page = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_chipRow = nullptr;
    QHBoxLayout *m_chipLayout = nullptr;
    OnlineDatePager *m_pager = nullptr;
    QStackedWidget *m_dayStack = nullptr;
    QWidget *m_noneAtAll = nullptr;
    QWidget *m_dayEmpty = nullptr;
    QScrollArea *m_dayScroll = nullptr;
};

} // namespace qb
