/*
 * Turns a comma-separated text field into a list of tick boxes and back. The text is parsed into
 * m_selected when the widget is built; from then on m_selected holds the choice, and the boxes are
 * a filtered view that rebuild() makes anew when the search text changes. A click goes through
 * toggle() into m_selected, and apply() writes the joined names to the field.
 * subjectDialog::open() puts this in a dialog: it shows a spinner, awaits the subjects, then swaps
 * the spinner for the list or a hint to type by hand.
 */
#include "screens/administration/subject_multi_select.h"

#include "core/app_theme.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "screens/administration/admin_users_rules.h"
#include "services/school_api_service.h"
#include "widgets/progress_ring.h"
#include "widgets/sheet_parts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

QString subjectName(const Json &row)
{
    const Json *name = json::find(row, "name");
    return json::isNone(name) ? QString() : json::text(name);
}

} // namespace

SubjectMultiSelectContent::SubjectMultiSelectContent(std::vector<Json> subjects, QLineEdit *controller,
                                                     std::function<void()> applied, QWidget *parent)
    : QWidget(parent), m_subjects(std::move(subjects)), m_controller(controller), m_applied(std::move(applied))
{
    setObjectName(QStringLiteral("subjectMultiSelect"));
    // Must be set before the first rebuild(), which reads m_selected to decide the ticks. A null
    // controller starts with nothing chosen.
    m_selected = parseNames(controller ? controller->text() : QString());
    setFixedHeight(400);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *search = new QLineEdit(this);
    search->setObjectName(QStringLiteral("subjectMultiSelectSearch"));
    search->setPlaceholderText(QStringLiteral("Search subjects..."));
    search->setClearButtonEnabled(true);
    connect(search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_query = text;
        rebuild();
    });
    column->addWidget(search);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("subjectMultiSelectList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_rows = new QWidget;
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(6);
    scroll->setWidget(m_rows);
    column->addWidget(scroll, 1);
    auto *applyButton = new QPushButton(QStringLiteral("Apply"), this);
    applyButton->setObjectName(QStringLiteral("subjectMultiSelectApply"));
    applyButton->setMinimumHeight(40);
    connect(applyButton, &QPushButton::clicked, this, &SubjectMultiSelectContent::apply);
    column->addWidget(applyButton);
    rebuild();
}

