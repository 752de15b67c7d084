// One rebuild of the class timetable grid: 20 periods × 8 days of one class, in a school of
// 5,000 entries and 60 classes. A rebuild works out the class's columns and rows and resets the
// grid model, whose cells come from an entry index built once; a table view is attached, as on
// screen. The floor is a plain Qt table model of this file (it calls no app code) that reads the
// same records and fills the same grid: the class's periods as columns, the week's days, the
// custom days and the days only the class's entries name as rows, and in each cell the subject
// and the teacher's name of the first entry of that day and times; a QTableView with the same
// section sizes is attached. Both grids are compared cell by cell and heading by heading; the
// medians of the rebuilds, their spread and the ratio are printed (bound 1.3). The goal is one
// frame (16 ms). Run with QT_QPA_PLATFORM=offscreen.

#include "screens/timetable/timetable_grid.h"
#include "screens/timetable/timetable_rules.h"

#include "paired_rounds.h"
#include "plain_records.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSet>
#include <QHeaderView>
#include <QTableView>
#include <QTest>

#include <cstdio>

using namespace qb;
using bench::plainText;

namespace {

constexpr int kClasses = 60;
constexpr int kPeriods = 20;
constexpr int kEntries = 5'000;
constexpr qint64 kShown = 17;
constexpr int kRounds = 31;

// ---- The floor: the grid filled with plain Qt --------------------------------------------------

bool ofClass(const Json &record, qint64 classId)
{
    const auto at = record.find("class_id");
    if (at == record.end())
        return false;
    if (at->is_number_integer())
        return at->get<qint64>() == classId;
    bool ok = false;
    const qint64 id = plainText(record, "class_id").trimmed().toLongLong(&ok);
    return ok && id == classId;
}

QString hourAndMinute(const Json &record, const char *key)
{
    return plainText(record, key).left(5);
}

class PlainGridModel : public QAbstractTableModel
{
public:
    enum { SubjectRole = Qt::UserRole + 1, TeacherRole, TimesRole };

