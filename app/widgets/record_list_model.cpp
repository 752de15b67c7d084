/*
 * Serves JSON records to Qt views through stacked flat models: the list calls declared readers on
 * demand, the filter maps its rows through index tables, and the pager cuts off the tail. In the
 * filter, computeOrder() sorts the source rows into m_order and computeRows() then picks the
 * matches into m_rows, so a new search text needs just the second step. Lower-cased texts are kept
 * per source row, filled by workers, in timed slices or on demand. Workers read the records in
 * place without a lock, so the source's about-to-change signals must stop them before the records
 * change.
 */
#include "widgets/record_list_model.h"

#include "core/json_digits.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <utility>

namespace qb {

namespace {
// record() and recordAt() return references, so the null value they give for a missing row has to
// outlive the call.
const Json kNoRecord;
// How long one slice of reading ahead may take.
constexpr int kSliceMs = 4;

// Appends text lower-cased as QString::toLower does it, in UTF-8.
void appendLower(std::string &out, std::string_view text)
{
    // Pure ASCII text skips the round trip through QString. The cast matters where char is signed:
    // a UTF-8 byte such as 0xC3 would be negative there and pass as below 0x80.
    if (!std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        out += QString::fromUtf8(text.data(), qsizetype(text.size())).toLower().toStdString();
        return;
    }
    // The texts before this position are lower-cased already, so the loop starts at the newly
    // added part.
    const size_t at = out.size();
    out.append(text);
    for (size_t i = at; i < out.size(); ++i) {
        if (out[i] >= 'A' && out[i] <= 'Z')
            out[i] = char(out[i] + ('a' - 'A'));
    }
}

// Collects the text of every value inside value (into objects and lists), lower-cased, one per
// line. Whole numbers and flags are written straight away, as their text form writes them.
void collectTexts(const Json &value, std::string &out)
{
    // Containers add no line of their own. Iterating an object gives its values, so the names of
    // nested keys are not searchable.
    switch (value.type()) {
    case Json::value_t::object:
    case Json::value_t::array:
        for (const Json &item : value)
            collectTexts(item, out);
        return;
    default:
        break;
    }
    // The separator keeps a search from matching across two neighbouring values. A null adds its
    // separator but no text: ["A", null, 5] becomes "a", an empty line and "5".
    if (!out.empty())
        out += '\n';
    switch (value.type()) {
    case Json::value_t::string: appendLower(out, value.get_ref<const std::string &>()); break;
    case Json::value_t::null: break;
    case Json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; break;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: {
        // The longest 64-bit whole numbers take 20 characters: 20 digits unsigned, or a sign and
        // 19 digits.
        char digits[24];
        out += json::wholeNumberDigits(value, digits);
        break;
    }
    // Floating-point numbers end up here.
    default: appendLower(out, dumpJson(value)); break;
    }
}

// What a search looks at in a record: the values of keys (every value when there are none).
// Made in scratch (kept from record to record, so it grows only a few times) and given back
// in a string of its own size: the texts of a list lie close together, as a search reads them
// one after another.
std::string searchTextOf(const Json &record, const std::vector<std::string> &keys, std::string &scratch)
{
    // clear() keeps the capacity, which is what makes the scratch string worth passing from record
    // to record.
    scratch.clear();
    if (keys.empty()) {
        collectTexts(record, scratch);
    } else {
        for (const std::string &key : keys) {
            const Json *value = json::find(record, key);
            // A missing or null key adds nothing, not even an empty line.
            if (!json::isNone(value))
                collectTexts(*value, scratch);
        }
    }
    return std::string(scratch.data(), scratch.size());
}

std::vector<std::string> utf8Keys(const QStringList &keys)
{
    std::vector<std::string> out;
    out.reserve(size_t(keys.size()));
    for (const QString &key : keys)
        out.push_back(key.toStdString());
    return out;
}
} // namespace

// ---- RecordListModel ---------------------------------------------------------------------------

RecordListModel::RecordListModel(QObject *parent) : QAbstractTableModel(parent) {}

RecordReader RecordListModel::text(std::string key)
{
    // The key moves into the reader, which looks it up again in whichever record it is given; the
    // reader holds no reference to a model or a record.
    return [key = std::move(key)](const Json &record) -> QVariant { return json::text(json::find(record, key)); };
}

RecordReader RecordListModel::textOf(std::initializer_list<std::string_view> keys)
{
    // The views may point at strings that end with the caller's statement, while the reader lives
    // as long as the model's column or card, so the keys are copied.
    std::vector<std::string> copied(keys.begin(), keys.end());
    return [copied = std::move(copied)](const Json &record) -> QVariant {
        for (const std::string &key : copied) {
            const Json *value = json::find(record, key);
            if (!json::isNone(value))
                return json::text(value);
        }
        // With none of the keys present the result is an empty string, which is a valid QVariant;
        // lessThan() therefore compares it as text and not as a missing key.
        return QString();
    };
}

void RecordListModel::setColumns(QList<RecordColumn> columns)
{
    // The reset also runs through the models above: a filter drops its texts and reads them again,
    // and a pager returns to its first page. Declaring columns, card and roles before loading
    // records avoids that work.
    beginResetModel();
    m_columns = std::move(columns);
    endResetModel();
}

void RecordListModel::setCard(RecordCard card)
{
    beginResetModel();
    m_card = std::move(card);
    endResetModel();
}

void RecordListModel::setRole(int role, const QByteArray &name, RecordReader reader)
{
    beginResetModel();
    // A role declared twice keeps the later reader. Roles that data() handles in its switch do not
    // reach this table, so a screen's own roles start at FirstScreenRole.
    m_roles.insert(role, {name, std::move(reader)});
    endResetModel();
}

void RecordListModel::setRecords(JsonList records)
{
    beginResetModel();
    // The swap has to follow beginResetModel(): that signal makes a filter above wait for its
    // workers, which read m_records in place.
    JsonList old = std::exchange(m_records, std::move(records));
    endResetModel();
    // The records of a long list are freed on a worker: tens of thousands of records, each a tree
    // of values, take the window a while to free. Nothing points into them once the reset is done.
    if (old.size() > size_t(RecordFilterModel::kPrepareHereRows))
        (void)QtConcurrent::run([gone = std::make_shared<JsonList>(std::move(old))] { JsonList freed = std::move(*gone); });
}

void RecordListModel::appendRecords(JsonList records)
{
    // An empty page must not get as far as beginInsertRows(), where the last row would come before
    // the first.
    if (records.empty())
        return;
    // The range is inclusive: with 10 records present and 5 added, rows 10 to 14 are announced.
    const int first = int(m_records.size());
    beginInsertRows({}, first, first + int(records.size()) - 1);
    m_records.insert(m_records.end(), std::make_move_iterator(records.begin()), std::make_move_iterator(records.end()));
    endInsertRows();
}

void RecordListModel::clear()
{
    setRecords({});
}

const Json &RecordListModel::record(int row) const
{
    // The reference points into m_records, so it holds only until the records are next replaced or
    // added to.
    return row >= 0 && row < int(m_records.size()) ? m_records[size_t(row)] : kNoRecord;
}

const Json &RecordListModel::recordAt(const QModelIndex &index)
{
    QModelIndex at = index;
    const QAbstractItemModel *model = index.model();
    // Steps down one proxy at a time. A row that a proxy cannot map gives an invalid index, whose
    // model is null, so the loop ends and the null record is returned.
    while (auto *proxy = qobject_cast<const QAbstractProxyModel *>(model)) {
        at = proxy->mapToSource(at);
        model = at.model();
    }
    auto *records = qobject_cast<const RecordListModel *>(model);
    return records && at.isValid() ? records->record(at.row()) : kNoRecord;
}

int RecordListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_records.size());
}

