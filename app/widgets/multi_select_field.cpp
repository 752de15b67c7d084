/*
 * Shows a multiple choice as one line of text and edits it in a bottom sheet, without ever
 * changing the chosen set itself. A tick in the sheet calls the caller's function, the caller
 * answers with setState(), and that redraws both the field and an open sheet. The sheet reads the
 * chosen ids, the loading flag and the callbacks from the field each time, but keeps its own
 * options, query and "all" flag. It holds the field through a guarded pointer, because either of
 * them can go away first.
 */
#include "widgets/multi_select_field.h"

#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "widgets/elided_label.h"
#include "widgets/form_fields.h"
#include "widgets/save_routine.h"
#include "widgets/sheet_parts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

// A picker row: a tick box and its label, as high as a list row of a form.
constexpr int kRowHeight = 44;
constexpr int kRowSpacing = 4;

} // namespace

// ---- The field ---------------------------------------------------------------------------------

MultiSelectField::MultiSelectField(const QString &objectName, const QString &label, const QString &featherIcon,
                                                                   Texts texts, LabelOf labelOf, IdOf idOf,
                                                                   std::function<void(bool)> onAllChanged,
                                                                   std::function<void(qint64)> onToggle, QWidget *parent)
    : QFrame(parent)
    , m_name(objectName)
    , m_pickerName(objectName + QStringLiteral("Picker"))
    , m_label(label)
    , m_texts(std::move(texts))
    , m_labelOf(std::move(labelOf))
    , m_idOf(std::move(idOf))
    , m_onAllChanged(std::move(onAllChanged))
    , m_onToggle(std::move(onToggle))
{
    setObjectName(objectName);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    const bool dark = ThemeProvider::isDark();

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 12, 8);
    row->setSpacing(12);
    auto *icon = new QLabel(this);
    icon->setPixmap(icons::pixmapByName(featherIcon, Palette::secondaryText.pick(dark), 20));
    row->addWidget(icon);

    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    auto *caption = new QLabel(label, this);
    caption->setFont(Type::fieldMessage.font());
    caption->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(caption);
    m_text = new ElidedLabel({}, this);
    m_text->setObjectName(objectName + QStringLiteral("Text"));
    m_text->setMaxLines(2);
    m_text->setFont(Type::lead.font());
    column->addWidget(m_text);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(objectName + QStringLiteral("Progress"));
    // An empty range makes the bar run without a value, as there is no progress to measure.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(3);
    column->addWidget(m_progress);
    row->addLayout(column, 1);

    auto *chevron = new QLabel(this);
    chevron->setPixmap(icons::pixmapByName(QStringLiteral("chevron-down"), Palette::secondaryText.pick(dark), 20));
    row->addWidget(chevron);
    setMinimumHeight(56);
    // Comes last because it writes to the text and the progress bar created above.
    refresh();
}

void MultiSelectField::setState(std::vector<Json> items, bool loading, bool all, QList<qint64> chosen,
                                                bool enabled)
{
    // Every value is replaced before anything is redrawn, so the text, the cursor and an open
    // sheet show one consistent state. An open sheet takes over the new ticks, but not the new
    // options.
    m_items = std::move(items);
    m_loading = loading;
    m_all = all;
    m_chosen = std::move(chosen);
    m_enabled = enabled;
    refresh();
    if (auto *sheet = m_picker.isOpen() ? qobject_cast<MultiSelectPickerSheet *>(m_picker.content()) : nullptr)
        sheet->rebuild();
}

QString MultiSelectField::shownText() const
{
    return m_text->text();
}