// The duplicate test follows the trimming, so "Maths, Science,, Maths" gives Maths and Science. It
// is case-sensitive: "maths" would count as a second name.
QStringList SubjectMultiSelectContent::parseNames(const QString &text)
{
    QStringList names;
    for (const QString &part : text.split(QLatin1Char(','))) {
        const QString name = trimText(part);
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    return names;
}

// Read from the live boxes, so the result follows the search filter; selectedNames() does not.
QStringList SubjectMultiSelectContent::shownNames() const
{
    QStringList names;
    for (QCheckBox *box : m_rows->findChildren<QCheckBox *>(Qt::FindDirectChildrenOnly))
        names << box->text();
    return names;
}

void SubjectMultiSelectContent::rebuild()
{
    // Deleting a box also takes its item out of the layout, so what is left there is the stretch
    // of the previous run.
    for (QCheckBox *box : m_rows->findChildren<QCheckBox *>(Qt::FindDirectChildrenOnly))
        delete box;
    const QString query = m_query.toLower();
    int index = 0;
    for (const Json &row : m_subjects) {
        const QString name = subjectName(row);
        // Counted before the filter, so a box's object name keeps the subject's place in
        // m_subjects: with the third subject alone shown, its box is still subjectMultiSelectRow2.
        ++index;
        if (!name.toLower().contains(query))
            continue;
        auto *box = new QCheckBox(name, m_rows);
        box->setObjectName(QStringLiteral("subjectMultiSelectRow%1").arg(index - 1));
        // Ticked before the signal is connected; otherwise restoring the state would run toggle()
        // and change the order of m_selected.
        box->setChecked(m_selected.contains(name));
        connect(box, &QCheckBox::toggled, this, [this, name](bool on) { toggle(name, on); });
        m_rowsLayout->addWidget(box);
    }
    m_rowsLayout->addStretch(1);
    // Stretches pile up otherwise: keep only the last one.
    for (int i = m_rowsLayout->count() - 2; i >= 0; --i) {
        QLayoutItem *item = m_rowsLayout->itemAt(i);
        if (item->spacerItem())
            delete m_rowsLayout->takeAt(i);
    }
}

// Removing first keeps a name from standing twice. A name ticked again goes to the end: from
// Maths, Science, unticking and ticking Maths gives Science, Maths.
void SubjectMultiSelectContent::toggle(const QString &name, bool on)
{
    m_selected.removeAll(name);
    if (on)
        m_selected << name;
    // Rows of the same name follow.
    for (QCheckBox *box : m_rows->findChildren<QCheckBox *>(Qt::FindDirectChildrenOnly)) {
        if (box->text() == name && box->isChecked() != on) {
            // Without the blocker, each box that follows would call toggle() again for the same
            // name.
            const QSignalBlocker block(box);
            box->setChecked(on);
        }
    }
}

void SubjectMultiSelectContent::apply()
{
    if (m_controller)
        m_controller->setText(m_selected.join(QStringLiteral(", ")));
    // Comes last: the callback passed by open() closes the dialog that holds this widget.
    if (m_applied)
        m_applied();
}

namespace subjectDialog {

QCoro::Task<> open(std::shared_ptr<SchoolApiService> api, QPointer<QLineEdit> field, QString token)
{
    if (token.isEmpty() || !field || !api)
        co_return;
    Navigator *nav = Navigator::instance();
    if (!nav || !nav->overlay())
        co_return;
    auto *dialog = new QWidget;
    dialog->setObjectName(QStringLiteral("subjectDialog"));
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(10);
    SheetHead head;
    head.heading = QStringLiteral("Select Subjects");
    head.namePrefix = QStringLiteral("subjectDialog");
    head.headingName = QStringLiteral("subjectDialogTitle");
    head.style = &Type::dialogTitle;
    head.handleBar = false;
    addSheetHead(column, dialog, head);
    auto *spinnerBox = new QWidget(dialog);
    spinnerBox->setObjectName(QStringLiteral("subjectDialogSpinner"));
    spinnerBox->setFixedHeight(100);
    auto *spinnerLine = new QHBoxLayout(spinnerBox);
    spinnerLine->addWidget(new ProgressRing(32, 3, {}, spinnerBox), 0, Qt::AlignCenter);
    column->addWidget(spinnerBox);

    // Opened before the load starts, so the user sees the spinner and can already dismiss the
    // dialog.
    const ModalHandle handle = nav->overlay()->openDialog(
        dialog, ModalOptions{.dismissible = true, .objectName = QStringLiteral("subjectDialogScrim"), .maxWidth = 480});

    QPointer<QWidget> alive(dialog);
    std::vector<Json> subjects;
    try {
        subjects = co_await api->getSubjects(token);
    } catch (...) {
        // A failed load ends like an empty list, with the hint to enter the names by hand.
        subjects.clear();
    }
    // The dialog may have been closed or deleted during the await, so none of its widgets may be
    // touched before this test.
    if (!alive || !handle.isOpen()) {
        co_return;
    }
    delete spinnerBox;
    if (subjects.empty() || !field) {
        auto *none = new QLabel(QStringLiteral("No subjects found. Please enter manually."), dialog);
        none->setObjectName(QStringLiteral("subjectDialogEmpty"));
        none->setWordWrap(true);
        none->setProperty("secondary", true);
        column->addWidget(none);
    } else {
        auto *content = new SubjectMultiSelectContent(std::move(subjects), field, [handle] { handle.close(); }, dialog);
        dialog->setMinimumWidth(360);
        column->addWidget(content);
    }
    // Keeps the task running until the dialog closes, which is what callers await.
    co_await handle.result();
}

} // namespace subjectDialog

} // namespace qb
