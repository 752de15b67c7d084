/*
 * Turns loosely shaped JSON records of published documents into grouped, ordered and filtered
 * lists, and answers small questions about one record: its kind, address, date and file name.
 * Staff rows pass through groupPublishedRows, which buckets them by class label, then by student
 * and title, and then through filteredGroups, which copies out what the filters let pass. The
 * parents' lists take the shorter path of groupStudentDocuments. Both groupings find their buckets
 * with indexFor and order the copies with sortNewestFirst, so the first copy of a kind is the
 * newest one. Sorting and date filtering share one reader of time stamps, documentStamp, and so
 * agree on what a record's date is. Nothing is remembered between calls.
 */
#include "screens/documents/published_documents.h"

#include "screens/documents/id_card_model.h"
#include "widgets/attachment_actions.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace qb::published {

namespace {

// The subsystem's reading of a record: the first key whose value, trimmed, is not blank.
QString field(const Json &record, std::initializer_list<std::string_view> keys, const QString &fallback = {})
{
    return documents::idCardField(record, keys, fallback);
}

// The comparison is case-sensitive, so the path must come in lower case, as documentPath returns
// it, and the endings must be written in lower case too.
bool endsWithAny(const QString &path, std::initializer_list<const char *> endings)
{
    return std::any_of(endings.begin(), endings.end(), [&path](const char *e) { return path.endsWith(QLatin1String(e)); });
}

// One rule of kinds: the rendered types that count as both kinds, and the image endings.
struct KindRule
{
    // An initializer_list only refers to its array. The arrays live as long as the constants below
    // because those are brace-initialised at namespace scope; a rule that took its lists from a
    // function's local list would be left dangling.
    std::initializer_list<const char *> renderedTypes;
    std::initializer_list<const char *> imageEndings;
};

const KindRule kListKinds{{"certificate", "id_card"}, {".jpg", ".jpeg", ".png", ".webp"}};
const KindRule kCertificateKinds{{"certificate"}, {".jpg", ".jpeg", ".png"}};
const KindRule kIdCardKinds{{"id_card"}, {".jpg", ".jpeg", ".png", ".webp"}};

// Goes by document_type alone, compared exactly: "Certificate" with a capital does not match.
// Whether a file is stored plays no part, so a certificate with a stored picture still counts as
// both kinds.
bool rendered(const Json &document, const KindRule &rule)
{
    const QString type = field(document, {"document_type"});
    return std::any_of(rule.renderedTypes.begin(), rule.renderedTypes.end(),
                       [&type](const char *t) { return type == QLatin1String(t); });
}

// One sign out of three is enough: the type, the MIME type or the ending. The MIME type is
// lower-cased here because the record may spell it in either case; the path already is.
bool pdfBy(const Json &document, const KindRule &rule)
{
    return rendered(document, rule) || field(document, {"mime_type"}).toLower().contains(QLatin1String("pdf"))
           || documentPath(document).endsWith(QLatin1String(".pdf"));
}

// The MIME test is wider than the endings: "image/gif" passes, while a record with only the name
// "scan.gif" does not.
bool imageBy(const Json &document, const KindRule &rule)
{
    return rendered(document, rule) || field(document, {"mime_type"}).toLower().startsWith(QLatin1String("image/"))
           || endsWithAny(documentPath(document), rule.imageEndings);
}

// The index kept for key, or next (remembered for key) when it is new; created says which.
std::size_t indexFor(QHash<QString, std::size_t> &index, const QString &key, std::size_t next, bool &created)
{
    // next must be the size of the vector the caller keeps for this index, and the caller must
    // append its element when created comes back true. Otherwise the remembered positions no
    // longer match the vector.
    const auto found = index.constFind(key);
    created = found == index.constEnd();
    if (created) {
        index.insert(key, next);
        return next;
    }
    return *found;
}

// Compares UTF-16 code units, without a locale or a sense of numbers: "Class 10" comes before
// "Class 2", and "Z" before "a". Equal texts give false, as the sorts below require.
bool byCharacterCode(const QString &a, const QString &b)
{
    return QStringView(a).compare(QStringView(b), Qt::CaseSensitive) < 0;
}

} // namespace

