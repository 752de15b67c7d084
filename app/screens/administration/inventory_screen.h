#pragma once
// The school's asset inventory: summary figures, the assets (searched and filtered by
// condition on the client) with the asset sheet to add and edit them, and the categories,
// which are added, renamed, deleted, imported from a file and exported to a CSV file in the
// downloads folder. Every change reloads the summary, the categories and the assets together.

#include "core/async.h"
#include "core/json.h"

#include <qcoro/qcorotask.h>

#include <QWidget>

#include <memory>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace qb {

class ActionCardView;
class AuthProvider;
class RecordListModel;
class RowRoutine;
class SchoolApiService;
class TopBar;

class InventoryScreen : public QWidget
{
    Q_OBJECT
public:

    explicit InventoryScreen(AuthProvider &auth, QWidget *parent = nullptr);
    ~InventoryScreen() override;

    // Reloads the summary, the categories and the assets (the reload button, and after every change).
    void reload();
    // The asset sheet: with an asset it edits that asset, without one it adds an asset.
    void openAssetForm(const Json *asset = nullptr);

    bool isLoading() const { return m_loading; }
    const Json &summary() const { return m_summary; }
    const JsonList &assets() const { return m_assets; }
    const JsonList &categories() const { return m_categories; }
    QString conditionFilter() const { return m_filter; }
    // The assets the list shows now.
    RecordListModel *shownAssets() const { return m_shown; }
    ActionCardView *assetList() const { return m_list; }
    QTabBar *tabs() const { return m_tabs; }
    std::shared_ptr<SchoolApiService> api() const { return m_api; }
    QString token() const;

signals:
    // A load ended (applied or failed).
    void loadFinished();

private:
    QCoro::Task<> load();
    void setLoading(bool loading);
    void setFilter(const QString &word);
    void showAssets();
    void showCategories();
    void openAssetMenu(int row, QPoint at);
    QCoro::Task<> deleteAsset(Json asset);
    QCoro::Task<> addCategory();
    QCoro::Task<> renameCategory(Json category);
    QCoro::Task<> deleteCategory(Json category);
    QCoro::Task<> importCategories();
    QCoro::Task<> exportCategories();
    QWidget *buildAssetsTab();
    QWidget *buildCategoriesTab();

    AuthProvider *m_auth;
    std::shared_ptr<SchoolApiService> m_api;
    Generation m_generation;
    RowRoutine *m_deleting = nullptr; // the asset and category deletes, one a record
    bool m_loading = true;
    Json m_summary = Json::object();
    JsonList m_categories;
    JsonList m_assets;
    QString m_search;
    QString m_filter;

    TopBar *m_bar = nullptr;
    QAction *m_reload = nullptr;
    QAction *m_add = nullptr;
    QTabBar *m_tabs = nullptr;
    QStackedWidget *m_body = nullptr;   // the placeholder or the tabs
    QStackedWidget *m_pages = nullptr;  // the two tabs
    QLabel *m_totalAssets = nullptr;
    QLabel *m_totalValue = nullptr;
    QLabel *m_maintenance = nullptr;
    QLineEdit *m_searchField = nullptr;
    QList<QPushButton *> m_chips;
    QStackedWidget *m_assetStack = nullptr; // the list or "No Assets Found"
    RecordListModel *m_shown = nullptr;
    ActionCardView *m_list = nullptr;
    QVBoxLayout *m_categoryColumn = nullptr;
};

} // namespace qb
