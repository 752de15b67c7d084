/*
 * Builds the tiles, cards and buttons of the results screens from JSON records and ready strings.
 * Each constructor lays out its labels once, mostly through the base panel's addText, and keeps
 * pointers to them, so the text getters read back what is on display and no second copy can drift
 * from it. Taps leave through the std::function objects handed in, which are tested before they
 * are called. Colours and drawn icons depend on the theme, so classes that own such parts override
 * applyColours, set their own parts there and then pass the call to ResultPanel.
 */
#include "screens/academics/results_tiles.h"

#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/icons.h"
#include "core/number_text.h"
#include "screens/academics/results_records.h"
#include "widgets/action_card_view.h"
#include "widgets/elided_label.h"
#include "widgets/icon_tile.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qb {

namespace {

// Scores in green, icons and the average card in blue; preview rows by their state.
constexpr PaletteColor kScore{0xFF10B981, 0xFF10B981};
constexpr PaletteColor kIcon{Palette::brand.light, 0xFF60A5FA};
constexpr PaletteColor kAverageGround = Palette::brand;
// Both values are equal, so a matched row keeps the same green in either theme; the red for
// unmatched rows works the same way.
constexpr PaletteColor kMatched{0xFF059669, 0xFF059669};
constexpr PaletteColor kUnmatched{0xFFDC2626, 0xFFDC2626};
constexpr int kRingEdge = 58;
constexpr int kRingStroke = 8;

// Marks are shown with no decimals, in the total line as well as in the subject lines, so a
// fraction is not visible on the card.
QString wholeText(double value)
{
    return fixedDecimals(value, 0);
}

// The fallback replaces only a value that json::isNone reports as missing. A text that is present
// is used as it stands, even if it is empty.
QString textOf(const Json &record, const char *key, const QString &fallback)
{
    const Json *value = json::find(record, key);
    return json::isNone(value) ? fallback : json::text(value);
}

// The class average's ring: a faint white track and a white arc filled to the average.
class AverageRing : public QWidget
{
public:
    // The fill is a fraction from 0 to 1 that the caller has already limited; paintEvent uses it
    // unchecked. It is fixed for the life of the widget, so a new average needs a new ring.
    AverageRing(double fill, QWidget *parent)
        : QWidget(parent)
        , m_fill(fill)
    {
        setObjectName(QStringLiteral("classAverageRing"));
        setFixedSize(kRingEdge, kRingEdge);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A pen is centred on its path, so the circle is inset by half the stroke or its outer
        // half would be clipped. With an edge of 58 and a stroke of 8 the path runs from 4 to 54,
        // and the painted ring just reaches the widget's border.
        const QRectF r = QRectF(rect()).adjusted(kRingStroke / 2.0, kRingStroke / 2.0, -kRingStroke / 2.0, -kRingStroke / 2.0);
        QColor track = Palette::onFill.pick();
        // The track is the arc's own colour at a quarter of its opacity, so the filled part stands
        // out against it on the same ground.
        track.setAlphaF(0.25);
        p.setPen(QPen(track, kRingStroke, Qt::SolidLine, Qt::FlatCap));
        p.drawEllipse(r);
        // An arc of zero length is skipped because its round caps could still leave a dot at the
        // top, which would look like a small score.
        if (m_fill > 0) {
            p.setPen(QPen(Palette::onFill.pick(), kRingStroke, Qt::SolidLine, Qt::RoundCap));
            // Qt counts arc angles in sixteenths of a degree, from three o'clock and
            // anticlockwise. 90 * 16 therefore starts at the top, and the negative span runs
            // clockwise. A fill of 0.75 gives -4320, which is 270 degrees, and ends at nine
            // o'clock.
            p.drawArc(r, 90 * 16, -int(std::lround(m_fill * 360 * 16)));
        }
    }

private:
    double m_fill;
};

// A small round bullet before each line of a guide section.
class Bullet : public QWidget
{
public:
    explicit Bullet(QWidget *parent)
        : QWidget(parent)
    {
        // GuideSection uses the same 6 pixels when it centres the bullet on a line of text, so the
        // two numbers must change together.
        setFixedSize(6, 6);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The colour is picked at each paint, so a repaint after a theme change is enough and the
        // bullet needs no part in applyColours.
        p.setBrush(kIcon.pick());
        p.drawEllipse(rect());
    }
};

// Returns a layout with no parent and no margins. The caller must add it to another layout, which
// then takes ownership; the spacing around it comes from that outer layout alone.
QVBoxLayout *column(int spacing = 2)
{
    auto *c = new QVBoxLayout;
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(spacing);
    return c;
}

} // namespace

