#include "widgets/form_fields.h"

#include "core/app_theme.h"
#include "core/icons.h"
#include "core/overlay.h"
#include "core/sheet_fit.h"
#include "widgets/progress_ring.h"
#include "widgets/card_shadow.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qb {

namespace {

constexpr int kFieldHeight = 48;
constexpr int kButtonHeight = 50;
constexpr int kIconSize = 18;

} // namespace

// ---- FieldIcon ---------------------------------------------------------------------------------

FieldIcon::FieldIcon(QLineEdit *field, const QString &featherName, QLineEdit::ActionPosition position)
    : QObject(field), m_field(field), m_name(featherName)
{
    m_action = field->addAction(QIcon(), position);
    paint();
    field->installEventFilter(this);
}

QToolButton *FieldIcon::button() const
{
    for (QObject *object : m_action->associatedObjects()) {
        if (auto *button = qobject_cast<QToolButton *>(object))
            return button;
    }
    return nullptr;
}

void FieldIcon::setFeatherName(const QString &featherName)
{
    m_name = featherName;
    paint();
}

void FieldIcon::paint()
{
    // The hint colour of the theme in force (the field's placeholder colour follows it).
    const QColor color = Palette::secondaryText.pick();
    m_action->setIcon(QIcon(icons::pixmapByName(m_name, color, kIconSize)));
}

bool FieldIcon::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange))
        paint();
    return QObject::eventFilter(watched, event);
}

// ---- ComboIcon ---------------------------------------------------------------------------------

ComboIcon::ComboIcon(QComboBox *box, const QString &featherName)
    : QObject(box), m_box(box), m_label(new QLabel(box)), m_name(featherName)
{
    m_label->setObjectName(box->objectName() + QStringLiteral("Icon"));
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->setFixedSize(kIconSize, kIconSize);
    box->setProperty("leadingIcon", true);
    box->style()->unpolish(box);
    box->style()->polish(box);
    paint();
    place();
    box->installEventFilter(this);
}

void ComboIcon::paint()
{
    m_label->setPixmap(icons::pixmapByName(m_name, Palette::secondaryText.pick(), kIconSize));
}

void ComboIcon::place()
{
    // Where a field's leading icon stands: 14 from the left edge, centred in the height.
    m_label->move(14, (m_box->height() - kIconSize) / 2);
}

bool ComboIcon::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_box) {
        if (event->type() == QEvent::Resize)
            place();
        else if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
            paint();
    }
    return QObject::eventFilter(watched, event);
}

// ---- SecretToggle ------------------------------------------------------------------------------

SecretToggle::SecretToggle(QLineEdit *field)
    : QObject(field), m_field(field), m_icon(new FieldIcon(field, QStringLiteral("eye"), QLineEdit::TrailingPosition))
{
    if (QToolButton *b = m_icon->button()) {
        b->setObjectName(field->objectName() + QStringLiteral("Toggle"));
        b->setCursor(Qt::PointingHandCursor);
    }
    connect(m_icon->action(), &QAction::triggered, this, &SecretToggle::pressed);
    setShown(false);
}

void SecretToggle::setShown(bool shown)
{
    m_shown = shown;
    m_field->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    m_icon->setFeatherName(shown ? QStringLiteral("eye-off") : QStringLiteral("eye"));
    const QString tip = shown ? QStringLiteral("Hide") : QStringLiteral("Show");
    m_icon->action()->setToolTip(tip);
    m_icon->action()->setText(tip);
}

// ---- fields and captions -----------------------------------------------------------------------

QLineEdit *makeInputField(QWidget *parent, const QString &objectName, const QString &hint, const QString &leadingIcon,
                          bool fieldFill)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(hint);
    field->setAccessibleName(hint);
    field->setFixedHeight(kFieldHeight);
    if (fieldFill)
        field->setProperty("fieldFill", true);
    if (!leadingIcon.isEmpty())
        new FieldIcon(field, leadingIcon, QLineEdit::LeadingPosition);
    // A field with the search icon looks for something: its text is no input of a form.
    if (leadingIcon == QLatin1String("search"))
        field->setProperty(kSearchFieldProperty, true);
    return field;
}

