/*
 * Turns loose route words, such as those in a notification's data, into pages of the route table
 * and decides when a tapped notification may open one. A tap goes through handleTap, which unpacks
 * the data and defers to open; that picks a route and either pushes it on the navigator or keeps
 * the map in g_pending. sessionChanged later releases or drops what was kept, asking the session
 * through the g_sessionView callback. Route names pass through aliasRoutes and table, both built
 * on first use from the constant lists above them.
 */
#include "core/notification_navigation.h"

#include "app_frame.h"
#include "screens/app_lock_screens.h"
#include "screens/change_password_screen.h"
#include "screens/login_screen.h"
#include "screens/profile_screen.h"
#include "screens/school_registration_screen.h"
#include "screens/unavailable_screen.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <vector>

namespace qb {

namespace {

struct RouteDefinition
{
    // Both pointers here and those the factories capture are kept, not copied, so they must point
    // at text that outlives the table, as string literals do.
    const char *name;
    RouteFactory factory;
};

// A route whose screen this version does not have yet.
RouteFactory unavailable(const char *feature)
{
    return [feature](const RouteSettings &) -> QWidget * { return new UnavailableScreen(QString::fromUtf8(feature)); };
}

// The same, with a button that opens another route.
RouteFactory unavailable(const char *feature, const char *actionLabel, const char *route)
{
    return [feature, actionLabel, route](const RouteSettings &) -> QWidget * {
        return new UnavailableScreen(QString::fromUtf8(feature), QString::fromUtf8(actionLabel), QString::fromUtf8(route));
    };
}

// A screen that reads the session holder and the theme of the running application. A table used
// without one (on its own, in tests) opens the "not available" page in its place.
template <typename Build>
RouteFactory withApp(const char *feature, Build build)
{
    // The application is looked up when the page is built, not when the table is, so the table can
    // be made before the application exists. The explicit return type is needed because build
    // returns its own screen type and the fallback another; both convert to QWidget.
    return [feature, build](const RouteSettings &) -> QWidget * {
        if (MyApp *app = MyApp::instance())
            return build(*app);
        return new UnavailableScreen(QString::fromUtf8(feature));
    };
}

// ==== The screens of the routes ================================================================
// One line per route, in table order; every screen is built without session data (it reads the
// session holder itself). A screen that is not built yet opens the shared "not available" page.
// When it lands, its line becomes, for example:
//     {"/fees", [](const RouteSettings &) -> QWidget * { return new FeesScreen; }},
//     {"/results", [](const RouteSettings &) -> QWidget * { return new ResultsScreen(ResultsScreenMode::exam); }},
const std::vector<RouteDefinition> &definitions()
{
    // Names must be lower case with hyphens: normalizeRoute lowers its input and turns underscores
    // into hyphens, so a name written otherwise would never match there. The "/home" line must
    // stay, as it is the fallback for unknown words.
    static const std::vector<RouteDefinition> list = {
        {"/login", withApp("Sign In", [](MyApp &app) { return new LoginScreen(app.auth()); })},
        {"/change-password", withApp("Change Password", [](MyApp &app) { return new ChangePasswordScreen(app.auth()); })},
        {"/app-lock-setup", withApp("App PIN Setup", [](MyApp &app) { return new AppLockSetupScreen(app.auth()); })},
        {"/app-lock", withApp("App Lock", [](MyApp &app) { return new AppLockScreen(app.auth()); })},
        {"/home", unavailable("Home", "Profile & Settings", "/profile")},
        {"/attendance", unavailable("Attendance")},
        {"/hostel-attendance", unavailable("Hostel Attendance")},
        {"/profile", withApp("Profile", [](MyApp &app) { return new ProfileScreen(app.auth(), app.theme()); })},
        {"/homework", unavailable("Homework")},
        {"/fees", unavailable("Fees")},
        {"/announcements", unavailable("Announcements")},
        {"/ptm", unavailable("Parent-Teacher Meetings")},
        {"/results", unavailable("Exam Results")},                           // mode: exam
        {"/gallery", unavailable("Gallery")},
        {"/leave", unavailable("Leave")},
        {"/gatepass", unavailable("Gate Pass")},
        {"/circulars", unavailable("Circulars")},
        {"/feedback", unavailable("Feedback")},
        {"/hostel", unavailable("Hostel")},
        {"/timetable", unavailable("Timetable")},
        {"/payroll", unavailable("Payroll")},
        {"/van", unavailable("Transport")},
        {"/books", unavailable("Books")},
        {"/my-library", unavailable("My Library")},
        {"/library", unavailable("Library Desk")},
        {"/library-overview", unavailable("Library Overview")},
        {"/subjects", unavailable("Subjects")},
        {"/study-material", unavailable("Study Material")},
        {"/syllabus", unavailable("Syllabus")},
        {"/date-sheets", unavailable("Date Sheets")},
        {"/class-test-results", unavailable("Class Test Results")},         // mode: classTest
        {"/online-tests", unavailable("Online Tests")},
        {"/resources", unavailable("Resources")},
        {"/insights", unavailable("Student Insights")},
        {"/admin-classes", unavailable("Classes")},
        {"/admin-sections", unavailable("Sections")},
        {"/admin-users", unavailable("Staff")},                              // "teacher", student mode off
        {"/admin-students", unavailable("Students")},                        // "student", student mode on
        {"/admissions", unavailable("Admissions")},
        {"/super-admin", unavailable("Super Admin Console")},
        {"/teacher-students", unavailable("My Students")},
        {"/birthday-card", unavailable("Birthday Card")},                    // no card: loads today's
        {"/certificates", unavailable("Certificates")},
        {"/id-cards", unavailable("ID Cards")},
        {"/debug/remote-config", unavailable("Remote Config")},
        {"/register-school", [](const RouteSettings &) -> QWidget * { return new RegisterSchoolScreen; }},
        {"/office-enquiries", unavailable("Enquiries")},
        {"/office-visitors", unavailable("Visitors")},
        {"/office-appointments", unavailable("Appointments")},
        {"/office-complaints", unavailable("Complaints")},
        {"/office-couriers", unavailable("Couriers")},
        {"/office-student-requests", unavailable("Student Requests")},
        {"/office-documents", unavailable("Office Documents")},
        {"/accountant", unavailable("Accounts")},
        {"/accountant-expenses", unavailable("Expenses")},                   // kind "expenses"
        {"/accountant-refunds", unavailable("Refunds")},                     // kind "refunds"
        {"/accountant-cash-closing", unavailable("Cash Closing")},           // kind "cash-closings"
        {"/accountant-payment-matches", unavailable("Payment Matches")},     // kind "payment-matches"
        {"/accountant-reports", unavailable("Finance Reports")},             // kind "reports"
        {"/inventory", unavailable("Inventory")},
        {"/alumni", unavailable("Alumni")},
        {"/analytics", unavailable("Analytics")},
        {"/reports", unavailable("Reports")},
    };
    return list;
}
// ==============================================================================================

// The loose words of the routes, in the order they are checked (each word stands once).
struct AliasGroup
{
    const char *route;
    const char *words; // separated by single spaces
};

// Words are written as normalizeRoute leaves them: lower case, hyphens, no leading slash. A space
// separates words, so "study notes" is two aliases, "study" and "notes". Each route named here
// needs its line in definitions(), or onGenerateRoute would build the home page under that route's
// name.
constexpr AliasGroup kAliases[] = {
    {"/study-material", "study-materials study-material studymaterials studymaterial study notes"},
    {"/syllabus", "syllabus syllabuses syllabi"},
    {"/date-sheets", "date-sheets date-sheet datesheets datesheet examschedule exam-schedule"},
    {"/resources", "resources resource links"},
    {"/circulars", "circulars circular notices notice"},
    {"/announcements", "announcements announcement news"},
    {"/homework", "homework homeworks assignment assignments"},
    {"/results", "results result exam-results exam-result marks"},
    {"/class-test-results", "class-test-results class-test-result class-tests class-test classtests classtest test-results"},
    {"/online-tests", "online-tests online-test tests test quizzes quiz"},
    {"/gatepass", "gatepass gatepasses gate-pass gate-passes"},
    {"/feedback", "feedback feedbacks complaints complaint"},
    {"/ptm", "ptm meetings ptm-meetings"},
    {"/fees", "fees fee fee-payment fee-payments fee-management fee-request dues"},
    {"/attendance", "attendance student-attendance studentattendance"},
    {"/hostel-attendance", "hostel-attendance hostelattendance"},
    {"/hostel", "hostel"},
    {"/van", "van bus transport tracking van-tracking"},
    {"/birthday-card", "birthday-card birthdaycard birthday birthdays"},
    {"/gallery", "gallery albums album events event photos"},
    {"/leave", "leave leaves leave-request leave-requests"},
    {"/books", "books book library my-library library-books"},
    {"/subjects", "subjects subject"},
    {"/timetable", "timetable time-table schedules schedule"},
    {"/payroll", "payroll salary"},
    {"/inventory", "inventory"},
    {"/alumni", "alumni"},
    {"/analytics", "analytics insights"},
    {"/reports", "reports report report-center"},
    {"/certificates", "certificates certificate"},
    {"/id-cards", "id-cards id-card idcard idcards"},
    {"/office-enquiries", "office-enquiries office-enquiry enquiries enquiry"},
    {"/office-visitors", "office-visitors office-visitor visitors visitor"},
    {"/office-appointments", "office-appointments office-appointment appointments appointment"},
    {"/office-complaints", "office-complaints office-complaint"},
    {"/office-couriers", "office-couriers office-courier couriers courier"},
    {"/office-student-requests", "office-student-requests office-student-request"},
    {"/office-documents", "office-documents office-document documents document"},
    {"/accountant", "accountant expenses refunds cash-closing payment-matches"},
    {"/admin-classes", "admin-classes classes"},
    {"/admin-users", "admin-users users"},
    {"/admin-students", "admin-students students"},
    {"/profile", "profile my-profile"},
};

// Flattens the groups into one lookup from word to route, for instance "marks" to "/results" and
// "bus" to "/van".
const QHash<QString, QString> &aliasRoutes()
{
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> words;
        for (const AliasGroup &group : kAliases) {
            for (const QString &word : QString::fromLatin1(group.words).split(QLatin1Char(' '))) {
                // Should a word be listed in two groups, the earlier group keeps it; a plain
                // insert would let the later one replace it.
                if (!words.contains(word))
                    words.insert(word, QString::fromLatin1(group.route));
            }
        }
        return words;
    }();
    return map;
}

// The same definitions keyed by name for lookup. The hash does not keep their order, which is why
// routeNames() reads the list instead.
const RouteTable &table()
{
    static const RouteTable routes = [] {
        RouteTable built;
        for (const RouteDefinition &definition : definitions())
            built.insert(QString::fromLatin1(definition.name), definition.factory);
        return built;
    }();
    return routes;
}

const QString kHome = QStringLiteral("/home");
const QString kSuperAdmin = QStringLiteral("/super-admin");

// Empty until setSessionView is called. Its absence counts differently by place: guarded() then
// refuses the super admin route, while canOpenNotification() skips the session checks.
std::function<SessionView()> g_sessionView;
// Holds a single notification that could not open yet; a newer one replaces it.
std::optional<QVariantMap> g_pending;

// Sends "/super-admin" to "/home" unless the session says superAdmin at the moment of the call.
// Other routes pass unchanged.
QString guarded(const QString &route)
{
    if (route != kSuperAdmin)
        return route;
    // The callback is tested first because calling an empty std::function throws.
    const bool allowed = g_sessionView && g_sessionView().superAdmin;
    return allowed ? route : kHome;
}

bool isNone(const QVariant &value)
{
    // A JSON null arrives as a valid variant that is null, so isValid() alone would take it for a
    // value.
    return !value.isValid() || value.isNull();
}

// The route of a notification map, now or, when it may not open yet, once it may.
void open(const QVariantMap &data)
{
    const QString route = NotificationNavigation::normalizeRoute(NotificationNavigation::routeValueOf(data));
    // This check also establishes that Navigator::instance() is not null for the push below, so it
    // has to come first. The whole map is kept rather than the route, since the page receives it
    // as its arguments.
    if (!NotificationNavigation::canOpenNotification()) {
        g_pending = data;
        return;
    }
    try {
        // The returned task is not awaited: nothing here uses the value the page is popped with.
        Navigator::instance()->push(route, data);
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Notification navigation error: ") + QString::fromUtf8(e.what());
    }
}

} // namespace

