// The kit's list of cards of differing heights, as the action card list uses it: after a new
// width each card is as high as its pills now wrap and the next card starts after the gap (read
// from the painted viewport); a list of 20,000 paints its first cards while the rest wait for
// their batches and the wheel takes it to its last card, shown whole, the scroll bar ending with
// it; a reload keeps the place the list was scrolled to.
#include "core/app_theme.h"
#include "support/wheel.h"
#include "support/window_keys.h"
#include "widgets/action_card_view.h"
#include "widgets/record_list_model.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QScrollBar>
#include <functional>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

const QColor kGround(0xC0, 0xC8, 0xD0); // the viewport's ground between the cards
// How long a list of 20,000 may take to lay out on a busy machine (some seconds on a quiet one).
constexpr int kPatienceMs = 120'000;
// A list of cards that take long to measure: more rows than one batch of them.
constexpr int kDearCards = 40;

// A card with pills: a few on every third record, many long ones on the others.
ActionCard cardOf(const Json &record)
{
    ActionCard card;
    const int n = record.value("n", 0);
    card.avatarText = QStringLiteral("S");
    card.avatarColor = QColor(0x25, 0x63, 0xEB);
    card.title = QStringLiteral("Student %1").arg(n);
    card.lines << QStringLiteral("student%1@school.test").arg(n);
    const int pills = n % 3 == 0 ? 1 : 6;
    for (int i = 0; i < pills; ++i)
        card.pills.push_back({QStringLiteral("Guardian of student %1, pill %2").arg(n).arg(i), QColor(0x16, 0xA3, 0x4A)});
    return card;
}

std::vector<Json> recordsOf(int count)
{
    std::vector<Json> records;
    for (int i = 0; i < count; ++i)
        records.push_back(Json{{"n", i}});
    return records;
}

struct List
{
    RecordListModel model;
    ActionCardView view{&cardOf};

    List(int count, QSize size)
    {
        model.setRecords(recordsOf(count));
        view.setModel(&model);
        QPalette palette = view.viewport()->palette();
        palette.setColor(QPalette::Base, kGround);
        view.viewport()->setPalette(palette);
        view.resize(size);
        view.show();
    }
    QRect row(int i) const { return view.visualRect(model.index(i, 0)); }
    // Every row measured for the present width and laid out.
    bool laidOut() { return view.cardDelegate()->measures()->unmeasuredRows(view.viewport()->width()) == 0 && !view.isLayingOut(); }
};

// Calls seen() before each paint of a widget.
class PaintSpy : public QObject
{
public:
    PaintSpy(QWidget *widget, std::function<void()> seen) : m_seen(std::move(seen)) { widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            m_seen();
        return false;
    }

private:
    std::function<void()> m_seen;
};

bool near(const QColor &a, const QColor &b, int tolerance = 24)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