QLabel *addHeading(QVBoxLayout *layout, QWidget *parent, const QString &title, const QString &subtitle,
                   const TextStyle &style, int spaceAfter)
{
    auto *heading = new QLabel(title, parent);
    heading->setWordWrap(true);
    setTextStyle(heading, style);
    layout->addWidget(heading);
    layout->addSpacing(4);
    auto *line = new QLabel(subtitle, parent);
    line->setProperty("secondary", true);
    line->setWordWrap(true);
    layout->addWidget(line);
    layout->addSpacing(spaceAfter);
    return heading;
}

QLabel *addLabelledField(QVBoxLayout *layout, QWidget *parent, const QString &caption, QWidget *field)
{
    auto *label = new QLabel(caption, parent);
    label->setProperty("caption", true);
    label->setBuddy(field);
    label->setObjectName(field->objectName() + QStringLiteral("Caption"));
    layout->addWidget(label);
    layout->addSpacing(6);
    layout->addWidget(field);
    return label;
}

QLabel *makeFieldMessage(QWidget *parent, const QString &objectName)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    setTextStyle(label, Type::fieldMessage);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(Palette::error.pick(false))));
    label->hide();
    return label;
}

void setFieldMessage(QWidget *field, QLabel *message, const QString &text)
{
    message->setText(text);
    message->setVisible(!text.isEmpty());
    setStyleProperty(field, "error", !text.isEmpty());
}

// ---- ErrorBox ----------------------------------------------------------------------------------

ErrorBox::ErrorBox(QWidget *parent) : QFrame(parent), m_label(new QLabel(this))
{
    setObjectName(QStringLiteral("errorBox"));
    m_label->setObjectName(QStringLiteral("errorText"));
    m_label->setWordWrap(true);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The same pale red in both themes, so the text reads the same everywhere.
    setStyleSheet(QStringLiteral("QFrame#errorBox { background: %1; border: 1px solid %2; border-radius: %4px; }"
                                 "QLabel#errorText { color: %3; background: transparent; %5 }")
                      .arg(cssColor(Palette::errorGround.pick(false)), cssColor(Palette::errorBorder.pick(false)),
                           cssColor(Palette::error.pick(false)))
                      .arg(Corner::field)
                      .arg(cssFont(Type::smallStrong)));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->addWidget(m_label);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    hide();
}

void ErrorBox::setText(const std::optional<QString> &text)
{
    m_label->setText(text.value_or(QString()));
    setVisible(text.has_value());
}

QString ErrorBox::text() const
{
    return isVisibleTo(parentWidget()) ? m_label->text() : QString();
}

// ---- BusyButton --------------------------------------------------------------------------------

namespace {
// A label is shown as written: "&" is not a mnemonic marker.
QString literalLabel(const QString &label)
{
    return QString(label).replace(QLatin1Char('&'), QStringLiteral("&&"));
}
} // namespace

BusyButton::BusyButton(const QString &label, QWidget *parent)
    : QPushButton(literalLabel(label), parent), m_label(literalLabel(label)), m_ring(new ProgressRing(20, 2, Palette::onFill.pick(false), this))
{
    setFixedHeight(kButtonHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    m_ring->hide();
}

void BusyButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    const bool labelled = busy && !m_busyLabel.isEmpty();
    setText(busy ? (labelled ? literalLabel(m_busyLabel) : QString()) : m_label);
    // A labelled ring stands where an icon would: a clear icon of its size keeps the room.
    if (labelled) {
        m_idleIcon = {icon(), iconSize()};
        QPixmap room(m_ring->size());
        room.fill(Qt::transparent);
        setIconSize(m_ring->size());
        setIcon(QIcon(room));
    } else if (m_idleIcon) {
        setIcon(m_idleIcon->first);
        setIconSize(m_idleIcon->second);
        m_idleIcon.reset();
    }
    setAccessibleName(QString(m_label).replace(QStringLiteral("&&"), QStringLiteral("&")));
    setEnabled(!busy);
    // A busy button keeps its colour (the style sheet's busy state), only its label turns
    // into the ring.
    setStyleProperty(this, "busy", busy);
    m_ring->setVisible(busy);
    placeRing();
}