// ---- StaffBreadcrumb ----------------------------------------------------------------------------

StaffBreadcrumb::StaffBreadcrumb(const QString &title, const QString &subtitle, std::function<void()> back, QWidget *parent)
    : ResultPanel(parent)
{
    setObjectName(QStringLiteral("staffBreadcrumb"));
    // Without a border and with square corners the breadcrumb reads as a flat strip and not as one
    // more card.
    setBorder(std::nullopt);
    setRadius(0);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 16, 6);
    row->setSpacing(8);
    auto *backButton = new QToolButton(this);
    backButton->setObjectName(QStringLiteral("staffBreadcrumbBack"));
    backButton->setToolTip(QStringLiteral("Back"));
    backButton->setAutoRaise(true);
    backButton->setIconSize(QSize(20, 20));
    backButton->setCursor(Qt::PointingHandCursor);
    // The action is moved into the closure, so the button's connection owns it. The test matters
    // because calling an empty std::function throws.
    connect(backButton, &QToolButton::clicked, this, [back = std::move(back)] {
        if (back)
            back();
    });
    // This must be set before applyColours runs below, since that method uses m_back without a
    // null check.
    m_back = backButton;
    row->addWidget(backButton);
    auto *texts = column();
    m_title = addText(QStringLiteral("staffBreadcrumbTitle"), title, Type::rowTitle, Palette::primaryText);
    m_subtitle = addText(QStringLiteral("staffBreadcrumbSubtitle"), subtitle, Type::small, Palette::secondaryText);
    // An empty subtitle is hidden and not just left blank, so it takes no height and the title
    // stands centred beside the arrow.
    m_subtitle->setVisible(!subtitle.isEmpty());
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    // A virtual call made while the base constructor runs cannot reach this class's override, so
    // the arrow gets its first icon from this explicit call.
    applyColours();
}

void StaffBreadcrumb::applyColours()
{
    // The colour is drawn into the pixmap itself, so a theme change needs a new pixmap and not
    // just a repaint.
    m_back->setIcon(QIcon(icons::pixmapByName(QStringLiteral("arrow-left"), Palette::primaryText.pick(), 20)));
    ResultPanel::applyColours();
}

QString StaffBreadcrumb::title() const
{
    return m_title->text();
}

QString StaffBreadcrumb::subtitle() const
{
    return m_subtitle->text();
}

bool StaffBreadcrumb::subtitleShown() const
{
    // isHidden tells whether the label itself was hidden. isVisible would also be false whenever a
    // parent is not yet on screen, and so would give the wrong answer before the window is shown.
    return !m_subtitle->isHidden();
}

// ---- ClassAverageCard ---------------------------------------------------------------------------

ClassAverageCard::ClassAverageCard(double average, int students, QWidget *parent)
    : ResultPanel(parent)
    , m_average(average)
{
    setObjectName(QStringLiteral("classAverageCard"));
    setGround(kAverageGround);
    setBorder(std::nullopt);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(18, 16, 18, 16);
    row->setSpacing(16);
    auto *texts = column(4);
    texts->addWidget(addText(QStringLiteral("classAverageLabel"), QStringLiteral("Class Average Score"), Type::bodyMedium, Palette::onFill));
    // The text shows the average as given, while the ring is limited to a full turn. An average of
    // 104 would read as 104 percent beside a ring that is just full.
    m_averageLabel = addText(QStringLiteral("classAverageValue"), percentOneDecimal(average), Type::headline, Palette::onFill);
    texts->addWidget(m_averageLabel);
    m_students = addText(QStringLiteral("classAverageStudents"), QString::number(students) + QStringLiteral(" students"), Type::small,
                         Palette::onFill);
    texts->addWidget(m_students);
    row->addLayout(texts, 1);
    // ringFill reads m_average, which the initialiser list has already set, so calling it from the
    // constructor gives the right value.
    row->addWidget(new AverageRing(ringFill(), this), 0, Qt::AlignVCenter);
}