    // The grid of classId from the school's periods (kept in column order) and entries.
    void fill(const std::vector<Json> &periods, const std::vector<Json> &entries, const QStringList &customDays,
              const QStringList &hiddenDays, qint64 classId)
    {
        beginResetModel();
        m_names.clear();
        m_times.clear();
        QStringList starts, ends;
        for (const Json &period : periods) {
            if (!ofClass(period, classId))
                continue;
            const auto name = period.find("name");
            m_names << (name == period.end() || name->is_null() ? QStringLiteral("Period") : plainText(period, "name"));
            starts << hourAndMinute(period, "start_time");
            ends << hourAndMinute(period, "end_time");
            m_times << starts.back() + QLatin1Char('-') + ends.back();
        }
        m_days.clear();
        QSet<QString> seen;
        for (const QString &day : hiddenDays)
            seen.insert(day.trimmed().toLower());
        const auto addDay = [&](const QString &name) {
            const QString day = name.trimmed();
            if (!day.isEmpty() && !seen.contains(day.toLower())) {
                seen.insert(day.toLower());
                m_days << day;
            }
        };
        for (const char *day : {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"})
            addDay(QString::fromLatin1(day));
        for (const QString &day : customDays)
            addDay(day);
        QHash<QString, const Json *> byCell;
        for (const Json &entry : entries) {
            if (!ofClass(entry, classId))
                continue;
            const QString weekday = plainText(entry, "weekday");
            addDay(weekday);
            const QString cell = weekday + QChar(0x1F) + hourAndMinute(entry, "start_time") + QChar(0x1F)
                                 + hourAndMinute(entry, "end_time");
            byCell.insert(cell, byCell.value(cell, &entry)); // the first entry of a cell wins
        }
        m_cells.assign(size_t(m_days.size() * m_names.size()), {});
        for (qsizetype row = 0; row < m_days.size(); ++row) {
            for (qsizetype column = 0; column < m_names.size(); ++column) {
                const Json *entry = byCell.value(m_days[row] + QChar(0x1F) + starts[column] + QChar(0x1F) + ends[column]);
                if (!entry)
                    continue;
                Cell &cell = m_cells[size_t(row * m_names.size() + column)];
                cell.subject = plainText(*entry, "subject").trimmed();
                const QString teacher = plainText(*entry, "teacher_name").trimmed();
                const qsizetype cut = teacher.indexOf(QLatin1String(" - "));
                cell.teacher = cut < 0 ? teacher : teacher.left(cut).trimmed();
            }
        }
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_days.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_names.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const Cell &cell = m_cells[size_t(index.row() * m_names.size() + index.column())];
        switch (role) {
        case Qt::DisplayRole:
            if (cell.subject.isEmpty() && cell.teacher.isEmpty())
                return QString();
            return cell.subject.isEmpty() ? QStringLiteral("Period") : cell.subject;
        case SubjectRole: return cell.subject;
        case TeacherRole: return cell.teacher;
        default: return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Vertical)
            return role == Qt::DisplayRole && section >= 0 && section < m_days.size() ? QVariant(m_days[section]) : QVariant();
        if (section < 0 || section >= m_names.size())
            return {};
        if (role == Qt::DisplayRole)
            return m_names[section];
        return role == TimesRole ? QVariant(m_times[section]) : QVariant();
    }

private:
    struct Cell
    {
        QString subject, teacher;
    };
    QStringList m_days, m_names, m_times;
    std::vector<Cell> m_cells;
};

// A plain table view with the grid's section sizes.
void shapeLikeTheGrid(QTableView &view)
{
    view.horizontalHeader()->setDefaultSectionSize(TimetableGridView::kPeriodColumnWidth);
    view.horizontalHeader()->setFixedHeight(TimetableGridView::kHeadingHeight);
    view.verticalHeader()->setDefaultSectionSize(TimetableGridView::kDayRowHeight);
    view.verticalHeader()->setFixedWidth(TimetableGridView::kDayColumnWidth);
    view.setShowGrid(false);
    view.setWordWrap(false);
    view.resize(1200, 640);
}

// Cells and headings of the two grids that differ, as a line to print.
QString gridDifference(const QAbstractItemModel &app, const QAbstractItemModel &plain)
{
    if (app.rowCount() != plain.rowCount() || app.columnCount() != plain.columnCount())
        return QStringLiteral("not compared: %1×%2 against %3×%4")
            .arg(app.rowCount())
            .arg(app.columnCount())
            .arg(plain.rowCount())
            .arg(plain.columnCount());
    int differing = 0, filled = 0;
    for (int row = 0; row < app.rowCount(); ++row) {
        differing += app.headerData(row, Qt::Vertical) != plain.headerData(row, Qt::Vertical);
        for (int column = 0; column < app.columnCount(); ++column) {
            const QModelIndex a = app.index(row, column), p = plain.index(row, column);
            filled += !a.data().toString().isEmpty();
            differing += a.data() != p.data()
                         || a.data(TimetableGridModel::SubjectRole) != p.data(PlainGridModel::SubjectRole)
                         || a.data(TimetableGridModel::TeacherRole) != p.data(PlainGridModel::TeacherRole);
        }
    }
    for (int column = 0; column < app.columnCount(); ++column)
        differing += app.headerData(column, Qt::Horizontal) != plain.headerData(column, Qt::Horizontal)
                     || app.headerData(column, Qt::Horizontal, TimetableGridModel::TimesRole)
                            != plain.headerData(column, Qt::Horizontal, PlainGridModel::TimesRole);
    return QStringLiteral("%1 of %2 cells and headings differ (%3 cells filled)")
        .arg(differing)
        .arg(app.rowCount() * app.columnCount() + app.rowCount() + app.columnCount())
        .arg(filled);
}

} // namespace

class BenchTimetableGrid : public QObject
{
    Q_OBJECT

