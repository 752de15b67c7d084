/*
 * Turns the JSON records of one student into the widgets of the profile. Free read functions pull
 * out and format the values, and the constructors lay them out once, so new data needs new
 * widgets. The sections built on Panel fill its body() layout, which Panel's constructor creates
 * below the icon and title. Number reads go through numberOf and wholeOf, whose none or 0 for an
 * unreadable value decides whether a "-", an empty text or a zero count is shown. Painted widgets
 * pick their colours at each paint, while labels and icons keep the colour last set and get it
 * again through applyColours().
 */
#include "student_profile/student_profile_sections.h"
#include "student_profile/student_profile_sheet.h"

#include "core/icons.h"
#include "core/number_text.h"
#include "widgets/fill_bar.h"
#include "widgets/attachment_actions.h"
#include "widgets/elided_label.h"
#include "widgets/network_image.h"
#include "widgets/sheet_parts.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qb {

namespace {

constexpr int kInfoLabelWidth = 112;
constexpr int kAvatarRadius = 26;
constexpr int kRingEdge = 78;
constexpr int kRingStroke = 8;
// Has to hold the tallest bar of monthBarHeight, 24 + 0.72 * 100 = 96, and leaves 30 for the
// figure above it and the month label below.
constexpr int kMonthRowHeight = 126;
constexpr int kMonthBarWidth = 18;
// Fixed, so that the marks beside it line up from one subject line to the next even where the
// percentage is empty.
constexpr int kSubjectPercentWidth = 38;
constexpr int kReportBarHeight = 6;

QString whole(double value)
{
    return fixedDecimals(value, 0);
}

QString percentText(double value)
{
    return whole(value) + QStringLiteral("%");
}

// Plain text format keeps markup in a backend value from being interpreted: a name such as
// "<b>A</b>" is shown letter by letter. The parent owns the label.
QLabel *textLabel(const QString &objectName, const QString &text, const TextStyle &style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setFont(style.font());
    label->setTextFormat(Qt::PlainText);
    return label;
}

// pick() resolves the colour for the moment of the call, so the label does not follow a theme
// change until this is called again.
void colourLabel(QLabel *label, PaletteColor colour)
{
    setTextColor(label, colour.pick());
}

// The date part of a day text: everything before its first space.
QString dayPart(const QString &value)
{
    // "2024-05-01 10:30:00" gives "2024-05-01". A text without a space comes back whole, including
    // one that joins date and time with a "T".
    const qsizetype space = value.indexOf(QLatin1Char(' '));
    return space < 0 ? value : value.left(space);
}

// The circle of the attendance summary: a grey track, a green arc filled to the share, and the
// rounded percentage (or "-") in its centre.
class AttendanceRing : public QWidget
{
public:
    AttendanceRing(std::optional<double> percent, QWidget *parent) : QWidget(parent), m_percent(percent)
    {
        setObjectName(QStringLiteral("attendanceRing"));
        setFixedSize(kRingEdge, kRingEdge);
        // Both results are also stored as dynamic properties, which makes them readable through
        // QObject although the class is local to this file. They are set once, as m_percent does
        // not change after construction.
        setProperty("fill", fill());
        setProperty("centreText", centreText());
    }

