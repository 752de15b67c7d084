/*
 * Collects an event's name, amount, due date and students, and sends them as one request.
 * m_selected, an ordered list of ids, decides who is ticked: setTicked(), selectAll() and
 * unselectAll() change it, and showSelection() copies it to the check boxes. open() checks the
 * session and class id, puts the dialog on the overlay and waits for its handle. submit() checks
 * the form, runs the request through m_saving and closes that handle on success. Changes to the
 * ticks or the date are refused while isSaving() is true.
 */
#include "screens/fees/class_event_fee_dialog.h"

#include "context/auth_provider.h"
#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/dialogs.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "screens/fees/fee_rules.h"
#include "screens/fees/form_dialog_frame.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/field_checks.h"
#include "widgets/form_fields.h"
#include "widgets/save_routine.h"
#include "widgets/list_rows.h"
#include "widgets/pick_list.h"

#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace qb {

namespace {

// Used both as the overlay's limit and as the dialog's preferred width, so the two agree.
constexpr int kMaxWidth = 420;
// The most the student list may take in height; a longer class scrolls inside it.
constexpr int kListHeight = 260;
// Added to the current time, of which only the date is kept: opened at noon on 10 March, the
// dialog proposes 25 March.
constexpr qint64 kDueAfterSeconds = 15 * 24 * 60 * 60; // 1,296,000
const QDate kFirstDay(2020, 1, 1);
const QDate kLastDay(2100, 1, 1);
// Item data role for the second line of a row. The first line uses the item's ordinary text.
constexpr int kLineRole = Qt::UserRole + 1;

// A student row of the list: the check box, the name in bold and the roll and admission line.
// The box is drawn in the theme's colours (the style's own box is hard to see on the dark
// card); a click anywhere on an enabled row ticks or unticks it, as on every pick list.
class StudentRowDelegate : public PickListDelegate
{
public:
    using PickListDelegate::PickListDelegate;

    // The style draws only the row's background; the box and both text lines are painted here on
    // top of it.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QWidget *widget = opt.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        // Both rectangles are asked for while the option still has its text and check indicator,
        // since the style lays the row out from these. They are cleared further down.
        const QRect box = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, widget);
        const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget).adjusted(4, 0, -4, 0);
        const QString title = opt.text;
        const bool ticked = opt.checkState == Qt::Checked;
        const bool enabled = opt.state & QStyle::State_Enabled;
        // Without clearing these two, the style would draw its own title and box beneath the ones
        // painted below.
        opt.text.clear();
        opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const int side = 18;
        // The half pixels centre the outline: with the box centre at x = 20, the square runs from
        // 20 - 9 + 0.5 = 11.5 to 28.5, which is 17 wide.
        const QRectF square(box.center().x() - side / 2.0 + 0.5, box.center().y() - side / 2.0 + 0.5, side - 1, side - 1);
        const QColor brand = Palette::brand.pick();
        // Only the box is dimmed on a disabled row. The opacity goes back to 1 before the text,
        // which shows the disabled state by its colour.
        painter->setOpacity(enabled ? 1.0 : 0.4);
        painter->setPen(QPen(ticked ? brand : Palette::secondaryText.pick(), 1.5));
        painter->setBrush(ticked ? brand : Qt::transparent);
        painter->drawRoundedRect(square, 4, 4);
        // The aligned rectangle of the 17 pixel square is 18 wide; 2 off each side leaves 14, the
        // size asked of the icon. Passing the device's pixel ratio keeps the tick sharp on dense
        // screens.
        if (ticked)
            painter->drawPixmap(square.toAlignedRect().adjusted(2, 2, -2, -2),
                                icons::pixmapByName(QStringLiteral("check"), Palette::onFill.pick(), side - 4,
                                                    painter->device()->devicePixelRatioF()));
        painter->setOpacity(1.0);

        const QFont titleFont = Type::bodyEmphasis.font();
        const QFont lineFont = Type::footnote.font();
        const QFontMetrics titleMetrics(titleFont);
        const QFontMetrics lineMetrics(lineFont);
        // The two lines and the 2 pixels between them are centred as one block: with heights of 20
        // and 16 the block is 38 high and starts 19 above the centre.
        const int top = text.center().y() - (titleMetrics.height() + lineMetrics.height() + 2) / 2;
        painter->setFont(titleFont);
        painter->setPen(enabled ? Palette::primaryText.pick() : Palette::secondaryText.pick());
        painter->drawText(QRect(text.left(), top, text.width(), titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          titleMetrics.elidedText(title, Qt::ElideRight, text.width()));
        painter->setFont(lineFont);
        painter->setPen(Palette::secondaryText.pick());
        painter->drawText(QRect(text.left(), top + titleMetrics.height() + 2, text.width(), lineMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          lineMetrics.elidedText(index.data(kLineRole).toString(), Qt::ElideRight, text.width()));
        painter->restore();
    }

    // Depends on the two fonts only, never on the row, as the list's uniform item sizes require.
    // Font heights of 20 and 16 give 20 + 16 + 18 = 54, which leaves 16 pixels besides the gap
    // between the lines.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        const int height = QFontMetrics(Type::bodyEmphasis.font()).height() + QFontMetrics(Type::footnote.font()).height() + 18;
        return spanningRow(height);
    }
};

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    setTextStyle(label, Type::caption);
    setStyleProperty(label, "secondary", true);
    return label;
}

} // namespace

