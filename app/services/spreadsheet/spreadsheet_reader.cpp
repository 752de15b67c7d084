#include "services/spreadsheet/spreadsheet_reader.h"

#include "core/work_progress.h"
#include "services/spreadsheet/zip_entries.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include <expat.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace qb::spreadsheet {

namespace {

QString megabytes(qint64 bytes)
{
    return QString::number(bytes / (1024 * 1024)) + QStringLiteral(" MB");
}

// The column of the letters that lead a reference, each upper-cased by upper(): read in base
// 26 with A = 1 ... Z = 26, minus 1; kMaxSheetColumns for any column past XFD.
template <typename Text, typename Upper>
std::optional<int> leadingColumn(const Text &reference, Upper &&upper)
{
    qint64 index = 0;
    qsizetype letters = 0;
    for (const auto c : reference) {
        const char16_t letter = upper(c);
        if (letter < u'A' || letter > u'Z')
            break;
        index = index * 26 + (letter - u'A' + 1);
        ++letters;
        if (index > kMaxSheetColumns)
            return kMaxSheetColumns;
    }
    if (letters == 0)
        return std::nullopt;
    return int(index - 1);
}

// ---- Progress --------------------------------------------------------------------------

// What one read has read of what it will read, for the caller that follows it, and whether the
// caller has cancelled it since, which the read looks at with each piece (and a workbook's
// parser at each event).
class ReadProgress
{
public:
    explicit ReadProgress(WorkProgress *progress) : m_progress(progress) {}

    // What the read will take, in bytes or characters (counted by the 1024).
    void setTotal(qint64 amount)
    {
        if (m_progress)
            m_progress->setTotal(int(std::min<qint64>((amount + 1023) / 1024, INT_MAX)));
    }
    // Counts a piece read.
    void add(qint64 amount)
    {
        if (!m_progress)
            return;
        const qint64 before = m_read / 1024;
        m_read += amount;
        if (const qint64 more = m_read / 1024 - before; more > 0)
            m_progress->advance(int(std::min<qint64>(more, INT_MAX)));
    }
    bool cancelled() const { return m_progress && m_progress->cancelled(); }
    // Ends the read with WorkCancelled once the caller has cancelled it.
    void check() const
    {
        if (cancelled())
            throw WorkCancelled();
    }

private:
    WorkProgress *m_progress;
    qint64 m_read = 0;
};

SheetReadError nestedTooDeep(const QString &part)
{
    return SheetReadError(QStringLiteral("The workbook part ") + part +
                          QStringLiteral(" nests its elements more than %1 deep.").arg(kMaxSheetDepth));
}

// ---- Rows ------------------------------------------------------------------------------

// The budgets of one read: the cells of the rows handed over (and the shared strings), and the
// characters those cells hold.
class CellBudget
{
public:
    explicit CellBudget(qint64 maxCells, qint64 maxCharacters = kMaxSheetCharacters)
        : m_left(maxCells), m_charactersLeft(maxCharacters)
    {
    }

    // Claims cells for a row before it is handed over; fails the read when the budget is spent.
    void claim(qint64 cells)
    {
        if (cells > m_left)
            throw sheetTooLarge();
        m_left -= cells;
    }
    // Claims the characters of a cell's text before it is made: a text that many cells share
    // counts once for each of them, as the importer that reads the rows will see it.
    void claimCharacters(qint64 characters)
    {
        checkCharacters(characters);
        m_charactersLeft -= characters;
    }
    // Fails the read unless that many more characters fit: the text a cell is gathering is
    // checked as it grows, so no cell is ever read whole past the budget.
    void checkCharacters(qint64 characters) const
    {
        if (characters > m_charactersLeft)
            throw sheetTooLarge();
    }
    // Gives back the cells of a row that is dropped, or the characters of a cell replaced.
    void release(qint64 cells) { m_left += cells; }
    void releaseCharacters(qint64 characters) { m_charactersLeft += characters; }

private:
    qint64 m_left;
    qint64 m_charactersLeft;
};

// The rows of one read, gathered, and their numbers when numbers is given. Rows whose cells are
// all empty share one list per width, so a file of empty lines costs a list entry per line, not
// a list per line.
class RowGatherer
{
public:
    explicit RowGatherer(QList<qint64> *numbers = nullptr) : m_numbers(numbers) {}

    // Takes the row, leaving it empty.
    void add(SheetRow &row)
    {
        if (std::all_of(row.cbegin(), row.cend(), [](const QString &cell) { return cell.isEmpty(); })) {
            if (m_empty.size() == row.size()) {
                m_rows.push_back(m_empty);
                return;
            }
            m_empty = row;
        }
        m_rows.push_back(std::move(row));
        row = SheetRow();
    }
    NumberedRowSink sink()
    {
        return [this](SheetRow &row, qint64 number) {
            add(row);
            if (m_numbers)
                m_numbers->push_back(number);
        };
    }