// The pointer leads into documents, so it holds only while that list lives and is not changed.
const Json *firstDocument(const JsonList &documents, bool (*accepts)(const Json &))
{
    const auto found = std::find_if(documents.begin(), documents.end(), accepts);
    return found == documents.end() ? nullptr : &*found;
}

QString documentPath(const Json &document)
{
    QString path = field(document, {"file_name", "file_url", "url"}).toLower();
    // Without the cut, "card.pdf?v=2" would fail the test for the ending ".pdf".
    if (const qsizetype query = path.indexOf(QLatin1Char('?')); query >= 0)
        path.truncate(query);
    return path;
}

// Unlike documentPath this keeps the case and the query, since the result is used to fetch the
// file.
QString documentUrl(const Json &document)
{
    return field(document, {"file_url", "url"});
}

bool isPdf(const Json &document) { return pdfBy(document, kListKinds); }
bool isImage(const Json &document) { return imageBy(document, kListKinds); }
bool isPdfCertificateDoc(const Json &document) { return pdfBy(document, kCertificateKinds); }
bool isImageCertificateDoc(const Json &document) { return imageBy(document, kCertificateKinds); }
bool isPdfIdCardDoc(const Json &document) { return pdfBy(document, kIdCardKinds); }
bool isImageIdCardDoc(const Json &document) { return imageBy(document, kIdCardKinds); }

// ---- The staff list --------------------------------------------------------------------------

QString PublishedDocumentItem::certificateType() const
{
    // "Merit Certificate - Term 1" gives "Merit Certificate". A title without the separator comes
    // back whole, while " - Term 1" has an empty first part and so falls back to the full title.
    const QString part = title.section(QStringLiteral(" - "), 0, 0).trimmed();
    return part.isEmpty() ? title : part;
}

const Json *PublishedDocumentItem::pdf() const { return firstDocument(documents, &isPdf); }
const Json *PublishedDocumentItem::image() const { return firstDocument(documents, &isImage); }

// Needs at least one document, which groupPublishedRows ensures by adding a document to each item
// it makes. The reference leads into this item and must not outlive it.
const Json &PublishedDocumentItem::primary() const
{
    if (const Json *found = pdf())
        return *found;
    if (const Json *found = image())
        return *found;
    return documents.front();
}

QList<QPair<QString, int>> PublishedClassGroup::typeCounts() const
{
    // A list searched from the front keeps the first-seen order, which a hash would lose. Types
    // are compared exactly, so "Merit" and "merit" are counted apart.
    QList<QPair<QString, int>> counts;
    for (const PublishedDocumentItem &item : items) {
        const QString type = item.certificateType();
        const auto found = std::find_if(counts.begin(), counts.end(), [&type](const auto &c) { return c.first == type; });
        if (found == counts.end())
            counts.append({type, 1});
        else
            ++found->second;
    }
    return counts;
}

std::vector<PublishedClassGroup> groupPublishedRows(const JsonList &rows, const QString &fallbackTitle)
{
    std::vector<PublishedClassGroup> groups;
    // groupOf maps a label to a position in groups, and itemOf has one map per group at the same
    // position, so the two vectors must grow together.
    QHash<QString, std::size_t> groupOf;
    // Per group: (student id, title lower-cased) -> item index.
    std::vector<QHash<QString, std::size_t>> itemOf;
    for (const Json &row : rows) {
        const QString studentId = field(row, {"student_id", "id"});
        if (studentId.isEmpty())
            continue;
        const Json *document = json::find(row, "document");
        if (!document || !document->is_object() || document->empty())
            continue;
        QString label = field(row, {"class_name", "className", "class"}, QStringLiteral("No Class"));
        const QString section = field(row, {"section", "class_section"});
        // "Class 5" with section "B" becomes "Class 5 - B", while "5-B" with section "B" stays as
        // it is. Grouping uses the finished label, so a row that already says "Class 5 - B" joins
        // the first of these.
        if (!section.isEmpty() && !label.contains(section))
            label += QStringLiteral(" - ") + section;
        bool created = false;
        const std::size_t slot = indexFor(groupOf, label, groups.size(), created);
        if (created) {
            groups.push_back({label, {}});
            itemOf.emplace_back();
        }
        // Taken only after the push_back above, which may move the groups and would leave an
        // earlier reference dangling.
        PublishedClassGroup &group = groups[slot];
        const QString title = field(*document, {"title"}, fallbackTitle);
        // The line break keeps the two parts apart: without it student "1" with title "2a" and
        // student "12" with title "a" would share a key.
        const QString key = studentId + QLatin1Char('\n') + title.toLower();
        const std::size_t itemSlot = indexFor(itemOf[slot], key, group.items.size(), created);
        // The name and the spelling of the title come from the first row met; later rows with the
        // same key add only their copy of the document.
        if (created)
            group.items.push_back({studentId, field(row, {"student_name"}, QStringLiteral("Student")), label, title, {}});
        group.items[itemSlot].documents.push_back(*document);
    }
    // Sorting has to wait until the rows are read, because groupOf and itemOf hold positions that
    // a sort makes wrong.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const PublishedClassGroup &a, const PublishedClassGroup &b) { return byCharacterCode(a.label, b.label); });
    for (PublishedClassGroup &group : groups) {
        for (PublishedDocumentItem &item : group.items)
            sortNewestFirst(item.documents);
        // Being stable, the sort leaves items with the same student name in the order the backend
        // sent them.
        std::stable_sort(group.items.begin(), group.items.end(), [](const PublishedDocumentItem &a, const PublishedDocumentItem &b) {
            return byCharacterCode(a.studentName, b.studentName);
        });
    }
    return groups;
}

