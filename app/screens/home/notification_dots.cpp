#include "screens/home/notification_dots.h"

#include "core/app_theme.h"
#include "core/async.h"
#include "core/navigator.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <array>
#include <utility>

namespace qb {

namespace {

constexpr const char *kScopeProperty = "qbNotificationDotScope";
constexpr int kHorizontalPadding = 4;

struct RouteModule
{
    const char *route;
    const char *module;
};

constexpr std::array<RouteModule, 8> kRouteModules{{
    {"/homework", "homework"},
    {"/announcements", "announcements"},
    {"/circulars", "circulars"},
    {"/gallery", "gallery"},
    {"/gatepass", "gatepass"},
    {"/leave", "leave"},
    {"/resources", "resources"},
    {"/online-tests", "tests"},
}};

QFont dotFont()
{
    return Type::badgeSmall.font();
}

} // namespace

QString moduleForRoute(const QString &route)
{
    for (const RouteModule &entry : kRouteModules) {
        if (route == QLatin1String(entry.route))
            return QString::fromLatin1(entry.module);
    }
    return {};
}

qint64 countInMap(const UnreadCounts &counts, const QString &route)
{
    const QString module = moduleForRoute(route);
    if (module.isEmpty() || !counts)
        return 0;
    const std::optional<qint64> count = json::wholeNumber(json::find(*counts, ss(module)));
    return std::max<qint64>(0, count.value_or(0));
}

// ---- scope -------------------------------------------------------------------------------------

NotificationDotScope::NotificationDotScope(OpenRoute onOpenRoute, QObject *parent)
    : QObject(parent), m_open(std::move(onOpenRoute)), m_counts(std::make_shared<const Json>(Json::object()))
{
}

void NotificationDotScope::attachTo(QWidget *host)
{
    host->setProperty(kScopeProperty, QVariant::fromValue(static_cast<QObject *>(this)));
}

NotificationDotScope *NotificationDotScope::maybeOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(kScopeProperty);
        if (value.isValid()) {
            if (auto *scope = qobject_cast<NotificationDotScope *>(value.value<QObject *>()))
                return scope;
        }
    }
    return nullptr;
}

void NotificationDotScope::setCounts(UnreadCounts counts)
{
    if (!counts)
        counts = std::make_shared<const Json>(Json::object());
    if (counts == m_counts)
        return;
    m_counts = std::move(counts);
    emit countsChanged();
}

QCoro::Task<> NotificationDotScope::onOpenRoute(QString route) const
{
    if (m_open)
        co_await m_open(std::move(route));
}

// ---- badge -------------------------------------------------------------------------------------

NotificationDot::NotificationDot(qint64 count, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("notificationDot"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setCount(count);
}

QString NotificationDot::textFor(qint64 count)
{
    if (count <= 0)
        return {};
    return count >= 100 ? QStringLiteral("99+") : QString::number(count);
}

void NotificationDot::setCount(qint64 count)
{
    m_count = count;
    setVisible(count > 0);
    setFixedSize(sizeHint());
    update();
}

QSize NotificationDot::sizeHint() const
{
    const int textWidth = QFontMetrics(dotFont()).horizontalAdvance(text());
    return {std::max(kHeight, textWidth + 2 * kHorizontalPadding), kHeight};
}

void NotificationDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::accent.pick());
    const QRectF pill = QRectF(rect());
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    painter.setPen(Qt::white);
    painter.setFont(dotFont());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

// ---- tile link ---------------------------------------------------------------------------------

DotScopeLink::DotScopeLink(QWidget *tile, std::function<void()> changed)
    : QObject(tile), m_tile(tile), m_changed(std::move(changed))
{
    tile->installEventFilter(this);
    lookUp(false);
}

bool DotScopeLink::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tile && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show))
        lookUp(true);
    return QObject::eventFilter(watched, event);
}

void DotScopeLink::lookUp(bool announce)
{
    NotificationDotScope *found = NotificationDotScope::maybeOf(m_tile);
    if (found == m_scope)
        return;
    disconnect(m_connection);
    m_scope = found;
    if (found)
        m_connection = connect(found, &NotificationDotScope::countsChanged, this, [this] { m_changed(); });
    if (announce)
        m_changed();
}

void DotScopeLink::open(const QString &route) const
{
    if (m_scope) {
        launch(m_scope->onOpenRoute(route), QStringLiteral("open ") + route);
        return;
    }
    if (Navigator *navigator = Navigator::instance())
        launch(navigator->push(route), QStringLiteral("open ") + route);
}

} // namespace qb