    // Only the arc is clamped, the centre text is not: 104 fills the ring completely and still
    // reads "104%". A missing percentage gives an empty arc, the same as 0, and the "-" tells the
    // two apart.
    double fill() const { return m_percent ? std::clamp(*m_percent / 100.0, 0.0, 1.0) : 0.0; }
    QString centreText() const { return m_percent ? percentText(*m_percent) : QStringLiteral("-"); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A pen is centred on the outline it draws, so half its width would fall outside the
        // widget. Moving each side in by 4 turns the 78 square into a circle of diameter 70 whose
        // stroke just reaches the edge.
        const qreal half = kRingStroke / 2.0;
        const QRectF r = QRectF(rect()).adjusted(half, half, -half, -half);
        p.setPen(QPen(kTrack.pick(), kRingStroke, Qt::SolidLine, Qt::FlatCap));
        p.drawEllipse(r);
        const double f = fill();
        if (f > 0) {
            p.setPen(QPen(kGreen.pick(), kRingStroke, Qt::SolidLine, Qt::FlatCap));
            // Qt counts arc angles in sixteenths of a degree, from three o'clock and
            // counterclockwise. 90 * 16 therefore starts at the top and the negative span runs
            // clockwise: a share of 0.25 gives -1440, a quarter turn.
            p.drawArc(r, 90 * 16, -int(std::lround(f * 360 * 16)));
        }
        p.setPen(Palette::primaryText.pick());
        p.setFont(Type::bodyStrong.font());
        p.drawText(rect(), Qt::AlignCenter, centreText());
    }

private:
    std::optional<double> m_percent;
};

// The round photo or initial of the header.
class Avatar : public QWidget
{
public:
    Avatar(const QString &url, const QString &initial, QWidget *parent) : QWidget(parent), m_url(url), m_initial(initial)
    {
        setObjectName(QStringLiteral("profileAvatar"));
        setFixedSize(2 * kAvatarRadius, 2 * kAvatarRadius);
        if (!m_url.isEmpty()) {
            auto &cache = NetworkImageCache::instance();
            // Connected before load(), so that a signal sent during that call would not be missed.
            // With this as the context object the connection ends when the avatar is destroyed.
            connect(&cache, &NetworkImageCache::loaded, this, [this](const QUrl &loaded) {
                // The cache is shared, so its signal also reports pictures requested elsewhere;
                // only the avatar's own address triggers a repaint.
                if (loaded == QUrl(m_url))
                    update();
            });
            cache.load(QUrl(m_url));
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath circle;
        circle.addEllipse(QRectF(rect()));
        p.fillPath(circle, Palette::iconSquare.pick());
        if (!m_url.isEmpty()) {
            // Looked up at each paint instead of being stored. Until the picture is in the cache,
            // or if it never arrives, painting goes on to the initial below.
            if (const auto image = NetworkImageCache::instance().cached(QUrl(m_url))) {
                p.setClipPath(circle);
                // Expanding scales the shorter side to fit and lets the longer one stick out: a
                // 200 x 100 photo becomes 104 x 52 in the 52 square. The x offset of (52 - 104) /
                // 2 = -26 centres it, and the circular clip cuts off the rest.
                const QImage scaled = image->scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
                p.drawImage(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
                return;
            }
        }
        p.setPen(kBlue.pick());
        p.setFont(Type::titleLarge.font());
        p.drawText(rect(), Qt::AlignCenter, m_initial);
    }

private:
    QString m_url;
    QString m_initial;
};

} // namespace

// ---- reads ------------------------------------------------------------------------------------

std::optional<double> numberOf(const Json *value)
{
    // Has to come first, because the lines below dereference value.
    if (json::isNone(value))
        return std::nullopt;
    if (value->is_number())
        return value->get<double>();
    bool ok = false;
    const double parsed = studentProfile::trimmed(json::text(value)).toDouble(&ok);
    if (!ok || !std::isfinite(parsed))
        return std::nullopt;
    return parsed;
}

qint64 wholeOf(const Json *value)
{
    if (json::isNone(value))
        return 0;
    // Integers are read directly and not through double, which would lose digits above 2^53.
    if (value->is_number_integer())
        return value->get<qint64>();
    if (value->is_number()) {
        const double d = value->get<double>();
        // A fractional number drops its decimals, 12.9 becoming 12 and -12.9 becoming -12. NaN and
        // infinity have no whole part and count as 0.
        return std::isfinite(d) ? qint64(std::trunc(d)) : 0;
    }
    bool ok = false;
    // Text has to be a whole number itself: " 12 " gives 12, but "12.5" does not parse and gives
    // 0, unlike the JSON number 12.5, which gives 12.
    const qint64 parsed = studentProfile::trimmed(json::text(value)).toLongLong(&ok);
    return ok ? parsed : 0;
}

QString attributeLabel(const QString &key)
{
    QString spaced = key;
    spaced.replace(QLatin1Char('_'), QLatin1Char(' '));
    // Doubled underscores produce empty pieces. They are kept, so the spacing survives the join,
    // but must be skipped below because they have no first letter to raise. The other letters stay
    // as they are: "bus_route_NO" becomes "Bus Route NO".
    QStringList pieces = spaced.split(QLatin1Char(' '));
    for (QString &piece : pieces) {
        if (!piece.isEmpty())
            piece[0] = piece[0].toUpper();
    }
    return pieces.join(QLatin1Char(' '));
}

QList<QPair<QString, QString>> infoRows(const Json &student)
{
    QList<QPair<QString, QString>> rows;
    // Leaves out a row whose value is empty, so the calls below need no check of their own. Their
    // order is the order on screen.
    const auto add = [&rows](const char *label, const QString &value) {
        if (!value.isEmpty())
            rows.append({QString::fromLatin1(label), value});
    };
    const Json parent = studentProfile::map(json::find(student, "parent"));
    const QString father = studentProfile::text(student, {"father_name"});
    const QString mother = studentProfile::text(student, {"mother_name"});
    const QString age = studentProfile::text(student, {"age"});

    // Appended directly and not through add, with "Student" as the fallback, so the list always
    // starts with a name row.
    rows.append({QStringLiteral("Student Name"), studentProfile::text(student, {"name"}, QStringLiteral("Student"))});
    add("Roll Number", studentProfile::text(student, {"roll_no", "roll_number"}));
    add("Father Name", father);
    add("Mother Name", mother);
    // The parent record's name stands in only when both father and mother are missing. The
    // parent's phone and email further down are shown in either case.
    if (father.isEmpty() && mother.isEmpty())
        add("Guardian Name", studentProfile::text(parent, {"name"}));
    add("Gender", studentProfile::text(student, {"gender"}));
    add("Address", studentProfile::text(student, {"address"}));
    add("Date of Birth", dayPart(studentProfile::text(student, {"date_of_birth"})));
    // The unit is added only to an age that exists; otherwise " years" alone would count as a
    // value and get past the empty check in add.
    add("Age", age.isEmpty() ? QString() : age + QStringLiteral(" years"));
    add("Admission No.", studentProfile::text(student, {"admission_number"}));
    add("National ID", studentProfile::text(student, {"national_id_number", "aadhaar_number"}));
    add("Name on ID", studentProfile::text(student, {"national_id_name"}));
    add("ID Status", studentProfile::text(student, {"national_id_validation_status"}));
    add("PEN Number", studentProfile::text(student, {"pen_number"}));
    add("Social Category", studentProfile::text(student, {"social_category"}));
    add("Parent Phone", studentProfile::text(parent, {"phone"}));
    add("Parent Email", studentProfile::text(parent, {"email"}));

    // Custom attributes in the order the backend sent them; here "null" is an ordinary value.
    const Json attributes = studentProfile::map(json::find(student, "custom_attributes"));
    // items() only refers to the object it walks, so attributes has to be a named local that
    // outlives the loop. A JSON null is skipped, whereas the text "null" gets a row.
    for (const auto &[key, value] : attributes.items()) {
        if (value.is_null())
            continue;
        const QString shown = studentProfile::trimmed(json::text(value));
        if (!shown.isEmpty())
            rows.append({attributeLabel(QString::fromStdString(key)), shown});
    }
    return rows;
}

std::optional<double> percentage(const Json &record, ReportType type)
{
    switch (type) {
    case ReportType::exam: {
        // A percentage sent with the exam wins over one computed from the marks, even if the two
        // differ.
        if (const auto given = numberOf(json::find(record, "percentage")))
            return given;
        const auto marks = numberOf(json::find(record, "marks"));
        const auto total = numberOf(json::find(record, "total_marks"));
        // Needs both numbers and a total above 0, which also rules out a division by zero. Marks
        // of 45 out of 60 give 45 * 100 / 60 = 75.
        if (marks && total && *total > 0)
            return *marks * 100.0 / *total;
        return std::nullopt;
    }
    case ReportType::classTest: {
        const auto marks = numberOf(json::find(record, "marks_obtained"));
        const auto total = numberOf(json::find(record, "max_marks"));
        if (marks && total && *total > 0)
            return *marks * 100.0 / *total;
        return std::nullopt;
    }
    case ReportType::onlineTest:
        // Online tests use the stored percentage only; score and total_questions are not used to
        // work one out, though marksText shows them.
        return numberOf(json::find(record, "percentage"));
    }
    // Reached only by a value outside the enum, since each case above returns.
    return std::nullopt;
}

QString marksText(const Json &record, ReportType type)
{
    switch (type) {
    case ReportType::exam: {
        const auto marks = numberOf(json::find(record, "marks"));
        const auto total = numberOf(json::find(record, "total_marks"));
        // Exam marks are read as numbers and shown without decimals, so "45.0" and "60" become
        // "45/60". The two test types below keep the backend's own text, decimals included.
        if (marks && total && *total > 0)
            return whole(*marks) + QLatin1Char('/') + whole(*total);
        return {};
    }
    case ReportType::classTest: {
        const QString marks = studentProfile::text(record, {"marks_obtained"});
        const QString total = studentProfile::text(record, {"max_marks"});
        return marks.isEmpty() || total.isEmpty() ? QString() : marks + QLatin1Char('/') + total;
    }
    case ReportType::onlineTest: {
        const QString score = studentProfile::text(record, {"score"});
        const QString total = studentProfile::text(record, {"total_questions"});
        return score.isEmpty() || total.isEmpty() ? QString() : score + QLatin1Char('/') + total;
    }
    }
    return {};
}

QString detailLine(const Json &record, ReportType type)
{
    QStringList parts;
    const auto add = [&parts](const QString &part) {
        if (!part.isEmpty())
            parts << part;
    };
    // Empty parts are dropped before joining, so a missing one leaves no double separator. With
    // all four the line reads like "Maths - 45/60 - Grade A - 2024-05-01"; with none it is empty
    // and ReportTile adds no label.
    add(studentProfile::text(record, {"subject"}));
    add(marksText(record, type));
    const QString grade = studentProfile::text(record, {"grade"});
    add(grade.isEmpty() ? QString() : QStringLiteral("Grade ") + grade);
    add(dayPart(studentProfile::text(record, {"published_at", "test_date", "submitted_at"})));
    return parts.join(QStringLiteral(" - "));
}

PaletteColor scoreColour(double value)
{
    // Checked from the top down, each limit belonging to the better colour: 75 is green, 74.9
    // amber, 40 amber and 39.9 red. A negative value is red as well.
    if (value >= 75)
        return kGreen;
    if (value >= 40)
        return kAmber;
    return kRed;
}

QString monthText(const Json &month)
{
    // The total decides, not the percentage: a month with no marked days shows "-" even if a
    // percentage was sent, while a marked month without a readable percentage shows "0%".
    if (wholeOf(json::find(month, "total")) == 0)
        return QStringLiteral("-");
    return percentText(numberOf(json::find(month, "percentage")).value_or(0));
}

double monthBarHeight(const Json &month)
{
    if (wholeOf(json::find(month, "total")) == 0)
        return 8;
    const double value = std::clamp(numberOf(json::find(month, "percentage")).value_or(0), 0.0, 100.0);
    // Maps 0 to 24, 50 to 60 and 100 to 96. The base of 24 keeps a marked month at 0% clearly
    // taller than the stub of 8 for an unmarked one. A larger factor would also need a larger
    // kMonthRowHeight.
    return 24 + 0.72 * value;
}

bool hasMarkedMonths(const Json &attendance)
{
    for (const Json &month : studentProfile::list(json::find(attendance, "monthly"))) {
        if (wholeOf(json::find(month, "total")) != 0)
            return true;
    }
    return false;
}

// ---- Panel --------------------------------------------------------------------------------------

Panel::Panel(const QString &objectName, const QString &title, const QString &featherIcon, QWidget *parent)
    : ResultPanel(parent), m_title(title), m_icon(featherIcon)
{
    setObjectName(objectName);
    setRadius(Corner::card);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(14, 12, 14, 14);
    outer->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    m_iconLabel = new QLabel(this);
    m_iconLabel->setObjectName(QStringLiteral("panelIcon"));
    head->addWidget(m_iconLabel);
    head->addWidget(addText(QStringLiteral("panelTitle"), title, Type::bodyStrong, Palette::primaryText), 1);
    outer->addLayout(head);
    // Sections add their content to this inner layout through body(), so it always stays below the
    // header row and has its own spacing.
    m_body = new QVBoxLayout;
    m_body->setSpacing(8);
    outer->addLayout(m_body);
    // Named with its class because a virtual call in a constructor would not reach an override in
    // a derived class anyway. It runs last, once the icon label exists.
    Panel::applyColours();
}

void Panel::applyColours()
{
    ResultPanel::applyColours();
    // The label is null until the constructor creates it, so an earlier call colours the rest and
    // leaves the icon out. The pixmap has its colour baked in and must be drawn anew for each
    // theme.
    if (m_iconLabel)
        m_iconLabel->setPixmap(icons::pixmapByName(m_icon, kBlue.pick(), 18));
}

// ---- Header -------------------------------------------------------------------------------------

Header::Header(const Json &student, std::function<void()> onClose, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("profileHeader"));
    const QString name = studentProfile::text(student, {"name"}, QStringLiteral("Student"));
    const QString photo = studentProfile::text(student, {"profile_photo_url", "photo_url", "avatar_url"});
    // Resolved once and used both for the avatar and for photoUrl(); an empty address makes the
    // avatar draw the initial and request nothing.
    m_photoUrl = photo.isEmpty() ? QString() : AttachmentActions::resolveUrl(photo);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 4, 8, 4);
    row->setSpacing(12);
    row->addWidget(new Avatar(m_photoUrl, name.left(1).toUpper(), this), 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_name = new ElidedLabel(name, this);
    m_name->setObjectName(QStringLiteral("profileName"));
    m_name->setFont(Type::sheetTitle.font());
    m_name->setMaxLines(2);
    texts->addWidget(m_name);

    QStringList parts;
    const QString className = studentProfile::text(student, {"class_name"});
    const QString section = studentProfile::text(student, {"section"});
    if (!className.isEmpty())
        parts << className;
    if (!section.isEmpty())
        parts << QStringLiteral("Section ") + section;
    m_class = new ElidedLabel(parts.join(QStringLiteral(" - ")), this);
    m_class->setObjectName(QStringLiteral("profileClassLine"));
    m_class->setFont(Type::small.font());
    // Hidden when neither class nor section is known, so it takes no space below the name.
    // classLine() relies on this flag.
    m_class->setVisible(!parts.isEmpty());
    texts->addWidget(m_class);
    texts->addStretch();
    row->addLayout(texts, 1);

    // The profile says what closing it does (its sheet, or the page it stands on).
    m_close = makeSheetCloseButton(this, QStringLiteral("profileCloseButton"), SheetClose::byCaller);
    // The callback is moved into the connection and lives as long as the header. Calling an empty
    // std::function throws, so a header made without a callback simply ignores the click.
    connect(m_close, &QToolButton::clicked, this, [onClose = std::move(onClose)] {
        if (onClose)
            onClose();
    });
    row->addWidget(m_close, 0, Qt::AlignTop);
    // applyColours() uses the name, class line and close button without a null check, so it has to
    // wait until all three exist.
    applyColours();
}

QString Header::name() const
{
    return m_name->text();
}

QString Header::classLine() const
{
    // isHidden() reports an explicit hide only. isVisible() would also be false while the header
    // or its window is not shown yet, and the line would wrongly read as empty.
    return m_class->isHidden() ? QString() : m_class->text();
}

void Header::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The colours and the icon set on the children are fixed values, so they have to be picked
    // again here to follow a theme change.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        applyColours();
}

