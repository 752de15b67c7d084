// The office executive's dashboard on a fixed clock (17 Dec 2026, 10:00 in Asia/Kolkata): the
// summary's whole-number rule, the counts over the seven lists when the summary fails, the
// banner and the date line as tables; and the page driven against a loopback backend (the
// seven lists read at once, a failed list, the error box, every tap's route, the home tab).
#include "screens/registers/office_executive_dashboard.h"
#include "screens/screen_fixture.h"

#include "context/theme_provider.h"
#include "screens/home/tab_bodies.h"
#include "services/api_errors.h"
#include "services/school_api_service.h"

#include <QLabel>
#include <QScrollArea>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

namespace {

// The order matters: the fallback test gives each list its reply by index, from 0 for the
// enquiries to 6 for the missing documents. A path inserted in the middle would shift the replies
// to the wrong lists.
const QStringList kLists = {QStringLiteral("/api/office/enquiries"),       QStringLiteral("/api/office/visitors"),
                            QStringLiteral("/api/office/appointments"),    QStringLiteral("/api/office/student-requests"),
                            QStringLiteral("/api/office/complaints"),      QStringLiteral("/api/office/couriers"),
                            QStringLiteral("/api/office/documents/missing")};

// Wraps the rows in the envelope that the backend's replies use here, with a success flag and the
// rows under "data". The rows are taken by value and moved in.
Json listOf(Json rows)
{
    return Json{{"success", true}, {"data", std::move(rows)}};
}

// The parse result is dereferenced unchecked, so the text has to be valid JSON.
Json parsed(const QString &text)
{
    return *parseJson(text.toUtf8());
}

// Copies the elements of a JSON array into the list type that OfficeLists holds, in the same
// order, so the counts can be tested without a backend.
JsonList rowsOf(const QString &text)
{
    JsonList out;
    for (const Json &row : parsed(text))
        out.push_back(row);
    return out;
}

// A dashboard whose load fails outside the summary and the lists.
class BrokenDashboard : public OfficeExecutiveDashboard
{
public:
    using OfficeExecutiveDashboard::OfficeExecutiveDashboard;

protected:
    // The co_return makes this function a coroutine although it is not reached. Without it the
    // exception would be thrown straight out of the call; as a coroutine it is kept in the task
    // and comes out where the task is awaited, as a failing request's would.
    QCoro::Task<Json> fetchSummary(std::shared_ptr<SchoolApiService>, QString) override
    {
        throw SchoolApiException(QStringLiteral("Unexpected reply from the server"));
        co_return Json();
    }
};

} // namespace

// The counting rules and the date line are tested through the free functions in office, with plain
// JSON and no page. The page tests set the backend's replies first and then call open(), since the
// dashboard starts loading by itself. Where the order of replies matters, they are held at the
// server and released by the test, so the state in between can be checked without relying on
// timing.
class OfficeExecutiveDashboardTest : public QObject
{
    Q_OBJECT

    ScreenFixture f;

    // The type parameter lets a test put a subclass such as BrokenDashboard on the page; the other
    // tests take the default.
    template <typename Dashboard = OfficeExecutiveDashboard>
    Dashboard *open()
    {
        // The provider is stored in the fixture before the page is built, because the dashboard
        // takes it by reference and the factory captures a plain pointer to it.
        f.auth = f.signedIn(nullptr, false, backendUser("office_executive"));
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/home"), [auth] { return new Dashboard(*auth); }))
            return nullptr;
        // BrokenDashboard has no Q_OBJECT macro, and qobject_cast does not accept such a type, so
        // the cast is dynamic_cast. It gives null if the current page is of another type, which
        // the callers check.
        return dynamic_cast<Dashboard *>(f.navigator->currentPage());
    }