QString documentFileName(const Json &document, const PublishedDocumentItem &item, const QString &format)
{
    // A stored name is returned unchanged even when it does not fit format; the format shapes only
    // names made from the title.
    const QString stored = field(document, {"file_name"});
    if (!stored.isEmpty())
        return stored;
    QString extension = format;
    // The PDF test comes first, so a rendered document, which counts as both kinds, is named
    // ".pdf" when no format is given.
    if (extension.isEmpty())
        extension = isPdf(document) ? QStringLiteral("pdf") : isImage(document) ? QStringLiteral("jpg") : QStringLiteral("pdf");
    QString base = AttachmentActions::cleanFileName(item.title);
    if (base.isEmpty())
        base = QStringLiteral("document");
    return base + QLatin1Char('.') + extension;
}

namespace {

// The stamp of created_at, issued_at, published_at or date (the first that is not blank), read
// as an ISO date with an optional time (seconds and fractions optional) and an optional zone
// (Z or an offset). None when it does not parse or names a day, time or zone that does not exist.
struct DocumentStamp
{
    QDate day;
    std::optional<QTime> time;      // with its milliseconds
    std::optional<int> zoneSeconds; // the zone's offset from UTC, when it names one
};

// A stamp's parts as numbers, as the text gives them.
struct StampParts
{
    int year = 0, month = 0, day = 0;
    int hour = -1, minute = 0, second = 0, ms = 0; // hour -1: a date alone
    bool zone = false;
    int zoneSign = 1, zoneHours = 0, zoneMinutes = 0;
};

// The stamp the parts name; none when they name a day, time or zone that does not exist.
std::optional<DocumentStamp> stampOf(const StampParts &p)
{
    // readStamp checks only that digits stand in the right places; the ranges are checked here.
    // "2024-02-30" fails as a day and "24:00" as a time.
    DocumentStamp stamp;
    stamp.day = QDate(p.year, p.month, p.day);
    if (!stamp.day.isValid())
        return std::nullopt;
    if (p.hour < 0)
        return stamp;
    stamp.time = QTime(p.hour, p.minute, p.second, p.ms);
    if (!stamp.time->isValid())
        return std::nullopt;
    if (!p.zone)
        return stamp;
    if (p.zoneHours > 23 || p.zoneMinutes > 59)
        return std::nullopt;
    // "+05:30" gives 5 * 3600 + 30 * 60 = 19800 seconds, and "-03" gives -10800.
    stamp.zoneSeconds = p.zoneSign * (p.zoneHours * 3600 + p.zoneMinutes * 60);
    return stamp;
}

// count ASCII digits at at as a number; -1 when they are not all there.
int digitsAt(QStringView s, qsizetype at, qsizetype count)
{
    // The range check lets readStamp ask for digits past the end of a short text and get -1
    // instead of reading outside it.
    if (at < 0 || at + count > s.size())
        return -1;
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// A stamp read into its parts, in ASCII: "2024-03-05", "2024-03-05T10:00" ("t" or a space for
// the "T"), "2024-03-05 10:00:00.000000Z", "2024-03-05T10:00:00+05:30", "+0530" or "-03", with
// white space allowed before the zone. False for any other text.
bool readStamp(QStringView s, StampParts &p)
{
    p.year = digitsAt(s, 0, 4);
    p.month = digitsAt(s, 5, 2);
    p.day = digitsAt(s, 8, 2);
    // The order matters: a day that was read proves that the text has at least 10 characters, so
    // s[4] and s[7] are looked at only when they exist.
    if (p.year < 0 || p.month < 0 || p.day < 0 || s[4] != u'-' || s[7] != u'-')
        return false;
    if (s.size() == 10)
        return true;
    const char16_t t = s[10].unicode();
    p.hour = digitsAt(s, 11, 2);
    p.minute = digitsAt(s, 14, 2);
    // In the same way the minute, read at 14 and 15, proves that s[13] exists.
    if ((t != u'T' && t != u't' && t != u' ') || p.hour < 0 || p.minute < 0 || s[13] != u':')
        return false;
    qsizetype at = 16;
    if (at < s.size() && s[at] == u':') {
        p.second = digitsAt(s, at + 1, 2);
        if (p.second < 0)
            return false;
        at += 3;
        // A fraction is accepted only after seconds and needs at least one digit. ".5" becomes 500
        // ms; ".123456" becomes 123 ms, since further digits are passed over without rounding.
        if (at < s.size() && (s[at] == u'.' || s[at] == u',')) {
            const qsizetype first = ++at;
            while (at < s.size() && digitsAt(s, at, 1) >= 0)
                ++at;
            if (at == first)
                return false;
            // Milliseconds: the first three digits, short ones filled with zeros.
            for (qsizetype k = 0; k < 3; ++k)
                p.ms = p.ms * 10 + (first + k < at ? digitsAt(s, first + k, 1) : 0);
        }
    }
    // Besides the space this takes the characters from tab to carriage return. A text that ends
    // here has no zone.
    while (at < s.size() && (s[at] == u' ' || (s[at] >= u'\t' && s[at] <= u'\r')))
        ++at;
    if (at == s.size())
        return true;
    p.zone = true;
    const char16_t z = s[at].unicode();
    if (z == u'Z' || z == u'z')
        return at + 1 == s.size();
    if (z != u'+' && z != u'-')
        return false;
    p.zoneSign = z == u'-' ? -1 : 1;
    p.zoneHours = digitsAt(s, at + 1, 2);
    if (p.zoneHours < 0)
        return false;
    at += 3;
    if (at == s.size())
        return true;
    // The colon is optional, so "+0530" and "+05:30" read alike, but once it stands two minute
    // digits must follow: "+05:" is refused.
    if (s[at] == u':')
        ++at;
    p.zoneMinutes = digitsAt(s, at, 2);
    return p.zoneMinutes >= 0 && at + 2 == s.size();
}

std::optional<DocumentStamp> documentStamp(const Json &document)
{
    // Only the first key that is not blank is tried. If created_at holds text that does not parse,
    // the document has no stamp, even when issued_at would parse.
    const QString text = field(document, {"created_at", "issued_at", "published_at", "date"});
    StampParts parts;
    if (!readStamp(text, parts))
        return std::nullopt;
    return stampOf(parts);
}

// The document's stamp in milliseconds since the epoch, UTC; a date alone is its midnight and a
// stamp without a zone counts in UTC, so stamps compare among themselves.
std::optional<qint64> documentStampMs(const Json &document)
{
    const std::optional<DocumentStamp> stamp = documentStamp(document);
    if (!stamp)
        return std::nullopt;
    // Counted straight from the day and the time: a QDateTime in a zone of its own for every
    // document cost more than the rest of a sort.
    constexpr qint64 kDayMs = 86'400'000;
    const qint64 days = stamp->day.toJulianDay() - QDate(1970, 1, 1).toJulianDay();
    // The offset is subtracted because local time is UTC plus the offset: 10:00 at "+05:30" is
    // 36,000,000 - 19,800,000 = 16,200,000 ms, or 04:30 UTC.
    return days * kDayMs + stamp->time.value_or(QTime(0, 0)).msecsSinceStartOfDay() - qint64(stamp->zoneSeconds.value_or(0)) * 1000;
}

// A document's id as a number, when it is one.
std::optional<double> documentIdNumber(const Json &document)
{
    bool ok = false;
    const double id = field(document, {"id", "document_id"}).toDouble(&ok);
    return ok ? std::optional<double>(id) : std::nullopt;
}

} // namespace

void sortNewestFirst(JsonList &documents)
{
    if (documents.size() < 2)
        return;
    // Documents with a stamp come before those without; then by id, largest first. Documents
    // that tie keep the order they came in.
    struct Keyed
    {
        std::optional<qint64> stamp;
        std::optional<double> id;
        std::size_t at;
    };
    // The keys are worked out once per document, so the comparisons do not parse the records
    // again.
    std::vector<Keyed> keys;
    keys.reserve(documents.size());
    for (std::size_t i = 0; i < documents.size(); ++i)
        keys.push_back({documentStampMs(documents[i]), documentIdNumber(documents[i]), i});
    std::stable_sort(keys.begin(), keys.end(), [](const Keyed &a, const Keyed &b) {
        if (a.stamp.has_value() != b.stamp.has_value())
            return a.stamp.has_value();
        if (a.stamp && *a.stamp != *b.stamp)
            return *a.stamp > *b.stamp;
        if (a.id.has_value() != b.id.has_value())
            return a.id.has_value();
        // Here both have an id or neither has; without ids the answer is false, a tie, and the
        // stable sort keeps the order.
        return a.id && *a.id > *b.id;
    });
    JsonList sorted;
    sorted.reserve(documents.size());
    // Each position occurs once among the keys, so no document is moved from twice.
    for (const Keyed &key : keys)
        sorted.push_back(std::move(documents[key.at]));
    documents = std::move(sorted);
}

std::optional<QDate> documentDate(const Json &document)
{
    const std::optional<DocumentStamp> stamp = documentStamp(document);
    if (!stamp)
        return std::nullopt;
    if (!stamp->time || !stamp->zoneSeconds)
        return stamp->day;
    // The day in UTC: the time less the offset, whole days carried over.
    const int seconds = stamp->time->msecsSinceStartOfDay() / 1000 - *stamp->zoneSeconds;
    // The offset stays under a day, so the date shifts by one day at most. 02:00 at "+05:30" gives
    // 7200 - 19800 = -12600, the day before; 23:00 at "-03" gives 82800 + 10800 = 93600, the day
    // after. The negative case needs its own branch because integer division would round it to 0.
    return stamp->day.addDays(seconds < 0 ? -1 : seconds / 86'400);
}

bool matchesSearch(const PublishedDocumentItem &item, const QString &search)
{
    const QString wanted = search.trimmed().toLower();
    if (wanted.isEmpty())
        return true;
    // The search text must occur as one piece. As the three parts are joined by spaces, it may run
    // from the end of the student's name into the class label.
    const QString haystack = (item.studentName + QLatin1Char(' ') + item.classLabel + QLatin1Char(' ') + item.title).toLower();
    return haystack.contains(wanted);
}

bool matchesDateFilter(const PublishedDocumentItem &item, const QString &year, const QString &month)
{
    const bool anyYear = year == QLatin1String("all");
    const bool anyMonth = month == QLatin1String("all");
    if (anyYear && anyMonth)
        return true;
    // One copy has to satisfy year and month together; a March copy of 2023 and a May copy of 2024
    // do not add up to March 2024. A copy without a date fails as soon as either filter is set.
    // Months are compared without a leading zero, "3" and not "03".
    return std::any_of(item.documents.begin(), item.documents.end(), [&](const Json &document) {
        const std::optional<QDate> date = documentDate(document);
        return date && (anyYear || QString::number(date->year()) == year) && (anyMonth || QString::number(date->month()) == month);
    });
}

std::vector<PublishedClassGroup> filteredGroups(const std::vector<PublishedClassGroup> &groups, const PublishedFilters &filters)
{
    std::vector<PublishedClassGroup> shown;
    const bool allClasses = filters.classLabel == QLatin1String("all");
    for (const PublishedClassGroup &group : groups) {
        if (!allClasses && group.label != filters.classLabel)
            continue;
        // Builds copies, so the groups passed in stay whole and a later filter can start from them
        // again.
        PublishedClassGroup kept{group.label, {}};
        for (const PublishedDocumentItem &item : group.items) {
            if (matchesDateFilter(item, filters.year, filters.month) && matchesSearch(item, filters.search))
                kept.items.push_back(item);
        }
        if (!kept.items.empty())
            shown.push_back(std::move(kept));
    }
    return shown;
}

QStringList documentYears(const std::vector<PublishedClassGroup> &groups)
{
    QList<int> years;
    for (const PublishedClassGroup &group : groups)
        for (const PublishedDocumentItem &item : group.items)
            for (const Json &document : item.documents)
                if (const std::optional<QDate> date = documentDate(document); date && !years.contains(date->year()))
                    years.append(date->year());
    std::sort(years.begin(), years.end(), std::greater<>());
    QStringList texts;
    for (const int year : std::as_const(years))
        texts.append(QString::number(year));
    return texts;
}

int classGridColumns(int width)
{
    if (width < 700)
        return 1;
    // n tiles have n - 1 gaps between them: n * 280 + (n - 1) * 12 must hold the inner width.
    const int inner = width - 2 * 18;
    // This is (inner + 12) / 292 rounded up. A width of 900 leaves 864, exactly three tiles of 280
    // and two gaps, and gives 3; a width of 901 gives 4 narrower tiles.
    return std::max(1, (inner + 12 + 292 - 1) / 292);
}

QString namePart(const QString &text)
{
    static const QRegularExpression others(QStringLiteral("[^A-Za-z0-9_-]+"));
    QString part = text;
    // "Class 5 - B" becomes "Class_5_-_B": the hyphen is kept, and each space beside it is a run
    // of its own.
    part.replace(others, QStringLiteral("_"));
    return part;
}

QString uniqueEntryName(const QString &name, const QStringList &taken)
{
    if (!taken.contains(name))
        return name;
    // "card.pdf" becomes "card_2.pdf". A dot in first place does not start an extension, so ".pdf"
    // becomes ".pdf_2". The caller must add the result to taken before asking for the next name.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    for (int n = 2;; ++n) {
        const QString candidate = stem + QLatin1Char('_') + QString::number(n) + extension;
        if (!taken.contains(candidate))
            return candidate;
    }
}

// ---- The parents' lists ----------------------------------------------------------------------

const StudentDocumentRule kCertificateRule{QStringLiteral("certificate"), QStringLiteral("Certificate"), true};
// word must be in lower case, because it is looked for in lower-cased text.
const StudentDocumentRule kIdCardRule{QStringLiteral("id card"), QStringLiteral("ID Card"), false};

std::vector<StudentDocumentGroup> groupStudentDocuments(const std::vector<ChildDocuments> &children,
                                                        const StudentDocumentRule &rule)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    std::vector<StudentDocumentGroup> groups;
    QHash<QString, std::size_t> groupOf;
    for (const ChildDocuments &child : children) {
        for (const Json &document : child.documents) {
            // A document without a title takes the fallback, which contains the rule's word, and
            // so passes the test below.
            const QString title = field(document, {"title"}, rule.fallbackTitle);
            const QString probe = (title + QLatin1Char(' ') + field(document, {"file_name"})).toLower();
            if (!probe.contains(rule.word))
                continue;
            QString key = title.toLower();
            // With folding, "merit  certificate" with two spaces joins "merit certificate"; the
            // title shown stays as the first document wrote it.
            if (rule.foldSpaces)
                key.replace(blanks, QStringLiteral(" "));
            // The student id keeps the same title of two children of one family in separate lines.
            key = child.studentId + QLatin1Char(':') + key;
            bool created = false;
            const std::size_t slot = indexFor(groupOf, key, groups.size(), created);
            if (created)
                groups.push_back({child.studentId, child.studentName, child.classText, title, {}});
            groups[slot].documents.push_back(document);
        }
    }
    // Only the copies within a group are sorted; the groups stay in the order their keys were
    // first met.
    for (StudentDocumentGroup &group : groups)
        sortNewestFirst(group.documents);
    return groups;
}

} // namespace qb::published