void Header::applyColours()
{
    m_name->setColor(Palette::primaryText.pick());
    m_class->setColor(Palette::secondaryText.pick());
    m_close->setIcon(QIcon(icons::pixmapByName(QStringLiteral("x"), Palette::secondaryText.pick(), 20)));
}

// ---- InfoSection ------------------------------------------------------------------------------------

InfoRow::InfoRow(const QString &label, const QString &value, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("infoRow"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_label = textLabel(QStringLiteral("infoRowLabel"), label, Type::caption, this);
    // The same width in each row makes the values start at one common edge; longer labels wrap
    // instead of pushing the value aside.
    m_label->setFixedWidth(kInfoLabelWidth);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_value = textLabel(QStringLiteral("infoRowValue"), value, Type::body, this);
    m_value->setWordWrap(true);
    m_value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Lets the user mark and copy a value such as a phone or admission number.
    m_value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(m_label, 0, Qt::AlignTop);
    row->addWidget(m_value, 1);
    applyColours();
}

QString InfoRow::label() const
{
    return m_label->text();
}

QString InfoRow::value() const
{
    return m_value->text();
}

void InfoRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::StyleChange)
        applyColours();
}

void InfoRow::applyColours()
{
    colourLabel(m_label, Palette::secondaryText);
    colourLabel(m_value, Palette::primaryText);
}

