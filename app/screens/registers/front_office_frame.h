#pragma once
// The screen every front-office register is built on. A register is described by a plain
// OfficeRegister (title, backend path, chips, search keys, filter and sort, empty texts, card,
// add-sheet fields and fixed values, failure prefix); OfficeRegisterScreen turns a description
// into the screen: a top bar with the title and an add action, the filter strip (search field
// and/or chips), a body with the spinner, the failure panel with "Retry", the empty panel or the
// cards, and an extended add button. Cards carry the register's status actions (buttons or a
// status menu) or its check-out; a status change sends {"status": word} to path/id and reloads.
//
// The list is read page by page (services/list_pages.h): the first page's cards show at once and
// the list grows as the other pages come, each page filtered as it is added. Only the newest
// load is applied; nothing is applied once the screen is closed.
// Failures of actions are shown in the screen's snack bar (4 s, at the foot of the window).
// A new register is one more description; the frame needs no change for it.

#include "core/json.h"
#include "screens/registers/office_add_sheet.h"
#include "screens/registers/office_card_delegate.h"
#include "screens/registers/office_card_model.h"
#include "screens/registers/office_register.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QListView>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace qb {

class AuthProvider;
class LoadingPage;
class RowRoutine;
class SchoolApiService;
class TopBar;

// The filter pass: the records of loaded that the description keeps for filter, searched, and
// sorted where the register sorts. The screen runs it on every change of chip or search text.
qb::JsonList filterRegister(const OfficeRegister &desc, const JsonList &loaded, const OfficeFilter &filter);
// The same pass as the rows of loaded it keeps, in their order; from: over the records from
// that one on only.
std::vector<int> filterRegisterRows(const OfficeRegister &desc, const JsonList &loaded, const OfficeFilter &filter,
                                    size_t from = 0);

class OfficeRegisterScreen : public QWidget
{
    Q_OBJECT
public:
    OfficeRegisterScreen(OfficeRegister description, AuthProvider &auth, QWidget *parent = nullptr);
    ~OfficeRegisterScreen() override;

    const OfficeRegister &description() const { return m_desc; }

    // The screen's operations.
    void load();
    void applyFilter();
    void showAddSheet();
    void updateStatus(const Json &record, const QString &word);
    void checkOut(const Json &record);

    // What a test or a caller reads.
    const qb::JsonList &loaded() const { return *m_loaded; }
    const qb::JsonList &shown() const { return m_model->records(); }
    OfficeFilter filter() const;
    QString filterWord() const { return m_word; }
    bool followUpOnly() const { return m_followUpOnly; }
    bool isLoading() const;
    QString errorText() const;
    QListView *list() const { return m_list; }
    OfficeCardModel *cards() const { return m_model; }
    OfficeCardDelegate *cardDelegate() const { return m_delegate; }
    // The centre of a card's button (or, for -1, of its status menu control, for -2 of its
    // corner button), in the list's viewport coordinates; an invalid point when it has none.
    QPoint actionPoint(int row, int button) const;
    // Shown as a home tab, the screen has no way back.
    void setBackVisible(bool visible);

signals:
    // After every pass of the filter.
    void filtered();
    // A status change or check-out ended: true when it succeeded.
    void actionFinished(bool ok);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> fetchAll(QString token, std::function<bool(qb::JsonList &)> part);
    // A page of the load: the first replaces the records, a later one adds to them.
    void takeRows(qb::JsonList &rows, bool first);
    QString currentListPath() const;
    QCoro::Task<> runStatus(Json record, QString word);
    QCoro::Task<> runCheckOut(Json record);
    void chipChosen(const QString &word);
    void refreshBanner();
    void runAction(int row, int button);
    void openMenu(int row, QPoint globalPos);

    OfficeRegister m_desc;
    QPointer<AuthProvider> m_auth;
    std::shared_ptr<SchoolApiService> m_api;

    TopBar *m_bar = nullptr;
    QPushButton *m_fab = nullptr;
    QStackedWidget *m_outer = nullptr;  // the first spinner, then the page
    LoadingPage *m_page = nullptr;
    QStackedWidget *m_body = nullptr;   // the cards or the empty panel
    QListView *m_list = nullptr;
    QWidget *m_emptyPanel = nullptr;
    QLabel *m_emptyText = nullptr;
    OfficeCardModel *m_model = nullptr;
    OfficeCardDelegate *m_delegate = nullptr;
    RowRoutine *m_acting = nullptr; // the records whose status change or check-out runs
    QLineEdit *m_search = nullptr;
    QList<QPushButton *> m_chips;
    QPushButton *m_banner = nullptr;
    QToolButton *m_clearFollowUp = nullptr;

    // Shared with the card model, which shows rows of it.
    std::shared_ptr<const qb::JsonList> m_loaded = std::make_shared<const qb::JsonList>();
    // The records of the load whose pages are coming, the same list as m_loaded: a page adds
    // to its end, so the rows the model shows keep their places.
    std::shared_ptr<qb::JsonList> m_growing;
    QString m_word;
    bool m_followUpOnly = false;
    bool m_started = false;
};

} // namespace qb