int RecordListModel::columnCount(const QModelIndex &parent) const
{
    // At least one column is reported, so that a list with just a card declared still has cells to
    // show; data() answers for that column from the card's title.
    return parent.isValid() ? 0 : std::max<int>(1, int(m_columns.size()));
}

QVariant RecordListModel::data(const QModelIndex &index, int role) const
{
    // Rejects indexes of another model, out of range or with a parent, so that the row below can
    // be used unchecked.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Json &row = m_records[size_t(index.row())];
    // Null when no columns are declared; the display and sort roles then fall back on the card's
    // title.
    const RecordColumn *column = index.column() < m_columns.size() ? &m_columns.at(index.column()) : nullptr;
    // An unset reader gives an invalid QVariant, which the filter's lessThan() treats as a missing
    // key.
    const auto read = [&row](const RecordReader &reader) { return reader ? reader(row) : QVariant(); };
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        if (column)
            return read(column->display);
        return read(m_card.title);
    case SortRole:
        if (column)
            return column->sortKey ? read(column->sortKey) : read(column->display);
        return read(m_card.title);
    case TitleRole:
        return read(m_card.title);
    case SubtitleRole:
        return read(m_card.subtitle);
    case ChipsRole:
        return m_card.chips ? m_card.chips(row) : QStringList();
    case TrailingRole:
        return read(m_card.trailing);
    case BadgeRole:
        return read(m_card.badge);
    case CardPartsRole:
        // Tells the delegate which parts are declared without running their readers: a card with a
        // subtitle and a badge gives 1 | 8 = 9.
        return int((m_card.subtitle ? HasSubtitle : 0) | (m_card.chips ? HasChips : 0) |
                   (m_card.trailing ? HasTrailing : 0) | (m_card.badge ? HasBadge : 0));
    default:
        break;
    }
    const auto found = m_roles.constFind(role);
    return found != m_roles.constEnd() ? read(found->second) : QVariant();
}

