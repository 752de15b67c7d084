/*
 * Shows one class in a sheet, with its figures, attendance, teacher and some students, and starts
 * the actions offered on it. showClassDetailSheet() opens the sheet, its first show event starts
 * the request, and rebuild() draws the body again from the stored reply and the loading and
 * failure flags. The action buttons close the sheet and then work on a copy of the class through
 * the administration screen, while the student list opens only as long as the detail sheet is
 * still there. The code after a wait checks guarded pointers before it uses the screen or a sheet,
 * since either can go away meanwhile.
 */
#include "screens/administration/class_detail_sheet.h"

#include "core/app_theme.h"
#include "core/async.h"
#include "core/class_records.h"
#include "core/dialogs.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "core/overlay.h"
#include "screens/administration/admin_classes_rules.h"
#include "screens/administration/admin_classes_screen.h"
#include "screens/administration/admin_users_rules.h"
#include "screens/administration/class_form_sheets.h"
#include "screens/administration/class_promotion_sheet.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/form_fields.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr SheetHeights kDetailHeights{0.88, 0.48, 0.96};
constexpr SheetHeights kStudentsHeights{0.78, 0.42, 0.92};
constexpr int kStripHeight = 118;
// Used for painting and for the strip's minimum width, so both follow a change here.
constexpr int kBarWidth = 18;

// The green, amber and lighter blue of the class figures.
const QColor kHomework(0xFF10B981);
const QColor kLightBlue(0xFF38BDF8);

QLabel *greyText(const QString &text, const QString &name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    setTextStyle(label, Type::small);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(Palette::secondaryText.pick())));
    return label;
}

// A full-width card with a thin border: the icon and the title, then the body.
QFrame *makePanel(const QString &title, const QString &icon, QWidget *body, const QString &name)
{
    auto *panel = new QFrame;
    panel->setObjectName(name);
    panel->setAttribute(Qt::WA_StyledBackground);
    // The rule is tied to the panel's object name because a QLabel is a QFrame too: a plain QFrame
    // rule would draw the border around the icon and the texts as well. Each panel therefore needs
    // a name that works as a style sheet selector.
    panel->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: %3; border-radius: %4px; }")
                             .arg(name, cssColor(Palette::card.pick()), cssBorder(Palette::outline.pick()))
                             .arg(Corner::card));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(14, 12, 14, 14);
    column->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    auto *glyph = new QLabel(panel);
    glyph->setPixmap(icons::pixmapByName(icon, Palette::brand.pick(), 17));
    head->addWidget(glyph);
    auto *caption = new QLabel(title, panel);
    caption->setObjectName(name + QStringLiteral("Title"));
    setTextStyle(caption, Type::bodyStrong.atSize(14));
    head->addWidget(caption, 1);
    column->addLayout(head);
    // The body arrives without a parent; adding it to the panel's layout makes the panel its
    // owner.
    column->addWidget(body);
    return panel;
}

// A rounded card filled with its accent: the icon, the value and the label.
QFrame *makeMetric(const QString &label, const QString &value, const QString &icon, const QColor &accent, const QString &name)
{
    auto *card = new QFrame;
    card->setObjectName(name);
    card->setAttribute(Qt::WA_StyledBackground);
    // The background takes the accent at 8 % opacity, while the icon and the value use it in full.
    // The selector is again limited to this card by its name.
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: %3px; }")
                            .arg(name, cssColor(withOpacity(accent, 0.08)))
                            .arg(Corner::card));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    auto *glyph = new QLabel(card);
    glyph->setPixmap(icons::pixmapByName(icon, accent, 20));
    row->addWidget(glyph);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *number = new QLabel(value, card);
    number->setObjectName(name + QStringLiteral("Value"));
    setTextStyle(number, Type::statValue);
    number->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(accent)));
    texts->addWidget(number);
    auto *caption = new QLabel(label, card);
    caption->setObjectName(name + QStringLiteral("Label"));
    setTextStyle(caption, Type::badge.atSize(11));
    caption->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(Palette::secondaryText.pick())));
    texts->addWidget(caption);
    row->addLayout(texts, 1);
    return card;
}

