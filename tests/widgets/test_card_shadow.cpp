// The card shadow: the card itself is drawn unchanged, a shadow darkens the page just outside
// its edges (more on the side it is offset to) and fades out within its reach, also for a corner
// larger than the card allows.
#include "widgets/card_shadow.h"

#include <QFrame>
#include <QtTest>

#include <memory>

using namespace qb;

namespace {

// A filled widget of one colour, as the page or a card.
QFrame *filled(QWidget *parent, const QColor &colour, const QRect &geometry)
{
    auto *frame = new QFrame(parent);
    frame->setAutoFillBackground(true);
    QPalette palette = frame->palette();
    palette.setColor(QPalette::Window, colour);
    frame->setPalette(palette);
    frame->setGeometry(geometry);
    return frame;
}

} // namespace

class CardShadowTest : public QObject
{
    Q_OBJECT

private slots:
    void shadowAroundTheCard_data()
    {
        QTest::addColumn<qreal>("blur");
        QTest::addColumn<int>("offsetY");
        QTest::addColumn<int>("corner");

        QTest::newRow("sign-in card") << 24.0 << 6 << 14;
        QTest::newRow("module tile") << 8.0 << 2 << 14;
        QTest::newRow("square, no offset") << 12.0 << 0 << 0;
        QTest::newRow("corner beyond half the card") << 12.0 << 2 << 200;
    }

    void shadowAroundTheCard()
    {
        QFETCH(qreal, blur);
        QFETCH(int, offsetY);
        QFETCH(int, corner);

        const QColor page(255, 255, 255);
        const QColor cardColor(40, 120, 200);
        std::unique_ptr<QFrame> hostFrame(filled(nullptr, page, QRect(0, 0, 400, 300)));
        QWidget &host = *hostFrame;
        QFrame *card = filled(&host, cardColor, QRect(120, 100, 160, 80));
        auto *effect = new CardShadowEffect(blur, QPointF(0, offsetY), QColor(0, 0, 0, 128), corner, card);
        card->setGraphicsEffect(effect);

        const QImage image = host.grab().toImage();
        const auto grey = [&image](int x, int y) { return qGray(image.pixel(x, y)); };

        // The card is drawn as it is.
        QCOMPARE(image.pixelColor(card->geometry().center()).rgb(), cardColor.rgb());
        // Just below and beside it the page is darker; below more than above when offset down.
        const int midX = card->geometry().center().x();
        const int midY = card->geometry().center().y();
        const int below = grey(midX, card->geometry().bottom() + 2);
        const int above = grey(midX, card->geometry().top() - 2);
        QVERIFY2(below < 250, qPrintable(QString::number(below)));
        if (offsetY > 0)
            QVERIFY(below < above);
        else
            QVERIFY(qAbs(below - above) <= 2);
        // Left and right alike.
        QVERIFY(qAbs(grey(card->geometry().left() - 2, midY) - grey(card->geometry().right() + 2, midY)) <= 2);
        // Out of its reach the page is untouched.
        const QRect reach = effect->boundingRectFor(QRectF(card->rect())).toAlignedRect().translated(card->pos());
        QVERIFY(reach.contains(card->geometry()));
        QCOMPARE(image.pixelColor(midX, reach.bottom() + 2).rgb(), page.rgb());
        QCOMPARE(image.pixelColor(reach.left() - 2, midY).rgb(), page.rgb());
    }

    // A card as wide as the widget it sits in (a list of cards): its shadow cannot run past the
    // sides, so it fades out at them instead of ending in a cut, as dark at the edge as under
    // the card's middle.
    void shadowFadesWhereItsParentEnds()
    {
        std::unique_ptr<QFrame> hostFrame(filled(nullptr, QColor(255, 255, 255), QRect(0, 0, 400, 300)));
        QWidget &host = *hostFrame;
        QFrame *card = filled(&host, QColor(40, 120, 200), QRect(0, 100, 400, 80));
        card->setGraphicsEffect(new CardShadowEffect(24, QPointF(0, 6), QColor(0, 0, 0, 128), 14, card));

        const QImage image = host.grab().toImage();
        const int below = card->geometry().bottom() + 4;
        const int middle = qGray(image.pixel(200, below));
        QVERIFY2(middle < 230, qPrintable(QString::number(middle)));
        for (int x : {0, host.width() - 1}) {
            const int edge = qGray(image.pixel(x, below));
            QVERIFY2(edge >= 250, qPrintable(QStringLiteral("x %1: %2 (middle %3)").arg(x).arg(edge).arg(middle)));
        }
    }
};

QTEST_MAIN(CardShadowTest)
#include "test_card_shadow.moc"
