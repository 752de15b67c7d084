#include "services/spreadsheet/csv_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace qb::spreadsheet {

namespace {

// Writes cell between double quotes at to, each quote inside twice, in one scan of the cell;
// returns the end of what it wrote. Room for 2 × size + 2 characters must be there.
QChar *writeQuoted(QChar *to, QStringView cell)
{
    *to++ = QLatin1Char('"');
    for (const QChar c : cell) {
        if (c == QLatin1Char('"'))
            *to++ = c;
        *to++ = c;
    }
    *to++ = QLatin1Char('"');
    return to;
}

// The bytes a file's buffer holds before it goes to the file.
constexpr size_t kBufferBytes = 256 * 1024;

// The most UTF-8 bytes a line of the cells can take: a UTF-16 unit gives at most 3 bytes (a
// pair of them 4), a quote inside a quoted cell 2, and the quotes, commas and line feed 1 each.
size_t mostBytes(const QStringList &cells, bool quoted)
{
    size_t most = size_t(cells.size()) + 1;
    for (const QString &cell : cells)
        most += 3 * size_t(cell.size()) + (quoted ? 2 : 0);
    return most;
}

// Writes the cell's UTF-8 at to, each quote twice when doubleQuotes is set; returns the end of
// what it wrote. The bytes are those of QString::toUtf8, a lone surrogate written as "?".
char *writeUtf8(char *to, QStringView cell, bool doubleQuotes)
{
    const char16_t *p = cell.utf16();
    const char16_t *const end = p + cell.size();
    for (; p < end; ++p) {
        const char32_t u = *p;
        if (u < 0x80) {
            if (doubleQuotes && u == u'"')
                *to++ = '"';
            *to++ = char(u);
        } else if (u < 0x800) {
            *to++ = char(0xC0 | (u >> 6));
            *to++ = char(0x80 | (u & 0x3F));
        } else if (!QChar::isSurrogate(u)) {
            *to++ = char(0xE0 | (u >> 12));
            *to++ = char(0x80 | ((u >> 6) & 0x3F));
            *to++ = char(0x80 | (u & 0x3F));
        } else if (QChar::isHighSurrogate(u) && p + 1 < end && QChar::isLowSurrogate(p[1])) {
            const char32_t code = QChar::surrogateToUcs4(char16_t(u), p[1]);
            ++p;
            *to++ = char(0xF0 | (code >> 18));
            *to++ = char(0x80 | ((code >> 12) & 0x3F));
            *to++ = char(0x80 | ((code >> 6) & 0x3F));
            *to++ = char(0x80 | (code & 0x3F));
        } else {
            *to++ = '?';
        }
    }
    return to;
}

// The most UTF-8 bytes a line of UTF-8 cells can take: a byte gives at most 3 (a broken one
// becomes U+FFFD), a quote inside a quoted cell 2, and the quotes, commas and line feed 1 each.
size_t mostBytes(std::span<const std::string_view> cells, bool quoted)
{
    size_t most = cells.size() + 1;
    for (const std::string_view cell : cells)
        most += 3 * cell.size() + (quoted ? 2 : 0);
    return most;
}

// The length of the well-formed UTF-8 sequence starting at the byte p (0x80 or more), or 0 when
// it is broken, by the rules of Qt's decoder: no overlong forms, no surrogates, nothing past
// U+10FFFF.
size_t sequenceLength(const unsigned char *p, const unsigned char *end)
{
    const unsigned char lead = p[0];
    const auto follows = [p, end](size_t i) { return size_t(end - p) > i && (p[i] & 0xC0) == 0x80; };
    if (lead >= 0xC2 && lead <= 0xDF)
        return follows(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!follows(1) || !follows(2) || (lead == 0xE0 && p[1] < 0xA0) || (lead == 0xED && p[1] >= 0xA0))
            return 0;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!follows(1) || !follows(2) || !follows(3) || (lead == 0xF0 && p[1] < 0x90) || (lead == 0xF4 && p[1] >= 0x90))
            return 0;
        return 4;
    }
    return 0;
}