// The percentage and the present text are shown in either case; the bars are added only if at
// least one month is marked, otherwise a line of text takes their place.
QWidget *makeAttendanceGraph(const Json &attendance)
{
    auto *graph = new QWidget;
    graph->setObjectName(QStringLiteral("classAttendanceGraph"));
    auto *column = new QVBoxLayout(graph);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *figureRow = new QHBoxLayout;
    figureRow->setSpacing(12);
    auto *figure = new QLabel(classDetail::percentText(attendance), graph);
    figure->setObjectName(QStringLiteral("classAttendancePercent"));
    setTextStyle(figure, Type::display);
    figure->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(Palette::brand.pick())));
    figureRow->addWidget(figure);
    auto *present = greyText(classDetail::presentText(attendance), QStringLiteral("classAttendancePresent"), graph);
    figureRow->addWidget(present, 1, Qt::AlignVCenter);
    column->addLayout(figureRow);
    if (!classDetail::hasMarkedMonths(attendance)) {
        column->addWidget(greyText(QStringLiteral("No attendance has been marked yet."), QStringLiteral("classAttendanceEmpty"), graph));
        return graph;
    }
    std::vector<classDetail::MonthBar> bars;
    for (const Json &month : classDetail::mapList(json::find(attendance, "monthly")))
        bars.push_back(classDetail::monthBar(month));
    column->addWidget(new ClassMonthBars(std::move(bars), graph));
    return graph;
}

// Null when there is no navigator, so callers have to test the result before opening a sheet.
Overlay *overlay()
{
    Navigator *navigator = Navigator::instance();
    return navigator ? navigator->overlay() : nullptr;
}

} // namespace

// ---- The month bars -------------------------------------------------------------------------

ClassMonthBars::ClassMonthBars(std::vector<classDetail::MonthBar> bars, QWidget *parent)
    : QWidget(parent), m_bars(std::move(bars))
{
    setObjectName(QStringLiteral("classMonthBars"));
    // The strip takes whatever width the layout offers, while its height is fixed; paintEvent()
    // divides that width evenly among the bars.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kStripHeight);
}

QSize ClassMonthBars::sizeHint() const
{
    // 40 pixels a month: twelve bars ask for 480.
    return {int(m_bars.size()) * 40, kStripHeight};
}

QSize ClassMonthBars::minimumSizeHint() const
{
    // A bar of 18 pixels and a gap of 4 make 22 a month, so twelve bars need at least 264.
    return {int(m_bars.size()) * (kBarWidth + 4), kStripHeight};
}

