/*
 * Builds the office start page from clickable tiles and fills its count tiles from one summary of
 * the day's figures. A load runs through load() and run() to fetchSummary(), which takes the
 * server's summary or, when that gives no object, counts seven lists itself; redraw() then hands
 * each keyed tile its number. The keys in the tile tables must therefore match those written by
 * countSummary(). Loads may overlap, and the generation counter lets just the latest one change
 * the page. A tile paints itself from its data and reports its route when activated, which the
 * dashboard passes to the navigator.
 */
#include "screens/registers/office_executive_dashboard.h"

#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "platform/platform.h"
#include "screens/registers/front_office_frame.h"
#include "services/list_pages.h"
#include "services/school_api_service.h"
#include "widgets/chip_row.h"
#include "widgets/dashboard_layout.h"
#include "widgets/progress_ring.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

// The dashboard's own colours: its failure box (in the dark theme a light red on a deep red) and
// the end of the follow-up banner's sweep, which starts at the theme's warning.
constexpr PaletteColor kErrorText{Palette::error.light, 0xFFFCA5A5};
// The first value is used in the light theme and the second in the dark one; pick(dark) chooses
// between them.
constexpr PaletteColor kErrorGround{Palette::errorGround.light, 0xFF7F1D1D};
// Both themes share this end colour, so just the start of the sweep can vary with the theme.
constexpr PaletteColor kBannerEnd{0xFFD97706, 0xFFD97706};

} // namespace

// ---- rules --------------------------------------------------------------------------------------

namespace office {

namespace {

QString field(const Json &record, std::string_view key)
{
    // A record from a list may be any JSON value, so its type is tested before a key is looked up;
    // anything but an object reads as an empty text.
    return record.is_object() ? json::text(json::find(record, key)) : QString();
}

bool beginsWithDay(const Json &record, std::string_view key, const QString &day)
{
    // Every text starts with an empty text, so without the first test an empty day would count all
    // records as today's.
    return !day.isEmpty() && field(record, key).startsWith(day);
}

QString status(const Json &record)
{
    // Lower-casing here lets the counts compare with plain lower-case words, so "Pending" and
    // "pending" count alike.
    return field(record, "status").toLower();
}

template <typename Pred>
qint64 countIf(const JsonList &list, Pred pred)
{
    // The cast fixes a 64-bit integer type, which the summary stores as a JSON integer;
    // summaryCount reads no other kind of number.
    return qint64(std::count_if(list.begin(), list.end(), pred));
}

} // namespace

QStringList summaryKeys()
{
    // These are the eight keys that countSummary fills, in the order of the overview cards. A key
    // added in one place is needed in the others too.
    return {QStringLiteral("new_enquiries"),    QStringLiteral("followup_today"),  QStringLiteral("visitors_today"),
            QStringLiteral("appointments_today"), QStringLiteral("pending_requests"), QStringLiteral("open_complaints"),
            QStringLiteral("missing_docs"),     QStringLiteral("pending_couriers")};
}

qint64 summaryCount(const Json &summary, std::string_view key)
{
    // A summary that is no object, such as the null value before the first answer, reads as zero
    // for every key.
    const Json *value = summary.is_object() ? json::find(summary, key) : nullptr;
    if (!value)
        return 0;
    // Only JSON integers are taken: 12 gives 12, while 12.0 or the text "12" gives 0, as a missing
    // key does.
    if (value->is_number_integer())
        return value->get<qint64>();
    return 0;
}

Json countSummary(const OfficeLists &l, const QString &day)
{
    // The result has the shape of the server's summary, so redraw() needs no knowledge of which
    // source was used.
    Json out = Json::object();
    out["new_enquiries"] = countIf(l.enquiries, [](const Json &r) { return status(r) == QLatin1String("new"); });
    // The date is matched by its beginning, so a field with a time after the day still counts,
    // provided it starts in the same form as the day key.
    out["followup_today"] = countIf(l.enquiries, [&day](const Json &r) { return beginsWithDay(r, "follow_up_date", day); });
    out["visitors_today"] = countIf(l.visitors, [&day](const Json &r) {
        // A visitor is dated by the check-in when there is one and by the creation otherwise. The
        // two are not combined: a check-in on another day rules the visitor out even if the record
        // was created today.
        const bool hasCheckIn = r.is_object() && json::find(r, "check_in") != nullptr;
        return beginsWithDay(r, hasCheckIn ? "check_in" : "created_at", day);
    });
    out["appointments_today"] = countIf(l.appointments, [&day](const Json &r) { return beginsWithDay(r, "appointment_date", day); });
    out["pending_requests"] = countIf(l.studentRequests, [](const Json &r) { return status(r) == QLatin1String("pending"); });
    out["open_complaints"] = countIf(l.complaints, [](const Json &r) {
        const QString s = status(r);
        // Open means not finished, so "new", "assigned", "in_progress" and also an empty or
        // unknown status all count.
        return s != QLatin1String("resolved") && s != QLatin1String("closed");
    });
    // The list holds just the missing documents, so its length is the count and no status is
    // looked at.
    out["missing_docs"] = qint64(l.missingDocuments.size());
    out["pending_couriers"] = countIf(l.couriers, [](const Json &r) { return status(r) == QLatin1String("pending"); });
    return out;
}

QString dashboardDateLine(const QDate &date)
{
    static const char *const days[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // This must come before the table lookups: an invalid date gives 0 for its weekday and month,
    // which would index the tables at -1.
    if (!date.isValid())
        return {};
    // Qt numbers weekdays from 1 for Monday and months from 1 for January, hence the two "- 1":
    // weekday 2 and month 3 give "Tuesday" and "Mar". The fixed tables keep the line in English
    // whatever the system's locale.
    return QStringLiteral("%1, %2 %3 %4")
        .arg(QLatin1String(days[date.dayOfWeek() - 1]))
        .arg(date.day())
        .arg(QLatin1String(months[date.month() - 1]))
        .arg(date.year());
}

QString followUpBannerLine(qint64 count)
{
    // Noun and verb change together: 1 gives "1 enquiry needs follow-up today" and 3 gives "3
    // enquiries need follow-up today".
    return QString::number(count) + QLatin1Char(' ')
        + (count == 1 ? QStringLiteral("enquiry needs") : QStringLiteral("enquiries need")) + QStringLiteral(" follow-up today");
}

} // namespace office

// ---- the tiles ----------------------------------------------------------------------------------

namespace {

// At most maxLines lines of width, broken between words, the last one elided.
QStringList linesOf(const QString &text, const QFont &font, int width, int maxLines)
{
    const QFontMetrics fm(font);
    // A text that fits, or that may have just one line, skips the layout; eliding leaves a fitting
    // text unchanged.
    if (maxLines <= 1 || fm.horizontalAdvance(text) <= width)
        return {fm.elidedText(text, Qt::ElideRight, width)};
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap); // a word too long for a line is elided, not split
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    // The loop ends at maxLines or when the layout has no text left, whichever is first, so a
    // short text yields fewer lines.
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        const QString rest = lines.size() == maxLines - 1 ? text.mid(line.textStart()).simplified()
                                                          : text.mid(line.textStart(), line.textLength()).trimmed();
        lines << fm.elidedText(rest, Qt::ElideRight, width);
    }
    layout.endLayout();
    return lines;
}

