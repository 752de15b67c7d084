#pragma once
// The pieces the accountant's tools and dashboard share: the record cards (AccountRecordCard
// paints each record of a RecordListModel as one row: icon, title and subtitle, the rounded
// amount, the status tag, "Download PDF", "Print / Open PDF" and, where the record can move on,
// the status menu button; no widget per row), the list view set up for them
// (AccountRecordList, which can also grow to its content inside a scrolling page), the error
// card with "Retry", and the expense detail dialog.
//
// What a card's buttons do is the screen's: the list emits pdfRequested, statusMenuRequested
// and detailRequested, and the screen writes the document, opens its status menu or the
// dialog.

#include "core/json.h"
#include "screens/fees/accountant_rules.h"

#include <QFrame>
#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>

class QLabel;
class QMenu;
class QPushButton;

namespace qb {

class AuthProvider;
class ElidedLabel;
class RecordListModel;

class AccountRecordCard : public QStyledItemDelegate
{
    Q_OBJECT
public:
    enum class Part { none, card, download, print, menu };

    // kind decides the card's icon, its status menu and whether a tap opens the detail.
    AccountRecordCard(accountant::ToolKind kind, QObject *parent = nullptr);

    const accountant::ToolKind &kind() const { return m_kind; }
    // Whether cards of this list have a status action at all (the dashboard's have none).
    void setStatusActions(bool enabled) { m_statusActions = enabled; }
    bool hasStatusMenu(const Json &record) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Where each part of a record's card lies inside its row; an empty rectangle for a part the
    // card does not show.
    QRect partRect(const Json &record, const QRect &row, Part part) const;
    // The part under a point of a row.
    Part partAt(const Json &record, const QRect &row, const QPoint &point) const;
    // Nothing is drawn hovered any more (the pointer left the list).
    void clearHover();

    static constexpr int kRowHeight = 84;

signals:
    void pdfRequested(int row, bool openAfterSave);
    void statusMenuRequested(int row, QPoint globalPosition);
    void detailRequested(int row);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    struct Layout;
    Layout layout(const Json &record, const QRect &row) const;

    accountant::ToolKind m_kind;
    bool m_statusActions = true;
    // The widths that are the same on every card: the two buttons (plain, then compact), the
    // widest label of a status code with its padding, and the room of the amount.
    struct Measures
    {
        int download[2] = {};
        int print[2] = {};
        int widestTag = 0;
        int amountRoom = 0;
    };
    Measures m_measures;
    // The part under the pointer (drawn highlighted).
    mutable int m_hoverRow = -1;
    mutable Part m_hoverPart = Part::none;
};

// The records as cards. With fitToContents the list takes the height of all its rows and
// never scrolls by itself (the dashboard's recent list inside its scrolling page).
class AccountRecordList : public QListView
{
    Q_OBJECT
public:
    AccountRecordList(const accountant::ToolKind &kind, RecordListModel *model, QWidget *parent = nullptr);

    AccountRecordCard *card() const { return m_card; }
    RecordListModel *records() const { return m_model; }
    void setFitToContents(bool fit);
    // Room under the last card that no card scrolls into (a floating button's place).
    void setBottomRoom(int pixels);
    // The centre of a part of a row's card, in viewport coordinates; invalid when the card
    // does not show it.
    QPoint partPoint(int row, AccountRecordCard::Part part) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void leaveEvent(QEvent *event) override;

private:
    void fit();

    RecordListModel *m_model;
    AccountRecordCard *m_card;
    bool m_fit = false;
};

// A full-width card with a red icon, the message in at most three lines and "Retry".
// Named "errorCard"; its parts "errorCardMessage" and "errorCardRetry".
class ErrorCard : public QFrame
{
    Q_OBJECT
public:
    ErrorCard(const QString &message, std::function<void()> retry, QWidget *parent = nullptr);
    void setMessage(const QString &message);
    QString message() const;

private:
    ElidedLabel *m_message;
};

// The status menu of a record card: the kind's items ("statusItem_<code>"), each choosing
// its code. Shown at position, never run modally; it deletes itself once closed.
QMenu *popupStatusMenu(QWidget *parent, const accountant::ToolKind &kind, QPoint globalPosition,
                       std::function<void(const QString &code)> choose);

// The dialog of an expense: its title, the detail lines (label column 110 wide) in a content
// 460 wide that scrolls, and "Download" ("detailDownload"), "Print/Open" ("detailPrint") and
// "Close" ("detailClose"). The documents are titled "Expense Bill"; the dialog stays open
// while one is written. Named "expenseDetailDialog".
class ExpenseDetailDialog : public QFrame
{
    Q_OBJECT
public:
    ExpenseDetailDialog(Json record, const AuthProvider *auth, QWidget *parent = nullptr);
    // Opens it on the main navigator's overlay; none without a navigator.
    static QPointer<ExpenseDetailDialog> open(Json record, const AuthProvider *auth);

    const Json &record() const { return m_record; }

private:
    void writeBill(bool openAfterSave);

    Json m_record;
    const AuthProvider *m_auth = nullptr;
};

} // namespace qb