QString ClassAverageCard::averageText() const
{
    return m_averageLabel->text();
}

QString ClassAverageCard::studentsText() const
{
    return m_students->text();
}

double ClassAverageCard::ringFill() const
{
    // 82.5 becomes 0.825, values above 100 give 1 and negative ones give 0. A NaN would pass
    // through std::clamp unchanged and reach the rounding in the ring's paintEvent, so anything
    // that is not finite counts as an empty ring.
    return std::isfinite(m_average) ? std::clamp(m_average / 100.0, 0.0, 1.0) : 0.0;
}

// ---- ResultNavTile ------------------------------------------------------------------------------

ResultNavTile::ResultNavTile(const QString &title, const QString &subtitle, const QString &value, const QString &featherIcon,
                             std::function<void()> tap, QWidget *parent)
    : ResultPanel(parent)
    , m_icon(featherIcon)
    , m_tap(std::move(tap))
{
    setObjectName(QStringLiteral("resultNavTile"));
    setCursor(Qt::PointingHandCursor);
    // Strong focus lets the tile be reached with Tab as well as by a click; without it
    // keyPressEvent would not receive the keys that activate the tile.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(title);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 12, 12);
    row->setSpacing(12);
    row->addWidget(new IconTile(featherIcon, 40, Corner::field, 20, Palette::iconSquare, kIcon, this));
    auto *texts = column();
    m_title = addText(QStringLiteral("resultNavTitle"), title, Type::rowTitle, Palette::primaryText);
    m_subtitle = addText(QStringLiteral("resultNavSubtitle"), subtitle, Type::small, Palette::secondaryText);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    m_value = addText(QStringLiteral("resultNavValue"), value, Type::bodyStrong, kScore);
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_value->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // The value column is exactly as wide as its text, plus two pixels to spare for rounding, so
    // the score stays whole and a long title gives up the room instead. The width is measured
    // once, from the font and text at construction.
    m_value->setFixedWidth(QFontMetrics(m_value->font()).horizontalAdvance(value) + 2);
    row->addWidget(m_value);
    auto *chevron = new IconTile(QStringLiteral("chevron-right"), 20, 0, 18, Palette::card, Palette::secondaryText, this);
    chevron->setObjectName(QStringLiteral("resultNavChevron"));
    row->addWidget(chevron);
}

QString ResultNavTile::title() const
{
    return m_title->text();
}

QString ResultNavTile::subtitle() const
{
    return m_subtitle->text();
}

QString ResultNavTile::value() const
{
    return m_value->text();
}

void ResultNavTile::mouseReleaseEvent(QMouseEvent *event)
{
    // The tap fires on release and only if the pointer is still inside the tile, so a user can
    // call off a press by dragging away before letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_tap)
        m_tap();
}

void ResultNavTile::keyPressEvent(QKeyEvent *event)
{
    // Return is the main key and Enter the one on the keypad; Qt reports them as different keys,
    // so both are listed. With no action set, even these keys go on to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && m_tap) {
        m_tap();
        return;
    }
    ResultPanel::keyPressEvent(event);
}

ClassResultTile::ClassResultTile(const QString &classLabel, const QString &subtitle, double average, std::function<void()> tap,
                                 QWidget *parent)
    : ResultNavTile(classLabel, subtitle, percentOneDecimal(average), QStringLiteral("users"), std::move(tap), parent)
{
    // This replaces the name the base constructor set, so lookups and style rules by object name
    // must use classResultTile here and not resultNavTile.
    setObjectName(QStringLiteral("classResultTile"));
}

