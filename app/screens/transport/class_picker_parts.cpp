/*
 * Loads the lists a student sheet opens with and builds the widgets that show them, keeping no
 * state between calls. The loader writes into a struct its caller owns, and the classes and
 * classId found there have the types addClassBox takes for its entries and its preset. From then
 * on a pick reaches the sheet only through the chose callback.
 */
#include "screens/transport/class_picker_parts.h"

#include "core/app_theme.h"
#include "screens/transport/van_records.h"
#include "services/school_api_service.h"
#include "widgets/progress_ring.h"
#include "widgets/text_label.h"

#include <QComboBox>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qb::transport {

// The coroutine holds its own api reference and token across each wait, but into is a bare
// pointer, so the struct must outlive the task.
QCoro::Task<> loadClassesAndStudents(std::shared_ptr<SchoolApiService> api, QString token, ClassesAndStudents *into)
{
    into->classes = co_await api->getClasses(token);
    into->classId = firstClassId(into->classes);
    // This tests whether an id is present, not its value, so an id of 0 would still ask for one
    // class.
    if (into->classId)
        into->students = co_await api->getTeacherStudents(token, into->classId);
    else
        into->students = co_await api->getAllTeacherStudents(token);
}

void keepHeadingToTwoLines(QWidget *sheet, const QString &headingName)
{
    if (auto *heading = sheet->findChild<QLabel *>(headingName)) {
        heading->setWordWrap(true);
        // The limit comes from the font at the time of the call, so the font must be set before; a
        // line spacing of 18 gives 40 pixels.
        heading->setMaximumHeight(heading->fontMetrics().lineSpacing() * 2 + 4);
    }
}

QComboBox *addClassBox(QVBoxLayout *column, QWidget *parent, const QString &objectName, const std::vector<Json> &classes,
                       std::optional<qint64> chosen, std::function<void(qint64)> chose)
{
    column->addWidget(makeTextLabel(QStringLiteral("Class"), objectName + QStringLiteral("Caption"), Type::caption, parent));
    auto *box = new QComboBox(parent);
    box->setObjectName(objectName);
    for (const Json &schoolClass : classes) {
        bool ok = false;
        const qint64 id = json::idText(schoolClass).toLongLong(&ok);
        // A class whose id does not parse is still listed, but with an invalid value, which the
        // handler below ignores.
        box->addItem(classLabel(schoolClass), ok ? QVariant(id) : QVariant());
    }
    // With no chosen id, or one that matches no entry (findData then gives -1), the box starts
    // with nothing selected.
    box->setCurrentIndex(chosen ? box->findData(QVariant(*chosen)) : -1);
    // activated fires for a user's pick and not for setCurrentIndex, so the preset does not call
    // chose.
    QObject::connect(box, &QComboBox::activated, box, [box, chose = std::move(chose)](int index) {
        const QVariant id = box->itemData(index);
        if (id.isValid())
            chose(id.toLongLong());
    });
    column->addWidget(box);
    return box;
}

QStackedWidget *makeStudentsBody(QWidget *main, const QString &noneName)
{
    // Pages must be added in the order of StudentsPage, since its values are their indexes; the
    // stack takes over main as a child.
    auto *body = new QStackedWidget;
    auto *spinnerPage = new QWidget;
    auto *spinnerColumn = new QVBoxLayout(spinnerPage);
    spinnerColumn->addWidget(new ProgressRing(36, 4, {}, spinnerPage), 0, Qt::AlignCenter);
    body->addWidget(spinnerPage);
    QLabel *none = makeWrappedLabel(QStringLiteral("No students available for this class/search."), noneName, Type::body, nullptr,
                                    Palette::secondaryText.pick());
    none->setAlignment(Qt::AlignCenter);
    body->addWidget(none);
    body->addWidget(main);
    return body;
}

} // namespace qb::transport