QVariant RecordListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_columns.size() ? QVariant(m_columns.at(section).title) : QVariant();
    return section + 1;
}

QHash<int, QByteArray> RecordListModel::roleNames() const
{
    // The base names stay, and the screen's roles are inserted last, so a name given through
    // setRole() wins for its role number.
    QHash<int, QByteArray> names = QAbstractTableModel::roleNames();
    names.insert(SortRole, "sortKey");
    names.insert(TitleRole, "title");
    names.insert(SubtitleRole, "subtitle");
    names.insert(ChipsRole, "chips");
    names.insert(TrailingRole, "trailing");
    names.insert(BadgeRole, "badge");
    names.insert(CardPartsRole, "cardParts");
    for (auto it = m_roles.constBegin(); it != m_roles.constEnd(); ++it)
        names.insert(it.key(), it->first);
    return names;
}

// ---- FlatProxyModel ----------------------------------------------------------------------------

QModelIndex FlatProxyModel::index(int row, int column, const QModelIndex &parent) const
{
    // rowCount() is the subclass's count, so this check also keeps out source rows that the proxy
    // does not show.
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex FlatProxyModel::parent(const QModelIndex &) const
{
    return {};
}

QModelIndex FlatProxyModel::sibling(int row, int column, const QModelIndex &) const
{
    return index(row, column);
}

int FlatProxyModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !sourceModel() ? 0 : sourceModel()->columnCount();
}

bool FlatProxyModel::hasChildren(const QModelIndex &parent) const
{
    // Only the invisible root has children, which keeps tree views from treating a row as
    // expandable.
    return !parent.isValid() && rowCount() > 0 && columnCount() > 0;
}

QVariant FlatProxyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!sourceModel())
        return {};
    // The section goes straight to the source, since columns are the same on both sides; the
    // titles therefore show even while no row does.
    if (orientation == Qt::Horizontal)
        return sourceModel()->headerData(section, orientation, role);
    // Rows are numbered by their place in this proxy, so a filtered list still counts 1, 2, 3.
    return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
}

void FlatProxyModel::followSource(QAbstractItemModel *source)
{
    // Just the connections made here are cut, leaving those that other code has made between the
    // two models.
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    // The call names the base class on purpose: the virtual setSourceModel() of a subclass calls
    // followSource() and would recurse without end.
    QAbstractProxyModel::setSourceModel(source);
    if (!source)
        return;
    // Each change comes as a pair, one signal before and one after. The subclass opens its reset
    // in the first and closes it in the second, so a pair must not be connected by half.
    const auto aboutTo = [this] { sourceAboutToChange(); };
    const auto changed = [this] { sourceChanged(); };
    m_connections << connect(source, &QAbstractItemModel::modelAboutToBeReset, this, aboutTo)
                  << connect(source, &QAbstractItemModel::modelReset, this, [this] { sourceReset(); })
                  << connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, aboutTo)
                  << connect(source, &QAbstractItemModel::layoutChanged, this, changed)
                  << connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this, aboutTo)
                  << connect(source, &QAbstractItemModel::rowsInserted, this,
                             [this](const QModelIndex &parent, int first, int last) { sourceRowsInserted(parent, first, last); })
                  << connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this, aboutTo)
                  << connect(source, &QAbstractItemModel::rowsRemoved, this,
                             [this](const QModelIndex &parent, int first, int last) { sourceRowsRemoved(parent, first, last); })
                  << connect(source, &QAbstractItemModel::rowsAboutToBeMoved, this, aboutTo)
                  << connect(source, &QAbstractItemModel::rowsMoved, this, changed)
                  << connect(source, &QAbstractItemModel::columnsAboutToBeInserted, this, aboutTo)
                  << connect(source, &QAbstractItemModel::columnsInserted, this, changed)
                  << connect(source, &QAbstractItemModel::columnsAboutToBeRemoved, this, aboutTo)
                  << connect(source, &QAbstractItemModel::columnsRemoved, this, changed)
                  << connect(source, &QAbstractItemModel::columnsAboutToBeMoved, this, aboutTo)
                  << connect(source, &QAbstractItemModel::columnsMoved, this, changed)
                  << connect(source, &QAbstractItemModel::dataChanged, this,
                             [this](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) {
                                 sourceDataChanged(topLeft, bottomRight, roles);
                             })
                  << connect(source, &QAbstractItemModel::headerDataChanged, this, &FlatProxyModel::headerDataChanged);
}