    SheetRows take() { return std::move(m_rows); }

private:
    SheetRows m_rows;
    SheetRow m_empty;
    QList<qint64> *m_numbers;
};

// Hands a row to the sink, then clears what the sink left of it (keeping its storage).
void handOver(const NumberedRowSink &sink, SheetRow &row, qint64 number)
{
    sink(row, number);
    row.resize(0);
}

// A sink that takes the rows without their numbers.
NumberedRowSink unnumbered(const RowSink &sink)
{
    return [&sink](SheetRow &row, qint64) { sink(row); };
}

// The UTF-16 code units of UTF-8 text (valid or not: every byte that starts a character counts
// one, and one more when it starts a character beyond the Basic Multilingual Plane): the size
// the text will have as a QString, known before it is made.
qint64 utf16Length(std::string_view utf8)
{
    qint64 units = 0;
    for (const char c : utf8) {
        const uchar byte = uchar(c);
        units += (byte & 0xC0) != 0x80;
        units += byte >= 0xF0;
    }
    return units;
}

// ---- CSV -------------------------------------------------------------------------------

void parseCsvText(const QString &text, const SheetReadOptions &options, const NumberedRowSink &sink, ReadProgress &progress)
{
    CellBudget budget(options.maxCells);
    SheetRow row;
    QString cell;
    bool inQuotes = false;
    // Lines as a text editor counts them, from 1: the line of the character at i, and the line
    // where the open quoted field began.
    qsizetype line = 1;
    qsizetype quoteLine = 0;
    bool firstRow = true;
    qint64 record = 0; // the number of the row being read, from 1
    const auto endCell = [&] {
        budget.claim(1);
        row.push_back(options.trimCsvCells ? trimBlank(cell) : cell);
        cell.clear();
    };
    const auto endRow = [&] {
        endCell();
        const bool keep = !options.dropBlankCsvRows || (firstRow && options.keepFirstCsvRow) ||
                          !std::all_of(row.cbegin(), row.cend(), [](const QString &c) { return trimBlank(c).isEmpty(); });
        firstRow = false;
        ++record;
        if (keep) {
            handOver(sink, row, record);
        } else {
            budget.release(row.size());
            row.resize(0); // keeps its storage for the next row
        }
    };
    const qsizetype n = text.size();
    // The characters read up to the last piece counted.
    constexpr qsizetype kPiece = 64 * 1024;
    qsizetype counted = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (i - counted >= kPiece) {
            progress.add(i - counted);
            progress.check();
            counted = i;
        }
        const QChar c = text.at(i);
        if (c.unicode() == 0)
            throw SheetReadError(QStringLiteral("The file holds a NUL character (line %1).").arg(line));
        if (c == u'\n' || (c == u'\r' && (i + 1 == n || text.at(i + 1) != u'\n')))
            ++line;
        if (inQuotes && options.csvQuotesEndAtLineEnd && (c == u'\r' || c == u'\n'))
            inQuotes = false; // the line break below ends the field and the row
        if (inQuotes) {
            if (c == u'"') {
                if (i + 1 < n && text.at(i + 1) == u'"') {
                    cell.append(u'"');
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                cell.append(c);
            }
            continue;
        }
        if (c == u'"') {
            inQuotes = true;
            quoteLine = line;
        } else if (c == u',') {
            endCell();
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n') {
                ++i;
                ++line;
            }
            endRow();
        } else {
            cell.append(c);
        }
    }
    progress.add(n - counted);
    // Without this the rest of the file would become one cell, and its rows would vanish.
    if (inQuotes && !options.csvQuotesEndAtLineEnd)
        throw SheetReadError(QStringLiteral("The file ends inside a quoted field (line %1).").arg(quoteLine));
    // A line end at the very end adds no row; an unterminated last line is a row.
    if (!cell.isEmpty() || !row.isEmpty() || (n > 0 && text.at(n - 1) != u'\n' && text.at(n - 1) != u'\r'))
        endRow();
}

// ---- ZIP -------------------------------------------------------------------------------

class Archive
{
public:
    Archive(const QByteArray &bytes, const SheetReadOptions &options, ReadProgress &progress)
        : m_zip(makeZipEntries()), m_options(options), m_progress(progress)
    {
        if (!m_zip)
            throw SheetReadError(QStringLiteral("Workbooks cannot be read: the app's ZIP module is missing."));
        if (!m_zip->open(bytes))
            throw SheetReadError(QStringLiteral("The file is not a valid XLSX workbook (not a ZIP archive)."));
        m_names = m_zip->names();
    }

    const QStringList &names() const { return m_names; }
    bool has(const QString &name) const { return m_names.contains(name); }

    // Inflates the part a piece at a time, giving each piece to take. A part is judged whole
    // before its content is: when it turns out larger than the limit, damaged or not UTF-8
    // text, that is the failure of the read, even where take failed on an earlier piece. So
    // once take fails, the rest of the part is still inflated and checked (nothing more is
    // given to take), and take's failure is the read's only when the part itself is sound.
    template <typename Take>
    void stream(const QString &name, Take &&take)
    {
        std::exception_ptr failure;
        bool utf8 = true;
        QStringDecoder decoder(QStringDecoder::Utf8);
        std::vector<char16_t> decoded;
        const auto check = [&](const char *data, qsizetype size) {
            decoded.resize(size_t(decoder.requiredSpace(size)) + 4);
            decoder.appendToBuffer(reinterpret_cast<QChar *>(decoded.data()), QByteArrayView(data, size));
            utf8 = !decoder.hasError();
        };
        inflate(name, [&](const char *data, qsizetype size) {
            if (utf8)
                check(data, size);
            if (!utf8 || failure)
                return;
            try {
                take(data, size);
            } catch (...) {
                failure = std::current_exception();
            }
        });
        // A sequence cut off by the end of the part: a line feed cannot continue it.
        if (utf8)
            check("\n", 1);
        if (!utf8)
            throw SheetReadError(QStringLiteral("The file is not UTF-8 text."));
        if (failure)
            std::rethrow_exception(failure);
    }

    // The inflated size the archive states for the part, at most the limit of a part (a part
    // that inflates to more fails its read); 0 when it states none.
    qint64 storedSize(const QString &name)
    {
        const qint64 stated = m_zip->statedSize(name);
        if (stated < 0)
            return 0;
        return std::min(stated, m_options.maxEntryBytes);
    }

private:
    template <typename Take>
    void inflate(const QString &name, Take &&take)
    {
        if (!m_names.contains(name))
            throw SheetReadError(QStringLiteral("The workbook has no part ") + name + QStringLiteral("."));
        if (m_zip->statedSize(name) > m_options.maxEntryBytes)
            throw tooLarge(name);
        switch (m_zip->openEntry(name)) {
        case ZipEntries::Opened::missing:
            throw SheetReadError(QStringLiteral("The workbook has no part ") + name + QStringLiteral("."));
        case ZipEntries::Opened::unreadable:
            throw SheetReadError(QStringLiteral("The workbook part ") + name + QStringLiteral(" cannot be read."));
        case ZipEntries::Opened::open:
            break;
        }
        char chunk[64 * 1024];
        qint64 inflated = 0;
        for (;;) {
            const qint64 got = m_zip->read(chunk, sizeof chunk);
            if (got < 0) {
                m_zip->closeEntry();
                throw SheetReadError(QStringLiteral("The workbook part ") + name + QStringLiteral(" is damaged."));
            }
            if (got == 0)
                break;
            inflated += got;
            // The stored size can lie; what is inflated is what counts.
            if (inflated > m_options.maxEntryBytes) {
                m_zip->closeEntry();
                throw tooLarge(name);
            }
            // A cancel ends the read between pieces, the part left unread.
            m_progress.add(got);
            if (m_progress.cancelled()) {
                m_zip->closeEntry();
                throw WorkCancelled();
            }
            take(chunk, qsizetype(got));
        }
        if (!m_zip->closeEntry())
            throw SheetReadError(QStringLiteral("The workbook part ") + name + QStringLiteral(" is damaged."));
    }

