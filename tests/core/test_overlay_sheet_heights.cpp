// A bottom sheet with a height range: it opens at its opening fraction of the window, its
// handle drags it only within the range, a long drag down dismisses it (when dismissible), and
// a sheet opened without a range keeps its content's height and has no handle.
#include "core/navigator.h"
#include "core/overlay.h"
#include "support/environment.h"
#include "support/navigation.h"

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QtTest>

using namespace qb;

namespace {

constexpr int kHostHeight = 600;

QWidget *tallContent()
{
    auto *content = new QLabel(QStringLiteral("content"));
    content->setMinimumHeight(120);
    return content;
}

} // namespace

class OverlaySheetHeightsTest : public QObject
{
    Q_OBJECT

    QPointer<Navigator> m_nav;

    QWidget *cardOf(const ModalHandle &handle) const
    {
        QWidget *content = handle.content();
        return content ? content->parentWidget() : nullptr;
    }

private slots:
    void init()
    {
        m_nav = new Navigator;
        m_nav->addRoute(QStringLiteral("/home"), [](const RouteSettings &) { return new QLabel(QStringLiteral("home")); });
        QVERIFY(test::showNavigator(m_nav, QStringLiteral("/home"), QSize(800, kHostHeight)));
    }

    void cleanup() { test::destroyNavigator(m_nav); }

    void dragStaysWithinTheRange_data()
    {
        QTest::addColumn<int>("dy");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<bool>("open");

        QTest::newRow("no drag: opening") << 0 << 0.86 << true;
        QTest::newRow("up a little") << -30 << 0.91 << true;
        QTest::newRow("up past the highest") << -300 << 0.96 << true;
        QTest::newRow("down a little") << 60 << 0.76 << true;
        QTest::newRow("down to the lowest and a bit") << 250 << 0.48 << true;
        QTest::newRow("down past half the lowest closes") << 400 << 0.0 << false;
    }

    void dragStaysWithinTheRange()
    {
        QFETCH(int, dy);
        QFETCH(double, fraction);
        QFETCH(bool, open);

        ModalOptions options;
        options.heights = SheetHeights{0.86, 0.48, 0.96};
        const ModalHandle handle = m_nav->overlay()->openSheet(tallContent(), options);
        QWidget *card = cardOf(handle);
        QVERIFY(card);
        QTRY_COMPARE(card->height(), qRound(0.86 * kHostHeight));
        auto *grip = card->findChild<QWidget *>(QStringLiteral("sheetDragHandle"));
        QVERIFY(grip && grip->isVisible());

        test::dragSheetHandle(grip, dy);
        QCOMPARE(handle.isOpen(), open);
        if (open) {
            QCOMPARE(qRound(handle.heightFraction() * 1000), qRound(fraction * 1000));
            QCOMPARE(card->height(), qRound(fraction * kHostHeight));
            QCOMPARE(card->geometry().bottom(), kHostHeight - 1);
        }
        handle.close();
    }

    void aNotDismissibleSheetStaysOpenAfterALongDrag()
    {
        ModalOptions options;
        options.dismissible = false;
        options.heights = SheetHeights{0.86, 0.48, 0.96};
        const ModalHandle handle = m_nav->overlay()->openSheet(tallContent(), options);
        auto *grip = cardOf(handle)->findChild<QWidget *>(QStringLiteral("sheetDragHandle"));
        test::dragSheetHandle(grip, 500);
        QVERIFY(handle.isOpen());
        QVERIFY(qAbs(handle.heightFraction() - 0.48) < 1e-9);
        handle.close();
    }

    void aSheetWithoutARangeKeepsItsContentHeight()
    {
        const ModalHandle handle = m_nav->overlay()->openSheet(tallContent());
        QWidget *card = cardOf(handle);
        QVERIFY(card);
        QTRY_COMPARE(card->height(), 120);
        QVERIFY(!card->findChild<QWidget *>(QStringLiteral("sheetDragHandle")));
        QCOMPARE(handle.heightFraction(), 0.0);
        handle.close();
    }
};

QB_TEST_MAIN(OverlaySheetHeightsTest)
#include "test_overlay_sheet_heights.moc"
