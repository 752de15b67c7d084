// The published documents list's work on 5,000 published rows in 60 classes, each against plain
// code doing the same work in the same run (rounds alternate which side runs first):
// - grouping the rows by class and by student and title, copies newest first, groups by label
//   and students by name, against a loop over the same records with QHash look-ups;
// - one filter change (a search text; a year and a month), against a loop keeping the same
//   items;
// - packing a class ZIP of 40 certificate PDFs, against QuaZip writing the same entries.
// The outputs are compared before the clock (the same groups and items; the same entries).
// Drawing the 40 certificates again from their payloads has no floor drawing the same pages
// yet, so it prints its own medians only, with the longest pause of the event loop while it runs.

#include "paired_rounds.h"
#include "plain_records.h"
#include "plain_zip.h"

#include "screens/documents/document_redraws.h"
#include "screens/documents/published_documents.h"
#include "services/spreadsheet/spreadsheet_reader.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <limits>

using namespace qb;
using namespace qb::published;
using namespace qb::bench;

namespace {

constexpr int kRows = 5'000;
// Has to share no factor with the 7 that initTestCase steps by, or some classes would get no rows
// and its check for 60 groups would fail.
constexpr int kClasses = 60;
constexpr int kRounds = 21;

using Record = nlohmann::ordered_json;

// ---- The floor: plain code over the same records ------------------------------------------------

struct PlainItem
{
    // All four texts come from the first row seen for the item; later rows of the same student and
    // title only add to documents. classLabel repeats the group's label so that plainFiltered can
    // search it without the group.
    QString studentId, studentName, classLabel, title;
    std::vector<Record> documents;
};

struct PlainGroup
{
    QString label;
    std::vector<PlainItem> items;
};

// A value's text, trimmed.
QString trimmedText(const Record &row, const char *key)
{
    return plainText(row, key).trimmed();
}

// The sort key for newest first, in milliseconds. A missing or unreadable created_at gives the
// smallest possible value, so in the descending sort of plainGroups such a document ends up behind
// each dated one.
qint64 plainStamp(const Record &document)
{
    const QDateTime at = QDateTime::fromString(trimmedText(document, "created_at"), Qt::ISODateWithMs);
    return at.isValid() ? at.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

// Works in one pass and then sorts. While reading, groups and items stay in the order first seen
// and the hashes hold their positions in the vectors; the sorts at the end make those positions
// stale, so no look-up may follow them.
std::vector<PlainGroup> plainGroups(const std::vector<Record> &rows)
{
    std::vector<PlainGroup> groups;
    QHash<QString, std::size_t> groupAt;
    // Runs parallel to groups: itemAt[n] finds the items of groups[n], so the two vectors have to
    // grow together.
    std::vector<QHash<QString, std::size_t>> itemAt;
    for (const Record &row : rows) {
        const QString id = trimmedText(row, "student_id");
        // A row counts only with a student id and a document that is an object with at least one
        // key; the rest are dropped without a trace in the groups.
        const auto document = row.find("document");
        if (id.isEmpty() || document == row.end() || !document->is_object() || document->empty())
            continue;
        QString label = trimmedText(row, "class_name");
        if (label.isEmpty())
            label = QStringLiteral("No Class");
        const QString section = trimmedText(row, "section");
        // Adds the section unless the class name already holds it: "Class 5" with section "A"
        // becomes "Class 5 - A", while a name that arrives as "Class 5 - A" stays as it is. The
        // test is a case-sensitive search anywhere in the name.
        if (!section.isEmpty() && !label.contains(section))
            label += QStringLiteral(" - ") + section;
        auto g = groupAt.constFind(label);
        if (g == groupAt.constEnd()) {
            g = groupAt.insert(label, groups.size());
            groups.push_back({label, {}});
            itemAt.emplace_back();
        }
        QString title = trimmedText(*document, "title");
        if (title.isEmpty())
            title = QStringLiteral("Certificate List");
        // Taken only after a new group may have been pushed, since growing the vector would leave
        // an earlier reference dangling.
        PlainGroup &group = groups[*g];
        // The line break keeps id and title apart: without it, id "1" with title "2a" and id "12"
        // with title "a" would share the key "12a". Only the key is lower-cased, so titles
        // differing in case share one item, shown in the first spelling.
        const QString key = id + u'\n' + title.toLower();
        auto i = itemAt[*g].constFind(key);
        if (i == itemAt[*g].constEnd()) {
            i = itemAt[*g].insert(key, group.items.size());
            QString name = trimmedText(row, "student_name");
            group.items.push_back({id, name.isEmpty() ? QStringLiteral("Student") : name, label, title, {}});
        }
        group.items[*i].documents.push_back(*document);
    }
    // Labels compare character by character, not by number, so "Class 10 - A" comes before "Class
    // 2 - A". sameGroups compares by position, so the order here has to be the app's.
    std::stable_sort(groups.begin(), groups.end(), [](const PlainGroup &a, const PlainGroup &b) { return a.label < b.label; });
    for (PlainGroup &group : groups) {
        for (PlainItem &item : group.items)
            std::stable_sort(item.documents.begin(), item.documents.end(),
                             [](const Record &a, const Record &b) { return plainStamp(a) > plainStamp(b); });
        // Students with equal names keep the order in which their rows came, because the sort is
        // stable.
        std::stable_sort(group.items.begin(), group.items.end(),
                         [](const PlainItem &a, const PlainItem &b) { return a.studentName < b.studentName; });
    }
    return groups;
}

// The items whose student, class and title hold the search text, and, when given, with a
// document of that year and month; groups left empty are dropped.
std::vector<PlainGroup> plainFiltered(const std::vector<PlainGroup> &groups, const QString &search, int year, int month)
{
    const QString wanted = search.trimmed().toLower();
    std::vector<PlainGroup> shown;
    for (const PlainGroup &group : groups) {
        PlainGroup kept{group.label, {}};
        for (const PlainItem &item : group.items) {
            // The three texts are searched as one, joined by spaces, so a search may run across
            // from the name into the class. "kabir 1" finds "Kabir 10" and "Kabir 106" but not
            // "Kabir 2". An empty search lets every item through.
            if (!wanted.isEmpty()
                && !(item.studentName + u' ' + item.classLabel + u' ' + item.title).toLower().contains(wanted))
                continue;
            // Year 0 switches the date test off, and month is then ignored. Otherwise one matching
            // document is enough, and the item is kept with all its documents.
            const bool dated = year == 0 || std::any_of(item.documents.begin(), item.documents.end(), [&](const Record &d) {
                // The day is taken in UTC so that the machine's time zone cannot move a document
                // into another month. An unreadable date has year 0 here and so matches no year
                // asked for.
                const QDate day = QDateTime::fromString(trimmedText(d, "created_at"), Qt::ISODateWithMs).toUTC().date();
                return day.year() == year && day.month() == month;
            });
            if (dated)
                kept.items.push_back(item);
        }
        if (!kept.items.empty())
            shown.push_back(std::move(kept));
    }
    return shown;
}

// ---- Comparing the two sides ----------------------------------------------------------------------

bool sameGroups(const std::vector<PublishedClassGroup> &app, const std::vector<PlainGroup> &plain)
{
    // The sizes are checked first, here and for each group's items, because the loops index both
    // sides with the same positions. Order counts: the same items in another order are reported as
    // different.
    if (app.size() != plain.size())
        return false;
    for (std::size_t g = 0; g < app.size(); ++g) {
        if (app[g].label != plain[g].label || app[g].items.size() != plain[g].items.size())
            return false;
        for (std::size_t i = 0; i < app[g].items.size(); ++i) {
            const PublishedDocumentItem &a = app[g].items[i];
            const PlainItem &b = plain[g].items[i];
            if (a.studentId != b.studentId || a.studentName != b.studentName || a.title != b.title || a.documents != b.documents)
                return false;
        }
    }
    return true;
}

std::size_t itemsIn(const auto &groups)
{
    std::size_t n = 0;
    for (const auto &group : groups)
        n += group.items.size();
    return n;
}

// Draws one document at a time, each awaited before the next is started. The parameters are taken
// by value so that the coroutine owns them while it is suspended. A document that yields no path
// or cannot be opened is left out, so the result can be shorter than the input; fortyRedraws
// checks the count.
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
        // Every entry asks for the same file name, so the names already taken are passed along,
        // and each new one must join the list before the next is requested.
        names << uniqueEntryName(QStringLiteral("certificate.pdf"), names);
        entries.append({names.last(), file.readAll()});
        // The bytes are already in entries, so the drawn file can go; otherwise each round would
        // leave its files on the disk.
        file.remove();
    }
    co_return entries;
}

} // namespace

