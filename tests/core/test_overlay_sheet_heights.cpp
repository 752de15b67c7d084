// A bottom sheet with a height range: it opens at its opening fraction of the window, its
// handle drags it only within the range, a long drag down dismisses it (when dismissible), and
// a sheet opened without a range keeps its content's height and has no handle.
#include "core/navigator.h"
#include "core/overlay.h"
#include "support/environment.h"
#include "support/navigation.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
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

    // A form in a scroll area of its own: the sheet is as high as the whole form up to the
    // window (less the gap it leaves at the top), its head and its button in view; only a form
    // taller than that scrolls. Rows added once the sheet is open grow it.
    void aSheetIsAsTallAsItsScrolledContent_data()
    {
        QTest::addColumn<int>("hostHeight");
        QTest::addColumn<int>("fields");
        QTest::addColumn<bool>("later");
        QTest::newRow("720 high, a form that fits") << 720 << 8 << false;
        QTest::newRow("720 high, a long form") << 720 << 20 << false;
        QTest::newRow("1080 high, a form that fits") << 1080 << 14 << false;
        QTest::newRow("1080 high, a long form") << 1080 << 30 << false;
        QTest::newRow("1080 high, rows added after opening") << 1080 << 14 << true;
    }
    void aSheetIsAsTallAsItsScrolledContent()
    {
        QFETCH(int, hostHeight);
        QFETCH(int, fields);
        QFETCH(bool, later);
        QPointer<Navigator> nav = new Navigator;
        nav->addRoute(QStringLiteral("/home"), [](const RouteSettings &) { return new QLabel(QStringLiteral("home")); });
        QVERIFY(test::showNavigator(nav, QStringLiteral("/home"), QSize(900, hostHeight)));

        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        auto *head = new QLabel(QStringLiteral("New Enquiry"), content);
        column->addWidget(head);
        auto *scroll = new QScrollArea(content);
        scroll->setWidgetResizable(true);
        auto *form = new QWidget;
        auto *rows = new QVBoxLayout(form);
        const auto addFields = [&](int count) {
            for (int i = 0; i < count; ++i) {
                auto *field = new QLineEdit(form);
                field->setFixedHeight(48);
                rows->addWidget(field);
            }
        };
        addFields(later ? 1 : fields);
        scroll->setWidget(form);
        column->addWidget(scroll, 1);
        auto *submit = new QPushButton(QStringLiteral("Submit"), content);
        column->addWidget(submit);

        const ModalHandle handle = nav->overlay()->openSheet(content);
        QWidget *card = cardOf(handle);
        QVERIFY(card);
        if (later) {
            QTRY_VERIFY(submit->isVisible());
            addFields(fields - 1);
        }
        const int formHeight = rows->sizeHint().height();
        const int room = hostHeight - 48;
        if (formHeight + head->sizeHint().height() + submit->sizeHint().height() < room) {
            QTRY_COMPARE(scroll->verticalScrollBar()->maximum(), 0);
            QVERIFY2(card->height() < room, qPrintable(QString::number(card->height())));
        } else {
            QTRY_COMPARE(card->height(), room);
            QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        }
        QCOMPARE(card->geometry().bottom(), hostHeight - 1);
        const auto inCard = [card](QWidget *w) {
            return QRect(w->mapTo(card, QPoint(0, 0)), w->size());
        };
        QVERIFY(card->rect().contains(inCard(head)));
        QVERIFY(card->rect().contains(inCard(submit)));
        handle.close();
        test::destroyNavigator(nav);
    }

    // A content or a scroll area with a height of its own: a fixed height (a dialog that takes
    // a share of the window, a list box) is kept, its scroll area scrolling within it, and the
    // card is that high, with no band around the content; a minimum is filled before the card
    // grows past it. A content with no height of its own is as tall as its whole scrolled rows.
    void aHeightOfItsOwnIsKept_data()
    {
        QTest::addColumn<bool>("sheet");
        QTest::addColumn<QString>("own");  // "fixed", "minimum", "fixed list", "least list" or none
        QTest::addColumn<int>("ownHeight");
        QTest::addColumn<int>("rowsHeight"); // of the scrolled rows
        QTest::addColumn<int>("expected");   // the card's height
        // A head of 30 and a button row of 40 around the scroll area; the window leaves 552.
        QTest::newRow("no height of its own, short") << false << QString() << 0 << 200 << 270;
        QTest::newRow("no height of its own, long") << false << QString() << 0 << 2000 << 552;
        QTest::newRow("a fixed height, long rows") << false << QStringLiteral("fixed") << 300 << 2000 << 300;
        QTest::newRow("a fixed height, short rows") << false << QStringLiteral("fixed") << 300 << 50 << 300;
        QTest::newRow("a minimum the rows fill") << false << QStringLiteral("minimum") << 400 << 200 << 400;
        QTest::newRow("a minimum the rows pass") << false << QStringLiteral("minimum") << 400 << 450 << 520;
        QTest::newRow("a list box of a fixed height") << false << QStringLiteral("fixed list") << 150 << 2000 << 220;
        QTest::newRow("a list box with a least height") << false << QStringLiteral("least list") << 300 << 100 << 370;
        QTest::newRow("a sheet of a fixed height") << true << QStringLiteral("fixed") << 320 << 2000 << 320;
        QTest::newRow("a sheet with a least height") << true << QStringLiteral("minimum") << 400 << 200 << 400;
        QTest::newRow("a sheet with none, long") << true << QString() << 0 << 2000 << 552;
    }
    void aHeightOfItsOwnIsKept()
    {
        QFETCH(bool, sheet);
        QFETCH(QString, own);
        QFETCH(int, ownHeight);
        QFETCH(int, rowsHeight);
        QFETCH(int, expected);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto *head = new QLabel(QStringLiteral("Smart Excel Mapper"), content);
        head->setFixedHeight(30);
        column->addWidget(head);
        auto *scroll = new QScrollArea(content);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        auto *rows = new QWidget;
        rows->setFixedHeight(rowsHeight);
        scroll->setWidget(rows);
        column->addWidget(scroll, 1);
        auto *confirm = new QPushButton(QStringLiteral("Confirm"), content);
        confirm->setFixedHeight(40);
        column->addWidget(confirm);
        if (own == u"fixed")
            content->setFixedHeight(ownHeight);
        else if (own == u"minimum")
            content->setMinimumHeight(ownHeight);
        else if (own == u"fixed list")
            scroll->setFixedHeight(ownHeight);
        else if (own == u"least list")
            scroll->setMinimumHeight(ownHeight);

        const ModalHandle handle = sheet ? m_nav->overlay()->openSheet(content) : m_nav->overlay()->openDialog(content);
        QWidget *card = cardOf(handle);
        QVERIFY(card);
        QTRY_VERIFY(confirm->isVisible());
        QTRY_COMPARE(card->height(), expected);
        // The content fills its card: no empty band above or below it.
        QTRY_COMPARE(content->geometry(), card->rect());
        QCOMPARE(scroll->verticalScrollBar()->maximum() > 0, rowsHeight > scroll->viewport()->height());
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
