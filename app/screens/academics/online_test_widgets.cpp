/*
 * Builds the widgets of the online tests, from the list tile and the question form to the answer
 * options, the score board and the results sheet. Constructors lay out the child widgets from JSON
 * records, leaving dates, scores and option states to the rules in onlineTests, and clicks go back
 * to the owner through the callbacks passed in. QuestionEditor also writes: its fields store each
 * edit straight into a draft owned elsewhere. Text colours are picked once at construction, while
 * several frames ask for the theme again at each paint.
 */
#include "screens/academics/online_test_widgets.h"

#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/class_records.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "core/number_text.h"
#include "core/overlay.h"
#include "services/api_errors.h"
#include "widgets/elided_label.h"
#include "widgets/icon_button.h"
#include "widgets/icon_tile.h"
#include "widgets/sheet_parts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

using namespace onlineTests;

// Finds the text for a failure by rethrowing it and seeing which handler takes it. error must hold
// an exception, since rethrowing an empty pointer is undefined.
QString failureText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SchoolApiException &e) {
        // The service's own type is tried first, so its message is used even if the type also
        // derives from std::exception.
        return e.message;
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

namespace {

// The colours that carry meaning on the online tests' parts.
constexpr PaletteColor kGreen{0xFF10B981, 0xFF10B981};
constexpr PaletteColor kGreenGround{0xFFD1FAE5, 0xFF064E3B};
// Text colour for use on kGreenGround, as in the score board's note that all answers are correct.
constexpr PaletteColor kGreenText{0xFF065F46, 0xFFD1FAE5};
constexpr PaletteColor kRed{0xFFEF4444, 0xFFEF4444};
constexpr PaletteColor kRedGround{0xFFFEE2E2, 0xFF7F1D1D};
constexpr PaletteColor kBlueGround{0xFFEEF2FF, 0xFF2D3748};
constexpr PaletteColor kAmber{0xFFF59E0B, 0xFFF59E0B};
constexpr PaletteColor kAmberGround{0xFFFFFBEB, 0xFF2A2414};

// Repeated here because the helper of the same name in the rules has internal linkage and cannot
// be reached from this unit.
QString textAt(const Json &object, std::string_view key)
{
    return json::text(json::find(object, key));
}

// A value's text, or fallback when it is missing (absent or null).
ElidedLabel *textLabel(const QString &text, const TextStyle &style, const QColor &color, int lines, const char *name,
                       QWidget *parent)
{
    // The parent owns the label. The object name matters beyond styling: ResultPill::text() finds
    // its label by it.
    auto *label = new ElidedLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(style.font());
    label->setColor(color);
    label->setMaxLines(lines);
    return label;
}

// Draws the rounded ground shared by the cards and tiles. It opens a painter on w, so it may be
// called only from within w's paintEvent.
void paintCard(QWidget *w, const QColor &fill, const QColor &border, int radius, qreal borderWidth = 1)
{
    QPainter p(w);
    p.setRenderHint(QPainter::Antialiasing);
    // An invalid border colour, such as QColor(), means no outline.
    p.setPen(border.isValid() ? QPen(border, borderWidth) : Qt::NoPen);
    p.setBrush(fill);
    // A pen is centred on the path it draws. Moving the rectangle in by half the width keeps the
    // whole stroke inside the widget: 0.75 on each side for a border of 1.5.
    const qreal inset = borderWidth / 2;
    p.drawRoundedRect(QRectF(w->rect()).adjusted(inset, inset, -inset, -inset), radius, radius);
}

} // namespace

// ---- TestTile --------------------------------------------------------------------------------------

TestTile::TestTile(const Json &test, bool manage, std::function<void()> onOpen, std::function<void()> onEdit,
                   std::function<void()> onDelete, QWidget *parent)
    : QFrame(parent)
    , m_onOpen(std::move(onOpen))
{
    setObjectName(QStringLiteral("onlineTestTile"));
    setCursor(Qt::PointingHandCursor);
    // The tile may not grow past its height hint, so a short list does not stretch its tiles over
    // the free space.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    const bool dark = ThemeProvider::isDark();

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 10, 12);
    row->setSpacing(12);
    auto *icon = new IconTile(QStringLiteral("clipboard"), 44, 22, 20, kBlueGround, Palette::brand, this);
    row->addWidget(icon, 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    m_title = textLabel(json::textOf(test, {"title"}, QStringLiteral("Test")), Type::rowTitle, Palette::primaryText.pick(dark), 1,
                        "onlineTestTitle", this);
    column->addWidget(m_title);
    // Only a missing description gives way to the duration: with duration_minutes 45 the line
    // reads "45 minutes", and with neither field "30 minutes".
    const Json *description = json::find(test, "description");
    const QString subtitle = json::isNone(description)
                                 ? json::textOf(test, {"duration_minutes"}, QStringLiteral("30")) + QStringLiteral(" minutes")
                                 : json::text(description);
    m_subtitle = textLabel(subtitle, Type::small, Palette::secondaryText.pick(dark), 2, "onlineTestSubtitle", this);
    column->addWidget(m_subtitle);
    row->addLayout(column, 1);

    // A tile has either the two buttons or the status label. status() therefore checks m_status
    // before reading it. A click on the tile itself calls onOpen in both cases.
    if (manage) {
        m_edit = makeIconButton(this, QStringLiteral("onlineTestEditButton"), QStringLiteral("edit-2"), Palette::brand.pick(dark),
                                QStringLiteral("Edit"), std::move(onEdit));
        m_delete = makeIconButton(this, QStringLiteral("onlineTestDeleteButton"), QStringLiteral("trash-2"), kRed.pick(dark),
                                  QStringLiteral("Delete"), std::move(onDelete));
        row->addWidget(m_edit);
        row->addWidget(m_delete);
    } else {
        const bool attempted = json::isTrue(json::find(test, "attempted"));
        m_status = new QLabel(attempted ? QStringLiteral("Review ") + json::textOf(test, {"score"}, QStringLiteral("0"))
                                        : QStringLiteral("Start"),
                              this);
        m_status->setObjectName(QStringLiteral("onlineTestStatus"));
        m_status->setFont(Type::bodyStrong.font());
        m_status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_status->setMaximumWidth(82);
        setTextColor(m_status, attempted ? kGreen.pick(dark) : Palette::brand.pick(dark));
        // The font has to be set before this, because fontMetrics() measures with it. The width
        // equals the maximum above, so a long score ends in an ellipsis instead of being cut off,
        // and status() returns the shortened text.
        m_status->setText(m_status->fontMetrics().elidedText(m_status->text(), Qt::ElideRight, 82));
        row->addWidget(m_status);
    }
}

QString TestTile::title() const
{
    return m_title->text();
}

QString TestTile::subtitle() const
{
    return m_subtitle->text();
}

QString TestTile::status() const
{
    return m_status ? m_status->text() : QString();
}

void TestTile::mouseReleaseEvent(QMouseEvent *event)
{
    // Acting on release inside the tile lets the user cancel by dragging off it. The callback runs
    // before the base handler, so the tile must still exist when it returns.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onOpen)
        m_onOpen();
    QFrame::mouseReleaseEvent(event);
}

void TestTile::paintEvent(QPaintEvent *)
{
    // The theme is read at each paint, so the ground follows a change of theme at the next
    // repaint. The labels keep the colours picked in the constructor.
    const bool dark = ThemeProvider::isDark();
    paintCard(this, Palette::card.pick(dark), Palette::outline.pick(dark), Corner::card);
}

// ---- QuestionEditor ------------------------------------------------------------------------------

QuestionEditor::QuestionEditor(int position, std::function<QuestionDraft &()> draft, QWidget *parent)
    : QFrame(parent)
    , m_draft(std::move(draft))
{
    // position counts from 0: the first editor is named questionEditor0 but is captioned "Question
    // 1".
    setObjectName(QStringLiteral("questionEditor%1").arg(position));
    const bool dark = ThemeProvider::isDark();
    // The draft is reached through a function, not a stored reference, because drafts kept in a
    // vector move when it grows. d and editable are used only during construction; the handlers
    // ask for the draft again at each edit. The function must therefore stay callable as long as
    // the fields can be edited.
    const QuestionDraft &d = m_draft();

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(14, 12, 14, 14);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);

    auto caption = [this, dark](const QString &text) {
        auto *label = new QLabel(text, this);
        label->setFont(Type::caption.font());
        setTextColor(label, Palette::secondaryText.pick(dark));
        return label;
    };
    const QString questionLabel = QStringLiteral("Question ") + QString::number(position + 1);
    grid->addWidget(caption(questionLabel), 0, 0, 1, 2);
    m_question = new QLineEdit(d.question, this);
    m_question->setObjectName(QStringLiteral("questionField"));
    m_question->setPlaceholderText(questionLabel);
    // textEdited fires only for the user's typing, so a text set by code is not written back. The
    // draft holds the raw text, and the blanks are trimmed when it is turned into JSON.
    connect(m_question, &QLineEdit::textEdited, this, [this](const QString &text) { m_draft().question = text; });
    grid->addWidget(m_question, 1, 0, 1, 2);

    static const char *const letters[] = {"A", "B", "C", "D"};
    // option() returns a pointer for writing and needs a draft that is not const, unlike d above.
    QuestionDraft &editable = m_draft();
    for (int i = 0; i < 4; ++i) {
        const QString letter = QString::fromLatin1(letters[i]);
        auto *field = new QLineEdit(*editable.option(i), this);
        field->setObjectName(QStringLiteral("option%1Field").arg(letter));
        field->setPlaceholderText(letter);
        // i is captured by value, since the loop variable is gone by the time the user types.
        connect(field, &QLineEdit::textEdited, this, [this, i](const QString &text) { *m_draft().option(i) = text; });
        m_options[i] = field;
        // Two options share a row pair, caption above field: A and B take rows 2 and 3, C and D
        // rows 4 and 5. For D, i is 3, which gives row 4 and column 1. The correct answer follows
        // from row 6.
        const int row = 2 + (i / 2) * 2;
        grid->addWidget(caption(letter), row, i % 2);
        grid->addWidget(field, row + 1, i % 2);
    }

    grid->addWidget(caption(QStringLiteral("Correct answer")), 6, 0, 1, 2);
    m_correct = new QComboBox(this);
    m_correct->setObjectName(QStringLiteral("correctOptionField"));
    for (const char *letter : letters)
        m_correct->addItem(QString::fromLatin1(letter));
    // A stored letter other than A to D is kept in the draft; the drop-down shows none of them.
    m_correct->setCurrentIndex(m_correct->findText(d.correctOption));
    // Connected only after the list is filled and the stored letter chosen, because both steps
    // change the current text. Connected earlier, merely opening a question would write to its
    // draft, and a stored "E" would be replaced by "A".
    connect(m_correct, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        // The text is empty when no entry is current; the draft then falls back to "A" rather than
        // holding an empty letter.
        m_draft().correctOption = text.isEmpty() ? QStringLiteral("A") : text;
    });
    grid->addWidget(m_correct, 7, 0, 1, 2);
}