void drawLines(QPainter &p, const QStringList &lines, const QFont &font, QRect area, Qt::Alignment align)
{
    // The font must be the one linesOf measured with, or the lines may no longer fit the width.
    const QFontMetrics fm(font);
    p.setFont(font);
    const int total = int(lines.size()) * fm.lineSpacing();
    // Centring treats the lines as one block: two lines of 16 in an area 54 high take 32, so the
    // first starts 11 below the top. Without the flag the block starts at the top edge.
    int y = align & Qt::AlignVCenter ? area.top() + (area.height() - total) / 2 : area.top();
    for (const QString &line : lines) {
        // Only the horizontal part of the alignment is passed on; the vertical part has already
        // been used for the block, and each line is centred in its own strip.
        p.drawText(QRect(area.left(), y, area.width(), fm.lineSpacing()), (align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, line);
        y += fm.lineSpacing();
    }
}

QColor tintOf(const QColor &color, bool dark)
{
    // The tint is the icon's own colour made mostly transparent, twice as strong in the dark theme
    // so that it stays visible on a dark card.
    QColor tint = color;
    tint.setAlphaF(dark ? 0.24 : 0.12);
    return tint;
}

void drawIconSquare(QPainter &p, const QRect &square, const QString &icon, const QColor &color, bool dark, int iconSize)
{
    p.setPen(Qt::NoPen);
    p.setBrush(tintOf(color, dark));
    p.drawRoundedRect(square, Corner::field, Corner::field);
    // QRect::center() rounds down for an even side, and the "+ 1" makes up for it: a square from
    // 14 with side 44 has its centre at 35, so an icon of 22 starts at 35 - 11 + 1 = 25, leaving
    // 11 on each side.
    p.drawPixmap(square.center().x() - iconSize / 2 + 1, square.center().y() - iconSize / 2 + 1,
                 icons::pixmapByName(icon, color, iconSize));
}

} // namespace

