// Add Student at a school of 20,000 parent accounts: from the click on Student Management's add
// button until the form is painted in its sheet, the window's longest stand-still (a 1 ms timer's
// longest gap). The form's "Select Parent / Guardian" drop-down holds every parent.
//
// The floor, written with Qt alone (no app code), does the same work under the same theme: the
// same parent list from the same loopback backend through a QNetworkAccessManager, read with
// QJsonDocument on a worker thread, then a form of as many fields (line edits and drop-downs,
// one of them holding every parent, its open list told its rows are of one height) built in a
// scroll area, placed in the shown window and painted.
//
// Run offscreen in a Release build: QT_QPA_PLATFORM=offscreen bench/bench_add_student
// (QB_BENCH_ROUNDS=n for other than 5 rounds)

#include "core/app_theme.h"
#include "screens/administration/admin_users_screen.h"
#include "screens/screen_fixture.h"
#include "support/environment.h"
#include "widgets/loading_page.h"
#include "widgets/student_form.h"

#include "school_rounds.h"
#include "stall_watch.h"

#include <QComboBox>
#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListView>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

using namespace qb;

namespace {

constexpr int kParents = 20'000;
int gRounds = 5;

Json parentsOf(int count)
{
    static const char *const first[] = {"Suresh", "Rajesh", "Mahesh", "Anil", "Vikram", "Sanjay", "Deepak", "Manoj", "Latha", "Sunita",
                                        "Kavita", "Priya", "Anita", "Rekha", "Meena", "Geeta"};
    static const char *const last[] = {"Sharma", "Verma", "Rao", "Khan", "Patel", "Nair", "Singh", "Gupta", "Iyer", "Das",
                                       "Reddy", "Menon", "Pillai", "Joshi", "Kulkarni", "Banerjee", "Mehta", "Bose", "Kapoor", "Jain"};
    Json list = Json::array();
    for (int i = 0; i < count; ++i)
        list.push_back(Json{{"id", 50000 + i},
                            {"name", std::string(first[i % 16]) + " " + std::string(1, char('A' + i / 16 % 26)) + ". " + last[i / 7 % 20]},
                            {"email", "parent" + std::to_string(i) + "@greenfield.example"},
                            {"phone", "98450" + std::to_string(10000 + i % 90000)},
                            {"role", "parent"}});
    return list;
}

// Paints seen by name: the form's first paint ends the step.
class PaintSeen : public QObject
{
public:
    explicit PaintSeen(QString name) : m_name(std::move(name)) { qApp->installEventFilter(this); }
    bool seen = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !seen && watched->objectName() == m_name)
            seen = true;
        return false;
    }

private:
    QString m_name;
};

// The floor's form: as many fields as the student form, one drop-down of every parent.
class PlainForm : public QScrollArea
{
public:
    explicit PlainForm(const QStringList &parents)
    {
        setObjectName(QStringLiteral("plainFormSheet"));
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        for (int i = 0; i < 18; ++i)
            column->addWidget(new QLineEdit(body));
        for (int i = 0; i < 5; ++i) {
            auto *box = new QComboBox(body);
            box->addItems({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
            column->addWidget(box);
        }
        auto *parent = new QComboBox(body);
        // Rows of one height before the box meets any style.
        if (auto *list = qobject_cast<QListView *>(parent->view()))
            list->setUniformItemSizes(true);
        parent->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        parent->setMinimumContentsLength(24);
        parent->addItem(QString());
        parent->addItems(parents);
        column->addWidget(parent);
        setWidget(body);
        setWidgetResizable(true);
    }
};

class PlainAdd : public QObject
{
public:
    explicit PlainAdd(QWidget *window, QString origin) : m_window(window), m_origin(std::move(origin)) {}
    void open()
    {
        QNetworkReply *reply = m_net.get(QNetworkRequest(QUrl(m_origin + QStringLiteral("/api/admin/users?role=parent"))));
        connect(reply, &QNetworkReply::finished, this, [this, reply] {
            const QByteArray body = reply->readAll();
            reply->deleteLater();
            auto names = std::make_shared<QStringList>();
            auto *watcher = new QFutureWatcher<void>(this);
            connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher, names] {
                watcher->deleteLater();
                form = new PlainForm(*names);
                form->setParent(m_window);
                form->setGeometry(QRect(QPoint(240, 40), QSize(800, 640)));
                form->show();
            });
            watcher->setFuture(QtConcurrent::run([body, names] {
                const QJsonArray list = QJsonDocument::fromJson(body).object().value(QLatin1String("data")).toArray();
                for (const QJsonValue &v : list) {
                    const QJsonObject o = v.toObject();
                    names->append(o.value(QLatin1String("name")).toString() + QStringLiteral(" • ") + o.value(QLatin1String("phone")).toString());
                }
            }));
        });
    }
    QPointer<PlainForm> form;

private:
    QWidget *m_window;
    QString m_origin;
    QNetworkAccessManager m_net;
};

} // namespace