void QuestionEditor::paintEvent(QPaintEvent *)
{
    const bool dark = ThemeProvider::isDark();
    paintCard(this, Palette::card.pick(dark), Palette::outline.pick(dark), Corner::card);
}

// ---- OnlineClassTargetField ----------------------------------------------------------------------

OnlineClassTargetField::OnlineClassTargetField(std::function<void(bool)> onAllChanged, std::function<void(qint64)> onToggle,
                                               QWidget *parent)
    : MultiSelectField(QStringLiteral("classTargetField"), QStringLiteral("Classes"), QStringLiteral("users"),
                       Texts{.all = QStringLiteral("All Classes"), .none = QStringLiteral("Select classes")}, &classRecord::label,
                       &classRecord::id, std::move(onAllChanged), std::move(onToggle), parent)
{
    // The base class does the selecting. It reads each row through classRecord's label and id
    // functions and reports "all classes" and single classes through separate callbacks.
    setPickerName(QStringLiteral("classTargetPicker"));
    setSearchable(false);
    setPickerHeights(SheetHeights{0.6, 0.35, 0.9});
}

// ---- AnswerOptionTile ----------------------------------------------------------------------------

namespace {

// The colours of one option. The constructor uses them for the badge and the mark, and paintEvent
// for the ground and its outline, so both must come from the same look.
struct OptionColours
{
    QColor border, fill, badge, badgeText;
};

OptionColours optionColours(OptionLook look, bool dark)
{
    switch (look) {
    case OptionLook::correct: return {kGreen.pick(dark), kGreenGround.pick(dark), kGreen.pick(dark), Palette::onFill.pick(dark)};
    case OptionLook::wrong: return {kRed.pick(dark), kRedGround.pick(dark), kRed.pick(dark), Palette::onFill.pick(dark)};
    case OptionLook::selected:
        return {Palette::brand.pick(dark), kBlueGround.pick(dark), Palette::brand.pick(dark), Palette::onFill.pick(dark)};
    // Neutral leaves the switch for the return below. With no default label, a compiler can warn
    // when a new look has no case here.
    case OptionLook::neutral: break;
    }
    return {Palette::outline.pick(dark), Palette::card.pick(dark), Palette::card.pick(dark), Palette::primaryText.pick(dark)};
}

} // namespace

