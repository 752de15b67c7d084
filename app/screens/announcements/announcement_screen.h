#pragma once
// The school's notice board: every signed-in role reads the notices newest first, searches
// them and pages by ten; teachers and the office roles post, edit and delete them with one
// picture each; every notice can be shared as a poster (announcement_poster.h).

#include "core/json.h"
#include "services/session_records.h"

#include <qcoro/qcorotask.h>

#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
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

class AnnouncementsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit AnnouncementsScreen(AuthProvider &auth, QWidget *parent = nullptr);
    ~AnnouncementsScreen() override;

    enum class LoadState { loading, failed, loaded };

    // Page 1 and a fresh load (Refresh, F5, Retry, after a save or delete).
    void reload();
    // The editor sheet: with a record it edits it, without one it posts a new notice.
    void showAddDialog(const std::optional<Json> &record = std::nullopt);

    LoadState loadState() const { return m_state; }
    int page() const { return m_page; }
    QString searchText() const { return m_searchText; }
    QString expandedId() const { return m_expandedId; }
    bool isManager() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> load(int generation);
    QCoro::Task<> deleteAnnouncement(Json record);
    QCoro::Task<> share(Json record);
    void onAuthChanged();
    void showState();
    void rebuildList();
    QWidget *makeCard(const Json &record);
    void toggleExpanded(const QString &id);

    AuthProvider *m_auth;
    std::unique_ptr<SchoolApiService> m_api;
    std::unique_ptr<UploadFilePreparer> m_preparer;

    std::vector<Json> m_records;
    LoadState m_state = LoadState::loading;
    int m_generation = 0;
    int m_page = 1;
    QString m_searchText;
    QString m_expandedId;
    std::optional<QString> m_lastToken;

    QToolButton *m_add = nullptr;
    QToolButton *m_refresh = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_loadingPage = nullptr;
    QWidget *m_failedPage = nullptr;
    QWidget *m_emptyPage = nullptr;
    QWidget *m_contentPage = nullptr;
    QLineEdit *m_search = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_listHost = nullptr;
    QVBoxLayout *m_list = nullptr;

    friend class AnnouncementEditor;
};

} // namespace qb
