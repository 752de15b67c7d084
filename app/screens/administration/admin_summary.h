#pragma once
// What the administration lists share: the summary card at the head of a list, the panel that
// takes a list's place when no row is left, and the class-level order of class names.
#include <QColor>
#include <QFrame>
#include <QString>

class QLabel;

namespace qb {

// An icon in a tinted rounded square, the label, the value and a caption of up to two lines,
// on a card. Not clickable. Named "adminSummaryCard", its texts "adminSummaryLabel",
// "adminSummaryValue" and "adminSummaryCaption".
class AdminSummaryCard : public QFrame
{
    Q_OBJECT
public:
    AdminSummaryCard(const QString &featherIcon, QColor accent, QWidget *parent = nullptr);
    void setTexts(const QString &label, const QString &value, const QString &caption);
    void setAccent(const QString &featherIcon, QColor accent);
    QString label() const;
    QString value() const;
    QString caption() const;
    QColor accent() const { return m_accent; }

private:
    QLabel *m_icon;
    QLabel *m_label;
    QLabel *m_value;
    QLabel *m_caption;
    QColor m_accent;
};

// The centred icon, title and message in a bordered card, shown when a list has no row to show.
// Named "adminEmptyState", its texts "adminEmptyTitle" and "adminEmptyMessage".
class AdminEmptyState : public QFrame
{
    Q_OBJECT
public:
    AdminEmptyState(const QString &featherIcon, QWidget *parent = nullptr);
    void setTexts(const QString &title, const QString &message);
    QString title() const;
    QString message() const;

private:
    QLabel *m_title;
    QLabel *m_message;
};

// The class-level order: the level number of a class name is its first run of the digits 0-9
// read as a 64-bit number, or 10000 when it has none or the run does not fit; names compare
// by that number, then by their lower-cased texts.
qint64 levelOrder(const QString &name);
int compareLevel(const QString &a, const QString &b);

} // namespace qb
