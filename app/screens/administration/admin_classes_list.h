#pragma once
// The list of the class management screen: group headers, class tiles and the cards of class
// levels that have no section yet, painted by ClassListDelegate with no widget per row.
//
// A tile shows the class name and section (two lines at most), a pill of its students, a pill
// of its capacity (only above 0), chips of the teacher and the room, and at the right the menu
// button, or a tick while the tile is selected (then also on a light blue ground with a blue
// border). A level card shows the level name, "Class added — tap to add a section", a red
// delete button and a forward arrow.

#include "core/json.h"
#include "screens/administration/admin_classes_rules.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

namespace qb {

class ClassListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum class Kind { header, tile, level };
    enum Role { KindRole = Qt::UserRole + 1, SectionIdRole, SelectedRole, CountRole };

    struct Item
    {
        Kind kind;
        int row = -1;     // the row of a tile or level card
        QString key;      // the group key of a header
        int sections = 0; // the section count of a header
    };

    using QAbstractListModel::QAbstractListModel;

    // The groups of rows, each a header followed by its rows.
    void setGroups(const qb::JsonList &rows, const std::vector<classes::Group> &groups);
    void setSelection(const QStringList &selected);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    const Item &item(int index) const { return m_items[size_t(index)]; }
    // The record of a tile or level card; an empty object for a header.
    const Json &record(int index) const;
    bool isSelected(const QString &sectionId) const { return !sectionId.isEmpty() && m_selected.contains(sectionId); }
    // The list index of the tile of a section id, of the card of a level id, or -1.
    int indexOfSection(const QString &sectionId) const;
    int indexOfLevel(const QString &levelId) const;

private:
    qb::JsonList m_rows;
    std::vector<Item> m_items;
    QStringList m_selected;
};

class ClassListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Inside a row's rectangle: the card, a tile's menu button, a level card's delete button.
    static QRect cardRect(const QRect &row);
    static QRect menuRect(const QRect &row);
    static QRect deleteRect(const QRect &row);

private:
    void paintHeader(QPainter *painter, const QRect &row, const ClassListModel::Item &item) const;
    void paintTile(QPainter *painter, const QRect &row, const Json &record, bool selected) const;
    void paintLevel(QPainter *painter, const QRect &row, const Json &record) const;
};

class ClassListView : public QListView
{
    Q_OBJECT
public:
    explicit ClassListView(QWidget *parent = nullptr);
    ClassListModel *classModel() const;
};

} // namespace qb