void ClassMonthBars::paintEvent(QPaintEvent *)
{
    // Without bars there is nothing to draw, and the slot width below would be divided by zero.
    if (m_bars.empty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const TextStyle captionStyle = Type::badge.atSize(10);
    const TextStyle labelStyle = Type::tileCaption;
    const QFont captionFont = captionStyle.font(font());
    const QFont labelFont = labelStyle.font(font());
    const int labelHeight = QFontMetrics(labelFont).height();
    const int captionHeight = QFontMetrics(captionFont).height();
    // Room for the month names is taken off the bottom first. With a strip of 118 and a label
    // height of 14, the bars stand on 118 - 14 - 4 = 100.
    const int base = height() - labelHeight - 4; // the common base line
    const qreal slot = qreal(width()) / qreal(m_bars.size());
    for (size_t i = 0; i < m_bars.size(); ++i) {
        const classDetail::MonthBar &bar = m_bars[i];
        // The middle of the bar's slot: at a width of 480 with twelve bars a slot is 40 wide, so
        // the first centre is at 20 and the last at 460.
        const qreal centre = slot * (qreal(i) + 0.5);
        // Caps the bar so that its caption still fits above it. With a base of 100 and a caption
        // height of 12 the limit is 86; the bar then starts at 14 and its caption at 14 - 12 - 2 =
        // 0, the top edge.
        const int height = qMin(bar.height, base - captionHeight - 2);
        const QRectF shape(centre - kBarWidth / 2.0, base - height, kBarWidth, height);
        painter.setPen(Qt::NoPen);
        painter.setBrush(bar.marked ? Palette::brand.pick() : Palette::outline.pick());
        painter.drawRoundedRect(shape, kBarWidth / 2.0, kBarWidth / 2.0);
        painter.setFont(captionFont);
        painter.setPen(bar.marked ? Palette::primaryText.pick() : Palette::secondaryText.pick());
        painter.drawText(QRectF(centre - slot / 2, shape.top() - captionHeight - 2, slot, captionHeight), Qt::AlignCenter,
                         bar.caption);
        painter.setFont(labelFont);
        painter.setPen(Palette::secondaryText.pick());
        // A month name wider than its slot is shortened with an ellipsis instead of running into
        // its neighbour.
        const QString label = QFontMetrics(labelFont).elidedText(bar.label, Qt::ElideRight, int(slot));
        painter.drawText(QRectF(centre - slot / 2, base + 4, slot, labelHeight), Qt::AlignCenter, label);
    }
}

// ---- The detail sheet -----------------------------------------------------------------------

ClassDetailSheet::ClassDetailSheet(AdminClassesScreen *screen, const Json &row) : m_screen(screen), m_row(row)
{
    setObjectName(QStringLiteral("classDetailSheet"));
    setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 4, 20, 16);
    column->setSpacing(10);

    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    auto *glyph = new QLabel(this);
    glyph->setFixedSize(40, 40);
    glyph->setAlignment(Qt::AlignCenter);
    glyph->setPixmap(icons::pixmapByName(QStringLiteral("layers"), Palette::brand.pick(), 22));
    glyph->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                             .arg(cssColor(withOpacity(Palette::brand.pick(), 0.10)))
                             .arg(Corner::field));
    head->addWidget(glyph);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("classDetailTitle"));
    m_title->setWordWrap(true);
    // The title's own width is ignored, so a long class name wraps in the space the buttons leave
    // and does not widen the sheet.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTextStyle(m_title, Type::sheetTitle);
    head->addWidget(m_title, 1);
    // The first text of each entry does two jobs: it completes the button's object name, by which
    // actionButton() finds it, and it is the action that runAction() compares. Changing one here
    // means changing it there.
    const struct
    {
        const char *name;
        const char *tip;
        const char *icon;
        bool red;
    } actions[] = {{"Edit", "Edit", "edit-2", false},
                   {"Delete", "Delete", "trash-2", true},
                   {"Duplicate", "Duplicate", "copy", false},
                   {"Promote", "Promote", "trending-up", false}};
    for (const auto &action : actions) {
        auto *button = new QToolButton(this);
        button->setObjectName(QStringLiteral("classDetail") + QLatin1String(action.name));
        button->setToolTip(QLatin1String(action.tip));
        button->setAutoRaise(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setIcon(icons::pixmapByName(QLatin1String(action.icon), action.red ? Palette::error.pick() : Palette::brand.pick(), 20));
        button->setIconSize(QSize(20, 20));
        button->setFixedSize(36, 36);
        // The click handler needs a text of its own, since the table is a local of this
        // constructor and is gone by the time a button is pressed.
        const QString name = QLatin1String(action.name);
        connect(button, &QToolButton::clicked, this, [this, name] { runAction(name); });
        head->addWidget(button);
    }
    column->addLayout(head);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("classDetailProgress"));
    // An equal minimum and maximum of 0 turn the bar into a busy indicator without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(4);
    column->addWidget(m_progress);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("classDetailScroll"));
    // The body follows the width of the scroll area, which is why the horizontal scroll bar can
    // stay off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_body = new QWidget(scroll);
    m_body->setObjectName(QStringLiteral("classDetailBody"));
    m_bodyColumn = new QVBoxLayout(m_body);
    m_bodyColumn->setContentsMargins(0, 0, 0, 0);
    m_bodyColumn->setSpacing(12);
    scroll->setWidget(m_body);
    column->addWidget(scroll, 1);
    // Sets the title and the first state of the body before the sheet is shown; the request itself
    // waits for showEvent().
    rebuild();
}