// ---- RecordFilterModel -------------------------------------------------------------------------

// The texts of rows from … from + texts.size() of a load, prepared by parts on workers that
// only read the records; each part releases done once when it stops.
struct RecordFilterModel::Preparation
{
    // Points at the source model's own list, not a copy, so it is valid only until stopPreparing()
    // returns ahead of a change.
    const JsonList *records = nullptr;
    // A copy of the keys, so that setSearchKeys() can replace the model's list without touching
    // what workers read.
    std::vector<std::string> keys;
    size_t from = 0;
    // Sized before the workers start. Parts write separate ranges of it, so they need no lock and
    // the vector must not be resized meanwhile.
    std::vector<std::string> texts;
    int parts = 0;
    std::atomic<bool> cancelled{false};
    // Picks out the last part to end, which reports to the model; done is the separate count that
    // the model's thread waits on.
    std::atomic<int> finished{0};
    QSemaphore done;
    // Read and written on the model's thread alone. It tells a preparation used early by a search
    // from one dropped by a change.
    bool taken = false; // its texts are in the model
};

namespace {
int g_searchWaitMs = RecordFilterModel::kSearchWaitMs;
} // namespace

void RecordFilterModel::setSearchWait(int ms)
{
    // Negative values are raised to 0 because QSemaphore::tryAcquire() takes a negative timeout as
    // waiting without limit.
    g_searchWaitMs = std::max(0, ms);
}

RecordFilterModel::RecordFilterModel(QObject *parent) : FlatProxyModel(parent) {}

RecordFilterModel::~RecordFilterModel()
{
    // Workers hold this and a pointer into the records, so the model may not go before they have
    // stopped.
    stopPreparing();
}

QString RecordFilterModel::searchableText(const Json &record, const QStringList &keys)
{
    std::string scratch;
    return QString::fromStdString(searchTextOf(record, utf8Keys(keys), scratch));
}

void RecordFilterModel::setSourceModel(QAbstractItemModel *source)
{
    // Must come before the source is replaced, as workers may still be reading the old source's
    // records.
    stopPreparing();
    beginResetModel();
    followSource(source);
    // Null for a source of another kind; texts then come from the cells' display values and no
    // workers are used.
    m_records = qobject_cast<RecordListModel *>(source);
    dropTexts();
    // The preparation has to start before computeRows(), which looks at m_preparation to decide
    // whether a search must wait.
    computeOrder();
    prepareTexts(0);
    computeRows();
    endResetModel();
    if (!m_searchWaiting)
        emit matchCountChanged(int(m_rows.size()));
}

void RecordFilterModel::readAhead(int fromRow)
{
    // The lowest requested row wins, so a later request cannot skip rows still waiting from an
    // earlier one. While a slice is queued, lowering the row is enough.
    m_readAheadRow = std::min(m_readAheadRow, fromRow);
    if (m_sliceQueued)
        return;
    m_sliceQueued = true;
    QTimer::singleShot(0, this, &RecordFilterModel::readSlice);
}

void RecordFilterModel::prepareTexts(int fromRow)
{
    stopPreparing();
    const int count = sourceModel() ? sourceModel()->rowCount() : 0;
    if (m_haystacks.size() != size_t(count)) {
        m_haystacks.resize(size_t(count));
        m_haystackReady.resize(size_t(count), 0);
    }
    int from = std::max(0, fromRow);
    // Steps back over unread rows just before fromRow, which a stopped preparation may have left,
    // then forward over rows already read. With ready flags 1 0 0 1 0 and fromRow 2, work starts
    // at row 1.
    while (from > 0 && !m_haystackReady[size_t(from - 1)])
        --from;
    while (from < count && m_haystackReady[size_t(from)])
        ++from;
    // Few rows, or a source without records to read, are left to the event loop in short slices on
    // this thread.
    if (!m_records || count - from <= kPrepareHereRows) {
        readAhead(from);
        return;
    }
    auto preparation = std::make_shared<Preparation>();
    preparation->records = &m_records->records();
    preparation->keys = m_keysUtf8;
    preparation->from = size_t(from);
    preparation->texts.resize(size_t(count - from));
    const int rows = count - from;
    // One part for each full 4096 rows, at most 8, leaving a thread free for the UI where there
    // are several. 10000 rows give 10000 / 4096 = 2 parts if the machine has at least three
    // threads.
    preparation->parts = std::clamp(rows / kPrepareHereRows, 1, std::clamp(QThread::idealThreadCount() - 1, 1, 8));
    m_preparation = preparation;
    for (int part = 0; part < preparation->parts; ++part) {
        // The ranges meet without gaps: 10000 rows in 2 parts give 0 to 5000 and 5000 to 10000,
        // the end excluded. The product is made in 64 bits so that it cannot overflow an int.
        const size_t begin = size_t(qint64(rows) * part / preparation->parts);
        const size_t end = size_t(qint64(rows) * (part + 1) / preparation->parts);
        (void)QtConcurrent::run([this, preparation, begin, end] {
            Preparation &p = *preparation;
            std::string scratch;
            for (size_t i = begin; i < end; ++i) {
                // Looking every 256 rows keeps the check cheap, and a cancelled part reads fewer
                // than 256 further records before it stops.
                if (i % 256 == 0 && p.cancelled.load(std::memory_order_relaxed))
                    break;
                p.texts[i] = searchTextOf((*p.records)[p.from + i], p.keys, scratch);
            }
            // The last part tells the model; a model that stops the parts waits for every
            // release first, so it is still there when this is queued.
            if (p.finished.fetch_add(1) + 1 == p.parts && !p.cancelled.load())
                QMetaObject::invokeMethod(this, [this, preparation] { preparationFinished(preparation); }, Qt::QueuedConnection);
            // The release comes last, after the last use of this and of the records. It also
            // happens for a cancelled part, or stopPreparing() would wait forever.
            p.done.release();
        });
    }
}

