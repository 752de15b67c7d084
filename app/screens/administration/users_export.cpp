#include "screens/administration/users_export.h"

#include "core/async.h"
#include "platform/platform.h"
#include "screens/administration/admin_users_rules.h"
#include "screens/administration/class_matching.h"
#include "services/api_errors.h"
#include "services/school_api_service.h"
#include "services/spreadsheet/csv_writer.h"
#include "widgets/app_feedback.h"
#include "widgets/attachment_actions.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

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

} // namespace

std::optional<QString> exportValue(const Json &row, const QString &column)
{
    const auto valueOf = [](const Json *value) -> std::optional<QString> {
        if (json::isNone(value))
            return std::nullopt;
        return json::text(value);
    };
    const Json *parent = json::find(row, "parent");
    if (parent && parent->is_object()) {
        if (column == u"parent_phone")
            return valueOf(json::find(*parent, "phone"));
        if (column == u"parent_email")
            return valueOf(json::find(*parent, "email"));
    }
    if (column == u"class_name") {
        const QString className = trimText(json::textOf(row, {"class_name", "className"}));
        if (!className.isEmpty()) {
            const QString section = trimText(json::textOf(row, {"section"}));
            if (!section.isEmpty() && !namesSection(className, section))
                return className + QStringLiteral(" - ") + section;
            return className;
        }
    }
    if (column == u"vehicle_number")
        return valueOf(json::firstOf(row, {"vehicle_number", "vehicle_no"}));
    const std::string key = ss(column);
    const std::string camel = ss(snakeToCamel(column));
    return valueOf(json::firstOf(row, {key, camel}));
}

namespace {

// Gives each line of the export to line: the header, then each record's cells, quoted.
template <typename Line>
void exportLines(bool studentMode, const std::vector<Json> &rows, Line &&line)
{
    const QStringList columns = exportColumns(studentMode);
    line(columns, false);
    QStringList cells;
    for (const Json &row : rows) {
        cells.clear();
        for (const QString &column : columns)
            cells.push_back(exportValue(row, column).value_or(QString()));
        line(cells, true);
    }
}

// Writes the export to path in one pass, never holding its text whole.
void saveExport(const QString &path, bool studentMode, const std::vector<Json> &rows)
{
    spreadsheet::CsvFileWriter file(path);
    exportLines(studentMode, rows, [&file](const QStringList &cells, bool quoted) { file.writeLine(cells, quoted); });
    file.commit();
}

} // namespace

QString exportText(bool studentMode, const std::vector<Json> &rows)
{
    QString text;
    exportLines(studentMode, rows, [&text](const QStringList &cells, bool quoted) { spreadsheet::appendCsvLine(text, cells, quoted); });
    return text;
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
        const std::vector<Json> rows = co_await gatherRows(api, token, studentMode);
        const QString folder = AttachmentActions::getAppDownloadsDirectory();
        path = QDir(folder).filePath(exportFileName(studentMode, platform::clock().now().toMSecsSinceEpoch()));
        saveExport(path, studentMode, rows);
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