InfoSection::InfoSection(const Json &student, QWidget *parent)
    : Panel(QStringLiteral("infoSection"), QStringLiteral("Student Info"), QStringLiteral("user"), parent)
{
    // Each row is a child of the section and is deleted with it. Order and omissions come entirely
    // from infoRows.
    for (const auto &[label, value] : infoRows(student))
        body()->addWidget(new InfoRow(label, value, this));
}

// ---- AttendanceSection ---------------------------------------------------------------------------

StatPill::StatPill(const QString &label, const QString &value, QWidget *parent)
    : QWidget(parent), m_text(label + QLatin1Char(' ') + value)
{
    setObjectName(QStringLiteral("statPill"));
    // Set on the widget itself so that sizeHint() measures with the font paintEvent() draws with;
    // the fixed size policy then makes that hint the exact size.
    setFont(Type::caption.font());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize StatPill::sizeHint() const
{
    const QFontMetrics fm(font());
    // Adds 12 on the left and right and 6 above and below the text. The side padding keeps the
    // text out of the rounded ends.
    return {fm.horizontalAdvance(m_text) + 24, fm.height() + 12};
}

void StatPill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(Palette::iconSquare.pick().rgba()));
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.setPen(kBlue.pick());
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

MonthBar::MonthBar(const Json &month, QWidget *parent)
    : QWidget(parent), m_text(monthText(month)), m_label(studentProfile::text(month, {"label"})), m_height(monthBarHeight(month)),
      m_marked(wholeOf(json::find(month, "total")) != 0)
{
    setObjectName(QStringLiteral("monthBar"));
    setMinimumWidth(kMonthBarWidth);
    // Lets the months of a row share its width and fill its height; the bar keeps its own fixed
    // width inside.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QRectF MonthBar::barRect() const
{
    const QFontMetrics label(Type::tileCaption.font());
    // Measures with the same font paintEvent() uses for the month label, so the bar ends 2 above
    // it. Changing the font in one place only would make them overlap or drift apart.
    const double bottom = height() - label.height() - 2;
    // Centred across and grown upward from the bottom: in a widget 40 wide the bar starts at (40 -
    // 18) / 2 = 11.
    return {(width() - kMonthBarWidth) / 2.0, bottom - m_height, double(kMonthBarWidth), m_height};
}

QColor MonthBar::barColour() const
{
    return m_marked ? kBlue.pick() : kTrack.pick();
}

void MonthBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = barRect();
    p.setPen(Qt::NoPen);
    p.setBrush(barColour());
    p.drawRoundedRect(bar, kMonthBarWidth / 2.0, kMonthBarWidth / 2.0);

    // The figure sits on the bar; at the tallest bar it keeps to the top of the row.
    const QFont percentFont = Type::badge.font();
    const QFontMetrics pm(percentFont);
    p.setFont(percentFont);
    p.setPen(Palette::primaryText.pick());
    // The figure's box ends 1 above the bar. Without the lower limit of 0 a tall bar would push it
    // out of the widget, where it would be cut off.
    p.drawText(QRectF(0, std::max(0.0, bar.top() - pm.height() - 1), width(), pm.height()), Qt::AlignCenter, m_text);

    const QFont labelFont = Type::tileCaption.font();
    const QFontMetrics lm(labelFont);
    p.setFont(labelFont);
    p.setPen(Palette::secondaryText.pick());
    p.drawText(QRectF(0, height() - lm.height(), width(), lm.height()), Qt::AlignCenter,
               lm.elidedText(m_label, Qt::ElideRight, width()));
}