    // The tiles are found by object name, made of a prefix and a key: the new enquiries count is
    // on overviewCard_new_enquiries.
    OfficeDashTile *tile(const QString &name) const { return f.find<OfficeDashTile>(name); }

private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // Only JSON whole numbers count; everything else is 0.
    void summaryWholeNumbers_data()
    {
        // The value is raw JSON text and not a ready number, so a row can tell 5 from 5.0 and from
        // "5". An empty value stands for a summary without the key.
        QTest::addColumn<QString>("value");
        QTest::addColumn<qint64>("count");
        QTest::newRow("whole number") << "5" << qint64(5);
        QTest::newRow("zero") << "0" << qint64(0);
        QTest::newRow("large, shown in full") << "12345" << qint64(12345);
        // The decimal point alone decides: 5.0 is parsed as a floating-point number, so it counts
        // 0 although its value is whole.
        QTest::newRow("decimal 5.0") << "5.0" << qint64(0);
        QTest::newRow("decimal 2.5") << "2.5" << qint64(0);
        QTest::newRow("text of digits") << "\"5\"" << qint64(0);
        QTest::newRow("flag") << "true" << qint64(0);
        QTest::newRow("null") << "null" << qint64(0);
        QTest::newRow("list") << "[5]" << qint64(0);
        QTest::newRow("missing") << "" << qint64(0);
    }
    void summaryWholeNumbers()
    {
        QFETCH(QString, value);
        QFETCH(qint64, count);
        // The value is set into the object's text before parsing, so 5 gives {"missing_docs":5}
        // and "\"5\"" gives a string under the same key.
        const Json summary = parsed(value.isEmpty() ? QStringLiteral("{}") : QStringLiteral(R"({"missing_docs":%1})").arg(value));
        QCOMPARE(office::summaryCount(summary, "missing_docs"), count);
    }

    // The counts over the seven lists; every row is one list's case, the other lists empty.
    void fallbackCounts_data()
    {
        // "list" names the one list that gets the rows, "key" is the count it should change and
        // "count" the expected number.
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("key");
        QTest::addColumn<qint64>("count");
        QTest::newRow("new enquiries, any case")
            << "enquiries" << R"([{"status":"NEW"},{"status":"new"},{"status":"contacted"},{}])" << "new_enquiries" << qint64(2);
        // The plain date and the midnight timestamp both fall on the 17th and count. The next day,
        // null and the missing key do not, so five rows give 2.
        QTest::newRow("follow-ups: date or local timestamp of today")
            << "enquiries"
            << R"([{"follow_up_date":"2026-12-17"},{"follow_up_date":"2026-12-17T00:00:00.000"},{"follow_up_date":"2026-12-18"},{"follow_up_date":null},{}])"
            << "followup_today" << qint64(2);
        // The first row counts by check_in and the second by created_at. The last has a check_in
        // of the day before, which takes precedence, so its created_at of today does not count.
        // The result is 2.
        QTest::newRow("visitors: check_in, else created_at, neither none")
            << "visitors"
            << R"([{"check_in":"2026-12-17T09:30:00"},{"created_at":"2026-12-17T08:00:00"},{},{"check_in":"2026-12-16T09:00:00","created_at":"2026-12-17T08:00:00"}])"
            << "visitors_today" << qint64(2);
        // The date is read from the text with no zone conversion. 20:00 UTC on the 16th is already
        // 01:30 on the 17th in Kolkata, yet it counts for the 16th, so of the two rows only the
        // second is of today.
        QTest::newRow("visitors: a zone's date by its text")
            << "visitors" << R"([{"check_in":"2026-12-16T20:00:00.000000Z"},{"check_in":"2026-12-17T01:00:00Z"}])" << "visitors_today"
            << qint64(1);
        QTest::newRow("appointments of today")
            << "appointments" << R"([{"appointment_date":"2026-12-17T15:00:00"},{"appointment_date":"2026-12-18"},{}])"
            << "appointments_today" << qint64(1);
        // A request without a status is not pending here, so of the three rows one counts. Open
        // complaints below treat a missing status the other way.
        QTest::newRow("pending requests") << "requests" << R"([{"status":"Pending"},{"status":"processing"},{}])" << "pending_requests"
                                          << qint64(1);
        // Open means not resolved and not closed, in any letter case. "New" and the row without a
        // status therefore count, which gives 2.
        QTest::newRow("open complaints: New, resolved, CLOSED, missing")
            << "complaints" << R"([{"status":"New"},{"status":"resolved"},{"status":"CLOSED"},{}])" << "open_complaints" << qint64(2);
        // The rows are counted without looking into them, even those marked verified: being in
        // this list is what makes a document missing.
        QTest::newRow("missing documents: every entry") << "missing" << R"([{},{"verified":true},{"status":"verified"}])"
                                                       << "missing_docs" << qint64(3);
        QTest::newRow("pending couriers") << "couriers" << R"([{"status":"Pending"},{"status":"delivered"},{}])" << "pending_couriers"
                                          << qint64(1);
    }
    void fallbackCounts()
    {
        QFETCH(QString, list);
        QFETCH(QString, rows);
        QFETCH(QString, key);
        QFETCH(qint64, count);
        office::OfficeLists lists;
        // The last branch has no name test, so it takes "missing" and also any word not listed
        // above it. A new table row has to spell its list exactly, or its rows land among the
        // missing documents.
        JsonList *target = list == QLatin1String("enquiries") ? &lists.enquiries
            : list == QLatin1String("visitors")                      ? &lists.visitors
            : list == QLatin1String("appointments")                  ? &lists.appointments
            : list == QLatin1String("requests")                      ? &lists.studentRequests
            : list == QLatin1String("complaints")                    ? &lists.complaints
            : list == QLatin1String("couriers")                      ? &lists.couriers
                                                                     : &lists.missingDocuments;
        *target = rowsOf(rows);
        // Today's key comes from the fixture's clock and is passed in, so the counts do not depend
        // on the day on which the test runs.
        const Json summary = office::countSummary(lists, office::dayKey(platform::clock().now()));
        QStringList keys;
        for (const auto &[name, value] : summary.items())
            keys << QString::fromStdString(name);
        // The summary has to hold each known key once, in the order of summaryKeys(), even though
        // six of the seven lists are empty.
        QCOMPARE(keys, office::summaryKeys());
        // The other keys are checked to be 0, so a row that leaked into a second count would fail.
        // Enquiries feed two counts, and this loop keeps their rules apart.
        for (const QString &other : office::summaryKeys())
            QCOMPARE(office::summaryCount(summary, other.toStdString()), other == key ? count : 0);
    }

