#pragma once
// The card of one payment request in the office's review list, painted from its record with
// no widget per row: the student (avatar, name, class and roll) and the status badge; the
// requested amount and the UTR with its copy button; the parent's line, the note, the
// rejection reason and who approved it, each when there is one; and the buttons of the status
// ("Reject" and "Approve & Deduct" while pending, "Download Receipt" and "Print / View" once
// approved). RequestCardLayout says where each part goes and what it reads, for the painting,
// the clicks and the tests alike.

#include "core/json.h"
#include "screens/fees/payment_request_rules.h"
#include "widgets/card_list_view.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QStyledItemDelegate>

#include <functional>

namespace qb {

class RowRoutine;

struct RequestCardLayout
{
    fees::RequestStatus status = fees::RequestStatus::pending;
    QRect card;          // inside the row, rows keep a gap between cards
    QRect avatar;
    QString avatarLetter;
    QRect name;
    QString nameText;
    QRect subtitle;      // empty when the request has no class label and no roll number
    QString subtitleText;
    QRect badge;
    QString badgeText;
    int dividerY = 0;
    QRect amountCaption;
    QRect amount;
    QString amountText;  // the fee money format
    QRect utrCaption;
    QRect utr;
    QString utrText;
    QRect copy;          // the UTR's copy button
    QRect submitter;     // each of these empty when not shown
    QString submitterText;
    QRect note;
    QString noteText;
    QRect reason;        // the red box
    QString reasonText;
    QRect approvedBy;
    QString approvedByText;
    // The two buttons: "Reject" and "Approve & Deduct", or "Download Receipt" and
    // "Print / View"; empty for the other statuses.
    QRect firstButton;
    QRect secondButton;
    QString firstLabel;
    QString secondLabel;
    bool border = false; // the amber border of a pending request
    int height = 0;      // of the whole row

    // The layout of request in a row at (0, 0) of the given width.
    static RequestCardLayout of(const Json &request, int rowWidth);
};

class RequestCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    enum class Part { copy, firstButton, secondButton };

    explicit RequestCardDelegate(QObject *parent = nullptr);

    // The requests whose approval or rejection is running: their buttons are dimmed.
    void setBusyRows(const RowRoutine *rows);
    // The cards' heights, each kept at the width it was measured at (the notes wrap by it), for
    // a CardListView to lay thousands of requests out in batches.
    RowMeasures *measures() { return &m_heights; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

signals:
    // A part of the card in row was clicked.
    void partClicked(int row, qb::RequestCardDelegate::Part part);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    QPointer<const RowRoutine> m_busy;
    mutable RowShapes<int> m_heights{false};
};

} // namespace qb
