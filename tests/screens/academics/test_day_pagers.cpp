// The day pager family: the meetings pager's position text and its disabled ends, the other
// two always enabled, the controls running their actions, and long texts kept to one line.
#include "screens/academics/day_pagers.h"
#include "widgets/elided_label.h"

#include <QAbstractButton>
#include <QToolButton>
#include <QtTest>

using namespace qb;

// Feeds table rows to three pager widgets and checks the result from outside: texts, button
// states, tooltips and what real mouse clicks run. Qt Test pairs each test with the _data function
// of the same name, fills the table from it and then runs the body once for each row, where the
// columns are fetched by name and type. Where a row picks a pager, the kind travels as an int and
// is cast back to choose the concrete class. Each row builds its own pager, so no state passes
// from one row to the next.
class DayPagersTest : public QObject
{
    Q_OBJECT

private slots:
    void ptmPager_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("countLine");
        QTest::addColumn<bool>("previousEnabled");
        QTest::addColumn<bool>("nextEnabled");
        // The position counts from 0 but is shown from 1: position 0 of 3 days reads "1/3".
        // Previous is off because 0 > 0 is false, next is on because 0 + 1 < 3.
        QTest::newRow("first of three") << 0 << 3 << "2 meetings • 1/3" << false << true;
        QTest::newRow("middle") << 1 << 3 << "2 meetings • 2/3" << true << true;
        QTest::newRow("last") << 2 << 3 << "2 meetings • 3/3" << true << false;
        // With one day both conditions fail at once (0 > 0 and 0 + 1 < 1), so both ends are
        // disabled.
        QTest::newRow("single day") << 0 << 1 << "2 meetings • 1/1" << false << false;
    }
    void ptmPager()
    {
        QFETCH(int, position);
        QFETCH(int, days);
        QFETCH(QString, countLine);
        QFETCH(bool, previousEnabled);
        QFETCH(bool, nextEnabled);
        // The screen hands in an action only where a neighbouring day exists.
        int moved = 0;
        PtmDatePager pager;
        // An empty Action is how the pager learns that an end is disabled. The lambdas hold moved
        // by reference, so moved is declared before the pager and outlives it.
        pager.set(QStringLiteral("16 Dec 2026"), QStringLiteral("2 meetings"), position, days,
                  position > 0 ? DatePager::Action([&] { moved -= 1; }) : DatePager::Action(),
                  position + 1 < days ? DatePager::Action([&] { moved += 1; }) : DatePager::Action());
        QCOMPARE(pager.title(), QStringLiteral("16 Dec 2026"));
        QCOMPARE(pager.countLine(), countLine);
        QCOMPARE(pager.previousButton()->isEnabled(), previousEnabled);
        QCOMPARE(pager.nextButton()->isEnabled(), nextEnabled);
        QCOMPARE(pager.previousButton()->toolTip(), QStringLiteral("Previous date"));
        QCOMPARE(pager.nextButton()->toolTip(), QStringLiteral("Next date"));
        pager.show();
        // Both buttons are clicked in every row, including the disabled ones: a disabled button
        // must swallow the click and run nothing.
        QTest::mouseClick(pager.previousButton(), Qt::LeftButton);
        QTest::mouseClick(pager.nextButton(), Qt::LeftButton);
        // The first day nets +1, the last -1, and the middle one -1 + 1 = 0.
        QCOMPARE(moved, (previousEnabled ? -1 : 0) + (nextEnabled ? 1 : 0));
    }

    void alwaysEnabledPagers_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("previousText");
        QTest::addColumn<QString>("nextText");
        QTest::addColumn<QString>("previousTip");
        // The online pager labels its buttons with words and has no tooltip; the result pager has
        // no words, so its tooltip carries the meaning.
        QTest::newRow("online") << int(DatePager::Kind::Online) << "Previous" << "Next" << "";
        QTest::newRow("result") << int(DatePager::Kind::Result) << "" << "" << "Previous date";
    }
    void alwaysEnabledPagers()
    {
        QFETCH(int, kind);
        QFETCH(QString, previousText);
        QFETCH(QString, nextText);
        QFETCH(QString, previousTip);
        QStringList ran;
        // Owns the pager through the base type. The concrete classes are filled before they are
        // handed over, because the set() used here is called on the concrete type.
        std::unique_ptr<DatePager> pager;
        const auto previous = [&] { ran << QStringLiteral("previous"); };
        const auto next = [&] { ran << QStringLiteral("next"); };
        if (DatePager::Kind(kind) == DatePager::Kind::Online) {
            auto *online = new OnlineDatePager;
            online->set(QStringLiteral("1 Jan 1970"), QStringLiteral("0 tests"), previous, next);
            pager.reset(online);
        } else {
            auto *result = new ResultDatePager;
            result->set(QStringLiteral("1 Jan 1970"), QStringLiteral("0 results"), previous, next);
            pager.reset(result);
        }
        pager->show();
        QVERIFY(pager->previousButton()->isEnabled());
        QVERIFY(pager->nextButton()->isEnabled());
        QCOMPARE(pager->previousButton()->text(), previousText);
        QCOMPARE(pager->nextButton()->text(), nextText);
        QCOMPARE(pager->previousButton()->toolTip(), previousTip);
        // Next is clicked before previous, so the recorded order would come out reversed if the
        // two actions were swapped.
        QTest::mouseClick(pager->nextButton(), Qt::LeftButton);
        QTest::mouseClick(pager->previousButton(), Qt::LeftButton);
        QCOMPARE(ran, (QStringList{"next", "previous"}));
        // Unlike the meetings pager, these two show the count text as given, with no position
        // added.
        QCOMPARE(pager->countLine(), DatePager::Kind(kind) == DatePager::Kind::Online ? QStringLiteral("0 tests")
                                                                                       : QStringLiteral("0 results"));
    }

    void longTextsStayOnOneLine_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("online") << int(DatePager::Kind::Online);
        QTest::newRow("ptm") << int(DatePager::Kind::Ptm);
        QTest::newRow("result") << int(DatePager::Kind::Result);
    }
    void longTextsStayOnOneLine()
    {
        QFETCH(int, kind);
        const QString longTitle = QStringLiteral("Wednesday, the sixteenth of December in the year 2026 after lunch");
        const QString longCount = QStringLiteral("a count line that is far too long to fit in the middle of the bar");
        const auto noop = [] {};
        std::unique_ptr<DatePager> pager;
        // The static_cast does no check at run time, so fill may run only after the switch below
        // has built the pager for the same kind. Capturing pager by reference lets the lambda be
        // defined while it is still empty.
        auto fill = [&](const QString &title, const QString &count) {
            switch (DatePager::Kind(kind)) {
            case DatePager::Kind::Online: static_cast<OnlineDatePager *>(pager.get())->set(title, count, noop, noop); break;
            // Position 0 of 2 days: no previous action, but a next one.
            case DatePager::Kind::Ptm: static_cast<PtmDatePager *>(pager.get())->set(title, count, 0, 2, {}, noop); break;
            case DatePager::Kind::Result: static_cast<ResultDatePager *>(pager.get())->set(title, count, noop, noop); break;
            }
        };
        switch (DatePager::Kind(kind)) {
        case DatePager::Kind::Online: pager.reset(new OnlineDatePager); break;
        case DatePager::Kind::Ptm: pager.reset(new PtmDatePager); break;
        case DatePager::Kind::Result: pager.reset(new ResultDatePager); break;
        }
        pager->resize(320, 80);
        fill(QStringLiteral("5 Dec 2026"), QStringLiteral("1 test"));
        pager->show();
        QVERIFY(QTest::qWaitForWindowExposed(pager.get()));
        // The height with short texts is the baseline. It must be read before the long texts go
        // in, or a bar that grew would be compared with itself.
        const int shortHeight = pager->sizeHint().height();
        fill(longTitle, longCount);
        pager->resize(320, pager->sizeHint().height());
        QCOMPARE(pager->sizeHint().height(), shortHeight);
        auto *title = pager->findChild<ElidedLabel *>(QStringLiteral("datePagerTitle"));
        auto *count = pager->findChild<ElidedLabel *>(QStringLiteral("datePagerCount"));
        QVERIFY(title && count);
        // Layout may settle a little after the resize, hence the retry. A width below 320 shows
        // that the title shares the bar with other content.
        QTRY_VERIFY(title->width() > 0 && title->width() < 320);
        for (ElidedLabel *label : {title, count}) {
            // A single visible line ending in the ellipsis character U+2026 proves that the text
            // was cut rather than wrapped or shown whole.
            const QStringList lines = label->visibleLines();
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines.first().endsWith(QChar(0x2026)), qPrintable(lines.first()));
        }
        // The long texts must not push either button out of view.
        QVERIFY(pager->previousButton()->isVisible() && pager->nextButton()->isVisible());
    }
};

QTEST_MAIN(DayPagersTest)
#include "test_day_pagers.moc"