    SheetReadError tooLarge(const QString &name) const
    {
        return SheetReadError(QStringLiteral("The workbook part ") + name + QStringLiteral(" is larger than ") +
                              megabytes(m_options.maxEntryBytes) + QStringLiteral("."));
    }

    std::unique_ptr<ZipEntries> m_zip;
    QStringList m_names;
    const SheetReadOptions &m_options;
    ReadProgress &m_progress;
};

// ---- XML -------------------------------------------------------------------------------

// Whether a number format code shows a date: after quoted text, escaped characters and
// bracketed parts ([Red], [$-409]) are removed, it still has a day or a year (d or y, in
// either case). The code is UTF-8: the characters that decide are ASCII, and no byte of a
// wider character is one of them, so an escape that skips a character's first byte only
// leaves bytes that decide nothing.
bool isDateFormatCode(std::string_view code)
{
    bool quoted = false;
    bool bracket = false;
    for (size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (quoted) {
            quoted = c != '"';
        } else if (bracket) {
            bracket = c != ']';
        } else if (c == '"') {
            quoted = true;
        } else if (c == '[') {
            bracket = true;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;
        } else if (c == 'd' || c == 'D' || c == 'y' || c == 'Y') {
            return true;
        }
    }
    return false;
}

bool isBuiltInDateFormat(int id)
{
    // The built-in formats that show a day: 14 to 17 and 22, and the East Asian date
    // formats 27 to 36 and 50 to 58.
    return (id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58);
}

// ---- The parts ---------------------------------------------------------------------------

// The local name of a name as written, compared with is(): what follows its prefix (the last
// colon), or the whole name. The parser expands no namespace, so a name costs its own length,
// however long the namespace its prefix stands for.
struct LocalName
{
    const XML_Char *text;
    bool is(const char *local) const { return std::strcmp(text, local) == 0; }
};

LocalName localName(const XML_Char *name)
{
    const XML_Char *colon = std::strrchr(name, ':');
    return LocalName{colon ? colon + 1 : name};
}

// Whether an attribute as written declares a namespace (xmlns, xmlns:p) rather than holding a
// value of the element.
bool declaresNamespace(const XML_Char *name)
{
    return std::strncmp(name, "xmlns", 5) == 0 && (name[5] == '\0' || name[5] == ':');
}

// The first attribute of the local name among expat's name and value pairs, or null;
// namespace declarations are none.
const XML_Char *attributeOf(const XML_Char **attributes, const char *local)
{
    for (const XML_Char **a = attributes; *a; a += 2) {
        if (!declaresNamespace(a[0]) && localName(a[0]).is(local))
            return a[1];
    }
    return nullptr;
}

bool isAsciiBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The text without ASCII white space at either end, and whether a character beyond ASCII now
// stands at an end, where trimBlank has to decide.
std::pair<std::string_view, bool> asciiTrimmed(std::string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isAsciiBlank(text[begin]))
        ++begin;
    while (end > begin && isAsciiBlank(text[end - 1]))
        --end;
    const bool wide = begin < end && (uchar(text[begin]) >= 0x80 || uchar(text[end - 1]) >= 0x80);
    return {text.substr(begin, end - begin), wide};
}

// trimBlank of UTF-8 text.
QString trimmedText(std::string_view text)
{
    const auto [trimmed, wide] = asciiTrimmed(text);
    const QString out = QString::fromUtf8(trimmed.data(), qsizetype(trimmed.size()));
    return wide ? trimBlank(out) : out;
}

// The memory of one part's parser, held to kMaxSheetParserBytes: past it, the parser is refused
// what it asks for, and expat fails the parse as out of memory. Expat's allocation functions
// are given no context, so the budget blocks count against is the one whose Scope the calling
// thread has open (the parser is made and fed inside one), and each block starts with a
// header naming the budget it was counted against, for when it grows or is freed.
class ParserMemory
{
public:
    class Scope
    {
    public:
        explicit Scope(ParserMemory &memory) : m_previous(t_current) { t_current = &memory; }
        ~Scope() { t_current = m_previous; }
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        ParserMemory *m_previous;
    };

    ParserMemory() = default;
    ParserMemory(const ParserMemory &) = delete;
    ParserMemory &operator=(const ParserMemory &) = delete;

    // The allocation functions a parser counted against the budget is made with.
    static const XML_Memory_Handling_Suite *suite()
    {
        static constexpr XML_Memory_Handling_Suite kSuite{&ParserMemory::allocate, &ParserMemory::reallocate, &ParserMemory::release};
        return &kSuite;
    }

    // Whether the parser was refused memory past the budget.
    bool refused() const { return m_refused; }

private:
    struct alignas(alignof(std::max_align_t)) Header
    {
        ParserMemory *owner;
        size_t size;
    };

    bool claim(size_t size)
    {
        if (size > m_left) {
            m_refused = true;
            return false;
        }
        m_left -= size;
        return true;
    }
    void giveBack(size_t size) { m_left += size; }

    static void *allocate(size_t size)
    {
        ParserMemory *owner = t_current;
        if (size > SIZE_MAX - sizeof(Header) || (owner && !owner->claim(size)))
            return nullptr;
        void *raw = std::malloc(sizeof(Header) + size);
        if (!raw) {
            if (owner)
                owner->giveBack(size);
            return nullptr;
        }
        return new (raw) Header{owner, size} + 1;
    }
    static void *reallocate(void *block, size_t size)
    {
        if (!block)
            return allocate(size);
        Header *header = static_cast<Header *>(block) - 1;
        ParserMemory *owner = header->owner;
        const size_t old = header->size;
        if (size > SIZE_MAX - sizeof(Header) || (owner && size > old && !owner->claim(size - old)))
            return nullptr;
        void *raw = std::realloc(header, sizeof(Header) + size);
        if (!raw) {
            if (owner && size > old)
                owner->giveBack(size - old);
            return nullptr;
        }
        header = static_cast<Header *>(raw);
        if (owner && size < old)
            owner->giveBack(old - size);
        header->size = size;
        return header + 1;
    }
    static void release(void *block)
    {
        if (!block)
            return;
        Header *header = static_cast<Header *>(block) - 1;
        if (header->owner)
            header->owner->giveBack(header->size);
        std::free(header);
    }

    static thread_local ParserMemory *t_current;
    size_t m_left = size_t(kMaxSheetParserBytes);
    bool m_refused = false;
};

