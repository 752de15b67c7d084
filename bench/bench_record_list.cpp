// A 10,000-record list as list screens show it: the search filtering on every keystroke (over
// every value, over two keys, and with a sorted column), the first keystroke that reads every
// record, and the first paint of the card list (build, lay out and draw the view).
// Run offscreen in a Release build: QT_QPA_PLATFORM=offscreen bench/bench_record_list

#include "sample_students.h"
#include "widgets/record_list_model.h"
#include "widgets/record_list_view.h"

#include <QApplication>
#include <QDate>
#include <QPixmap>
#include <QTest>

#include <memory>

using namespace qb;

namespace {

constexpr int kRecords = 10'000;

JsonList students()
{
    return bench::sampleStudents(kRecords);
}

// What a user types and takes back, one keystroke at a time.
const QStringList kKeystrokes = {QStringLiteral("s"),     QStringLiteral("sh"),     QStringLiteral("sha"),
                                 QStringLiteral("shar"),  QStringLiteral("sharm"),  QStringLiteral("sharma"),
                                 QStringLiteral("sharma 1"), QStringLiteral("sharma"), QStringLiteral("sharm"),
                                 QStringLiteral("shar"),  QStringLiteral("sha"),    QStringLiteral("sh"),
                                 QStringLiteral("s"),     QStringLiteral("")};

struct ListScreen
{
    RecordListModel records;
    RecordFilterModel search;
    RecordPager pages{10};
    RecordListView view;

    ListScreen(bool paged)
    {
        records.setColumns({{QStringLiteral("Name"), RecordListModel::text("name")},
                            {QStringLiteral("Fee"), RecordListModel::text("fee_due"),
                             [](const Json &r) { return QVariant(json::number(json::find(r, "fee_due")).value_or(0)); }}});
        records.setCard({RecordListModel::text("name"), RecordListModel::text("class_name"), {}, RecordListModel::text("roll_no"), {}});
        records.setRecords(students());
        search.setSourceModel(&records);
        pages.setSourceModel(&search);
        view.setModel(paged ? static_cast<QAbstractItemModel *>(&pages) : static_cast<QAbstractItemModel *>(&search));
        view.resize(800, 700);
        view.show();
    }
};

} // namespace

class BenchRecordList : public QObject
{
    Q_OBJECT

    void keystrokes(ListScreen &screen)
    {
        // Warm: the view shown and painted once, every record read once, one round typed.
        QApplication::processEvents();
        for (const QString &text : kKeystrokes) {
            screen.search.setSearchText(text);
            QApplication::processEvents();
        }
        int i = 0;
        QBENCHMARK {
            screen.search.setSearchText(kKeystrokes.at(i++ % kKeystrokes.size()));
            QApplication::processEvents(); // the view's layout and repaint of the keystroke
        }
    }

private slots:
    void keystrokeOverEveryValue_data()
    {
        QTest::addColumn<bool>("paged");
        QTest::newRow("pages of 10") << true;
        QTest::newRow("whole list in the view") << false;
    }
    void keystrokeOverEveryValue()
    {
        QFETCH(bool, paged);
        ListScreen screen(paged);
        keystrokes(screen);
    }

    void keystrokeOverTwoKeys()
    {
        ListScreen screen(true);
        screen.search.setSearchKeys({QStringLiteral("name"), QStringLiteral("admission_number")});
        keystrokes(screen);
    }

    void keystrokeSortedByFee()
    {
        ListScreen screen(true);
        screen.search.sort(1, Qt::DescendingOrder);
        keystrokes(screen);
    }

    void firstKeystroke_data()
    {
        QTest::addColumn<bool>("idleFirst");
        QTest::newRow("at once: every record read then") << false;
        QTest::newRow("after the list has shown a moment") << true;
    }
    void firstKeystroke()
    {
        QFETCH(bool, idleFirst);
        ListScreen screen(true);
        // Idle, the model reads the records' texts ahead, a few milliseconds at a time.
        if (idleFirst)
            QTest::qWait(1000);
        QBENCHMARK_ONCE {
            screen.search.setSearchText(QStringLiteral("s"));
            QApplication::processEvents();
        }
    }

    void firstPaintOfTheWholeList()
    {
        RecordListModel records;
        records.setCard({RecordListModel::text("name"), RecordListModel::text("class_name"), {}, RecordListModel::text("roll_no"), {}});
        records.setRecords(students());
        QBENCHMARK {
            RecordListView view;
            view.setModel(&records);
            view.resize(800, 700);
            view.show();
            QApplication::processEvents(); // the view lays out its rows
            const QPixmap frame = view.grab();
            Q_UNUSED(frame);
        }
    }
};

QTEST_MAIN(BenchRecordList)
#include "bench_record_list.moc"