void MultiSelectField::refresh()
{
    const bool dark = ThemeProvider::isDark();
    QString text;
    if (m_all) {
        text = m_texts.all;
    } else {
        // Walks the options and not the chosen ids, so the labels follow the options' order: with
        // options 1, 2, 3 labelled A, B, C and 3, 1 chosen, the text is "A, C". A chosen id
        // without an option adds nothing.
        QStringList labels;
        for (const Json &item : m_items) {
            const auto id = m_idOf(item);
            if (id && m_chosen.contains(*id))
                labels.append(m_labelOf(item));
        }
        text = labels.join(QStringLiteral(", "));
    }
    // Goes by the text, not by the chosen set: ids that match no option also give the dimmed
    // placeholder.
    m_dimmed = text.isEmpty();
    m_text->setText(m_dimmed ? m_texts.none : text);
    m_text->setColor(m_dimmed ? Palette::secondaryText.pick(dark) : Palette::primaryText.pick(dark));
    m_text->setVisible(!m_loading);
    m_progress->setVisible(m_loading);
    setCursor(canOpen() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The opacity drawn in paintEvent() depends on canOpen(), which may have changed.
    update();
}

ModalHandle MultiSelectField::openPicker()
{
    // An already open picker also gives an empty handle here; picker() returns the one in use.
    if (!canOpen() || m_picker.isOpen())
        return {};
    Navigator *nav = Navigator::instance();
    if (!nav || !nav->overlay())
        return {};
    // The sheet gets a copy of the options, so a later setState() can replace the field's list
    // while the sheet still goes through its own.
    auto *sheet = new MultiSelectPickerSheet(this, m_items);
    m_picker = nav->overlay()->openSheet(sheet, ModalOptions{.dismissible = true, .objectName = m_pickerName + QStringLiteral("Scrim"), .heights = m_pickerHeights});
    sheet->setHandle(m_picker);
    return m_picker;
}

void MultiSelectField::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        openPicker();
    QFrame::mouseReleaseEvent(event);
}

void MultiSelectField::keyPressEvent(QKeyEvent *event)
{
    // The key is used up even when the picker can't open, so Enter does not travel on to a parent
    // widget.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        openPicker();
        return;
    }
    QFrame::keyPressEvent(event);
}

void MultiSelectField::paintEvent(QPaintEvent *)
{
    const bool dark = ThemeProvider::isDark();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A field whose check failed wears the error colour, as the style sheet draws other fields.
    const bool failed = property("error").toBool();
    // An error outranks the focus in colour, but the width follows the focus alone: a failed field
    // with focus has a 2 px border in the error colour.
    const QColor border = failed ? Palette::error.pick(dark) : hasFocus() ? Palette::brand.pick(dark) : Palette::outline.pick(dark);
    p.setPen(QPen(border, hasFocus() ? 2 : 1));
    p.setBrush(Palette::card.pick(dark));
    // Fades only the box and border drawn here; the child widgets paint themselves at full
    // strength.
    if (!canOpen())
        p.setOpacity(0.7);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
}

// ---- The picker --------------------------------------------------------------------------------

MultiSelectPickerSheet::MultiSelectPickerSheet(MultiSelectField *field, std::vector<Json> items)
    : m_field(field)
    , m_items(std::move(items))
    , m_all(field->m_all)
{
    setObjectName(field->m_pickerName);
    const bool dark = ThemeProvider::isDark();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(10);

    SheetHead head;
    head.heading = field->m_label;
    head.namePrefix = field->m_pickerName;
    head.headingName = field->m_pickerName + QStringLiteral("Title");
    head.style = &Type::dialogTitle;
    head.handleBar = false;
    addSheetHead(column, this, head);

    m_allBox = new QCheckBox(field->m_texts.all, this);
    m_allBox->setObjectName(field->m_pickerName + QStringLiteral("All"));
    m_allBox->setFont(Type::rowTitle.font());
    // Set before the signal is connected, so that opening the picker does not report a change to
    // the caller.
    m_allBox->setChecked(m_all);
    connect(m_allBox, &QCheckBox::toggled, this, [this](bool on) {
        // The flag is updated first because rebuild() reads it to hide or show the search and the
        // rows. The sheet therefore reacts at once, before the caller is told.
        m_all = on;
        rebuild();
        if (m_field && m_field->m_onAllChanged)
            m_field->m_onAllChanged(on);
    });
    column->addWidget(m_allBox);

    m_search = makeInputField(this, field->m_pickerName + QStringLiteral("Search"), field->m_texts.search.isEmpty() ? QStringLiteral("Search ") + field->m_label : field->m_texts.search, QStringLiteral("search"), true);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Rows are compared in lower case too, so " Red " finds "Dark red".
        m_query = text.trimmed().toLower();
        rebuild();
    });
    column->addWidget(m_search);

    // The rows ask for their whole height, so a short list makes a low sheet (a sheet with a
    // height range keeps its height and scrolls the rows in it).
    m_rows = new QWidget;
    m_rows->setObjectName(field->m_pickerName + QStringLiteral("Rows"));
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(kRowSpacing);
    QScrollArea *scroll = makeSheetScroll(m_rows);
    scroll->setObjectName(field->m_pickerName + QStringLiteral("Scroll"));
    column->addWidget(scroll, 1);

    // Decided once, when the sheet is built: an action given to the field later gets its button
    // the next time the picker opens.
    if (field->m_add) {
        m_addButton = new QPushButton(QIcon(icons::pixmapByName(QStringLiteral("plus"), Palette::brand.pick(dark), 18)),
                                      field->m_texts.add.isEmpty() ? QStringLiteral("Add Option") : field->m_texts.add, this);
        m_addButton->setObjectName(field->m_pickerName + QStringLiteral("Add"));
        setStyleProperty(m_addButton, "variant", QStringLiteral("outlined"));
        m_adding = new SaveRoutine(this);
        m_adding->setButton(m_addButton);
        // The action's own dialog holds the keyboard and its request; the picker stays closable.
        m_adding->leaveDismissible();
        connect(m_addButton, &QPushButton::clicked, this, [this] { launch(runAdd(), QStringLiteral("multi-select add")); });
        column->addWidget(m_addButton);
    }
    rebuild();
}

