/*
 * Builds the homework cards for parents and teachers out of small painted parts: info chips,
 * coloured pills and a wrapping row that holds the chips. A card reads its homework in its
 * constructor and turns the fields into child widgets, so changed data needs a new card. The frame
 * under both cards paints the rounded background and runs the tap action; the teacher's card adds
 * edit and delete buttons with actions of their own. Chips and pills use the same paddings for
 * measuring and for painting, so those sums must change together.
 */
#include "screens/academics/homework_cards.h"

#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/icons.h"
#include "screens/academics/homework_rules.h"
#include "widgets/elided_label.h"
#include "widgets/icon_button.h"
#include "widgets/icon_tile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr int kChipIcon = 13;
constexpr int kChipPadH = 10;
constexpr int kChipPadV = 5;
constexpr int kChipGap = 5;

QFont chipFont()
{
    return Type::chip.font();
}

// Where a card tests the result, empty counts as absent: the part is left out or a default stands
// in.
QString textOf(const Json &item, const char *key)
{
    return json::text(json::find(item, key));
}

QLabel *iconLabel(const QString &feather, const QColor &colour, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(icons::pixmapByName(feather, colour, size));
    label->setFixedSize(size, size);
    return label;
}

// A card's title: up to two lines, "Untitled" when the homework has none.
ElidedLabel *titleLabel(const Json &homework, bool dark, QWidget *parent)
{
    const Json *titleValue = json::find(homework, "title");
    auto *title = new ElidedLabel(json::isNone(titleValue) ? QStringLiteral("Untitled") : json::text(titleValue), parent);
    title->setObjectName(QStringLiteral("homeworkTitle"));
    title->setMaxLines(2);
    title->setFont(Type::titleMedium.font());
    title->setColor(Palette::primaryText.pick(dark));
    return title;
}

// A card's description, up to two lines, added to column when the homework has one.
void addDescription(QVBoxLayout *column, const Json &homework, const QColor &muted, QWidget *parent)
{
    const QString description = textOf(homework, "description");
    if (description.isEmpty())
        return;
    auto *text = new ElidedLabel(description, parent);
    text->setObjectName(QStringLiteral("homeworkDescription"));
    text->setMaxLines(2);
    text->setFont(Type::small.font());
    text->setColor(muted);
    column->addWidget(text);
}

// A row of chips that wraps onto further lines when the card is narrow.
class ChipFlow : public QWidget
{
public:
    explicit ChipFlow(QWidget *parent)
        : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    void add(QWidget *chip)
    {
        chip->setParent(this);
        m_chips.append(chip);
        // Only asks the parent layout to measure again; the chips get their places in resizeEvent.
        // The cards add their chips in the constructor, before the row is first laid out.
        updateGeometry();
    }
    // Makes the surrounding column ask for the height at the real width. Without it the row would
    // get the height worked out for 200 pixels, and chips that wrap onto more lines could be cut
    // off.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(width, false); }
    QSize sizeHint() const override { return {200, place(200, false)}; }

protected:
    void resizeEvent(QResizeEvent *) override { place(width(), true); }

private:
    // Walks the chips from left to right and returns the height used; with apply set it also moves
    // them. Measuring and placing share this one pass so that the reserved height fits the lines.
    // At width 200, chips 90, 80 and 60 wide and 24 high: the first two end at 90 and 176, the
    // third would reach 242, so it starts a new line at y = 30 and the height is 54.
    int place(int width, bool apply) const
    {
        int x = 0, y = 0, line = 0;
        for (QWidget *chip : m_chips) {
            const QSize s = chip->sizeHint();
            // A chip wider than the row is narrowed to it. The x > 0 test below keeps the first
            // chip of a line from wrapping, which would leave a gap above it.
            const int w = std::min(s.width(), width);
            if (x > 0 && x + w > width) {
                x = 0;
                y += line + 6;
                line = 0;
            }
            if (apply)
                chip->setGeometry(x, y, w, s.height());
            x += w + 6;
            line = std::max(line, s.height());
        }
        return m_chips.isEmpty() ? 0 : y + line;
    }
    QList<QWidget *> m_chips;
};

} // namespace

// ---- Chip and pill ------------------------------------------------------------------------------

