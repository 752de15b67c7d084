#include "screens/administration/users_export.h"

#include "core/async.h"
#include "core/json_digits.h"
#include "core/work_progress.h"
#include "platform/platform.h"
#include "screens/administration/admin_users_rules.h"
#include "screens/administration/class_matching.h"
#include "services/api_errors.h"
#include "services/school_api_service.h"
#include "services/spreadsheet/csv_writer.h"
#include "widgets/app_feedback.h"
#include "widgets/attachment_actions.h"
#include "widgets/work_progress_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

#include <span>
#include <string_view>
#include <unordered_map>

namespace qb {

QStringList exportColumns(bool studentMode)
{
    if (studentMode)
        return {"name",          "class_name",  "section",     "roll_no",      "admission_number", "aadhaar_number",
                "date_of_birth", "father_name", "mother_name", "parent_phone", "parent_email"};
    return {"role", "name", "email", "phone", "subject", "date_of_birth", "class_name", "vehicle_number", "can_access_fees"};
}

QStringList exportStaffRoles()
{
    return {"teacher", "receptionist", "office_executive", "librarian", "hostel_warden",
            "security_guard", "accountant", "driver", "admin"};
}

QString snakeToCamel(const QString &key)
{
    QString out;
    for (qsizetype i = 0; i < key.size(); ++i) {
        const QChar c = key.at(i);
        if (c == u'_' && i + 1 < key.size() && key.at(i + 1) >= u'a' && key.at(i + 1) <= u'z') {
            out.append(key.at(i + 1).toUpper());
            ++i;
        } else {
            out.append(c);
        }
    }
    return out;
}

namespace {

// Whether the class text already names the section, as whole words: "Class 10 - A" names "A",
// "Class 10" does not (a letter inside "Class" is no section).
bool namesSection(const QString &className, const QString &section)
{
    const QStringList words = classWords(className);
    const QStringList wanted = classWords(section);
    if (wanted.isEmpty() || wanted.first().isEmpty())
        return className.toLower().contains(section.toLower());
    for (qsizetype start = 0; start + wanted.size() <= words.size(); ++start) {
        if (std::equal(wanted.cbegin(), wanted.cend(), words.cbegin() + start))
            return true;
    }
    return false;
}

// The class cell: the class with its section unless it names it already, else the class keys'
// value as it is.
std::optional<QString> classValue(const Json &row)
{
    const QString className = trimText(json::textOf(row, {"class_name", "className"}));
    if (!className.isEmpty()) {
        const QString section = trimText(json::textOf(row, {"section"}));
        if (!section.isEmpty() && !namesSection(className, section))
            return className + QStringLiteral(" - ") + section;
        return className;
    }
    const Json *value = json::firstOf(row, {"class_name", "className"});
    if (json::isNone(value))
        return std::nullopt;
    return json::text(value);
}

// text in UTF-8 that reads back as text through QString::fromUtf8, which drops one leading
// byte-order mark.
std::string readableUtf8(const QString &text)
{
    std::string out = text.toStdString();
    if (out.starts_with("\xEF\xBB\xBF"))
        out.insert(0, "\xEF\xBB\xBF");
    return out;
}

// The first of keys present in object with a value other than null (json::firstOf's).
const Json *firstOf(const Json &object, const std::vector<std::string> &keys)
{
    for (const std::string &key : keys) {
        const Json *value = json::find(object, key);
        if (value && !value->is_null())
            return value;
    }
    return nullptr;
}

// How the cells of a column are read: worked out once for an export, not once for each cell.
struct ColumnRead
{
    enum class Kind { keys, parentPhone, parentEmail, className };
    Kind kind = Kind::keys;
    // The keys tried in order (for the parent's columns, when the record has no parent map).
    std::vector<std::string> keys;
};

ColumnRead columnRead(const QString &column)
{
    ColumnRead read;
    if (column == u"parent_phone")
        read.kind = ColumnRead::Kind::parentPhone;
    else if (column == u"parent_email")
        read.kind = ColumnRead::Kind::parentEmail;
    else if (column == u"class_name")
        read.kind = ColumnRead::Kind::className;
    if (column == u"vehicle_number") {
        read.keys = {"vehicle_number", "vehicle_no"};
    } else {
        read.keys = {ss(column)};
        if (std::string camel = ss(snakeToCamel(column)); camel != read.keys.front())
            read.keys.push_back(std::move(camel));
    }
    return read;
}

// Reads the cells of one record after another as UTF-8, with no QString made for a cell: a
// text value is a view of the record's own string; other values, and the class cells, are made
// here and stay valid until the next record.
class CellReader
{
public:
    explicit CellReader(const QStringList &columns)
        : m_scratch(size_t(columns.size())), m_cells(size_t(columns.size())), m_present(size_t(columns.size()))
    {
        for (const QString &column : columns) {
            m_reads.push_back(columnRead(column));
            const ColumnRead::Kind kind = m_reads.back().kind;
            m_needsParent = m_needsParent || kind == ColumnRead::Kind::parentPhone || kind == ColumnRead::Kind::parentEmail;
        }
    }