AnswerOptionTile::AnswerOptionTile(const QString &letter, const QString &text, OptionState state, std::function<void()> onTap,
                                   QWidget *parent)
    : QFrame(parent)
    , m_state(state)
    , m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("answerOption") + letter);
    // Exposes the look as a number in the order of the enum: 0 neutral, 1 selected, 2 correct, 3
    // wrong. Reordering OptionLook changes what readers of the property see.
    setProperty("look", int(state.look()));
    // The hand cursor appears only where a tap does something. In review AttemptQuestionCard
    // passes an empty callback, and the tile keeps the normal cursor.
    if (m_onTap)
        setCursor(Qt::PointingHandCursor);
    const bool dark = ThemeProvider::isDark();
    const OptionColours colours = optionColours(state.look(), dark);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(10);
    m_badge = new QLabel(letter, this);
    m_badge->setObjectName(QStringLiteral("answerOptionBadge"));
    m_badge->setFixedSize(26, 26);
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setFont(Type::smallBold.font());
    // Half the height as radius makes the square badge a circle: 26 / 2 = 13. The fixed size must
    // be set first, because height() is read here.
    m_badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border: %3; border-radius: %4px; }")
                               .arg(cssColor(colours.badge), cssColor(colours.badgeText), cssBorder(colours.border))
                               .arg(m_badge->height() / 2));
    row->addWidget(m_badge, 0, Qt::AlignTop);
    auto *label = textLabel(text, Type::body, Palette::primaryText.pick(dark), 4, "answerOptionText", this);
    // The text is as high as its lines: one line stands level with the badge's letter, more
    // lines start at the badge's top.
    row->addWidget(label, 1, Qt::AlignVCenter);
    // Only a judged option gets a mark, so its result can be told without relying on colour. A
    // selected option outside review has none.
    if (state.look() == OptionLook::correct || state.look() == OptionLook::wrong) {
        auto *mark = new QLabel(this);
        mark->setObjectName(state.look() == OptionLook::correct ? QStringLiteral("answerOptionTick") : QStringLiteral("answerOptionCross"));
        mark->setPixmap(icons::pixmapByName(state.look() == OptionLook::correct ? QStringLiteral("check-circle") : QStringLiteral("x-circle"),
                                            colours.border, 18));
        row->addWidget(mark, 0, Qt::AlignTop);
    }
}

