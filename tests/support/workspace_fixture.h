#pragma once
// What the module workspace's widget tests share: a signed-in session against the loopback
// backend, a workspace opened as a page over a stand-in home, a test register with search and
// bulk selection, and the ways a user acts on the painted tiles: click a part, hold a tile
// down, pick a menu entry.

#include "screens/screen_fixture.h"

#include "core/dialogs.h"
#include "workspace/feature_form_sheet.h"
#include "workspace/feature_tile_view.h"
#include "workspace/module_feature_screen.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"

#include <QApplication>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace qb::test {

inline Json bookItem(int id, const QString &title, const QString &createdAt)
{
    Json item = Json::object();
    if (id > 0)
        item["id"] = id;
    item["title"] = ss(title);
    item["created_at"] = ss(createdAt);
    return item;
}

// n books, newest first by their ids: book n is the newest.
inline std::vector<Json> books(int n)
{
    std::vector<Json> list;
    for (int i = 1; i <= n; ++i)
        list.push_back(bookItem(i, QStringLiteral("Book %1").arg(i),
                                QDateTime(QDate(2025, 1, 1), QTime(8, 0)).addSecs(i * 3600).toString(Qt::ISODate)));
    return list;
}

inline Json listReply(const std::vector<Json> &items)
{
    Json data = Json::array();
    for (const Json &item : items)
        data.push_back(item);
    return envelope(data);
}

// The test register: "Library Books" at /books, with search over the title, bulk selection
// and deleting for the default roles, and review for the default reviewers.
inline FeatureScreenConfig booksConfig()
{
    FeatureScreenConfig c;
    c.title = QStringLiteral("Library Books");
    c.icon = 0xE923;
    c.listPath = c.createPath = QStringLiteral("/books");
    c.deletePath = c.listPath;
    c.createRoles = {UserRole::admin, UserRole::librarian};
    c.emptyMessage = QStringLiteral("Books added by the library appear here.");
    c.titleOf = [](const Json &item) { return json::textOf(item, {"title"}); };
    c.subtitleOf = [](const Json &item) { return json::textOf(item, {"author"}); };
    c.statusOf = [](const Json &item) -> std::optional<QString> { return json::textOf(item, {"status"}); };
    c.bulkSelect = true;
    c.searchBar = true;
    c.searchHint = QStringLiteral("Search books");
    c.searchKeys = {QStringLiteral("title")};
    return c;
}

struct WorkspaceFixture : ScreenFixture
{
    QPointer<ModuleFeatureScreen> screen;

    void setUp()
    {
        ScreenFixture::setUp();
        Dialogs::reset();
        AppFeedback::setToastDuration(60000);
    }
    void tearDown()
    {
        Dialogs::reset();
        ScreenFixture::tearDown();
    }

    void signIn(const char *role)
    {
        auth = signedIn(nullptr, false, backendUser(role));
    }
    QString accessToken() const { return auth->accessToken().value_or(QString()); }

    // Opens build() as a page over a stand-in home page.
    template <typename Build>
    bool openPage(const QString &route, Build build)
    {
        if (!open(QStringLiteral("/home"), [] { return standIn(QStringLiteral("/home")); }))
            return false;
        navigator->addRoute(route, [build](const RouteSettings &) -> QWidget * { return build(); });
        launch(navigator->push(route));
        return QTest::qWaitFor([this, route] { return navigator->currentName() == route; }, 5000);
    }
    // Opens a workspace of config and waits for its first load to end.
    bool openWorkspace(const FeatureScreenConfig &config, bool waitForLoad = true)
    {
        const bool opened = openPage(QStringLiteral("/workspace"), [this, config] {
            auto *page = new ModuleFeatureScreen(config, *auth);
            screen = page;
            return page;
        });
        if (!opened || !screen)
            return false;
        if (!waitForLoad)
            return true;
        return QTest::qWaitFor([this] { return screen && screen->state() != ModuleFeatureScreen::State::loading; }, 10000);
    }

    FeatureTileView *list() const { return screen->listView(); }
    int rows() const { return list()->tileModel()->rowCount(); }
    // The titles of the tiles shown ("Load more (n)" for that row).
    QStringList shownTitles() const
    {
        QStringList titles;
        for (int row = 0; row < rows(); ++row)
            titles << list()->tileModel()->data(list()->tileModel()->index(row)).toString();
        return titles;
    }
    const FeatureTile &tile(int row) const { return list()->tileModel()->tileAt(row); }
    int rowOfId(const QString &id) const
    {
        for (int row = 0; row < rows(); ++row) {
            if (tile(row).id == id)
                return row;
        }
        return -1;
    }

