// The published documents list's work on 5,000 published rows in 60 classes: grouping them by
// class and student (against copying the rows, the floor of any work on them), one filter change
// (a search text, a year), and a class ZIP of 40 certificates drawn again from their payloads in
// PDF (against packing the same bytes alone), with the longest pause of the event loop while the
// re-draws run, as the window would see it.

#include "screens/documents/document_redraws.h"
#include "screens/documents/published_documents.h"
#include "services/spreadsheet/spreadsheet_reader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorotask.h>

using namespace qb;
using namespace qb::published;

namespace {

QCoro::Task<QList<QPair<QString, QByteArray>>> drawAll(DocumentRenderer renderer, JsonList documents)
{
    QList<QPair<QString, QByteArray>> entries;
    QStringList names;
    for (const Json &document : documents) {
        QCoro::Task<std::optional<QString>> drawing = renderer(document, QStringLiteral("pdf"));
        const std::optional<QString> path = co_await std::move(drawing);
        if (!path)
            continue;
        QFile file(*path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        names << uniqueEntryName(QStringLiteral("certificate.pdf"), names);
        entries.append({names.last(), file.readAll()});
        file.remove();
    }
    co_return entries;
}

} // namespace

class BenchPublishedDocuments : public QObject
{
    Q_OBJECT

    static constexpr int kRows = 5'000;
    static constexpr int kClasses = 60;
    JsonList rows;

private slots:
    void initTestCase()
    {
        const char *const names[] = {"Aarav", "Ananya", "Kabir", "Diya", "Ishita", "Vihaan", "Meera", "Arjun"};
        const char *const kinds[] = {"Merit Certificate", "Bonafide Certificate", "Transfer Certificate"};
        for (int i = 0; i < kRows; ++i) {
            const int c = (i * 7) % kClasses;
            const int student = i / 2; // two documents a student
            Json document{{"title", std::string(kinds[i % 3]) + " - " + names[student % 8] + " " + std::to_string(student)},
                          {"document_type", "certificate"},
                          {"created_at", std::to_string(2023 + i % 3) + "-0" + std::to_string(1 + i % 9) + "-12T10:00:00.000000Z"},
                          {"render_payload", Json{{"version", 1}, {"template", "Classic Gold"}}}};
            rows.push_back(Json{{"student_id", 10000 + student},
                                {"student_name", std::string(names[student % 8]) + " " + std::to_string(student)},
                                {"class_name", "Class " + std::to_string(c / 5 + 1)},
                                {"section", std::string(1, char('A' + c % 5))},
                                {"document", std::move(document)}});
        }
    }

    void copyRows()
    {
        std::size_t copied = 0;
        QBENCHMARK {
            const JsonList copy = rows;
            copied = copy.size();
        }
        QCOMPARE(copied, std::size_t(kRows));
    }

    void groupRows()
    {
        std::size_t groups = 0;
        QBENCHMARK { groups = groupPublishedRows(rows, QStringLiteral("Certificate List")).size(); }
        QCOMPARE(groups, std::size_t(kClasses));
    }

    void filterBySearch()
    {
        const std::vector<PublishedClassGroup> groups = groupPublishedRows(rows, QStringLiteral("Certificate List"));
        PublishedFilters filters;
        filters.search = QStringLiteral("kabir 1");
        std::size_t shown = 0;
        QBENCHMARK { shown = filteredGroups(groups, filters).size(); }
        QVERIFY(shown > 0);
    }

    void filterByYearAndMonth()
    {
        const std::vector<PublishedClassGroup> groups = groupPublishedRows(rows, QStringLiteral("Certificate List"));
        PublishedFilters filters;
        filters.year = QStringLiteral("2024");
        filters.month = QStringLiteral("2");
        std::size_t shown = 0;
        QBENCHMARK { shown = filteredGroups(groups, filters).size(); }
        QVERIFY(shown > 0);
    }

    // Forty certificates drawn again in PDF and packed, as a class ZIP makes them; the longest
    // time the event loop did not turn while they were drawn.
    void zipOfFortyRedraws()
    {
        JsonList documents;
        for (int i = 0; i < 40; ++i)
            documents.push_back(Json{{"title", "Merit Certificate - Student " + std::to_string(i)},
                                     {"document_type", "certificate"},
                                     {"render_payload", Json{{"version", 1}, {"type", "Achievement Certificate"},
                                                             {"template", "Classic Gold"}, {"page_ratio", "Landscape"},
                                                             {"school_name", "Greenfield Public School"},
                                                             {"signature_base64", nullptr},
                                                             {"fields", Json{{"student_name", "Student " + std::to_string(i)},
                                                                             {"class", "Class 5 - A"}}}}}});
        const DocumentRenderer renderer = certificateRedrawFor(nullptr);
        QElapsedTimer sinceTurn;
        qint64 longestPause = 0;
        QTimer ticker;
        ticker.setInterval(5);
        connect(&ticker, &QTimer::timeout, this, [&] {
            longestPause = std::max(longestPause, sinceTurn.restart());
        });
        QElapsedTimer total;
        total.start();
        sinceTurn.start();
        ticker.start();
        const QList<QPair<QString, QByteArray>> entries = QCoro::waitFor(drawAll(renderer, documents));
        ticker.stop();
        const qint64 drawing = total.elapsed();
        QElapsedTimer packing;
        packing.start();
        const QByteArray archive = spreadsheet::writeZip(entries);
        const qint64 packed = packing.elapsed();
        QCOMPARE(entries.size(), 40);
        QVERIFY(!archive.isEmpty());
        qInfo().noquote() << QStringLiteral("40 re-draws in PDF: %1 ms drawing, %2 ms packing (packing alone is the baseline, ratio %3); "
                                            "longest event-loop pause %4 ms")
                                 .arg(drawing)
                                 .arg(packed)
                                 .arg(packed > 0 ? double(drawing + packed) / double(packed) : 0.0, 0, 'f', 1)
                                 .arg(longestPause);
    }
};

QTEST_MAIN(BenchPublishedDocuments)
#include "bench_published_documents.moc"
