#pragma once
// The strip of the school's latest notices on the parent's dashboard: up to five cards, one
// shown at a time, moved between by dragging or with the arrow keys, with a dot per notice
// under them. A card opens the notice-board sheet with the whole notice, from which "Read More"
// goes on to the announcements. While the notices load the strip shows a spinner; with none
// (also after a failure) a welcome panel stands in its place. The notices load once, when the
// carousel is created.

#include "core/json.h"
#include "services/school_api_service.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

class QStackedLayout;
class QVariantAnimation;

namespace qb {

struct AppUser;
class AuthProvider;
class ModalHandle;
class NoticeCards;

class NoticeCarousel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kStripHeight = 150;

    NoticeCarousel(AuthProvider &auth, QWidget *parent = nullptr);

    bool isLoading() const { return m_loading; }
    const JsonList &notices() const { return m_notices; }
    int currentPage() const;
    void setCurrentPage(int page);
    // Opens the notice-board sheet of the notice at index.
    ModalHandle openNotice(int index);

signals:
    void loadFinished();
    void currentPageChanged(int page);

private:
    QCoro::Task<> load();
    void showState();

    QPointer<AuthProvider> m_auth;
    std::shared_ptr<SchoolApiService> m_api; // the session's
    bool m_loading = true;
    JsonList m_notices;
    QStackedLayout *m_states;
    QWidget *m_spinner;
    QWidget *m_welcome;
    NoticeCards *m_cards;
};

// The notice-board sheet's content (for tests: its texts are labels with object names).
class NoticeBoardSheet : public QWidget
{
    Q_OBJECT
public:
    NoticeBoardSheet(const Json &notice, const AppUser *user, QWidget *parent = nullptr);

    QColor categoryColor() const { return m_categoryColor; }
    QString imageUrl() const { return m_imageUrl; }

signals:
    void closeRequested();
    void readMoreRequested();

private:
    QColor m_categoryColor;
    QString m_imageUrl;
};

} // namespace qb