    // Where a part of a row is on screen, after scrolling it into view.
    QPoint pointOf(int row, TilePart part) const
    {
        list()->scrollTo(list()->tileModel()->index(row));
        const QRect rect = list()->partRect(row, part);
        return rect.isNull() ? QPoint(-1, -1) : rect.center();
    }
    bool clickPart(int row, TilePart part)
    {
        const QPoint point = pointOf(row, part);
        if (point.x() < 0)
            return false;
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, point);
        return true;
    }
    // Holds the tile down until done() says the press took effect, then lets go.
    template <typename Done>
    bool holdDown(int row, Done done)
    {
        list()->scrollTo(list()->tileModel()->index(row));
        const QPoint inside = list()->partRect(row, TilePart::card).topLeft() + QPoint(20, 8);
        QTest::mousePress(list()->viewport(), Qt::LeftButton, {}, inside);
        const bool ok = QTest::qWaitFor(done, 5000);
        QTest::mouseRelease(list()->viewport(), Qt::LeftButton, {}, inside);
        return ok;
    }
    // Opens the tile's actions menu; the entries' object names, in order.
    QStringList openMenu(int row)
    {
        if (!clickPart(row, TilePart::menu))
            return {};
        if (!QTest::qWaitFor([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()) != nullptr; }, 5000))
            return {};
        QStringList names;
        for (QAction *action : qobject_cast<QMenu *>(QApplication::activePopupWidget())->actions())
            names << action->objectName();
        return names;
    }
    bool chooseMenuEntry(const QString &objectName)
    {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QAction *action = menu ? menu->findChild<QAction *>(objectName) : nullptr;
        if (!action) {
            for (QAction *a : menu ? menu->actions() : QList<QAction *>{})
                if (a->objectName() == objectName)
                    action = a;
        }
        if (!action)
            return false;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        return true;
    }

    template <typename T = QWidget>
    T *inScreen(const QString &objectName) const
    {
        return screen ? screen->findChild<T *>(objectName) : nullptr;
    }
    QToolButton *barButton(const QString &objectName) const { return inScreen<QToolButton>(objectName); }

    // The form sheet while it is open.
    FeatureFormSheet *sheet() const
    {
        return navigator ? navigator->findChild<FeatureFormSheet *>(QStringLiteral("featureFormSheet")) : nullptr;
    }
    // A shown widget of the sheet (the form is drawn again after some changes).
    template <typename T = QWidget>
    T *shownInSheet(const QString &name) const
    {
        if (!sheet())
            return nullptr;
        for (T *w : sheet()->findChildren<T *>(name)) {
            if (w->isVisibleTo(sheet()))
                return w;
        }
        return nullptr;
    }
    // Picks the option named label in the searchable picker of a field of the sheet.
    bool choose(const QString &fieldName, const QString &label)
    {
        QWidget *row = shownInSheet(fieldName);
        if (!row)
            return false;
        QTest::mouseClick(row, Qt::LeftButton);
        if (!QTest::qWaitFor([this] { return navigator->findChild<QListView *>(QStringLiteral("pickerList")); }, 5000))
            return false;
        auto *list = navigator->findChild<QListView *>(QStringLiteral("pickerList"));
        for (int i = 0; i < list->model()->rowCount(); ++i) {
            const QModelIndex index = list->model()->index(i, 0);
            if (index.data().toString() == label) {
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
                return QTest::qWaitFor([this] { return !navigator->findChild<QListView *>(QStringLiteral("pickerList")); }, 5000);
            }
        }
        return false;
    }

    static QString toastText()
    {
        QWidget *toast = AppFeedback::currentToast();
        auto *message = toast ? toast->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage")) : nullptr;
        return message ? message->text() : QString();
    }

    QList<const RecordedRequest *> requestsOf(const QByteArray &method, const QString &prefix) const
    {
        QList<const RecordedRequest *> found;
        for (const RecordedRequest &r : backend->requests()) {
            if (r.method == method && r.path.startsWith(prefix))
                found << &r;
        }
        return found;
    }
    int listRequests(const QString &path = QStringLiteral("/api/books")) const
    {
        int n = 0;
        for (const RecordedRequest &r : backend->requests())
            n += r.method == "GET" && r.path == path;
        return n;
    }
};

} // namespace qb::test