StudentResultTile::StudentResultTile(const QString &studentName, const QString &subtitle, double average, std::function<void()> tap,
                                     QWidget *parent)
    : ResultNavTile(studentName, subtitle, percentOneDecimal(average), QStringLiteral("user"), std::move(tap), parent)
{
    setObjectName(QStringLiteral("studentResultTile"));
}

// The caller must put the returned row into a layout, because it is created without a parent. The
// address is not tested here; the summary card asks for these buttons only when the record has
// one.
FileButtons makeFileButtons(QWidget *parent, const Json &record, const QString &namePrefix, FileAction open, FileAction download)
{
    const QString url = json::text(json::find(record, "file_url"));
    const Json *nameValue = json::find(record, "file_name");
    // An absent name is passed on as nullopt and not as an empty text, so the action can tell "no
    // name given" from a name that is present.
    const std::optional<QString> fileName = json::isNone(nameValue) ? std::nullopt : std::optional<QString>(json::text(nameValue));
    FileButtons buttons{new QHBoxLayout, nullptr, nullptr};
    buttons.row->setSpacing(10);
    buttons.open = new QPushButton(QIcon(icons::pixmapByName(QStringLiteral("external-link"), kIcon.pick(), 16)), QStringLiteral("Open"), parent);
    buttons.open->setObjectName(namePrefix + QStringLiteral("Open"));
    buttons.download = new QPushButton(QIcon(icons::pixmapByName(QStringLiteral("download"), kIcon.pick(), 16)), QStringLiteral("Download"), parent);
    buttons.download->setObjectName(namePrefix + QStringLiteral("Download"));
    for (QPushButton *b : {buttons.open, buttons.download}) {
        setStyleProperty(b, "variant", QStringLiteral("outlined"));
        b->setCursor(Qt::PointingHandCursor);
        // Equal stretch gives both buttons half of the row, whatever the length of their captions.
        buttons.row->addWidget(b, 1);
    }
    // The address and the name are copied into the closure, so the record may go away while the
    // buttons remain. With parent as the context object, the connection ends when the parent is
    // destroyed.
    QObject::connect(buttons.open, &QPushButton::clicked, parent, [open = std::move(open), url, fileName] {
        if (open)
            open(url, fileName);
    });
    QObject::connect(buttons.download, &QPushButton::clicked, parent, [download = std::move(download), url, fileName] {
        if (download)
            download(url, fileName);
    });
    return buttons;
}

// ---- ExamResultSummaryCard ----------------------------------------------------------------------

