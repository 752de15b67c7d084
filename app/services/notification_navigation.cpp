/*
 * Turns the data map of a tapped notification into one of the fixed route names and pushes it on
 * the navigator, or keeps the map until the session allows that. A tap is handled on a later turn
 * of the event loop: a route value is picked from the map, normalised through the alias table and
 * the route list, and then pushed or stored. One slot holds the kept map, and a change of session
 * either clears it or sends it down the same path again. The navigator's redirect shares the
 * normalisation and the super admin guard.
 */
#include "services/notification_navigation.h"

#include "core/app_log.h"


#include <QCoreApplication>
#include <QDebug>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <vector>

namespace qb {

namespace {

// Names here are lower case with hyphens because normalizeRoute brings its text into that form
// before comparing. A name with a capital or an underscore could be reached by its exact spelling
// only.
const QStringList &routeList()
{
    static const QStringList list = {
        QStringLiteral("/login"),
        QStringLiteral("/change-password"),
        QStringLiteral("/app-lock-setup"),
        QStringLiteral("/app-lock"),
        QStringLiteral("/home"),
        QStringLiteral("/attendance"),
        QStringLiteral("/hostel-attendance"),
        QStringLiteral("/profile"),
        QStringLiteral("/homework"),
        QStringLiteral("/fees"),
        QStringLiteral("/announcements"),
        QStringLiteral("/ptm"),
        QStringLiteral("/results"),
        QStringLiteral("/gallery"),
        QStringLiteral("/leave"),
        QStringLiteral("/gatepass"),
        QStringLiteral("/circulars"),
        QStringLiteral("/feedback"),
        QStringLiteral("/hostel"),
        QStringLiteral("/timetable"),
        QStringLiteral("/payroll"),
        QStringLiteral("/van"),
        QStringLiteral("/books"),
        QStringLiteral("/my-library"),
        QStringLiteral("/library"),
        QStringLiteral("/library-overview"),
        QStringLiteral("/subjects"),
        QStringLiteral("/study-material"),
        QStringLiteral("/syllabus"),
        QStringLiteral("/date-sheets"),
        QStringLiteral("/class-test-results"),
        QStringLiteral("/online-tests"),
        QStringLiteral("/resources"),
        QStringLiteral("/insights"),
        QStringLiteral("/admin-classes"),
        QStringLiteral("/admin-sections"),
        QStringLiteral("/admin-users"),
        QStringLiteral("/admin-students"),
        QStringLiteral("/admissions"),
        QStringLiteral("/super-admin"),
        QStringLiteral("/teacher-students"),
        QStringLiteral("/birthday-card"),
        QStringLiteral("/certificates"),
        QStringLiteral("/id-cards"),
        QStringLiteral("/debug/remote-config"),
        QStringLiteral("/register-school"),
        QStringLiteral("/office-enquiries"),
        QStringLiteral("/office-visitors"),
        QStringLiteral("/office-appointments"),
        QStringLiteral("/office-complaints"),
        QStringLiteral("/office-couriers"),
        QStringLiteral("/office-student-requests"),
        QStringLiteral("/office-documents"),
        QStringLiteral("/accountant"),
        QStringLiteral("/accountant-expenses"),
        QStringLiteral("/accountant-refunds"),
        QStringLiteral("/accountant-cash-closing"),
        QStringLiteral("/accountant-payment-matches"),
        QStringLiteral("/accountant-reports"),
        QStringLiteral("/inventory"),
        QStringLiteral("/alumni"),
        QStringLiteral("/analytics"),
        QStringLiteral("/reports"),
    };
    return list;
}

// The loose words of the routes, in the order they are checked (each word stands once).
struct AliasGroup
{
    // Has to be an entry of routeList(): normalizeRoute returns it without checking it against the
    // list.
    const char *route;
    // Lower case with hyphens, without a leading slash, as the lookup sees a text only after that
    // clean-up.
    const char *words; // separated by single spaces
};

// A word here wins over a route of the same name: the loose texts "library" and "my-library" give
// "/books" and "insights" gives "/analytics", though all three have routes of their own. The exact
// names still reach those routes through routeNameFor.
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

// The groups flattened into one hash from word to route, built on the first call, so a lookup does
// not walk the groups.
const QHash<QString, QString> &aliasRoutes()
{
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> words;
        for (const AliasGroup &group : kAliases) {
            for (const QString &word : QString::fromLatin1(group.words).split(QLatin1Char(' '))) {
                // The first group that lists a word keeps it; a plain insert would let a later
                // group take the word over.
                if (!words.contains(word))
                    words.insert(word, QString::fromLatin1(group.route));
            }
        }
        return words;
    }();
    return map;
}

// Compares exactly: "/fees" is a route, while "fees" and "/Fees" are not until they are
// normalised.
bool isRoute(const QString &name)
{
    return routeList().contains(name);
}

// Read when a page is built, not when its route is generated, so a builder set later also serves
// routes generated before.
std::function<QWidget *(const RouteSettings &)> g_pageBuilder;

const QString kHome = QStringLiteral("/home");
const QString kSuperAdmin = QStringLiteral("/super-admin");

// Called anew for each check, so the guards see the session as it is at that moment.
std::function<SessionView()> g_sessionView;
std::optional<QVariantMap> g_pending;

// Without a session view the condition is false, so "/super-admin" falls back to "/home" rather
// than opening unguarded.
QString guarded(const QString &route)
{
    if (route != kSuperAdmin)
        return route;
    const bool allowed = g_sessionView && g_sessionView().superAdmin;
    return allowed ? route : kHome;
}

// A missing key gives an invalid variant, a JSON null a valid one that holds null; both count as
// absent.
bool isNone(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

// The route of a notification map, now or, when it may not open yet, once it may.
void open(const QVariantMap &data)
{
    const QString route = NotificationNavigation::normalizeRoute(NotificationNavigation::routeValueOf(data));
    // Checked here and not at the tap, because the session or the screen may have changed by the
    // time the event loop gets to this call.
    if (!NotificationNavigation::canOpenNotification()) {
        g_pending = data;
        return;
    }
    // This runs from a timer, and Qt does not support exceptions passing through its event loop.
    // After a failed push the map is dropped, not kept.
    try {
        // The whole map travels along as the route's arguments.
        Navigator::instance()->push(route, data);
    } catch (const std::exception &e) {
        qCDebug(qb::appLog).noquote() << QStringLiteral("Notification navigation error: ") + QString::fromUtf8(e.what());
    }
}

} // namespace

void NotificationNavigation::setPageBuilder(std::function<QWidget *(const RouteSettings &)> builder)
{
    g_pageBuilder = std::move(builder);
}

const QStringList &NotificationNavigation::routeNames()
{
    return routeList();
}

// Traced: " Gate_Pass " becomes "gate-pass", which is an alias of "/gatepass";
// "//Debug/Remote_Config" becomes "debug/remote-config", which is no alias but matches a route
// once the slash is back in front.
QString NotificationNavigation::normalizeRoute(const QString &value)
{
    if (value.isNull())
        return kHome;
    QString word = value.trimmed().toLower();
    word.replace(QLatin1Char('_'), QLatin1Char('-'));
    qsizetype slashes = 0;
    while (slashes < word.size() && word.at(slashes) == QLatin1Char('/'))
        ++slashes;
    // Only leading slashes go; one inside the name is part of the route. A text of nothing but
    // slashes ends up empty and means home.
    word.remove(0, slashes);
    if (word.isEmpty())
        return kHome;
    if (const auto alias = aliasRoutes().constFind(word); alias != aliasRoutes().cend())
        return *alias;
    const QString route = QLatin1Char('/') + word;
    return isRoute(route) ? route : kHome;
}

std::optional<PageRoute> NotificationNavigation::onGenerateRoute(const RouteSettings &settings)
{
    if (settings.name.isNull())
        return std::nullopt;
    // The guard comes after the normalisation, so a loose spelling such as "Super_Admin" is held
    // back too.
    const QString name = guarded(normalizeRoute(settings.name));
    const RouteFactory builder = [](const RouteSettings &route) -> QWidget * {
        return g_pageBuilder ? g_pageBuilder(route) : nullptr;
    };
    return PageRoute{RouteSettings{name, settings.arguments}, builder};
}

QString NotificationNavigation::routeNameFor(const QString &name)
{
    if (name.isNull())
        return name;
    // Exact names are taken before the aliases get a say; otherwise "/library" would turn into
    // "/books" here.
    if (isRoute(name))
        return guarded(name);
    // Dereferencing needs no check: onGenerateRoute returns none for a null name only, and that
    // case has left above.
    return onGenerateRoute(RouteSettings{name, {}})->settings.name;
}

// Arrays, malformed text and empty text all end in none, so the caller needs a single check.
std::optional<QVariantMap> NotificationNavigation::decodePayload(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object().toVariantMap();
}

QString NotificationNavigation::routeValueOf(const QVariantMap &data)
{
    for (const char *key : {"route", "screen", "path", "module", "type", "category", "action", "target"}) {
        const QVariant value = data.value(QLatin1String(key));
        if (isNone(value))
            continue;
        // Present, even when empty: the search ends here.
        const QString text = value.toString();
        // A value that has no text form, such as a list, converts to a null string. It is made
        // empty to keep it apart from the null returned when no key is present.
        return text.isNull() ? QStringLiteral("") : text;
    }
    return {};
}

void NotificationNavigation::handleTap(const QVariantMap &data)
{
    QVariantMap effective = data;
    const QVariant payload = data.value(QStringLiteral("payload"));
    // Only a payload held as text is decoded. When it decodes, its map replaces the outer one
    // entirely, with no merging; when it is blank or malformed, the outer map is used.
    if (payload.typeId() == QMetaType::QString && !payload.toString().trimmed().isEmpty()) {
        if (const auto decoded = decodePayload(payload.toString()))
            effective = *decoded;
    }
    // The lambda owns a copy of the map, as the caller's may be gone when it runs.
    QTimer::singleShot(0, QCoreApplication::instance(), [effective] { open(effective); });
}

void NotificationNavigation::consumePendingNotification()
{
    if (!g_pending)
        return;
    const QVariantMap kept = *g_pending;
    // The slot is emptied before the map is handed on. If it still may not open, open() stores it
    // again, and clearing afterwards could lose it.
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

bool NotificationNavigation::canOpenNotification()
{
    Navigator *navigator = Navigator::instance();
    if (!navigator)
        return false;
    // The session is asked first, then the route on top of the navigator, then the route that page
    // says it shows. A page without the property passes the last check.
    if (g_sessionView) {
        if (g_sessionView().state != SessionState::ready)
            return false;
    }
    if (sessionRoutes().contains(navigator->currentName()))
        return false;
    if (QWidget *top = navigator->currentPage()) {
        const QVariant shown = top->property(kShownRouteProperty);
        if (shown.isValid() && (shown.toString().isEmpty() || sessionRoutes().contains(shown.toString())))
            return false;
    }
    return true;
}

void NotificationNavigation::sessionChanged()
{
    if (g_sessionView) {
        // Signing out is handled before the pending check, so a notification kept for one user
        // does not open for the next.
        if (g_sessionView().state == SessionState::signedOut) {
            g_pending.reset();
            return;
        }
    }
    if (g_pending && canOpenNotification())
        consumePendingNotification();
}

// The page builder is left in place.
void NotificationNavigation::reset()
{
    g_pending.reset();
    g_sessionView = nullptr;
}

} // namespace qb
