/*
 * Asks the user for a class and a period or month, in a modal dialog or in the class sheet it
 * opens, and hands the answer back to an awaiting caller. A request goes through ask, which puts
 * the dialog on the navigator's overlay and waits for it to close; only the Generate button leaves
 * a record behind. Inside, a click on the class field awaits pickClass and feeds the id to
 * setClassId, which keeps the field text and the button state in step. The mode decides the
 * starting values and whether All classes is offered.
 */
#include "screens/console/report_filter_dialog.h"

#include "core/app_theme.h"
#include "core/async.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "platform/platform.h"
#include "widgets/choice_sheet.h"
#include "widgets/elided_label.h"
#include "widgets/form_fields.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb {

namespace {

// The value serves twice: as the id of the "All classes" row and as the data of the period entry
// that report mode starts on.
const QString kAll = QStringLiteral("all");
const QString kSelectClass = QStringLiteral("Select class");

// Null without a navigator; ask then returns nothing, just as for a cancelled dialog.
Overlay *overlay()
{
    Navigator *navigator = Navigator::instance();
    return navigator ? navigator->overlay() : nullptr;
}

// The class choice sheet: a trimmed search over the class labels, with an "All classes" row
// that every query keeps (report) or a text when nothing matches (attendance).
QCoro::Task<std::optional<QString>> pickClass(ClassList classes, QString currentId, bool allRow)
{
    // The class list and the current id are parameters by value because this is a coroutine: a
    // reference could dangle once it suspends at the co_await below.
    std::vector<ChoiceOption> options;
    options.reserve(classes.size());
    for (const Json &klass : classes)
        options.push_back({ReportCenterScreen::classId(klass), ReportCenterScreen::classLabel(klass)});
    ChoiceSheetSetup setup;
    setup.title = QStringLiteral("Select class / section");
    setup.searchHint = QStringLiteral("Search class or section");
    setup.trimQuery = true;
    // The extra row carries "all" as its id, so picking it comes back like any class id and needs
    // no special case after the wait.
    if (allRow)
        setup.firstRow = ChoiceOption{kAll, QStringLiteral("All classes")};
    else
        setup.noMatchText = QStringLiteral("No matching class found");
    setup.heights = SheetHeights{0.72, 0.4, 0.95};
    setup.namePrefix = QStringLiteral("reportClass");
    QCoro::Task<std::optional<QVariant>> picking = pickChoice(std::move(options), currentId, std::move(setup));
    const std::optional<QVariant> picked = co_await std::move(picking);
    if (!picked)
        co_return std::nullopt;
    co_return picked->toString();
}

// The month a dialog starts on: the current month's number, without a leading zero.
QString currentMonth()
{
    // The local date matters around midnight: 31 March 20:00 UTC is already 1 April at UTC+5:30,
    // which gives "4". The result must match the data of a month entry exactly, as findData looks
    // it up.
    return QString::number(platform::clock().now().toLocalTime().date().month());
}

} // namespace

QCoro::Task<std::optional<QString>> ReportFilterDialog::selectReportClass(ClassList classes, QString currentId)
{
    return pickClass(std::move(classes), std::move(currentId), true);
}

QCoro::Task<std::optional<QString>> ReportFilterDialog::selectAttendanceClass(ClassList classes, QString currentId)
{
    return pickClass(std::move(classes), std::move(currentId), false);
}

