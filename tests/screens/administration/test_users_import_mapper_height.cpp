// The Smart Excel Mapper keeps the height it takes of the window (70 %) at both window sizes the
// program meets: its frame is as tall as the mapper, with no band around it, and its long list
// of columns scrolls inside it.
#include "core/navigator.h"
#include "core/overlay.h"
#include "screens/administration/users_import_dialogs.h"
#include "support/environment.h"
#include "support/navigation.h"
#include "support/window_clicks.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace qb;
using namespace qb::test;

// Opens the mapper from a minimal navigator whose one route shows a plain label, so the window
// size and the number of sheet columns are what vary between runs. Each data row shows the window,
// starts the mapping dialog, waits for it to appear, compares its height and that of its parent
// card with the window's, then cancels it and destroys the navigator.
class UsersImportMapperHeightTest : public QObject
{
    Q_OBJECT

private slots:
    void theMapperKeepsItsOwnHeight_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("columns");
        QTest::newRow("1280 × 720, a long sheet") << QSize(1280, 720) << 40;
        QTest::newRow("1920 × 1080, a long sheet") << QSize(1920, 1080) << 40;
        // Three columns need little room, so this row shows that the height comes from the window
        // and does not shrink to the content.
        QTest::newRow("1920 × 1080, three columns") << QSize(1920, 1080) << 3;
    }
    void theMapperKeepsItsOwnHeight()
    {
        QFETCH(QSize, window);
        QFETCH(int, columns);
        QPointer<Navigator> nav = new Navigator;
        nav->addRoute(QStringLiteral("/home"), [](const RouteSettings &) { return new QLabel(QStringLiteral("home")); });
        QVERIFY(showNavigator(nav, QStringLiteral("/home"), window));

        ImportSheet sheet;
        QStringList example;
        for (int column = 0; column < columns; ++column) {
            sheet.headers << QStringLiteral("Column %1").arg(column + 1);
            example << QStringLiteral("Value %1").arg(column + 1);
        }
        // The header is repeated as the first of the rows, so this sheet holds one data row.
        sheet.rows = {sheet.headers, example};
        const QList<ImportTarget> targets = {{QStringLiteral("name"), QStringLiteral("Full Name")},
                                             {QStringLiteral("email"), QStringLiteral("Email")}};
        auto task = showColumnMappingDialog(sheet, targets, {});
        auto *mapper = waitForShown<ColumnMapperDialog>(nav);
        QVERIFY(mapper);
        QWidget *card = mapper->parentWidget();
        // The cut to int matters: in double arithmetic 720 * 0.7 lands just under 504 and gives
        // 503, while 1080 * 0.7 gives 756.
        const int own = int(nav->height() * 0.7);
        QTRY_COMPARE(mapper->height(), own);
        QTRY_COMPARE(card->height(), own);
        // The mapper's geometry is in the card's coordinates, so equality means it starts at 0,0
        // and fills the card with no margin.
        QCOMPARE(mapper->geometry(), card->rect());
        auto *list = mapper->findChild<QScrollArea *>(QStringLiteral("columnMapperList"));
        QVERIFY(list);
        if (columns > 10)
            QTRY_VERIFY(list->verticalScrollBar()->maximum() > 0);
        auto *cancel = mapper->findChild<QPushButton *>(QStringLiteral("columnMapperCancel"));
        QVERIFY(cancel);
        QVERIFY(clickInWindow(cancel).window);
        QTRY_VERIFY(task.isReady());
        destroyNavigator(nav);
    }
};

QB_TEST_MAIN(UsersImportMapperHeightTest)
#include "test_users_import_mapper_height.moc"