void RecordFilterModel::stopPreparing()
{
    if (!m_preparation)
        return;
    // m_preparation is emptied first, so a preparationFinished() call already queued finds a
    // different pointer and ignores the dropped texts.
    const std::shared_ptr<Preparation> preparation = std::exchange(m_preparation, nullptr);
    preparation->cancelled.store(true);
    // Returns once every part has released, including parts still queued in the thread pool, which
    // must start before they can see the flag.
    preparation->done.acquire(preparation->parts);
}

void RecordFilterModel::dropTexts()
{
    // The texts of a long list are freed on a worker: a million of them take a while.
    if (m_haystacks.size() > size_t(kPrepareHereRows))
        (void)QtConcurrent::run([texts = std::move(m_haystacks)] {});
    m_haystacks.clear();
    m_haystackReady.clear();
}

bool RecordFilterModel::takePrepared(int waitMs)
{
    if (!m_preparation)
        return true;
    Preparation &p = *m_preparation;
    // Takes the releases of all parts or none, so a timeout leaves the count whole for a later
    // try.
    if (!p.done.tryAcquire(p.parts, waitMs))
        return false;
    if (p.from == 0 && p.texts.size() == m_haystacks.size()
        && std::none_of(m_haystackReady.begin(), m_haystackReady.end(), [](char ready) { return ready; })) {
        // A whole load: its texts as they are.
        m_haystacks.swap(p.texts);
        // The swap needs the sizes to be equal and no row read yet; it replaces moving a long list
        // of strings one at a time.
        std::fill(m_haystackReady.begin(), m_haystackReady.end(), 1);
        p.texts = {};
        p.taken = true;
        m_preparation.reset();
        return true;
    }
    for (size_t i = 0; i < p.texts.size(); ++i) {
        const size_t row = p.from + i;
        // Rows after the first unread one may have kept a text from before the change; that text
        // stands and the prepared one is discarded.
        if (!m_haystackReady[row]) {
            m_haystacks[row] = std::move(p.texts[i]);
            m_haystackReady[row] = 1;
        }
    }
    p.taken = true;
    m_preparation.reset();
    return true;
}

void RecordFilterModel::preparationFinished(const std::shared_ptr<Preparation> &preparation)
{
    // Taken in already by a search that waited for it, or dropped by a change of the source.
    if (preparation != m_preparation) {
        // The early taker could not announce the texts itself, so the signal is sent from here,
        // once the queued call arrives.
        if (preparation->taken)
            emit searchTextsPrepared();
        return;
    }
    // The parts have finished their reading by now; the unlimited wait covers just the moment
    // until the last one releases.
    takePrepared(-1);
    if (m_searchWaiting)
        rebuild(false);
    emit searchTextsPrepared();
}

void RecordFilterModel::readSlice()
{
    m_sliceQueued = false;
    // Workers have the unread rows in hand; reading them here as well would do the work twice.
    if (m_preparation)
        return;
    const int count = sourceModel() ? sourceModel()->rowCount() : 0;
    QElapsedTimer clock;
    clock.start();
    // The clock is checked between rows, so a slice can overrun by the time of one text. Rows
    // already read cost next to nothing, as haystack() returns them at once.
    while (m_readAheadRow < count && clock.elapsed() < kSliceMs)
        haystack(m_readAheadRow++);
    if (m_readAheadRow < count)
        readAhead(m_readAheadRow);
}