// The service, the group and the callback are taken by value because the coroutine lives until the
// dialog has closed. auth is a reference and has to outlive it.
QCoro::Task<> ClassEventFeeDialog::open(AuthProvider &auth, std::shared_ptr<SchoolApiService> api, Json group, QWidget *owner,
                                        std::function<void()> onApplied)
{
    const QString token = auth.accessToken().value_or(QString());
    const std::optional<qint64> classId = fees::eventFeeClassId(group);
    if (token.isEmpty() || !classId) {
        AppFeedback::showMessage(QStringLiteral("Class id missing. Refresh and try again."), MessageKind::refusal);
        co_return;
    }
    // Checked before the dialog is created, so leaving here has nothing to delete.
    Navigator *navigator = Navigator::instance();
    if (!navigator || !navigator->overlay())
        co_return;
    auto *dialog = new ClassEventFeeDialog(auth, std::move(api), std::move(group), *classId, owner, std::move(onApplied));
    const ModalHandle handle = navigator->overlay()->openDialog(
        dialog, ModalOptions{.dismissible = true, .objectName = QStringLiteral("eventFeeScrim"), .maxWidth = kMaxWidth});
    // Cancel and submit() both work through this handle, so it is stored before control goes back
    // to the event loop and the user can press anything.
    dialog->m_handle = handle;
    dialog->m_name->setFocus();
    // The dialog pointer is not used after this wait, since the dialog may have been deleted by
    // then.
    co_await handle.result();
}