const QStringList &NotificationNavigation::routeNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (const RouteDefinition &definition : definitions())
            list << QString::fromLatin1(definition.name);
        return list;
    }();
    return names;
}

RouteTable NotificationNavigation::routeTable()
{
    return table();
}

// Looks up the exact name, without aliases, normalizing or the super admin guard. The answer is
// nullptr for a name outside the table.
QWidget *NotificationNavigation::buildPage(const QString &name, const QVariant &arguments)
{
    const auto it = table().constFind(name);
    return it == table().cend() ? nullptr : (*it)(RouteSettings{name, arguments});
}

// Accepts loosely written words and falls back to "/home". For example " /Exam_Results " becomes
// "exam-results", which is an alias of "/results". The super admin guard is not part of this step;
// onGenerateRoute and routeNameFor add it.
QString NotificationNavigation::normalizeRoute(const QString &value)
{
    if (value.isNull())
        return kHome;
    QString word = value.trimmed().toLower();
    word.replace(QLatin1Char('_'), QLatin1Char('-'));
    qsizetype slashes = 0;
    while (slashes < word.size() && word.at(slashes) == QLatin1Char('/'))
        ++slashes;
    // Only leading slashes go. An inner one is part of the name, as in "debug/remote-config",
    // which finds its table entry once a single slash is put back in front.
    word.remove(0, slashes);
    if (word.isEmpty())
        return kHome;
    // Aliases are asked before the table, so the word "library" gives "/books" although "/library"
    // is a route of its own.
    if (const auto alias = aliasRoutes().constFind(word); alias != aliasRoutes().cend())
        return *alias;
    const QString route = QLatin1Char('/') + word;
    return table().contains(route) ? route : kHome;
}