    void dateLine_data()
    {
        // The line has the weekday in full, the day without a leading zero, the month cut to three
        // letters and the year. The first and last rows use one-digit days for the zero.
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("line");
        QTest::newRow("Monday, no leading zero") << QDate(2026, 1, 5) << "Monday, 5 Jan 2026";
        QTest::newRow("Thursday") << QDate(2026, 12, 17) << "Thursday, 17 Dec 2026";
        QTest::newRow("Sunday") << QDate(2024, 9, 1) << "Sunday, 1 Sep 2024";
    }
    void dateLine()
    {
        QFETCH(QDate, date);
        QFETCH(QString, line);
        QCOMPARE(office::dashboardDateLine(date), line);
    }

    // The banner shows only for a follow-up count above 0, in the singular for 1; it stays
    // during a reload.
    void banner_data()
    {
        // The value is again raw JSON text, empty for a missing key. An empty "line" means that no
        // banner is shown.
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("line");
        QTest::newRow("one") << "1" << "1 enquiry needs follow-up today";
        QTest::newRow("two") << "2" << "2 enquiries need follow-up today";
        QTest::newRow("zero: none") << "0" << "";
        QTest::newRow("missing: none") << "" << "";
        // The banner goes by the same whole-number rule as the counts, so 3.0 is read as 0 and
        // hides it.
        QTest::newRow("decimal: none") << "3.0" << "";
    }
    void banner()
    {
        QFETCH(QString, value);
        QFETCH(QString, line);
        // Both forms carry new_enquiries, so the check on its card shows that the summary was
        // applied even in the rows where no banner appears.
        const Json summary = parsed(value.isEmpty() ? QStringLiteral(R"({"new_enquiries":4})")
                                                    : QStringLiteral(R"({"new_enquiries":4,"followup_today":%1})").arg(value));
        // The handler reads the flag by reference at each request: it is false for the opening
        // load and set to true for the reload. The summary is captured by copy and stays the same
        // for both.
        bool hold = false;
        f.backend->on("GET", QStringLiteral("/api/office/dashboard"), [summary, &hold](const RecordedRequest &) {
            CannedReply reply = CannedReply::json(Json{{"success", true}, {"data", summary}});
            reply.held = hold;
            return reply;
        });
        auto *dashboard = open();
        QVERIFY(dashboard);
        QTRY_VERIFY(!dashboard->isLoading());
        QCOMPARE(f.find<QLabel>(QStringLiteral("dashboardDate"))->text(), QStringLiteral("Thursday, 17 Dec 2026"));
        QCOMPARE(f.find<QLabel>(QStringLiteral("dashboardTitle"))->text(), QStringLiteral("Office Command Center"));
        QCOMPARE(tile(QStringLiteral("overviewCard_new_enquiries"))->count(), 4);
        auto *banner = tile(QStringLiteral("followUpBanner"));
        QCOMPARE(banner->isVisible(), !line.isEmpty());
        if (!line.isEmpty())
            QCOMPARE(banner->text(), line);
        // The flag is set before the refresh is triggered. Set afterwards, the reply might already
        // have been sent, and the loading state below could pass unseen.
        hold = true;
        dashboard->refreshAction()->trigger();
        QTRY_VERIFY(dashboard->isLoading());
        QVERIFY(f.find<QWidget>(QStringLiteral("loadingRing"))->isVisible());
        // The reload is still waiting for its reply, so the banner can come from the earlier
        // summary alone; it is neither cleared nor made to flicker.
        QCOMPARE(banner->isVisible(), !line.isEmpty());
        // The second request has to arrive before the release, since only a reply already held at
        // the server can be let go and counted as 1.
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/office/dashboard")), 2);
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_VERIFY(!dashboard->isLoading());
        QVERIFY(!f.find<QWidget>(QStringLiteral("loadingRing"))->isVisible());
    }

