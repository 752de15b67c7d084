// A 10,000-record list as list screens show it: the search filtering on every keystroke (over
// every value, over two keys, and with a sorted column), the first keystroke right after a load,
// and the first paint of the card list (build, lay out and draw the view). Then, at 10,000,
// 100,000 and 1,000,000 records:
//  - the first keystroke typed at once after the load, until its answer is in the list (bound
//    50 ms at 100,000), timed by a clock that stops on the answer (the model's signal that the
//    workers' texts are in, then the view's repaint), and the longest time the event loop stood
//    still from the load to that answer (bound 100 ms at 1,000,000);
//  - a later keystroke (the texts prepared) against a plain loop doing the same filtering: the
//    same records' texts lower-cased (QString::toLower) and kept as UTF-8 std::strings before
//    the clock starts, each searched with std::string::find, the matching rows collected (calls
//    no app code); in turns, ratio printed (bound 1.2); the rows of both compared for every
//    keystroke.
// Run offscreen in a Release build: QT_QPA_PLATFORM=offscreen bench/bench_record_list

#include "paired_rounds.h"
#include "sample_students.h"
#include "widgets/record_list_model.h"
#include "widgets/record_list_view.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cstdio>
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

// The plain loop's texts of a record: every value's text, lower-cased, one per line.
void plainTexts(const Json &value, QString &out)
{
    if (value.is_object() || value.is_array()) {
        for (const Json &item : value)
            plainTexts(item, out);
        return;
    }
    if (!out.isEmpty())
        out += QLatin1Char('\n');
    if (value.is_string())
        out += QString::fromStdString(value.get_ref<const std::string &>());
    else if (!value.is_null())
        out += QString::fromStdString(value.dump());
}

// The rows whose texts hold what was typed, into rows (kept from call to call, as a model keeps
// its rows).
const std::vector<int> &plainFilter(const std::vector<std::string> &texts, const QString &typed, std::vector<int> &rows)
{
    const std::string needle = typed.toLower().toStdString();
    rows.clear();
    rows.reserve(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        if (needle.empty() || texts[i].find(needle) != std::string::npos)
            rows.push_back(int(i));
    }
    return rows;
}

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

    void firstKeystrokeAndLaterOnesAtSizes()
    {
        for (const int count : {10'000, 100'000, 1'000'000}) {
            JsonList list = bench::sampleStudents(count);
            RecordListModel records;
            records.setCard({RecordListModel::text("name"), RecordListModel::text("class_name"), {}, RecordListModel::text("roll_no"), {}});
            RecordFilterModel search;
            search.setSourceModel(&records);
            RecordPager pages(10);
            pages.setSourceModel(&search);
            RecordListView view;
            view.setModel(&pages);
            view.resize(800, 700);
            view.show();
            QApplication::processEvents();

            // The event loop's pauses, watched by a timer of 1 ms, from the load to the answer.
            QElapsedTimer gap;
            double longestMs = 0;
            QTimer watch;
            watch.setInterval(1);
            QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
                longestMs = std::max(longestMs, double(gap.nsecsElapsed()) / 1e6);
                gap.restart();
            });
            QSignalSpy prepared(&search, &RecordFilterModel::searchTextsPrepared);
            double keystrokeMs = 0;
            bool answeredInTime = true;
            JsonList loaded = list; // copied before the clock: a load hands its records over
            // Every wait ends on its event (the workers' signal, the answer), read off a clock;
            // the loops around them never poll.
            QEventLoop answered;
            QTimer::singleShot(120000, &answered, &QEventLoop::quit);
            gap.start();
            watch.start();
            double loadMs = 0, typedMs = 0;
            QTimer::singleShot(0, &records, [&] {
                QElapsedTimer load;
                load.start();
                records.setRecords(std::move(loaded));
                loadMs = double(load.nsecsElapsed()) / 1e6;
                QTimer::singleShot(0, &search, [&] {
                    QElapsedTimer clock;
                    clock.start();
                    search.setSearchText(QStringLiteral("s"));
                    typedMs = double(clock.nsecsElapsed()) / 1e6;
                    // Still waiting for the workers: the answer applies as they signal.
                    if (!search.searchTextsReady() && prepared.count() == 0)
                        answeredInTime = prepared.wait(60000);
                    QApplication::processEvents(); // the view's layout and repaint of the answer
                    keystrokeMs = double(clock.nsecsElapsed()) / 1e6;
                    answered.quit();
                });
            });
            answered.exec();
            watch.stop();
            QVERIFY2(answeredInTime && keystrokeMs > 0, "the first keystroke had no answer within a minute");
            std::printf("first keystroke at once after loading %d records: %.1f ms to its answer%s; the event loop stood still "
                        "at most %.1f ms from the load to the answer%s (the load's call %.1f ms, the keystroke's %.1f ms)\n",
                        count, keystrokeMs, count == 100'000 ? " (bound 50 ms)" : "", longestMs,
                        count == 1'000'000 ? " (bound 100 ms)" : "", loadMs, typedMs);

            // Later keystrokes, the texts prepared, against the plain loop (no view on either side).
            view.setModel(nullptr);
            std::vector<std::string> texts(list.size());
            for (size_t i = 0; i < list.size(); ++i) {
                QString text;
                plainTexts(list[i], text);
                texts[i] = text.toLower().toStdString();
            }
            std::vector<int> floorRows;
            size_t appRows = 0, floorCount = 0;
            int i = 0, j = 0;
            bench::comparePaired(
                qPrintable(QStringLiteral("later keystroke over %1 records").arg(count)), count >= 1'000'000 ? 9 : 31,
                [&] {
                    search.setSearchText(kKeystrokes.at(i++ % kKeystrokes.size()));
                    appRows += size_t(search.rowCount());
                },
                "(UTF-8 texts lower-cased beforehand, std::string::find in a loop)",
                [&] { floorCount += plainFilter(texts, kKeystrokes.at(j++ % kKeystrokes.size()), floorRows).size(); }, 1.2);
            bool same = true;
            for (const QString &typed : kKeystrokes) {
                search.setSearchText(typed);
                std::vector<int> rows;
                for (int row = 0; row < search.rowCount(); ++row)
                    rows.push_back(search.mapToSource(search.index(row, 0)).row());
                same = same && rows == plainFilter(texts, typed, floorRows);
            }
            std::printf("  the same rows as the plain loop for every keystroke: %s\n", same ? "yes" : "NO");
            std::fflush(stdout);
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
