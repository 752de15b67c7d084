/*
 * Shows the help sheet of the staff or student import and writes a matching example CSV when its
 * button is pressed. The button does not write anything itself: it closes the sheet with the
 * result "download", and the coroutine that waits for that result then starts the download. The
 * file's text is built in memory from fixed sample people and freshly drawn passwords, then saved
 * in one call. The studentMode flag picks the texts, the columns and the file name throughout, so
 * one run stays in one mode.
 */
#include "screens/administration/users_import_help.h"

#include "core/app_theme.h"
#include "core/async.h"
#include "core/navigator.h"
#include "platform/platform.h"
#include "services/spreadsheet/csv_writer.h"
#include "widgets/app_feedback.h"
#include "widgets/attachment_actions.h"
#include "widgets/sheet_parts.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb {

namespace {

struct StaffExample
{
    // Plain pointers, so they must point to text that outlives the list; the rows below use string
    // literals, which do.
    const char *role;
    const char *name;
    const char *birth;
    QStringList tail; // subject … can_access_fees, then country, state, city (teacher only)
};

// Built on the first call and shared afterwards. The order of the rows also decides the phone
// numbers, as importExampleText counts them up row by row. A tail is positional: its cells fall
// under the header from subject onwards, so an unused column before a filled one needs an empty
// string. The driver's "DL-1234" is fourth and lands under vehicle_number.
const QList<StaffExample> &staffExamples()
{
    static const QList<StaffExample> rows = {
        {"teacher", "Asha Verma", "1994-06-15", {"English", "M.A B.Ed", "Class 10 - A", "", "yes", "India", "Punjab", "Ludhiana"}},
        {"receptionist", "Rohit Sharma", "1995-02-10", {"", "", "", "", "no"}},
        {"office_executive", "Neha Gill", "1992-04-20", {"", "", "", "", "no"}},
        {"librarian", "Kavita Rao", "1990-11-05", {"", "", "", "", "no"}},
        {"hostel_warden", "Manpreet Kaur", "1985-08-30", {"", "", "", "", "no"}},
        {"security_guard", "Gurdeep Singh", "1980-01-12", {"", "", "", "", "no"}},
        {"accountant", "Sanjay Mehta", "1993-07-25", {"", "", "", "", "no"}},
        {"mess_manager", "Ravi Kumar", "1988-09-15", {"", "", "", "", "no"}},
        {"hostel_staff", "Pooja Devi", "1982-05-18", {"", "", "", "", "no"}},
        {"driver", "Harjit Singh", "1975-12-05", {"", "", "", "DL-1234", "no"}},
        {"admin", "Admin User", "1985-01-01", {"", "", "", "", "no"}},
    };
    return rows;
}

QString emailOf(const QString &name)
{
    return name.toLower().replace(u' ', u'.') + QStringLiteral("@example.com");
}

const QString kSheetStudentText = QStringLiteral(
    "Add students one by one or import a CSV/XLSX sheet with class name, student name, roll number, admission number, "
    "Aadhaar number, National ID Name, PEN, Social Category, date of birth, parent details, and password. For dynamic "
    "extra fields, add \"cust-\" before the column name (e.g., cust-(field_name)). Student profiles also support "
    "JPG/PNG document uploads.");
const QString kSheetStaffText = QStringLiteral(
    "Create teachers, admins, receptionists, office executives, librarians, hostel wardens, security guards, accountants, "
    "and drivers one by one or import a CSV/XLSX sheet. Teacher rows can include class name and can_access_fees. Fee "
    "Management appears for a teacher only when fee access is enabled.");

} // namespace

QString examplePassword(RandomSource &random)
{
    static const QStringList words = {"Brimzol", "Glown", "Vetch", "Drivel", "Quorbe", "Flinte", "Marlow", "Tuskin",
                                      "Pellar", "Zandor", "Cobwin", "Rendal"};
    // The remainder keeps the index inside the list, whatever its length. With draws of 14 and
    // 1000, 14 % 12 = 2 picks "Vetch" and 100 + 1000 % 900 = 200 completes "Vetch@200".
    const QString word = words.at(int(random.next() % quint32(words.size())));
    // The remainder runs from 0 to 899, so the number lies between 100 and 999 and needs no
    // padding to have three digits.
    return word + u'@' + QString::number(100 + random.next() % 900);
}