thread_local ParserMemory *ParserMemory::t_current = nullptr;

// An expat parser over one part, giving its events to handler: start(local name, attributes),
// end(local name) and text(data, size, inCdata). What a handler throws stops the parser and
// leaves feed(). A document type declaration is refused: nothing it declares is ever expanded
// or fetched. And so is what would make a small part costly: elements nested deeper than
// kMaxSheetDepth, an element of more than kMaxSheetAttributes attributes, a tag (or a comment)
// longer than kMaxSheetTagBytes, which expat would read again from its start for every piece
// that adds to it, and a parser that needs more than kMaxSheetParserBytes (its names). Names
// are read as written, with no namespace processing: expat would otherwise copy a namespace
// into the name of every element and attribute that uses it, and the handlers key on local
// names only. The part is read as UTF-8, whatever its XML declaration says, as it was checked.
// A cancel of the read stops the parser at its next event (a tag, a run of text, a comment),
// so the work between two looks at it is one event's; a tag that spans chunks of the inflated
// part is given a chunk at a time, with a look at the cancel before each.
template <typename Handler>
class PartParser
{
public:
    PartParser(Handler &handler, const QString &part, const ReadProgress &progress)
        : m_handler(handler)
        , m_part(part)
        , m_progress(progress)
        , m_parser(create(m_memory))
    {
        if (!m_parser)
            throw std::bad_alloc();
        XML_SetUserData(m_parser, this);
        XML_SetElementHandler(m_parser, &PartParser::onStart, &PartParser::onEnd);
        XML_SetCharacterDataHandler(m_parser, &PartParser::onText);
        XML_SetCdataSectionHandler(m_parser, &PartParser::onCdataStart, &PartParser::onCdataEnd);
        XML_SetStartDoctypeDeclHandler(m_parser, &PartParser::onDoctype);
        XML_SetCommentHandler(m_parser, &PartParser::onComment);
        XML_SetProcessingInstructionHandler(m_parser, &PartParser::onInstruction);
    }
    ~PartParser() { XML_ParserFree(m_parser); }
    PartParser(const PartParser &) = delete;
    PartParser &operator=(const PartParser &) = delete;

    // Parses the next piece of the part (pieces are at most 64 KB); last ends the part. XML
    // the parser cannot read fails the read with expat's own words and where it stopped.
    void feed(const char *data, qsizetype size, bool last)
    {
        m_fed += size;
        const ParserMemory::Scope scope(m_memory);
        if (XML_Parse(m_parser, data, int(size), last ? XML_TRUE : XML_FALSE) == XML_STATUS_OK) {
            // Expat keeps the token it has not finished (text it hands over as it comes).
            if (m_fed - std::max<qint64>(XML_GetCurrentByteIndex(m_parser), 0) > kMaxSheetTagBytes)
                throw SheetReadError(QStringLiteral("The workbook part ") + m_part + QStringLiteral(" holds a tag longer than ") +
                                     megabytes(kMaxSheetTagBytes) + QStringLiteral("."));
            return;
        }
        if (m_failure)
            std::rethrow_exception(m_failure);
        if (m_doctype)
            throw SheetReadError(m_part + QStringLiteral(" holds a document type declaration, which is not read."));
        const XML_Error error = XML_GetErrorCode(m_parser);
        if (error == XML_ERROR_NO_MEMORY) {
            if (m_memory.refused())
                throw SheetReadError(QStringLiteral("The workbook part ") + m_part + QStringLiteral(" holds names that take more than ") +
                                     megabytes(kMaxSheetParserBytes) + QStringLiteral("."));
            throw std::bad_alloc();
        }
        QString message = QString::fromUtf8(XML_ErrorString(error));
        if (!message.isEmpty())
            message[0] = message.at(0).toUpper();
        throw SheetReadError(m_part + QStringLiteral(": ") + message +
                             QStringLiteral(" (line %1, column %2).")
                                 .arg(qulonglong(XML_GetCurrentLineNumber(m_parser)))
                                 .arg(qulonglong(XML_GetCurrentColumnNumber(m_parser)) + 1));
    }

private:
    static XML_Parser create(ParserMemory &memory)
    {
        const ParserMemory::Scope scope(memory);
        return XML_ParserCreate_MM("UTF-8", ParserMemory::suite(), nullptr);
    }

    // Expat is C: nothing may be thrown through it, so a handler's failure (a cancel of the
    // read too) is kept until the parser has returned, and the parser is stopped at once.
    template <typename Event>
    static void guarded(void *data, Event &&event)
    {
        auto *self = static_cast<PartParser *>(data);
        if (self->m_failure)
            return;
        try {
            self->m_progress.check();
            event(self->m_handler);
        } catch (...) {
            self->m_failure = std::current_exception();
            XML_StopParser(self->m_parser, XML_FALSE);
        }
    }
    static void XMLCALL onStart(void *data, const XML_Char *name, const XML_Char **attributes)
    {
        guarded(data, [&](Handler &handler) {
            auto *self = static_cast<PartParser *>(data);
            if (++self->m_depth > kMaxSheetDepth)
                throw nestedTooDeep(self->m_part);
            int count = 0;
            for (const XML_Char **a = attributes; *a; a += 2) {
                if (++count > kMaxSheetAttributes)
                    throw SheetReadError(QStringLiteral("The workbook part ") + self->m_part +
                                         QStringLiteral(" has an element of more than %1 attributes.").arg(kMaxSheetAttributes));
            }
            handler.start(localName(name), attributes);
        });
    }
    static void XMLCALL onEnd(void *data, const XML_Char *name)
    {
        guarded(data, [&](Handler &handler) {
            --static_cast<PartParser *>(data)->m_depth;
            handler.end(localName(name));
        });
    }
    static void XMLCALL onText(void *data, const XML_Char *text, int size)
    {
        const bool cdata = static_cast<PartParser *>(data)->m_cdata;
        guarded(data, [&](Handler &handler) { handler.text(std::string_view(text, size_t(size)), cdata); });
    }
    static void XMLCALL onComment(void *data, const XML_Char *) { guarded(data, [](Handler &) {}); }
    static void XMLCALL onInstruction(void *data, const XML_Char *, const XML_Char *) { guarded(data, [](Handler &) {}); }
    static void XMLCALL onCdataStart(void *data) { static_cast<PartParser *>(data)->m_cdata = true; }
    static void XMLCALL onCdataEnd(void *data) { static_cast<PartParser *>(data)->m_cdata = false; }
    static void XMLCALL onDoctype(void *data, const XML_Char *, const XML_Char *, const XML_Char *, int)
    {
        auto *self = static_cast<PartParser *>(data);
        self->m_doctype = true;
        XML_StopParser(self->m_parser, XML_FALSE);
    }