class CardListViewTest : public QObject
{
    Q_OBJECT

private slots:
    void newWidthMovesTheCardsBelow_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("narrower: the pills take more rows") << 1200 << 520;
        QTest::newRow("wider: fewer rows") << 520 << 1200;
    }
    void newWidthMovesTheCardsBelow()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        List list(12, QSize(from, 900));
        QVERIFY(QTest::qWaitForWindowExposed(&list.view));
        const int before = list.row(1).height();
        list.view.resize(to, 900);
        QTRY_VERIFY(list.row(1).height() != before);
        const QImage picture = list.view.viewport()->grab().toImage();
        for (int i = 0; i < 4; ++i) {
            const QRect row = list.row(i);
            const QRect card = ActionCardDelegate::cardRect(row);
            // The last pill is painted on its tint inside the card, with the card's white under it.
            const ActionCard shown = list.view.cardDelegate()->cardAt(list.model.index(i, 0));
            const QRect pill = ActionCardDelegate::pillRects(shown, row.width()).last().translated(row.topLeft());
            QVERIFY2(pill.bottom() < card.bottom(), qPrintable(QStringLiteral("card %1: its pills run out of it").arg(i)));
            QVERIFY(!near(picture.pixelColor(pill.left() + 2, pill.center().y()), Qt::white, 4));
            QVERIFY(near(picture.pixelColor(card.center().x(), card.bottom() - 2), Qt::white, 4));
            // Under the card, the ground, down to the next card's top.
            QVERIFY2(near(picture.pixelColor(card.center().x(), card.bottom() + 3), kGround),
                     qPrintable(QStringLiteral("card %1: no gap under it").arg(i)));
            QCOMPARE(list.row(i + 1).top(), row.bottom() + 1);
        }
    }

    // A big school's list: the first cards are painted while most rows still wait for their
    // batch, and the wheel, spun while the batches come, ends at the last card, shown whole.
    void twentyThousandShowFirstCardsAndReachTheLastWithTheWheel()
    {
        constexpr int kCards = 20'000;
        List list(kCards, QSize(560, 480));
        int waitingAtFirstPaint = -1;
        // The first paint with cards to show: some rows measured.
        PaintSpy spy(list.view.viewport(), [&] {
            if (waitingAtFirstPaint >= 0)
                return;
            const int waiting = list.view.cardDelegate()->measures()->unmeasuredRows(list.view.viewport()->width());
            if (waiting < kCards)
                waitingAtFirstPaint = waiting;
        });
        QVERIFY(QTest::qWaitForWindowExposed(&list.view));
        QTRY_VERIFY(waitingAtFirstPaint >= 0);
        QVERIFY2(waitingAtFirstPaint > kCards / 2,
                 qPrintable(QStringLiteral("%1 rows were still to measure at the first paint").arg(waitingAtFirstPaint)));
        // The first cards are there (the avatar's tint in the first card).
        const QRect first = ActionCardDelegate::cardRect(list.row(0));
        const QImage top = list.view.viewport()->grab().toImage();
        QVERIFY(!near(top.pixelColor(first.left() + 14 + 4, first.top() + 14 + 22), Qt::white, 4));

        QScrollBar *bar = list.view.verticalScrollBar();
        // The wheel spins while the batches come, until the list is laid out and stands at its
        // end; bounded in time like every wait here, so a list that never ends laying out fails
        // and says where it stood rather than keeping the run waiting.
        const QDeadlineTimer patience(kPatienceMs);
        while ((list.view.isLayingOut() || bar->value() < bar->maximum()) && !patience.hasExpired()) {
            QVERIFY(turnWheel(list.view.viewport(), -30));
            QCoreApplication::processEvents();
        }
        QVERIFY2(list.laidOut(), qPrintable(QStringLiteral("still laying out after %1 s: %2 rows unmeasured at width %3, the bar at %4 of %5")
                                                .arg(kPatienceMs / 1000)
                                                .arg(list.view.cardDelegate()->measures()->unmeasuredRows(list.view.viewport()->width()))
                                                .arg(list.view.viewport()->width())
                                                .arg(bar->value())
                                                .arg(bar->maximum())));
        QCOMPARE(bar->value(), bar->maximum());
        // The last card stands whole at the foot of the viewport: the range ends with it.
        const QRect last = list.row(kCards - 1);
        QCOMPARE(last.bottom(), list.view.viewport()->height() - 1);
        QCOMPARE(list.view.indexAt(QPoint(40, list.view.viewport()->height() - 10)).row(), kCards - 1);
        const QImage end = list.view.viewport()->grab().toImage();
        const QRect card = ActionCardDelegate::cardRect(last);
        QVERIFY(card.top() >= 0);
        QVERIFY(!near(end.pixelColor(card.left() + 14 + 4, card.top() + 14 + 22), Qt::white, 4));
        QVERIFY(near(end.pixelColor(card.center().x(), card.bottom() - 2), Qt::white, 4));
        // Its last pill is painted inside it.
        const ActionCard shown = list.view.cardDelegate()->cardAt(list.model.index(kCards - 1, 0));
        const QRect pill = ActionCardDelegate::pillRects(shown, last.width()).last().translated(last.topLeft());
        QVERIFY(pill.bottom() < card.bottom());
        QVERIFY(!near(end.pixelColor(pill.left() + 2, pill.center().y()), Qt::white, 4));
    }

    // Cards dear to measure come in batches of a few rows. When the first batch does not fill
    // the viewport, the scroll bar shows only with a later one and takes its room from the rows'
    // width: the batches still go on to the last row and end, rather than starting again from the
    // top each time the bar comes and goes. A list that turns out to fit needs no bar at the end,
    // and its cards take the whole width.
    void smallBatchesEndThoughTheScrollBarComesWithALaterOne_data()
    {
        QTest::addColumn<int>("halfCardsShown");
        QTest::addColumn<bool>("barAtTheEnd");
        QTest::newRow("six and a half cards in the viewport") << 13 << true;
        QTest::newRow("all of them") << 2 * kDearCards + 1 << false;
    }
    void smallBatchesEndThoughTheScrollBarComesWithALaterOne()
    {
        QFETCH(int, halfCardsShown);
        QFETCH(bool, barAtTheEnd);
        bool dear = false;
        RecordListModel model;
        ActionCardView view{[&dear](const Json &record) {
            if (dear) {
                // As long as a card with a photo and many pills takes on a loaded machine.
                QElapsedTimer spent;
                spent.start();
                while (spent.nsecsElapsed() < 4'000'000) {
                }
            }
            ActionCard card;
            card.avatarText = QStringLiteral("S");
            card.title = QStringLiteral("Student %1").arg(record.value("n", 0));
            card.lines << QStringLiteral("Class 4 B");
            return card;
        }};
        model.setRecords(recordsOf(kDearCards));
        view.setModel(&model);
        view.resize(560, 480);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QScrollBar *bar = view.verticalScrollBar();
        const auto laidOut = [&] {
            return view.cardDelegate()->measures()->unmeasuredRows(view.viewport()->width()) == 0 && !view.isLayingOut();
        };
        QTRY_VERIFY(laidOut() && bar->isVisible());
        const int rowHeight = view.visualRect(model.index(0, 0)).height();
        QVERIFY(rowHeight > 0);
        // Measuring every card once more teaches the list what a card costs now (already in
        // batches that may not fill the viewport).
        // The waits below are bounded by the clock (a wait counted in turns of the event loop
        // would last as long as the batches start over, each turn measuring dear cards).
        dear = true;
        model.setRecords(recordsOf(kDearCards));
        QVERIFY(QTest::qWaitFor(laidOut, kPatienceMs / 4));
        view.resize(560, view.height() - view.viewport()->height() + rowHeight * halfCardsShown / 2);
        model.setRecords(recordsOf(kDearCards));
        QTRY_VERIFY(view.visualRect(model.index(0, 0)).isValid());
        QVERIFY(view.isLayingOut());
        QVERIFY2(QTest::qWaitFor([&] { return laidOut() && bar->isVisible() == barAtTheEnd; }, kPatienceMs / 4),
                 qPrintable(QStringLiteral("%1: the row at the foot %2, the bar %3")
                                .arg(laidOut() ? "laid out" : "still laying out")
                                .arg(view.indexAt(QPoint(40, view.viewport()->height() - 2)).row())
                                .arg(bar->isVisible() ? "shown" : "hidden")));
        // Every card has its place, as wide as the viewport, one under another.
        for (int i = 0; i < kDearCards; ++i) {
            const QRect row = view.visualRect(model.index(i, 0));
            QCOMPARE(row.height(), rowHeight);
            QCOMPARE(row.width(), view.viewport()->width());
            QCOMPARE(row.top() + bar->value(), i * rowHeight);
        }
        QCOMPARE(bar->maximum(), barAtTheEnd ? kDearCards * rowHeight - view.viewport()->height() : 0);
    }

    // Code that scrolls to a row the batches have not reached (a row to act on, a new record) finds
    // it there, and a click on its place lands on it.
    void aRowNotLaidOutYetIsScrolledTo()
    {
        constexpr int kCards = 20'000;
        List list(kCards, QSize(560, 480));
        QVERIFY(QTest::qWaitForWindowExposed(&list.view));
        QTRY_VERIFY(list.row(0).isValid());
        QVERIFY(list.view.isLayingOut());
        const int target = kCards - 3;
        QVERIFY(!list.row(target).isValid());
        list.view.scrollTo(list.model.index(target, 0));
        const QRect place = list.row(target);
        QVERIFY(place.isValid());
        QVERIFY(place.top() >= 0 && place.bottom() < list.view.viewport()->height());
        QSignalSpy clicked(&list.view, &QAbstractItemView::clicked);
        QTest::mouseClick(list.view.viewport(), Qt::LeftButton, {}, QPoint(40, place.center().y()));
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.first().first().toModelIndex().row(), target);
    }

    // A reload keeps the place the list stood at until the batches reach it; a user who moves the
    // list meanwhile (Home on the keyboard, the wheel) decides where it stands: the list stays
    // where the user took it when the batches come, and does not jump back to the place kept.
    void aUserMoveWhileTheBatchesComeEndsTheKeptPlace_data()
    {
        QTest::addColumn<bool>("home");
        QTest::newRow("Home pressed") << true;
        QTest::newRow("the wheel turned up") << false;
    }
    void aUserMoveWhileTheBatchesComeEndsTheKeptPlace()
    {
        QFETCH(bool, home);
        constexpr int kCards = 3000;
        List list(kCards, QSize(560, 480));
        QVERIFY(QTest::qWaitForWindowExposed(&list.view));
        QTRY_VERIFY_WITH_TIMEOUT(list.laidOut(), kPatienceMs);
        QScrollBar *bar = list.view.verticalScrollBar();
        // Far down the list, past what the first batch of a new layout reaches.
        while (list.view.indexAt(QPoint(40, 20)).row() < kCards * 3 / 4)
            QVERIFY(turnWheel(list.view.viewport(), -30));
        const int kept = bar->value();
        list.view.activateWindow();
        list.view.setFocus();
        QTRY_VERIFY(list.view.hasFocus());

        list.model.setRecords(recordsOf(kCards)); // a reload: every row waits for its batch again
        QTRY_VERIFY(list.row(0).isValid());
        QVERIFY(list.view.isLayingOut());
        QVERIFY2(bar->maximum() < kept, "the first batch reached the place kept: nothing left to keep");
        if (home) {
            pressInWindow(&list.view, Qt::Key_Home);
            QCOMPARE(bar->value(), 0);
        } else {
            QVERIFY(turnWheel(list.view.viewport(), 3));
        }
        const int left = bar->value();
        QVERIFY(left < kept);
        // The card under the pointer now, while the batches still run.
        const int rowLeft = list.view.indexAt(QPoint(40, 20)).row();
        QVERIFY(rowLeft >= 0);
        if (home)
            QCOMPARE(rowLeft, 0);
        QTRY_VERIFY_WITH_TIMEOUT(list.laidOut(), kPatienceMs);
        QCOMPARE(bar->value(), left);
        QCOMPARE(list.view.indexAt(QPoint(40, 20)).row(), rowLeft);
    }

    void reloadKeepsThePlace()
    {
        List list(2000, QSize(560, 480));
        QVERIFY(QTest::qWaitForWindowExposed(&list.view));
        QTRY_VERIFY_WITH_TIMEOUT(list.laidOut(), 30000);
        QScrollBar *bar = list.view.verticalScrollBar();
        for (int i = 0; i < 400; ++i)
            QVERIFY(turnWheel(list.view.viewport(), -3));
        const int place = bar->value();
        const int rowAtTop = list.view.indexAt(QPoint(40, 20)).row();
        QVERIFY(rowAtTop > 100);
        list.model.setRecords(recordsOf(2000)); // the same rows again, as a reload brings them
        QTRY_VERIFY_WITH_TIMEOUT(list.laidOut(), 30000);
        QCOMPARE(bar->value(), place);
        QCOMPARE(list.view.indexAt(QPoint(40, 20)).row(), rowAtTop);
    }
};

QTEST_MAIN(CardListViewTest)
#include "test_card_list_view.moc"