    // With the summary failing, the seven lists are asked for before any answers; the counts
    // come from them, one failed list counting 0 and showing no error box.
    void fallbackReadsTheSevenListsAtOnce()
    {
        // The failing summary is answered at once and not held, as it is what sends the dashboard
        // to the lists.
        f.backend->on("GET", QStringLiteral("/api/office/dashboard"),
                      CannedReply::json(Json{{"success", false}, {"message", "Server error"}}, 500));
        // Holding the list replies is what proves the reads are parallel. If the page read the
        // lists one after another, the second request would not arrive until the first had been
        // answered, and the wait for six would time out.
        const auto held = [](Json rows) {
            CannedReply reply = CannedReply::json(listOf(std::move(rows)));
            reply.held = true;
            return reply;
        };
        f.backend->on("GET", kLists[0], held(parsed(R"([{"status":"NEW","follow_up_date":"2026-12-17"},{"status":"contacted"}])")));
        f.backend->on("GET", kLists[1], held(parsed(R"([{"check_in":"2026-12-17T09:30:00"},{"created_at":"2026-12-17T08:00:00"},{}])")));
        // The failing list is held like the others, so its error arrives among the good replies
        // and cannot end the load early.
        CannedReply broken = CannedReply::json(Json{{"success", false}, {"message", "Appointments are down"}}, 500);
        broken.held = true;
        f.backend->on("GET", kLists[2], broken);
        f.backend->on("GET", kLists[3], held(parsed(R"([{"status":"pending"},{"status":"pending"},{"status":"completed"}])")));
        f.backend->on("GET", kLists[4], held(parsed(R"([{"status":"New"},{"status":"resolved"},{"status":"CLOSED"},{}])")));
        f.backend->on("GET", kLists[5], held(parsed(R"([{"status":"Pending"}])")));
        f.backend->on("GET", kLists[6], held(parsed(R"([{},{},{},{},{}])")));
        auto *dashboard = open();
        QVERIFY(dashboard);
        // The list requests reach the server while none has been answered: six at once, the
        // most the network layer keeps open to one server; the seventh follows as one ends.
        const auto arrived = [this] {
            // A list counts as arrived when it has been read exactly once, so a repeated read
            // would lower the number instead of hiding among the others.
            return int(std::count_if(kLists.begin(), kLists.end(), [this](const QString &p) { return f.requestsTo(p) == 1; }));
        };
        // The limit of ten seconds is longer than the default of QTRY_COMPARE, which leaves time
        // for the failed summary and six connections on a slow machine.
        QTRY_COMPARE_WITH_TIMEOUT(arrived(), 6, 10000);
        QVERIFY(dashboard->isLoading());
        // Nothing from the lists is shown while they are being read; the row still has its
        // starting count.
        QCOMPARE(tile(QStringLiteral("pendingRow_open_complaints"))->count(), 0);
        QCOMPARE(f.backend->releaseHeld(), 6);
        // The seventh request gets a connection only after the release above. Its reply is held as
        // well, so it needs the second release before the load can end.
        QTRY_COMPARE(arrived(), 7);
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_VERIFY(!dashboard->isLoading());
        // The numbers follow from the replies above. Of the complaints "New" and the row without a
        // status are open, which gives 2. Two of the three visitors have a date of today. The
        // appointments failed and give 0, and the five empty missing-document rows count as 5.
        const QList<QPair<QString, qint64>> expected = {{"new_enquiries", 1},      {"followup_today", 1},   {"visitors_today", 2},
                                                        {"appointments_today", 0}, {"pending_requests", 2}, {"open_complaints", 2},
                                                        {"missing_docs", 5},       {"pending_couriers", 1}};
        for (const auto &[key, count] : expected) {
            QCOMPARE(tile(QStringLiteral("overviewCard_") + key)->count(), count);
            // The stored summary is compared beside the card, so a wrong number can be traced
            // either to the counting or to the display.
            QCOMPARE(office::summaryCount(dashboard->summary(), key.toStdString()), count);
        }
        // The queue row shows the same count as the overview card with the same key.
        QCOMPARE(tile(QStringLiteral("pendingRow_missing_docs"))->count(), 5);
        QVERIFY(dashboard->errorText().isEmpty());
        QVERIFY(!f.find<QLabel>(QStringLiteral("errorBox"))->isVisible());
        QVERIFY(tile(QStringLiteral("followUpBanner"))->isVisible());
        // The banner does not need the backend's summary: it follows the count made from the
        // enquiries, here one with today's follow-up date.
        QCOMPARE(tile(QStringLiteral("followUpBanner"))->text(), QStringLiteral("1 enquiry needs follow-up today"));
    }

