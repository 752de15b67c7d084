// Student Management at a big school, with the records its server really sends: 20,020 students
// of 10 classes, each with every key the sample backend's student list sends (the class, roll,
// admission number, parents' names, gender, birthday, guardian type, parent's phone, the custom
// attributes as an object, and the parent account's id with its contact as a nested object, or a
// photo), read as the screen reads them: all students, then each class's. For the open of the
// screen and for its Refresh, the window's longest stand-still (a 1 ms timer's longest gap) from
// the act until the whole list is laid out.
//
// The floor, written with Qt alone (no app code), does the same work: the same eleven requests
// to the same loopback backend through a QNetworkAccessManager, each body read with
// QJsonDocument on a worker thread, the replies merged by id and sorted by name there, and the
// rows shown in a QListView (rows of one height, a name and a class painted with QPainter); at a
// refresh the rows before are freed on a worker. App and floor take turns leading each round.
//
// Run offscreen in a Release build: QT_QPA_PLATFORM=offscreen bench/bench_student_management
// (QB_BENCH_ROUNDS=n for other than 5 rounds)

#include "context/session_fixture.h"
#include "screens/administration/admin_users_screen.h"
#include "support/environment.h"
#include "widgets/action_card_view.h"

#include "school_rounds.h"
#include "stall_watch.h"

#include <QAbstractListModel>
#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

using namespace qb;

namespace {

constexpr int kSchool = 20'020;
constexpr int kClasses = 10;
int gRounds = 5;

// The students as the sample backend's "/meta/students" gives them to the staff who manage them.
JsonList schoolOf(int count)
{
    static const char *const first[] = {"Aarav", "Meera", "Kabir", "Asha", "Zoya", "Rohan", "Diya", "Vivaan",
                                        "Ishita", "Arjun", "Anaya", "Reyansh", "Saanvi", "Vihaan", "Myra", "Advik"};
    static const char *const fathers[] = {"Suresh", "Rajesh", "Mahesh", "Anil", "Vikram", "Sanjay", "Deepak", "Manoj", "Ramesh", "Prakash"};
    static const char *const mothers[] = {"Latha", "Sunita", "Kavita", "Priya", "Anita", "Rekha", "Meena", "Geeta", "Lakshmi", "Radha"};
    static const char *const last[] = {"Sharma", "Verma", "Rao", "Khan", "Patel", "Nair", "Singh", "Gupta", "Iyer", "Das",
                                       "Reddy", "Menon", "Pillai", "Joshi", "Kulkarni", "Banerjee", "Mehta", "Bose", "Kapoor", "Jain"};
    static const char *const blood[] = {"O+", "A+", "B+", "AB+", "O-", "A-"};
    JsonList list;
    list.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const std::string surname = last[i % 20];
        const std::string middle(1, char('A' + (i / 20) % 26));
        const int level = i % kClasses + 1;
        Json row = Json::object();
        row["id"] = 1000 + i;
        row["name"] = std::string(first[i % 16]) + " " + middle + ". " + surname;
        row["class_id"] = level;
        row["class_name"] = "Class " + std::to_string(level);
        row["section"] = std::string(1, char('A' + i / kClasses % 3));
        row["roll_no"] = std::to_string(i / (kClasses * 3) % 60 + 1);
        row["admission_number"] = "GPS/2019/" + std::to_string(10000 + i);
        row["father_name"] = std::string(fathers[i / 7 % 10]) + " " + surname;
        row["mother_name"] = std::string(mothers[i / 11 % 10]) + " " + surname;
        row["gender"] = i % 2 ? "female" : "male";
        row["date_of_birth"] = std::to_string(2008 + i % 10) + "-" + (i % 12 < 9 ? "0" : "") + std::to_string(i % 12 + 1) + "-"
                               + (i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1);
        row["guardian_type"] = i % 9 ? "parent" : "guardian";
        row["custom_attributes"] = Json{{"blood_group", blood[i % 6]}, {"house", "House " + std::to_string(i % 4 + 1)}};
        row["parent_phone"] = "98450" + std::to_string(10000 + i % 90000);
        if (i % 2 == 0) {
            // A parent account: its id, and its contact for the edit form.
            row["parent_user_id"] = 50000 + i;
            row["parent"] = Json{{"name", std::string(fathers[i / 7 % 10]) + " " + surname},
                                 {"email", "parent" + std::to_string(i) + "@greenfield.example"},
                                 {"phone", "98450" + std::to_string(10000 + i % 90000)}};
        } else {
            row["social_category"] = "General";
            row["profile_photo_url"] = "/storage/students/" + std::to_string(1000 + i) + "-photo.png";
        }
        list.push_back(std::move(row));
    }
    return list;
}