Json ClassDetailSheet::classMap() const
{
    // Worked out anew at each call from the reply and the row the sheet was opened with, so the
    // title and the actions use the reply's data once it has come.
    return classDetail::shownClass(m_reply, m_row);
}

QToolButton *ClassDetailSheet::actionButton(const QString &name) const
{
    // Null for a name that has no button.
    return findChild<QToolButton *>(QStringLiteral("classDetail") + name);
}

void ClassDetailSheet::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // A widget can be shown more than once, for example after being hidden; the flag keeps the
    // request to the first time.
    if (m_started)
        return;
    m_started = true;
    launch(load(), QStringLiteral("class detail"));
}

QCoro::Task<> ClassDetailSheet::load()
{
    // Watches the sheet itself, which the user can close while the request is running.
    QPointer<ClassDetailSheet> self(this);
    QPointer<AdminClassesScreen> screen = m_screen;
    const std::optional<qint64> id = classRecord::anyId(m_row);
    // Without a screen or a usable id no request can be made. The sheet goes straight to its
    // failure panel and still emits loaded(), so whoever waits for the signal is not left hanging.
    if (!screen || !id) {
        m_loading = false;
        m_failed = true;
        rebuild();
        emit loaded();
        co_return;
    }
    std::shared_ptr<SchoolApiService> api = screen->api();
    const QString token = screen->token();
    Json reply;
    bool failed = false;
    // Only the fact of a failure is kept, because the panel shows a fixed text whatever the cause.
    try {
        reply = co_await api->getAdminClassDetail(token, QString::number(*id));
    } catch (...) {
        failed = true;
    }
    // Has to come before any member is touched: if the sheet was closed during the wait, the reply
    // is dropped and no signal is sent.
    if (!self)
        co_return;
    m_loading = false;
    m_failed = failed;
    // A reply that is not an object is stored as an empty one, so the lookups in rebuild() always
    // work on an object. It does not count as a failure; the figures then show "0".
    if (!failed)
        m_reply = reply.is_object() ? std::move(reply) : Json::object();
    rebuild();
    emit loaded();
}

