// Lists of a big school, 20,000 rows and more, as the window meets them: how soon the first
// cards are painted once the rows are handed over, how long until the whole list is laid out
// (the scroll bar reaches the last card), and the longest time the event loop stood still
// meanwhile, watched by a timer of 1 ms (its longest gap), for each thing a user does: open the
// list, type a letter of a search, change the order, widen the window.
//
// 1. The card list against a plain list, at 20,000 students. The app: the Student Management
//    card (avatar letter, name, e-mail and phone, the pills of role, class, father, mother and
//    birth) in the kit's ActionCardView, over a RecordListModel searched and sorted by a
//    RecordFilterModel. The floor, written here with Qt alone (no app code): a QListView in Qt's
//    batched layout (batches of 100) with a model of its own that searches (the lower-cased name
//    or e-mail holds the text) and sorts (by name, any letter case, equal names in their order),
//    and a delegate that works each card's height out from its pills and paints the same card
//    with QPainter; it lays its rows out again when its width changes, as the pills wrap by it.
//    App and floor take turns leading each round; the medians and their ratios are printed. The
//    two viewports are compared pixel for pixel (the top of the list at 1234 and at 700 pixels,
//    where the pills wrap), and the rows of both after each search and sort.
// 2. The Student Management screen itself, signed in against a loopback backend that answers
//    20,020 students in 10 classes (all students, then each class, as the screen reads them):
//    from the first request to the whole list laid out, a search letter typed in its field, the
//    order changed through its sort menu, the window widened. No floor: printed alone.
// 3. The other lists at 20,000 rows, printed alone: the record list (RecordListView over a
//    RecordFilterModel), the office's payment requests, a front-office register (its own
//    search), the choice sheet and the library's choice sheet.
//
// Run offscreen in a Release build: QT_QPA_PLATFORM=offscreen bench/bench_card_list (QB_BENCH_ROUNDS=n for
// other than 5 rounds)

#include "context/session_fixture.h"
#include "core/app_theme.h"
#include "core/json.h"
#include "screens/administration/admin_users_screen.h"
#include "screens/fees/payment_request_card.h"
#include "screens/library/library_desk_widgets.h"
#include "screens/registers/office_register_screens.h"
#include "support/environment.h"
#include "widgets/action_card_view.h"
#include "widgets/choice_sheet.h"
#include "widgets/record_list_model.h"
#include "widgets/record_list_view.h"

#include "paired_rounds.h"
#include "picture_difference.h"
#include "plain_paint.h"
#include "plain_records.h"
#include "school_rounds.h"

#include <QAbstractListModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

using namespace qb;
using bench::plainText;

namespace {

constexpr int kStudents = 20'000;
constexpr int kSchool = 20'020;
constexpr int kClasses = 10;
int gRounds = 5;

// ---- The students --------------------------------------------------------------------------------

// Students of classes 1 to 10 (three sections each), their parents' names and their birthdays
// each their own, as in a real school: few of the texts on their pills come back on another card.
JsonList studentsOf(int count)
{
    static const char *const first[] = {"Aarav", "Meera", "Kabir", "Asha", "Zoya", "Rohan", "Diya", "Vivaan",
                                        "Ishita", "Arjun", "Anaya", "Reyansh", "Saanvi", "Vihaan", "Myra", "Advik"};
    static const char *const fathers[] = {"Suresh", "Rajesh", "Mahesh", "Anil", "Vikram", "Sanjay", "Deepak", "Manoj",
                                          "Ramesh", "Prakash", "Ashok", "Naveen", "Harish", "Ganesh", "Mohan", "Sunil",
                                          "Ajay", "Vijay", "Rakesh", "Dinesh"};
    static const char *const mothers[] = {"Latha", "Sunita", "Kavita", "Priya", "Anita", "Rekha", "Meena", "Geeta",
                                          "Lakshmi", "Radha", "Shobha", "Usha", "Nirmala", "Padma", "Asha", "Deepa",
                                          "Jaya", "Kiran", "Lata", "Mala"};
    static const char *const last[] = {"Sharma", "Verma", "Rao", "Khan", "Patel", "Nair", "Singh", "Gupta", "Iyer",
                                       "Das", "Reddy", "Menon", "Pillai", "Joshi", "Kulkarni", "Banerjee", "Chatterjee",
                                       "Mehta", "Bose", "Kapoor", "Malhotra", "Saxena", "Tiwari", "Mishra", "Agarwal",
                                       "Chopra", "Bhatt", "Desai", "Shetty", "Hegde", "Naidu", "Varma", "Sinha",
                                       "Pandey", "Yadav", "Jain", "Shah", "Thakur", "Kaur", "Gill", "Dutta", "Ghosh",
                                       "Roy", "Paul", "Mukherjee", "Sen", "Bhat", "Kamath", "Prabhu", "Shenoy"};
    JsonList list;
    list.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const std::string surname = last[i % 50];
        const std::string middle(1, char('A' + (i / 50) % 26));
        Json row = Json::object();
        row["id"] = i + 1;
        row["name"] = std::string(first[i % 16]) + " " + middle + ". " + surname;
        row["email"] = "student" + std::to_string(i + 1) + "@greenfield.example";
        row["phone"] = "98" + std::to_string(10'000'000 + i * 37 % 9'000'000);
        const int level = i % kClasses + 1;
        row["class_id"] = level;
        row["class_name"] = "Class " + std::to_string(level) + " - " + std::string(1, char('A' + i / kClasses % 3));
        row["father_name"] = std::string(fathers[(i / 1300) % 20]) + " " + middle + ". " + surname;
        row["mother_name"] = std::string(mothers[(i / 1300 + 7) % 20]) + " " + middle + ". " + surname;
        row["date_of_birth"] = std::to_string(2008 + i % 10) + "-" + (i % 12 < 9 ? "0" : "") + std::to_string(i % 12 + 1) + "-"
                               + (i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1);
        row["age"] = std::to_string(18 - i % 10);
        list.push_back(std::move(row));
    }
    return list;
}

