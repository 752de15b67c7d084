// The parts of a form sheet: its head (handle, heading, close button) and the scroll area
// around its fields, which makes the sheet as high as its content and grows it when the
// content grows (a message shown under a field), up to the window's height.
#include "core/navigator.h"
#include "core/overlay.h"
#include "support/environment.h"
#include "support/navigation.h"
#include "widgets/sheet_parts.h"

#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace qb;
using namespace qb::test;

class SheetPartsTest : public QObject
{
    Q_OBJECT

    QPointer<Navigator> navigator;

private slots:
    void init()
    {
        navigator = showBlankNavigator();
        QVERIFY(navigator);
    }
    void cleanup() { destroyNavigator(navigator); }

    void theSheetGrowsWithItsContent()
    {
        auto *sheet = new QFrame;
        sheet->setObjectName(QStringLiteral("testSheet"));
        auto *column = new QVBoxLayout(sheet);
        QToolButton *close = addSheetHead(sheet, QStringLiteral("Add record"), QStringLiteral("test"));
        QCOMPARE(close->objectName(), QStringLiteral("testClose"));
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("testHeading"))->text(), QStringLiteral("Add record"));
        auto *content = new QWidget;
        auto *fields = new QVBoxLayout(content);
        auto *line = new QLabel(QStringLiteral("A field"));
        line->setFixedHeight(60);
        fields->addWidget(line);
        auto *message = new QLabel(QStringLiteral("A message under it"));
        message->setFixedHeight(120);
        message->hide();
        fields->addWidget(message);
        column->addWidget(makeSheetScroll(content), 1);
        const ModalHandle handle = navigator->overlay()->openSheet(sheet);
        QTRY_VERIFY(sheet->isVisible());
        QWidget *card = sheet->parentWidget();
        const int before = card->height();
        QVERIFY(before < 400);
        message->show();
        QTRY_VERIFY(card->height() >= before + 100);
        QCOMPARE(sheet->findChild<QScrollArea *>(QStringLiteral("sheetScroll"))->verticalScrollBar()->maximum(), 0);
        handle.close();
    }
};

QB_TEST_MAIN(SheetPartsTest)
#include "test_sheet_parts.moc"