ExamResultSummaryCard::ExamResultSummaryCard(const Json &record, double percentage, std::function<QString(double)> gradeRule,
                                             FileAction open, FileAction download, QWidget *parent)
    : ResultPanel(parent)
{
    setObjectName(QStringLiteral("examResultSummaryCard"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(6);

    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    m_title = addText(QStringLiteral("summaryCardTitle"), textOf(record, "title", QStringLiteral("Exam Result")), Type::cardTitle,
                      Palette::primaryText);
    m_percentage = addText(QStringLiteral("summaryCardPercentage"), percentOneDecimal(percentage), Type::cardTitle, kScore);
    // As in the nav tile, the percentage gets the width of its own text, and the title, with
    // stretch 1, takes what is left.
    m_percentage->setFixedWidth(QFontMetrics(m_percentage->font()).horizontalAdvance(m_percentage->text()) + 2);
    m_percentage->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    top->addWidget(m_title, 1);
    top->addWidget(m_percentage);
    m_menu = new QToolButton(this);
    m_menu->setObjectName(QStringLiteral("summaryCardMenu"));
    m_menu->setToolTip(QStringLiteral("Actions"));
    m_menu->setAutoRaise(true);
    m_menu->setIconSize(QSize(18, 18));
    m_menu->setCursor(Qt::PointingHandCursor);
    // The button is built hidden and takes no room until setActions is called, so a card shown
    // without actions looks complete.
    m_menu->setVisible(false);
    connect(m_menu, &QToolButton::clicked, this, &ExamResultSummaryCard::openMenu);
    top->addWidget(m_menu);
    layout->addLayout(top);

    const auto [marks, total] = results::markSums(record);
    // The grade follows from the percentage passed in, not from the two sums beside it, so the
    // caller has to keep them consistent. Without a rule the grade is empty. Marks of 450 out of
    // 500 with the grade A give "450/500 - A".
    const QString grade = gradeRule ? gradeRule(percentage) : QString();
    m_summary = addText(QStringLiteral("summaryCardMarks"), wholeText(marks) + QStringLiteral("/") + wholeText(total) + QStringLiteral(" - ") + grade,
                        Type::smallStrong, Palette::secondaryText);
    layout->addWidget(m_summary);

    const qb::JsonList rows = results::subjectRows(record);
    // The divider separates the totals from the subject lines, so a record with no subjects gets
    // none and the card ends without a stray rule.
    if (!rows.empty()) {
        auto *divider = new QFrame(this);
        divider->setFrameShape(QFrame::HLine);
        divider->setObjectName(QStringLiteral("summaryCardDivider"));
        layout->addWidget(divider);
    }
    for (const Json &row : rows) {
        auto *line = new QHBoxLayout;
        auto *subject = addText(QStringLiteral("summaryCardSubject"), textOf(row, "subject", QStringLiteral("Subject")), Type::body,
                                Palette::primaryText);
        auto *marksLabel = addText(QStringLiteral("summaryCardSubjectMarks"),
                                   wholeText(results::numValue(json::find(row, "marks"))) + QStringLiteral("/") +
                                       wholeText(results::numValue(json::find(row, "total_marks"))),
                                   Type::bodyStrong, Palette::primaryText);
        marksLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Each marks label is sized by its own text and sits at the right edge, so the marks of
        // all subjects line up on the right even when their widths differ.
        marksLabel->setFixedWidth(QFontMetrics(marksLabel->font()).horizontalAdvance(marksLabel->text()) + 2);
        line->addWidget(subject, 1);
        line->addWidget(marksLabel);
        layout->addLayout(line);
        // The pairs are kept in display order, and subjectLines relies on that order.
        m_lines.emplace_back(subject, marksLabel);
    }

    // A record without a file gets no buttons. m_open and m_download then stay null, so callers of
    // openButton and downloadButton must test the result.
    if (!json::text(json::find(record, "file_url")).isEmpty()) {
        const FileButtons buttons = makeFileButtons(this, record, QStringLiteral("summaryCard"), std::move(open), std::move(download));
        m_open = buttons.open;
        m_download = buttons.download;
        layout->addSpacing(4);
        layout->addLayout(buttons.row);
    }
}

// May be called at any time after construction; a second call replaces both actions. The menu
// button is shown even when edit is empty, since the menu still offers the deletion.
void ExamResultSummaryCard::setActions(std::function<void()> edit, std::function<void()> remove)
{
    m_edit = std::move(edit);
    m_remove = std::move(remove);
    m_menu->setVisible(true);
    // The constructor does not call applyColours, so this call makes sure that the button has its
    // icon by the time it is seen.
    applyColours();
}

void ExamResultSummaryCard::openMenu()
{
    // The anchor is the button's bottom right corner. It is turned into screen coordinates because
    // a popup is a window of its own and not placed inside the card.
    const QPoint below = m_menu->mapToGlobal(QPoint(m_menu->width(), m_menu->height()));
    popupEditDeleteMenu(this, QStringLiteral("resultActionsMenu"), below, m_edit, m_remove, true);
}

void ExamResultSummaryCard::applyColours()
{
    // m_menu is null until the constructor creates it, so the test lets this method run at an
    // earlier moment too.
    if (m_menu)
        m_menu->setIcon(QIcon(icons::pixmapByName(QStringLiteral("more-vertical"), Palette::secondaryText.pick(), 18)));
    ResultPanel::applyColours();
}

QString ExamResultSummaryCard::title() const
{
    return m_title->text();
}

QString ExamResultSummaryCard::percentageText() const
{
    return m_percentage->text();
}

QString ExamResultSummaryCard::summaryLine() const
{
    return m_summary->text();
}

QStringList ExamResultSummaryCard::subjectLines() const
{
    QStringList lines;
    // The text is put together from the labels on each call, for example "Math|85/100".
    for (const auto &[subject, marks] : m_lines)
        lines << subject->text() + QStringLiteral("|") + marks->text();
    return lines;
}

// ---- GuideSection -------------------------------------------------------------------------------

GuideSection::GuideSection(const QString &heading, const QStringList &lines, QWidget *parent)
    : ResultPanel(parent)
{
    setObjectName(QStringLiteral("guideSection"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(8);
    m_heading = addText(QStringLiteral("guideSectionHeading"), heading, Type::bodyStrong, Palette::primaryText);
    layout->addWidget(m_heading);
    for (const QString &text : lines) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        // A plain wrapping label: the hint may take several lines.
        auto *line = new QLabel(text, this);
        line->setObjectName(QStringLiteral("guideSectionLine"));
        line->setWordWrap(true);
        line->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        line->setFont(Type::body.font());
        // The bullet sits on the middle of the first line.
        auto *bulletColumn = new QVBoxLayout;
        bulletColumn->setContentsMargins(0, (QFontMetrics(line->font()).height() - 6) / 2, 0, 0);
        bulletColumn->addWidget(new Bullet(this));
        // The stretch takes up the extra height when the text wraps, so the bullet stays beside
        // the first line and does not drift to the middle of the paragraph.
        bulletColumn->addStretch(1);
        row->addLayout(bulletColumn);
        row->addWidget(line, 1);
        layout->addLayout(row);
        m_lines.push_back(line);
    }
    // The hint labels are plain QLabels created without a colour, so they need this call once all
    // of them are in m_lines.
    applyColours();
}

QString GuideSection::heading() const
{
    return m_heading->text();
}

QStringList GuideSection::lines() const
{
    QStringList out;
    for (const QLabel *line : m_lines)
        out << line->text();
    return out;
}

void GuideSection::applyColours()
{
    // These labels were not made by addText, so the class colours them itself. The style sheet
    // holds a fixed colour and has to be written again when the theme changes.
    for (QLabel *line : m_lines)
        line->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(Palette::secondaryText.pick())));
    ResultPanel::applyColours();
}

QString GuideSection::formatHeading()
{
    return QStringLiteral("Best file format");
}

QStringList GuideSection::formatLines()
{
    return {QStringLiteral("Use one row per student."), QStringLiteral("Keep Roll Number and Student Name columns first."),
            QStringLiteral("Add each subject as a separate column: English, Math, Science, Punjabi."),
            QStringLiteral("Total, Percentage, and Grade columns are optional. The app calculates totals from subject marks.")};
}

QString GuideSection::stepsHeading()
{
    return QStringLiteral("Import steps");
}

QStringList GuideSection::stepsLines()
{
    return {QStringLiteral("Tap Import Excel/CSV."), QStringLiteral("Select the class before importing."),
            QStringLiteral("Set Default Total Marks, usually 100."),
            QStringLiteral("Check the preview. Only matched rows will be imported."),
            QStringLiteral("Roll Number is the primary match. Student name is fallback.")};
}

// ---- ImportStatPill -----------------------------------------------------------------------------

ImportStatPill::ImportStatPill(const QString &label, const QString &value, QWidget *parent)
    : ResultPanel(parent)
{
    setObjectName(QStringLiteral("importStatPill"));
    setRadius(Corner::button);
    // With the Maximum policy the pill may not grow beyond its size hint, so several in a row stay
    // compact and do not stretch to fill the width.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(6);
    m_value = addText(QStringLiteral("importStatValue"), value, Type::bodyStrong, Palette::primaryText);
    m_label = addText(QStringLiteral("importStatLabel"), label, Type::footnote, Palette::secondaryText);
    // Both labels are fixed to the width of their texts, which makes the pill's size hint fit its
    // content exactly.
    for (ElidedLabel *l : {m_value, m_label})
        l->setFixedWidth(QFontMetrics(l->font()).horizontalAdvance(l->text()) + 2);
    row->addWidget(m_value);
    row->addWidget(m_label);
}

QString ImportStatPill::label() const
{
    return m_label->text();
}

QString ImportStatPill::value() const
{
    return m_value->text();
}

// ---- ImportPreviewTile --------------------------------------------------------------------------

namespace {

// A missing or non-numeric value shows as a dash, so a reader can tell an empty mark from a real
// 0, as in "Math: -/100".
QString previewNumber(const Json &row, const char *key)
{
    const auto n = json::number(json::find(row, key));
    return n ? plainDecimal(*n) : QStringLiteral("-");
}

} // namespace

ImportPreviewTile::ImportPreviewTile(const Json &row, QWidget *parent)
    : ResultPanel(parent)
    , m_matched(json::isTrue(json::find(row, "matched")))
    , m_icon(m_matched ? QStringLiteral("check-circle") : QStringLiteral("alert-circle"))
{
    setObjectName(QStringLiteral("importPreviewTile"));
    const PaletteColor state = m_matched ? kMatched : kUnmatched;
    // A matched row keeps the neutral outline and shows its state only in the icon and the
    // message. An unmatched row gets a red border as well, so it is easy to find in a long
    // preview.
    setBorder(m_matched ? Palette::outline : state);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(10);
    auto *icon = new IconTile(m_icon, 22, 0, 20, Palette::card, state, this);
    icon->setObjectName(QStringLiteral("importPreviewIcon"));
    layout->addWidget(icon, 0, Qt::AlignTop);

    // Only the parts that have text are joined, so no separator is left dangling. Class "5",
    // section "A" and roll "12" give "5 - Sec A - Roll 12"; without the section it is "5 - Roll
    // 12".
    QStringList parts;
    const QString className = json::text(json::find(row, "class_name"));
    const QString section = json::text(json::find(row, "section"));
    const QString roll = json::text(json::find(row, "roll_no"));
    if (!className.isEmpty())
        parts << className;
    if (!section.isEmpty())
        parts << QStringLiteral("Sec ") + section;
    if (!roll.isEmpty())
        parts << QStringLiteral("Roll ") + roll;

    auto *texts = column(2);
    m_first = addText(QStringLiteral("importPreviewFirst"),
                      QStringLiteral("Row ") + json::text(json::find(row, "row_number")) + QStringLiteral(" - ") +
                          textOf(row, "student_name", QStringLiteral("Student")),
                      Type::bodyStrong, Palette::primaryText);
    m_second = addText(QStringLiteral("importPreviewSecond"), parts.join(QStringLiteral(" - ")), Type::fieldMessage, Palette::secondaryText);
    m_third = addText(QStringLiteral("importPreviewThird"),
                      json::text(json::find(row, "subject")) + QStringLiteral(": ") + previewNumber(row, "marks") + QStringLiteral("/") +
                          previewNumber(row, "total_marks"),
                      Type::small, Palette::primaryText);
    texts->addWidget(m_first);
    texts->addWidget(m_second);
    texts->addWidget(m_third);
    layout->addLayout(texts, 1);
    m_message = addText(QStringLiteral("importPreviewMessage"), json::text(json::find(row, "message")), Type::smallStrong, state);
    m_message->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The message keeps its full width, so the three lines of text beside it are the ones that
    // shrink. An empty message takes just the two spare pixels.
    m_message->setFixedWidth(QFontMetrics(m_message->font()).horizontalAdvance(m_message->text()) + 2);
    layout->addWidget(m_message);
}

QString ImportPreviewTile::firstLine() const
{
    return m_first->text();
}

QString ImportPreviewTile::secondLine() const
{
    return m_second->text();
}

QString ImportPreviewTile::thirdLine() const
{
    return m_third->text();
}

QString ImportPreviewTile::message() const
{
    return m_message->text();
}

QColor ImportPreviewTile::stateColour() const
{
    // The colour is worked out from m_matched on each call, so it follows the current theme. It
    // repeats the choice made in the constructor, and the two must stay in step.
    return (m_matched ? kMatched : kUnmatched).pick();
}

QColor ImportPreviewTile::borderColour() const
{
    // This mirrors the setBorder call in the constructor and does not read the border back, so a
    // change to one has to be made in the other.
    return m_matched ? Palette::outline.pick() : kUnmatched.pick();
}

} // namespace qb
