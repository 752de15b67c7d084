#pragma once
// The homework cards and their small parts: the info chip, the subject pill, the parent's card
// (HomeworkCard) and the teacher's card (TeacherHomeworkCard). Each draws the homework map it
// is given and reports taps through the actions handed in; none keeps state.

#include "core/json.h"

#include <QFrame>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace qb {

// A rounded chip: an icon (13 px, blue) and one line of bold text cut with an ellipsis, never
// wider than its window less 64 px.
class HomeworkInfoChip : public QWidget
{
    Q_OBJECT
public:
    HomeworkInfoChip(const QString &featherIcon, const QString &text, QWidget *parent = nullptr);
    QString text() const { return m_text; }
    QString iconName() const { return m_icon; }
    // The text as drawn at the current width ("…" at its end when it was cut).
    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int maxWidth() const;
    QString m_icon;
    QString m_text;
};

// A one-line pill: an optional dot, the text, a fill and a text colour.
class HomeworkPill : public QWidget
{
    Q_OBJECT
public:
    HomeworkPill(const QString &text, const QColor &ink, const QColor &fill, bool dot, QWidget *parent = nullptr);
    QString text() const { return m_text; }
    QColor ink() const { return m_ink; }
    QColor fill() const { return m_fill; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QColor m_ink, m_fill;
    bool m_dot;
};

// A card that runs its tap action on a click anywhere that is not one of its buttons.
class HomeworkCardFrame : public QFrame
{
    Q_OBJECT
public:
    explicit HomeworkCardFrame(std::function<void()> onTap, QWidget *parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void()> m_onTap;
};

// The parent's card: subject pill, paperclip, "Due …" tag, title with a chevron, description and
// the class, teacher and "Attachment" chips.
class HomeworkCard : public HomeworkCardFrame
{
    Q_OBJECT
public:
    HomeworkCard(const Json &homework, std::function<void()> onTap, QWidget *parent = nullptr);
};

// The teacher's card: homework icon, title, "class • subject", description, chips, and an edit
// and a delete button.
class TeacherHomeworkCard : public HomeworkCardFrame
{
    Q_OBJECT
public:
    TeacherHomeworkCard(const Json &homework, std::function<void()> onOpen, std::function<void()> onEdit,
                        std::function<void()> onDelete, QWidget *parent = nullptr);
    QAbstractButton *editButton() const { return m_edit; }
    QAbstractButton *deleteButton() const { return m_delete; }

private:
    QAbstractButton *m_edit = nullptr;
    QAbstractButton *m_delete = nullptr;
};

} // namespace qb