AttendanceSection::AttendanceSection(const Json &attendance, QWidget *parent)
    : Panel(QStringLiteral("attendanceSection"), QStringLiteral("Attendance"), QStringLiteral("calendar"), parent)
{
    const Json summary = studentProfile::map(json::find(attendance, "summary"));
    auto *top = new QHBoxLayout;
    top->setSpacing(14);
    // Takes the optional as it is, so an unreadable percentage shows as "-" and not as 0%. The
    // counts beside it go through wholeOf and fall back to 0.
    top->addWidget(new AttendanceRing(numberOf(json::find(summary, "percentage")), this), 0, Qt::AlignTop);
    auto *pills = new QGridLayout;
    pills->setHorizontalSpacing(8);
    pills->setVerticalSpacing(8);
    const std::pair<const char *, const char *> counts[] = {
        {"Present", "present"}, {"Absent", "absent"}, {"Half Day", "half_day"}, {"Leave", "leave"}, {"Total", "total"}};
    int i = 0;
    for (const auto &[label, key] : counts) {
        // Three pills to a row: Present, Absent and Half Day (0 to 2) fill row 0, and Leave (3)
        // and Total (4) take columns 0 and 1 of row 1.
        pills->addWidget(new StatPill(QString::fromLatin1(label), QString::number(wholeOf(json::find(summary, key))), this),
                         i / 3, i % 3, Qt::AlignLeft);
        ++i;
    }
    // Column 3 holds no pill and takes all the spare width, which keeps the pills packed to the
    // left.
    pills->setColumnStretch(3, 1);
    auto *pillBox = new QVBoxLayout;
    pillBox->addLayout(pills);
    pillBox->addStretch();
    top->addLayout(pillBox, 1);
    body()->addLayout(top);

    // The ring and counts are already in place and stay; only the month bars give way to the text.
    if (!hasMarkedMonths(attendance)) {
        auto *none = addText(QStringLiteral("attendanceEmpty"), QStringLiteral("No attendance has been marked yet."), Type::small,
                             Palette::secondaryText);
        body()->addWidget(none);
        return;
    }
    auto *months = new QWidget(this);
    months->setObjectName(QStringLiteral("monthBars"));
    months->setFixedHeight(kMonthRowHeight);
    auto *row = new QHBoxLayout(months);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // Once one month is marked, all months of the list get a bar. The unmarked ones stay as grey
    // stubs, so the sequence has no gaps.
    for (const Json &month : studentProfile::list(json::find(attendance, "monthly")))
        row->addWidget(new MonthBar(month, months), 1);
    body()->addWidget(months);
}