void RecordFilterModel::setSearchText(const QString &text)
{
    // An unchanged text causes no reset, so a pager above keeps its pages and a view its place.
    if (text == m_search)
        return;
    m_search = text;
    m_needle = text.toLower();
    m_needleUtf8 = m_needle.toStdString();
    rebuild(false);
}

void RecordFilterModel::setSearchKeys(const QStringList &keys)
{
    if (keys == m_keys)
        return;
    // The old preparation reads by the old keys, so it is dropped before the flags are cleared and
    // new texts are begun.
    stopPreparing();
    m_keys = keys;
    m_keysUtf8 = utf8Keys(keys);
    std::fill(m_haystackReady.begin(), m_haystackReady.end(), 0);
    prepareTexts(0);
    rebuild(false);
}

void RecordFilterModel::sort(int column, Qt::SortOrder order)
{
    m_sortColumn = column;
    m_sortOrder = order;
    rebuild(true);
}

void RecordFilterModel::setSortCaseSensitivity(Qt::CaseSensitivity sensitivity)
{
    m_sortCase = sensitivity;
    rebuild(true);
}

void RecordFilterModel::rebuild(bool sortAgain)
{
    // Views hear of a full reset rather than single rows, so selections and persistent indexes do
    // not survive a new search or sort.
    beginResetModel();
    if (sortAgain)
        computeOrder();
    computeRows();
    endResetModel();
    if (!m_searchWaiting)
        emit matchCountChanged(int(m_rows.size()));
}

void RecordFilterModel::sourceAboutToChange()
{
    // No worker may read the records while they change.
    stopPreparing();
    // Changes may be announced more than once before they end; one reset is opened here, and
    // changeDone() closes it once.
    if (m_resetting)
        return;
    m_resetting = true;
    beginResetModel();
}

void RecordFilterModel::sourceChanged()
{
    // Rows may have moved or changed: every kept text is read again.
    dropTexts();
    computeOrder();
    prepareTexts(0);
    changeDone();
}

void RecordFilterModel::changeDone()
{
    // The rows are computed before endResetModel(), because views read the new row count as soon
    // as the reset ends.
    computeRows();
    if (m_resetting) {
        m_resetting = false;
        endResetModel();
    }
    // While a search waits for workers the matches are partial, so the count is held back until
    // rebuild() runs from preparationFinished().
    if (!m_searchWaiting)
        emit matchCountChanged(int(m_rows.size()));
}

void RecordFilterModel::sourceRowsInserted(const QModelIndex &parent, int first, int last)
{
    // Opens a gap so that kept texts stay with their records: inserting rows 2 and 3 moves the
    // text of old row 2 to row 4. If the texts do not reach that far, they are dropped and read
    // anew.
    if (!parent.isValid() && size_t(first) <= m_haystacks.size()) {
        const int count = last - first + 1;
        m_haystacks.insert(m_haystacks.begin() + first, size_t(count), std::string());
        m_haystackReady.insert(m_haystackReady.begin() + first, size_t(count), 0);
    } else {
        dropTexts();
    }
    computeOrder();
    prepareTexts(first);
    changeDone();
}

void RecordFilterModel::sourceRowsRemoved(const QModelIndex &parent, int first, int last)
{
    // Closes the gap in the same way: with rows 2 and 3 removed, the text of old row 4 becomes
    // that of row 2. Rows without a text are read when a search asks for them.
    if (!parent.isValid() && size_t(last) < m_haystacks.size()) {
        m_haystacks.erase(m_haystacks.begin() + first, m_haystacks.begin() + last + 1);
        m_haystackReady.erase(m_haystackReady.begin() + first, m_haystackReady.begin() + last + 1);
    } else {
        dropTexts();
    }
    computeOrder();
    changeDone();
}

void RecordFilterModel::sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &)
{
    // A changed record may match differently or move: it is read again and the rows rebuilt.
    stopPreparing();
    // Clearing the flag is enough to have a row read again; the stale string is overwritten then.
    for (int row = topLeft.row(); row <= bottomRight.row() && size_t(row) < m_haystackReady.size(); ++row)
        m_haystackReady[size_t(row)] = 0;
    prepareTexts(topLeft.row());
    rebuild(true);
}