    // The fallback reads every page of a paged list, so its counts include them all.
    void fallbackCountsEveryPage()
    {
        // A failed reply without any JSON body has to lead to the lists too, not only one with a
        // message.
        f.backend->on("GET", QStringLiteral("/api/office/dashboard"), CannedReply::empty(500));
        // The rows sit one level deeper in a paged reply, under "data" inside "data", beside the
        // page numbers. A request without a page parameter gives toInt() 0 and is answered with
        // page 1.
        f.backend->on("GET", kLists[4], [](const RecordedRequest &r) {
            const int page = r.query.queryItemValue(QStringLiteral("page")).toInt();
            const Json rows = page == 2 ? parsed(R"([{"status":"assigned"},{"status":"closed"}])") : parsed(R"([{"status":"new"}])");
            return CannedReply::json(Json{{"success", true},
                                          {"data", Json{{"data", rows}, {"current_page", page == 2 ? 2 : 1}, {"last_page", 2}, {"total", 3}}}});
        });
        auto *dashboard = open();
        QVERIFY(dashboard);
        QTRY_VERIFY(!dashboard->isLoading());
        // There is one request for each page, and the reading stops at last_page.
        QCOMPARE(f.requestsTo(kLists[4]), 2);
        // "new" on the first page and "assigned" on the second are open, and "closed" is not. Had
        // the second page been left out, the count would be 1.
        QCOMPARE(tile(QStringLiteral("overviewCard_open_complaints"))->count(), 2);
    }

    // Only the newest load is applied: an older one answering after it changes nothing.
    void olderLoadIsDropped()
    {
        // The number of the call is also the count it returns, so the card tells which of the two
        // loads was applied: 1 for the older, 2 for the newer.
        int calls = 0;
        f.backend->on("GET", QStringLiteral("/api/office/dashboard"), [&calls](const RecordedRequest &) {
            ++calls;
            CannedReply reply = CannedReply::json(Json{{"success", true}, {"data", Json{{"pending_couriers", calls}}}});
            reply.held = calls == 1;
            return reply;
        });
        auto *dashboard = open();
        QVERIFY(dashboard);
        // The first request has to be at the server before the refresh, or it would not be certain
        // which load is held.
        QTRY_COMPARE(calls, 1);
        QSignalSpy finished(dashboard, &OfficeExecutiveDashboard::loadFinished);
        dashboard->refreshAction()->trigger();
        // The older load is still held, so this one signal belongs to the refresh.
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(tile(QStringLiteral("overviewCard_pending_couriers"))->count(), 2);
        QSignalSpy dropped(dashboard, &OfficeExecutiveDashboard::staleLoadDropped);
        QCOMPARE(f.backend->releaseHeld(), 1);
        // The wait ensures that the late reply has been handled before the counts are compared.
        // Otherwise they would match simply because it had not arrived yet.
        QTRY_COMPARE(dropped.size(), 1);
        // A dropped load does not report itself as finished, so the number of signals stays at 1.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(tile(QStringLiteral("overviewCard_pending_couriers"))->count(), 2);
        QCOMPARE(office::summaryCount(dashboard->summary(), "pending_couriers"), 2);
    }

