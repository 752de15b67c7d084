/*
 * Builds a row of checkable buttons from value and label pairs, of which an exclusive group keeps
 * one checked. The checked button and m_current must move together: a click updates m_current and
 * then emits changed(), while setValue() updates both without a signal.
 */
#include "widgets/segmented_switch.h"

#include "core/app_theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

namespace qb {

SegmentedSwitch::SegmentedSwitch(const QList<QPair<QString, QString>> &segments, const QString &namePrefix, QWidget *parent)
    : QFrame(parent), m_group(new QButtonGroup(this))
{
    setObjectName(namePrefix + QStringLiteral("Switch"));
    // The selectors use the object name, so it has to be set first. %9, the outline colour, is
    // passed last though it appears in the first rule.
    setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %9; border-radius: %3px; }"
                                 "QFrame#%1 QPushButton { border: none; border-radius: %4px; padding: 7px 12px; %5"
                                 " background: transparent; color: %6; }"
                                 "QFrame#%1 QPushButton:checked { background: %7; color: %8; }")
                      .arg(objectName(), cssColor(Palette::fieldFill.pick()), QString::number(Corner::button),
                           QString::number(Corner::button - 2), cssFont(Type::bodyStrong),
                           cssColor(Palette::secondaryText.pick()), cssColor(Palette::brand.pick()),
                           cssColor(Palette::onFill.pick()), cssColor(Palette::outline.pick())));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(3);
    m_group->setExclusive(true);
    for (const auto &[value, label] : segments) {
        auto *button = new QPushButton(label, this);
        QString name = value;
        // Guards the access to the first character, as a segment may have an empty value. With the
        // prefix "role", the value "admin" names its button "roleAdmin".
        if (!name.isEmpty())
            name[0] = name.at(0).toUpper();
        button->setObjectName(namePrefix + name);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_group->addButton(button);
        row->addWidget(button, 1);
        m_segments.append({value, button});
        // A click on the chosen segment changes nothing; setValue() is quiet.
        connect(button, &QPushButton::clicked, this, [this, value] {
            if (value != m_current) {
                // Stored before the signal, so a slot that calls value() reads the new choice.
                m_current = value;
                emit changed(value);
            }
        });
    }
    // The first segment starts chosen without changed(); with no segments value() stays empty.
    if (!m_segments.isEmpty()) {
        m_segments.first().second->setChecked(true);
        m_current = m_segments.first().first;
    }
}

QString SegmentedSwitch::value() const
{
    return m_current;
}

void SegmentedSwitch::setValue(const QString &value)
{
    // setChecked() does not emit clicked(), so the handler above stays out of it. An unknown value
    // leaves the choice as it was.
    if (QPushButton *button = segment(value)) {
        button->setChecked(true);
        m_current = value;
    }
}

QPushButton *SegmentedSwitch::segment(const QString &value) const
{
    // With duplicate values the first segment wins.
    for (const auto &[v, button] : m_segments) {
        if (v == value)
            return button;
    }
    return nullptr;
}

} // namespace qb