std::optional<PageRoute> NotificationNavigation::onGenerateRoute(const RouteSettings &settings)
{
    if (settings.name.isNull())
        return std::nullopt;
    const QString name = guarded(normalizeRoute(settings.name));
    // The second argument covers a route that an alias names but the table lacks: the home factory
    // is used instead of an empty one, which would throw when called.
    const RouteFactory builder = table().value(name, table().value(kHome));
    return PageRoute{RouteSettings{name, settings.arguments}, builder};
}

QString NotificationNavigation::routeNameFor(const QString &name)
{
    if (name.isNull())
        return name;
    // Exact table names must be settled before the loose matching: "/insights" stays itself here,
    // whereas normalizeRoute would turn it into "/analytics".
    if (table().contains(name))
        return guarded(name);
    // The optional can be dereferenced because onGenerateRoute answers nullopt only for a null
    // name, which was returned above.
    return onGenerateRoute(RouteSettings{name, {}})->settings.name;
}

std::optional<QVariantMap> NotificationNavigation::decodePayload(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Valid JSON is not enough: an array has no keys to search, so it is refused like broken text.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object().toVariantMap();
}

QString NotificationNavigation::routeValueOf(const QVariantMap &data)
{
    // The order is the priority. With {"route": null, "type": "fees"} the null is passed over and
    // "fees" is the answer; with {"route": "", "type": "fees"} the empty text is, which leads to
    // "/home".
    for (const char *key : {"route", "screen", "path", "module", "type", "category", "action", "target"}) {
        const QVariant value = data.value(QLatin1String(key));
        if (isNone(value))
            continue;
        // Present, even when empty: the search ends here.
        const QString text = value.toString();
        // A value with no text form, such as a nested map, gives a null string. It is made empty
        // so that a null answer keeps meaning that no key was present.
        return text.isNull() ? QStringLiteral("") : text;
    }
    return {};
}

