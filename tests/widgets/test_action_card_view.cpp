// The action card view: the pills under a card's lines wrap by the row's width and never run
// past the menu button, a card's photo comes from the network image cache (asked once, also
// when it fails) and a click tells the card from its menu button, or from its one action
// button beside or without a forward arrow.
#include "core/app_theme.h"
#include "support/loopback_backend.h"
#include "widgets/action_card_view.h"
#include "widgets/network_image.h"
#include "widgets/record_list_model.h"
#include "widgets/save_routine.h"
#include "core/async.h"
#include "core/pending_result.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QSignalSpy>
#include <QtTest>
#include <cstdlib>

using namespace qb;
using namespace qb::test;

namespace {

// Builds the card the tests share. The same address is repeated once per line and the pills all
// take one colour, so two cards differ only in the number of lines and the pill texts. The letter
// in avatarText is what the avatar shows while there is no photo.
ActionCard cardWith(const QStringList &pills, int lines = 1)
{
    ActionCard card;
    card.avatarText = QStringLiteral("M");
    card.title = QStringLiteral("Meera Nair");
    for (int i = 0; i < lines; ++i)
        card.lines << QStringLiteral("meera@school.test");
    for (const QString &text : pills)
        card.pills.push_back({text, Palette::success.pick()});
    return card;
}

// Gives a picture of one flat colour, so whichever pixel of the drawn photo is read, the expected
// colour is the same.
QByteArray pngOf(const QColor &color)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    // The buffer writes straight into bytes, so bytes holds the whole encoded picture once save
    // returns.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format has to be named: a buffer has no file name whose suffix could tell it.
    image.save(&buffer, "PNG");
    return bytes;
}

// A two-colour picture written as a 1-bit palette PNG, as drawing programs save a flat logo.
QByteArray twoColourPngOf(const QColor &color, int side)
{
    QImage image(side, side, QImage::Format_Mono);
    // Each pixel is an index into this table: 0 is the given colour, 1 is white. The fill with 0
    // below paints the whole picture in the given colour, and white stays in the palette without a
    // pixel using it.
    image.setColorTable({color.rgb(), qRgb(255, 255, 255)});
    image.fill(0);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Each channel may differ by up to 39, and alpha is ignored. For the expected red (200, 20, 20), a
// pixel of (165, 50, 50) passes with differences of 35, 30 and 30, while (200, 60, 20) fails
// because green is 40 off.
bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 && std::abs(a.blue() - b.blue()) < 40;
}

} // namespace

