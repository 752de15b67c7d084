#pragma once
// What the administration lists share: the summary card at the head of a list, the panel that
// takes a list's place when no row is left, the failure panel of their loading pages, the frame
// of a list screen, its search field, its menus, the end of a delete, and the class-level order
// of class names.
#include "widgets/loading_page.h"

#include <qcoro/qcorotask.h>

#include <QColor>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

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

// The list as page 0 and, as page 1, empty at the head of the space below it: the stack a list
// screen turns to page 1 when no row is left.
QStackedWidget *listOrEmptyStack(QWidget *list, QWidget *empty);

// The failure panel of an administration list's loading page: "No data available", "Please try
// again after a moment." and Retry, named name.
LoadingPage::FailurePanelFactory adminFailurePanel(const QString &name);

// The frame of an administration list screen: bar on top, then body (16/12 margins, its parts
// 10 apart) ending in a row with addButton at its right.
void placeAdminBody(QWidget *screen, QWidget *bar, QVBoxLayout *body, QPushButton *addButton);

// The loading page of an administration list: its parts one under the other (12 apart, the
// last taking the space left) with the failure panel named failureName.
LoadingPage *adminListPage(QWidget *screen, const QString &failureName, const QList<QWidget *> &parts);

// The search field of a list: each edit stores its query (searchQueryOf of the text) in query
// and redraws.
QLineEdit *adminSearchField(QWidget *screen, const QString &name, const QString &hint, QString &query,
                            std::function<void()> redraw);

// A choice of a list's order menu: its text, the action's object name and the value chosen.
struct OrderChoice
{
    QString text;
    QString name;
    QString value;
};
// Pops the order menu (named name) under anchor, the current value ticked; a pick calls choose.
void popupOrderMenu(QToolButton *anchor, const QString &name, const QList<OrderChoice> &choices, const QString &current,
                    std::function<void(const QString &)> choose);

// The actions menu of a row (named name, with tip as its tooltip), deleted when it closes, and
// one action on it: the feather icon in color, the text, the object name and what it runs.
QMenu *rowActionsMenu(QWidget *screen, const QString &name, const QString &tip);
QAction *addRowAction(QMenu *menu, const QString &featherIcon, const QColor &color, const QString &text, const QString &name,
                      std::function<void()> run);

// Awaits a delete already sent: when it went, reloads and toasts done; when it failed, toasts
// why. True when screen is still there at the end.
QCoro::Task<bool> finishAdminDelete(QPointer<QWidget> screen, QCoro::Task<> request, QString done, std::function<void()> reload);

// The class-level order: the level number of a class name is its first run of the digits 0-9
// read as a 64-bit number, or 10000 when it has none or the run does not fit; names compare
// by that number, then by their lower-cased texts.
qint64 levelOrder(const QString &name);
int compareLevel(const QString &a, const QString &b);

} // namespace qb
