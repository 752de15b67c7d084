#pragma once
// Lists of backend records for list and table screens.
//
// RecordListModel holds the records (a JsonList, as the backend client returns them) and
// shows them through readers that the screen declares: one per column (a table), the parts of
// a card row (RecordCard, painted by RecordCardDelegate), and any role of its own.
// RecordFilterModel, above it, keeps the records that match a search text, over chosen keys or
// over every value, in the order of a column's sort key. RecordPager, above that, shows the first
// pages of what it is given and adds one page on "Load more".
//
//     m_records = new RecordListModel(this);
//     m_records->setColumns({{QStringLiteral("Name"), RecordListModel::text("name")},
//                            {QStringLiteral("Class"), RecordListModel::text("class_name")}});
//     m_records->setCard({.title = RecordListModel::text("name"), .subtitle = ...});
//     m_search = new RecordFilterModel(this);
//     m_search->setSourceModel(m_records);
//     m_search->setSearchKeys({"name", "admission_no"});   // empty: every value of a record
//     m_pages = new RecordPager(10, this);
//     m_pages->setSourceModel(m_search);
//     view->setModel(m_pages);

#include "core/json.h"

#include <QAbstractProxyModel>
#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qb {


// Reads one value of a record, as the model shows it.
using RecordReader = std::function<QVariant(const Json &record)>;

struct RecordColumn
{
    QString title;
    RecordReader display;
    // What the column sorts by (numbers, dates and texts compare as such); display when unset.
    RecordReader sortKey = {};
};

// The parts of a card row. A part without a reader is not painted.
struct RecordCard
{
    RecordReader title;
    RecordReader subtitle;
    std::function<QStringList(const Json &record)> chips;
    RecordReader trailing;
    RecordReader badge;
};

class RecordListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Role {
        SortRole = Qt::UserRole + 1,
        TitleRole,
        SubtitleRole,
        ChipsRole,     // QStringList
        TrailingRole,
        BadgeRole,
        CardPartsRole, // the CardPart flags of the declared card, the same for every row
        FirstScreenRole = Qt::UserRole + 64, // roles a screen declares with setRole
    };
    enum CardPart { HasSubtitle = 1, HasChips = 2, HasTrailing = 4, HasBadge = 8 };

    explicit RecordListModel(QObject *parent = nullptr);

    // Readers of the common kinds: the text form of a key's value (core/json.h), and the first
    // present of several keys.
    static RecordReader text(std::string key);
    static RecordReader textOf(std::initializer_list<std::string_view> keys);

    // Declaring columns, the card or a role resets the model.
    void setColumns(QList<RecordColumn> columns);
    void setCard(RecordCard card);
    void setRole(int role, const QByteArray &name, RecordReader reader);

    // Replaces every record (a model reset).
    void setRecords(JsonList records);
    // Adds records after the last one (rows inserted), as a page fetched from the backend.
    void appendRecords(JsonList records);
    void clear();

    const JsonList &records() const { return m_records; }
    // The record of a row; a null value for a row out of range.
    const Json &record(int row) const;
    // The record behind an index of this model or of any proxy stacked on it.
    static const Json &recordAt(const QModelIndex &index);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    JsonList m_records;
    QList<RecordColumn> m_columns;
    RecordCard m_card;
    QHash<int, std::pair<QByteArray, RecordReader>> m_roles;
};

// A proxy of a flat list whose rows are some of its source's rows, every column kept: the
// index, parent, column and header methods of the two proxies below, and how they follow their
// source's changes. A subclass maps its rows, counts them and says what each change does.
class FlatProxyModel : public QAbstractProxyModel
{
    Q_OBJECT
public:
    using QAbstractProxyModel::QAbstractProxyModel;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex &index) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    // The source's column titles; rows are numbered from 1 here.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

protected:
    // Makes source the source and follows its changes through the calls below, the one before
    // no longer followed; its header changes pass through. A subclass's setSourceModel calls it
    // inside its own reset.
    void followSource(QAbstractItemModel *source);
    // Before any change of the source's rows, columns or layout.
    virtual void sourceAboutToChange() = 0;
    // After a change of its layout or columns, or moved rows; also after a reset, inserted or
    // removed rows unless those have calls of their own.
    virtual void sourceChanged() = 0;
    virtual void sourceReset() { sourceChanged(); }
    virtual void sourceRowsInserted(const QModelIndex &, int, int) { sourceChanged(); }
    virtual void sourceRowsRemoved(const QModelIndex &, int, int) { sourceChanged(); }
    virtual void sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) = 0;

private:
    QList<QMetaObject::Connection> m_connections;
};

