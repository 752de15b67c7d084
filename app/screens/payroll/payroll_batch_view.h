#pragma once
// The pieces of the payroll screen that show batches: the status badge, the list of batch
// rows on the dashboard (painted rows in a view as tall as its rows) and the view of one
// opened batch with its header, its buttons and a card per slip.

#include "core/json.h"

#include <QLabel>
#include <QListView>
#include <QSet>
#include <QStyledItemDelegate>
#include <QWidget>

class QVBoxLayout;

namespace qb {

class BusyButton;
class PayrollManagementScreenV2;
class RecordListModel;

// The status word in upper case, bold, on a pale pill of its colour.
class PayrollStatusBadge : public QLabel
{
    Q_OBJECT
public:
    explicit PayrollStatusBadge(const QString &word, QWidget *parent = nullptr);
    QString word() const { return m_word; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();
    QString m_word;
};

// A row of a batch: "<month> - <document>", the totals under it, the badge and a chevron.
class PayrollBatchDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    static QString title(const Json &batch);
    static QString subtitle(const Json &batch);
};

// The listed batches, as tall as all its rows (the dashboard scrolls as a whole).
class PayrollBatchList : public QListView
{
    Q_OBJECT
public:
    explicit PayrollBatchList(QWidget *parent = nullptr);
    void setBatches(std::vector<Json> batches);
    RecordListModel *rows() const { return m_model; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The row's rectangle in viewport coordinates.
    QRect rowRect(int row) const;

signals:
    void batchChosen(const Json &batch);

private:
    RecordListModel *m_model;
};

class PayrollBatchView : public QWidget
{
    Q_OBJECT
public:
    explicit PayrollBatchView(PayrollManagementScreenV2 *screen, QWidget *parent = nullptr);

    // Rebuilds the view from the screen's opened batch (pending, failed or loaded).
    void rebuild(bool pending, const std::optional<QString> &error, const Json &batch);
    // The busy state of the buttons, from the screen's running operations.
    void showBusy();

private:
    void clear();

    PayrollManagementScreenV2 *m_screen;
    QVBoxLayout *m_column;
    QWidget *m_content = nullptr;
    BusyButton *m_export = nullptr;
    BusyButton *m_import = nullptr;
    BusyButton *m_process = nullptr;
    QSet<QString> m_expanded; // slip ids whose card is open, kept across reloads
};

} // namespace qb
