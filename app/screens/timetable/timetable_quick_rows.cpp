/*
 * Shows one day of a class as a column of row widgets, under two picker fields and a heading bar.
 * setRows throws away the old rows and builds new ones from the caller's period and entry pairs; a
 * click passes from the row's button through a stored closure back to the caller, along with the
 * period. The sheet keeps no list of its own: rows() reads the widgets back from the layout. Rows
 * and headings both go through addColumns, so they share one set of proportions.
 */
#include "screens/timetable/timetable_quick_rows.h"

#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/icons.h"
#include "screens/timetable/timetable_parts.h"
#include "screens/timetable/timetable_rules.h"
#include "widgets/elided_label.h"
#include "widgets/sheet_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

// The columns' widths: period, subject and teacher as 2 : 3 : 3, then the button.
constexpr int kButtonWidth = 40;

// The stretch factors give true proportions only because the cells and headings ignore their own
// width hints. With 320 pixels left for the three of them, they get 80, 120 and 120.
void addColumns(QHBoxLayout *row, QWidget *period, QWidget *subject, QWidget *teacher)
{
    row->addWidget(period, 2);
    row->addWidget(subject, 3);
    row->addWidget(teacher, 3);
}

ElidedLabel *cellText(QWidget *parent, const QString &text, const QString &objectName, bool strong, bool greyed)
{
    auto *label = new ElidedLabel(text, parent);
    label->setObjectName(objectName);
    label->setFont(strong ? Type::bodyStrong.font() : Type::body.font());
    // Set while the label is being built, because style sheet selectors on a property are not
    // matched again by themselves when it changes later.
    if (greyed)
        label->setProperty("secondary", true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Together with the Ignored policy this lets a long name shrink and be elided instead of
    // widening the row.
    label->setMinimumWidth(0);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

} // namespace

// ---- TimetableQuickRow -------------------------------------------------------------------------

TimetableQuickRow::TimetableQuickRow(const Json &period, const std::optional<Json> &entry, std::function<void()> onTap,
                                     QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("quickRow"));
    // Trimmed, so a subject of blanks counts as none. Without an entry both texts stay empty.
    m_subject = entry ? json::text(json::find(*entry, "subject")).trimmed() : QString();
    m_teacher = entry ? timetable::teacherNameOnly(json::find(*entry, "teacher_name")) : QString();
    // Decides the tint as well as the button's icon and tooltip, so it must be set before the
    // button is built.
    m_filled = !m_subject.isEmpty() || !m_teacher.isEmpty();
    const Json *name = json::find(period, "name");
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 8, 8);
    row->setSpacing(8);
    // The "-" exists only in the labels; m_subject and m_teacher stay empty, and that is what
    // subjectText() and teacherText() return.
    addColumns(row, cellText(this, json::isNone(name) ? QStringLiteral("Period") : json::text(name), QStringLiteral("quickRowPeriod"), true, false),
               cellText(this, m_subject.isEmpty() ? QStringLiteral("-") : m_subject, QStringLiteral("quickRowSubject"), false, m_subject.isEmpty()),
               cellText(this, m_teacher.isEmpty() ? QStringLiteral("-") : m_teacher, QStringLiteral("quickRowTeacher"), false, m_teacher.isEmpty()));
    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("quickRowButton"));
    m_button->setIcon(icons::pixmapByName(m_filled ? QStringLiteral("edit-2") : QStringLiteral("plus-circle"), Palette::brand.pick(), 18));
    m_button->setToolTip(m_filled ? QStringLiteral("Edit") : QStringLiteral("Add"));
    // The button shows only an icon, so assistive tools need the name in text.
    m_button->setAccessibleName(m_button->toolTip());
    m_button->setFixedSize(kButtonWidth, kButtonWidth);
    m_button->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_button);
    connect(m_button, &QToolButton::clicked, this, [onTap = std::move(onTap)] {
        // Calling an empty std::function throws, so a row built without a handler ignores the
        // click.
        if (onTap)
            onTap();
    });
}

void TimetableQuickRow::paintEvent(QPaintEvent *)
{
    // An empty row draws nothing and lets the sheet's background show.
    if (!m_filled)
        return;
    // Read on every paint, so a repaint after a theme change takes the new colours.
    const bool dark = ThemeProvider::isDark();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withOpacity(Palette::brand.pick(dark), 0.25), 1));
    // fromRgb ignores the leading alpha byte; the opacity comes from withOpacity alone.
    p.setBrush(withOpacity(QColor::fromRgb(dark ? 0xFF2D3748 : 0xFFEEF2FF), 0.45));
    // Half a pixel inwards puts the one pixel outline on pixel centres and keeps it from being
    // clipped at the widget's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

