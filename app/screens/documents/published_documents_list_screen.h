#pragma once
// The staff list of published documents (certificates or ID cards) for one document keyword,
// grouped by class: a filter bar over the class grid, a class's certificate types (when grouped
// by type), the class's documents with Open, Download, Share (and Edit), and the class ZIP. The
// certificate studio and the ID card designer open it as a page with their own settings and
// renderer; "Edit" closes it with the row's student id as the page's result.

#include "screens/documents/published_documents.h"
#include "widgets/document_renderer.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace qb {

class ActionCardView;
class AuthProvider;
class SaveRoutine;
class WorkProgress;
class WorkProgressPanel;
class LoadingPage;
class RecordListModel;
class RecordListView;
class SchoolApiService;
class TopBar;

struct PublishedListSettings
{
    QString title;     // "Certificate List"
    QString keyword;   // "certificate"
    QString emptyText; // "No certificates published yet."
    bool showEdit = false;
    bool groupByType = false;
    DocumentRenderer renderDocument;
};

class PublishedDocumentsListScreen : public QWidget
{
    Q_OBJECT
public:
    PublishedDocumentsListScreen(AuthProvider &auth, PublishedListSettings settings, QWidget *parent = nullptr);
    ~PublishedDocumentsListScreen() override;

    // Pushes the list as a page; gives the student id its "Edit" chose, or empty text.
    static QCoro::Task<QString> open(AuthProvider &auth, PublishedListSettings settings);

    // The load's limit (12 s) and the deadline of one stored file of a class ZIP (30 s); tests
    // shorten them.
    static int loadLimitMs();
    static void setLoadLimitMs(int milliseconds);
    static int zipFileDeadlineMs();
    static void setZipFileDeadlineMs(int milliseconds);

    const PublishedListSettings &settings() const { return m_settings; }
    const std::vector<published::PublishedClassGroup> &groups() const { return m_groups; }
    const published::PublishedFilters &filters() const { return m_filters; }
    std::vector<published::PublishedClassGroup> shownGroups() const;
    const std::optional<published::PublishedClassGroup> &chosenGroup() const { return m_chosenGroup; }
    const std::optional<QString> &chosenType() const { return m_chosenType; }
    // The items the class detail shows.
    std::vector<published::PublishedDocumentItem> detailItems() const;
    bool isBusy() const;
    LoadingPage *page() const { return m_page; }

    // What the user does, callable as the controls call them.
    void setFilters(const published::PublishedFilters &filters);
    void chooseGroup(int shownIndex);
    void chooseType(const QString &type);
    void goBack();
    void refresh();
    QCoro::Task<> openItem(published::PublishedDocumentItem item);
    QCoro::Task<> downloadItem(published::PublishedDocumentItem item);
    QCoro::Task<> shareItem(published::PublishedDocumentItem item);
    void editItem(const published::PublishedDocumentItem &item);
    QCoro::Task<> downloadClassZip();

signals:
    // The shown view changed (class list, type list, class detail) or its data did.
    void viewChanged();
    void busyChanged(bool busy);
    // Edit was chosen (also when the page is not on a navigator).
    void editRequested(const QString &studentId);

private:
    QCoro::Task<std::vector<published::PublishedClassGroup>> load();
    bool show(std::vector<published::PublishedClassGroup> &groups);
    QWidget *buildClassesView();
    QWidget *buildTypesView();
    QWidget *buildDetailView();
    QWidget *buildHeader(QToolButton *&back, QLabel *&title, QPushButton *zip);
    void fillChoices();
    void rebuild();
    void layoutGrid();
    void showBusy(bool busy);
    void showItemMenu(int row, QPoint at);

    QPointer<AuthProvider> m_auth;
    PublishedListSettings m_settings;
    std::shared_ptr<SchoolApiService> m_api;

    std::vector<published::PublishedClassGroup> m_groups;
    published::PublishedFilters m_filters;
    std::optional<published::PublishedClassGroup> m_chosenGroup;
    std::optional<QString> m_chosenType;
    SaveRoutine *m_zipping = nullptr; // the class ZIP
    bool m_filling = false;

    TopBar *m_bar = nullptr;
    LoadingPage *m_page = nullptr;
    QStackedWidget *m_views = nullptr;
    QWidget *m_classesView = nullptr;
    QLineEdit *m_search = nullptr;
    QComboBox *m_class = nullptr;
    QComboBox *m_year = nullptr;
    QComboBox *m_month = nullptr;
    QStackedWidget *m_classBody = nullptr;
    QListView *m_classGrid = nullptr;
    RecordListModel *m_classModel = nullptr;
    QLabel *m_noMatch = nullptr;
    QWidget *m_typesView = nullptr;
    QToolButton *m_typesBack = nullptr;
    QLabel *m_typesTitle = nullptr;
    RecordListView *m_typeList = nullptr;
    RecordListModel *m_typeModel = nullptr;
    QWidget *m_detailView = nullptr;
    QToolButton *m_detailBack = nullptr;
    QLabel *m_detailTitle = nullptr;
    QPushButton *m_zip = nullptr;
    // The class ZIP's progress and Cancel, shown while it is made.
    WorkProgressPanel *m_zipProgress = nullptr;
    std::shared_ptr<WorkProgress> m_zipWork;
    ActionCardView *m_detailList = nullptr;
    RecordListModel *m_detailModel = nullptr;
};

} // namespace qb