QString importExampleText(bool studentMode, RandomSource &random)
{
    if (studentMode) {
        // Header and sample row are matched by position alone, 21 cells each; a column added to
        // one needs a cell at the same place in the other. The last header starts with "cust-",
        // the prefix by which importTargets recognises a dynamic field.
        QString text = spreadsheet::csvLine(
            {"class_name", "student_name", "roll_number", "admission_number", "aadhaar_number", "national_id_name",
             "national_id_validation_status", "pen_number", "social_category", "date_of_birth", "father_name",
             "mother_name", "parent_name", "guardian_type", "parent_phone", "parent_email", "password", "country",
             "state", "city", "cust-(filed_name)"},
            false);
        text += spreadsheet::csvLine({"Class 10 - A", "Aarav Sharma", "12", "ADM-120", "123456789012", "Aarav Sharma",
                                      "Verified", "20150410123", "OBC", "2015-04-10", "Rajesh Sharma", "Sunita Sharma",
                                      "Rajesh Sharma", "father", "9876500001", "rajesh.sharma@example.com",
                                      examplePassword(random), "India", "Punjab", "Ludhiana", "Your Custom Value"},
                                     false);
        return text;
    }
    QString text = spreadsheet::csvLine({"role", "name", "email", "phone", "password", "date_of_birth", "subject",
                                         "qualification", "class_name", "vehicle_number", "can_access_fees", "country",
                                         "state", "city"},
                                        false);
    // Too large for 32 bits, hence qint64. The first row gets 9876501000, the second 9876501001,
    // and so on, so no two sample people share a number.
    qint64 phone = 9876501000;
    for (const StaffExample &row : staffExamples()) {
        const QString name = QString::fromLatin1(row.name);
        QStringList cells{QString::fromLatin1(row.role), name, emailOf(name), QString::number(phone++),
                          examplePassword(random), QString::fromLatin1(row.birth)};
        // Six cells come before the tail. The teacher's eight complete the 14 columns of the
        // header; the other roles have five and stop after can_access_fees, at 11 cells.
        cells += row.tail;
        text += spreadsheet::csvLine(cells, false);
    }
    return text;
}

QString importExampleFileName(bool studentMode)
{
    return studentMode ? QStringLiteral("student_import_example.csv") : QStringLiteral("staff_import_example.csv");
}

QCoro::Task<QString> downloadImportExample(QWidget *screen, bool studentMode)
{
    // Guards the messages and the popup, not the write: if the screen is gone, the file is still
    // saved and its path returned.
    const QPointer<QWidget> shown(screen);
    QString path;
    try {
        // Inside the try because finding the folder can fail as well as writing into it; either
        // failure ends in a toast and an empty path.
        const QString folder = AttachmentActions::getAppDownloadsDirectory();
        path = QDir(folder).filePath(importExampleFileName(studentMode));
        spreadsheet::saveFileAtomically(path, importExampleText(studentMode, platform::random()).toUtf8());
    } catch (const AttachmentError &e) {
        if (shown)
            AppFeedback::showMessage(QStringLiteral("Download failed: ") + e.text(), MessageKind::failure);
        co_return QString();
    } catch (const spreadsheet::SheetWriteError &e) {
        if (shown)
            AppFeedback::showMessage(QStringLiteral("Download failed: ") + e.text(), MessageKind::failure);
        co_return QString();
    }
    if (shown) {
        const QString name = QFileInfo(path).fileName();
        // Awaited, so the caller gets the path after the popup's task has completed.
        co_await AttachmentActions::showFileSavedPopup(shown, path, name);
    }
    co_return path;
}

QCoro::Task<> showManagementInfo(QWidget *screen, bool studentMode)
{
    // Tested before the sheet is built: the sheet is created without a parent, so an early return
    // after that point would leave nothing to delete it.
    Navigator *nav = Navigator::instance();
    if (!nav || !nav->overlay())
        co_return;
    const QPointer<QWidget> shown(screen);
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("managementInfoSheet"));
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(24, 8, 24, 24);
    layout->setSpacing(12);
    // The head stays in view when the text scrolls in a low sheet (the overlay draws the drag
    // handle).
    SheetHead head;
    head.heading = studentMode ? QStringLiteral("Student Management") : QStringLiteral("Staff Management");
    head.namePrefix = QStringLiteral("managementInfo");
    head.headingName = QStringLiteral("managementInfoTitle");
    head.handleBar = false;
    addSheetHead(layout, sheet, head);
    auto *text = new QLabel(studentMode ? kSheetStudentText : kSheetStaffText, sheet);
    text->setObjectName(QStringLiteral("managementInfoText"));
    text->setFont(Type::body.font());
    text->setWordWrap(true);
    setStyleProperty(text, "secondary", true);
    layout->addWidget(text);
    // Takes up the spare height, so the button stays at the bottom edge when the sheet is taller
    // than its content.
    layout->addStretch(1);
    auto *button = new QPushButton(studentMode ? QStringLiteral("Download Student Example Excel")
                                               : QStringLiteral("Download Staff Example Excel"),
                                   sheet);
    button->setObjectName(QStringLiteral("managementInfoDownload"));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(button);
    const ModalHandle handle = nav->overlay()->openSheet(
        sheet, ModalOptions{.dismissible = true,
                            .objectName = QStringLiteral("managementInfoScrim"),
                            .heights = SheetHeights{.opening = 0.42, .lowest = 0.3, .highest = 0.8}});
    // Connected after openSheet because the handle does not exist earlier. The lambda holds its
    // own copy of the handle, and the sheet as context ends the connection when it is deleted.
    QObject::connect(button, &QPushButton::clicked, sheet, [handle] { handle.close(QStringLiteral("download")); });
    const QVariant result = co_await handle.result();
    // Another result than "download" counts as a plain close. Waiting for the result first also
    // means that the download starts after the sheet has been told to close.
    if (!shown || result.toString() != u"download")
        co_return;
    co_await downloadImportExample(shown, studentMode);
}

} // namespace qb