// ---- TimetableQuickRowsSheet -------------------------------------------------------------------

TimetableQuickRowsSheet::TimetableQuickRowsSheet(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("quickRowsSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 10, 20, 16);
    column->setSpacing(12);
    // The overlay draws this sheet's drag handle.
    addSheetHead(this, QStringLiteral("Quick Timetable Entry"), QStringLiteral("quickRows"), false);
    auto *fields = new QHBoxLayout;
    fields->setSpacing(10);
    m_classField = new TimetablePickerTile(QStringLiteral("quickRowsClassField"), QStringLiteral("Class"), QStringLiteral("layers"), this);
    m_dayField = new TimetablePickerTile(QStringLiteral("quickRowsDayField"), QStringLiteral("Day"), QStringLiteral("calendar"), this);
    fields->addWidget(m_classField, 1);
    fields->addWidget(m_dayField, 1);
    column->addLayout(fields);

    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("quickRowsHeader"));
    // The background rule names the bar because QLabel is itself a QFrame; a plain QFrame rule
    // would give each heading its own rounded box.
    bar->setStyleSheet(QStringLiteral("QFrame#quickRowsHeader { background: %1; border-radius: %2px; } QLabel { color: %3; background: transparent; }")
                           .arg(cssColor(Palette::brand.pick()))
                           .arg(Corner::button)
                           .arg(cssColor(Palette::onFill.pick())));
    auto *heads = new QHBoxLayout(bar);
    heads->setContentsMargins(12, 10, 8, 10);
    heads->setSpacing(8);
    const auto heading = [bar](const QString &text) {
        auto *label = new QLabel(text, bar);
        label->setFont(Type::bodyStrong.font());
        label->setMinimumWidth(0);
        // The same policy as the row cells, without which a wide heading would upset the 2 : 3 : 3
        // split.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        return label;
    };
    addColumns(heads, heading(QStringLiteral("Period")), heading(QStringLiteral("Subject")), heading(QStringLiteral("Teacher")));
    // Stands in for the button that the rows have at this end.
    heads->addSpacing(kButtonWidth);
    column->addWidget(bar);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("quickRowsScroll"));
    // The host follows the viewport's width, so the cells shrink to fit; this matters because the
    // horizontal scroll bar is off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rowsHost = new QWidget(scroll);
    m_rowsHost->setObjectName(QStringLiteral("quickRowsList"));
    m_rowsLayout = new QVBoxLayout(m_rowsHost);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(8);
    // The stretch stays last and takes the spare height, which keeps a few rows at the top instead
    // of spreading them out.
    m_rowsLayout->addStretch(1);
    // The host already has its layout here, as QScrollArea requires, and the scroll area now owns
    // it.
    scroll->setWidget(m_rowsHost);
    column->addWidget(scroll, 1);
}

void TimetableQuickRowsSheet::setRows(const std::vector<std::pair<Json, std::optional<Json>>> &rows,
                                      const std::function<void(const Json &)> &onTap)
{
    // rows() returns a separate list, so deleting while walking it is fine. A deleted widget
    // leaves the layout at once, so only the stretch remains when the new rows are inserted from
    // position 0.
    for (TimetableQuickRow *row : this->rows())
        delete row;
    int at = 0;
    for (const auto &[period, entry] : rows) {
        // The closure holds copies of onTap and period, so the arguments may go away after the
        // call. onTap must hold a function: the row's own check sees only this wrapper.
        auto *row = new TimetableQuickRow(period, entry, [onTap, period] { onTap(period); }, m_rowsHost);
        // Inserted ahead of the stretch: three periods take positions 0, 1 and 2, and the stretch
        // moves to 3.
        m_rowsLayout->insertWidget(at++, row);
        // A child added to a parent that is already visible stays hidden until it is shown.
        row->show();
    }
}

QList<TimetableQuickRow *> TimetableQuickRowsSheet::rows() const
{
    QList<TimetableQuickRow *> out;
    for (int i = 0; i < m_rowsLayout->count(); ++i) {
        // The stretch item has no widget, and the cast of a null pointer skips it. dynamic_cast is
        // used since the row class has no Q_OBJECT macro for qobject_cast to work with. The result
        // runs from top to bottom.
        if (auto *row = dynamic_cast<TimetableQuickRow *>(m_rowsLayout->itemAt(i)->widget()))
            out.append(row);
    }
    return out;
}

} // namespace qb