void AnswerOptionTile::mouseReleaseEvent(QMouseEvent *event)
{
    // The same rule as in TestTile: a release outside the tile cancels, an empty callback is
    // skipped, and the tile must outlive the call.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
    QFrame::mouseReleaseEvent(event);
}

void AnswerOptionTile::paintEvent(QPaintEvent *)
{
    const bool dark = ThemeProvider::isDark();
    const OptionColours colours = optionColours(m_state.look(), dark);
    // Any look but neutral gets a slightly thicker outline, so the choice stands out from the
    // other options.
    paintCard(this, colours.fill, colours.border, Corner::field, m_state.look() == OptionLook::neutral ? 1 : 1.5);
}

// ---- AttemptQuestionCard -------------------------------------------------------------------------

AttemptQuestionCard::AttemptQuestionCard(int position, const Json &question, const std::optional<QString> &selected,
                                         const std::optional<QString> &correct, bool review,
                                         std::function<void(const QString &)> onChoose, QWidget *parent)
    : QFrame(parent)
{
    // The name uses the position counted from 0, while the text shown below counts from 1.
    setObjectName(QStringLiteral("attemptQuestion%1").arg(position));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    const bool dark = ThemeProvider::isDark();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 14);
    column->setSpacing(8);
    column->addWidget(textLabel(QString::number(position + 1) + QStringLiteral(". ") + textAt(question, "question"),
                                Type::bodyStrong, Palette::primaryText.pick(dark), 4, "attemptQuestionText", this));
    for (const char *key : {"option_a", "option_b", "option_c", "option_d"}) {
        // "option_" is seven characters long, so key + 7 leaves the last letter: "option_c" gives
        // "C". It must be upper case because optionState() compares letters exactly.
        const QString letter = QString::fromLatin1(key + 7).toUpper();
        std::function<void()> tap;
        // In review, or without a receiver, tap stays empty and the tile ignores clicks. Otherwise
        // it holds its own copies of the callback and the letter, which outlive this loop.
        if (!review && onChoose)
            tap = [onChoose, letter] { onChoose(letter); };
        column->addWidget(new AnswerOptionTile(letter, textAt(question, key), optionState(letter, selected, correct, review),
                                               std::move(tap), this));
    }
}