// ---- The floor ----------------------------------------------------------------------------------

struct PlainRow
{
    QString id, name, className;
};
using PlainRows = std::vector<PlainRow>;

// The rows of one "data" list, read with QJsonDocument.
PlainRows readRows(const QByteArray &body)
{
    PlainRows rows;
    const QJsonArray list = QJsonDocument::fromJson(body).object().value(QLatin1String("data")).toArray();
    rows.reserve(size_t(list.size()));
    for (const QJsonValue &entry : list) {
        const QJsonObject o = entry.toObject();
        rows.push_back({o.value(QLatin1String("id")).toVariant().toString(), o.value(QLatin1String("name")).toString(),
                        o.value(QLatin1String("class_name")).toString()});
    }
    return rows;
}

class PlainModel : public QAbstractListModel
{
public:
    void setRows(std::shared_ptr<PlainRows> rows)
    {
        beginResetModel();
        std::swap(m_rows, rows);
        endResetModel();
        if (rows)
            (void)QtConcurrent::run([rows = std::move(rows)]() mutable { rows.reset(); });
    }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() || !m_rows ? 0 : int(m_rows->size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !m_rows)
            return {};
        const PlainRow &r = (*m_rows)[size_t(index.row())];
        return QString(r.name + QStringLiteral(" · ") + r.className);
    }

private:
    std::shared_ptr<PlainRows> m_rows;
};

class PlainDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {0, 64}; }
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(QColor(0xE2, 0xE8, 0xF0));
        p->setBrush(Qt::white);
        p->drawRoundedRect(QRectF(option.rect).adjusted(4.5, 4.5, -4.5, -4.5), 12, 12);
        p->setPen(QColor(0x1A, 0x1F, 0x36));
        p->drawText(option.rect.adjusted(16, 0, -16, 0), Qt::AlignVCenter | Qt::AlignLeft, index.data().toString());
        p->restore();
    }
};

// The same requests, read, merged and shown with Qt alone.
class PlainStudentList : public QListView
{
public:
    explicit PlainStudentList(QString origin) : m_origin(std::move(origin))
    {
        setModel(&m_model);
        setItemDelegate(new PlainDelegate(this));
        setUniformItemSizes(true);
        setVerticalScrollMode(ScrollPerPixel);
    }
    void load()
    {
        m_loaded = false;
        auto bodies = std::make_shared<std::vector<QByteArray>>(kClasses + 1);
        auto waiting = std::make_shared<int>(kClasses + 1);
        m_net.get(QNetworkRequest(QUrl(m_origin + QStringLiteral("/api/admin/classes")))); // the classes, read first by the app
        for (int i = 0; i <= kClasses; ++i) {
            QString path = m_origin + QStringLiteral("/api/meta/students");
            if (i > 0)
                path += QStringLiteral("?class_id=") + QString::number(i);
            QNetworkReply *reply = m_net.get(QNetworkRequest(QUrl(path)));
            connect(reply, &QNetworkReply::finished, this, [this, reply, i, bodies, waiting] {
                (*bodies)[size_t(i)] = reply->readAll();
                reply->deleteLater();
                if (--*waiting == 0)
                    merge(bodies);
            });
        }
    }
    bool loaded() const { return m_loaded && m_model.rowCount() == kSchool; }

private:
    void merge(std::shared_ptr<std::vector<QByteArray>> bodies)
    {
        auto merged = std::make_shared<std::shared_ptr<PlainRows>>();
        auto *watcher = new QFutureWatcher<void>(this);
        connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher, merged] {
            watcher->deleteLater();
            m_model.setRows(std::move(*merged));
            m_loaded = true;
        });
        watcher->setFuture(QtConcurrent::run([bodies, merged] {
            auto rows = std::make_shared<PlainRows>();
            QHash<QString, size_t> at;
            for (const QByteArray &body : *bodies) {
                for (PlainRow &row : readRows(body)) {
                    const auto found = at.constFind(row.id);
                    if (found != at.constEnd()) {
                        (*rows)[*found] = std::move(row);
                    } else {
                        at.insert(row.id, rows->size());
                        rows->push_back(std::move(row));
                    }
                }
            }
            bodies->clear();
            std::stable_sort(rows->begin(), rows->end(),
                             [](const PlainRow &a, const PlainRow &b) { return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0; });
            *merged = std::move(rows);
        }));
    }

    QString m_origin;
    QNetworkAccessManager m_net;
    PlainModel m_model;
    bool m_loaded = false;
};