// Qt Test runs the slots in the order declared, and they share state: initTestCase fills the rows
// and both sides' groups, which the grouping and filter slots only read, and fortyRedraws leaves
// the PDFs that packing zips. packing therefore has to stay after it, and fails when run on its
// own.
class BenchPublishedDocuments : public QObject
{
    Q_OBJECT

    JsonList rows;
    std::vector<PublishedClassGroup> m_groups;
    std::vector<PlainGroup> m_plainGroups;
    QList<QPair<QString, QByteArray>> m_entries;

private slots:
    void initTestCase()
    {
        const char *const names[] = {"Aarav", "Ananya", "Kabir", "Diya", "Ishita", "Vihaan", "Meera", "Arjun"};
        const char *const kinds[] = {"Merit Certificate", "Bonafide Certificate", "Transfer Certificate"};
        for (int i = 0; i < kRows; ++i) {
            // Stepping by 7 scatters the classes yet reaches all 60 in any 60 rows running. Rows 0
            // and 1 belong to student 10000 but fall in classes 0 and 7, so they become two items
            // in two groups.
            const int c = (i * 7) % kClasses;
            const int student = i / 2; // two documents a student
            // Year and month move together, since 9 is a multiple of 3: row 1 gives 2024-02-12,
            // and February occurs with 2024 only. The month is a single digit from 1 to 9, which
            // the "-0" before it relies on.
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
        m_groups = groupPublishedRows(rows, QStringLiteral("Certificate List"));
        m_plainGroups = plainGroups(rows);
        // A failure here stops the whole run, as Qt Test skips the other slots when initTestCase
        // fails.
        QCOMPARE(m_groups.size(), std::size_t(kClasses));
    }

    void grouping()
    {
        // A difference is only printed and the timing still runs, so the times mean something only
        // when this line says "the same".
        std::printf("Groups, app against the plain loop: %s (%zu groups, %zu items)\n",
                    sameGroups(m_groups, m_plainGroups) ? "the same" : "DIFFERENT", m_groups.size(), itemsIn(m_groups));
        comparePaired("5,000 rows grouped by class and student", kRounds,
                      [this] { groupPublishedRows(rows, QStringLiteral("Certificate List")); },
                      "a loop over the records with QHash look-ups", [this] { plainGroups(rows); }, 1.2);
    }

    void filterBySearch()
    {
        PublishedFilters filters;
        filters.search = QStringLiteral("kabir 1");
        std::printf("Search \"kabir 1\", app against the plain loop: %s (%zu items shown)\n",
                    sameGroups(filteredGroups(m_groups, filters), plainFiltered(m_plainGroups, filters.search, 0, 0))
                        ? "the same"
                        : "DIFFERENT",
                    itemsIn(filteredGroups(m_groups, filters)));
        // The floor gets its search text as a literal of its own, which has to stay equal to
        // filters.search for both sides to do the same work.
        comparePaired("A search text over 60 groups", kRounds, [&] { filteredGroups(m_groups, filters); },
                      "a loop keeping the matching items", [this] { plainFiltered(m_plainGroups, QStringLiteral("kabir 1"), 0, 0); },
                      1.2);
    }

    void filterByYearAndMonth()
    {
        // The app's filter takes year and month as text, the floor as numbers. Each ninth row from
        // row 1 on is dated February 2024, which makes 556 of the 5,000.
        PublishedFilters filters;
        filters.year = QStringLiteral("2024");
        filters.month = QStringLiteral("2");
        std::printf("February 2024, app against the plain loop: %s (%zu items shown)\n",
                    sameGroups(filteredGroups(m_groups, filters), plainFiltered(m_plainGroups, {}, 2024, 2)) ? "the same"
                                                                                                          : "DIFFERENT",
                    itemsIn(filteredGroups(m_groups, filters)));
        comparePaired("A year and a month over 60 groups", kRounds, [&] { filteredGroups(m_groups, filters); },
                      "a loop reading each document's date", [this] { plainFiltered(m_plainGroups, {}, 2024, 2); }, 1.2);
    }

    // Forty certificates drawn again in PDF, as a class ZIP makes them; the longest time the
    // event loop did not turn while they were drawn.
    void fortyRedraws()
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
        std::vector<double> drawing, pauses;
        for (int round = 0; round < 3; ++round) {
            QElapsedTimer sinceTurn;
            qint64 longestPause = 0;
            QTimer ticker;
            ticker.setInterval(5);
            // restart() returns the whole milliseconds since the last tick and starts counting
            // anew. An idle loop already shows about 5, the timer's own interval, so only what
            // exceeds that is blocking. The connection ends with ticker at the end of the round,
            // before the locals it refers to could be used again.
            connect(&ticker, &QTimer::timeout, this, [&] { longestPause = std::max(longestPause, sinceTurn.restart()); });
            QElapsedTimer total;
            total.start();
            sinceTurn.start();
            ticker.start();
            // waitFor turns an event loop until the coroutine is done, which is what lets the
            // ticker fire between drawings. Each round replaces m_entries, and the last round's
            // PDFs stay for packing.
            m_entries = QCoro::waitFor(drawAll(renderer, documents));
            ticker.stop();
            drawing.push_back(double(total.nsecsElapsed()) / 1e6);
            pauses.push_back(double(longestPause));
        }
        // Shows that no drawing was skipped in the last round, as drawAll leaves failures out
        // silently.
        QCOMPARE(m_entries.size(), 40);
        const Spread d = spreadOf(drawing), p = spreadOf(pauses);
        std::printf("40 certificates drawn again in PDF (no floor), median of 3: %.0f ms (%.0f-%.0f); "
                    "longest event-loop pause %.0f ms (%.0f-%.0f)\n",
                    d.median, d.low, d.high, p.median, p.low, p.high);
        std::fflush(stdout);
    }

    void packing()
    {
        QVERIFY(!m_entries.isEmpty());
        // Compares the entries and not the archives themselves, because two ZIP writers may
        // compress the same content into different bytes.
        const bool same = entriesOf(spreadsheet::writeZip(m_entries)) == entriesOf(plainZip(m_entries));
        std::printf("The 40 PDFs packed, app against QuaZip: entries %s\n", same ? "the same, names and bytes" : "DIFFERENT");
        comparePaired("A ZIP of the 40 PDFs", kRounds, [this] { spreadsheet::writeZip(m_entries); },
                      "QuaZip writing the same entries", [this] { plainZip(m_entries); }, 1.1);
    }
};

QTEST_MAIN(BenchPublishedDocuments)
#include "bench_published_documents.moc"
