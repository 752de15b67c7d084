/*
 * Builds the panels that show one result record, reading the Json once in each panel's
 * constructor. For marks, the path runs from marks and total to a percentage, from that to a
 * grade, and then to the labels and the round badge. A subject line also derives its band colour
 * from the percentage and uses it for badge, bar and figure. The attachment panels show text
 * fields with fallbacks, and the card hands its open and download actions to the shared file
 * buttons. The text accessors read the labels back, so they report what was put on the panel.
 */
#include "screens/academics/results_date_view.h"

#include "core/app_theme.h"
#include "core/icons.h"
#include "core/number_text.h"
#include "screens/academics/results_records.h"
#include "widgets/elided_label.h"
#include "widgets/fill_bar.h"
#include "widgets/icon_tile.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qb {

namespace {

// For the icon in the attachment card's tile: the brand's light value, paired with a separate
// colour for the dark theme.
constexpr PaletteColor kIcon{Palette::brand.light, 0xFF60A5FA};
constexpr int kShareBarHeight = 6;

// A round badge holding a grade in a colour.
class GradeBadge : public QWidget
{
public:
    // The colour is a function that is asked again at every paint, so a badge can follow the theme
    // or keep a fixed colour, depending on what the caller passes.
    GradeBadge(const QString &grade, std::function<QColor()> colour, int edge, QWidget *parent)
        : QWidget(parent)
        , m_grade(grade)
        , m_colour(std::move(colour))
    {
        setObjectName(QStringLiteral("gradeBadge"));
        setFixedSize(edge, edge);
        // The letters scale with the badge but do not go below 11: an edge of 56 gives 18, while
        // an edge of 30 would give 10 and is raised to 11.
        setFont(Type::chip.atSize(std::max(11, edge / 3)).font());
        setToolTip(grade);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor ground = m_colour();
        // The disc is a faint tint of the same colour that the ring and the letters use at full
        // strength, so the grade stays readable on it.
        ground.setAlphaF(0.14);
        p.setPen(QPen(m_colour(), 1.5));
        p.setBrush(ground);
        // The pen is centred on the outline and reaches 0.75 pixels beyond it. The inset of 1
        // keeps the ring from being cut off at the widget's edge.
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        p.setPen(m_colour());
        p.drawText(rect(), Qt::AlignCenter, m_grade);
    }

private:
    QString m_grade;
    std::function<QColor()> m_colour;
};

} // namespace

// ---- Score card -------------------------------------------------------------------------------

ResultScoreCard::ResultScoreCard(const Json &record, QWidget *parent)
    : ResultPanel(parent)
{
    setObjectName(QStringLiteral("resultScoreCard"));
    const auto [marks, total] = results::markSums(record);
    // The one formula of every view: (M × 100) ÷ T.
    const double percent = results::percentage(marks, total).value_or(0.0);
    m_grade = results::gradeFor(percent);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(18, 16, 18, 16);
    row->setSpacing(16);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(addText(QStringLiteral("scoreCardLabel"), QStringLiteral("Overall Score"), Type::small, Palette::secondaryText));
    m_marks = addText(QStringLiteral("scoreCardMarks"), plainDecimal(marks) + QStringLiteral("/") + plainDecimal(total), Type::headline,
                      Palette::primaryText);
    texts->addWidget(m_marks);
    m_percentage = addText(QStringLiteral("scoreCardPercentage"), fixedDecimals(percent, 1) + QStringLiteral("% - ") + m_grade,
                           Type::bodyStrong, Palette::brand);
    texts->addWidget(m_percentage);
    row->addLayout(texts, 1);
    // The brand colour is picked inside the function, at paint time, so this badge changes with
    // the theme.
    row->addWidget(new GradeBadge(m_grade, [] { return Palette::brand.pick(); }, 56, this), 0, Qt::AlignVCenter);
}

QString ResultScoreCard::marksText() const
{
    return m_marks->text();
}

QString ResultScoreCard::percentageText() const
{
    return m_percentage->text();
}

// ---- Subject line -------------------------------------------------------------------------------