    // Every list failing: every count 0, no error box.
    void everyListFailing()
    {
        // No path has a handler of its own here, so this answer serves the summary and the lists
        // alike.
        f.backend->otherwise([](const RecordedRequest &) { return CannedReply::json(Json{{"success", false}, {"message", "down"}}, 503); });
        auto *dashboard = open();
        QVERIFY(dashboard);
        QTRY_VERIFY(!dashboard->isLoading());
        // One request for each list: the 503 does not lead to a second try.
        for (const QString &path : kLists)
            QCOMPARE(f.requestsTo(path), 1);
        for (const QString &key : office::summaryKeys())
            QCOMPARE(tile(QStringLiteral("overviewCard_") + key)->count(), 0);
        QVERIFY(!f.find<QLabel>(QStringLiteral("errorBox"))->isVisible());
    }

    // A failure outside the summary and the lists shows its text and every count as 0.
    void errorBox()
    {
        auto *dashboard = open<BrokenDashboard>();
        QVERIFY(dashboard);
        // The exception still ends the loading state, so the page does not stay under its loading
        // ring.
        QTRY_VERIFY(!dashboard->isLoading());
        auto *box = f.find<QLabel>(QStringLiteral("errorBox"));
        QVERIFY(box->isVisible());
        // The exception's text is shown as it is, with no prefix.
        QCOMPARE(box->text(), QStringLiteral("Unexpected reply from the server"));
        QCOMPARE(tile(QStringLiteral("overviewCard_missing_docs"))->count(), 0);
    }

