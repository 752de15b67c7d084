#pragma once
// The library tools page of the librarian (also the librarian's first home tab) and of the
// library staff: a More page with a live "Library Dashboard" block above its title, counting
// the book titles, the issued books and the reservations made for students and for staff.

#include "core/async.h"
#include "core/json.h"
#include "screens/home/more_menus.h"
#include "services/school_api_service.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

namespace qb {

class AuthProvider;
class MoreTabScaffold;
class StatsGrid;
class ThemeProvider;

struct LibraryHomeSummary
{
    qint64 totalBooks = 0;
    qint64 issuedBooks = 0;
    qint64 studentReservations = 0;
    qint64 staffReservations = 0;

    friend bool operator==(const LibraryHomeSummary &, const LibraryHomeSummary &) = default;
};

class LibraryToolsTab : public QWidget
{
    Q_OBJECT
public:
    enum class SummaryState { loading, loaded, failed };

    // staffMode: the library staff's page ("Library Staff Tools"), else the librarian's.
    LibraryToolsTab(bool staffMode, AuthProvider &auth, ThemeProvider &theme, QWidget *parent = nullptr);

    bool isStaffMode() const { return m_staffMode; }
    MorePage page() const { return m_staffMode ? MorePage::libraryStaff : MorePage::librarian; }
    MoreTabScaffold *scaffold() const { return m_scaffold; }
    SummaryState summaryState() const { return m_state; }
    const std::optional<LibraryHomeSummary> &summary() const { return m_summary; }

    // A dashboard value as a whole number: its text form read as a whole decimal number; none,
    // null and anything else (12.0, 12.5, a word) give 0.
    static qint64 summaryInt(const Json *value);
    // The summary of a dashboard reply (a map, else nothing) and the reservation rows.
    static LibraryHomeSummary summarize(const Json &dashboard, const JsonList &reservations);

    // Starts a new load; the block shows the progress indicator until it ends.
    void refresh();

signals:
    void summaryStateChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<LibraryHomeSummary> loadSummary();
    QCoro::Task<> runLoad();
    void showState();

    bool m_staffMode;
    QPointer<AuthProvider> m_auth;
    std::shared_ptr<SchoolApiService> m_api; // the session's
    MoreTabScaffold *m_scaffold;
    Generation m_loads;
    bool m_started = false;
    SummaryState m_state = SummaryState::loading;
    std::optional<LibraryHomeSummary> m_summary;

    QWidget *m_header;
    QWidget *m_loadingView;
    QWidget *m_loadedView;
    QWidget *m_failedView;
    QToolButton *m_refresh;
    QPushButton *m_retry;
    QWidget *m_cardGrid;
};

} // namespace qb