// The Student Management card, as the screen builds it from a student.
ActionCard studentCard(const Json &row)
{
    ActionCard card;
    card.title = json::textOf(row, {"name"}, QStringLiteral("User"));
    card.avatarText = card.title.isEmpty() ? QStringLiteral("?") : card.title.left(1).toUpper();
    for (const QString &line : {json::textOf(row, {"email"}), json::textOf(row, {"phone"})}) {
        if (!line.isEmpty())
            card.lines << line;
    }
    card.pills = {{QStringLiteral("Student"), Palette::brand.pick()}, {json::textOf(row, {"class_name"}), Palette::success.pick()},
                  {QStringLiteral("Father ") + json::textOf(row, {"father_name"}), Palette::brand.pick()},
                  {QStringLiteral("Mother ") + json::textOf(row, {"mother_name"}), Palette::accent.pick()},
                  {QStringLiteral("DOB ") + json::textOf(row, {"date_of_birth"}) + QStringLiteral(", ") + json::textOf(row, {"age"})
                       + QStringLiteral(" yrs"),
                   Palette::accent.pick()}};
    return card;
}

// ---- The watch -------------------------------------------------------------------------------------

// What one step took, in milliseconds from its start: the first paint of the list's viewport, the
// whole list laid out, and the longest gap of a 1 ms timer (the event loop standing still).
struct Step
{
    double firstCards = -1, laidOut = -1, longestStall = 0;
};

class Watch : public QObject
{
public:
    // Whether the viewport has painted since the step began.
    bool painted() const { return m_step.firstCards >= 0; }
    // Runs act, then the event loop until the viewport has painted and done() holds.
    Step run(QWidget *viewport, const std::function<void()> &act, const std::function<bool()> &done)
    {
        m_viewport = viewport;
        m_step = Step{};
        viewport->installEventFilter(this);
        QEventLoop loop;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        double last = 0;
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            const double now = ms();
            m_step.longestStall = std::max(m_step.longestStall, now - last);
            last = now;
            if (m_step.laidOut < 0 && done())
                m_step.laidOut = now;
            if (m_step.laidOut >= 0 && m_step.firstCards >= 0)
                loop.quit();
            if (now > 120'000)
                loop.quit();
        });
        m_clock.start();
        tick.start();
        act();
        last = std::max(last, 0.0);
        loop.exec();
        tick.stop();
        viewport->removeEventFilter(this);
        return m_step;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_viewport && event->type() == QEvent::Paint && m_step.firstCards < 0) {
            // The time once the cards are painted.
            watched->event(event);
            m_step.firstCards = ms();
            return true;
        }
        return false;
    }

private:
    double ms() const { return double(m_clock.nsecsElapsed()) / 1e6; }

    QElapsedTimer m_clock;
    QPointer<QWidget> m_viewport;
    Step m_step;
};

struct Figures
{
    std::vector<double> firstCards, laidOut, stall;
    void add(const Step &s)
    {
        firstCards.push_back(s.firstCards);
        laidOut.push_back(s.laidOut);
        stall.push_back(s.longestStall);
    }
};

void printAlone(const char *what, const Figures &f)
{
    const bench::Spread a = bench::spreadOf(f.firstCards), b = bench::spreadOf(f.laidOut), c = bench::spreadOf(f.stall);
    std::printf("  %-34s first cards %7.1f ms (%.1f-%.1f)  laid out %7.1f ms (%.1f-%.1f)  longest stall %6.1f ms (%.1f-%.1f)\n",
                what, a.median, a.low, a.high, b.median, b.low, b.high, c.median, c.low, c.high);
    std::fflush(stdout);
}