AnswerOptionTile *AttemptQuestionCard::option(const QString &letter) const
{
    // Finds the tile by the object name its constructor gave it: "B" looks for answerOptionB. A
    // letter without a tile gives null, so callers have to check.
    return findChild<AnswerOptionTile *>(QStringLiteral("answerOption") + letter);
}

void AttemptQuestionCard::paintEvent(QPaintEvent *)
{
    const bool dark = ThemeProvider::isDark();
    paintCard(this, Palette::card.pick(dark), Palette::outline.pick(dark), Corner::card);
}

// ---- ResultPill and WrongAnswerTile --------------------------------------------------------------

ResultPill::ResultPill(const QString &featherIcon, const QString &text, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("resultPill"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 12, 4);
    row->setSpacing(6);
    auto *icon = new QLabel(this);
    icon->setPixmap(icons::pixmapByName(featherIcon, Palette::onFill.pick(), 13));
    row->addWidget(icon);
    auto *label = textLabel(text, Type::smallStrong, Palette::onFill.pick(), 1, "resultPillText", this);
    row->addWidget(label, 1);
}

QString ResultPill::text() const
{
    // The lookup cannot come back empty as long as the constructor adds a label under this very
    // name; rename both together.
    return findChild<ElidedLabel *>(QStringLiteral("resultPillText"))->text();
}

void ResultPill::paintEvent(QPaintEvent *)
{
    // The fill colour at 18 percent opacity lets the card behind show through. There is no
    // outline, and half the height as radius rounds the ends fully.
    QColor ground = Palette::onFill.pick();
    ground.setAlphaF(0.18);
    paintCard(this, ground, QColor(), height() / 2);
}

// The cap is worked out again whenever the pill is resized. In a window 420 wide it is 348; below
// 152 the floor of 80 takes over, so the limit cannot shrink to nothing or turn negative.
void ResultPill::resizeEvent(QResizeEvent *event)
{
    // Never wider than the window less 72 pixels.
    if (QWidget *w = window())
        setMaximumWidth(std::max(80, w->width() - 72));
    QFrame::resizeEvent(event);
}

WrongAnswerTile::WrongAnswerTile(const Json &wrong, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("wrongAnswerTile"));
    const bool dark = ThemeProvider::isDark();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(4);
    column->addWidget(textLabel(json::textOf(wrong, {"question"}, QStringLiteral("Question")), Type::bodyStrong,
                                Palette::primaryText.pick(dark), 3, "wrongAnswerQuestion", this));
    // Each half has its own fallback, so a question left blank reads "Your answer: -. Not
    // answered", and an answered one "Your answer: B. Paris".
    column->addWidget(textLabel(QStringLiteral("Your answer: ") + json::textOf(wrong, {"selected_option"}, QStringLiteral("-")) +
                                    QStringLiteral(". ") + json::textOf(wrong, {"selected_answer"}, QStringLiteral("Not answered")),
                                Type::small, kRed.pick(dark), 3, "wrongAnswerYours", this));
    // Here a missing answer text adds nothing after the letter, since "Not answered" would make no
    // sense for the correct option.
    column->addWidget(textLabel(QStringLiteral("Correct answer: ") + json::textOf(wrong, {"correct_option"}, QStringLiteral("-")) +
                                    QStringLiteral(". ") + json::textOf(wrong, {"correct_answer"}, QString()),
                                Type::small, kGreen.pick(dark), 3, "wrongAnswerCorrect", this));
}