ReportFilterDialog::ReportFilterDialog(Mode mode, ClassList classes, const QString &title, QWidget *parent)
    : QWidget(parent), m_mode(mode), m_classes(std::move(classes))
{
    setObjectName(mode == Mode::report ? QStringLiteral("reportFilterDialog") : QStringLiteral("attendanceOptionsDialog"));
    setMinimumWidth(400);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(0);
    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("reportDialogTitle"));
    heading->setWordWrap(true);
    setTextStyle(heading, Type::dialogTitle);
    layout->addWidget(heading);
    layout->addSpacing(16);

    // The class field: an outlined field showing the chosen label on one line, with a
    // drop-down arrow; a click, Enter or Space opens the class picker.
    m_classField = new QPushButton(this);
    m_classField->setObjectName(QStringLiteral("reportClassField"));
    m_classField->setProperty("fieldRow", true);
    m_classField->setCursor(Qt::PointingHandCursor);
    connect(m_classField, &QPushButton::clicked, this, [this] { launch(chooseClass(), QStringLiteral("report class picker")); });
    auto *fieldRow = new QHBoxLayout(m_classField);
    fieldRow->setContentsMargins(13, 0, 12, 0);
    m_classValue = new ElidedLabel(QString(), m_classField);
    m_classValue->setObjectName(QStringLiteral("reportClassValue"));
    m_classValue->setMaxLines(1);
    // The label and the arrow lie on top of the button, so mouse events pass through them and the
    // whole field behaves as one button.
    m_classValue->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_classValue->setFont(Type::body.font());
    m_classValue->setColor(Palette::primaryText.pick());
    fieldRow->addWidget(m_classValue, 1, Qt::AlignVCenter);
    auto *arrow = new QLabel(m_classField);
    arrow->setObjectName(QStringLiteral("reportClassArrow"));
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    arrow->setPixmap(icons::pixmapByName(QStringLiteral("chevron-down"), Palette::secondaryText.pick(), 18));
    fieldRow->addWidget(arrow, 0, Qt::AlignVCenter);
    addLabelledField(layout, this, QStringLiteral("Class / section"), m_classField);
    layout->addSpacing(12);

    m_month = new QComboBox(this);
    m_month->setObjectName(mode == Mode::report ? QStringLiteral("reportPeriod") : QStringLiteral("reportMonth"));
    // The value is stored as item data. findData and chosenMonth work on it alone, so the shown
    // labels play no part in the result.
    for (const auto &[label, value] : ReportCenterScreen::periodChoices())
        m_month->addItem(label, value);
    addLabelledField(layout, this, mode == Mode::report ? QStringLiteral("Period") : QStringLiteral("Month"), m_month);
    layout->addSpacing(20);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("reportCancel"));
    cancel->setProperty("variant", QStringLiteral("text"));
    m_generate = new QPushButton(QStringLiteral("Generate"), this);
    m_generate->setObjectName(QStringLiteral("reportGenerate"));
    m_generate->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(m_generate);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &ReportFilterDialog::cancelled);
    connect(m_generate, &QPushButton::clicked, this, &ReportFilterDialog::generated);

    // This comes last because setClassId writes to the class field and, in attendance mode, to the
    // Generate button, which must exist by then. A value missing from the box would make findData
    // give -1, leaving no selection and an empty chosenMonth.
    if (mode == Mode::report) {
        m_month->setCurrentIndex(m_month->findData(kAll));
        setClassId(kAll);
    } else {
        m_month->setCurrentIndex(m_month->findData(currentMonth()));
        // With no classes the id is empty, so the field reads "Select class" and Generate is
        // disabled.
        setClassId(m_classes.empty() ? QString() : ReportCenterScreen::classId(m_classes.front()));
    }
}

// The two modes differ when ids repeat. With id 7 labelled first "5 A" and then "5 B", report mode
// gives "5 B" and attendance mode gives "5 A".
std::optional<QString> ReportFilterDialog::labelOf(const QString &id) const
{
    if (m_mode == Mode::report) {
        // The label table: "All classes", then each class's label by its id, a later class
        // with the same id replacing the earlier one.
        std::optional<QString> label;
        if (id == kAll)
            label = QStringLiteral("All classes");
        for (const Json &klass : m_classes) {
            if (ReportCenterScreen::classId(klass) == id)
                label = ReportCenterScreen::classLabel(klass);
        }
        return label;
    }
    for (const Json &klass : m_classes) {
        if (ReportCenterScreen::classId(klass) == id)
            return ReportCenterScreen::classLabel(klass);
    }
    return std::nullopt;
}

