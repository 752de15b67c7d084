#pragma once
// What the session screens' tests share: the session fixture (fakes, loopback backend, session
// routes), a main navigator whose routes build the screen under test and plain stand-in pages
// for every other destination, and the few ways a user acts on a page: type, click, press Enter.

#include "context/session_fixture.h"

#include "core/navigator.h"
#include "support/navigation.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <functional>
#include <memory>

namespace qb::test {

// The stand-in page of a route: a label named by the route.
inline QWidget *standIn(const QString &route)
{
    auto *page = new QLabel(route);
    page->setObjectName(QStringLiteral("standIn") + route);
    return page;
}

struct ScreenFixture : SessionFixture
{
    std::unique_ptr<AuthProvider> auth;
    QPointer<Navigator> navigator;

    // A navigator whose route name builds with the given factory and every other session route
    // with a stand-in page; it is shown with that route as its first page.
    bool open(const QString &route, std::function<QWidget *()> build, QSize size = QSize(1280, 720))
    {
        navigator = new Navigator;
        const QStringList others = {QStringLiteral("/login"),    QStringLiteral("/change-password"),
                                    QStringLiteral("/app-lock-setup"), QStringLiteral("/app-lock"),
                                    QStringLiteral("/home"),     QStringLiteral("/register-school"),
                                    QStringLiteral("/profile")};
        for (const QString &name : others)
            navigator->addRoute(name, [name](const RouteSettings &) { return standIn(name); });
        navigator->addRoute(route, [build = std::move(build)](const RouteSettings &) { return build(); });
        return showNavigator(navigator, route, size);
    }

    void tearDown()
    {
        destroyNavigator(navigator);
        auth.reset();
        backend.reset();
    }

    QStringList pages() const { return navigator ? navigator->names() : QStringList{}; }

    template <typename T = QWidget>
    T *find(const QString &objectName) const
    {
        QWidget *top = navigator ? navigator->currentPage() : nullptr;
        T *found = top ? top->findChild<T *>(objectName) : nullptr;
        if (!found && navigator)
            found = navigator->findChild<T *>(objectName); // dialogs live in the overlay
        return found;
    }
    QLineEdit *field(const QString &objectName) const { return find<QLineEdit>(objectName); }

    // Requests of the backend other than those of the session holder's own background work.
    int requestsTo(const QString &path) const
    {
        int n = 0;
        for (const RecordedRequest &r : backend->requests())
            n += r.path == path;
        return n;
    }
    const RecordedRequest *lastTo(const QString &path) const
    {
        const RecordedRequest *found = nullptr;
        for (const RecordedRequest &r : backend->requests()) {
            if (r.path == path)
                found = &r;
        }
        return found;
    }
};

// Replaces a field's text as a user would: select everything and type over it.
inline void typeInto(QLineEdit *field, const QString &text)
{
    QVERIFY2(field, "no such field");
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80)
            QTest::keyClick(field, ch.toLatin1());
        else // typed through an input method: a key event carrying only its text
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// The text of the label named name inside root; "<none>" when there is no such label.
inline QString labelTextIn(QWidget *root, const QString &name)
{
    auto *label = root ? root->findChild<QLabel *>(name) : nullptr;
    return label ? label->text() : QStringLiteral("<none>");
}

// True when widget lies wholly inside the viewport of every scroll area around it.
inline bool whollyInView(QWidget *widget)
{
    for (QWidget *w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w)) {
            const QRect inViewport(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
            if (!area->viewport()->rect().contains(inViewport))
                return false;
        }
    }
    return true;
}

inline void click(QWidget *widget)
{
    QVERIFY2(widget, "nothing to click");
    QVERIFY2(widget->isVisible(), qPrintable(widget->objectName() + QStringLiteral(" is not visible")));
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

inline void pressEnter(QWidget *widget)
{
    QTest::keyClick(widget, Qt::Key_Return);
}

} // namespace qb::test