    // Every card, the banner, every chip, queue row and tile pushes its route.
    void everyTapPushesItsRoute_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("route");
        // Each pair is a tile's object name and the route its tap should push. Several tiles share
        // a route: the two enquiry cards, the banner, a quick action and a module all lead to
        // /office-enquiries.
        const QList<QPair<const char *, const char *>> taps = {
            {"overviewCard_new_enquiries", "/office-enquiries"},
            {"overviewCard_followup_today", "/office-enquiries"},
            {"overviewCard_visitors_today", "/office-visitors"},
            {"overviewCard_appointments_today", "/office-appointments"},
            {"overviewCard_pending_requests", "/office-student-requests"},
            {"overviewCard_open_complaints", "/office-complaints"},
            {"overviewCard_missing_docs", "/office-documents"},
            {"overviewCard_pending_couriers", "/office-couriers"},
            {"followUpBanner", "/office-enquiries"},
            {"quickAction_addstudent", "/admin-students"},
            {"quickAction_newadmission", "/admissions"},
            {"quickAction_addparent", "/admin-users"},
            {"quickAction_addenquiry", "/office-enquiries"},
            {"quickAction_addvisitor", "/office-visitors"},
            {"quickAction_appointment", "/office-appointments"},
            {"quickAction_certificate", "/certificates"},
            {"quickAction_announcement", "/announcements"},
            {"quickAction_complaint", "/office-complaints"},
            {"quickAction_courier", "/office-couriers"},
            {"pendingRow_pending_requests", "/office-student-requests"},
            {"pendingRow_open_complaints", "/office-complaints"},
            {"pendingRow_missing_docs", "/office-documents"},
            {"pendingRow_pending_couriers", "/office-couriers"},
            {"module_studentmanagement", "/admin-students"},
            {"module_admissionsenquiry", "/office-enquiries"},
            {"module_visitormanagement", "/office-visitors"},
            {"module_appointments", "/office-appointments"},
            {"module_studentrequests", "/office-student-requests"},
            {"module_complaintdesk", "/office-complaints"},
            {"module_certificates", "/certificates"},
            {"module_documents", "/office-documents"},
            {"module_feesupport", "/fees"},
            {"module_announcements", "/announcements"},
            {"module_staffdirectory", "/admin-users"},
            {"module_couriersparcels", "/office-couriers"},
            {"module_transportinfo", "/van"},
            {"module_noticeboard", "/circulars"},
            {"module_ptmsessions", "/ptm"},
            {"module_gatepassdesk", "/gatepass"},
        };
        // The object name is also the row's name in the test output, so a failure names the tile.
        // It has to be unique in the table for that.
        for (const auto &[name, route] : taps)
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(route);
    }
    void everyTapPushesItsRoute()
    {
        QFETCH(QString, name);
        QFETCH(QString, route);
        // A follow-up count above 0 is needed to show the banner, which is one of the tiles
        // tapped; the other counts are left out.
        f.backend->on("GET", QStringLiteral("/api/office/dashboard"),
                      CannedReply::json(Json{{"success", true}, {"data", Json{{"followup_today", 3}}}}));
        auto *dashboard = open();
        QVERIFY(dashboard);
        for (const char *r : {"/office-enquiries", "/office-visitors", "/office-appointments", "/office-student-requests",
                                 "/office-complaints", "/office-documents", "/office-couriers", "/fees", "/admin-students",
                                 "/admin-users", "/admissions", "/certificates", "/announcements", "/van", "/circulars", "/ptm",
                                 "/gatepass"})
            f.navigator->addRoute(QString::fromLatin1(r), [r](const RouteSettings &) { return standIn(QString::fromLatin1(r)); });
        QTRY_VERIFY(!dashboard->isLoading());
        OfficeDashTile *target = tile(name);
        QVERIFY(target);
        // The page may be longer than the window, so the tile is scrolled into view before it is
        // clicked.
        if (auto *scroll = f.find<QScrollArea>(QStringLiteral("dashboardScroll")))
            scroll->ensureWidgetVisible(target);
        // The quick actions lie in a scroll area of their own inside the page. The outer scroll
        // brings the strip into view, and this one the tile within it.
        if (auto *strip = f.find<QScrollArea>(QStringLiteral("quickActionsScroll")); strip && name.startsWith(QLatin1String("quickAction_")))
            strip->ensureWidgetVisible(target);
        click(target);
        QTRY_COMPARE(f.navigator->currentName(), route);
        // The new page lies on top of /home and does not replace it, so going back returns to the
        // dashboard.
        QCOMPARE(f.pages(), (QStringList{QStringLiteral("/home"), route}));
    }

    // The office executive's "Home" tab is the dashboard, loading at once.
    void homeTabIsTheDashboard()
    {
        f.backend->on("GET", QStringLiteral("/api/office/dashboard"),
                      CannedReply::json(Json{{"success", true}, {"data", Json{{"pending_couriers", 2}}}}));
        f.auth = f.signedIn(nullptr, false, backendUser("office_executive"));
        // The theme is declared before the body and so destroyed after it, which keeps the
        // reference passed to buildTabBody valid for the widget's whole life.
        ThemeProvider theme(ThemeMode::light);
        // The built widget has no parent to delete it in this test, so the unique_ptr owns it.
        std::unique_ptr<QWidget> body(buildTabBody(TabBody{TabScreen::officeExecutiveDashboard}, *f.auth, theme));
        auto *dashboard = qobject_cast<OfficeExecutiveDashboard *>(body.get());
        QVERIFY(dashboard);
        // The request comes from building the tab alone: the widget is not shown and load() is not
        // called here.
        QVERIFY(f.backend->waitForRequests(1));
        QCOMPARE(f.backend->last().path, QStringLiteral("/api/office/dashboard"));
        QTRY_VERIFY(!dashboard->isLoading());
        QCOMPARE(office::summaryCount(dashboard->summary(), "pending_couriers"), 2);
    }

    // Without an access token nothing is asked for and the page keeps its loading look.
    void withoutTokenNothingIsAsked()
    {
        f.auth = f.restored(); // nothing stored: no session
        // The dashboard is built directly, without the navigator, since no reply and no route are
        // involved.
        OfficeExecutiveDashboard dashboard(*f.auth);
        QVERIFY(dashboard.isLoading());
        // The constructor has already had its chance to load; the explicit call shows that asking
        // again without a token sends nothing either.
        dashboard.load();
        QCOMPARE(f.requestsTo(QStringLiteral("/api/office/dashboard")), 0);
        QVERIFY(dashboard.isLoading());
    }
};

// As this test class is also defined in a source file, its moc output is included after the macro
// that supplies main.
QTEST_MAIN(OfficeExecutiveDashboardTest)
#include "test_office_executive_dashboard.moc"
