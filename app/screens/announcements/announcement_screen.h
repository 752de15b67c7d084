#pragma once
// The school's notice board: every signed-in role reads the notices newest first, searches
// them and pages by ten; teachers and the office roles post, edit and delete them with one
// picture each; every notice can be shared as a poster (announcement_poster.h).

#include "core/json.h"
#include "services/session_records.h"
#include "widgets/record_list_model.h"

#include <qcoro/qcorotask.h>

#include <QFrame>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace qb {

class AuthProvider;
class SchoolApiService;
class UploadFilePreparer;
class ElidedLabel;

// A stored picture shown across the full width at its own aspect ratio (16:9 until it is
// known), clipped to a corner radius; a spinner while loading, a broken-image icon on failure.
class AspectRatioNetworkImage : public QWidget
{
    Q_OBJECT
public:
    enum class Status { loading, loaded, failed };

    AspectRatioNetworkImage(const QString &url, int radius, QWidget *parent = nullptr);
    void setUrl(const QString &url);
    QString url() const { return m_url; }
    Status status() const { return m_status; }
    // width / height once loaded; none before that or after a failure.
    std::optional<qreal> ratio() const { return m_ratio; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void start();
    void onLoaded(const QUrl &url);
    void onFailed(const QUrl &url);

    QString m_url;
    int m_radius;
    Status m_status = Status::loading;
    std::optional<qreal> m_ratio;
    QImage m_image;
};

class LoadingPage;
class RecordListModel;
class RecordFilterModel;
class RecordPager;
class RowRoutine;
class TopBar;

class AnnouncementsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit AnnouncementsScreen(AuthProvider &auth, QWidget *parent = nullptr);
    ~AnnouncementsScreen() override;

    // Page 1 and a fresh load (Retry, a new sign-in, after a save or delete). Refresh and F5
    // run the same load while the cards stay on screen.
    void reload();
    // The editor sheet: with a record it edits it, without one it posts a new notice.
    void showAddDialog(const std::optional<Json> &record = std::nullopt);
    // Pushed, the bar has a back arrow; in place as a home tab it has none.
    void setBackVisible(bool visible);

    LoadingPage *loadingPage() const { return m_loading; }
    // Pages of ten shown so far (1 after every load and every change of the search).
    int page() const;
    QString searchText() const;
    QString expandedId() const { return m_expandedId; }
    bool isManager() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<JsonList> fetch();
    bool showRecords(JsonList &records);
    QCoro::Task<> deleteAnnouncement(Json record);
    QCoro::Task<> share(Json record);
    void onAuthChanged();
    void rebuildList();
    QWidget *makeCard(const Json &record);
    void toggleExpanded(const QString &id);
    // The card of id shows its delete running, or not.
    void showDeleting(const QString &id, bool deleting);

    AuthProvider *m_auth;
    std::shared_ptr<SchoolApiService> m_api; // the session's
    std::unique_ptr<UploadFilePreparer> m_preparer;

    QString m_expandedId;
    RowRoutine *m_deleting = nullptr; // the notices being deleted
    std::optional<QString> m_lastToken;

    LoadingPage *m_loading = nullptr;
    RecordListModel *m_records = nullptr;
    RecordFilterModel *m_filter = nullptr;
    RecordPager *m_pages = nullptr;
    TopBar *m_bar = nullptr;
    QToolButton *m_add = nullptr;
    QLineEdit *m_search = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_listHost = nullptr;
    QVBoxLayout *m_list = nullptr;
    bool m_rebuildQueued = false;

    friend class AnnouncementEditor;
};

} // namespace qb
