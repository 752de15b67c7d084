#pragma once
// The module workspace: one generic screen that a FeatureScreenConfig turns into a register.
// It loads the register's items from the configured path in one request, orders them newest
// first, filters them by the search text, shows them ten at a time as tiles and runs the item
// actions (review, reply, delete, bulk delete) through the backend client. The session holder
// decides the rights; a new access token reloads the list.
//
// Lifecycle of the list (page, select mode and selection, reload):
//   created                    page 1, select off, empty selection, load
//   token changed (not empty)  page 1, selection kept, load
//   "Refresh" / "Retry"        page 1, selection kept, load
//   F5 (the pull to refresh)   page 1, select off, selection emptied, load
//   search text changed        page 1, select off, selection emptied
//   "Load more"                one page more
//   "Select" / "Cancel"        select mode toggled; the selection is emptied when it goes off
//   reload of extra actions    page 1, selection kept, load
// The loading page runs the loads: its placeholder, empty and failure panels, Retry, and F5
// (its refresh, which keeps the tiles on screen until the new items arrive). Only the newest
// load is applied. After a load, selected ids that are no longer there are
// dropped, and select mode ends when none is left.

#include "core/async.h"
#include "workspace/feature_config.h"
#include "workspace/feature_list_rules.h"
#include "workspace/feature_tiles.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/upload_file_preparer.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <memory>

class QAction;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace qb {

class RowRoutine;
class SaveRoutine;

class AuthProvider;
class FeatureTileView;
class LoadingPage;
class ReplyDialog;

class ModuleFeatureScreen : public QWidget
{
    Q_OBJECT
public:
    enum class State { loading, failed, empty, content };

    ModuleFeatureScreen(FeatureScreenConfig config, AuthProvider &auth, QWidget *parent = nullptr);
    ~ModuleFeatureScreen() override;

    const FeatureScreenConfig &config() const { return m_config; }

    // Whether the app bar may offer "Back" (when the workspace is its page's own content and
    // the page can be left). Tabs and home-tab bodies turn it off.
    void setBackAllowed(bool allowed);

    // What the screen shows now.
    State state() const { return m_state; }
    int page() const { return m_models.page(); }
    bool selectMode() const { return m_selectMode; }
    QStringList selectedIds() const { return m_selected; }
    int matchCount() const { return m_state == State::content ? m_models.matchCount() : 0; }
    int shownCount() const;
    FeatureTileView *listView() const { return m_list; }
    // The item shown in a row of the list.
    const Json *itemAt(int row) const;

    // The controls' actions (see the lifecycle above).
    void refresh();
    void pullToRefresh();
    void retry();
    void loadMore();
    void toggleSelectMode();

signals:
    // A load ended (applied or failed); tests wait for it.
    void loadFinished();
    // An older load answered after a newer one had started, and was dropped.
    void staleLoadIgnored();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    std::optional<UserRole> role() const;
    QString accessToken() const;
    bool bulkActive() const;

    // Starts a load from page 1, with the loading placeholder; the selection is kept.
    void reload();
    // The loading page's refresh is starting: select mode off and the selection emptied.
    void onRefreshStarting();
    // The request of a load (none without a session: an empty list at once).
    QCoro::Task<JsonList> fetchItems();
    bool applyLoaded(JsonList &items);
    void onPageState();
    void setState(State state);
    void onSessionChanged();

    void buildBar();
    void updateBackButton();
    void paintIcons();
    void rebuildBarActions();
    void updateBarActions();
    QWidget *buildContent();
    void rebuildList();
    FeatureTile tileFor(const Json &item, bool bulk) const;
    void updateBulkBar();

    // Tile actions.
    void onPartClicked(int row, TilePart part);
    void onLongPressed(int row);
    void tap(int row);
    void setChecked(const QString &id, bool checked);
    void openMenu(int row);
    void openForm(const Json *item);
    void openDetail(const Json &item);
    void selectAll();
    void clearSelection();
    void onSearchChanged();

    // Item actions.
    QCoro::Task<> review(QString id, QString status);
    void openReply(Json item);
    QCoro::Task<> sendReply(QString id, QString text, QPointer<ReplyDialog> dialog);
    QCoro::Task<> deleteItem(QString id);
    QCoro::Task<> deleteSelected();
    void showMessage(const QString &text, MessageKind kind);

    FeatureScreenConfig m_config;
    QPointer<AuthProvider> m_auth;
    std::shared_ptr<SchoolApiService> m_api; // the session's
    // Picks the form's attachments.
    std::shared_ptr<UploadFilePreparer> m_filePreparer = std::make_shared<UploadFilePreparer>();
    bool m_formOpening = false;
    std::optional<QString> m_loadedToken;

    featureList::ListModels m_models{this};
    bool m_selectMode = false;
    QStringList m_selected;
    RowRoutine *m_acting = nullptr; // the items whose review or deletion runs
    SaveRoutine *m_bulkDeleting = nullptr;
    State m_state = State::loading;
    bool m_backAllowed = true;
    std::optional<UserRole> m_shownRole;

    QFrame *m_bar = nullptr;
    QHBoxLayout *m_barRow = nullptr;
    QToolButton *m_back = nullptr;
    QToolButton *m_refresh = nullptr;
    QList<QPointer<QWidget>> m_extras;
    QToolButton *m_selectToggle = nullptr;
    QToolButton *m_add = nullptr;

    LoadingPage *m_body = nullptr;
    QWidget *m_searchRow = nullptr;
    QLineEdit *m_search = nullptr;
    QAction *m_searchIcon = nullptr;
    QToolButton *m_searchClear = nullptr;
    QLabel *m_found = nullptr;
    QFrame *m_bulkBar = nullptr;
    QLabel *m_bulkCount = nullptr;
    QPushButton *m_selectAll = nullptr;
    QPushButton *m_clear = nullptr;
    QPushButton *m_bulkDelete = nullptr;
    FeatureTileView *m_list = nullptr;
};

} // namespace qb
