#pragma once
// The detail of one class section, opened from its tile on the classes screen: its counts, its
// attendance average with a bar per month, its class teacher and a preview of its students,
// with the actions to edit, delete, duplicate and promote the section and to list all its
// students. The sheet loads once when it opens; the actions that change the class close it
// first, and the classes screen reloads after them.

#include "core/json.h"
#include "screens/administration/promotion_rules.h"

#include <qcoro/qcorotask.h>

#include <QFrame>
#include <QPointer>

#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace qb {

class AdminClassesScreen;

// The month bars standing on one base line, each with its caption above and its label under it.
class ClassMonthBars : public QWidget
{
    Q_OBJECT
public:
    explicit ClassMonthBars(std::vector<classDetail::MonthBar> bars, QWidget *parent = nullptr);

    const std::vector<classDetail::MonthBar> &bars() const { return m_bars; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<classDetail::MonthBar> m_bars;
};

class ClassDetailSheet : public QFrame
{
    Q_OBJECT
public:
    ClassDetailSheet(AdminClassesScreen *screen, const Json &row);

    // The class shown and acted on: the reply's, else the tapped row.
    Json classMap() const;
    bool isLoading() const { return m_loading; }
    bool hasFailed() const { return m_failed; }
    QToolButton *actionButton(const QString &name) const;

    QCoro::Task<> load();

signals:
    void loaded();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void runAction(const QString &action);

    QPointer<AdminClassesScreen> m_screen;
    Json m_row;
    Json m_reply = Json::object();
    bool m_started = false;
    bool m_loading = true;
    bool m_failed = false;

    QLabel *m_title = nullptr;
    QProgressBar *m_progress = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_bodyColumn = nullptr;
};

// Opens the detail sheet of a tapped row; nothing without a token or a whole-number class id.
// Completes when the sheet closes.
QCoro::Task<> showClassDetailSheet(QPointer<AdminClassesScreen> screen, Json row);
// Loads the class's students and opens their sheet over the detail sheet, while both the
// screen and the detail sheet are still shown. Completes when the students sheet closes.
QCoro::Task<> showClassStudentsSheet(QPointer<AdminClassesScreen> screen, Json classMap, QPointer<ClassDetailSheet> from);
// Asks for the new section's name and copies the class section under it.
QCoro::Task<> duplicateClass(QPointer<AdminClassesScreen> screen, Json classMap);

} // namespace qb