    void read(const Json &row)
    {
        const Json *parent = m_needsParent ? json::find(row, "parent") : nullptr;
        const bool parentMap = parent && parent->is_object();
        for (size_t i = 0; i < m_reads.size(); ++i) {
            const ColumnRead &read = m_reads[i];
            std::optional<std::string_view> cell;
            switch (read.kind) {
            case ColumnRead::Kind::parentPhone:
            case ColumnRead::Kind::parentEmail:
                // A parent map answers for its own keys, even without them.
                if (parentMap)
                    cell = valueText(json::find(*parent, read.kind == ColumnRead::Kind::parentPhone ? "phone" : "email"), m_scratch[i]);
                else
                    cell = valueText(firstOf(row, read.keys), m_scratch[i]);
                break;
            case ColumnRead::Kind::className: cell = classCell(row, m_scratch[i]); break;
            case ColumnRead::Kind::keys: cell = valueText(firstOf(row, read.keys), m_scratch[i]); break;
            }
            m_present[i] = cell.has_value();
            m_cells[i] = cell.value_or(std::string_view());
        }
    }

    // The cells of the record read last, "" where it has no value.
    std::span<const std::string_view> cells() const { return m_cells; }
    std::optional<std::string_view> cell(size_t column) const
    {
        return m_present[column] ? std::optional<std::string_view>(m_cells[column]) : std::nullopt;
    }

private:
    // The text form of value (json::text's) in UTF-8.
    static std::optional<std::string_view> valueText(const Json *value, std::string &scratch)
    {
        if (!value || value->is_null())
            return std::nullopt;
        if (const std::string *text = value->get_ptr<const std::string *>())
            return std::string_view(*text);
        return otherText(*value, scratch);
    }
    static std::string_view otherText(const Json &value, std::string &scratch)
    {
        switch (value.type()) {
        case Json::value_t::boolean: return value.get<bool>() ? std::string_view("true") : std::string_view("false");
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: {
            char digits[24];
            scratch = json::wholeNumberDigits(value, digits);
            return scratch;
        }
        default:
            scratch = dumpJson(value);
            return scratch;
        }
    }

    // The class cell, worked out once for each class and section text met: a school has a few
    // dozen of them, and the rule's words cost more than the rest of a row.
    std::optional<std::string_view> classCell(const Json &row, std::string &scratch)
    {
        const Json *className = json::firstOf(row, {"class_name", "className"});
        if (!className)
            return std::nullopt;
        const Json *section = json::firstOf(row, {"section"});
        if (!className->is_string() || (section && !section->is_string()))
            return madeCell(classValue(row), scratch);
        const std::string &classText = *className->get_ptr<const std::string *>();
        const size_t classSize = classText.size();
        m_classKey.assign(reinterpret_cast<const char *>(&classSize), sizeof classSize);
        m_classKey += classText;
        if (section)
            m_classKey += *section->get_ptr<const std::string *>();
        auto found = m_classCells.find(m_classKey);
        if (found == m_classCells.end()) {
            if (m_classCells.size() >= kClassCellsKept)
                return madeCell(classValue(row), scratch);
            const std::optional<QString> text = classValue(row);
            found = m_classCells.emplace(m_classKey, text ? std::optional<std::string>(readableUtf8(*text)) : std::nullopt).first;
        }
        return found->second ? std::optional<std::string_view>(*found->second) : std::nullopt;
    }

    static std::optional<std::string_view> madeCell(const std::optional<QString> &text, std::string &scratch)
    {
        if (!text)
            return std::nullopt;
        scratch = readableUtf8(*text);
        return std::string_view(scratch);
    }

    // Past this many class texts (a list of odd ones), the class cell is worked out each time.
    static constexpr size_t kClassCellsKept = 4096;

    std::vector<ColumnRead> m_reads;
    bool m_needsParent = false;
    std::vector<std::string> m_scratch; // one for each column
    std::vector<std::string_view> m_cells;
    std::vector<char> m_present;
    std::unordered_map<std::string, std::optional<std::string>> m_classCells;
    std::string m_classKey;
};

} // namespace

std::optional<QString> exportValue(const Json &row, const QString &column)
{
    CellReader reader({column});
    reader.read(row);
    const std::optional<std::string_view> cell = reader.cell(0);
    if (!cell)
        return std::nullopt;
    return QString::fromUtf8(cell->data(), qsizetype(cell->size()));
}

namespace {

// Rows written between two looks at the progress.
constexpr size_t kProgressStep = 4096;

// Gives each line of the export to line as UTF-8 cells: the header, then each record's cells,
// quoted. progress, when given, counts the rows and stops the work once it is cancelled.
template <typename Line>
void exportLines(bool studentMode, const std::vector<Json> &rows, WorkProgress *progress, Line &&line)
{
    const QStringList columns = exportColumns(studentMode);
    std::vector<std::string> names;
    for (const QString &column : columns)
        names.push_back(ss(column));
    const std::vector<std::string_view> header(names.begin(), names.end());
    line(std::span<const std::string_view>(header), false);
    CellReader reader(columns);
    if (progress)
        progress->setTotal(int(rows.size()));
    size_t counted = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (progress && i % kProgressStep == 0) {
            progress->throwIfCancelled();
            progress->advance(int(i - counted));
            counted = i;
        }
        reader.read(rows[i]);
        line(reader.cells(), true);
    }
    if (progress) {
        progress->throwIfCancelled();
        progress->advance(int(rows.size() - counted));
    }
}

} // namespace