HomeworkInfoChip::HomeworkInfoChip(const QString &featherIcon, const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_icon(featherIcon)
    , m_text(text)
{
    setObjectName(QStringLiteral("homeworkInfoChip"));
    setFont(chipFont());
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setToolTip(text);
}

int HomeworkInfoChip::maxWidth() const
{
    // The cap is the window's width less 64, so 336 in a 400 pixel window, but at least 13 + 20 +
    // 24 = 57. A chip without a parent is its own window, whose width gives no useful limit, so
    // 10000 stands in for it.
    const QWidget *top = window();
    const int windowWidth = top && top != this ? top->width() : 10000;
    return std::max(kChipIcon + 2 * kChipPadH + 24, windowWidth - 64);
}

QSize HomeworkInfoChip::sizeHint() const
{
    const QFontMetrics fm(font());
    // A text 60 pixels wide gives 20 + 13 + 5 + 60 + 1 = 99. The extra pixel makes up for the half
    // pixel that paintEvent takes off each side, which leaves 98 - 38 = 60 for the text.
    const int w = 2 * kChipPadH + kChipIcon + kChipGap + fm.horizontalAdvance(m_text) + 1;
    return {std::min(w, maxWidth()), std::max(fm.height(), kChipIcon) + 2 * kChipPadV};
}

QSize HomeworkInfoChip::minimumSizeHint() const
{
    return {2 * kChipPadH + kChipIcon + kChipGap + 16, sizeHint().height()};
}

QString HomeworkInfoChip::shownText() const
{
    // Uses the smaller of the actual width and the cap, as paintEvent does for the outline, so the
    // text is cut where the capsule ends. A very narrow chip gives a room of 0, not a negative
    // one; the tooltip still holds the full text.
    const int room = std::min(width(), maxWidth()) - 2 * kChipPadH - kChipIcon - kChipGap;
    return QFontMetrics(font()).elidedText(m_text, Qt::ElideRight, std::max(0, room));
}

void HomeworkInfoChip::paintEvent(QPaintEvent *)
{
    const bool dark = ThemeProvider::isDark();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(0, 0, std::min(width(), maxWidth()), height()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(Palette::outline.pick(dark), 1));
    p.setBrush(Palette::fieldFill.pick(dark));
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.drawPixmap(QPoint(kChipPadH, (height() - kChipIcon) / 2), icons::pixmapByName(m_icon, Palette::brand.pick(dark), kChipIcon));
    p.setPen(Palette::primaryText.pick(dark));
    const QRect text(kChipPadH + kChipIcon + kChipGap, 0, int(r.width()) - 2 * kChipPadH - kChipIcon - kChipGap, height());
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, shownText());
}

HomeworkPill::HomeworkPill(const QString &text, const QColor &ink, const QColor &fill, bool dot, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_ink(ink)
    , m_fill(fill)
    , m_dot(dot)
{
    setFont(Type::chip.font());
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QSize HomeworkPill::sizeHint() const
{
    const QFontMetrics fm(font());
    // The 12 for the dot must equal the step that paintEvent takes before the text. With a dot and
    // 50 pixels of text the width is 20 + 12 + 50 + 1 = 83; the text then starts at 22 and has 83
    // - 22 - 10 = 51 pixels.
    return {2 * kChipPadH + (m_dot ? 12 : 0) + fm.horizontalAdvance(m_text) + 1, fm.height() + 2 * kChipPadV};
}

QSize HomeworkPill::minimumSizeHint() const
{
    return {2 * kChipPadH + (m_dot ? 12 : 0) + 16, sizeHint().height()};
}

void HomeworkPill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(m_fill);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    int x = kChipPadH;
    if (m_dot) {
        p.setBrush(m_ink);
        p.drawEllipse(QPointF(x + 3, height() / 2.0), 3.5, 3.5);
        x += 12;
    }
    p.setPen(m_ink);
    p.drawText(QRect(x, 0, width() - x - kChipPadH, height()), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(font()).elidedText(m_text, Qt::ElideRight, width() - x - kChipPadH));
}

// ---- Card frame ------------------------------------------------------------------------------

HomeworkCardFrame::HomeworkCardFrame(std::function<void()> onTap, QWidget *parent)
    : QFrame(parent)
    , m_onTap(std::move(onTap))
{
    setCursor(Qt::PointingHandCursor);
    // The maximum policy stops a card from growing beyond the height its content asks for when the
    // list has room to spare.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

void HomeworkCardFrame::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt sends the release to the widget that took the press even when the pointer has left it, so
    // the rect test lets the user cancel by dragging off the card.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
    QFrame::mouseReleaseEvent(event);
}

void HomeworkCardFrame::paintEvent(QPaintEvent *)
{
    const bool dark = ThemeProvider::isDark();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Palette::outline.pick(dark), 1));
    p.setBrush(Palette::card.pick(dark));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

// ---- Parent's card -------------------------------------------------------------------------------

