#pragma once
// Online tests: multiple-choice tests that teachers and admins set for classes and that the
// other roles take. The workspace lists the tests of one day at a time, ten per page, with
// "Load more (n)"; a manager adds, edits and deletes tests and opens a test's results, a taker
// starts a test or reviews an attempted one.

#include "core/json.h"
#include "services/school_api_service.h"

#include <qcoro/qcorotask.h>

#include <QDate>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace qb {

class AuthProvider;
class LoadingPage;
class RowRoutine;
class OnlineDatePager;

class OnlineTestsWorkspace : public QWidget
{
    Q_OBJECT
public:
    explicit OnlineTestsWorkspace(AuthProvider &auth, QWidget *parent = nullptr);
    ~OnlineTestsWorkspace() override;

    QDate selectedDate() const { return m_selectedDate; }
    int pageCount() const { return m_pages; }
    bool isManager() const;
    AuthProvider &auth() const { return *m_auth; }

    // Page 1 of today, and a new load of the list ("Refresh", after a delete or a save).
    void backToToday();
    // After a save in the editor: back to today; after an add the list shows its top.
    void savedFromEditor(bool edited);
    // A new load of the list; the day and the pages stay.
    void reload();
    // Moves the shown day by calendar days and goes back to the first page; sends nothing.
    void shiftSelectedDate(int days);

    QCoro::Task<> showCreateTest(std::optional<Json> existing = std::nullopt, std::vector<Json> existingQuestions = {});
    QCoro::Task<> showEditTest(Json test);
    QCoro::Task<> deleteTest(QString id);
    QCoro::Task<> openTest(Json test);

    // The request path of a test, or of something below it ("results"): the id is one encoded
    // segment. Empty for an id that cannot be one ("", ".", "..").
    static QString testPath(const QString &id, const QString &below = {});

private:
    QCoro::Task<JsonList> fetch();
    bool showItems();
    void rebuild();
    QString token() const;

    AuthProvider *m_auth;
    std::shared_ptr<SchoolApiService> m_api;
    std::vector<Json> m_items;
    int m_pages = 1;
    QDate m_selectedDate;
    bool m_sheetOpen = false;
    // A test being opened (its detail, its results or the attempt screen): one at a time.
    bool m_opening = false;
    RowRoutine *m_deleting = nullptr; // the tests being deleted

    LoadingPage *m_page = nullptr;
    OnlineDatePager *m_pager = nullptr;
    QScrollArea *m_scroll = nullptr;
};

// The route's page: the bar ("Online Tests", Refresh, and Add for managers) over the workspace.
class OnlineTestsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit OnlineTestsScreen(AuthProvider &auth, QWidget *parent = nullptr);
    OnlineTestsWorkspace *workspace() const { return m_workspace; }

private:
    OnlineTestsWorkspace *m_workspace = nullptr;
    QPushButton *m_add = nullptr;
};

} // namespace qb