// The initialisers depend on each other: m_students is read from m_group, and m_selected from
// m_students. Members are initialised in the order of their declaration, so that order in the
// class has to stay.
ClassEventFeeDialog::ClassEventFeeDialog(AuthProvider &auth, std::shared_ptr<SchoolApiService> api, Json group, qint64 classId,
                                         QWidget *owner, std::function<void()> onApplied)
    : m_auth(&auth), m_api(std::move(api)), m_group(std::move(group)), m_classId(classId), m_owner(owner),
      m_onApplied(std::move(onApplied)), m_students(fees::eventFeeStudents(m_group)), m_selected(fees::selectableIds(m_students)),
      m_due(QDateTime::currentDateTime().addSecs(kDueAfterSeconds).date())
{
    setObjectName(QStringLiteral("eventFeeDialog"));
    const bool dark = ThemeProvider::isDark();
    const FormDialogFrame frame = FormDialogFrame::build(this, fees::eventFeeTitle(m_group), QStringLiteral("eventFee"),
                                                         QStringLiteral("Apply to Class"), QStringLiteral("eventFeeApply"), 150);
    QWidget *body = frame.body;
    QVBoxLayout *column = frame.column;
    m_name = new QLineEdit(QStringLiteral("Event Fee"), body);
    m_name->setObjectName(QStringLiteral("eventFeeName"));
    column->addWidget(caption(QStringLiteral("Event name"), body));
    column->addWidget(m_name);
    column->addSpacing(6);
    m_amount = new QLineEdit(body);
    m_amount->setObjectName(QStringLiteral("eventFeeAmount"));
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    column->addWidget(caption(QStringLiteral("Amount"), body));
    column->addWidget(m_amount);
    column->addSpacing(6);
    column->addWidget(caption(QStringLiteral("Due date"), body));
    m_dueButton = new QPushButton(body);
    m_dueButton->setObjectName(QStringLiteral("eventFeeDueDate"));
    setStyleProperty(m_dueButton, "fieldRow", true);
    m_dueButton->setLayoutDirection(Qt::RightToLeft); // the calendar icon at the end
    m_dueButton->setIcon(icons::pixmapByName(QStringLiteral("calendar"), Palette::secondaryText.pick(dark), 18));
    m_dueButton->setMinimumHeight(m_name->sizeHint().height());
    connect(m_dueButton, &QPushButton::clicked, this, [this] {
        if (!isSaving())
            launch(pickDueDate(), QStringLiteral("event fee due date"));
    });
    column->addWidget(m_dueButton);

    // A class without students gets neither the list nor the two buttons, and those pointers stay
    // null. showSelection() tests m_list for this reason.
    if (!m_students.empty()) {
        column->addSpacing(8);
        auto *choices = new QHBoxLayout;
        m_selectAll = new QPushButton(QStringLiteral("Select All"), body);
        m_selectAll->setObjectName(QStringLiteral("eventFeeSelectAll"));
        setStyleProperty(m_selectAll, "variant", QStringLiteral("text"));
        m_unselectAll = new QPushButton(QStringLiteral("Unselect All"), body);
        m_unselectAll->setObjectName(QStringLiteral("eventFeeUnselectAll"));
        setStyleProperty(m_unselectAll, "variant", QStringLiteral("text"));
        connect(m_selectAll, &QPushButton::clicked, this, [this] { selectAll(); });
        connect(m_unselectAll, &QPushButton::clicked, this, [this] { unselectAll(); });
        choices->addWidget(m_selectAll);
        choices->addWidget(m_unselectAll);
        choices->addStretch(1);
        column->addLayout(choices);

        m_list = new QListWidget(body);
        m_list->setObjectName(QStringLiteral("eventFeeStudents"));
        m_list->setItemDelegate(new StudentRowDelegate(m_list));
        m_list->setSelectionMode(QAbstractItemView::NoSelection);
        m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        m_list->setUniformItemSizes(true);
        m_list->setStyleSheet(QStringLiteral("QListWidget#eventFeeStudents { border: %1; border-radius: %2px; }")
                                  .arg(cssBorder(Palette::outline.pick(dark)))
                                  .arg(Corner::field));
        for (const fees::EventFeeStudent &student : m_students) {
            auto *item = new QListWidgetItem(fees::studentTileTitle(student.row), m_list);
            item->setData(kLineRole, fees::eventFeeStudentLine(student.row));
            // A student without an id cannot be sent, so the row is left disabled. Setting the
            // flags also drops the default ones, selection among them.
            item->setFlags(student.id ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::ItemIsUserCheckable);
        }
        // The height is measured from the first row, so the items must exist by now. With rows of
        // 54 and a frame of 1, three students need 3 * 54 + 2 + 4 = 168; six would need 330 and
        // are held to 260.
        const int rowHeight = m_list->sizeHintForRow(0);
        m_list->setFixedHeight(std::min(kListHeight, rowHeight * int(m_students.size()) + 2 * m_list->frameWidth() + 4));
        // itemChanged also fires when code sets a check state. m_showing tells those changes from
        // the user's clicks.
        connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
            if (!m_showing)
                setTicked(m_list->row(item), item->checkState() == Qt::Checked);
        });
        column->addWidget(m_list);
    }
    frame.fitBody(560);
    m_cancel = frame.cancel;
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (!isSaving())
            m_handle.close();
    });
    m_apply = frame.save;
    connect(m_apply, &QPushButton::clicked, this, [this] { launch(submit(), QStringLiteral("class event fee")); });
    // Created after the widgets, because lock() is given their pointers. The apply button is
    // registered separately as the routine's button.
    m_saving = new SaveRoutine(this);
    m_saving->lock({m_name, m_amount, m_dueButton, m_cancel, m_selectAll, m_unselectAll, m_list});
    m_saving->setButton(m_apply);
    m_saving->setFailureText(
        [](std::exception_ptr error) { return QStringLiteral("Unable to apply event fee: ") + describeException(error); });
    // Writes the first due date and the ticks. Until a check state is set, an item has no check
    // box at all.
    showSelection();
}

bool ClassEventFeeDialog::isSaving() const
{
    // m_saving is null while the constructor is still building the widgets; that counts as not
    // saving.
    return m_saving && m_saving->isRunning();
}

QSize ClassEventFeeDialog::sizeHint() const
{
    // The width is fixed, and only the height follows the content.
    return {kMaxWidth, QWidget::sizeHint().height()};
}

void ClassEventFeeDialog::showSelection()
{
    m_dueButton->setText(m_due.toString(QStringLiteral("yyyy-MM-dd")));
    if (!m_list)
        return;
    // While this is set, the itemChanged handler ignores the check states written below. Otherwise
    // each one would call setTicked(), which calls this method again.
    m_showing = true;
    for (int row = 0; row < m_list->count(); ++row) {
        // Row n of the list is student n of m_students, so the two must keep the same order and
        // length.
        const std::optional<qint64> id = m_students[size_t(row)].id;
        m_list->item(row)->setCheckState(id && m_selected.contains(*id) ? Qt::Checked : Qt::Unchecked);
    }
    m_showing = false;
}