HomeworkCard::HomeworkCard(const Json &homework, std::function<void()> onTap, QWidget *parent)
    : HomeworkCardFrame(std::move(onTap), parent)
{
    setObjectName(QStringLiteral("homeworkCard"));
    // The label and pill colours are picked once here, whereas the frame and the info chips pick
    // theirs at each paint.
    const bool dark = ThemeProvider::isDark();
    const QColor muted = Palette::secondaryText.pick(dark);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);

    // Top row: subject pill, paperclip, due tag.
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    const Json *subjectValue = json::find(homework, "subject");
    const QString subject = json::isNone(subjectValue) ? QStringLiteral("General") : json::text(subjectValue);
    const QColor colour = homework::subjectColor(subject);
    QColor tint = colour;
    // The subject's colour serves twice: in full for the text and the dot, and at 12 percent
    // opacity as the pill's fill.
    tint.setAlphaF(0.12);
    auto *pill = new HomeworkPill(subject, colour, tint, true, this);
    pill->setObjectName(QStringLiteral("homeworkSubjectPill"));
    top->addWidget(pill);
    if (homework::parentCardShowsClip(homework)) {
        auto *clip = iconLabel(QStringLiteral("paperclip"), muted, 16, this);
        clip->setObjectName(QStringLiteral("homeworkClip"));
        top->addWidget(clip);
    }
    top->addStretch(1);
    auto *due = new HomeworkPill(QStringLiteral("Due ") + textOf(homework, "due_date"), muted, Palette::fieldFill.pick(dark), false, this);
    due->setObjectName(QStringLiteral("homeworkDuePill"));
    top->addWidget(due);
    column->addLayout(top);

    // Title with a chevron.
    auto *titleRow = new QHBoxLayout;
    auto *title = titleLabel(homework, dark, this);
    titleRow->addWidget(title, 1);
    titleRow->addWidget(iconLabel(QStringLiteral("chevron-right"), muted, 20, this), 0, Qt::AlignTop);
    column->addLayout(titleRow);

    addDescription(column, homework, muted, this);

    auto *chips = new ChipFlow(this);
    chips->setObjectName(QStringLiteral("homeworkChips"));
    // Class and teacher have no default here, so the row may end up without chips; its height is
    // then 0.
    if (const QString c = textOf(homework, "class_name"); !c.isEmpty())
        chips->add(new HomeworkInfoChip(QStringLiteral("users"), c));
    if (const QString t = textOf(homework, "teacher"); !t.isEmpty())
        chips->add(new HomeworkInfoChip(QStringLiteral("user"), t));
    if (homework::parentCardShowsAttachmentChip(homework))
        chips->add(new HomeworkInfoChip(QStringLiteral("paperclip"), QStringLiteral("Attachment")));
    column->addWidget(chips);
}

// ---- Teacher's card ------------------------------------------------------------------------------

TeacherHomeworkCard::TeacherHomeworkCard(const Json &homework, std::function<void()> onOpen,
                                         std::function<void()> onEdit, std::function<void()> onDelete, QWidget *parent)
    : HomeworkCardFrame(std::move(onOpen), parent)
{
    setObjectName(QStringLiteral("teacherHomeworkCard"));
    const bool dark = ThemeProvider::isDark();
    const QColor muted = Palette::secondaryText.pick(dark);

    // Unlike on the parent's card, the class has a default too, so the class line and the first
    // two chips are filled in even when both fields are empty.
    const QString className = textOf(homework, "class_name").isEmpty() ? QStringLiteral("Class") : textOf(homework, "class_name");
    const QString subject = textOf(homework, "subject").isEmpty() ? QStringLiteral("General") : textOf(homework, "subject");

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 10, 14);
    row->setSpacing(12);
    row->addWidget(new IconTile(QStringLiteral("book"), 44, 12, 22, Palette::iconSquare, Palette::brand, this), 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    auto *title = titleLabel(homework, dark, this);
    column->addWidget(title);
    auto *line = new ElidedLabel(className + QStringLiteral(" • ") + subject, this);
    line->setObjectName(QStringLiteral("homeworkClassLine"));
    line->setFont(Type::smallMedium.font());
    line->setColor(muted);
    column->addWidget(line);
    addDescription(column, homework, muted, this);
    auto *chips = new ChipFlow(this);
    chips->setObjectName(QStringLiteral("homeworkChips"));
    chips->add(new HomeworkInfoChip(QStringLiteral("users"), className));
    chips->add(new HomeworkInfoChip(QStringLiteral("book-open"), subject));
    if (homework::teacherCardHasAttachment(homework))
        chips->add(new HomeworkInfoChip(QStringLiteral("paperclip"), QStringLiteral("Attachment")));
    column->addWidget(chips);
    row->addLayout(column, 1);

    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(4);
    m_edit = makeIconButton(this, QStringLiteral("homeworkEditButton"), QStringLiteral("edit-2"), Palette::brand.pick(dark),
                            QStringLiteral("Edit"), std::move(onEdit));
    m_delete = makeIconButton(this, QStringLiteral("homeworkDeleteButton"), QStringLiteral("trash-2"), Palette::error.pick(dark),
                              QStringLiteral("Delete"), std::move(onDelete));
    buttons->addWidget(m_edit);
    buttons->addWidget(m_delete);
    // Holds the two buttons at the top when the text column is taller.
    buttons->addStretch(1);
    row->addLayout(buttons);
}

} // namespace qb