void BusyButton::setBusyLabel(const QString &label)
{
    m_busyLabel = label;
}

void BusyButton::setLabel(const QString &label)
{
    m_label = literalLabel(label);
    if (!m_busy)
        setText(m_label);
}

void BusyButton::placeRing()
{
    int x = (width() - m_ring->width()) / 2;
    if (m_busy && !m_busyLabel.isEmpty()) {
        // The style sets the icon 4 pixels before the text and centres the two together.
        const int together = m_ring->width() + 4 + fontMetrics().horizontalAdvance(text());
        x = (width() - together) / 2;
    }
    m_ring->move(x, (height() - m_ring->height()) / 2);
}

void BusyButton::setColor(const QColor &color)
{
    if (!color.isValid()) {
        setStyleSheet({});
        return;
    }
    setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %4; }"
                                 "QPushButton:hover { background: %2; }"
                                 "QPushButton:pressed { background: %3; }"
                                 "QPushButton[busy=\"true\"]:disabled { background: %1; }")
                      .arg(cssColor(color), cssColor(color.darker(110)), cssColor(color.darker(125)),
                           cssColor(Palette::onFill.pick(false))));
}

void BusyButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    placeRing();
}

// ---- FormFooter --------------------------------------------------------------------------------

FormFooter::FormFooter(const QString &buttonLabel, ErrorStyle style, int gap, QWidget *parent)
    : QWidget(parent), m_button(new BusyButton(buttonLabel, this))
{
    setObjectName(QStringLiteral("formFooter"));
    // The row a sheet keeps in view when its fields scroll.
    setProperty(kSheetActionsProperty, true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (style == ErrorStyle::box) {
        m_box = new ErrorBox(this);
        layout->addWidget(m_box);
    } else {
        m_line = new QLabel(this);
        m_line->setObjectName(QStringLiteral("errorText"));
        m_line->setWordWrap(true);
        m_line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_line->setFont(Type::smallBold.font());
        m_line->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(Palette::error.pick(false))));
        m_line->hide();
        layout->addWidget(m_line);
    }
    layout->addSpacing(gap);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(20);
    row->addWidget(m_button);
    layout->addLayout(row);
}

void FormFooter::setError(const std::optional<QString> &text)
{
    if (m_box) {
        m_box->setText(text);
        return;
    }
    m_line->setText(text.value_or(QString()));
    m_line->setVisible(text.has_value());
}

QString FormFooter::error() const
{
    if (m_box)
        return m_box->text();
    return m_line->isVisibleTo(this) ? m_line->text() : QString();
}

void FormFooter::setBusy(bool busy)
{
    m_button->setBusy(busy);
}

bool FormFooter::isBusy() const
{
    return m_button->isBusy();
}

QLabel *FormFooter::setNote(const QString &text, int buttonWidth)
{
    if (!m_note) {
        m_note = new QLabel(this);
        m_note->setObjectName(QStringLiteral("reviewNote"));
        m_note->setProperty("secondary", true);
        m_note->setWordWrap(true);
        auto *row = static_cast<QHBoxLayout *>(static_cast<QVBoxLayout *>(layout())->itemAt(layout()->count() - 1)->layout());
        row->insertWidget(0, m_note, 1, Qt::AlignVCenter);
    }
    m_note->setText(text);
    m_button->setFixedWidth(buttonWidth);
    return m_note;
}