void WrongAnswerTile::paintEvent(QPaintEvent *)
{
    const bool dark = ThemeProvider::isDark();
    paintCard(this, kAmberGround.pick(dark), kAmber.pick(dark), Corner::field);
}

// ---- ScoreBoardDialog ----------------------------------------------------------------------------

namespace {

class BrandCard : public QFrame
{
public:
    using QFrame::QFrame;

protected:
    // The card takes no theme argument, and its outline is switched off by the invalid colour.
    void paintEvent(QPaintEvent *) override { paintCard(this, Palette::brand.pick(), QColor(), Corner::panel); }
};

// A frame whose colours are picked by the caller. It keeps them as they are, so unlike the tiles
// above it does not follow a later change of theme.
class TintedFrame : public QFrame
{
public:
    TintedFrame(QColor fill, QColor border, QWidget *parent)
        : QFrame(parent)
        , m_fill(fill)
        , m_border(border)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override { paintCard(this, m_fill, m_border, Corner::field); }

private:
    QColor m_fill, m_border;
};

// The value in the result wins over the one the caller knows; given is used only when the field is
// missing. The text returned can still be empty, which the score board handles for each field.
QString givenOr(const Json &result, std::string_view key, const QString &given)
{
    const Json *value = json::find(result, key);
    return json::isNone(value) ? given : json::text(value);
}

} // namespace