// Each test that opens a view builds its own model and view on the stack, the model first, so that
// the view is destroyed before the model it reads. A builder function turns each record into a
// card, and the tests then measure the delegate's rectangles, read painted pixels or count the
// delegate's signals.
class ActionCardViewTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test and every data row. The cache is one object for the whole process, so
    // without this a picture or a remembered failure could answer a later row that should ask its
    // own server.
    void cleanup() { NetworkImageCache::instance().clear(); }

    void pillsWrapByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("pills");
        QTest::addColumn<int>("rows"); // at least this many rows, and exactly this many for 0 and 1

        const QStringList five{"Student", "Class 5 - A", "Father Suresh Nair", "Mother Latha Nair", "DOB 2015-04-02, 11 yrs"};
        QTest::newRow("wide: one row") << 1400 << five << 1;
        QTest::newRow("narrow: several rows") << 420 << five << 2;
        // The first pill alone is too wide for 300 pixels. It has to be narrowed to stay clear of
        // the menu button, and "Student" then has to start a second row.
        QTest::newRow("one pill wider than the row") << 300 << QStringList{QString(80, QLatin1Char('W')), "Student"} << 2;
        QTest::newRow("no pills") << 600 << QStringList{} << 0;
    }

    void pillsWrapByWidth()
    {
        QFETCH(int, width);
        QFETCH(QStringList, pills);
        QFETCH(int, rows);

        const ActionCard card = cardWith(pills);
        const QList<QRect> rects = ActionCardDelegate::pillRects(card, width);
        QCOMPARE(rects.size(), pills.size());
        // The button's place is worked out for a row at the origin, the same coordinates the pill
        // rectangles use. Only its left edge is compared, so the height of 1000 is arbitrary.
        const QRect menu = ActionCardDelegate::menuRect(QRect(0, 0, width, 1000));
        // Pills of one row share their top, so the number of different tops is the number of rows:
        // tops of 60, 60 and 90 would mean two rows.
        QSet<int> tops;
        for (const QRect &rect : rects) {
            QVERIFY2(rect.right() < menu.left(), "a pill runs under the menu button");
            QVERIFY(rect.width() > 0);
            tops.insert(rect.top());
        }
        // Text widths depend on the font in use, so for several rows only a lower bound is
        // checked. One row and no row are checked exactly.
        if (rows <= 1)
            QCOMPARE(int(tops.size()), rows);
        else
            QVERIFY(int(tops.size()) >= rows);
        // Pills in one row do not overlap; each row starts at the same left edge.
        for (qsizetype i = 1; i < rects.size(); ++i) {
            if (rects[i].top() == rects[i - 1].top())
                QVERIFY(rects[i].left() > rects[i - 1].right());
            else
                QCOMPARE(rects[i].left(), rects[0].left());
        }
    }

    // Both cards have two text lines, so any difference in height between the rows comes from the
    // pills: none in the first row, five in the second.
    void rowsGrowWithTheirPills()
    {
        RecordListModel model;
        std::vector<Json> records{Json{{"pills", 0}}, Json{{"pills", 5}}};
        model.setRecords(records);
        ActionCardView view([](const Json &record) {
            QStringList pills;
            for (int i = 0; i < record.value("pills", 0); ++i)
                pills << QStringLiteral("Father Suresh Nair %1").arg(i);
            return cardWith(pills, 2);
        });
        view.setModel(&model);
        view.resize(900, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const int plain = view.visualRect(model.index(0, 0)).height();
        const int wide = view.visualRect(model.index(1, 0)).height();
        QVERIFY(wide > plain);
        // Narrower, the same pills take more rows, so the row grows further.
        view.resize(420, 600);
        // The new layout may come only on a later turn of the event loop, so the row's rectangle
        // is asked for again until it has grown.
        QTRY_VERIFY(view.visualRect(model.index(1, 0)).height() > wide);
        const ActionCard card = view.cardDelegate()->cardAt(model.index(1, 0));
        const QRect row = view.visualRect(model.index(1, 0));
        const QList<QRect> rects = ActionCardDelegate::pillRects(card, row.width());
        // The height given to the row must cover the wrapped pills. Both rectangles are taken for
        // a row at the origin, so their bottoms can be compared, and the last pill lies in the
        // lowest row.
        QVERIFY(rects.last().bottom() < ActionCardDelegate::cardRect(QRect(0, 0, row.width(), row.height())).bottom());
    }

    void photoFromTheCacheAskedOnce_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("picture");
        QTest::addColumn<QColor>("shown"); // in the avatar's middle once the answer is in
        const QColor red(200, 20, 20), orange(255, 165, 0);
        QTest::newRow("loads") << 200 << pngOf(red) << red;
        QTest::newRow("two-colour picture larger than its avatar") << 200 << twoColourPngOf(orange, 200) << orange;
        // At three times the cache's largest side the picture has to be shrunk before it is kept,
        // and the palette's orange must survive that.
        QTest::newRow("two-colour picture larger than the cache keeps")
            << 200 << twoColourPngOf(orange, 3 * NetworkImageCache::kLargestSide) << orange;
        // The empty picture and the invalid colour only fill their columns; neither is read unless
        // the status is 200.
        QTest::newRow("fails") << 404 << QByteArray() << QColor();
    }

    void photoFromTheCacheAskedOnce()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, picture);
        QFETCH(QColor, shown);
        LoopbackBackend backend;
        // The answer is set up before the view exists, because painting the cards is what sends
        // the request.
        backend.on("GET", QStringLiteral("/storage/photo.png"),
                   status == 200 ? CannedReply::text(picture, 200, "image/png") : CannedReply::empty(status));
        const QUrl url(backend.origin() + QStringLiteral("/storage/photo.png"));

        RecordListModel model;
        model.setRecords(std::vector<Json>{Json::object(), Json::object()});
        ActionCardView view([url](const Json &) {
            ActionCard card = cardWith({});
            card.avatarImage = url;
            return card;
        });
        view.setModel(&model);
        view.resize(600, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The request has to be seen first: isLoading is also false before anything was asked, so
        // the next wait alone could pass at once.
        QVERIFY(backend.waitForRequests(1));
        QTRY_VERIFY(!NetworkImageCache::instance().isLoading(url));

        // The avatar once the answer is in: the photo, or the letter on its light tint.
        const QRect card = ActionCardDelegate::cardRect(view.visualRect(model.index(0, 0)));
        // The point lies 36 pixels right of and 24 below the card's corner. In the failing row the
        // letter is painted in the avatar too, so the check for a light colour needs a spot its
        // strokes leave free.
        const QPoint middle = card.topLeft() + QPoint(14 + 22, 14 + 10);
        // Each call grabs the viewport anew, so the polling check below sees the repaint that
        // follows the photo's arrival.
        const auto colourAt = [&view, middle] { return view.viewport()->grab().toImage().pixelColor(middle); };
        if (status == 200)
            QTRY_VERIFY2(near(colourAt(), shown), qPrintable(colourAt().name()));
        else
            QVERIFY(colourAt().green() > 150);
        // Both rows share the photo, and repaints do not ask again.
        for (int i = 0; i < 3; ++i)
            view.viewport()->repaint();
        // Gives work queued by the repaints a turn before the requests are counted. The count must
        // stay 1 for two cards, in the failing row as well, so a failure is remembered like a
        // picture.
        QCoreApplication::processEvents();
        QCOMPARE(backend.count(), 1);
    }

    // The card of a record whose action runs is painted faded until the action ends; the other
    // cards are painted as before.
    void busyCardIsFaded()
    {
        RecordListModel model;
        model.setRecords(std::vector<Json>{Json{{"id", 1}, {"name", "Asha"}}, Json{{"id", 2}, {"name", "Ravi"}}});
        ActionCardView view([](const Json &record) {
            ActionCard card = cardWith({"Teacher"});
            card.title = json::text(json::find(record, "name"));
            return card;
        });
        view.setModel(&model);
        QObject owner;
        auto *rows = new RowRoutine(&owner);
        // This function has to give the same key that the routine is run with: the record with id
        // 1 gives "1", so running "1" below fades the first card.
        view.paintBusyRows(rows, [](const Json &record) { return json::idText(record); });
        view.resize(600, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const auto cardPicture = [&view, &model](int row) {
            return view.viewport()->grab(view.visualRect(model.index(row, 0))).toImage();
        };
        // Both cards are pictured before the action starts; the later pictures are compared with
        // these pixel by pixel.
        const QImage idle[] = {cardPicture(0), cardPicture(1)};

        auto reply = std::make_shared<PendingResult>();
        // The action stays suspended until the reply is completed, which keeps the row busy for as
        // long as the test needs.
        const auto work = [reply]() -> QCoro::Task<> { co_await PendingResult::wait(reply); };
        bool ended = false;
        // The lambda captures nothing and takes all it needs as parameters. Parameters are copied
        // into the coroutine and live as long as it does, whereas captures would go with the
        // temporary lambda at the end of this statement, while the coroutine is still suspended.
        launch([](RowRoutine *routine, auto action, bool *done) -> QCoro::Task<> {
            co_await routine->run(QStringLiteral("1"), action);
            *done = true;
        }(rows, work, &ended));
        QTRY_VERIFY(rows->isBusy(QStringLiteral("1")));
        // The routine can be busy before the card is repainted, so the picture is polled as well.
        QTRY_VERIFY(cardPicture(0) != idle[0]);
        QCOMPARE(cardPicture(1), idle[1]);

        reply->complete({});
        QTRY_VERIFY(ended);
        QTRY_COMPARE(cardPicture(0), idle[0]);
    }

    void clicksTellCardFromMenu()
    {
        RecordListModel model;
        model.setRecords(std::vector<Json>{Json::object(), Json::object()});
        ActionCardView view([](const Json &) { return cardWith({"Teacher"}); });
        view.setModel(&model);
        view.resize(600, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QSignalSpy clicked(view.cardDelegate(), &ActionCardDelegate::cardClicked);
        QSignalSpy menu(view.cardDelegate(), &ActionCardDelegate::menuRequested);

        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(model.index(1, 0)).center());
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.at(0).at(0).toInt(), 1);
        QCOMPARE(menu.size(), 0);

        // A click on the menu button must count only for the menu: clicked stays at 1 from the
        // click before.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.menuButtonRect(0).center());
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(menu.size(), 1);
        QCOMPARE(menu.at(0).at(0).toInt(), 0);

        const QPoint at = view.visualRect(model.index(1, 0)).center();
        // A simulated click sends no context menu event, so one is built by hand. It points at the
        // middle of the card, away from the button, and must still ask for that row's menu.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view.viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(view.viewport(), &event);
        QCOMPARE(menu.size(), 2);
        QCOMPARE(menu.at(1).at(0).toInt(), 1);
    }

    // A card with an action button: the button emits actionRequested; with a forward arrow the
    // button moves left and the arrow, like the rest of the card, opens the card.
    void actionButtonAndForwardArrow_data()
    {
        QTest::addColumn<bool>("chevron");
        QTest::newRow("action only") << false;
        QTest::newRow("action and forward arrow") << true;
    }
    void actionButtonAndForwardArrow()
    {
        QFETCH(bool, chevron);
        RecordListModel model;
        model.setRecords(std::vector<Json>{Json::object(), Json::object()});
        ActionCardView view([chevron](const Json &) {
            ActionCard card = cardWith({});
            card.actionIcon = QStringLiteral("calendar");
            card.actionTip = QStringLiteral("Event Fee Management");
            card.chevron = chevron;
            return card;
        });
        view.setModel(&model);
        view.resize(600, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QSignalSpy clicked(view.cardDelegate(), &ActionCardDelegate::cardClicked);
        QSignalSpy menu(view.cardDelegate(), &ActionCardDelegate::menuRequested);
        QSignalSpy action(view.cardDelegate(), &ActionCardDelegate::actionRequested);

        // Without the arrow the action button takes the menu button's place. With it, the arrow
        // sits there and the action button moves to the edit button's place.
        QCOMPARE(view.actionButtonRect(1), chevron ? view.editButtonRect(1) : view.menuButtonRect(1));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.actionButtonRect(1).center());
        QCOMPARE(action.size(), 1);
        QCOMPARE(action.at(0).at(0).toInt(), 1);
        QCOMPARE(clicked.size(), 0);

        // The same spot means two things. Without the arrow it is the action button, so action
        // rises to 2 and clicked stays 0; with the arrow it opens the card, so action stays 1 and
        // clicked becomes 1. These cards ask for no menu either way.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.menuButtonRect(0).center());
        QCOMPARE(menu.size(), 0);
        QCOMPARE(action.size(), chevron ? 1 : 2);
        QCOMPARE(clicked.size(), chevron ? 1 : 0);
    }

    // A disabled action button stays in place but takes a click without acting and without
    // opening the card.
    void disabledActionButtonDoesNothing()
    {
        RecordListModel model;
        model.setRecords(std::vector<Json>{Json::object()});
        ActionCardView view([](const Json &) {
            ActionCard card = cardWith({});
            card.actionIcon = QStringLiteral("user-minus");
            // The test above leaves this unset and its button acts, so a button is enabled unless
            // a card says otherwise.
            card.actionEnabled = false;
            return card;
        });
        view.setModel(&model);
        view.resize(600, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QSignalSpy clicked(view.cardDelegate(), &ActionCardDelegate::cardClicked);
        QSignalSpy action(view.cardDelegate(), &ActionCardDelegate::actionRequested);
        // Without a button on the card, the click below would hit some other spot and the zero
        // counts would prove nothing about a disabled one.
        QVERIFY(!view.actionButtonRect(0).isEmpty());
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.actionButtonRect(0).center());
        QCOMPARE(action.size(), 0);
        QCOMPARE(clicked.size(), 0);
    }

    // The builder sets no action icon, and the button's rectangle is then empty. The window is not
    // shown, as the rectangle can be asked for without it.
    void cardsWithoutActionHaveNoActionButton()
    {
        RecordListModel model;
        model.setRecords(std::vector<Json>{Json::object()});
        ActionCardView view([](const Json &) { return cardWith({}); });
        view.setModel(&model);
        view.resize(600, 400);
        QVERIFY(view.actionButtonRect(0).isEmpty());
    }
};

// The moc include below is needed because the class with Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(ActionCardViewTest)
#include "test_action_card_view.moc"