ResultSubjectLine::ResultSubjectLine(const Json &row, QWidget *parent)
    : ResultPanel(parent)
{
    setObjectName(QStringLiteral("resultSubjectLine"));
    const double marks = results::numValue(json::find(row, "marks"));
    const double total = results::numValue(json::find(row, "total_marks"));
    // Set before the grade and before colour() is called: colour() reads this member, which has no
    // initial value in the class.
    m_percentage = results::percentage(marks, total).value_or(0.0);
    m_grade = results::gradeFor(m_percentage);
    const QColor band = colour();
    // The band has a single colour, so the same value fills both theme slots that addText() takes.
    const PaletteColor bandColour{band.rgba(), band.rgba()};

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);
    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    m_subject = addText(QStringLiteral("subjectLineName"), json::textOf(row, {"subject"}, QStringLiteral("Subject")), Type::bodyEmphasis,
                        Palette::primaryText);
    m_marks = addText(QStringLiteral("subjectLineMarks"), plainDecimal(marks) + QStringLiteral("/") + plainDecimal(total), Type::smallStrong,
                      Palette::secondaryText);
    // The marks get exactly the width of their text plus 2 spare pixels, so a shortage of room
    // falls on the stretching subject name and not on the figures.
    m_marks->setFixedWidth(QFontMetrics(m_marks->font()).horizontalAdvance(m_marks->text()) + 2);
    top->addWidget(m_subject, 1);
    top->addWidget(m_marks);
    // The band is captured by value because the badge calls this function long after the
    // constructor has returned.
    top->addWidget(new GradeBadge(m_grade, [band] { return band; }, 30, this));
    layout->addLayout(top);
    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(10);
    // A thin bar filled to the share in the band's colour.
    auto *share = new FillBar(m_percentage / 100.0, band, Palette::fieldFill.pick(), kShareBarHeight, this);
    share->setObjectName(QStringLiteral("subjectBar"));
    share->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bottom->addWidget(share, 1);
    m_percentText = addText(QStringLiteral("subjectLinePercentage"), fixedDecimals(m_percentage, 1) + QStringLiteral("%"), Type::smallBold,
                            bandColour);
    // Measured from "100.0%" and not from the line's own text, so the column is equally wide on
    // lines with the same font and their bars end at the same place. Right alignment then lines up
    // the percent signs.
    m_percentText->setFixedWidth(QFontMetrics(m_percentText->font()).horizontalAdvance(QStringLiteral("100.0%")) + 2);
    m_percentText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bottom->addWidget(m_percentText);
    layout->addLayout(bottom);
}

QString ResultSubjectLine::subject() const
{
    return m_subject->text();
}

QString ResultSubjectLine::marksText() const
{
    return m_marks->text();
}

QString ResultSubjectLine::percentageText() const
{
    return m_percentText->text();
}

// Worked out from the stored percentage on every call, so it gives the same band that the
// constructor used for the badge, the bar and the figure.
QColor ResultSubjectLine::colour() const
{
    return results::bandColour(m_percentage);
}

// ---- Attachment card and details --------------------------------------------------------------

ResultAttachmentCard::ResultAttachmentCard(const Json &record, FileAction open, FileAction download, QWidget *parent)
    : ResultPanel(parent)
{
    setObjectName(QStringLiteral("resultAttachmentCard"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(new IconTile(QStringLiteral("file-text"), 44, Corner::field, 22, Palette::iconSquare, kIcon, this));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // A record without a title or subject still gets readable text, "Exam Result" and "Subject".
    m_title = addText(QStringLiteral("attachmentCardTitle"), json::textOf(record, {"title"}, QStringLiteral("Exam Result")), Type::cardTitle,
                      Palette::primaryText);
    m_subject = addText(QStringLiteral("attachmentCardSubject"), json::textOf(record, {"subject"}, QStringLiteral("Subject")), Type::small,
                        Palette::secondaryText);
    texts->addWidget(m_title);
    texts->addWidget(m_subject);
    head->addLayout(texts, 1);
    layout->addLayout(head);
    // Both actions are moved into the button helper and are empty or unspecified here afterwards.
    // The helper returns the row together with both buttons, which are kept so that callers can
    // reach them.
    const FileButtons buttons = makeFileButtons(this, record, QStringLiteral("attachment"), std::move(open), std::move(download));
    m_open = buttons.open;
    m_download = buttons.download;
    layout->addLayout(buttons.row);
}

QString ResultAttachmentCard::title() const
{
    return m_title->text();
}

QString ResultAttachmentCard::subject() const
{
    return m_subject->text();
}

ResultAttachmentDetails::ResultAttachmentDetails(const Json &record, QWidget *parent)
    : ResultPanel(parent)
{
    setObjectName(QStringLiteral("resultAttachmentDetails"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->setSpacing(8);
    // Empty text is replaced by the fallback, so a detail line does not end up with a blank value.
    const auto valueOf = [&record](const char *key, const QString &fallback) {
        const QString text = json::text(json::find(record, key));
        return text.isEmpty() ? fallback : text;
    };
    // The order here is the order on the panel and also the order in which lines() reports them.
    const std::pair<QString, QString> lines[] = {
        {QStringLiteral("Class"), valueOf("class_name", QStringLiteral("-"))},
        {QStringLiteral("Date"), valueOf("published_at", QStringLiteral("-"))},
        {QStringLiteral("File"), valueOf("file_name", QStringLiteral("Result attachment"))},
    };
    for (const auto &[labelText, valueText] : lines) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        auto *label = addText(QStringLiteral("attachmentDetailLabel"), labelText, Type::small, Palette::secondaryText);
        // Every label takes its width from the same sample text plus 24, not from its own word, so
        // the values start at one common left edge.
        label->setFixedWidth(QFontMetrics(label->font()).horizontalAdvance(QStringLiteral("Class  ")) + 24);
        auto *value = addText(QStringLiteral("attachmentDetailValue"), valueText, Type::bodyEmphasis, Palette::primaryText);
        row->addWidget(label);
        row->addWidget(value, 1);
        layout->addLayout(row);
        // Label and value are kept as a pair so that lines() can join them again.
        m_lines.emplace_back(label, value);
    }
}

QStringList ResultAttachmentDetails::lines() const
{
    // A record without a class name gives "Class|-" as its first entry, since the fallbacks are
    // already in the labels.
    QStringList out;
    for (const auto &[label, value] : m_lines)
        out << label->text() + QStringLiteral("|") + value->text();
    return out;
}

} // namespace qb