void printPaired(const char *what, const Figures &app, const Figures &floor)
{
    const auto ratio = [](const std::vector<double> &a, const std::vector<double> &b) {
        return bench::spreadOf(a).median / std::max(1e-3, bench::spreadOf(b).median);
    };
    std::printf("%s, medians of %d rounds (lowest-highest):\n", what, int(app.stall.size()));
    printAlone("app", app);
    printAlone("floor", floor);
    std::printf("  ratio: first cards %.2f, laid out %.2f, longest stall %.2f (goal: stall under 100 ms)\n",
                ratio(app.firstCards, floor.firstCards), ratio(app.laidOut, floor.laidOut), ratio(app.stall, floor.stall));
    std::fflush(stdout);
}

// ---- The floor: a plain list of the same cards ---------------------------------------------------

const QColor kBlue = QColor::fromRgba(0xFF2563EB);
const QColor kGreen = QColor::fromRgba(0xFF16A34A);
const QColor kOrange = QColor::fromRgba(0xFFF97316);
const QColor kInk = QColor::fromRgba(0xFF1A1F36);
const QColor kMuted = QColor::fromRgba(0xFF64748B);
const QColor kLine = QColor::fromRgba(0xFFE2E8F0);

// The students shown, searched and sorted.
class PlainStudents : public QAbstractListModel
{
public:
    void setStudents(JsonList students)
    {
        m_students = std::move(students);
        m_names.clear();
        m_emails.clear();
        for (const Json &s : m_students) {
            m_names << plainText(s, "name").toLower();
            m_emails << plainText(s, "email").toLower();
        }
        refilter();
    }
    void setSearch(const QString &text)
    {
        m_search = text.toLower();
        refilter();
    }
    void startAgain()
    {
        m_search.clear();
        m_sorted = false;
        setStudents({});
    }
    void sortByName()
    {
        m_sorted = true;
        refilter();
    }
    const Json &student(int row) const { return m_students[size_t(m_rows[size_t(row)])]; }
    std::vector<qint64> ids() const
    {
        std::vector<qint64> out;
        for (int row : m_rows)
            out.push_back(m_students[size_t(row)].value("id", qint64(0)));
        return out;
    }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &, int) const override { return {}; }

private:
    void refilter()
    {
        beginResetModel();
        m_rows.clear();
        for (int i = 0; i < int(m_students.size()); ++i) {
            if (m_search.isEmpty() || m_names[i].contains(m_search) || m_emails[i].contains(m_search))
                m_rows.push_back(i);
        }
        if (m_sorted) {
            std::stable_sort(m_rows.begin(), m_rows.end(), [this](int a, int b) {
                return QString::compare(m_names[a], m_names[b], Qt::CaseInsensitive) < 0;
            });
        }
        endResetModel();
    }

    JsonList m_students;
    QStringList m_names, m_emails;
    QString m_search;
    bool m_sorted = false;
    std::vector<int> m_rows;
};

// A student's card, painted with QPainter: the outlined rounded card, the avatar's letter on a
// tint of blue, the name, the e-mail and phone, the pills (wrapping under one another), and the
// "more" button.
class PlainCardDelegate : public QStyledItemDelegate
{
public:
    explicit PlainCardDelegate(const PlainStudents *students, QObject *parent)
        : QStyledItemDelegate(parent), m_students(students), m_title(bench::plain::fontOf(15, 700)),
          m_line(bench::plain::fontOf(13, 400)), m_pill(bench::plain::fontOf(11, 700)), m_letter(bench::plain::fontOf(18, 800)),
          m_more(bench::plain::featherIcon(QStringLiteral("more-vertical"), kMuted, 20))
    {
    }

    struct Pill
    {
        QString text;
        QColor color;
    };

    QList<Pill> pillsOf(const Json &s) const
    {
        return {{QStringLiteral("Student"), kBlue},
                {plainText(s, "class_name"), kGreen},
                {QStringLiteral("Father ") + plainText(s, "father_name"), kBlue},
                {QStringLiteral("Mother ") + plainText(s, "mother_name"), kOrange},
                {QStringLiteral("DOB ") + plainText(s, "date_of_birth") + QStringLiteral(", ") + plainText(s, "age")
                     + QStringLiteral(" yrs"),
                 kOrange}};
    }