class BenchAddStudent : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        gRounds = bench::roundsOf(gRounds);
        applyApplicationTheme(AppTheme::buildLight(QColor::fromRgba(Palette::brand.light)));
    }

    void openWithTwentyThousandParents()
    {
        test::ScreenFixture f;
        f.setUp();
        f.backend->on("GET", QStringLiteral("/api/meta/classes"),
                      test::CannedReply::json(test::envelope(Json::array({Json{{"id", 3}, {"class_name", "Class 2"}, {"name", "Class 2"}, {"section", "A"}}}))));
        f.backend->on("GET", QStringLiteral("/api/admin/classes"), test::CannedReply::json(test::envelope(Json::array())));
        f.backend->on("GET", QStringLiteral("/api/meta/students"), test::CannedReply::json(test::envelope(Json::array())));
        f.backend->on("GET", QStringLiteral("/api/admin/users"), test::CannedReply::json(test::envelope(parentsOf(kParents))));
        f.backend->on("GET", QStringLiteral("/api/school/custom-fields"),
                      test::CannedReply::json(test::envelope(Json::array({Json{{"field_key", "blood_group"}, {"label", "Blood Group"}}}))));
        f.backend->on("GET", QStringLiteral("/api/school/social-categories"), test::CannedReply::json(test::envelope(Json::array({"General"}))));
        f.auth = f.signedIn(nullptr, false, test::backendUser("admin"));
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/admin-students"), [auth] { return new AdminUsersScreen(*auth, QStringLiteral("student"), true); }))
            QFAIL("the screen did not open");
        QPointer<QWidget> screen = f.navigator->currentPage();
        QTRY_VERIFY(!screen->findChild<LoadingPage *>()->isLoading());
        auto *add = f.find<QPushButton>(QStringLiteral("adminUsersAddButton"));

        bench::StallFigures app, floor;
        int parentsShown = -1;
        const auto appRound = [&] {
            PaintSeen painted(QStringLiteral("studentFormSheet"));
            app.add(bench::watchStall([&] { QTest::mouseClick(add, Qt::LeftButton); }, [&] { return painted.seen; }));
            auto *form = f.find<StudentForm>(QStringLiteral("studentFormSheet"));
            if (auto *box = form ? form->findChild<QComboBox *>(QStringLiteral("studentParentField")) : nullptr)
                parentsShown = box->count() - 1;
            bench::pauseLoop();
            if (form)
                form->handle().close();
            QTRY_VERIFY(!f.find<StudentForm>(QStringLiteral("studentFormSheet")));
            bench::pauseLoop();
        };
        const auto floorRound = [&] {
            PaintSeen painted(QStringLiteral("plainFormSheet"));
            PlainAdd plain(f.navigator->window(), f.backend->origin());
            floor.add(bench::watchStall([&] { plain.open(); }, [&] { return painted.seen; }));
            bench::pauseLoop();
            delete plain.form;
            bench::pauseLoop();
        };
        bench::alternateRounds(gRounds, appRound, floorRound);
        std::printf("Add Student with %d parent accounts (from the click until the form is painted):\n", kParents);
        bench::printStalls("open the form", app, floor);
        std::printf("  the parent drop-down held %d parents\n", parentsShown);
        f.tearDown();
    }
};

QB_TEST_MAIN(BenchAddStudent)
#include "bench_add_student.moc"
