/*
 * Supplies the common parts of the fee dialogs: builders for titles, fields, date rows and scroll
 * areas, and FeeDialog, a base with saving, closing and date picking. addActions() and
 * makeDateRow() build the controls, and openOnOverlay() shows the dialog and stores the handle
 * that Cancel and submit() close. The action button launches the task given to addActions();
 * submit() runs a request, and on success closes the dialog and reloads the page behind it. One
 * SaveRoutine is shared by all of these, so picking, cancelling and saving are refused while a
 * request runs.
 */
#include "screens/fees/fee_dialog_parts.h"

#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/dialogs.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "screens/fees/student_fee_detail_rules.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/form_fields.h"
#include "widgets/progress_ring.h"
#include "widgets/save_routine.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qb {

// Object names are built from the prefix: "refund" gives "refundTitle" and "refundSubtitle". An
// empty subtitle adds no label, so it leaves no blank line.
void addDialogTitle(QVBoxLayout *layout, QWidget *parent, const QString &title, const QString &subtitle, const QString &namePrefix)
{
    auto *heading = new QLabel(title, parent);
    heading->setObjectName(namePrefix + QStringLiteral("Title"));
    setTextStyle(heading, Type::sheetTitle);
    heading->setWordWrap(true);
    layout->addWidget(heading);
    if (subtitle.isEmpty())
        return;
    auto *line = new QLabel(subtitle, parent);
    line->setObjectName(namePrefix + QStringLiteral("Subtitle"));
    setTextStyle(line, Type::small);
    setStyleProperty(line, "secondary", true);
    line->setWordWrap(true);
    layout->addWidget(line);
}

QVBoxLayout *captioned(QWidget *parent, const QString &caption, QWidget *field)
{
    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    addLabelledField(column, parent, caption, field);
    // Takes up spare height, so the field stays at the top beside a taller column. The returned
    // layout has no parent until the caller adds it to one.
    column->addStretch(1);
    return column;
}

DateRow::DateRow(const QDate &date, const QString &objectName, QWidget *parent) : QPushButton(parent)
{
    setObjectName(objectName);
    setStyleProperty(this, "fieldRow", true);
    setMinimumHeight(kFieldHeight);
    setCursor(Qt::PointingHandCursor);
    setLayoutDirection(Qt::LeftToRight);
    setIcon(icons::pixmapByName(QStringLiteral("calendar"), Palette::brand.pick(ThemeProvider::isDark()), 18));
    // Goes through setDate() so that the button has its text from the start.
    setDate(date);
}

void DateRow::setDate(const QDate &date)
{
    // The stored date and the text on the button are changed together, so what is shown is what
    // date() returns.
    m_date = date;
    setText(fees::dateKey(date));
}

QLineEdit *makeDialogField(QWidget *parent, const QString &objectName, const QString &text)
{
    auto *field = new QLineEdit(text, parent);
    field->setObjectName(objectName);
    field->setMinimumHeight(kFieldHeight);
    return field;
}

QScrollArea *makeInnerScroll(const QString &objectName, QWidget *content, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(objectName);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    // These two calls have to follow setWidget(), which turns the content's background filling on.
    // Turned off again, the dialog's own background shows through.
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return scroll;
}

QDate pickerFirstDay()
{
    return QDate(2020, 1, 1);
}

QDate pickerLastDay()
{
    return QDate(2100, 1, 1);
}

// The routine is a child of the dialog and is there before any widget, so isSaving() needs no null
// test.
FeeDialog::FeeDialog(FeeDialogTarget target, QWidget *parent)
    : QWidget(parent), m_target(std::move(target)), m_saving(new SaveRoutine(this))
{
}

bool FeeDialog::isSaving() const
{
    return m_saving->isRunning();
}

