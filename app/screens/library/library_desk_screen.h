#pragma once
// The library desk: the library's figures, its tools, the rail of the library's screens on
// wide windows, and the loans with their search, their pages of ten and "Return". Books are
// lent from the issue dialog. The desk makes no role test of its own; the backend decides.

#include "core/json.h"
#include "core/overlay.h"
#include "screens/library/library_desk_rules.h"

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <optional>

#include <memory>

class QLabel;
class QPushButton;
class QScrollArea;

namespace qb {

class RowRoutine;
class SaveRoutine;

class AuthProvider;
class CardGrid;
class FigureCard;
class LibraryDeskShell;
class LibraryLoanModel;
class LibraryLoanSearchBar;
class LibraryLoanView;
class LibrarySelectField;
class LoadingPage;
class ProgressRing;
class SchoolApiService;
class TopBar;

// What one load of the desk brings, in the order it is asked for.
struct LibraryDeskData
{
    qb::JsonList loans;
    qb::JsonList books;
    qb::JsonList classes;
    qb::JsonList reservations;
    Json figures = Json::object();
    qb::JsonList staff; // the nine role lists joined in their order
};

// The issue dialog: a book, a student (by class) or a staff member, and the due date.
class LibraryIssueDialog : public QWidget
{
    Q_OBJECT
public:
    LibraryIssueDialog(AuthProvider &auth, std::shared_ptr<SchoolApiService> api, const LibraryDeskData &data,
                       QWidget *desk, QWidget *parent = nullptr);

    void setHandle(const ModalHandle &handle) { m_handle = handle; }
    const ModalHandle &handle() const { return m_handle; }

    // The choices, as the fields' pickers set them.
    void chooseBook(qint64 id);
    void setBorrowerKind(library::BorrowerKind kind);
    void chooseClass(qint64 id);
    void chooseStudent(qint64 id);
    void chooseStaff(qint64 id);
    void setDueDate(const QDate &day);

    library::BorrowerKind borrowerKind() const { return m_kind; }
    std::optional<qint64> classId() const { return m_classId; }
    std::optional<qint64> studentId() const { return m_studentId; }
    std::optional<qint64> staffId() const { return m_staffId; }
    const qb::JsonList &students() const { return m_students; }
    bool isLoadingStudents() const { return m_loadingStudents; }
    bool isSubmitting() const;
    QDateTime dueDate() const { return m_due; }
    const qb::JsonList &availableBooks() const { return m_books; }

    // Sends the issue (the "Issue Book" button).
    void submit();

signals:
    // The backend took the issue; the dialog has closed.
    void issued();
    // A students request or an issue ended.
    void studentsSettled();
    void submitSettled();

private:
    QCoro::Task<> pickBook();
    QCoro::Task<> pickClass();
    QCoro::Task<> pickStudent();
    QCoro::Task<> pickStaff();
    QCoro::Task<> pickDueDate();
    QCoro::Task<> loadStudents(qint64 classId);
    QCoro::Task<> send();
    void sync();
    QString token() const;

    QPointer<AuthProvider> m_auth;
    std::shared_ptr<SchoolApiService> m_api;
    QPointer<QWidget> m_desk;
    ModalHandle m_handle;
    qb::JsonList m_books;
    qb::JsonList m_classes;
    qb::JsonList m_staff;

    std::optional<qint64> m_bookId;
    library::BorrowerKind m_kind = library::BorrowerKind::student;
    std::optional<qint64> m_classId;
    std::optional<qint64> m_studentId;
    std::optional<qint64> m_staffId;
    qb::JsonList m_students;
    bool m_loadingStudents = false;
    quint64 m_studentsRequest = 0;
    QDateTime m_due;
    SaveRoutine *m_saving = nullptr;

    LibrarySelectField *m_bookField;
    QPushButton *m_studentKind;
    QPushButton *m_staffKind;
    QWidget *m_studentPart;
    LibrarySelectField *m_classField;
    LibrarySelectField *m_studentField;
    LibrarySelectField *m_staffField;
    QPushButton *m_dueRow;
    QPushButton *m_issue;
    ProgressRing *m_issueRing;
    QPushButton *m_cancel;
};

class LibraryDeskScreen : public QWidget
{
    Q_OBJECT
public:
    explicit LibraryDeskScreen(AuthProvider &auth, QWidget *parent = nullptr);
    ~LibraryDeskScreen() override;

    // Back to the first page and a new load; the newest load is the one shown.
    void refresh();
    // The issue dialog over the desk (the "Issue Book" tool).
    LibraryIssueDialog *openIssueDialog();
    // Shown as a home tab, the desk has no way back.
    void setBackVisible(bool visible);

    LoadingPage *page() const { return m_page; }
    const LibraryDeskData &data() const { return m_data; }
    int pageCount() const { return m_pageCount; }
    int matchCount() const { return int(m_matches.size()); }
    LibraryDeskShell *shell() const { return m_shell; }
    CardGrid *figureGrid() const { return m_figureGrid; }
    CardGrid *toolGrid() const { return m_toolGrid; }
    QList<FigureCard *> figureCards() const { return m_figures; }
    LibraryLoanSearchBar *searchBar() const { return m_search; }
    LibraryLoanView *loanList() const { return m_list; }
    LibraryLoanModel *loans() const { return m_model; }
    QPushButton *loadMoreButton() const { return m_loadMore; }
    QLabel *noMatchLabel() const { return m_noMatch; }

signals:
    // A return ended: true when the backend took it.
    void returnFinished(bool ok);

private:
    // Every list of the desk; with people, the classes and staff of an earlier load are kept
    // and only the rest is asked for.
    static QCoro::Task<LibraryDeskData> fetch(std::shared_ptr<SchoolApiService> api, QString token,
                                              std::optional<LibraryDeskData> people = std::nullopt);
    // The reload after a loan changed (an issue, a return): the loans, books, reservations and
    // figures; the classes and the staff, which a loan does not change, are kept.
    void reloadLoans();
    QCoro::Task<> returnBook(Json loan);
    bool show(LibraryDeskData &data);
    void showLoans();
    QWidget *buildContent();
    void openRoute(const QString &route);

    QPointer<AuthProvider> m_auth;
    std::shared_ptr<SchoolApiService> m_api;
    LibraryDeskData m_data;
    std::vector<QString> m_searchTexts; // per loan, read once per load
    std::vector<int> m_matches;
    int m_pageCount = 1;
    bool m_keepPeople = false; // the next load keeps the classes and staff shown
    ModalHandle m_issueHandle;

    TopBar *m_bar = nullptr;
    LoadingPage *m_page = nullptr;
    LibraryDeskShell *m_shell = nullptr;
    QScrollArea *m_scroll = nullptr; // the desk's page, the loans among its parts
    CardGrid *m_figureGrid = nullptr;
    CardGrid *m_toolGrid = nullptr;
    QList<FigureCard *> m_figures;
    LibraryLoanSearchBar *m_search = nullptr;
    LibraryLoanView *m_list = nullptr;
    LibraryLoanModel *m_model = nullptr;
    RowRoutine *m_returning = nullptr; // the loans being returned
    QPushButton *m_loadMore = nullptr;
    QLabel *m_noMatch = nullptr;
};

} // namespace qb
