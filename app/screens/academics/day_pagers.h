#pragma once
// The day pagers of the academic lists: one stateless bar that shows the day in words over a
// count line, between a previous and a next control. The screen owns the day and the rules; it
// hands in the texts and the two actions each time it redraws.
//
//   OnlineDatePager  text buttons "Previous" / "Next", always enabled (online tests, homework)
//   PtmDatePager     chevron buttons, count line "<count> • <position + 1>/<days>", a missing
//                    action disables its control (parent-teacher meetings)
//   ResultDatePager  chevron buttons, always enabled, a flat strip (results)

#include <QFrame>

#include <functional>

class QAbstractButton;

namespace qb {

class ElidedLabel;

class DatePager : public QFrame
{
    Q_OBJECT
public:
    enum class Kind { Online, Ptm, Result };
    using Action = std::function<void()>;

    Kind kind() const { return m_kind; }
    QString title() const;
    QString countLine() const;
    QAbstractButton *previousButton() const { return m_previous; }
    QAbstractButton *nextButton() const { return m_next; }

protected:
    DatePager(Kind kind, QWidget *parent);
    void setContent(const QString &title, const QString &countLine, Action previous, Action next);
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyColours();

    Kind m_kind;
    QAbstractButton *m_previous = nullptr;
    QAbstractButton *m_next = nullptr;
    ElidedLabel *m_title = nullptr;
    ElidedLabel *m_count = nullptr;
    Action m_onPrevious, m_onNext;
};

class OnlineDatePager : public DatePager
{
    Q_OBJECT
public:
    explicit OnlineDatePager(QWidget *parent = nullptr);
    void set(const QString &dateLabel, const QString &countLabel, Action previous, Action next);
};

class PtmDatePager : public DatePager
{
    Q_OBJECT
public:
    explicit PtmDatePager(QWidget *parent = nullptr);
    // position counts from 0; a missing action disables its control.
    void set(const QString &label, const QString &countText, int position, int count, Action previous, Action next);
};

class ResultDatePager : public DatePager
{
    Q_OBJECT
public:
    explicit ResultDatePager(QWidget *parent = nullptr);
    void set(const QString &label, const QString &countText, Action previous, Action next);
};

} // namespace qb
