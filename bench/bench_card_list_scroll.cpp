// The kit's card list of 20,000 students, asked by the code to show row 19,990 while its batches
// are still under way (the first cards painted, most rows waiting): the window's longest
// stand-still (a 1 ms timer's longest gap) from the call until the row is there.
//
// The floor, written with Qt alone (no app code), does the same work: every row down to the one
// asked for measured (each card's height from the widths of its pills, the same texts in the same
// fonts, wrapped in the row's width, a text met before not shaped again), the heights summed to the row's place, and a scroll area
// scrolled there. It measures a few hundred rows more than the app, whose first batches measured
// them before the call.
//
// Run offscreen in a Release build: QT_QPA_PLATFORM=offscreen bench/bench_card_list_scroll
// (QB_BENCH_ROUNDS=n for other than 5 rounds)

#include "core/app_theme.h"
#include "support/environment.h"
#include "widgets/action_card_view.h"
#include "widgets/record_list_model.h"

#include "plain_paint.h"
#include "school_rounds.h"
#include "stall_watch.h"

#include <QFont>
#include <QFontMetrics>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTest>

using namespace qb;

namespace {

constexpr int kStudents = 20'000;
constexpr int kTarget = 19'990;
int gRounds = 5;

Json studentOf(int i)
{
    static const char *const first[] = {"Aarav", "Meera", "Kabir", "Asha", "Zoya", "Rohan", "Diya", "Vivaan"};
    static const char *const last[] = {"Sharma", "Verma", "Rao", "Khan", "Patel", "Nair", "Singh", "Gupta", "Iyer", "Das"};
    const std::string surname = last[i % 10];
    const std::string middle(1, char('A' + (i / 10) % 26));
    return Json{{"id", i + 1},
                {"name", std::string(first[i % 8]) + " " + middle + ". " + surname},
                {"email", "student" + std::to_string(i + 1) + "@greenfield.example"},
                {"class_name", "Class " + std::to_string(i % 10 + 1) + " - " + std::string(1, char('A' + i / 10 % 3))},
                {"father_name", "Suresh " + middle + ". " + surname},
                {"mother_name", "Latha " + middle + ". " + surname},
                {"date_of_birth", "2014-0" + std::to_string(i % 9 + 1) + "-1" + std::to_string(i % 10)}};
}

QStringList pillsOf(const Json &row)
{
    return {QStringLiteral("Student"), json::textOf(row, {"class_name"}), QStringLiteral("Father ") + json::textOf(row, {"father_name"}),
            QStringLiteral("Mother ") + json::textOf(row, {"mother_name"}), QStringLiteral("DOB ") + json::textOf(row, {"date_of_birth"})};
}

ActionCard cardOf(const Json &row)
{
    ActionCard card;
    card.title = json::textOf(row, {"name"});
    card.avatarText = card.title.left(1);
    card.lines << json::textOf(row, {"email"});
    for (const QString &pill : pillsOf(row))
        card.pills.push_back({pill, Palette::brand.pick()});
    return card;
}

// The floor's card: as high as its pills wrap in the row's width.
class PlainPillDelegate : public QStyledItemDelegate
{
public:
    PlainPillDelegate(const std::vector<QStringList> *pills, QObject *parent)
        : QStyledItemDelegate(parent), m_pills(pills), m_title(bench::plain::fontOf(15, 700)), m_pill(bench::plain::fontOf(11, 700))
    {
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QFontMetrics title(m_title), pill(m_pill);
        const int width = qobject_cast<const QAbstractItemView *>(option.widget)->viewport()->width();
        const int left = 72, right = width - 50;
        int x = left, y = title.height() + 40;
        // The pills' widths are measured once per row (as the app keeps its rows' shapes).
        if (m_widths.size() != m_pills->size())
            m_widths.assign(m_pills->size(), {});
        std::vector<int> &widths = m_widths[size_t(index.row())];
        if (widths.empty()) {
            // A text met before (a class, a parent's name shared by siblings) is not shaped again.
            for (const QString &text : (*m_pills)[size_t(index.row())]) {
                auto known = m_textWidths.constFind(text);
                if (known == m_textWidths.cend())
                    known = m_textWidths.insert(text, pill.horizontalAdvance(text) + 16);
                widths.push_back(*known);
            }
        }
        for (const int w : widths) {
            if (x > left && x + w > right) {
                x = left;
                y += pill.height() + 12;
            }
            x += w + 6;
        }
        return {width, y + pill.height() + 30};
    }

private:
    const std::vector<QStringList> *m_pills;
    QFont m_title, m_pill;
    mutable std::vector<std::vector<int>> m_widths;
    mutable QHash<QString, int> m_textWidths;
};

using bench::showAt;

} // namespace

class BenchCardListScroll : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The app's fonts and theme, for both sides.
        applyApplicationTheme(AppTheme::buildLight(QColor::fromRgba(Palette::brand.light)));
        gRounds = bench::roundsOf(gRounds);
    }

    void scrollToARowMidBatch()
    {
        JsonList students;
        std::vector<QStringList> pills;
        for (int i = 0; i < kStudents; ++i) {
            students.push_back(studentOf(i));
            pills.push_back(pillsOf(students.back()));
        }
        bench::StallFigures app, floor;
        bool midBatch = true, shown = true;
        const auto appRound = [&] {
            RecordListModel model;
            ActionCardView view(&cardOf);
            view.setModel(&model);
            showAt(view, QSize(1234, 658));
            model.setRecords(students);
            // Mid-batch: the first cards are there, most rows wait.
            const bool painted = QTest::qWaitFor([&] { return view.visualRect(model.index(0, 0)).isValid(); }, 60'000);
            midBatch = midBatch && painted;
            midBatch = midBatch && view.isLayingOut();
            const QModelIndex target = model.index(kTarget, 0);
            app.add(bench::watchStall([&] { view.scrollTo(target); }, [&] { return view.visualRect(target).isValid(); }));
            const QRect place = view.visualRect(target);
            shown = shown && place.isValid() && place.top() >= 0 && place.top() < view.viewport()->height();
            bench::pauseLoop();
        };
        const auto floorRound = [&] {
            // The rows down to the one asked for measured as a list's layout measures them (the
            // pills' widths in their fonts, wrapped in the row's width), their heights summed to
            // its place, and a scroll area scrolled there.
            QScrollArea area;
            auto *content = new QWidget;
            area.setWidget(content);
            showAt(area, QSize(1234, 658));
            PlainPillDelegate delegate(&pills, nullptr);
            QStyleOptionViewItem option;
            QListView shape; // what the delegate reads the width from
            shape.resize(area.viewport()->size());
            option.widget = &shape;
            QStringListModel rows(QStringList(kTarget + 1, QString()));
            int top = 0;
            floor.add(bench::watchStall([&] {
                for (int row = 0; row < kTarget; ++row)
                    top += delegate.sizeHint(option, rows.index(row, 0)).height();
                content->resize(area.viewport()->width(), top + 400);
                area.verticalScrollBar()->setValue(top);
            }, [] { return true; }));
            bench::pauseLoop();
        };
        bench::alternateRounds(gRounds, appRound, floorRound);
        std::printf("the card list of %d students, scrolled by the code to row %d while its batches run:\n", kStudents, kTarget);
        bench::printStalls("scrollTo", app, floor);
        std::printf("  the batches were under way at each call: %s; the row shown in the viewport: %s\n", midBatch ? "yes" : "NO",
                    shown ? "yes" : "NO");
    }
};

QB_TEST_MAIN(BenchCardListScroll)
#include "bench_card_list_scroll.moc"
