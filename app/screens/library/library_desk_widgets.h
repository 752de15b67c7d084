#pragma once
// The pieces of the library desk: the grid whose column count follows its width, the tool
// cards, the frame with its side rail, the loan search bar, the loan list (painted rows with
// their "Return" button), the read-only choice field and the searchable choice sheet.

#include "widgets/cell_grid.h"
#include "widgets/tap_card.h"
#include "screens/library/library_desk_rules.h"

#include <qcoro/qcorotask.h>

#include <QAbstractListModel>
#include <QFrame>
#include <QListView>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace qb {

class ChoiceModel;
class ElidedLabel;
class RowRoutine;

// The desk's cards in rows of equal cells (the kit's grid), the number of columns from the
// grid's width and every row one height.
class CardGrid : public CellGrid
{
public:
    CardGrid(std::function<int(int width)> columns, int rowHeight, int gap, QWidget *parent = nullptr);

    void addCard(QWidget *card) { appendCard(card); }
    QList<QWidget *> cards() const { return cardsAs<QWidget>(); }
    int columnsNow() const { return columnsAt(width()); }
};

// A tool of the desk: an icon square, the title over a description of up to two lines.
class LibraryActionCard : public TapCard
{
    Q_OBJECT
public:
    LibraryActionCard(const QString &title, const QString &description, const QString &featherIcon,
                      QWidget *parent = nullptr);
    QString title() const { return m_title; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    QString m_icon;
};

// One entry of the rail: a title over a subtitle.
class LibraryRailItem : public TapCard
{
    Q_OBJECT
public:
    LibraryRailItem(const QString &title, const QString &subtitle, bool selected, QWidget *parent = nullptr);
    bool isSelected() const { return m_selected; }

private:
    bool m_selected;
};

// The desk's frame: the rail "Library" at the left from a width of 1100, the content beside it.
class LibraryDeskShell : public QWidget
{
    Q_OBJECT
public:
    explicit LibraryDeskShell(QWidget *content, QWidget *parent = nullptr);
    QWidget *rail() const { return m_rail; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_rail;
};

// The search field with its clear button and the count of matching loans ("n found").
class LibraryLoanSearchBar : public QFrame
{
    Q_OBJECT
public:
    explicit LibraryLoanSearchBar(QWidget *parent = nullptr);
    QLineEdit *field() const { return m_field; }
    void setFound(int count);
    QString foundText() const;

signals:
    void textChanged(const QString &text);

private:
    QLineEdit *m_field;
    QLabel *m_found;
};

// The loans shown: rows of a list the screen keeps, by index.
class LibraryLoanModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { OpenRole = Qt::UserRole + 1, SubtitleRole, BusyRole };

    explicit LibraryLoanModel(QObject *parent = nullptr);

    // rows index into loans, which must outlive the model's use of them.
    void setRows(const qb::JsonList *loans, std::vector<int> rows);
    const Json &loan(int row) const;
    // The loans whose return runs now (by id): their button is drawn disabled and ignores clicks.
    void setBusyRows(const RowRoutine *rows);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    const qb::JsonList *m_loans = nullptr;
    std::vector<int> m_rows;
    QPointer<const RowRoutine> m_busy;
};

class LibraryLoanDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 76;

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The "Return" button inside a row.
    static QRect returnRect(const QRect &row);

signals:
    void returnClicked(int row);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};

// The loan rows, as tall as they are (the page scrolls, not the list).
class LibraryLoanView : public QListView
{
    Q_OBJECT
public:
    explicit LibraryLoanView(QWidget *parent = nullptr);
    LibraryLoanDelegate *loanDelegate() const { return m_delegate; }
    void fitRows();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    LibraryLoanDelegate *m_delegate;
};

// A read-only choice field: caption, leading icon, one line of text, chevron. Disabled it is
// drawn filled and muted and ignores clicks.
class LibrarySelectField : public TapCard
{
    Q_OBJECT
public:
    LibrarySelectField(const QString &caption, const QString &featherIcon, QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const;
    QString caption() const { return m_caption; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_caption;
    QString m_icon;
    QString m_text;
};

// The searchable choice sheet's content: title, search field, the rows matching the search
// (label on up to two lines, thin dividers), "No matching options" when none.
class LibraryChoiceSheet : public QWidget
{
    Q_OBJECT
public:
    LibraryChoiceSheet(qb::JsonList records, library::LabelFn label, const QString &title,
                       QWidget *parent = nullptr);
    QLineEdit *searchField() const { return m_search; }
    QListView *list() const { return m_list; }
    // The labels shown now.
    QStringList shownLabels() const;
    // Picks the shown row (as a click does).
    void choose(int row);

signals:
    void chosen(qint64 id);

private:
    void filter();

    qb::JsonList m_records;
    library::LabelFn m_label;
    QLineEdit *m_search;
    QListView *m_list;
    QLabel *m_none;
    ChoiceModel *m_model;
};

// Opens the choice sheet over the window of from and answers the chosen row's id, or none when
// the sheet was dismissed.
QCoro::Task<std::optional<qint64>> pickLibraryItem(QWidget *from, qb::JsonList records, library::LabelFn label,
                                                   QString title);

} // namespace qb