    Handler &m_handler;
    QString m_part;
    const ReadProgress &m_progress;
    // Before the parser, which it outlives: the parser's blocks are freed into it.
    ParserMemory m_memory;
    XML_Parser m_parser;
    std::exception_ptr m_failure;
    qint64 m_fed = 0;
    int m_depth = 0;
    bool m_cdata = false;
    bool m_doctype = false;
};

// Parses a part of the archive as it is inflated.
template <typename Handler>
void parsePart(Archive &archive, const QString &part, Handler &handler, const ReadProgress &progress)
{
    PartParser<Handler> parser(handler, part, progress);
    archive.stream(part, [&parser](const char *data, qsizetype size) { parser.feed(data, size, false); });
    parser.feed(nullptr, 0, true);
}

// ---- The styles and the date system ------------------------------------------------------

// Which styles (cellXfs, by index) have a number format that is a date. Each number format is
// judged once, when it is read (one defined again replaces the first): a styles part may name
// one long format in any number of styles, and each style only looks up its format's judgement.
class StylesHandler
{
public:
    void start(LocalName name, const XML_Char **attributes)
    {
        if (m_inCellXfs)
            ++m_depthInXfs;
        if (name.is("numFmt")) {
            if (const std::optional<int> id = numberOf(attributeOf(attributes, "numFmtId"))) {
                const XML_Char *code = attributeOf(attributes, "formatCode");
                m_customIsDate.insert(*id, code && isDateFormatCode(code));
            }
        } else if (name.is("cellXfs")) {
            m_inCellXfs = true;
            m_depthInXfs = 0;
        } else if (m_inCellXfs && m_depthInXfs == 1 && name.is("xf")) {
            m_cellFormats.push_back(numberOf(attributeOf(attributes, "numFmtId")).value_or(0));
        }
    }
    void end(LocalName)
    {
        if (!m_inCellXfs)
            return;
        if (m_depthInXfs == 0)
            m_inCellXfs = false;
        else
            --m_depthInXfs;
    }
    void text(std::string_view, bool) {}

    // Looks at the cancel as it goes: a styles part may have millions of styles.
    std::vector<bool> dateStyles(const ReadProgress &progress) const
    {
        std::vector<bool> dates(m_cellFormats.size());
        for (size_t i = 0; i < m_cellFormats.size(); ++i) {
            if (i % 65536 == 0)
                progress.check();
            const auto custom = m_customIsDate.constFind(m_cellFormats[i]);
            dates[i] = custom != m_customIsDate.constEnd() ? *custom : isBuiltInDateFormat(m_cellFormats[i]);
        }
        return dates;
    }

private:
    // An attribute's number as QString::toInt reads it.
    static std::optional<int> numberOf(const XML_Char *value)
    {
        bool ok = false;
        const int number = value ? QString::fromUtf8(value).toInt(&ok) : 0;
        return ok ? std::optional<int>(number) : std::nullopt;
    }

    QHash<int, bool> m_customIsDate;
    std::vector<int> m_cellFormats;
    bool m_inCellXfs = false;
    int m_depthInXfs = 0;
};

// The date system of the workbook part's first workbookPr element; the part is read no further.
class WorkbookHandler
{
public:
    // Thrown at the element, to stop the parser.
    struct Found
    {
        bool date1904;
    };

    void start(LocalName name, const XML_Char **attributes)
    {
        if (!name.is("workbookPr"))
            return;
        const XML_Char *value = attributeOf(attributes, "date1904");
        const QString text = value ? QString::fromUtf8(value).trimmed().toLower() : QString();
        throw Found{text == u"1" || text == u"true"};
    }
    void end(LocalName) {}
    void text(std::string_view, bool) {}
};

// ---- The shared strings and the sheet ---------------------------------------------------

// A workbook's shared strings, each trimmed as cells are, held as one UTF-8 text. A string is
// made a QString once, at its first use: every cell that refers to it then holds the same
// (implicitly shared) text rather than a copy of its own. A string's text is written straight
// into the one text as it is read, and one longer than the character budget is not kept.
class SharedStrings
{
public:
    qsizetype size() const { return qsizetype(m_ends.size()); }
    // The characters of the string as a QString, before it is made; -1 for a string that was
    // too long to keep.
    qint64 lengthOf(qsizetype index) const
    {
        if (m_tooLong.contains(index))
            return -1;
        const auto made = m_made.constFind(index);
        if (made != m_made.constEnd())
            return made->size();
        return utf16Length(textOf(index));
    }
    QString at(qsizetype index) const
    {
        const auto made = m_made.constFind(index);
        if (made != m_made.constEnd())
            return *made;
        const std::string_view text = textOf(index);
        QString string = QString::fromUtf8(text.data(), qsizetype(text.size()));
        m_made.insert(index, string);
        return string;
    }

    // A string is read in three steps: begin(), append() for each piece of its text, and
    // finish(), or drop() when it turns out too long to keep; discard() gives up what was
    // appended as soon as that is known.
    void begin() { m_start = m_text.size(); }
    void append(std::string_view piece) { m_text.append(piece); }
    void discard() { m_text.resize(m_start); }
    void finish()
    {
        const std::string_view added(m_text.data() + m_start, m_text.size() - m_start);
        const auto [trimmed, wide] = asciiTrimmed(added);
        if (wide) {
            const QByteArray exact = trimBlank(QString::fromUtf8(trimmed.data(), qsizetype(trimmed.size()))).toUtf8();
            m_text.resize(m_start);
            m_text.append(exact.constData(), size_t(exact.size()));
        } else {
            const size_t length = trimmed.size();
            std::memmove(m_text.data() + m_start, trimmed.data(), length);
            m_text.resize(m_start + length);
        }
        m_ends.push_back(m_text.size());
    }
    void drop()
    {
        discard();
        m_tooLong.insert(size());
        m_ends.push_back(m_text.size());
    }
    // Room for the strings of a part of that many bytes, so that they are never moved while
    // they grow: at most the part's bytes of text, and a string for every five bytes (<si/>).
    // Room that is never written to takes no memory.
    void reserveFor(qint64 partBytes, qint64 maxStrings)
    {
        m_text.reserve(size_t(partBytes));
        m_ends.reserve(size_t(std::min(partBytes / 5 + 1, maxStrings)));
    }

private:
    std::string_view textOf(qsizetype index) const
    {
        const size_t begin = index > 0 ? m_ends[size_t(index) - 1] : 0;
        return std::string_view(m_text.data() + begin, m_ends[size_t(index)] - begin);
    }

