// Rows of a painted list are clicked where they are painted after the list narrows: a list laid
// out while its frame's side rail was hidden, the rail then showing beside it (as the library
// desk opens from home). The card's menu button is found in the list's painted pixels.
#include "core/app_theme.h"
#include "support/painted_box.h"
#include "support/text_contrast.h"
#include "widgets/action_card_view.h"
#include "widgets/record_list_model.h"

#include <QHBoxLayout>
#include <QListView>
#include <QSignalSpy>
#include <QtTest>

using namespace qb;
using namespace qb::test;

class ListRowsTest : public QObject
{
    Q_OBJECT

private slots:
    void clickedWherePaintedAfterTheListNarrows_data()
    {
        QTest::addColumn<bool>("uniformSizes");
        QTest::newRow("rows of one size") << true;
        QTest::newRow("rows of their own sizes") << false;
    }
    void clickedWherePaintedAfterTheListNarrows()
    {
        QFETCH(bool, uniformSizes);
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto *rail = new QWidget(&window);
        rail->setFixedWidth(248);
        rail->hide();
        auto *list = new QListView(&window);
        list->setUniformItemSizes(uniformSizes);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setStyleSheet(QStringLiteral("QListView { background: %1; }").arg(cssColor(Palette::card.pick())));
        auto *delegate = new ActionCardDelegate([](const Json &record) {
            ActionCard card;
            card.avatarText = QStringLiteral("M");
            card.title = QString::fromStdString(record.value("name", std::string()));
            card.lines << QStringLiteral("meera@school.test");
            return card;
        }, list);
        list->setItemDelegate(delegate);
        auto *model = new RecordListModel(list);
        list->setModel(model);
        row->addWidget(rail);
        row->addWidget(list, 1);
        window.resize(1230, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The rows arrive while the rail is hidden and are laid out at the full width.
        model->setRecords({Json{{"name", "Meera Nair"}}, Json{{"name", "Kabir Singh"}}});
        QTRY_VERIFY(list->visualRect(model->index(0, 0)).isValid());
        const int wide = list->viewport()->width();
        rail->show();
        QTRY_COMPARE(list->viewport()->width(), wide - 248);

        // The menu button as painted: the right-most ink of the first row's band.
        const QRect band = list->visualRect(model->index(0, 0));
        const QRgb card = Palette::card.pick().rgb();
        const QRect ink = paintedBox(list->viewport(), QRect(0, band.top(), list->viewport()->width(), band.height()),
                                     [card](QRgb pixel) { return contrastRatio(pixel, card) > 3.0; }, 1);
        QVERIFY(!ink.isEmpty());
        const QRect menu = paintedBox(list->viewport(), QRect(ink.right() - 24, band.top(), 25, band.height()),
                                      [card](QRgb pixel) { return contrastRatio(pixel, card) > 3.0; }, 1);
        QVERIFY2(list->viewport()->rect().contains(menu), "the menu button is painted outside the list");
        QSignalSpy menus(delegate, &ActionCardDelegate::menuRequested);
        QSignalSpy cards(delegate, &ActionCardDelegate::cardClicked);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, menu.center());
        QTRY_COMPARE(menus.count(), 1);
        QCOMPARE(menus.first().first().toInt(), 0);
        QCOMPARE(cards.count(), 0);
    }
};

QTEST_MAIN(ListRowsTest)
#include "test_list_rows.moc"