    // The pills' places in a row of width (its top at 0), and the bottom under the last.
    int placePills(const QList<Pill> &pills, int width, QList<QRect> *places) const
    {
        const QFontMetrics title(m_title), line(m_line), pill(m_pill);
        const int pillHeight = pill.height() + 6;
        const int left = 14 + 44 + 14;
        const int right = (width - 1) - 7 - 32 + 1 - 10; // the "more" button's left edge, less a gap
        int y = 5 + 14 + title.height() + 2 * (3 + line.height()) + 6;
        int x = left;
        for (const Pill &p : pills) {
            const int w = std::min(pill.horizontalAdvance(p.text) + 16, std::max(1, right - left));
            if (x > left && x + w > right) {
                x = left;
                y += pillHeight + 6;
            }
            if (places)
                *places << QRect(x, y, w, pillHeight);
            x += w + 6;
        }
        return y + pillHeight;
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int width = qobject_cast<const QAbstractItemView *>(option.widget)->viewport()->width();
        const int bottom = placePills(pillsOf(m_students->student(index.row())), width, nullptr);
        m_lastMeasured = std::max(m_lastMeasured, index.row());
        return {0, 14 + std::max(bottom - 19, 44) + 14 + 10};
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const Json &s = m_students->student(index.row());
        const QRect row = option.rect;
        const QRect frame = row.adjusted(0, 5, 0, -5);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(QPen(kLine, 1));
        p->setBrush(Qt::white);
        p->drawRoundedRect(QRectF(frame).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
        const QRect inner = frame.adjusted(14, 14, -14, -14);
        const QRect avatar(inner.left(), inner.top(), 44, 44);
        QColor tint = kBlue;
        tint.setAlphaF(0.15f);
        p->setPen(Qt::NoPen);
        p->setBrush(tint);
        p->drawEllipse(avatar);
        QString name = plainText(s, "name");
        if (name.isEmpty())
            name = QStringLiteral("User");
        p->setFont(m_letter);
        p->setPen(kBlue);
        p->drawText(avatar, Qt::AlignCenter, name.left(1).toUpper());
        const QRect more(frame.right() - 7 - 32 + 1, frame.top() + 10, 32, 32);
        p->drawPixmap(QRect(more.center().x() - 9, more.center().y() - 9, 20, 20), m_more);
        const QFontMetrics title(m_title), line(m_line), pill(m_pill);
        const int left = avatar.right() + 1 + 14;
        const int titleWidth = std::max(0, more.left() - 5 - left);
        p->setFont(m_title);
        p->setPen(kInk);
        p->drawText(QRect(left, inner.top(), titleWidth, title.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    title.elidedText(name, Qt::ElideRight, titleWidth));
        int y = inner.top() + title.height();
        p->setFont(m_line);
        p->setPen(kMuted);
        const int lineWidth = std::max(0, more.left() - 10 - left);
        for (const char *key : {"email", "phone"}) {
            y += 3;
            p->drawText(QRect(left, y, lineWidth, line.height()), Qt::AlignLeft | Qt::AlignVCenter,
                        line.elidedText(plainText(s, key), Qt::ElideRight, lineWidth));
            y += line.height();
        }
        const QList<Pill> pills = pillsOf(s);
        QList<QRect> places;
        placePills(pills, row.width(), &places);
        p->setFont(m_pill);
        for (qsizetype i = 0; i < pills.size(); ++i) {
            const QRect at = places[i].translated(row.topLeft());
            QColor ground = pills[i].color;
            ground.setAlphaF(0.15f);
            p->setPen(Qt::NoPen);
            p->setBrush(ground);
            p->drawRoundedRect(at, at.height() / 2.0, at.height() / 2.0);
            p->setPen(pills[i].color);
            const QRect room = at.adjusted(8, 0, -8, 0);
            const bool fits = pill.horizontalAdvance(pills[i].text) <= room.width();
            p->drawText(fits ? at : room, Qt::AlignCenter, fits ? pills[i].text : pill.elidedText(pills[i].text, Qt::ElideRight, room.width()));
        }
        p->restore();
    }

    void forget() { m_lastMeasured = -1; }
    int lastMeasured() const { return m_lastMeasured; }

private:
    const PlainStudents *m_students;
    QFont m_title, m_line, m_pill, m_letter;
    QPixmap m_more;
    mutable int m_lastMeasured = -1;
};

class PlainCardList : public QListView
{
public:
    PlainCardList()
    {
        setModel(&m_students);
        m_delegate = new PlainCardDelegate(&m_students, this);
        setItemDelegate(m_delegate);
        setLayoutMode(Batched);
        setBatchSize(100);
        setVerticalScrollMode(ScrollPerPixel);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSelectionMode(NoSelection);
        setFrameShape(QFrame::NoFrame);
        connect(&m_students, &QAbstractItemModel::modelReset, this, [this] { m_delegate->forget(); });
    }
    PlainStudents &students() { return m_students; }
    // The last row has been measured by a layout.
    bool laidOut() const { return m_students.rowCount() == 0 || m_delegate->lastMeasured() == m_students.rowCount() - 1; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QListView::resizeEvent(event);
        if (viewport()->width() != m_width) {
            m_width = viewport()->width();
            m_delegate->forget();
            scheduleDelayedItemsLayout();
        }
    }

private:
    PlainStudents m_students;
    PlainCardDelegate *m_delegate;
    int m_width = -1;
};

// ---- The app's card list ------------------------------------------------------------------------

struct AppCardList
{
    RecordListModel records;
    RecordFilterModel search;
    ActionCardView view{&studentCard};

    AppCardList()
    {
        records.setColumns({{QStringLiteral("Name"), RecordListModel::text("name")}});
        search.setSourceModel(&records);
        search.setSearchKeys({QStringLiteral("name"), QStringLiteral("email")});
        view.setModel(&search);
    }
    std::vector<qint64> ids() const
    {
        std::vector<qint64> out;
        for (int row = 0; row < search.rowCount(); ++row)
            out.push_back(RecordListModel::recordAt(search.index(row, 0)).value("id", qint64(0)));
        return out;
    }
};

// Counts each new set or order of a model's rows (a reset, a new layout, rows in or out), which
// is what a step waits for before it looks whether the list is laid out.
void countChanges(QAbstractItemModel *model, QObject *context, int &count)
{
    const auto bump = [&count] { ++count; };
    QObject::connect(model, &QAbstractItemModel::modelReset, context, bump);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, context, bump);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, context, bump);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, context, bump);
}