// Search and sort on the client. The search text matches a record when any of its values,
// turned into text by the text readers of core/json.h and lower-cased, contains the text
// lower-cased: the values of the search keys (absent and null ones left out) or, without keys,
// every value of the record. Numbers, true and false count by their text; nested objects and
// lists count by the values inside them. An empty search text matches every record.
//
// Sorting (sort(column, order)) orders by the column's sort key; records with equal keys keep
// their order. The texts searched (lower-cased UTF-8) and the sort keys are read once per record
// and kept until the record changes, so a search on every keystroke only compares texts. Over a
// RecordListModel the texts are prepared once per load: at once for a few thousand records, on
// worker threads for more (the records are only read there, and every change of the source
// waits for the workers to stop first). A search while they work waits for them a moment; when
// they need longer, it applies once they are done, and until then the rows shown stay as they
// were (none after a new load). Over another model, the texts are read ahead in slices of a few
// milliseconds while the event loop is idle.
//
// Every change (search, keys, sort, records) resets this model. Over a source that is not a
// RecordListModel, the search looks at the display texts of every column.
class RecordFilterModel : public FlatProxyModel
{
    Q_OBJECT
public:
    // Records of a RecordListModel whose texts are prepared on the UI thread; more go to workers.
    static constexpr int kPrepareHereRows = 4096;
    // How long a search waits for the workers before it applies when they are done (tests may
    // shorten it; 0: not at all). Workers preparing more records than kSearchWaitRows would not
    // be done in that time: a search applies at once then.
    static constexpr int kSearchWaitMs = 40;
    static constexpr int kSearchWaitRows = 250'000;
    static void setSearchWait(int ms);

    explicit RecordFilterModel(QObject *parent = nullptr);
    ~RecordFilterModel() override;

    void setSourceModel(QAbstractItemModel *source) override;

    void setSearchText(const QString &text);
    QString searchText() const { return m_search; }
    // Empty: every value.
    void setSearchKeys(const QStringList &keys);
    QStringList searchKeys() const { return m_keys; }

    // -1 keeps the source's order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    void setSortCaseSensitivity(Qt::CaseSensitivity sensitivity);

    // The text a search looks at for a record: the values' texts, lower-cased, one per line.
    static QString searchableText(const Json &record, const QStringList &keys = {});
    // Whether every record's text is prepared (false while workers prepare them).
    bool searchTextsReady() const { return !m_preparation; }

    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;
    int rowCount(const QModelIndex &parent = {}) const override;

signals:
    // The number of records that match, after every change.
    void matchCountChanged(int count);
    // The workers have prepared the texts of a load (any search waiting for them has applied).
    void searchTextsPrepared();

private:
    struct Preparation;

    void sourceAboutToChange() override;
    void sourceChanged() override;
    void sourceRowsInserted(const QModelIndex &parent, int first, int last) override;
    void sourceRowsRemoved(const QModelIndex &parent, int first, int last) override;
    void sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) override;
    // The end of a change: the rows matched again, the reset ended, the count told.
    void changeDone();
    // Resets the model around a new order and a new selection of rows.
    void rebuild(bool sortAgain);
    void computeRows();
    void computeOrder();
    const std::string &haystack(int sourceRow) const;
    bool lessThan(int left, int right) const;
    void readAhead(int fromRow);
    void readSlice();
    // Prepares the texts not read yet: at once, on workers, or (another model) by reading ahead.
    void prepareTexts(int fromRow);
    // Stops the workers and drops what they prepared; returns once none reads the records.
    void stopPreparing();
    // Takes in the workers' texts if they are done within waitMs; false when they still work.
    bool takePrepared(int waitMs);
    void preparationFinished(const std::shared_ptr<Preparation> &preparation);
    // Forgets every text read (a new load, rows moved).
    void dropTexts();

    RecordListModel *m_records = nullptr;
    QString m_search;
    QString m_needle;
    QStringList m_keys;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    Qt::CaseSensitivity m_sortCase = Qt::CaseInsensitive;
    bool m_resetting = false;
    bool m_sliceQueued = false;
    int m_readAheadRow = 0;
    // The search waits for the workers: it applies when they are done.
    bool m_searchWaiting = false;
    std::shared_ptr<Preparation> m_preparation;
    std::string m_needleUtf8;
    std::vector<std::string> m_keysUtf8;

    // Per source row, read on demand and kept until the row changes.
    mutable std::vector<std::string> m_haystacks;
    mutable std::vector<char> m_haystackReady;
    mutable std::string m_scratch; // where a text is made before it is kept
    std::vector<QVariant> m_sortKeys;
    std::vector<int> m_order;          // every source row, in sort order
    bool m_sourceOrder = true;         // m_order is the source's own order
    std::vector<int> m_rows;           // the matching source rows, in sort order
    // Source row → row here, -1 when not shown: made from m_rows when first asked for, for the
    // m_proxyOfSourceRows rows the source had then (empty until then).
    mutable std::vector<int> m_proxyOfSource;
    size_t m_proxyOfSourceRows = 0;
};

// The first pages of its source: pageSize × pages rows. loadMore() adds a page; a reset of
// the source (a new search, a reload) goes back to the first page.
class RecordPager : public FlatProxyModel
{
    Q_OBJECT
public:
    explicit RecordPager(int pageSize = 10, QObject *parent = nullptr);

    void setSourceModel(QAbstractItemModel *source) override;

    int pageSize() const { return m_pageSize; }
    int pages() const { return m_pages; }
    // Rows of the source not shown yet.
    int remaining() const;
    bool hasMore() const { return remaining() > 0; }
    void loadMore();
    // Back to the first page.
    void resetPages();

    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;
    int rowCount(const QModelIndex &parent = {}) const override;

signals:
    // After every change of what is shown or of what remains.
    void remainingChanged(int remaining);

private:
    // A new content of the source starts again at the first page; rows added to or taken from
    // it keep the pages.
    void sourceAboutToChange() override;
    void sourceChanged() override;
    void sourceReset() override;
    void sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) override;
    int limit() const { return m_pageSize * m_pages; }
    int shown() const;

    int m_pageSize;
    int m_pages = 1;
};

} // namespace qb