// Writes the UTF-8 cell at to as writeUtf8 writes QString::fromUtf8(cell); returns the end of
// what it wrote.
char *writeUtf8(char *to, std::string_view cell, bool doubleQuotes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(cell.data());
    const auto *const end = p + cell.size();
    const auto throughQString = [&] {
        return writeUtf8(to, QString::fromUtf8(cell.data(), qsizetype(cell.size())), doubleQuotes);
    };
    if (cell.starts_with("\xEF\xBB\xBF"))
        return throughQString();
    char *const start = to;
    while (p < end) {
        // Plain ASCII without a quote goes eight bytes at a time while eight are left.
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            const std::uint64_t quotes = word ^ 0x2222222222222222u;
            if ((word & 0x8080808080808080u) || ((quotes - 0x0101010101010101u) & ~quotes & 0x8080808080808080u))
                break;
            std::memcpy(to, p, 8);
            to += 8;
            p += 8;
        }
        if (p == end)
            break;
        const unsigned char c = *p;
        if (c < 0x80) {
            if (doubleQuotes && c == '"')
                *to++ = '"';
            *to++ = char(c);
            ++p;
            continue;
        }
        const size_t length = sequenceLength(p, end);
        if (length == 0) {
            to = start;
            return throughQString();
        }
        std::memcpy(to, p, length);
        to += length;
        p += length;
    }
    return to;
}

} // namespace

void appendCsvQuoted(QString &out, QStringView cell)
{
    const qsizetype start = out.size();
    out.resize(start + 2 * cell.size() + 2); // the most it can take; cut back to what it took
    out.truncate(writeQuoted(out.data() + start, cell) - out.constData());
}

QString csvQuoted(const QString &cell)
{
    QString out;
    out.reserve(cell.size() + 2);
    appendCsvQuoted(out, cell);
    return out;
}

void appendCsvLine(QString &out, const QStringList &cells, bool quoted)
{
    // The line is written in place into room made once for its longest form, then cut back.
    qsizetype room = cells.size() + 1; // the commas and the line feed
    for (const QString &cell : cells)
        room += quoted ? 2 * cell.size() + 2 : cell.size();
    const qsizetype start = out.size();
    out.resize(start + room);
    QChar *to = out.data() + start;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            *to++ = QLatin1Char(',');
        if (quoted) {
            to = writeQuoted(to, cells.at(i));
        } else {
            const QString &cell = cells.at(i);
            std::copy(cell.constData(), cell.constData() + cell.size(), to);
            to += cell.size();
        }
    }
    *to++ = QLatin1Char('\n');
    out.truncate(to - out.constData());
}

QString csvLine(const QStringList &cells, bool quoted)
{
    QString line;
    appendCsvLine(line, cells, quoted);
    return line;
}

void saveFileAtomically(const QString &path, const QByteArray &bytes)
{
    if (const auto why = writeWholeFile(path, bytes))
        throw SheetWriteError(*why);
}

CsvFileWriter::CsvFileWriter(const QString &path) : m_file(path), m_buffer(kBufferBytes)
{
    if (const auto why = m_file.open())
        throw SheetWriteError(*why);
}

void CsvFileWriter::writeLine(const QStringList &cells, bool quoted)
{
    const size_t most = mostBytes(cells, quoted);
    if (m_used + most > m_buffer.size()) {
        flush();
        if (most > m_buffer.size())
            m_buffer.resize(most); // a line longer than the buffer: room for it alone
    }
    char *const begin = m_buffer.data() + m_used;
    char *to = begin;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            *to++ = ',';
        if (quoted)
            *to++ = '"';
        to = writeUtf8(to, cells.at(i), quoted);
        if (quoted)
            *to++ = '"';
    }
    *to++ = '\n';
    m_used += size_t(to - begin);
}

void CsvFileWriter::writeLine(std::span<const std::string_view> cells, bool quoted)
{
    const size_t most = mostBytes(cells, quoted);
    if (m_used + most > m_buffer.size()) {
        flush();
        if (most > m_buffer.size())
            m_buffer.resize(most);
    }
    char *const begin = m_buffer.data() + m_used;
    char *to = begin;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i > 0)
            *to++ = ',';
        if (quoted)
            *to++ = '"';
        to = writeUtf8(to, cells[i], quoted);
        if (quoted)
            *to++ = '"';
    }
    *to++ = '\n';
    m_used += size_t(to - begin);
}

void CsvFileWriter::flush()
{
    if (m_used == 0)
        return;
    if (const auto why = m_file.write(m_buffer.data(), qint64(m_used)))
        throw SheetWriteError(*why);
    m_used = 0;
    if (m_buffer.size() > kBufferBytes) {
        m_buffer.resize(kBufferBytes);
        m_buffer.shrink_to_fit();
    }
}

void CsvFileWriter::commit()
{
    flush();
    if (const auto why = m_file.commit())
        throw SheetWriteError(*why);
}

} // namespace qb::spreadsheet