void MultiSelectPickerSheet::rebuild()
{
    if (!m_field)
        return;
    const bool dark = ThemeProvider::isDark();
    // Empties the layout completely, including the stretch at its end, which has no widget. The
    // rows are hidden at once but deleted later, because this often runs inside the toggled signal
    // of one of them, and deleting that box right away would destroy the sender while it is still
    // emitting.
    while (QLayoutItem *item = m_rowsLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    m_search->setVisible(!m_all && m_field->m_searchable);
    // A scroll area puts its widget inside its viewport, so the scroll area is two parents up.
    m_rows->parentWidget()->parentWidget()->setVisible(!m_all); // the scroll area
    if (!m_all) {
        for (const Json &item : m_items) {
            const auto id = m_field->m_idOf(item);
            if (!id)
                continue;
            const QString label = m_field->m_labelOf(item);
            if (!m_query.isEmpty() && !label.toLower().contains(m_query))
                continue;
            auto *box = new QCheckBox(label, m_rows);
            box->setObjectName(m_field->m_pickerName + QStringLiteral("Row") + QString::number(*id));
            // Ticked before the connection below. The other way round, each chosen row would
            // report a toggle while being built and start another rebuild.
            box->setChecked(m_field->m_chosen.contains(*id));
            box->setFont(Type::lead.font());
            box->setMinimumHeight(kRowHeight);
            connect(box, &QCheckBox::toggled, this, [this, id = *id] {
                if (m_field && m_field->m_onToggle)
                    m_field->m_onToggle(id); // the field's new state comes back through setState
                // Puts the ticks back in line with the field's chosen ids, so a toggle the caller
                // did not take over is undone on screen.
                rebuild();
            });
            m_rowsLayout->addWidget(box);
        }
        // Tests the options themselves, not the rows left by the search.
        if (m_items.empty() && !m_field->m_loading) {
            auto *none = new QLabel(QStringLiteral("No items found"), m_rows);
            none->setObjectName(m_field->m_pickerName + QStringLiteral("Empty"));
            none->setAlignment(Qt::AlignCenter);
            none->setForegroundRole(QPalette::PlaceholderText);
            none->setMinimumHeight(60);
            m_rowsLayout->addWidget(none);
        }
    }
    // Takes up the spare height, so a few rows stay together at the top.
    m_rowsLayout->addStretch(1);
    Q_UNUSED(dark);
}

QCoro::Task<> MultiSelectPickerSheet::runAdd()
{
    if (!m_field || !m_field->m_add)
        co_return;
    // Holds its own copy of the action in the coroutine's frame, so it outlives the field or a
    // replaced action while the work is running.
    const auto work = [add = m_field->m_add] { return add(); };
    // Redrawn once the action has finished, however it ended.
    const QPointer<MultiSelectPickerSheet> self(this);
    co_await m_adding->run(work);
    // The sheet can be closed and destroyed during the wait, and then there is nothing left to
    // redraw.
    if (self)
        rebuild();
}

} // namespace qb
