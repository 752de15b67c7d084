// The users and students list over 5,000 student rows: the search on every keystroke (the name
// and e-mail match over the order prepared once), and a change of the sort key (the order and
// the texts searched prepared again).
// Run in a Release build: bench/bench_admin_users_search
// Unpaired: a floor doing the same work (the same visible rows for each keystroke and sort key,
// from plain Qt containers, compared row by row) is not written yet, so Google Benchmark's time
// per run is printed alone, with no ratio.

#include "sample_students.h"
#include "screens/administration/admin_users_rules.h"

#include <benchmark/benchmark.h>

#include <QStringList>

using namespace qb;

namespace {

constexpr int kRows = 5'000;

const std::vector<Json> &rows()
{
    static const std::vector<Json> list = [] {
        std::vector<Json> made = bench::sampleStudents(kRows);
        static const char *const classes[] = {"Nursery A", "LKG-B", "UKG", "Class 1 - A", "Class 5 - B", "Class 10 - A", "5th", ""};
        for (size_t i = 0; i < made.size(); ++i) {
            made[i]["class_name"] = classes[i % 8];
            made[i]["email"] = "student" + std::to_string(i) + "@school.test";
        }
        return made;
    }();
    return list;
}

const QStringList kKeystrokes = {QStringLiteral("s"),    QStringLiteral("sh"),    QStringLiteral("sha"),
                                 QStringLiteral("shar"), QStringLiteral("sharm"), QStringLiteral("sharma"),
                                 QStringLiteral("sharm"), QStringLiteral("shar"), QStringLiteral("sha"),
                                 QStringLiteral("sh"),   QStringLiteral("s"),     QStringLiteral("")};

void perKeystroke(benchmark::State &state)
{
    const UserRowIndex index(rows(), true, QString::fromLatin1(kSortClassAsc));
    for (auto _ : state) {
        for (const QString &typed : kKeystrokes)
            benchmark::DoNotOptimize(index.visible(searchQueryOf(typed)));
    }
    state.SetItemsProcessed(state.iterations() * kKeystrokes.size());
}
BENCHMARK(perKeystroke)->Unit(benchmark::kMillisecond);

void perSortChange(benchmark::State &state)
{
    const auto &list = rows();
    const QString keys[] = {QString::fromLatin1(kSortClassAsc), QString::fromLatin1(kSortClassDesc),
                            QString::fromLatin1(kSortNameAsc), QString::fromLatin1(kSortNameDesc)};
    for (auto _ : state) {
        for (const QString &key : keys)
            benchmark::DoNotOptimize(UserRowIndex(list, true, key).visible(QString()));
    }
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(perSortChange)->Unit(benchmark::kMillisecond);

} // namespace