// ---- layout ------------------------------------------------------------------------------------

QScrollArea *makeCentredColumn(QWidget *page, QWidget *content, int maxWidth, int margin, Qt::Alignment vertical)
{
    auto *scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("pageScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto *host = new QWidget;
    host->setObjectName(QStringLiteral("pageColumnHost"));
    auto *rows = new QVBoxLayout(host);
    rows->setContentsMargins(margin, margin, margin, margin);
    rows->addStretch(vertical & Qt::AlignTop ? 0 : 1);
    auto *columns = new QHBoxLayout;
    columns->addStretch(1);
    content->setMaximumWidth(maxWidth);
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    columns->addWidget(content, 100);
    columns->addStretch(1);
    rows->addLayout(columns);
    rows->addStretch(1);
    scroll->setWidget(host);
    // The page's own background shows through (setWidget turns filling on).
    host->setAutoFillBackground(false);
    // The column keeps its place when the scroll bar comes and goes (a message grows the form):
    // the bar's width is given to the left margin too, so the centre stays the window's.
    QScrollBar *bar = scroll->verticalScrollBar();
    QObject::connect(bar, &QScrollBar::rangeChanged, host, [rows, bar, margin](int, int maximum) {
        const int extra = maximum > 0 ? bar->sizeHint().width() : 0;
        if (rows->contentsMargins().left() != margin + extra)
            rows->setContentsMargins(margin + extra, margin, margin, margin);
    });
    return scroll;
}

void setButtonIcon(QAbstractButton *button, const QString &featherName, const QColor &color, int size)
{
    // The icon is drawn into a wider transparent pixmap: Qt keeps only 4 pixels before the text.
    constexpr int kGap = 6;
    const QPixmap glyph = icons::pixmapByName(featherName, color, size);
    const qreal ratio = glyph.devicePixelRatio();
    QPixmap padded(QSize(size + kGap, size) * ratio);
    padded.setDevicePixelRatio(ratio);
    padded.fill(Qt::transparent);
    QPainter painter(&padded);
    painter.drawPixmap(0, 0, glyph);
    painter.end();
    button->setIcon(QIcon(padded));
    button->setIconSize(QSize(size + kGap, size));
}

bool opensFieldPicker(const QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease)
        return static_cast<const QMouseEvent *>(event)->button() == Qt::LeftButton;
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *press = static_cast<const QKeyEvent *>(event);
    if (press->modifiers() & ~Qt::KeypadModifier)
        return false;
    const int key = press->key();
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F4;
}

void setVisibleLines(QPlainTextEdit *field, int lines)
{
    // The style sheet's border and padding become the frame's margins once the field is polished.
    field->ensurePolished();
    const QMargins frame = field->contentsMargins();
    const int document = 2 * int(std::ceil(field->document()->documentMargin()));
    // Each line takes its height rounded up to a whole pixel, and the field counts the last
    // line as shown only with a pixel to spare below it.
    const QFontMetricsF metrics(field->font());
    const int text = std::max(1, lines) * int(std::ceil(std::max(metrics.height(), metrics.lineSpacing())));
    constexpr int kSpare = 1;
    field->setFixedHeight(text + document + frame.top() + frame.bottom() + kSpare);
}

void setTextStyle(QWidget *widget, const TextStyle &style)
{
    widget->setFont(style.font());
}

QFrame *makeCard(QWidget *parent, const QString &objectName, int radius, int padding)
{
    auto *card = new QFrame(parent);
    card->setObjectName(objectName);
    card->setProperty("card", true);
    if (radius != Corner::card)
        card->setStyleSheet(QStringLiteral("QFrame#%1 { border-radius: %2px; }").arg(objectName).arg(radius));
    card->setGraphicsEffect(new CardShadowEffect(24, QPointF(0, 6), withOpacity(Palette::shadow.pick(), 0.16), radius, card));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(0);
    return card;
}

} // namespace qb