    std::string m_text;
    std::vector<size_t> m_ends;
    size_t m_start = 0;
    QSet<qsizetype> m_tooLong;
    mutable QHash<qsizetype, QString> m_made;
};

// The text of each si element (at any depth outside another): every text node below it, or
// the text of its t elements.
class SharedStringsHandler
{
public:
    SharedStringsHandler(SharedStrings &strings, const SheetReadOptions &options) : m_strings(strings), m_options(options) {}

    void start(LocalName name, const XML_Char **)
    {
        if (m_depth == 0) {
            if (name.is("si")) {
                // A list of empty strings costs as much as empty cells: they share one budget.
                if (m_strings.size() >= m_options.maxCells)
                    throw sheetTooLarge();
                m_depth = 1;
                m_tDepth = 0;
                m_length = 0;
                m_tooLong = false;
                m_strings.begin();
            }
            return;
        }
        ++m_depth;
        if (name.is("t"))
            ++m_tDepth;
    }
    void end(LocalName name)
    {
        if (m_depth == 0)
            return;
        --m_depth;
        if (m_depth > 0 && name.is("t") && m_tDepth > 0)
            --m_tDepth;
        if (m_depth == 0) {
            if (m_tooLong)
                m_strings.drop();
            else
                m_strings.finish();
        }
    }
    void text(std::string_view text, bool cdata)
    {
        if (m_depth == 0 || m_tooLong || !(m_options.sharedStringText == SheetReadOptions::TextOf::allText ? !cdata : m_tDepth > 0))
            return;
        // A string longer than the whole budget (its blanks counted) could fill no cell: it is
        // given up as soon as that is known, and a cell that uses it fails the read.
        m_length += utf16Length(text);
        if (m_length > m_options.maxCharacters) {
            m_tooLong = true;
            m_strings.discard();
            return;
        }
        m_strings.append(text);
    }

private:
    SharedStrings &m_strings;
    const SheetReadOptions &m_options;
    qint64 m_length = 0;
    bool m_tooLong = false;
    int m_depth = 0;
    int m_tDepth = 0;
};

struct SheetContext
{
    SharedStrings shared;
    // Whether each style, by its index, is a date format.
    std::vector<bool> dateStyles;
    bool date1904 = false;

    bool isDateStyle(int index) const { return index >= 0 && size_t(index) < dateStyles.size() && dateStyles[size_t(index)]; }
};

// The column of a cell reference, as columnIndex reads it; references in ASCII are read here
// without a copy.
std::optional<int> columnOf(const XML_Char *reference)
{
    if (!reference)
        return std::nullopt;
    const std::string_view text(reference);
    if (std::any_of(text.begin(), text.end(), [](char c) { return uchar(c) >= 0x80; }))
        return columnIndex(QString::fromUtf8(reference));
    return leadingColumn(text, [](char c) { return char16_t(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); });
}

