#pragma once
// Small views of the timetable screen: the tap field that opens a choice sheet, the figure pill
// of the summary card and the outlined tool button.

#include "widgets/tap_card.h"

#include <QFrame>
#include <QPushButton>
#include <QString>

#include <functional>

class QLabel;

namespace qb {

class ElidedLabel;

// An outlined field with a caption, a leading icon, the value in bold on one line (cut with an
// ellipsis) and a magnifier at its end. A click, Space or Enter runs the tap action; without one
// (setOnTap({})) the field does not react.
class TimetablePickerTile : public TapCard
{
    Q_OBJECT
public:
    TimetablePickerTile(const QString &objectName, const QString &label, const QString &featherIcon,
                        QWidget *parent = nullptr);

    void setValue(const QString &value);
    QString value() const { return m_valueText; }
    void setOnTap(std::function<void()> onTap);
    bool isActive() const { return bool(m_onTap); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    ElidedLabel *m_value;
    QString m_valueText;
    std::function<void()> m_onTap;
    bool m_hovered = false;
};

// The icon, then the value in bold above the label in small letters, in a rounded outlined box
// at least 72 wide.
class TimetableMetricPill : public QFrame
{
    Q_OBJECT
public:
    TimetableMetricPill(const QString &objectName, const QString &featherIcon, const QString &label,
                        QWidget *parent = nullptr);
    void setValue(const QString &value);
    QString value() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_value;
};

// An outlined button with an icon and a label.
QPushButton *makeTimetableToolButton(QWidget *parent, const QString &objectName, const QString &featherIcon,
                                     const QString &label);

} // namespace qb
