#pragma once
// What the office registers' tests share: the filter of a chip on the fixed day (17 Dec 2026),
// a card's rows and buttons as one text, the backend's list and failure replies, and the screen
// fixture signed in as the office executive that opens one register screen, reads its cards'
// titles, finds the last request of a method to a path and taps a card's buttons and status
// menu.

#include "screens/registers/front_office_frame.h"
#include "screens/screen_fixture.h"

#include <QListView>
#include <QMenu>
#include <QtTest>

namespace qb::test {

inline OfficeFilter filterFor(const QString &word, bool followUpOnly = false)
{
    OfficeFilter f;
    f.word = word;
    f.day = QStringLiteral("2026-12-17");
    f.followUpOnly = followUpOnly;
    return f;
}

// The texts of the card's rows, joined with '|'.
inline QString rowsOf(const OfficeCard &card)
{
    QStringList out;
    for (const OfficeCard::Row &row : card.rows)
        out << row.text;
    return out.join(QLatin1Char('|'));
}

// The labels of the actions, joined with ','.
inline QString labelsOf(const QList<OfficeAction> &actions)
{
    QStringList out;
    for (const OfficeAction &a : actions)
        out << a.label;
    return out.join(QLatin1Char(','));
}

inline Json listOf(Json rows)
{
    return Json{{"success", true}, {"data", std::move(rows)}};
}

inline Json failure(const char *message)
{
    return Json{{"success", false}, {"message", message}};
}

struct OfficeRegisterFixture : ScreenFixture
{
    // The screen of the register describe gives, opened at route signed in as the office
    // executive, once its list is loaded; nullptr when it did not open or load.
    OfficeRegisterScreen *openRegister(const QString &route, OfficeRegister (*describe)())
    {
        auth = signedIn(nullptr, false, backendUser("office_executive"));
        AuthProvider *signedInAuth = auth.get();
        if (!open(route, [signedInAuth, describe] { return new OfficeRegisterScreen(describe(), *signedInAuth); }))
            return nullptr;
        auto *screen = qobject_cast<OfficeRegisterScreen *>(navigator->currentPage());
        if (screen && !QTest::qWaitFor([screen] { return !screen->isLoading(); }, 10000))
            return nullptr;
        return screen;
    }

    // The last request of that method to that path, or nullptr.
    const RecordedRequest *lastRequest(const QByteArray &method, const QString &path) const
    {
        const RecordedRequest *found = nullptr;
        for (const RecordedRequest &r : backend->requests()) {
            if (r.method == method && r.path == path)
                found = &r;
        }
        return found;
    }

    static QStringList titles(OfficeRegisterScreen *screen)
    {
        QStringList out;
        for (int row = 0; row < screen->cards()->rowCount(); ++row)
            out << screen->cards()->card(row).title;
        return out;
    }

    // Clicks button (its index on the card) of the card in row.
    static void clickAction(OfficeRegisterScreen *screen, int row, int button)
    {
        const QPoint at = screen->actionPoint(row, button);
        QVERIFY(!at.isNull());
        QTest::mouseClick(screen->list()->viewport(), Qt::LeftButton, {}, at);
    }

    // Opens the status menu of the card in row; nullptr when it has none or it did not open.
    static QMenu *openStatusMenu(OfficeRegisterScreen *screen, int row)
    {
        const QPoint at = screen->actionPoint(row, -1);
        if (at.isNull())
            return nullptr;
        QTest::mouseClick(screen->list()->viewport(), Qt::LeftButton, {}, at);
        QMenu *menu = nullptr;
        if (!QTest::qWaitFor([&] { return (menu = screen->findChild<QMenu *>(QStringLiteral("statusMenu"))) != nullptr; }, 5000))
            return nullptr;
        return menu;
    }
};

} // namespace qb::test