// Draws one of three states: loading, failed or loaded, tested in that order. It starts from an
// empty column each time, so it can be called again whenever the flags or the reply have changed.
void ClassDetailSheet::rebuild()
{
    m_title->setText(classes::classDisplayName(classMap()));
    m_progress->setVisible(m_loading);
    // takeAt() hands the layout item over to the caller, and deleting an item does not delete its
    // widget, so both are released. The widgets go with deleteLater(), which lets events still
    // being handled for them finish. The column holds only widgets and stretches, so there are no
    // nested layouts to empty.
    while (QLayoutItem *item = m_bodyColumn->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    // While loading, the body stays blank and the thin bar under the title is the only sign of
    // work.
    if (m_loading) {
        m_bodyColumn->addStretch(1);
        return;
    }
    if (m_failed) {
        m_bodyColumn->addWidget(makePanel(QStringLiteral("Class data unavailable"), QStringLiteral("alert-circle"),
                                          greyText(QStringLiteral("Please refresh and try again."), QStringLiteral("classDetailFailureText"), nullptr),
                                          QStringLiteral("classDetailFailure")));
        m_bodyColumn->addStretch(1);
        return;
    }
    // A count missing from the summary is shown as "0" through the fallback text of each card.
    const Json summary = classDetail::asMap(json::find(m_reply, "summary"));
    auto *figures = new QWidget;
    figures->setObjectName(QStringLiteral("classDetailFigures"));
    auto *grid = new QGridLayout(figures);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(10);
    // The four cards form two rows of two: students and homework above, syllabus and online tests
    // below.
    grid->addWidget(makeMetric(QStringLiteral("Students"), json::textOf(summary, {"student_count"}, QStringLiteral("0")), QStringLiteral("users"),
                               Palette::brand.pick(), QStringLiteral("classMetricStudents")), 0, 0);
    grid->addWidget(makeMetric(QStringLiteral("Homework"), json::textOf(summary, {"homework_count"}, QStringLiteral("0")), QStringLiteral("book-open"),
                               kHomework, QStringLiteral("classMetricHomework")), 0, 1);
    grid->addWidget(makeMetric(QStringLiteral("Syllabus"), json::textOf(summary, {"syllabus_count"}, QStringLiteral("0")), QStringLiteral("file-text"),
                               Palette::warning.pick(), QStringLiteral("classMetricSyllabus")), 1, 0);
    grid->addWidget(makeMetric(QStringLiteral("Online Tests"), json::textOf(summary, {"online_test_count"}, QStringLiteral("0")), QStringLiteral("monitor"),
                               kLightBlue, QStringLiteral("classMetricOnlineTests")), 1, 1);
    m_bodyColumn->addWidget(figures);

    m_bodyColumn->addWidget(makePanel(QStringLiteral("Attendance Average"), QStringLiteral("bar-chart-2"),
                                      makeAttendanceGraph(classDetail::asMap(json::find(m_reply, "attendance"))),
                                      QStringLiteral("classAttendancePanel")));

    const Json teacher = classDetail::asMap(json::find(m_reply, "teacher"));
    auto *teacherBody = new QWidget;
    auto *teacherColumn = new QVBoxLayout(teacherBody);
    teacherColumn->setContentsMargins(0, 0, 0, 0);
    teacherColumn->setSpacing(8);
    // An empty teacher record reads "Not assigned". A record that has data but no name still
    // counts as a teacher and is labelled "Teacher".
    if (teacher.empty()) {
        teacherColumn->addWidget(greyText(QStringLiteral("Not assigned"), QStringLiteral("classTeacherNone"), teacherBody));
    } else {
        const Json *name = json::find(teacher, "name");
        auto *label = new QLabel(json::isNone(name) ? QStringLiteral("Teacher") : json::text(name), teacherBody);
        label->setObjectName(QStringLiteral("classTeacherName"));
        setTextStyle(label, Type::bodyStrong);
        teacherColumn->addWidget(label);
        const QStringList chips = classDetail::teacherChips(teacher);
        // Without chips no row is added, which avoids an empty gap under the name.
        if (!chips.isEmpty()) {
            auto *chipRow = new QHBoxLayout;
            chipRow->setSpacing(6);
            for (const QString &text : chips) {
                auto *chip = new QLabel(text, teacherBody);
                chip->setObjectName(QStringLiteral("classTeacherChip"));
                // The arg() calls fill the lowest free places in turn: the two colours take %1 and
                // %2, the radius %3, then the padding and the font %4 and %5. Swapping the calls
                // would put values into the wrong rules.
                chip->setStyleSheet(QStringLiteral("QLabel#classTeacherChip { background: %1; color: %2; border-radius: %3px; %4 %5 }")
                                        .arg(cssColor(Palette::fieldFill.pick()), cssColor(Palette::primaryText.pick()))
                                        .arg(Corner::chip)
                                        .arg(cssPadding(Inset::chip), cssFont(Type::caption)));
                chipRow->addWidget(chip);
            }
            chipRow->addStretch(1);
            teacherColumn->addLayout(chipRow);
        }
    }
    m_bodyColumn->addWidget(makePanel(QStringLiteral("Class Teacher"), QStringLiteral("user"), teacherBody,
                                      QStringLiteral("classTeacherPanel")));

    const qb::JsonList preview = classDetail::mapList(json::find(m_reply, "students_preview"));
    auto *studentsBody = new QWidget;
    auto *studentsColumn = new QVBoxLayout(studentsBody);
    studentsColumn->setContentsMargins(0, 0, 0, 0);
    studentsColumn->setSpacing(6);
    if (preview.empty())
        studentsColumn->addWidget(greyText(QStringLiteral("No students in this class."), QStringLiteral("classPreviewEmpty"), studentsBody));
    for (const Json &student : preview)
        studentsColumn->addWidget(new ClassStudentRow(student, false, false, {}, studentsBody));
    auto *viewAll = new QPushButton(QStringLiteral("View Students"), studentsBody);
    viewAll->setObjectName(QStringLiteral("classViewStudents"));
    viewAll->setCursor(Qt::PointingHandCursor);
    setStyleProperty(viewAll, "variant", QStringLiteral("outlined"));
    // The class is read at the click, not when the button is made. The guarded pointer to this
    // sheet lets the student list drop its result if the sheet has been closed before the students
    // arrive.
    connect(viewAll, &QPushButton::clicked, this, [this] {
        launch(showClassStudentsSheet(m_screen, classMap(), QPointer<ClassDetailSheet>(this)), QStringLiteral("class students"));
    });
    studentsColumn->addSpacing(4);
    studentsColumn->addWidget(viewAll);
    m_bodyColumn->addWidget(makePanel(QStringLiteral("Students Preview"), QStringLiteral("users"), studentsBody,
                                      QStringLiteral("classStudentsPanel")));
    m_bodyColumn->addStretch(1);
}

void ClassDetailSheet::runAction(const QString &action)
{
    // Each action closes the sheet first, then starts on the class shown.
    QPointer<AdminClassesScreen> screen = m_screen;
    // The screen and the class are copied out before the sheet closes, since its members are not
    // to be relied on afterwards.
    const Json row = classMap();
    Overlay::handleOf(this).close();
    if (!screen)
        return;
    // The edit dialog is opened directly; the other three are coroutines and have to be handed to
    // launch(). A name that matches none of them only closes the sheet.
    if (action == QLatin1String("Edit"))
        showClassDialog(screen, row);
    else if (action == QLatin1String("Delete"))
        launch(screen->confirmDeleteClass(row), QStringLiteral("delete class"));
    else if (action == QLatin1String("Duplicate"))
        launch(duplicateClass(screen, row), QStringLiteral("duplicate class"));
    else if (action == QLatin1String("Promote"))
        launch(showClassPromoteDialog(screen, row), QStringLiteral("class promotion"));
}

// ---- Opening ----------------------------------------------------------------------------------

QCoro::Task<> showClassDetailSheet(QPointer<AdminClassesScreen> screen, Json row)
{
    Overlay *layer = overlay();
    // Leaves quietly without a screen, an overlay, a token or an id. The test comes before the
    // sheet is created, so none is made that could not be opened.
    if (!screen || !layer || screen->token().isEmpty() || !classRecord::anyId(row))
        co_return;
    auto *sheet = new ClassDetailSheet(screen, row);
    ModalOptions options;
    options.objectName = QStringLiteral("classDetailScrim");
    options.maxWidth = 640;
    options.heights = kDetailHeights;
    const ModalHandle handle = layer->openSheet(sheet, options);
    // The wait keeps this coroutine alive until the sheet closes; its result is not used.
    co_await handle.result();
}

// Fetches the students first and opens the sheet only when they are there, so the list sheet has
// no loading state of its own. The detail sheet it was asked from stays open beneath it.
QCoro::Task<> showClassStudentsSheet(QPointer<AdminClassesScreen> screen, Json classMap, QPointer<ClassDetailSheet> from)
{
    if (!screen)
        co_return;
    const QString token = screen->token();
    const std::optional<qint64> id = classRecord::anyId(classMap);
    if (token.isEmpty() || !id)
        co_return;
    // The shared pointer in this frame keeps the service alive for the length of the request, even
    // if the screen goes away.
    std::shared_ptr<SchoolApiService> api = screen->api();
    JsonList students;
    try {
        students = co_await api->getTeacherStudents(token, *id);
    } catch (...) {
        // Shown only while the detail sheet it was asked from is still there.
        if (screen && from && Overlay::handleOf(from).isOpen())
            AppFeedback::showMessage(actionFailureText(std::current_exception()), MessageKind::failure);
        co_return;
    }
    // The overlay is looked up after the wait, and the conditions are tested again: the screen may
    // be gone, or the user may have closed the detail sheet, in which case a student list would
    // appear out of nowhere.
    Overlay *layer = overlay();
    if (!screen || !from || !Overlay::handleOf(from).isOpen() || !layer)
        co_return;
    auto *sheet = new QFrame;
    sheet->setObjectName(QStringLiteral("classStudentsSheet"));
    sheet->setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(20, 4, 20, 16);
    column->setSpacing(10);
    auto *title = new QLabel(QStringLiteral("Students - ") + classes::classDisplayName(classMap), sheet);
    title->setObjectName(QStringLiteral("classStudentsTitle"));
    setTextStyle(title, Type::sheetTitle);
    column->addWidget(title);
    auto *list = new QWidget;
    auto *listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(6);
    if (students.empty())
        listColumn->addWidget(greyText(QStringLiteral("No students in this class."), QStringLiteral("classStudentsEmpty"), list));
    // Entries that are not objects are skipped, as a student row needs a record to read from.
    for (const Json &student : students) {
        if (student.is_object())
            listColumn->addWidget(new ClassStudentRow(student, false, false, {}, list));
    }
    // Takes up the spare height, so a short list stays at the top instead of being spread over the
    // sheet.
    listColumn->addStretch(1);
    auto *scroll = new QScrollArea(sheet);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area becomes the owner of the list, which was made without a parent.
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    ModalOptions options;
    options.objectName = QStringLiteral("classStudentsScrim");
    options.maxWidth = 640;
    options.heights = kStudentsHeights;
    const ModalHandle handle = layer->openSheet(sheet, options);
    co_await handle.result();
}

// Asks for a section, sends the copy request and reloads the screen. As long as the screen exists,
// each way out emits actionFinished(), including a cancelled question and a class without an id; a
// new early exit has to do the same.
QCoro::Task<> duplicateClass(QPointer<AdminClassesScreen> screen, Json classMap)
{
    if (!screen)
        co_return;
    // The id is accepted under any of three key spellings and stays a text, trimmed, so that a
    // blank one counts as missing.
    const QString id = trimText(json::textOf(classMap, {"id", "class_id", "classId"}));
    if (id.isEmpty() || screen->token().isEmpty()) {
        emit screen->actionFinished();
        co_return;
    }
    const QString title = QStringLiteral("Duplicate Class");
    const QString label = QStringLiteral("New Section");
    const QString yes = QStringLiteral("Duplicate");
    const QString no = QStringLiteral("Cancel");
    // The task is kept instead of being awaited at once, because the dialog's field has to be
    // reached between its opening and its answer.
    QCoro::Task<std::optional<QString>> asking = Dialogs::textInput(title, label, QString(), yes, no);
    // The question is on screen now (unless a test answered it): its field hints at a section.
    if (Overlay *layer = overlay(); layer && layer->hasModal()) {
        // The last modal is the one opened most recently, the question just asked. If the content
        // or the field is not found, only the hint is left out and the question works as usual.
        if (QWidget *content = layer->modals().last().content()) {
            if (auto *field = content->findChild<QLineEdit *>(QStringLiteral("dialogInput")))
                field->setPlaceholderText(QStringLiteral("B"));
        }
    }
    const std::optional<QString> answer = co_await std::move(asking);
    if (!screen)
        co_return;
    // Cancelling and confirming a blank field end the same way, with no request. An answer of " B
    // " is sent as "B".
    const QString section = answer ? trimText(*answer) : QString();
    if (section.isEmpty()) {
        emit screen->actionFinished();
        co_return;
    }
    std::shared_ptr<SchoolApiService> api = screen->api();
    const QString token = screen->token();
    // The exception is stored so that the screen is checked once for both outcomes, before
    // anything is reported.
    std::exception_ptr failure;
    try {
        co_await api->duplicateAdminClass(token, id, section);
    } catch (...) {
        failure = std::current_exception();
    }
    // With the screen gone there is nothing to reload and nobody to signal, so the outcome is not
    // shown, even though the request has already run.
    if (!screen)
        co_return;
    if (failure) {
        AppFeedback::showMessage(actionFailureText(failure), MessageKind::failure);
    } else {
        // Only a successful copy changes the list; after a failure the rows on screen are left
        // alone.
        screen->reload();
        AppFeedback::showMessage(QStringLiteral("Class duplicated"), MessageKind::success);
    }
    emit screen->actionFinished();
}

} // namespace qb