void RecordFilterModel::computeOrder()
{
    QAbstractItemModel *source = sourceModel();
    const int count = source ? source->rowCount() : 0;
    // Starts from the source's order, which is also the final order when no valid column is
    // chosen, as with -1.
    m_order.resize(size_t(count));
    for (int i = 0; i < count; ++i)
        m_order[size_t(i)] = i;
    m_sortKeys.clear();
    m_sourceOrder = true;
    if (!source || m_sortColumn < 0 || m_sortColumn >= source->columnCount())
        return;
    m_sourceOrder = false;
    const int role = m_records ? int(RecordListModel::SortRole) : int(Qt::DisplayRole);
    // Keys are read once per row ahead of sorting, not on each comparison. They are indexed by
    // source row, which is what m_order holds.
    m_sortKeys.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        m_sortKeys.push_back(source->index(i, m_sortColumn).data(role));
    // Descending order swaps the arguments instead of reversing the result, so equal keys keep the
    // source's order: keys 2, 1, 2 give rows 0, 2, 1.
    if (m_sortOrder == Qt::AscendingOrder)
        std::stable_sort(m_order.begin(), m_order.end(), [this](int a, int b) { return lessThan(a, b); });
    else
        std::stable_sort(m_order.begin(), m_order.end(), [this](int a, int b) { return lessThan(b, a); });
}

bool RecordFilterModel::lessThan(int left, int right) const
{
    const QVariant &a = m_sortKeys[size_t(left)];
    const QVariant &b = m_sortKeys[size_t(right)];
    // Two texts are compared with the chosen case sensitivity; other kinds of key go to QVariant's
    // own comparison.
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
        return QString::compare(a.toString(), b.toString(), m_sortCase) < 0;
    // A record without a key comes first (last when descending).
    if (!a.isValid() || !b.isValid())
        return !a.isValid() && b.isValid();
    return QVariant::compare(a, b) == QPartialOrdering::Less;
}

const std::string &RecordFilterModel::haystack(int sourceRow) const
{
    const size_t row = size_t(sourceRow);
    // Keeps texts and flags at the same length before either is indexed.
    if (m_haystacks.size() <= row) {
        const size_t count = size_t(sourceModel()->rowCount());
        m_haystacks.resize(count);
        m_haystackReady.resize(count, 0);
    }
    if (!m_haystackReady[row]) {
        if (m_records) {
            // m_scratch is shared between calls, so this must stay on the model's thread; workers
            // bring a scratch string of their own.
            m_haystacks[row] = searchTextOf(m_records->record(sourceRow), m_keysUtf8, m_scratch);
        } else {
            QStringList texts;
            for (int column = 0; column < sourceModel()->columnCount(); ++column)
                texts << sourceModel()->index(sourceRow, column).data().toString();
            m_haystacks[row] = texts.join(QLatin1Char('\n')).toLower().toStdString();
        }
        m_haystackReady[row] = 1;
    }
    return m_haystacks[row];
}

void RecordFilterModel::computeRows()
{
    QAbstractItemModel *source = sourceModel();
    const int count = source ? source->rowCount() : 0;
    m_rows.clear();
    m_proxyOfSource.clear();
    // Clearing the table while noting the row count marks it as out of date, and mapFromSource()
    // builds it again on the size mismatch.
    m_proxyOfSourceRows = size_t(count);
    m_searchWaiting = false;
    if (!source)
        return;
    // Without a search text no texts are needed, so the full list appears at once even while
    // workers are busy.
    if (m_needle.isEmpty()) {
        m_rows = m_order;
        return;
    }
    // While the workers still prepare the texts, the matches among the rows already read; the
    // rest once they are done.
    const bool worthWaiting = m_preparation && m_preparation->texts.size() <= size_t(kSearchWaitRows);
    // With 10000 rows being prepared this may block for the set wait; with 300000 it merely checks
    // whether the workers are done. Without a preparation it succeeds at once.
    m_searchWaiting = !takePrepared(worthWaiting ? g_searchWaitMs : 0);
    m_rows.reserve(size_t(count));
    // Every text read and the rows in the source's order (a later keystroke): one pass over the
    // texts, nothing else looked at.
    if (!m_searchWaiting && m_sourceOrder && m_haystacks.size() == size_t(count)
        && (m_haystackReady.empty() || std::memchr(m_haystackReady.data(), 0, m_haystackReady.size()) == nullptr)) {
        // Going through the texts in memory order gives the same rows as m_order would, because
        // m_sourceOrder says the two orders agree.
        for (size_t row = 0; row < m_haystacks.size(); ++row) {
            if (m_haystacks[row].find(m_needleUtf8) != std::string::npos)
                m_rows.push_back(int(row));
        }
        return;
    }
    for (int row : m_order) {
        // Unread rows are skipped, not read here, since haystack() would do the workers' job on
        // this thread and block it.
        if (m_searchWaiting && !m_haystackReady[size_t(row)])
            continue;
        if (haystack(row).find(m_needleUtf8) != std::string::npos)
            m_rows.push_back(row);
    }
}