// ---- ReportsSection ---------------------------------------------------------------------------------

ReportTile::ReportTile(const Json &record, ReportType type, QWidget *parent)
    : ResultPanel(parent), m_percentage(percentage(record, type))
{
    setObjectName(QStringLiteral("reportTile"));
    setGround(Palette::fieldFill);
    setBorder(std::nullopt);
    setRadius(Corner::field);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(4);

    auto *top = new QHBoxLayout;
    top->addWidget(addText(QStringLiteral("reportTitle"), studentProfile::text(record, {"title"}, QStringLiteral("Report")), Type::bodyStrong,
                           Palette::primaryText),
                   1);
    // Without a percentage the tile has neither figure nor bar, which differs from 0, where both
    // appear.
    if (m_percentage) {
        auto *value = addText(QStringLiteral("reportPercentage"), percentText(*m_percentage), Type::bodyStrong, kGreen);
        top->addWidget(value, 0, Qt::AlignRight);
    }
    column->addLayout(top);

    const QString detail = detailLine(record, type);
    if (!detail.isEmpty())
        column->addWidget(addText(QStringLiteral("reportDetail"), detail, Type::small, Palette::secondaryText, 2));

    if (m_percentage) {
        // The score decides the bar's colour only; the figure above is green at any value. Picked
        // here once and kept, so barColour() returns exactly what the bar was given.
        m_barColour = scoreColour(*m_percentage).pick();
        // FillBar is given a share, not a percentage: 75 is passed as 0.75.
        auto *bar = new FillBar(*m_percentage / 100.0, *m_barColour, kTrack.pick(), kReportBarHeight, this);
        bar->setObjectName(QStringLiteral("reportBar"));
        column->addWidget(bar);
    }

    // Only exams go on to list their subjects; the tile of either test type is complete here.
    if (type != ReportType::exam)
        return;
    for (const Json &subject : studentProfile::list(json::find(record, "results"))) {
        auto *line = new QHBoxLayout;
        line->setSpacing(8);
        line->addWidget(addText(QStringLiteral("reportSubject"), studentProfile::text(subject, {"subject"}, QStringLiteral("Subject")), Type::small,
                                Palette::primaryText),
                        1);
        const auto marks = numberOf(json::find(subject, "marks"));
        const auto total = numberOf(json::find(subject, "total_marks"));
        // Needs both numbers but no positive total, so 12 of 0 shows as "12/0" while its
        // percentage stays empty. If either number is missing, "-" is shown.
        const QString shown = marks && total ? whole(*marks) + QLatin1Char('/') + whole(*total) : QStringLiteral("-");
        line->addWidget(addText(QStringLiteral("reportSubjectMarks"), shown, Type::smallStrong, Palette::primaryText));
        auto *percent = addText(QStringLiteral("reportSubjectPercentage"),
                                marks && total && *total > 0 ? percentText(*marks * 100.0 / *total) : QString(), Type::smallStrong,
                                kGreen);
        percent->setFixedWidth(kSubjectPercentWidth);
        percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(percent);
        column->addLayout(line);
    }
}

ReportsSection::ReportsSection(const QString &objectName, const QString &title, const QString &featherIcon,
                               const qb::JsonList &records, ReportType type, QWidget *parent)
    : Panel(objectName, title, featherIcon, parent)
{
    // The panel stays with its title, so the reader sees that the kind of report exists but holds
    // nothing.
    if (records.empty()) {
        body()->addWidget(addText(QStringLiteral("reportsEmpty"), QStringLiteral("No records yet."), Type::small, Palette::secondaryText));
        return;
    }
    for (const Json &record : records)
        body()->addWidget(new ReportTile(record, type, this));
}

// ---- EmptyPanel -------------------------------------------------------------------------------------

EmptyPanel::EmptyPanel(QWidget *parent)
    : Panel(QStringLiteral("profileUnavailable"), QStringLiteral("Profile report unavailable"), QStringLiteral("info"), parent)
{
    // Takes no record and makes no read, so it can be shown when there is no profile data at all.
    body()->addWidget(addText(QStringLiteral("profileUnavailableText"), QStringLiteral("Please refresh and try again."), Type::small,
                              Palette::secondaryText));
}

} // namespace qb
