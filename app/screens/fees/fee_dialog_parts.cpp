#include "screens/fees/fee_dialog_parts.h"

#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/icons.h"
#include "screens/fees/student_fee_detail_rules.h"
#include "widgets/form_fields.h"
#include "widgets/progress_ring.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace qb::fees {

namespace {

constexpr int kRingSize = 16;

} // namespace

DialogActionButton::DialogActionButton(const QString &label, const QString &busyLabel, const QColor &color, QWidget *parent)
    : QPushButton(label, parent), m_label(label)
{
    setCursor(Qt::PointingHandCursor);
    const QColor onFill = Palette::onFill.pick(ThemeProvider::isDark());
    if (color.isValid())
        setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; } QPushButton:hover { background: %3; } "
                                     "QPushButton:disabled { background: %1; color: %2; }")
                          .arg(cssColor(color), cssColor(onFill), cssColor(color.darker(110))));
    // The ring (and its words) sit in the middle of the button while it is busy.
    auto *inside = new QHBoxLayout(this);
    inside->setContentsMargins(12, 0, 12, 0);
    inside->setSpacing(8);
    inside->addStretch(1);
    m_ring = new ProgressRing(kRingSize, 2, onFill, this);
    m_ring->setObjectName(QStringLiteral("dialogActionRing"));
    m_ring->hide();
    inside->addWidget(m_ring, 0, Qt::AlignVCenter);
    m_busyText = new QLabel(busyLabel, this);
    m_busyText->setObjectName(QStringLiteral("dialogActionBusyText"));
    m_busyText->setFont(Type::bodyStrong.font());
    m_busyText->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(onFill)));
    m_busyText->hide();
    inside->addWidget(m_busyText, 0, Qt::AlignVCenter);
    inside->addStretch(1);
    // Wide enough for whichever it shows.
    const int busyWidth = 24 + kRingSize + (busyLabel.isEmpty() ? 0 : 8 + m_busyText->sizeHint().width());
    setMinimumWidth(std::max(sizeHint().width(), busyWidth));
}

void DialogActionButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    setText(busy ? QString() : m_label);
    setAccessibleName(busy && !m_busyText->text().isEmpty() ? m_busyText->text() : m_label);
    setEnabled(!busy);
    setStyleProperty(this, "busy", busy);
    m_ring->setVisible(busy);
    m_busyText->setVisible(busy && !m_busyText->text().isEmpty());
}

void addDialogTitle(QVBoxLayout *layout, QWidget *parent, const QString &title, const QString &subtitle, const QString &namePrefix)
{
    auto *heading = new QLabel(title, parent);
    heading->setObjectName(namePrefix + QStringLiteral("Title"));
    setTextStyle(heading, Type::sheetTitle);
    heading->setWordWrap(true);
    layout->addWidget(heading);
    if (subtitle.isEmpty())
        return;
    auto *line = new QLabel(subtitle, parent);
    line->setObjectName(namePrefix + QStringLiteral("Subtitle"));
    setTextStyle(line, Type::small);
    setStyleProperty(line, "secondary", true);
    line->setWordWrap(true);
    layout->addWidget(line);
}

QVBoxLayout *captioned(QWidget *parent, const QString &caption, QWidget *field)
{
    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    addLabelledField(column, parent, caption, field);
    column->addStretch(1);
    return column;
}

DateRow::DateRow(const QDate &date, const QString &objectName, QWidget *parent) : QPushButton(parent)
{
    setObjectName(objectName);
    setStyleProperty(this, "fieldRow", true);
    setMinimumHeight(kFieldHeight);
    setCursor(Qt::PointingHandCursor);
    setLayoutDirection(Qt::LeftToRight);
    setIcon(icons::pixmapByName(QStringLiteral("calendar"), Palette::brand.pick(ThemeProvider::isDark()), 18));
    setDate(date);
}

void DateRow::setDate(const QDate &date)
{
    m_date = date;
    setText(dateKey(date));
}

QDate pickerFirstDay()
{
    return QDate(2020, 1, 1);
}

QDate pickerLastDay()
{
    return QDate(2100, 1, 1);
}

QHBoxLayout *actionRow(QPushButton *cancel, QPushButton *action)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    setStyleProperty(cancel, "variant", QStringLiteral("text"));
    row->addWidget(cancel);
    row->addWidget(action);
    return row;
}

} // namespace qb::fees