bool FeeDialog::openOnOverlay(const QString &scrimName, int maxWidth)
{
    Navigator *nav = Navigator::instance();
    if (!nav || !nav->overlay()) {
        // Without an overlay the dialog deletes itself. It must have been created with new, and
        // after a false result the caller must not touch it.
        delete this;
        return false;
    }
    m_handle = nav->overlay()->openDialog(this, ModalOptions{.dismissible = true, .objectName = scrimName, .maxWidth = maxWidth});
    return true;
}

QDate FeeDialog::date() const
{
    // A dialog without a date row gives a null QDate.
    return m_date ? m_date->date() : QDate();
}

DateRow *FeeDialog::makeDateRow(const QDate &date, const QString &objectName, const QString &pickerTitle, QWidget *parent)
{
    // One row is remembered. A second call would make date() and the picker work on the newer row
    // only.
    m_date = new DateRow(date, objectName, parent);
    m_saving->lock(m_date);
    connect(m_date, &QPushButton::clicked, this, [this, pickerTitle] {
        if (!isSaving())
            launch(pickDate(pickerTitle), pickerTitle);
    });
    return m_date;
}

void FeeDialog::addActions(QVBoxLayout *layout, const QString &cancelName, const QString &actionName, const QString &actionLabel,
                           const QString &busyLabel, const QColor &color, std::function<QCoro::Task<>()> save)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(cancelName);
    setStyleProperty(m_cancel, "variant", QStringLiteral("text"));
    m_saving->lock(m_cancel);
    // The handle is read when the button is pressed, so the buttons can be built before
    // openOnOverlay() has set it.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (!isSaving())
            m_handle.close();
    });
    row->addWidget(m_cancel);
    m_action = new BusyButton(actionLabel, this);
    m_action->setObjectName(actionName);
    m_action->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_action->setBusyLabel(busyLabel);
    m_action->setColor(color);
    m_action->ring()->setObjectName(QStringLiteral("dialogActionRing"));
    m_saving->setButton(m_action);
    // The button keeps save for its whole life and calls it anew on each press, so a failed save
    // can be tried again.
    connect(m_action, &QPushButton::clicked, this, [this, save = std::move(save)] {
        if (!isSaving())
            launch(save(), objectName());
    });
    row->addWidget(m_action);
    layout->addLayout(row);
}

QCoro::Task<> FeeDialog::pickDate(QString title)
{
    auto alive = guard(this);
    const QDate first = pickerFirstDay();
    const QDate last = pickerLastDay();
    // Uses m_date directly, so makeDateRow() must have been called before. The same two limits go
    // to the starting date and to the picker itself.
    const std::optional<QDate> picked = co_await Dialogs::pickDate(title, fees::pickerStart(m_date->date(), first, last), first, last);
    // Checked after the wait, because the dialog may have closed or begun saving while the picker
    // was open.
    if (!alive || !picked || isSaving())
        co_return;
    m_date->setDate(*picked);
}

QCoro::Task<> FeeDialog::submit(std::function<QCoro::Task<Json>()> request, QString failurePrefix, QString successMessage)
{
    if (isSaving())
        co_return;
    // Copied before the wait, as the page and the reload function are still needed after the
    // dialog has closed.
    const FeeDialogTarget target = m_target;
    // Set anew for each submit, since the prefix belongs to this request.
    m_saving->setFailureText([failurePrefix](std::exception_ptr error) { return failurePrefix + describeException(error); });
    // A failed request ends here and leaves the dialog open with its entries.
    if (!co_await m_saving->run(request))
        co_return;
    // If the dialog was closed in the meantime, neither the reload nor the message follows.
    if (!m_handle.isOpen())
        co_return;
    m_handle.close();
    if (!target.page)
        co_return; // the page it was opened from is gone: nothing to reload, nothing to say
    // The reload is optional and is started before the message; an empty message shows nothing.
    if (target.reload)
        target.reload();
    if (!successMessage.isEmpty())
        AppFeedback::showMessage(successMessage, MessageKind::success);
}

} // namespace qb