using bench::showAt;

// Lets the event loop run a moment, so one step's leftovers do not fall into the next.
void settle()
{
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

class BenchCardList : public QObject
{
    Q_OBJECT

    // The steps of a round on one side: open, search, sort, widen; each once the list before it
    // is laid out whole.
    struct Side
    {
        std::function<QWidget *()> viewport;
        std::function<void()> clear;
        std::function<void(JsonList)> open;
        std::function<void()> search, sort;
        std::function<void(QSize)> resize;
        std::function<bool(bool painted)> laidOut;
        std::function<void()> startStep; // before each step: what laidOut compares with
        bool expectReset = true;         // the step resets the model (not a new width alone)
    };

    static Step measure(Side &side, const std::function<void()> &act)
    {
        side.startStep();
        Watch watch;
        bool painted = false;
        QWidget *viewport = side.viewport();
        const Step step = watch.run(viewport, [&] { act(); }, [&] {
            painted = painted || watch.painted();
            return side.laidOut(painted);
        });
        settle();
        return step;
    }

private slots:
    void initTestCase()
    {
        gRounds = bench::roundsOf(gRounds);
    }

    void cardListAgainstPlainList()
    {
        const JsonList students = studentsOf(kStudents);
        const QSize narrow(1234, 658), wide(1600, 658);
        AppCardList app;
        PlainCardList floor;
        showAt(app.view, narrow);
        showAt(floor, narrow);

        int appResets = 0, appResetsBefore = 0;
        countChanges(&app.search, &app.view, appResets);
        Side appSide;
        appSide = Side{
            .viewport = [&] { return app.view.viewport(); },
            .clear = [&] { app.search.sort(-1); app.search.setSearchText({}); app.records.clear(); },
            .open = [&](JsonList list) { app.records.setRecords(std::move(list)); },
            .search = [&] { app.search.setSearchText(QStringLiteral("ra")); },
            .sort = [&] { app.search.sort(0, Qt::AscendingOrder); },
            .resize = [&](QSize size) { app.view.resize(size); },
            .laidOut = [&](bool painted) {
                return painted && (appResets > appResetsBefore || !appSide.expectReset) && !app.view.isLayingOut()
                       && app.view.cardDelegate()->measures()->unmeasuredRows(app.view.viewport()->width()) == 0;
            },
            .startStep = [&] { appResetsBefore = appResets; },
        };
        Side floorSide{
            .viewport = [&] { return floor.viewport(); },
            .clear = [&] { floor.students().startAgain(); },
            .open = [&](JsonList list) { floor.students().setStudents(std::move(list)); },
            .search = [&] { floor.students().setSearch(QStringLiteral("ra")); },
            .sort = [&] { floor.students().sortByName(); },
            .resize = [&](QSize size) { floor.resize(size); },
            .laidOut = [&](bool painted) { return painted && floor.laidOut(); },
            .startStep = [] {},
        };

        Figures open[2], search[2], sort[2], widen[2];
        bool sameRows = true;
        const auto round = [&](int which) {
            Side &side = which == 0 ? appSide : floorSide;
            // The list as the step before a load leaves it: empty, at its first width.
            side.clear();
            side.resize(narrow);
            settle();
            JsonList list = students; // copied before the clock: a load hands its rows over
            open[which].add(measure(side, [&] { side.open(std::move(list)); }));
            search[which].add(measure(side, [&] { side.search(); }));
            sort[which].add(measure(side, [&] { side.sort(); }));
            // A wider window: the rows are laid out again (the pills wrap by the width).
            side.expectReset = false;
            widen[which].add(measure(side, [&] { side.resize(wide); }));
            side.expectReset = true;
        };
        for (int r = 0; r < gRounds; ++r) {
            round(r % 2 ? 1 : 0);
            round(r % 2 ? 0 : 1);
            // After both: the same rows in the same order, searched and sorted.
            sameRows = sameRows && app.ids() == floor.students().ids();
        }
        std::printf("card list of %d students against a plain QListView of the same cards (batched layout, batches of 100):\n",
                    kStudents);
        printPaired("open (the rows handed over)", open[0], open[1]);
        std::printf("  the app's first open (no pill text measured before): first cards %.1f ms, laid out %.1f ms, longest stall %.1f ms\n",
                    open[0].firstCards.front(), open[0].laidOut.front(), open[0].stall.front());
        printPaired("search (\"ra\", name or e-mail)", search[0], search[1]);
        printPaired("sort (by name)", sort[0], sort[1]);
        printPaired("widen (1234 to 1600 pixels)", widen[0], widen[1]);
        std::printf("  the same rows in the same order after the search and the sort: %s\n", sameRows ? "yes" : "NO");

        // The pictures: the top of the whole list, at the first width and where the pills wrap.
        for (const QSize size : {narrow, QSize(700, 658)}) {
            appSide.clear();
            floorSide.clear();
            settle();
            app.view.resize(size);
            floor.resize(size);
            appSide.open(students);
            floorSide.open(students);
            if (!QTest::qWaitFor([&] { return !app.view.isLayingOut() && floor.laidOut(); }, 60'000))
                std::printf("  the lists were not laid out\n");
            const QImage mine = app.view.viewport()->grab().toImage(), theirs = floor.viewport()->grab().toImage();
            std::printf("  viewports at %d pixels (%dx%d): %s\n", size.width(), mine.width(), mine.height(),
                        qPrintable(bench::pictureDifference(mine, theirs)));
            // The scroll bar reaches the last card of both.
            std::printf("  scroll range of the whole list: app %d, floor %d pixels\n", app.view.verticalScrollBar()->maximum(),
                        floor.verticalScrollBar()->maximum());
        }
        std::fflush(stdout);
    }

    void studentManagementScreen()
    {
        test::SessionFixture f;
        f.setUp();
        Json admin = test::backendUser("admin");
        auto auth = f.signedIn(nullptr, false, admin);
        // The school's replies, written once: all students, then each class's.
        const JsonList school = studentsOf(kSchool);
        Json classes = Json::array();
        for (int level = 1; level <= kClasses; ++level)
            classes.push_back(Json{{"id", level}, {"name", "Class " + std::to_string(level)}});
        bench::serveSchool(*f.backend, classes, school);

        Figures open, search, sort, widen;
        for (int r = 0; r < gRounds; ++r) {
            std::unique_ptr<AdminUsersScreen> screen;
            ActionCardView *list = nullptr;
            int resets = 0, resetsBefore = 0;
            bool reset = true;
            const auto laidOut = [&] {
                return list && (resets > resetsBefore || !reset) && list->model()->rowCount() > 0 && !list->isLayingOut()
                       && list->cardDelegate()->measures()->unmeasuredRows(list->viewport()->width()) == 0;
            };
            // Open: the screen built and shown, its replies served and decoded, the list laid out.
            {
                Watch watch;
                screen = std::make_unique<AdminUsersScreen>(*auth, QStringLiteral("student"), true);
                list = screen->list();
                countChanges(list->model(), list, resets);
                const Step step = watch.run(list->viewport(), [&] { showAt(*screen, QSize(1280, 720)); },
                                            [&] { return watch.painted() && laidOut(); });
                open.add(step);
                settle();
            }
            if (list->model()->rowCount() != kSchool)
                std::printf("  the list shows %d students, not %d\n", list->model()->rowCount(), kSchool);
            const auto step = [&](const std::function<void()> &act, bool resetsModel) {
                Watch watch;
                resetsBefore = resets;
                reset = resetsModel;
                const Step s = watch.run(list->viewport(), act, [&] { return watch.painted() && laidOut(); });
                settle();
                return s;
            };
            auto *field = screen->findChild<QLineEdit *>(QStringLiteral("adminUsersSearch"));
            search.add(step([&] { QTest::keyClick(field, Qt::Key_R); }, true));
            auto *sortButton = screen->findChild<QToolButton *>(QStringLiteral("adminUsersSortButton"));
            sort.add(step([&] {
                sortButton->click();
                auto *menu = screen->findChild<QMenu *>(QStringLiteral("adminUsersSortMenu"));
                if (QAction *byName = menu ? menu->findChild<QAction *>(QStringLiteral("sort_name_asc")) : nullptr) {
                    byName->trigger();
                    menu->close();
                }
            }, true));
            widen.add(step([&] { screen->resize(1600, 900); }, false));
        }
        std::printf("the Student Management screen, %d students in %d classes from a loopback backend, medians of %d rounds:\n",
                    kSchool, kClasses, gRounds);
        printAlone("open (from the screen's first request)", open);
        printAlone("a search letter typed", search);
        printAlone("sorted by name from its menu", sort);
        printAlone("the window widened to 1600x900", widen);
        f.backend.reset();
    }

    void otherListsAlone()
    {
        const JsonList students = studentsOf(kStudents);
        std::printf("the other lists at %d rows, medians of %d rounds (no floor):\n", kStudents, gRounds);

        // The record list: title, class, roll number as its trailing text, over the kit's search.
        {
            Figures open, search, sort, widen;
            RecordListModel records;
            records.setColumns({{QStringLiteral("Name"), RecordListModel::text("name")}});
            records.setCard({.title = RecordListModel::text("name"), .subtitle = RecordListModel::text("class_name"),
                             .trailing = RecordListModel::text("phone")});
            RecordFilterModel filter;
            filter.setSourceModel(&records);
            filter.setSearchKeys({QStringLiteral("name"), QStringLiteral("email")});
            RecordListView view;
            view.setModel(&filter);
            int resets = 0, before = 0;
            bool reset = true;
            countChanges(&filter, &view, resets);
            const auto step = [&](const std::function<void()> &act, bool resetsModel) {
                Watch watch;
                before = resets;
                reset = resetsModel;
                const Step s = watch.run(view.viewport(), act, [&] { return watch.painted() && (resets > before || !reset); });
                settle();
                return s;
            };
            for (int r = 0; r < gRounds; ++r) {
                filter.sort(-1);
                filter.setSearchText({});
                records.clear();
                showAt(view, QSize(1234, 658));
                settle();
                JsonList list = students;
                open.add(step([&] { records.setRecords(std::move(list)); }, true));
                search.add(step([&] { filter.setSearchText(QStringLiteral("ra")); }, true));
                sort.add(step([&] { filter.sort(0); }, true));
                widen.add(step([&] { view.resize(1600, 658); }, false));
            }
            std::printf(" the record list (RecordListView over a RecordFilterModel):\n");
            printAlone("open", open);
            printAlone("search \"ra\"", search);
            printAlone("sort by name", sort);
            printAlone("widen", widen);
        }

        // The office's payment requests: cards whose notes wrap by the width, in the kit's card
        // list with the request card's delegate.
        {
            Figures open, widen;
            RecordListModel requests;
            CardListView view;
            auto *delegate = new RequestCardDelegate(&view);
            view.setItemDelegate(delegate);
            view.setRowMeasures(delegate->measures());
            view.setModel(&requests);
            JsonList rows;
            for (int i = 0; i < kStudents; ++i) {
                const Json &s = students[size_t(i)];
                rows.push_back(Json{{"id", i + 1}, {"student_name", s["name"]}, {"class_name", s["class_name"]},
                                    {"roll_no", std::to_string(i % 60 + 1)}, {"amount", 1500 + i % 7 * 250},
                                    {"transaction_id", "UTR" + std::to_string(400000000 + i)}, {"status", i % 3 ? "pending" : "approved"},
                                    {"submitted_by", s["father_name"]}, {"submitted_by_phone", s["phone"]},
                                    {"notes", i % 4 ? std::string("Paid the term fee through the school's UPI") :
                                                      std::string("Paid the term fee and the bus fee together through the school's UPI "
                                                                  "from my wife's account, please tell me if it reaches")}});
            }
            const auto laidOut = [&] { return !view.isLayingOut() && delegate->measures()->unmeasuredRows(view.viewport()->width()) == 0; };
            for (int r = 0; r < gRounds; ++r) {
                requests.clear();
                showAt(view, QSize(1234, 658));
                settle();
                JsonList list = rows;
                Watch watch;
                open.add(watch.run(view.viewport(), [&] { requests.setRecords(std::move(list)); },
                                   [&] { return watch.painted() && requests.rowCount() > 0 && laidOut(); }));
                settle();
                Watch again;
                widen.add(again.run(view.viewport(), [&] { view.resize(1600, 658); }, [&] { return again.painted() && laidOut(); }));
                settle();
            }
            std::printf(" the payment requests (their notes wrap by the width):\n");
            printAlone("open", open);
            printAlone("widen", widen);
        }

        // A front-office register: the complaint desk (two-line notes), its own search.
        {
            test::SessionFixture f;
            f.setUp();
            auto auth = f.signedIn(nullptr, false, test::backendUser("office_executive"));
            Json complaints = Json::array();
            for (int i = 0; i < kStudents; ++i) {
                const Json &s = students[size_t(i)];
                complaints.push_back(Json{{"id", i + 1},
                                          {"title", "Complaint about the " + std::string(i % 3 ? "bus route " : "canteen ") + std::to_string(i)},
                                          {"complainant_name", s["father_name"]},
                                          {"status", i % 4 ? "new" : "in_progress"},
                                          {"category", i % 2 ? "Transport" : "Facilities"},
                                          {"department", "Administration"},
                                          {"created_at", "2026-12-1" + std::to_string(i % 10) + "T09:30:00"},
                                          {"notes", i % 5 ? std::string("Reported at the front desk") :
                                                            std::string("The parent asked for the bus to wait at the corner "
                                                                        "of the market road on rainy days, as the lane floods")}});
            }
            const OfficeRegister desk = complaintRegister();
            f.backend->on("GET", QStringLiteral("/api") + desk.path, test::CannedReply::json(test::envelope(complaints)));
            Figures open, search, widen;
            for (int r = 0; r < gRounds; ++r) {
                std::unique_ptr<OfficeRegisterScreen> screen;
                QListView *list = nullptr;
                int resets = 0, before = 0;
                bool reset = true;
                const auto laidOut = [&] {
                    auto *cards = static_cast<CardListView *>(list);
                    return (resets > before || !reset) && list->model()->rowCount() > 0 && !cards->isLayingOut()
                           && screen->cardDelegate()->measures()->unmeasuredRows(list->viewport()->width()) == 0;
                };
                {
                    Watch watch;
                    screen = std::make_unique<OfficeRegisterScreen>(desk, *auth);
                    list = screen->list();
                    countChanges(list->model(), list, resets);
                    open.add(watch.run(list->viewport(), [&] { showAt(*screen, QSize(1280, 720)); },
                                       [&] { return watch.painted() && laidOut(); }));
                    settle();
                }
                const auto step = [&](const std::function<void()> &act, bool resetsModel) {
                    Watch watch;
                    before = resets;
                    reset = resetsModel;
                    const Step s = watch.run(list->viewport(), act, [&] { return watch.painted() && laidOut(); });
                    settle();
                    return s;
                };
                auto *field = screen->findChild<QLineEdit *>(QStringLiteral("searchField"));
                search.add(step([&] { QTest::keyClick(field, Qt::Key_B); }, true));
                widen.add(step([&] { screen->resize(1600, 900); }, false));
            }
            std::printf(" a front-office register (the complaint desk, %d complaints from a loopback backend):\n", kStudents);
            printAlone("open (from its request)", open);
            printAlone("a search letter typed", search);
            printAlone("widen", widen);
            f.backend.reset();
        }

        // The choice sheet and the library's choice sheet, over every student.
        {
            Figures open, search;
            for (int r = 0; r < gRounds; ++r) {
                std::vector<ChoiceOption> options;
                for (const Json &s : students)
                    options.push_back({s["id"].get<qint64>(), plainText(s, "name") + QStringLiteral(" (") + plainText(s, "class_name") + QLatin1Char(')')});
                std::unique_ptr<ChoiceSheet> sheet;
                QWidget *viewport = nullptr;
                {
                    Watch watch;
                    sheet = std::make_unique<ChoiceSheet>(std::move(options), QVariant(), ChoiceSheetSetup{});
                    viewport = sheet->list()->viewport();
                    open.add(watch.run(viewport, [&] { showAt(*sheet, QSize(600, 700)); }, [&] { return watch.painted(); }));
                    settle();
                }
                Watch watch;
                search.add(watch.run(viewport, [&] { QTest::keyClick(sheet->searchField(), Qt::Key_R); }, [&] { return watch.painted(); }));
                settle();
            }
            std::printf(" the choice sheet, %d options:\n", kStudents);
            printAlone("open", open);
            printAlone("a search letter typed", search);
        }
        {
            Figures open, search, widen;
            const library::LabelFn label = [](const Json &s) {
                return plainText(s, "name") + QStringLiteral(" - ") + plainText(s, "class_name") + QStringLiteral(" (") + plainText(s, "email") + QLatin1Char(')');
            };
            for (int r = 0; r < gRounds; ++r) {
                std::unique_ptr<LibraryChoiceSheet> sheet;
                CardListView *list = nullptr;
                int resets = 0, before = 0;
                bool reset = true;
                const auto laidOut = [&] {
                    return (resets > before || !reset) && !list->isLayingOut();
                };
                {
                    Watch watch;
                    sheet = std::make_unique<LibraryChoiceSheet>(students, label, QStringLiteral("Student"));
                    list = static_cast<CardListView *>(sheet->list());
                    countChanges(list->model(), list, resets);
                    reset = false;
                    open.add(watch.run(list->viewport(), [&] { showAt(*sheet, QSize(600, 700)); },
                                       [&] { return watch.painted() && laidOut(); }));
                    settle();
                }
                const auto step = [&](const std::function<void()> &act, bool resetsModel) {
                    Watch watch;
                    before = resets;
                    reset = resetsModel;
                    const Step s = watch.run(list->viewport(), act, [&] { return watch.painted() && laidOut(); });
                    settle();
                    return s;
                };
                search.add(step([&] { QTest::keyClick(sheet->searchField(), Qt::Key_R); }, true));
                widen.add(step([&] { sheet->resize(900, 700); }, false));
            }
            std::printf(" the library's choice sheet, %d students:\n", kStudents);
            printAlone("open", open);
            printAlone("a search letter typed", search);
            printAlone("widen", widen);
        }
        {
            // A drop-down of a big school's parent accounts, in the house style (the student
            // form's "Select Parent / Guardian"), opened by a click.
            applyApplicationTheme(AppTheme::buildLight(QColor::fromRgba(Palette::brand.light)));
            Figures open;
            for (int r = 0; r < gRounds; ++r) {
                QComboBox box;
                for (const Json &s : students)
                    box.addItem(plainText(s, "name") + QStringLiteral(" (") + plainText(s, "email") + QLatin1Char(')'));
                showAt(box, QSize(500, 44));
                Watch watch;
                open.add(watch.run(box.view()->viewport(), [&] { QTest::mouseClick(&box, Qt::LeftButton); },
                                   [&] { return watch.painted(); }));
                box.hidePopup();
                settle();
            }
            qApp->setStyleSheet(QString());
            std::printf(" a drop-down of %d choices, opened:\n", kStudents);
            printAlone("open", open);
        }
    }
};

QB_TEST_MAIN(BenchCardList)
#include "bench_card_list.moc"