ScoreBoardDialog::ScoreBoardDialog(const Json &result, const QString &schoolName, const QString &studentName,
                                   const QString &className, QWidget *parent)
    : QWidget(parent)
    , m_figures(scoreFigures(result))
{
    setObjectName(QStringLiteral("scoreBoard"));
    // The outcome is also set as a property, so it can be read from outside without parsing the
    // labels.
    setProperty("passed", m_figures.passed);
    const bool dark = ThemeProvider::isDark();
    const QColor white = Palette::onFill.pick(dark);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scoreBoardScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Created without a parent: the scroll area takes ownership in setWidget() further down.
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);

    // Badge, "Score Board", "Submission completed".
    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    auto *badge = new IconTile(m_figures.passed ? QStringLiteral("award") : QStringLiteral("book-open"), 48, Corner::field, 24,
                               m_figures.passed ? kGreenGround : kRedGround, m_figures.passed ? kGreen : kRed, body);
    badge->setObjectName(QStringLiteral("scoreBoardBadge"));
    top->addWidget(badge);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(textLabel(QStringLiteral("Score Board"), Type::sheetTitle, Palette::primaryText.pick(dark), 1,
                                "scoreBoardTitle", body));
    titles->addWidget(textLabel(QStringLiteral("Submission completed"), Type::small, Palette::secondaryText.pick(dark), 1,
                                "scoreBoardSubtitle", body));
    top->addLayout(titles, 1);
    column->addLayout(top);

    // The blue card.
    auto *card = new BrandCard(body);
    card->setObjectName(QStringLiteral("scoreBoardCard"));
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(18, 16, 18, 18);
    cardColumn->setSpacing(10);
    // Three steps: the school in the result, then the one passed in, then the word "School" if the
    // text is still empty. The student's name below is treated the same way.
    QString school = givenOr(result, "school_name", schoolName);
    cardColumn->addWidget(textLabel(school.isEmpty() ? QStringLiteral("School") : school, Type::cardTitle, white, 2,
                                    "scoreBoardSchool", card));
    auto *pills = new QHBoxLayout;
    pills->setSpacing(8);
    const QString student = givenOr(result, "student_name", studentName);
    pills->addWidget(new ResultPill(QStringLiteral("user"), student.isEmpty() ? QStringLiteral("Student") : student, card));
    const QString klass = givenOr(result, "class_name", className);
    if (!klass.trimmed().isEmpty()) {
        auto *pill = new ResultPill(QStringLiteral("users"), klass, card);
        // Replaces the name set by the pill's constructor, so the class can be told from the
        // student. The label inside keeps its name, and text() goes on working.
        pill->setObjectName(QStringLiteral("resultPillClass"));
        pills->addWidget(pill);
    }
    pills->addStretch(1);
    cardColumn->addLayout(pills);
    auto *figures = new QHBoxLayout;
    auto *score = new QLabel(QStringLiteral("%1 / %2").arg(m_figures.score).arg(m_figures.total), card);
    score->setObjectName(QStringLiteral("scoreBoardScore"));
    score->setFont(Type::display.font());
    score->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(white)));
    figures->addWidget(score);
    figures->addStretch(1);
    // This may be the percentage stored in the result, while the bar below is filled from score
    // and total, so the two can differ when the record's own figure does.
    auto *percent = new QLabel(percentOneDecimal(m_figures.percentage), card);
    percent->setObjectName(QStringLiteral("scoreBoardPercent"));
    percent->setFont(Type::title.font());
    percent->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(white)));
    figures->addWidget(percent, 0, Qt::AlignBottom);
    cardColumn->addLayout(figures);
    auto *bar = new QProgressBar(card);
    bar->setObjectName(QStringLiteral("scoreBoardBar"));
    bar->setRange(0, 1000);
    // The bar takes whole numbers, so a range of 1000 gives steps of a tenth of a percent: 1 of 3
    // sets 333. fill is already held between 0 and 1, which keeps the value within the range.
    bar->setValue(int(std::lround(m_figures.fill * 1000)));
    bar->setTextVisible(false);
    bar->setFixedHeight(8);
    QColor track = white;
    track.setAlphaF(0.25);
    // The first arg() fills %1 and %2, the second puts the radius in both places of %3: 8 / 2 = 4.
    // As with the badge, the fixed height has to be set before it is read.
    bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: %3px; }"
                                      "QProgressBar::chunk { background: %2; border-radius: %3px; }")
                           .arg(cssColor(track), cssColor(white))
                           .arg(bar->height() / 2));
    cardColumn->addWidget(bar);
    column->addWidget(card);

    // The wrong answers.
    const int wrongCount = int(m_figures.wrongAnswers.size());
    column->addWidget(textLabel(wrongCount ? QStringLiteral("Wrong Answers (%1)").arg(wrongCount)
                                           : QStringLiteral("All answers are correct"),
                                Type::titleMedium, Palette::primaryText.pick(dark), 1, "scoreBoardWrongHeading", body));
    if (wrongCount == 0) {
        auto *note = new TintedFrame(kGreenGround.pick(dark), kGreen.pick(dark), body);
        note->setObjectName(QStringLiteral("scoreBoardAllCorrect"));
        auto *noteRow = new QHBoxLayout(note);
        noteRow->setContentsMargins(12, 10, 12, 10);
        noteRow->addWidget(textLabel(QStringLiteral("Great work. No corrections needed."), Type::bodyMedium,
                                     kGreenText.pick(dark), 2, "scoreBoardAllCorrectText",
                                     note));
        column->addWidget(note);
    }
    for (const Json &wrong : m_figures.wrongAnswers)
        column->addWidget(new WrongAnswerTile(wrong, body));

    auto *done = new QPushButton(QStringLiteral("Done"), body);
    done->setObjectName(QStringLiteral("scoreBoardDone"));
    // The handle is looked up at the click because it does not exist yet in the constructor:
    // open() builds the dialog first and hands it to the overlay afterwards. Closing it lets the
    // wait in open() finish.
    connect(done, &QPushButton::clicked, this, [this] { Overlay::handleOf(this).close(true); });
    column->addSpacing(4);
    column->addWidget(done);
    column->addStretch(1);

    // Set once the body has its layout and contents, as QScrollArea expects; from here on the
    // scroll area owns it.
    scroll->setWidget(body);
    outer->addWidget(scroll);
    setMinimumWidth(420);
    // The hint is right only now that all the parts are in the body. A body 300 high asks for 308,
    // while a long list of wrong answers stops at 640 and scrolls.
    setMinimumHeight(std::min(640, body->sizeHint().height() + 8));
}