void NotificationNavigation::handleTap(const QVariantMap &data)
{
    QVariantMap effective = data;
    const QVariant payload = data.value(QStringLiteral("payload"));
    if (payload.typeId() == QMetaType::QString && !payload.toString().trimmed().isEmpty()) {
        // A decoded payload replaces the outer map entirely; the two are not merged. When decoding
        // fails, the outer map is used as it came.
        if (const auto decoded = decodePayload(payload.toString()))
            effective = *decoded;
    }
    // Runs from the event loop after the caller has returned, with its own copy of the map.
    // Whether the page may open is therefore judged then, not at the tap.
    QTimer::singleShot(0, QCoreApplication::instance(), [effective] { open(effective); });
}

void NotificationNavigation::consumePendingNotification()
{
    if (!g_pending)
        return;
    const QVariantMap kept = *g_pending;
    // Cleared before the deferred open runs, so a second call in between does not open it twice.
    // If opening is refused again, open() stores it anew.
    g_pending.reset();
    handleTap(kept);
}

std::optional<QVariantMap> NotificationNavigation::pendingNotification()
{
    return g_pending;
}

void NotificationNavigation::setSessionView(std::function<SessionView()> view)
{
    g_sessionView = std::move(view);
}

const QStringList &NotificationNavigation::sessionRoutes()
{
    static const QStringList routes = {QStringLiteral("/login"), QStringLiteral("/change-password"),
                                       QStringLiteral("/app-lock-setup"), QStringLiteral("/app-lock")};
    return routes;
}

// Requires a navigator, a restored and usable session when a session view is set, and a top page
// that is not one of the session routes.
bool NotificationNavigation::canOpenNotification()
{
    Navigator *navigator = Navigator::instance();
    if (!navigator)
        return false;
    if (g_sessionView) {
        const SessionView session = g_sessionView();
        if (session.restoring || !session.usable)
            return false;
    }
    if (sessionRoutes().contains(navigator->currentName()))
        return false;
    if (QWidget *top = navigator->currentPage()) {
        // A page may state through this property which route it is showing, which can differ from
        // its name on the stack. A page without the property passes; one that has it set to empty
        // text or to a session route blocks opening.
        const QVariant shown = top->property(kShownRouteProperty);
        if (shown.isValid() && (shown.toString().isEmpty() || sessionRoutes().contains(shown.toString())))
            return false;
    }
    return true;
}

void NotificationNavigation::sessionChanged()
{
    if (g_sessionView) {
        const SessionView session = g_sessionView();
        // While the session is still being restored, not being signed in does not count as signed
        // out, so a waiting notification survives. Once restoring is over, it is dropped, so it
        // cannot open for whoever signs in next.
        if (!session.restoring && !session.signedIn) {
            g_pending.reset();
            return;
        }
    }
    if (g_pending && canOpenNotification())
        consumePendingNotification();
}

void NotificationNavigation::reset()
{
    g_pending.reset();
    g_sessionView = nullptr;
}

} // namespace qb