void ClassEventFeeDialog::setTicked(int row, bool ticked)
{
    // The row can come from any caller, so it is checked before it is used as an index.
    if (isSaving() || row < 0 || size_t(row) >= m_students.size())
        return;
    const std::optional<qint64> id = m_students[size_t(row)].id;
    if (id) {
        // Removing first keeps an id from appearing twice. With 5, 7, 9 selected, unticking and
        // ticking 7 gives 5, 9, 7, and the request sends them in that order.
        m_selected.removeAll(*id);
        if (ticked)
            m_selected << *id; // a tick puts the student at the end
    }
    // All boxes are written again from m_selected. A row without an id goes back to unticked, and
    // rows that share an id change together.
    showSelection();
}

void ClassEventFeeDialog::selectAll()
{
    if (isSaving())
        return;
    // Replaces the whole selection, so the order of earlier single ticks is lost.
    m_selected = fees::selectableIds(m_students);
    showSelection();
}

void ClassEventFeeDialog::unselectAll()
{
    if (isSaving())
        return;
    // submit() refuses an empty selection, so at least one student has to be ticked again before
    // applying.
    m_selected.clear();
    showSelection();
}

QCoro::Task<> ClassEventFeeDialog::pickDueDate()
{
    // The dialog may be deleted while the picker is open, so it is watched from outside the
    // object.
    QPointer<ClassEventFeeDialog> self(this);
    const std::optional<QDate> picked = co_await Dialogs::pickDate(QStringLiteral("Due date"), m_due, kFirstDay, kLastDay);
    // A cancelled picker leaves the date alone. isSaving() is asked again because a submit may
    // have started during the wait, and its date is already fixed.
    if (!self || !picked || isSaving())
        co_return;
    m_due = *picked;
    showSelection();
}

QCoro::Task<> ClassEventFeeDialog::submit()
{
    if (isSaving())
        co_return;
    // An unreadable amount gives no value. Zero and negative numbers do parse, so they are refused
    // by the separate test on value.
    const std::optional<fees::FeeAmount> amount = fees::parseFeeAmount(m_amount->text());
    const QString name = m_name->text().trimmed();
    if (name.isEmpty() || !amount || amount->value <= 0 || m_selected.isEmpty()) {
        AppFeedback::showMessage(QStringLiteral("Enter details and select students"), MessageKind::refusal);
        // Only the first failing entry is marked, in the order of the form: name, then amount,
        // then students.
        if (name.isEmpty())
            showRefusedField(m_name);
        else if (!amount || amount->value <= 0)
            showRefusedField(m_amount);
        else
            showRefusedField(m_list);
        // A refusal counts as an ended submit too, so a listener hears of it although no request
        // was sent.
        emit submitFinished();
        co_return;
    }
    // Everything needed after the wait is copied into locals here, because the dialog and its
    // members may be gone when the reply comes.
    auto alive = guard(this);
    const ModalHandle handle = m_handle;
    QPointer<QWidget> owner = m_owner;
    const std::function<void()> onApplied = m_onApplied;
    const std::shared_ptr<SchoolApiService> api = m_api;
    Json ids = Json::array();
    for (qint64 id : std::as_const(m_selected))
        ids.push_back(id);
    const QString token = m_auth->accessToken().value_or(QString());
    const Json sum = amount->toJson();
    const qint64 classId = m_classId;
    const QString due = m_due.toString(QStringLiteral("yyyy-MM-dd"));
    // Captures values only, so the request does not depend on the dialog or on later edits to its
    // fields.
    const auto work = [api, token, sum, classId, due, name, ids] { return api->createClassEventFee(token, sum, classId, due, name, ids); };
    const std::optional<Json> reply = co_await m_saving->runFor(work);
    // If the dialog was deleted or closed during the request, nothing more happens: no signal, no
    // reload and no message.
    if (!alive || !handle.isOpen())
        co_return;
    // Emitted before the handle is closed, while the dialog still exists. A failed request also
    // gets here; it has no reply and leaves the dialog open.
    emit submitFinished();
    if (!reply)
        co_return;
    handle.close(true);
    if (!owner)
        co_return; // the fee view has gone: nothing to reload or tell
    // The reload is started before the message, and both use the local copies, since the dialog
    // has been closed by now.
    if (onApplied)
        onApplied();
    AppFeedback::showMessage(fees::eventFeeAppliedText(*reply), MessageKind::success);
}

} // namespace qb