using bench::showAt;

} // namespace

class BenchStudentManagement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        gRounds = bench::roundsOf(gRounds);
    }

    void openAndRefresh()
    {
        test::SessionFixture f;
        f.setUp();
        auto auth = f.signedIn(nullptr, false, test::backendUser("admin"));
        const JsonList school = schoolOf(kSchool);
        Json classes = Json::array();
        for (int level = 1; level <= kClasses; ++level)
            classes.push_back(Json{{"id", level}, {"class_name", "Class " + std::to_string(level)}, {"name", "Class " + std::to_string(level)}});
        bench::serveSchool(*f.backend, classes, school);

        bench::StallFigures open[2], refresh[2];
        bool allShown = true;
        const auto appRound = [&] {
            int resets = 0, before = 0;
            auto screen = std::make_unique<AdminUsersScreen>(*auth, QStringLiteral("student"), true);
            ActionCardView *list = screen->list();
            QObject::connect(list->model(), &QAbstractItemModel::modelReset, list, [&resets] { ++resets; });
            const auto laidOut = [&] {
                return resets > before && list->model()->rowCount() == kSchool && !list->isLayingOut()
                       && list->cardDelegate()->measures()->unmeasuredRows(list->viewport()->width()) == 0;
            };
            open[0].add(bench::watchStall([&] { showAt(*screen, QSize(1280, 720)); }, laidOut));
            bench::pauseLoop();
            allShown = allShown && list->model()->rowCount() == kSchool;
            before = resets;
            auto *button = screen->findChild<QPushButton *>(QStringLiteral("adminUsersRefresh"));
            refresh[0].add(bench::watchStall([&] { button->click(); }, laidOut));
            bench::pauseLoop();
            allShown = allShown && list->model()->rowCount() == kSchool;
            screen.reset();
            bench::pauseLoop();
        };
        const auto floorRound = [&] {
            auto floor = std::make_unique<PlainStudentList>(f.backend->origin());
            open[1].add(bench::watchStall([&] {
                showAt(*floor, QSize(1280, 720));
                floor->load();
            }, [&] { return floor->loaded(); }));
            bench::pauseLoop();
            refresh[1].add(bench::watchStall([&] { floor->load(); }, [&] { return floor->loaded(); }));
            bench::pauseLoop();
            floor.reset();
            bench::pauseLoop();
        };
        bench::alternateRounds(gRounds, appRound, floorRound);
        std::printf("Student Management, %d students in %d classes with every key of the sample backend's rows, from a loopback "
                    "backend (eleven replies):\n",
                    kSchool, kClasses);
        bench::printStalls("open (the screen shown, its replies read, the list laid out)", open[0], open[1]);
        bench::printStalls("Refresh (clicked; the same replies again)", refresh[0], refresh[1]);
        std::printf("  the app showed all %d students each time: %s\n", kSchool, allShown ? "yes" : "NO");
        f.backend.reset();
    }
};

QB_TEST_MAIN(BenchStudentManagement)
#include "bench_student_management.moc"