// The arguments are taken by value because the coroutine outlives the call: its frame keeps them,
// whereas references could dangle once it is suspended.
QCoro::Task<> ScoreBoardDialog::open(Json result, QString schoolName, QString studentName, QString className)
{
    Navigator *nav = Navigator::instance();
    // Checked before the dialog is created, so nothing is left without an owner. The task then
    // simply completes, and the caller cannot tell this from a closed dialog.
    if (!nav || !nav->overlay())
        co_return;
    auto *dialog = new ScoreBoardDialog(result, schoolName, studentName, className);
    // The dialog is made non-dismissible, so its Done button is the way out it offers.
    const ModalHandle handle = nav->overlay()->openDialog(
        dialog, ModalOptions{.dismissible = false, .objectName = QStringLiteral("scoreBoardScrim"), .maxWidth = 560});
    // Holds the caller until the dialog has closed. The dialog may be gone by then, so it must not
    // be used after this line.
    co_await handle.result();
}

// ---- ResultsSheet --------------------------------------------------------------------------------

ResultsSheet::ResultsSheet(std::vector<Json> results, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("resultsSheet"));
    const bool dark = ThemeProvider::isDark();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The head above the scrolling rows: it stays in view. The overlay draws the drag handle.
    SheetHead head;
    head.heading = QStringLiteral("Results");
    head.namePrefix = QStringLiteral("resultsSheet");
    head.headingName = QStringLiteral("resultsSheetTitle");
    head.handleBar = false;
    head.margins = QMargins(20, 8, 12, 8);
    // Added to the outer layout, beside the scroll area rather than inside it.
    addSheetHead(outer, this, head);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("resultsSheetScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 0, 20, 20);
    column->setSpacing(8);
    // This test has to come before the loop, which moves results away and leaves the vector in an
    // unspecified state.
    if (results.empty())
        column->addWidget(textLabel(QStringLiteral("No attempts yet."), Type::body, Palette::secondaryText.pick(dark), 1,
                                    "resultsSheetEmpty", body));
    // Moving avoids copying every record. The sorted vector is a temporary, but the range-based
    // loop keeps it alive until its end.
    for (const Json &result : resultsOrder(std::move(results))) {
        auto *row = new TintedFrame(Palette::card.pick(dark), Palette::outline.pick(dark), body);
        row->setObjectName(QStringLiteral("resultRow"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(14, 10, 14, 10);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        QString name = json::textOf(result, {"student_name", "user_name"});
        // Asks whether either key holds a value instead of whether the text is empty, so "Student"
        // stands in only for a name missing under both keys.
        if (json::isNone(json::firstOf(result, {"student_name", "user_name"})))
            name = QStringLiteral("Student");
        texts->addWidget(textLabel(name, Type::rowTitle, Palette::primaryText.pick(dark), 1, "resultRowName", row));
        texts->addWidget(textLabel(resultSubtitle(result), Type::small, Palette::secondaryText.pick(dark), 1,
                                   "resultRowSubtitle", row));
        line->addLayout(texts, 1);
        auto *scoreColumn = new QVBoxLayout;
        scoreColumn->setSpacing(0);
        // Shows the stored texts as they are, for example "7/10", while the order of the rows
        // comes from the score read as a whole number.
        auto *score = textLabel(textAt(result, "score") + QLatin1Char('/') + textAt(result, "total_questions"), Type::bodyStrong,
                                Palette::primaryText.pick(dark), 1, "resultRowScore", row);
        score->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        scoreColumn->addWidget(score);
        auto *caption = textLabel(QStringLiteral("Score"), Type::footnote, Palette::secondaryText.pick(dark), 1, "resultRowCaption", row);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        scoreColumn->addWidget(caption);
        line->addLayout(scoreColumn);
        column->addWidget(row);
    }
    // Takes up the space left under a few rows, which would otherwise be spread out over the
    // height of the sheet.
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
}

} // namespace qb