// Plain digits (at most nine) around which ASCII blanks may stand, as their number; none for
// anything else.
std::optional<int> plainNumber(std::string_view value)
{
    const std::string_view digits = asciiTrimmed(value).first;
    if (digits.empty() || digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int number = 0;
    for (const char c : digits)
        number = number * 10 + (c - '0');
    return number;
}

// A shared string's index as QString::toInt reads the trimmed value; plain digits are read
// here without a copy.
std::optional<int> stringIndex(std::string_view value)
{
    if (const std::optional<int> index = plainNumber(value))
        return index;
    bool ok = false;
    const int index = QString::fromUtf8(value.data(), qsizetype(value.size())).trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return index;
}

// The rows of a sheet: each row element (at any depth outside another) with the c elements
// that are its direct children, handed over when the row ends with its number. A row is the
// one its r attribute names, or the one after the row before; a cell is in the column of its
// reference, and a cell without one (or with one that names no column) is not read. Rows and
// cells a sheet leaves out are empty: cells up to a row's right-most one are there (and count
// against the cell budget), rows that hold no cell are not handed over at all.
class SheetHandler
{
public:
    SheetHandler(const SheetContext &context, const SheetReadOptions &options, const NumberedRowSink &sink)
        : m_context(context)
        , m_options(options)
        , m_sink(sink)
        // The shared strings have taken their part of the budget.
        , m_budget(options.maxCells - context.shared.size(), options.maxCharacters)
    {
    }

    void start(LocalName name, const XML_Char **attributes)
    {
        switch (m_place) {
        case Place::outside:
            if (name.is("row")) {
                m_place = Place::row;
                m_rowDepth = 1;
                startRow(attributes);
            }
            return;
        case Place::row:
            if (m_rowDepth == 1 && name.is("c"))
                startCell(attributes);
            else
                ++m_rowDepth;
            return;
        case Place::cell:
            ++m_depth;
            if (name.is("t"))
                ++m_tDepth;
            if (name.is("v") && !m_haveValue && m_vDepth == 0 && (!m_options.valueDirectChildOnly || m_depth == 2))
                m_vDepth = m_depth;
            return;
        }
    }
    void end(LocalName name)
    {
        switch (m_place) {
        case Place::outside:
            return;
        case Place::row:
            if (--m_rowDepth == 0) {
                m_place = Place::outside;
                endRow();
            }
            return;
        case Place::cell:
            if (m_vDepth == m_depth) {
                m_vDepth = 0;
                m_haveValue = true;
            }
            if (name.is("t") && m_tDepth > 0)
                --m_tDepth;
            if (--m_depth == 0) {
                m_place = Place::row;
                endCell();
            }
            return;
        }
    }
    void text(std::string_view text, bool cdata)
    {
        if (m_place != Place::cell || m_column < 0)
            return;
        // Only the text the cell's value is made of is gathered, and it counts against the
        // character budget as it grows.
        bool gathered = false;
        if (m_type == Type::inlineText)
            gathered = m_options.inlineText == SheetReadOptions::TextOf::allText ? !cdata : m_tDepth > 0;
        else
            gathered = m_vDepth > 0;
        if (!gathered)
            return;
        m_pending += utf16Length(text);
        m_budget.checkCharacters(m_pending);
        m_text.append(text);
    }

private:
    enum class Place { outside, row, cell };
    enum class Type { shared, inlineText, number, other };

    void startRow(const XML_Char **attributes)
    {
        const qint64 next = m_rowNumber + 1;
        if (const XML_Char *reference = attributeOf(attributes, "r")) {
            // A row is numbered as a sheet writes its numbers: plain digits.
            const std::optional<int> number = plainNumber(reference);
            if (!number || *number < 1 || *number > kMaxSheetRows)
                throw SheetReadError(QStringLiteral("The sheet has a row numbered \"") + QString::fromUtf8(reference).left(16) +
                                     QStringLiteral("\"; rows are numbered 1 to %1.").arg(kMaxSheetRows));
            if (*number < next)
                throw SheetReadError(*number == m_rowNumber
                                         ? QStringLiteral("The sheet has two rows numbered %1.").arg(*number)
                                         : QStringLiteral("The sheet has row %1 after row %2.").arg(*number).arg(m_rowNumber));
            m_rowNumber = *number;
        } else {
            if (next > kMaxSheetRows)
                throw SheetReadError(QStringLiteral("The sheet has a row past row %1.").arg(kMaxSheetRows));
            m_rowNumber = next;
        }
    }

    void startCell(const XML_Char **attributes)
    {
        const XML_Char *reference = attributeOf(attributes, "r");
        const std::optional<int> column = columnOf(reference);
        if (column && *column >= kMaxSheetColumns)
            throw SheetReadError(QStringLiteral("The sheet has a cell past column XFD (") +
                                 QString::fromUtf8(reference).left(16) + QStringLiteral(")."));
        // The cell's element is consumed in any case.
        m_column = column.value_or(-1);
        const std::string_view type = [&] {
            const XML_Char *t = attributeOf(attributes, "t");
            return t ? std::string_view(t) : std::string_view();
        }();
        m_type = type == "s"           ? Type::shared
                 : type == "inlineStr" ? Type::inlineText
                 : type.empty() || type == "n" ? Type::number
                                               : Type::other;
        m_dateStyle = false;
        if (m_options.datesAsIso && m_type == Type::number) {
            const XML_Char *style = attributeOf(attributes, "s");
            if (style && *style)
                m_dateStyle = isDateStyle(style);
        }
        m_text.clear();
        m_pending = 0;
        m_depth = 1;
        m_tDepth = 0;
        m_vDepth = 0;
        m_haveValue = false;
        m_place = Place::cell;
    }

    bool isDateStyle(std::string_view style)
    {
        // Cells mostly repeat the style of the cell before.
        if (style != m_lastStyle) {
            m_lastStyle.assign(style);
            bool ok = false;
            const int index = QString::fromUtf8(style.data(), qsizetype(style.size())).toInt(&ok);
            m_lastStyleIsDate = ok && m_context.isDateStyle(index);
        }
        return m_lastStyleIsDate;
    }

    // The cell's text, its characters claimed from the budget before it is made.
    QString cellText()
    {
        if (m_type == Type::shared) {
            const std::optional<int> index = stringIndex(m_text);
            if (index && *index >= 0 && *index < m_context.shared.size()) {
                const qint64 length = m_context.shared.lengthOf(*index);
                if (length < 0)
                    throw sheetTooLarge();
                m_budget.claimCharacters(length);
                return m_context.shared.at(*index);
            }
        } else if (m_dateStyle) {
            bool isNumber = false;
            const double serial = QString::fromUtf8(m_text.data(), qsizetype(m_text.size())).trimmed().toDouble(&isNumber);
            const QDate day = isNumber ? serialDay(serial, m_context.date1904) : QDate();
            if (day.isValid()) {
                m_budget.claimCharacters(10);
                return day.toString(QStringLiteral("yyyy-MM-dd"));
            }
        }
        // At most the characters gathered, which fit.
        QString text = trimmedText(m_text);
        m_budget.claimCharacters(text.size());
        return text;
    }

    void endCell()
    {
        if (m_column < 0)
            return;
        QString value = cellText();
        if (m_column >= m_row.size())
            m_row.resize(m_column + 1);
        // A later cell of the same reference takes its place.
        m_budget.releaseCharacters(m_row.at(m_column).size());
        m_row[m_column] = std::move(value);
        // A long text's room is not kept for the cells after it.
        if (m_text.capacity() > kKeptRoom) {
            m_text.clear();
            m_text.shrink_to_fit();
        }
    }

    void endRow()
    {
        if (m_row.isEmpty())
            return;
        if (m_options.dropBlankXlsxRows &&
            std::all_of(m_row.cbegin(), m_row.cend(), [](const QString &cell) { return trimBlank(cell).isEmpty(); })) {
            m_row.resize(0);
            return;
        }
        m_budget.claim(m_row.size());
        handOver(m_sink, m_row, m_rowNumber);
    }

    // The room for a cell's text kept from one cell to the next.
    static constexpr size_t kKeptRoom = 64 * 1024;

    const SheetContext &m_context;
    const SheetReadOptions &m_options;
    const NumberedRowSink &m_sink;
    CellBudget m_budget;
    SheetRow m_row;
    qint64 m_rowNumber = 0; // the number of the row being read, or of the last one
    Place m_place = Place::outside;
    int m_rowDepth = 0;
    // The cell being read: its column (-1 without a reference), type, and the depths below it.
    int m_column = -1;
    Type m_type = Type::other;
    bool m_dateStyle = false;
    int m_depth = 0;
    int m_tDepth = 0;
    int m_vDepth = 0;
    bool m_haveValue = false;
    // The text of the cell's value as it is read (its inline text, or its v element), and its
    // characters so far.
    std::string m_text;
    qint64 m_pending = 0;
    std::string m_lastStyle;
    bool m_lastStyleIsDate = false;
};

} // namespace

QString trimBlank(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c.isSpace() || c == QChar(0xFEFF); };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

QString headerKey(const QString &cell)
{
    const QString lower = trimBlank(cell).toLower();
    QString key;
    key.reserve(lower.size());
    bool inRun = false;
    for (const QChar c : lower) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) {
            key.append(c);
            inRun = false;
        } else if (!inRun) {
            key.append(u'_');
            inRun = true;
        }
    }
    // Runs are single, so at most one "_" stands at either end.
    if (key.startsWith(u'_'))
        key.remove(0, 1);
    if (key.endsWith(u'_'))
        key.chop(1);
    return key;
}

