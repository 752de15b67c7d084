#pragma once
// My library: the loans the backend returns for the signed-in user (a parent's children's, a
// teacher's own), searched by book title or code. It only reads.

#include "screens/library/library_desk_rules.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QListView;

namespace qb {

class AuthProvider;
class LoadingPage;
class SchoolApiService;

// The loans shown, as cards.
class MyLibraryLoanModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { IssuedRole = Qt::UserRole + 1, DetailsRole };

    using QAbstractListModel::QAbstractListModel;
    void setLoans(qb::JsonList loans);
    const qb::JsonList &loans() const { return m_loans; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    qb::JsonList m_loans;
};

// A loan card: a book mark, the title and its detail lines ("label: value"), the state pill.
class MyLibraryLoanCard : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 116;

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class MyLibraryScreen : public QWidget
{
    Q_OBJECT
public:
    explicit MyLibraryScreen(AuthProvider &auth, QWidget *parent = nullptr);
    ~MyLibraryScreen() override;

    // A new load; the query stays.
    void refresh();

    LoadingPage *page() const { return m_page; }
    QLineEdit *searchField() const { return m_search; }
    QString query() const { return m_query; }
    const qb::JsonList &loaded() const { return m_loaded; }
    MyLibraryLoanModel *shown() const { return m_model; }
    QListView *list() const { return m_list; }
    QWidget *emptyCard() const { return m_empty; }

private:
    void filter();

    QPointer<AuthProvider> m_auth;
    std::shared_ptr<SchoolApiService> m_api;
    qb::JsonList m_loaded;
    QString m_query;

    LoadingPage *m_page = nullptr;
    QLineEdit *m_search = nullptr;
    QListView *m_list = nullptr;
    MyLibraryLoanModel *m_model = nullptr;
    QWidget *m_empty = nullptr;
};

} // namespace qb