    std::vector<Json> periods;
    std::vector<Json> entries;
    const QStringList custom{QStringLiteral("Activity Day"), QStringLiteral("Exam Day")};
    const QStringList hidden;

    static QString time(int minutes) { return timetable::minutesToTime(minutes); }

    void rebuild(TimetableGridModel &model) const
    {
        std::vector<Json> columns = timetable::visiblePeriods(periods, kShown);
        const QStringList days = timetable::timetableDays(custom, hidden, entries, kShown);
        model.setGrid(days, std::move(columns), entries, kShown);
    }

private slots:
    void initTestCase()
    {
        const QStringList days = timetable::standardDays() + custom;
        for (int c = 1; c <= kClasses; ++c) {
            for (int p = 0; p < kPeriods; ++p) {
                periods.push_back(Json{{"id", c * 100 + p}, {"name", "Period " + std::to_string(p + 1)},
                                       {"start_time", ss(time(480 + p * 30))}, {"end_time", ss(time(505 + p * 30))},
                                       {"sort_order", p + 1}, {"class_id", c}});
            }
        }
        timetable::sortPeriods(periods);
        // The shown class has every cell filled; the rest of the school shares the other entries.
        int id = 1;
        for (const QString &day : days) {
            for (int p = 0; p < kPeriods; ++p)
                entries.push_back(Json{{"id", id++}, {"class_id", kShown}, {"weekday", ss(day)},
                                       {"start_time", ss(time(480 + p * 30)) + ":00"}, {"end_time", ss(time(505 + p * 30))},
                                       {"subject", "Subject " + std::to_string(p)}, {"teacher_name", "Teacher - Subject"}});
        }
        while (int(entries.size()) < kEntries) {
            const int n = id++;
            entries.push_back(Json{{"id", n}, {"class_id", n % kClasses + 1 == kShown ? 1 : n % kClasses + 1},
                                   {"weekday", ss(days.at(n % days.size()))}, {"start_time", ss(time(480 + (n % kPeriods) * 30))},
                                   {"end_time", ss(time(505 + (n % kPeriods) * 30))}, {"subject", "Maths"}, {"teacher_name", "Priya"}});
        }
    }

    void rebuildWithView()
    {
        TimetableGridModel model;
        TimetableGridView view;
        view.setModel(&model);
        view.resize(1200, 640);
        QBENCHMARK {
            rebuild(model);
        }
        QCOMPARE(model.rowCount(), 8);
        QCOMPARE(model.columnCount(), kPeriods);
    }

    // The parts of a rebuild.
    void partColumns()
    {
        QBENCHMARK {
            QVERIFY(timetable::visiblePeriods(periods, kShown).size() == size_t(kPeriods));
        }
    }
    void partRows()
    {
        QBENCHMARK {
            QVERIFY(timetable::timetableDays(custom, hidden, entries, kShown).size() == 8);
        }
    }
    void partIndex()
    {
        QBENCHMARK {
            QVERIFY(!timetable::EntryIndex(entries, kShown).isEmpty());
        }
    }

    void cleanupTestCase()
    {
        TimetableGridModel model;
        TimetableGridView view;
        view.setModel(&model);
        view.resize(1200, 640);
        PlainGridModel plain;
        QTableView plainView;
        plainView.setModel(&plain);
        shapeLikeTheGrid(plainView);
        rebuild(model);
        plain.fill(periods, entries, custom, hidden, kShown);
        std::printf("grids of the app and of the plain model: %s\n", qPrintable(gridDifference(model, plain)));
        bench::comparePaired(
            "rebuild of the grid of one class (20 periods × 8 days of 5,000 entries)", kRounds, [&] { rebuild(model); },
            "(plain QAbstractTableModel filled from the same records, QTableView attached)",
            [&] { plain.fill(periods, entries, custom, hidden, kShown); }, 1.3);
    }
};

QTEST_MAIN(BenchTimetableGrid)
#include "bench_timetable_grid.moc"
