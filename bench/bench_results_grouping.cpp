// Grouping 10,000 exam results as the staff results view does (by class, then in each class its
// average and its students), against a plain grouping of the same records into the same
// structure in the same run: one hash of ids to group indexes, the ids and marks read straight
// from each record.
//
//   bench_results_grouping [--rounds N]        Run it on a Release build.

#include "paired_rounds.h"
#include "sample_results.h"
#include "screens/academics/results_records.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <unordered_map>

using namespace qb;

namespace {

struct Totals
{
    size_t groups = 0, students = 0;
    double averages = 0;
};

volatile double g_sink = 0;

Totals appGrouping(const JsonList &list)
{
    Totals t;
    const results::Groups classes = results::groupExamsByClass(list);
    t.groups = classes.size();
    for (const auto &[id, classRecords] : classes) {
        t.averages += results::averageScore(classRecords);
        t.students += results::groupExamsByStudent(classRecords).size();
    }
    return t;
}

// The plain program: the same groups (id, pointers to its records, in order of first
// appearance) and the same mean of percentages, in types of its own.
using PlainRefs = std::vector<const Json *>;
using PlainGroups = std::vector<std::pair<qint64, PlainRefs>>;

template <typename List>
PlainGroups plainGroups(const List &records, const char *key)
{
    PlainGroups groups;
    std::unordered_map<qint64, size_t> where;
    for (const auto &entry : records) {
        const Json &record = [&]() -> const Json & {
            if constexpr (std::is_pointer_v<std::decay_t<decltype(entry)>>)
                return *entry;
            else
                return entry;
        }();
        const auto it = record.find(key);
        if (it == record.end() || !it->is_number_integer())
            continue;
        const qint64 id = it->template get<qint64>();
        const auto [at, added] = where.try_emplace(id, groups.size());
        if (added)
            groups.emplace_back(id, PlainRefs{&record});
        else
            groups[at->second].second.push_back(&record);
    }
    return groups;
}

double plainAverage(const PlainRefs &records)
{
    double sum = 0;
    int count = 0;
    for (const Json *record : records) {
        double marks = 0, total = 0;
        const auto list = record->find("results");
        if (list == record->end() || !list->is_array())
            continue;
        for (const Json &row : *list) {
            const auto m = row.find("marks");
            const auto t = row.find("total_marks");
            marks += m != row.end() && m->is_number() ? m->get<double>() : 0.0;
            total += t != row.end() && t->is_number() ? t->get<double>() : 0.0;
        }
        if (total > 0) {
            sum += marks * 100 / total;
            ++count;
        }
    }
    return count ? sum / count : 0.0;
}

Totals plainGrouping(const std::vector<Json> &list)
{
    Totals t;
    const PlainGroups classes = plainGroups(list, "class_id");
    t.groups = classes.size();
    for (const auto &[id, classRecords] : classes) {
        t.averages += plainAverage(classRecords);
        t.students += plainGroups(classRecords, "student_id").size();
    }
    return t;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int rounds = 21;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--rounds"))
            rounds = std::max(1, args[i + 1].toInt());
    }
    const Json rows = bench::sampleResults();
    const JsonList list(rows.begin(), rows.end());
    const Totals a = appGrouping(list), f = plainGrouping(list);
    if (a.groups != f.groups || a.students != f.students || a.averages != f.averages) {
        std::fprintf(stderr, "the groupings disagree\n");
        return 1;
    }
    std::printf("%zu classes, %zu class-student groups\n", a.groups, a.students);
    // Each side repeats its work a few times a round, so a round lasts long enough to time.
    constexpr int kRepeats = 20;
    bench::comparePaired(
        "results grouping, 10,000 results", rounds,
        [&] {
            for (int i = 0; i < kRepeats; ++i)
                g_sink = g_sink + appGrouping(list).averages;
        },
        "(unordered_map of ids, fields read with find)",
        [&] {
            for (int i = 0; i < kRepeats; ++i)
                g_sink = g_sink + plainGrouping(list).averages;
        },
        1.2);
    return 0;
}