// The one place that changes m_classId, so the field text, its accessible name and the button
// follow it. Report mode leaves Generate alone, since it starts on "all" and so has an id from the
// beginning.
void ReportFilterDialog::setClassId(const QString &id)
{
    m_classId = id;
    m_classValue->setText(labelOf(id).value_or(kSelectClass));
    m_classField->setAccessibleName(QStringLiteral("Class / section: ") + m_classValue->text());
    if (m_mode == Mode::attendance)
        m_generate->setEnabled(!id.isEmpty());
}

QString ReportFilterDialog::chosenMonth() const
{
    return m_month->currentData().toString();
}

QString ReportFilterDialog::classFieldText() const
{
    return m_classValue->text();
}

// Attendance mode leaves both labels empty. In report mode an id without a label becomes "Class"
// here, although the field itself shows "Select class".
ReportFilters ReportFilterDialog::result() const
{
    ReportFilters filters;
    filters.classId = m_classId;
    filters.month = chosenMonth();
    if (m_mode == Mode::report) {
        filters.classLabel = labelOf(m_classId).value_or(QStringLiteral("Class"));
        filters.periodLabel = ReportCenterScreen::periodLabel(filters.month);
    }
    return filters;
}

// m_choosing keeps a second click, or Enter pressed again, from opening another sheet while one is
// being awaited.
QCoro::Task<> ReportFilterDialog::chooseClass()
{
    if (m_choosing)
        co_return;
    m_choosing = true;
    const Guard<ReportFilterDialog> alive = guard(this);
    QCoro::Task<std::optional<QString>> picking =
        m_mode == Mode::report ? selectReportClass(m_classes, m_classId) : selectAttendanceClass(m_classes, m_classId);
    const std::optional<QString> picked = co_await std::move(picking);
    // The dialog may have been destroyed during the wait, so no member may be touched before this
    // check, m_choosing included.
    if (!alive)
        co_return;
    m_choosing = false;
    // Dismissing the sheet gives no value and keeps the earlier choice.
    if (picked)
        setClassId(*picked);
}

namespace {

// Opens the dialog and waits: its record after "Generate", nothing otherwise.
QCoro::Task<std::optional<ReportFilters>> ask(ReportFilterDialog::Mode mode, ClassList classes, QString title)
{
    Overlay *layer = overlay();
    if (!layer)
        co_return std::nullopt;
    auto *dialog = new ReportFilterDialog(mode, std::move(classes), title);
    // The record is shared between this coroutine and the click handler, so it can be read after
    // the wait without going back to the dialog.
    auto chosen = std::make_shared<std::optional<ReportFilters>>();
    ModalOptions options;
    options.objectName = QStringLiteral("reportDialogScrim");
    options.maxWidth = 460;
    const ModalHandle handle = layer->openDialog(dialog, options);
    // The record is taken before the close, while the dialog and its fields surely still exist.
    // The other ways out never write to it, so the caller gets nothing.
    QObject::connect(dialog, &ReportFilterDialog::generated, dialog, [dialog, chosen, handle] {
        *chosen = dialog->result();
        handle.close(true);
    });
    QObject::connect(dialog, &ReportFilterDialog::cancelled, dialog, [handle] { handle.close(); });
    QCoro::Task<QVariant> waiting = handle.result();
    co_await std::move(waiting);
    co_return *chosen;
}

} // namespace

QCoro::Task<std::optional<ReportFilters>> ReportFilterDialog::pickReportFilters(ClassList classes, QString title)
{
    return ask(Mode::report, std::move(classes), std::move(title));
}

QCoro::Task<std::optional<ReportFilters>> ReportFilterDialog::pickAttendanceOptions(ClassList classes)
{
    return ask(Mode::attendance, std::move(classes), QStringLiteral("Attendance report"));
}

} // namespace qb