// The data are moved into m_data before the body runs, since sizeHint() and the policies below
// depend on the kind. A chip keeps one fixed size for the sideways row; the other kinds stretch in
// width at a fixed height.
OfficeDashTile::OfficeDashTile(Data data, QWidget *parent) : QWidget(parent), m_data(std::move(data))
{
    setCursor(Qt::PointingHandCursor);
    // Strong focus lets the tile be reached by Tab as well as by a click, which keyPressEvent
    // needs.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setToolTip(m_data.title);
    if (m_data.kind == Kind::chip)
        setFixedSize(sizeHint());
    else
        setMinimumHeight(sizeHint().height());
    setSizePolicy(m_data.kind == Kind::chip ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void OfficeDashTile::setCount(qint64 count, bool loading)
{
    // redraw() calls this for every keyed tile, so an unchanged tile returns here and is not
    // painted again.
    if (count == m_count && loading == m_loading)
        return;
    m_count = count;
    m_loading = loading;
    // The banner's text contains the count, so its tooltip must follow; the other kinds keep the
    // title set in the constructor.
    if (m_data.kind == Kind::banner)
        setToolTip(text());
    update();
}

QString OfficeDashTile::text() const
{
    return m_data.kind == Kind::banner ? office::followUpBannerLine(m_count) : m_data.title;
}

QSize OfficeDashTile::sizeHint() const
{
    // These heights are also the fixed tile heights, and paintEvent places its contents for them,
    // so a change here needs a look at the matching branch there.
    switch (m_data.kind) {
    case Kind::card: return {220, 84};
    case Kind::banner: return {440, 68};
    case Kind::chip: return {112, 92};
    case Kind::row: return {440, 66};
    case Kind::module: return {220, 62};
    }
    return {200, 60};
}

QSize OfficeDashTile::minimumSizeHint() const
{
    // The stretching kinds may shrink to a width of 120, which lets two columns fit a narrow page;
    // their texts are elided to suit. A chip does not shrink.
    return {m_data.kind == Kind::chip ? sizeHint().width() : 120, sizeHint().height()};
}

// Paints in one of two ways: the banner has a gradient ground and returns early, while the other
// kinds share a card ground and then add their own contents. The count and loading flag come from
// setCount(), the hover flag from the enter and leave events.
void OfficeDashTile::paintEvent(QPaintEvent *)
{
    // The theme is read at each paint, so after a theme change an update() is enough.
    const bool dark = processDarkFlag();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The frame is drawn one pixel inside the widget, so its antialiased outline is not clipped at
    // the edge.
    const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
    const QColor primary = Palette::primaryText.pick(dark);
    const QColor secondary = Palette::secondaryText.pick(dark);

    if (m_data.kind == Kind::banner) {
        QLinearGradient ground(frame.topLeft(), frame.topRight());
        ground.setColorAt(0, Palette::warning.pick(dark));
        ground.setColorAt(1, kBannerEnd.pick(dark));
        p.setPen(Qt::NoPen);
        p.setBrush(ground);
        p.drawRoundedRect(frame, Corner::card, Corner::card);
        const QColor white = Palette::onFill.pick(dark);
        p.drawPixmap(18, height() / 2 - 12, icons::pixmapByName(QStringLiteral("bell"), white, 24));
        p.setPen(white);
        // The texts start after the bell, which ends at 18 + 24 = 42, and stop 44 before the right
        // edge, clear of the chevron at width - 36. At a width of 440 that leaves 340 for the
        // text, which is elided to it.
        const QRect texts(56, 10, width() - 56 - 44, height() - 20);
        const QFont strong = Type::bodyStrong.font();
        const QFont small = Type::small.font();
        p.setFont(strong);
        p.drawText(QRect(texts.left(), texts.top(), texts.width(), texts.height() / 2), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(strong).elidedText(text(), Qt::ElideRight, texts.width()));
        p.setFont(small);
        p.drawText(QRect(texts.left(), texts.center().y(), texts.width(), texts.height() / 2), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Tap to see the follow-up list"));
        p.drawPixmap(width() - 36, height() / 2 - 10, icons::pixmapByName(QStringLiteral("chevron-right"), white, 20));
        // The focus ring is drawn inside the banner in the text's colour, since the brand outline
        // used by the other kinds belongs to the card ground.
        if (hasFocus()) {
            p.setPen(QPen(white, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(frame.adjusted(3, 3, -3, -3), Corner::button, Corner::button);
        }
        return;
    }

    // A card on the page's ground.
    p.setPen(QPen(hasFocus() ? Palette::brand.pick(dark) : Palette::outline.pick(dark), hasFocus() ? 1.6 : 1));
    // The hover shade moves away from the theme's ground, lighter in the dark theme and slightly
    // darker in the light one.
    QColor ground = Palette::card.pick(dark);
    if (m_hover)
        ground = dark ? ground.lighter(112) : ground.darker(102);
    p.setBrush(ground);
    p.drawRoundedRect(frame, Corner::card, Corner::card);

    switch (m_data.kind) {
    case Kind::card: {
        const QRect square(14, (height() - 44) / 2, 44, 44);
        drawIconSquare(p, square, m_data.icon, m_data.color, dark, 22);
        // QRect::right() is the last pixel inside: a square at 14 with side 44 ends at 57, so the
        // text starts at 69. On a card 220 wide that leaves 220 - 69 - 12 = 139 for it.
        const int left = square.right() + 12;
        const int w = width() - left - 12;
        const QFont figure = Type::headline.font();
        const QFontMetrics fm(figure);
        const int top = 12;
        // While loading, a bar takes the place of the figure so that an old number is not read as
        // the new one. The label below is placed by the font's height in both cases and does not
        // jump.
        if (m_loading) {
            p.setPen(Qt::NoPen);
            p.setBrush(dark ? Palette::outline.pick(true) : Palette::placeholder.pick(false));
            p.drawRoundedRect(QRect(left, top + 6, 46, fm.height() - 12), 4, 4);
        } else {
            p.setPen(m_data.color);
            p.setFont(figure);
            p.drawText(QRect(left, top, w, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, QString::number(m_count));
        }
        p.setPen(secondary);
        const QFont label = Type::captionMedium.font();
        drawLines(p, linesOf(m_data.title, label, w, 2), label, QRect(left, top + fm.height(), w, height() - top - fm.height() - 6),
                  Qt::AlignLeft | Qt::AlignTop);
        break;
    }
    case Kind::chip: {
        // A chip stands upright, with its icon centred above the label: at a width of 112 the
        // square starts at 36. It uses the theme's brand colours and ignores the colour in its
        // data.
        const QRect square(width() / 2 - 20, 12, 40, 40);
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::iconSquare.pick(dark));
        p.drawRoundedRect(square, Corner::field, Corner::field);
        p.drawPixmap(square.center().x() - 10 + 1, square.center().y() - 10 + 1,
                     icons::pixmapByName(m_data.icon, Palette::brand.pick(dark), 20));
        p.setPen(primary);
        const QFont label = Type::caption.font();
        drawLines(p, linesOf(m_data.title, label, width() - 12, 2), label, QRect(6, square.bottom() + 6, width() - 12, height() - square.bottom() - 10),
                  Qt::AlignHCenter | Qt::AlignTop);
        break;
    }
    case Kind::row: {
        const QRect square(14, (height() - 40) / 2, 40, 40);
        drawIconSquare(p, square, m_data.icon, m_data.color, dark, 20);
        const QFont badgeFont = Type::bodyStrong.font();
        const QString figure = QString::number(m_count);
        // The badge grows with its digits but is at least 34 wide, so that a single digit still
        // sits in a rounded shape.
        const int badgeWidth = std::max(34, QFontMetrics(badgeFont).horizontalAdvance(figure) + 20);
        // The badge is placed from the right edge, which keeps a gap of 40 for the chevron. At a
        // width of 440 the narrowest badge starts at 366 and a wider one grows to the left.
        const QRect badge(width() - 40 - badgeWidth, (height() - 28) / 2, badgeWidth, 28);
        if (m_loading) {
            p.setPen(Qt::NoPen);
            p.setBrush(Palette::fieldFill.pick(dark));
            p.drawRoundedRect(QRect(badge.right() - 28, badge.top(), 28, 28), Corner::chip, Corner::chip);
        } else {
            // A zero is shown on a neutral ground in the secondary colour, so just the queues with
            // work stand out.
            const bool some = m_count > 0;
            p.setPen(Qt::NoPen);
            p.setBrush(some ? tintOf(m_data.color, dark) : Palette::fieldFill.pick(dark));
            p.drawRoundedRect(badge, Corner::chip + 6, Corner::chip + 6);
            p.setPen(some ? m_data.color : secondary);
            p.setFont(badgeFont);
            p.drawText(badge, Qt::AlignCenter, figure);
        }
        p.drawPixmap(width() - 32, height() / 2 - 9, icons::pixmapByName(QStringLiteral("chevron-right"), secondary, 18));
        const int left = square.right() + 12;
        // The text ends 10 before the badge, so a longer count leaves less room and the title and
        // subtitle are elided sooner.
        const int w = badge.left() - 10 - left;
        const QFont title = Type::bodyStrong.font();
        const QFont sub = Type::footnote.font();
        const QFontMetrics tm(title), sm(sub);
        // Title, a gap of 2 and subtitle are centred as one block, using the real font heights.
        const int top = (height() - tm.height() - sm.height() - 2) / 2;
        p.setPen(primary);
        p.setFont(title);
        p.drawText(QRect(left, top, w, tm.height()), Qt::AlignLeft | Qt::AlignVCenter, tm.elidedText(m_data.title, Qt::ElideRight, w));
        p.setPen(secondary);
        p.setFont(sub);
        p.drawText(QRect(left, top + tm.height() + 2, w, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   sm.elidedText(m_data.subtitle, Qt::ElideRight, w));
        break;
    }
    case Kind::module: {
        const QRect square(12, (height() - 38) / 2, 38, 38);
        drawIconSquare(p, square, m_data.icon, m_data.color, dark, 19);
        const int left = square.right() + 10;
        p.setPen(primary);
        const QFont title = Type::bodyEmphasis.font();
        // The title may take two lines and is centred as a block beside the icon, so titles of one
        // and two lines both look balanced.
        drawLines(p, linesOf(m_data.title, title, width() - left - 10, 2), title, QRect(left, 4, width() - left - 10, height() - 8),
                  Qt::AlignLeft | Qt::AlignVCenter);
        break;
    }
    // The banner has returned above; its case is listed so that the switch names every kind.
    case Kind::banner: break;
    }
}

void OfficeDashTile::mouseReleaseEvent(QMouseEvent *event)
{
    // The click counts on release and just inside the tile, so a user can cancel it by moving off
    // before letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit activated(m_data.route);
    QWidget::mouseReleaseEvent(event);
}

void OfficeDashTile::keyPressEvent(QKeyEvent *event)
{
    // Both Enter keys and Space act like a click. They return without the base handler, so the key
    // event stays accepted and does not go on to the parent.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        emit activated(m_data.route);
        return;
    }
    QWidget::keyPressEvent(event);
}

void OfficeDashTile::enterEvent(QEnterEvent *event)
{
    // paintEvent reads this flag, so each change needs an update() to show the hover shade.
    m_hover = true;
    update();
    QWidget::enterEvent(event);
}

void OfficeDashTile::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QWidget::leaveEvent(event);
}

// ---- the dashboard ------------------------------------------------------------------------------

namespace {

using Kind = OfficeDashTile::Kind;
using Tile = OfficeDashTile::Data;

QColor rgb(QRgb value)
{
    return QColor::fromRgb(value);
}

const QList<Tile> &overviewCards()
{
    // Built once, on the first call, and then shared. The last entry is the summary key: redraw()
    // looks the count up by it, and the constructor makes the object name from it, so a misspelt
    // key would leave the card at zero.
    static const QList<Tile> cards = {
        {Kind::card, QStringLiteral("New Enquiries"), {}, QStringLiteral("user-plus"), rgb(0x2563EB), QStringLiteral("/office-enquiries"), QStringLiteral("new_enquiries")},
        {Kind::card, QStringLiteral("Follow-ups Today"), {}, QStringLiteral("phone-call"), rgb(0xD97706), QStringLiteral("/office-enquiries"), QStringLiteral("followup_today")},
        {Kind::card, QStringLiteral("Today's Visitors"), {}, QStringLiteral("users"), rgb(0x0891B2), QStringLiteral("/office-visitors"), QStringLiteral("visitors_today")},
        {Kind::card, QStringLiteral("Appointments"), {}, QStringLiteral("calendar"), rgb(0x7C3AED), QStringLiteral("/office-appointments"), QStringLiteral("appointments_today")},
        {Kind::card, QStringLiteral("Pending Requests"), {}, QStringLiteral("file-text"), rgb(0xEA580C), QStringLiteral("/office-student-requests"), QStringLiteral("pending_requests")},
        {Kind::card, QStringLiteral("Open Complaints"), {}, QStringLiteral("alert-circle"), rgb(0xDC2626), QStringLiteral("/office-complaints"), QStringLiteral("open_complaints")},
        {Kind::card, QStringLiteral("Missing Docs"), {}, QStringLiteral("folder"), rgb(0xDB2777), QStringLiteral("/office-documents"), QStringLiteral("missing_docs")},
        {Kind::card, QStringLiteral("Pending Couriers"), {}, QStringLiteral("package"), rgb(0x059669), QStringLiteral("/office-couriers"), QStringLiteral("pending_couriers")},
    };
    return cards;
}

const QList<Tile> &quickActions()
{
    // Chips have no key, so redraw() gives them no count, and no colour, since their paint branch
    // uses the brand colour. Several lead to the same registers as the cards above.
    static const QList<Tile> chips = {
        {Kind::chip, QStringLiteral("Add Student"), {}, QStringLiteral("user-plus"), {}, QStringLiteral("/admin-students"), {}},
        {Kind::chip, QStringLiteral("New Admission"), {}, QStringLiteral("clipboard"), {}, QStringLiteral("/admissions"), {}},
        {Kind::chip, QStringLiteral("Add Parent"), {}, QStringLiteral("user-check"), {}, QStringLiteral("/admin-users"), {}},
        {Kind::chip, QStringLiteral("Add Enquiry"), {}, QStringLiteral("help-circle"), {}, QStringLiteral("/office-enquiries"), {}},
        {Kind::chip, QStringLiteral("Add Visitor"), {}, QStringLiteral("log-in"), {}, QStringLiteral("/office-visitors"), {}},
        {Kind::chip, QStringLiteral("Appointment"), {}, QStringLiteral("calendar"), {}, QStringLiteral("/office-appointments"), {}},
        {Kind::chip, QStringLiteral("Certificate"), {}, QStringLiteral("award"), {}, QStringLiteral("/certificates"), {}},
        {Kind::chip, QStringLiteral("Announcement"), {}, QStringLiteral("volume-2"), {}, QStringLiteral("/announcements"), {}},
        {Kind::chip, QStringLiteral("Complaint"), {}, QStringLiteral("alert-circle"), {}, QStringLiteral("/office-complaints"), {}},
        {Kind::chip, QStringLiteral("Courier"), {}, QStringLiteral("package"), {}, QStringLiteral("/office-couriers"), {}},
    };
    return chips;
}

const QList<Tile> &pendingRows()
{
    // The four keys also occur among the overview cards. Both tiles read the same summary entry
    // and so show the same number.
    static const QList<Tile> rows = {
        {Kind::row, QStringLiteral("Student Requests"), QStringLiteral("Certificate, TC, ID, corrections"), QStringLiteral("file-text"), rgb(0xEA580C), QStringLiteral("/office-student-requests"), QStringLiteral("pending_requests")},
        {Kind::row, QStringLiteral("Open Complaints"), QStringLiteral("Unresolved parent/student issues"), QStringLiteral("alert-circle"), rgb(0xDC2626), QStringLiteral("/office-complaints"), QStringLiteral("open_complaints")},
        {Kind::row, QStringLiteral("Missing Documents"), QStringLiteral("Admission & student documents"), QStringLiteral("folder"), rgb(0xDB2777), QStringLiteral("/office-documents"), QStringLiteral("missing_docs")},
        {Kind::row, QStringLiteral("Pending Couriers"), QStringLiteral("Incoming & outgoing parcels"), QStringLiteral("package"), rgb(0x059669), QStringLiteral("/office-couriers"), QStringLiteral("pending_couriers")},
    };
    return rows;
}

const QList<Tile> &officeModules()
{
    // Modules are plain shortcuts without a key; their object names come from the titles through
    // slug(), so two titles must not reduce to the same letters.
    static const QList<Tile> modules = {
        {Kind::module, QStringLiteral("Student Management"), {}, QStringLiteral("users"), rgb(0x2563EB), QStringLiteral("/admin-students"), {}},
        {Kind::module, QStringLiteral("Admissions & Enquiry"), {}, QStringLiteral("user-plus"), rgb(0x7C3AED), QStringLiteral("/office-enquiries"), {}},
        {Kind::module, QStringLiteral("Visitor Management"), {}, QStringLiteral("log-in"), rgb(0x0891B2), QStringLiteral("/office-visitors"), {}},
        {Kind::module, QStringLiteral("Appointments"), {}, QStringLiteral("calendar"), rgb(0x4F46E5), QStringLiteral("/office-appointments"), {}},
        {Kind::module, QStringLiteral("Student Requests"), {}, QStringLiteral("file-text"), rgb(0xEA580C), QStringLiteral("/office-student-requests"), {}},
        {Kind::module, QStringLiteral("Complaint Desk"), {}, QStringLiteral("message-square"), rgb(0xDC2626), QStringLiteral("/office-complaints"), {}},
        {Kind::module, QStringLiteral("Certificates"), {}, QStringLiteral("award"), rgb(0xCA8A04), QStringLiteral("/certificates"), {}},
        {Kind::module, QStringLiteral("Documents"), {}, QStringLiteral("folder"), rgb(0xDB2777), QStringLiteral("/office-documents"), {}},
        {Kind::module, QStringLiteral("Fee Support"), {}, QStringLiteral("credit-card"), rgb(0x16A34A), QStringLiteral("/fees"), {}},
        {Kind::module, QStringLiteral("Announcements"), {}, QStringLiteral("volume-2"), rgb(0x9333EA), QStringLiteral("/announcements"), {}},
        {Kind::module, QStringLiteral("Staff Directory"), {}, QStringLiteral("book"), rgb(0x0F766E), QStringLiteral("/admin-users"), {}},
        {Kind::module, QStringLiteral("Couriers & Parcels"), {}, QStringLiteral("package"), rgb(0x059669), QStringLiteral("/office-couriers"), {}},
        {Kind::module, QStringLiteral("Transport Info"), {}, QStringLiteral("truck"), rgb(0x0284C7), QStringLiteral("/van"), {}},
        {Kind::module, QStringLiteral("Notice Board"), {}, QStringLiteral("clipboard"), rgb(0xB45309), QStringLiteral("/circulars"), {}},
        {Kind::module, QStringLiteral("PTM Sessions"), {}, QStringLiteral("user-check"), rgb(0xBE185D), QStringLiteral("/ptm"), {}},
        {Kind::module, QStringLiteral("Gatepass Desk"), {}, QStringLiteral("shield"), rgb(0x64748B), QStringLiteral("/gatepass"), {}},
    };
    return modules;
}

// A list that fails in any way counts as empty.
QCoro::Task<JsonList> safeList(std::shared_ptr<SchoolApiService> api, QString token, QString path)
{
    // The service, token and path are taken by value, so the coroutine's frame owns them while it
    // is suspended, whatever happens to the caller.
    JsonList rows;
    try {
        rows = co_await readWholeList(std::move(api), std::move(token), std::move(path));
    } catch (...) {
        // Swallowing the failure here keeps one broken list from spoiling the rest: just the
        // counts made from that list become zero.
        rows.clear();
    }
    co_return rows;
}

QString slug(const QString &title)
{
    // Letters and digits are kept in lower case and all else is dropped, so "Admissions & Enquiry"
    // becomes "admissionsenquiry". Changing a title therefore changes the tile's object name too.
    QString out;
    for (const QChar ch : title) {
        if (ch.isLetterOrNumber())
            out += ch.toLower();
    }
    return out;
}

} // namespace

// Builds the page once, from top to bottom; later loads change just texts, counts and visibility.
// Tiles are made through addTile() and headings through the section helper, since those fill the
// lists that paintColours() and redraw() walk over.
OfficeExecutiveDashboard::OfficeExecutiveDashboard(AuthProvider &auth, QWidget *parent)
    : QWidget(parent), m_auth(&auth), m_api(auth.api())
{
    setObjectName(QStringLiteral("officeExecutiveDashboard"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("dashboardScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width and scrolls just downwards; the quick actions have
    // a strip of their own for moving sideways.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport and the content do not fill their background, so the page's ground shows
    // through between the tiles.
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("dashboardContent"));
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(dashboardPadding(1280));
    column->setSpacing(12);

    m_refresh = new QAction(QStringLiteral("Refresh"), this);
    m_refresh->setObjectName(QStringLiteral("refresh"));
    m_refresh->setShortcut(QKeySequence(Qt::Key_F5));
    // F5 reacts just while the focus is in this dashboard or one of its children, so it does not
    // clash with the same key on another page.
    m_refresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(m_refresh);
    connect(m_refresh, &QAction::triggered, this, &OfficeExecutiveDashboard::load);

    // 1. The header.
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    m_title = new QLabel(QStringLiteral("Office Command Center"));
    m_title->setObjectName(QStringLiteral("dashboardTitle"));
    titleRow->addWidget(m_title);
    m_ring = new ProgressRing(18, 2.5);
    m_ring->setObjectName(QStringLiteral("loadingRing"));
    titleRow->addWidget(m_ring);
    titleRow->addStretch(1);
    titles->addLayout(titleRow);
    m_date = new QLabel;
    m_date->setObjectName(QStringLiteral("dashboardDate"));
    titles->addWidget(m_date);
    header->addLayout(titles, 1);
    m_refreshButton = new QToolButton;
    m_refreshButton->setObjectName(QStringLiteral("refreshButton"));
    // Button and shortcut share one action, so both start the same load. setDefaultAction() also
    // copies the action's tooltip, so the tooltip with the key must be set after it.
    m_refreshButton->setDefaultAction(m_refresh);
    m_refreshButton->setToolTip(QStringLiteral("Refresh (F5)"));
    m_refreshButton->setCursor(Qt::PointingHandCursor);
    setStyleProperty(m_refreshButton, "plain", true);
    header->addWidget(m_refreshButton, 0, Qt::AlignTop);
    column->addLayout(header);

    // 2. The error box.
    m_errorBox = new QLabel;
    m_errorBox->setObjectName(QStringLiteral("errorBox"));
    m_errorBox->setWordWrap(true);
    // The box stays hidden until redraw() finds an error text.
    m_errorBox->hide();
    column->addWidget(m_errorBox);

    // The label is kept in m_sections because its style sheet holds theme colours that must be set
    // again after a theme change.
    const auto section = [this, column](const QString &text, const QString &name) {
        auto *label = new QLabel(text);
        label->setObjectName(name);
        m_sections.append(label);
        column->addSpacing(4);
        column->addWidget(label);
    };
    const auto grid = [this, column](const QList<Tile> &tiles, const QString &name, const QString &prefix, bool byKey) {
        auto *box = new QWidget;
        box->setObjectName(name);
        auto *layout = new QGridLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setHorizontalSpacing(10);
        layout->setVerticalSpacing(10);
        for (int i = 0; i < tiles.size(); ++i) {
            OfficeDashTile *tile = addTile(tiles.at(i), box);
            // Count tiles are named by their key and the others by their title, for instance
            // "overviewCard_new_enquiries" and "module_feesupport".
            tile->setObjectName(prefix + (byKey ? tiles.at(i).key : slug(tiles.at(i).title)));
            // The tiles fill two columns row by row: index 5 goes to row 2, column 1.
            layout->addWidget(tile, i / 2, i % 2);
        }
        column->addWidget(box);
    };

    // 3. The overview grid.
    section(QStringLiteral("Today's Overview"), QStringLiteral("overviewLabel"));
    grid(overviewCards(), QStringLiteral("overviewGrid"), QStringLiteral("overviewCard_"), true);

    // 4. The follow-up banner.
    m_banner = addTile({Kind::banner, {}, {}, QStringLiteral("bell"), {}, QStringLiteral("/office-enquiries"), QStringLiteral("followup_today")});
    m_banner->setObjectName(QStringLiteral("followUpBanner"));
    // Hidden until redraw() finds at least one follow-up for today, so the page does not start
    // with an empty banner.
    m_banner->hide();
    column->addWidget(m_banner);

    // 5. The quick actions, scrolling sideways.
    section(QStringLiteral("Quick Actions"), QStringLiteral("quickActionsLabel"));
    {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("quickActionsRow"));
        row->setAutoFillBackground(false);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        for (const Tile &chip : quickActions()) {
            OfficeDashTile *tile = addTile(chip, row);
            tile->setObjectName(QStringLiteral("quickAction_") + slug(chip.title));
            layout->addWidget(tile);
        }
        // The stretch takes the spare width, so on a wide page the chips stay together at the
        // left.
        layout->addStretch(1);
        auto *strip = new ChipRow;
        strip->setObjectName(QStringLiteral("quickActionsScroll"));
        strip->setRow(row);
        column->addWidget(strip);
    }

    // 6. The pending work.
    section(QStringLiteral("Pending Work"), QStringLiteral("pendingWorkLabel"));
    {
        auto *box = new QWidget;
        box->setObjectName(QStringLiteral("pendingWorkQueue"));
        auto *layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        for (const Tile &row : pendingRows()) {
            OfficeDashTile *tile = addTile(row, box);
            tile->setObjectName(QStringLiteral("pendingRow_") + row.key);
            layout->addWidget(tile);
        }
        column->addWidget(box);
    }

    // 7. The office modules.
    section(QStringLiteral("Office Modules"), QStringLiteral("officeModulesLabel"));
    grid(officeModules(), QStringLiteral("officeModulesGrid"), QStringLiteral("module_"), false);
    column->addStretch(1);

    // The content goes into the scroll area after its layout has been set and filled, as
    // QScrollArea requires; from here the scroll area owns it.
    scroll->setWidget(content);
    // Both calls need all labels and tiles in place, so they come after the last section. They
    // give the page its colours, its date and its starting counts before any answer arrives.
    paintColours();
    redraw();
    // The first load starts as soon as the event loop runs, when the page is fully built.
    QMetaObject::invokeMethod(this, &OfficeExecutiveDashboard::load, Qt::QueuedConnection);
}

OfficeExecutiveDashboard::~OfficeExecutiveDashboard() = default;

// The one place where the dashboard makes tiles. It connects the tile's route to the navigator and
// adds it to m_tiles; a tile made elsewhere would get no counts and would not open its page. The
// Qt parent owns the tile, and the list just points to it.
OfficeDashTile *OfficeExecutiveDashboard::addTile(OfficeDashTile::Data data, QWidget *parent)
{
    auto *tile = new OfficeDashTile(std::move(data), parent);
    connect(tile, &OfficeDashTile::activated, this, [](const QString &route) {
        // Without a navigator an activation does nothing. push() gives a task, so it goes to
        // launch() with a label naming the route.
        if (Navigator *nav = Navigator::instance())
            launch(nav->push(route), QStringLiteral("open ") + route);
    });
    m_tiles.append(tile);
    return tile;
}

void OfficeExecutiveDashboard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A palette change can arrive while the constructor is still at work, before the labels exist;
    // the test on m_title skips it, and the constructor calls paintColours() itself at the end.
    if (event->type() == QEvent::PaletteChange && m_title)
        paintColours();
}

void OfficeExecutiveDashboard::paintColours()
{
    // Style sheets hold fixed colour values, so they have to be built again for each theme; the
    // same goes for the refresh icon, which is a coloured pixmap.
    const bool dark = processDarkFlag();
    m_title->setStyleSheet(cssFont(Type::headline) + QStringLiteral("color: %1;").arg(cssColor(Palette::primaryText.pick(dark))));
    m_date->setStyleSheet(cssFont(Type::bodyMedium) + QStringLiteral("color: %1;").arg(cssColor(Palette::secondaryText.pick(dark))));
    m_refreshButton->setIcon(QIcon(icons::pixmapByName(QStringLiteral("refresh-cw"), Palette::secondaryText.pick(dark), 20)));
    const QColor errorText = kErrorText.pick(dark);
    const QColor errorGround = kErrorGround.pick(dark);
    // Each arg() call fills the lowest numbers still open: first the two colours, then the radius,
    // then font and padding. The calls must stay in this order.
    m_errorBox->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: %3px; %4 %5 }")
                                  .arg(cssColor(errorText), cssColor(errorGround))
                                  .arg(Corner::button)
                                  .arg(cssFont(Type::smallStrong), cssPadding(Inset::pill)));
    for (QLabel *label : std::as_const(m_sections))
        label->setStyleSheet(cssFont(Type::cardTitle) + QStringLiteral("color: %1;").arg(cssColor(Palette::primaryText.pick(dark))));
    // Tiles pick their colours while painting, so a repaint is all they need.
    for (OfficeDashTile *tile : std::as_const(m_tiles))
        tile->update();
}

// Brings all changing parts of the page in line with m_summary, m_loading and m_error. It keeps no
// state of its own, so it can be called after any change to them.
void OfficeExecutiveDashboard::redraw()
{
    // The date is read afresh at each redraw, so a refresh after midnight shows the new day.
    m_date->setText(office::dashboardDateLine(platform::clock().now().toLocalTime().date()));
    m_ring->setVisible(m_loading);
    // Refresh stays usable during a load; a second load simply replaces the first through the
    // generation counter in run().
    m_refresh->setEnabled(true);
    m_errorBox->setVisible(!m_error.isEmpty());
    m_errorBox->setText(m_error);
    for (OfficeDashTile *tile : std::as_const(m_tiles)) {
        // Tiles without a key are shortcuts and have no count. The banner has one, so this loop
        // reaches it too, and the call after the loop then sets its loading flag back to false.
        if (!tile->data().key.isEmpty())
            tile->setCount(office::summaryCount(m_summary, tile->data().key.toStdString()), m_loading);
    }
    // The banner follows the stored summary, so it stays during a reload.
    m_banner->setCount(office::summaryCount(m_summary, "followup_today"), false);
    // At zero the banner disappears, so its line is seen just with a count of one or more.
    m_banner->setVisible(office::summaryCount(m_summary, "followup_today") > 0);
}

void OfficeExecutiveDashboard::load()
{
    // Starts the coroutine and returns at once; the result arrives later through redraw() and
    // loadFinished().
    launch(run(), QStringLiteral("office dashboard"));
}

// Gets the day's figures from the server's summary or, failing that, from the lists. It uses no
// member of the dashboard and owns its service pointer and token, so it can finish even after the
// page has been deleted.
QCoro::Task<Json> OfficeExecutiveDashboard::fetchSummary(std::shared_ptr<SchoolApiService> api, QString token)
{
    bool answered = true;
    Json summary;
    try {
        summary = co_await api->getOfficeDashboard(token);
    } catch (...) {
        // A failed summary is not reported as an error; it just sends the code on to the lists.
        answered = false;
    }
    // Any object is accepted, even one without some of the keys, which then read as zero; the
    // lists are not used to fill such gaps.
    if (answered && summary.is_object())
        co_return summary;
    // The seven lists, all started before the first is awaited.
    QCoro::Task<JsonList> enquiries = safeList(api, token, QStringLiteral("/office/enquiries"));
    QCoro::Task<JsonList> visitors = safeList(api, token, QStringLiteral("/office/visitors"));
    QCoro::Task<JsonList> appointments = safeList(api, token, QStringLiteral("/office/appointments"));
    QCoro::Task<JsonList> requests = safeList(api, token, QStringLiteral("/office/student-requests"));
    QCoro::Task<JsonList> complaints = safeList(api, token, QStringLiteral("/office/complaints"));
    QCoro::Task<JsonList> couriers = safeList(api, token, QStringLiteral("/office/couriers"));
    QCoro::Task<JsonList> missing = safeList(api, token, QStringLiteral("/office/documents/missing"));
    office::OfficeLists lists;
    // The tasks already run side by side, so awaiting them in turn costs about as long as the
    // slowest one. safeList() catches failures, so a broken list arrives here empty and the later
    // ones are still awaited.
    lists.enquiries = co_await std::move(enquiries);
    lists.visitors = co_await std::move(visitors);
    lists.appointments = co_await std::move(appointments);
    lists.studentRequests = co_await std::move(requests);
    lists.complaints = co_await std::move(complaints);
    lists.couriers = co_await std::move(couriers);
    lists.missingDocuments = co_await std::move(missing);
    // The day is taken once, after all lists have arrived, so every count in the summary refers to
    // the same day.
    co_return office::countSummary(lists, office::dayKey(platform::clock().now()));
}

QCoro::Task<> OfficeExecutiveDashboard::run()
{
    // The page can be deleted while the coroutine waits. The guarded pointer then turns null,
    // which is checked after the await before any member is touched.
    QPointer<OfficeExecutiveDashboard> self(this);
    const QString token = m_auth ? m_auth->accessToken().value_or(QString()) : QString();
    // Without a token nothing is started: the page keeps what it shows, and loadFinished() is not
    // emitted.
    if (token.isEmpty())
        co_return;
    // Each load takes a new number, which makes the earlier ones stale. If a refresh starts while
    // the first load is waiting, just the refresh may store its result, even when the first load
    // answers last.
    const quint64 generation = m_generation.next();
    m_loading = true;
    m_error.clear();
    // Shows the loading state before the wait. m_summary still holds the previous figures at this
    // point, which the banner goes on using.
    redraw();
    std::shared_ptr<SchoolApiService> api = m_api;
    Json summary;
    QString failure;
    bool ok = true;
    try {
        summary = co_await fetchSummary(std::move(api), token);
    } catch (...) {
        // The failure is just noted here; it is stored and shown after the checks below, so a
        // deleted page or an outdated load does not touch the members.
        ok = false;
        failure = describeException(std::current_exception());
    }
    // This test has to come before the generation test, since m_generation is itself a member of
    // the page that may be gone.
    if (!self)
        co_return;
    // A stale load leaves m_loading alone, because the newer load is responsible for clearing it;
    // clearing it here could stop the ring too early.
    if (!m_generation.isCurrent(generation)) {
        emit staleLoadDropped();
        co_return;
    }
    m_loading = false;
    if (ok) {
        // Storing an empty object for any other kind of value keeps m_summary an object after
        // every finished load.
        m_summary = summary.is_object() ? std::move(summary) : Json::object();
    } else {
        // After a failure the old figures are dropped, so the count tiles go to zero and the
        // banner hides, rather than showing old numbers beside the error.
        m_error = failure;
        m_summary = Json::object();
    }
    redraw();
    // Emitted last, so a receiver finds the page already showing the result, whether the load
    // succeeded or failed.
    emit loadFinished();
}

} // namespace qb