QString exportText(bool studentMode, const std::vector<Json> &rows)
{
    QString text;
    QStringList cells;
    exportLines(studentMode, rows, nullptr, [&text, &cells](std::span<const std::string_view> line, bool quoted) {
        cells.clear();
        for (const std::string_view cell : line)
            cells.push_back(QString::fromUtf8(cell.data(), qsizetype(cell.size())));
        spreadsheet::appendCsvLine(text, cells, quoted);
    });
    return text;
}

void writeExportFile(const QString &path, bool studentMode, const std::vector<Json> &rows, WorkProgress *progress)
{
    spreadsheet::CsvFileWriter file(path);
    exportLines(studentMode, rows, progress,
                [&file](std::span<const std::string_view> cells, bool quoted) { file.writeLine(cells, quoted); });
    file.commit();
}

QString exportFileName(bool studentMode, qint64 msSinceEpoch)
{
    return (studentMode ? QStringLiteral("students_export") : QStringLiteral("staff_export")) + u'_' +
           QString::number(msSinceEpoch) + QStringLiteral(".csv");
}

namespace {

QCoro::Task<std::vector<Json>> gatherRows(std::shared_ptr<SchoolApiService> api, QString token, bool studentMode)
{
    if (studentMode)
        // The list fails here rather than answering an empty one: an export never passes a
        // failure off as an empty school.
        co_return co_await api->getAllTeacherStudents(token, true, true);
    // All roles at once; joined in role order whatever order they answer in.
    std::vector<QCoro::Task<JsonList>> tasks;
    for (const QString &role : exportStaffRoles())
        tasks.push_back(api->getAdminUsers(token, role));
    std::vector<Json> rows;
    std::exception_ptr failure;
    for (auto &task : tasks) {
        try {
            JsonList part = co_await std::move(task);
            rows.insert(rows.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return rows;
}

} // namespace

QCoro::Task<QString> exportCurrentData(QWidget *screen, std::shared_ptr<SchoolApiService> api, QString token,
                                       bool studentMode)
{
    if (token.isEmpty())
        co_return QString();
    const QPointer<QWidget> shown(screen);
    QString path;
    try {
        std::vector<Json> rows = co_await gatherRows(api, token, studentMode);
        const QString folder = AttachmentActions::getAppDownloadsDirectory();
        path = QDir(folder).filePath(exportFileName(studentMode, platform::clock().now().toMSecsSinceEpoch()));
        // Written on a worker, the rows handed over (and freed there); a long write shows its
        // progress and can be cancelled, and so can closing the screen.
        auto write = [path, studentMode, rows = std::move(rows)](WorkProgress &progress) {
            writeExportFile(path, studentMode, rows, &progress);
        };
        // A screen closed while the records came writes nothing.
        if (!shown)
            co_return QString();
        QCoro::Task<> writing = runWithProgressDialog(shown, QStringLiteral("Exporting ") + QFileInfo(path).fileName(),
                                                      QStringLiteral("Exporting"), std::move(write));
        co_await std::move(writing);
    } catch (const SchoolApiException &e) {
        if (shown)
            AppFeedback::showMessage(QStringLiteral("Export failed: ") + e.message, MessageKind::failure);
        co_return QString();
    } catch (const AttachmentError &e) {
        if (shown)
            AppFeedback::showMessage(QStringLiteral("Export failed: ") + e.text(), MessageKind::failure);
        co_return QString();
    } catch (const spreadsheet::SheetWriteError &e) {
        if (shown)
            AppFeedback::showMessage(QStringLiteral("Export failed: ") + e.text(), MessageKind::failure);
        co_return QString();
    } catch (const WorkCancelled &) {
        // A cancel that came as the last rows were written leaves no file either (the name is
        // this export's own, stamped to the millisecond).
        QFile::remove(path);
        if (shown)
            AppFeedback::showMessage(QStringLiteral("The export was cancelled; no file was written"), MessageKind::refusal);
        co_return QString();
    } catch (...) {
        if (shown)
            AppFeedback::showMessage(QStringLiteral("Export failed: ") + describeException(std::current_exception()), MessageKind::failure);
        co_return QString();
    }
    if (shown) {
        const QString name = QFileInfo(path).fileName();
        co_await AttachmentActions::showFileSavedPopup(shown, path, name);
    }
    co_return path;
}

} // namespace qb