QModelIndex RecordFilterModel::mapToSource(const QModelIndex &proxyIndex) const
{
    // The row check also turns away an index kept from before a search that now shows fewer rows.
    if (!sourceModel() || !proxyIndex.isValid() || proxyIndex.model() != this || size_t(proxyIndex.row()) >= m_rows.size())
        return {};
    return sourceModel()->index(m_rows[size_t(proxyIndex.row())], proxyIndex.column());
}

QModelIndex RecordFilterModel::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid() || sourceIndex.model() != sourceModel() || sourceIndex.parent().isValid() ||
        size_t(sourceIndex.row()) >= m_proxyOfSourceRows)
        return {};
    // Made when first asked for after a change, not on every keystroke.
    if (m_proxyOfSource.size() != m_proxyOfSourceRows) {
        // Inverts m_rows: with 5 source rows and m_rows 4, 1 the table becomes -1, 1, -1, -1, 0.
        m_proxyOfSource.assign(m_proxyOfSourceRows, -1);
        for (size_t i = 0; i < m_rows.size(); ++i)
            m_proxyOfSource[size_t(m_rows[i])] = int(i);
    }
    const int row = m_proxyOfSource[size_t(sourceIndex.row())];
    return row < 0 ? QModelIndex() : createIndex(row, sourceIndex.column());
}

int RecordFilterModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

// ---- RecordPager -------------------------------------------------------------------------------

RecordPager::RecordPager(int pageSize, QObject *parent) : FlatProxyModel(parent), m_pageSize(std::max(1, pageSize)) {}

void RecordPager::setSourceModel(QAbstractItemModel *source)
{
    beginResetModel();
    followSource(source);
    m_pages = 1;
    endResetModel();
    emit remainingChanged(remaining());
}

void RecordPager::sourceAboutToChange()
{
    // Any change of rows in the source becomes a reset here, which spares working out how it moves
    // the page boundary.
    beginResetModel();
}

void RecordPager::sourceChanged()
{
    endResetModel();
    emit remainingChanged(remaining());
}

void RecordPager::sourceReset()
{
    // The page count goes back before sourceChanged() ends the reset, so views read the short
    // list. Over a RecordFilterModel this happens on each change, as that model reports its
    // changes as resets.
    m_pages = 1;
    sourceChanged();
}

void RecordPager::sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    // Cuts the range to the rows shown: with 10 shown, a change of rows 8 to 14 is passed on as 8
    // to 9, and one of rows 12 to 14 is not passed on.
    const int last = std::min(bottomRight.row(), shown() - 1);
    if (topLeft.row() <= last)
        emit dataChanged(index(topLeft.row(), topLeft.column()), index(last, bottomRight.column()), roles);
}

int RecordPager::shown() const
{
    return sourceModel() ? std::min(limit(), sourceModel()->rowCount()) : 0;
}

int RecordPager::remaining() const
{
    return sourceModel() ? sourceModel()->rowCount() - shown() : 0;
}

void RecordPager::loadMore()
{
    if (!hasMore())
        return;
    // With 25 source rows and 2 pages of 10, before is 20 and after is min(30, 25) = 25, so rows
    // 20 to 24 are added. hasMore() has ensured that this range is not empty.
    const int before = shown();
    const int after = std::min(limit() + m_pageSize, sourceModel()->rowCount());
    beginInsertRows({}, before, after - 1);
    // rowCount() depends on m_pages, so the count may only change between the begin and end calls.
    ++m_pages;
    endInsertRows();
    emit remainingChanged(remaining());
}

void RecordPager::resetPages()
{
    if (m_pages == 1)
        return;
    // With 25 rows on 3 pages of 10, rows 10 to 24 are removed.
    const int before = shown();
    const int after = sourceModel() ? std::min(m_pageSize, sourceModel()->rowCount()) : 0;
    if (after < before) {
        beginRemoveRows({}, after, before - 1);
        m_pages = 1;
        endRemoveRows();
    } else {
        // The source may have shrunk to a single page since; no shown row goes away then, and just
        // the page count is put back.
        m_pages = 1;
    }
    emit remainingChanged(remaining());
}

QModelIndex RecordPager::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!sourceModel() || !proxyIndex.isValid() || proxyIndex.model() != this)
        return {};
    // Rows keep their numbers, since the pager only leaves out the tail.
    return sourceModel()->index(proxyIndex.row(), proxyIndex.column());
}

QModelIndex RecordPager::mapFromSource(const QModelIndex &sourceIndex) const
{
    // Source rows beyond the loaded pages have no index here until loadMore() reaches them.
    if (!sourceIndex.isValid() || sourceIndex.model() != sourceModel() || sourceIndex.parent().isValid() ||
        sourceIndex.row() >= shown())
        return {};
    return createIndex(sourceIndex.row(), sourceIndex.column());
}

int RecordPager::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : shown();
}

} // namespace qb