QString decodeUtf8Strict(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw SheetReadError(QStringLiteral("The file is not UTF-8 text."));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

void readCsv(const QByteArray &bytes, const SheetReadOptions &options, const NumberedRowSink &sink)
{
    if (bytes.size() > options.maxFileBytes)
        throw SheetReadError(QStringLiteral("The file is larger than ") + megabytes(options.maxFileBytes) + QStringLiteral("."));
    ReadProgress progress(options.progress);
    progress.check();
    const QString text = decodeUtf8Strict(bytes);
    progress.setTotal(text.size());
    parseCsvText(text, options, sink, progress);
}

void readXlsx(const QByteArray &bytes, const SheetReadOptions &options, const NumberedRowSink &sink)
{
    if (bytes.size() > options.maxFileBytes)
        throw SheetReadError(QStringLiteral("The file is larger than ") + megabytes(options.maxFileBytes) + QStringLiteral("."));
    ReadProgress progress(options.progress);
    progress.check();
    Archive archive(bytes, options, progress);
    const QString sheet1 = QStringLiteral("xl/worksheets/sheet1.xml");
    QString sheetName = sheet1;
    if (options.sheet == SheetReadOptions::SheetEntry::firstSheetEntry) {
        for (const QString &name : archive.names()) {
            if (name.startsWith(QLatin1String("xl/worksheets/sheet"))) {
                sheetName = name;
                break;
            }
        }
    }
    if (!archive.has(sheetName))
        return;
    const QString sharedStrings = QStringLiteral("xl/sharedStrings.xml");
    const QString styles = QStringLiteral("xl/styles.xml");
    const QString workbook = QStringLiteral("xl/workbook.xml");
    // What the read will inflate: the parts as the archive states their sizes.
    qint64 total = archive.storedSize(sheetName);
    if (archive.has(sharedStrings))
        total += archive.storedSize(sharedStrings);
    if (options.datesAsIso) {
        for (const QString &part : {styles, workbook}) {
            if (archive.has(part))
                total += archive.storedSize(part);
        }
    }
    progress.setTotal(total);
    SheetContext context;
    if (archive.has(sharedStrings)) {
        context.shared.reserveFor(archive.storedSize(sharedStrings), options.maxCells);
        SharedStringsHandler handler(context.shared, options);
        parsePart(archive, sharedStrings, handler, progress);
    }
    if (options.datesAsIso) {
        if (archive.has(styles)) {
            StylesHandler handler;
            parsePart(archive, styles, handler, progress);
            context.dateStyles = handler.dateStyles(progress);
        }
        const bool anyDateStyle = std::find(context.dateStyles.cbegin(), context.dateStyles.cend(), true) != context.dateStyles.cend();
        if (anyDateStyle && archive.has(workbook)) {
            try {
                WorkbookHandler handler;
                parsePart(archive, workbook, handler, progress);
            } catch (const WorkbookHandler::Found &found) {
                context.date1904 = found.date1904;
            }
        }
    }
    SheetHandler handler(context, options, sink);
    parsePart(archive, sheetName, handler, progress);
}

SheetRows readCsv(const QByteArray &bytes, const SheetReadOptions &options)
{
    RowGatherer rows;
    readCsv(bytes, options, rows.sink());
    return rows.take();
}

SheetRows readXlsx(const QByteArray &bytes, const SheetReadOptions &options)
{
    RowGatherer rows;
    readXlsx(bytes, options, rows.sink());
    return rows.take();
}

SheetReadError sheetTooLarge()
{
    return SheetReadError(QStringLiteral("The sheet is too large to import."));
}

namespace {

void readFile(const QString &path, const SheetReadOptions &options, const NumberedRowSink &sink)
{
    QFile file(path);
    const QFileInfo info(path);
    if (info.exists() && info.size() > options.maxFileBytes)
        throw SheetReadError(QStringLiteral("The file is larger than ") + megabytes(options.maxFileBytes) + QStringLiteral("."));
    if (!file.open(QIODevice::ReadOnly))
        throw SheetReadError(file.errorString());
    const QByteArray bytes = file.read(options.maxFileBytes + 1);
    file.close();
    if (path.toLower().endsWith(QLatin1String(".xlsx")))
        readXlsx(bytes, options, sink);
    else
        readCsv(bytes, options, sink);
}

// The rows of the file gathered, and their numbers into numbers when it is given.
SheetRows gatherFile(const QString &path, const SheetReadOptions &options, QList<qint64> *numbers)
{
    return withinMemory([&] {
        RowGatherer rows(numbers);
        readFile(path, options, rows.sink());
        return rows.take();
    });
}

} // namespace

void readSheetFile(const QString &path, const SheetReadOptions &options, const NumberedRowSink &sink)
{
    withinMemory([&] { readFile(path, options, sink); });
}

void readSheetFile(const QString &path, const SheetReadOptions &options, const RowSink &sink)
{
    readSheetFile(path, options, unnumbered(sink));
}

void readCsv(const QByteArray &bytes, const SheetReadOptions &options, const RowSink &sink)
{
    readCsv(bytes, options, unnumbered(sink));
}

void readXlsx(const QByteArray &bytes, const SheetReadOptions &options, const RowSink &sink)
{
    readXlsx(bytes, options, unnumbered(sink));
}

SheetRows readSheetFile(const QString &path, const SheetReadOptions &options, QList<qint64> &numbers)
{
    numbers.clear();
    return gatherFile(path, options, &numbers);
}

SheetRows readSheetFile(const QString &path, const SheetReadOptions &options)
{
    return gatherFile(path, options, nullptr);
}

std::optional<int> columnIndex(QStringView reference)
{
    return leadingColumn(reference, [](QChar c) { return char16_t(c.toUpper().unicode()); });
}

QString columnLetters(int index)
{
    QString letters;
    for (int n = index + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters;
}

QDate serialDay(double serial, bool date1904)
{
    if (!std::isfinite(serial) || serial < 0 || serial > 2958465) // 9999-12-31
        return {};
    const qint64 day = qint64(std::floor(serial));
    if (date1904)
        return QDate(1904, 1, 1).addDays(day);
    if (day < 1 || day == 60)
        return {};
    // Day 60 is the 29 February 1900 that never was: later days are one less.
    return QDate(1899, 12, 31).addDays(day < 60 ? day : day - 1);
}

QByteArray writeZip(const QList<QPair<QString, QByteArray>> &entries)
{
    return writeZipEntries(entries);
}

} // namespace qb::spreadsheet
