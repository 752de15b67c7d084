/*
 * Builds a form from field definitions and takes it from typing through the checks to the submit
 * action. addField() makes the control for a definition and enters it with the checks, the tab
 * order and the save routine; after that valueOf() and setFieldValue() translate between Json and
 * the different controls. submit() checks, takes the body once, announces it and runs the action.
 * Pickers and saving are coroutines that may outlast the form, so each tests after its wait
 * whether it still stands. m_picking holds back a second picker, and isBusy() drops a choice that
 * arrives during a save.
 */
#include "widgets/form_builder.h"

#include "context/auth_provider.h"
#include "core/app_log.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/dialogs.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "widgets/choice_sheet.h"
#include "widgets/elided_label.h"
#include "widgets/field_checks.h"
#include "widgets/form_fields.h"
#include "widgets/save_routine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qb {

namespace {

constexpr int kRowHeight = 48;
constexpr int kRowIcon = 18;
constexpr int kWidgetGap = 12; // under a control of the screen's own
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kTimeFormat = QStringLiteral("HH:mm");

// school_name → schoolName
QString camelCase(const std::string &key)
{
    // Empty parts are skipped, so "_school__name" also gives schoolName; an empty key gives an
    // empty name.
    const QStringList words = qs(key).split(QLatin1Char('_'), Qt::SkipEmptyParts);
    QString name = words.value(0);
    for (int i = 1; i < words.size(); ++i)
        name += words.at(i).left(1).toUpper() + words.at(i).mid(1);
    return name;
}

// An empty name means no icon, for which updateFileRow() hides the icon's label.
QString defaultIcon(FieldKind kind)
{
    switch (kind) {
    case FieldKind::email: return QStringLiteral("mail");
    case FieldKind::phone: return QStringLiteral("phone");
    case FieldKind::password: return QStringLiteral("lock");
    case FieldKind::date: return QStringLiteral("calendar");
    case FieldKind::time: return QStringLiteral("clock");
    case FieldKind::image: return QStringLiteral("image");
    case FieldKind::file: return QStringLiteral("paperclip");
    default: return {};
    }
}

// Opens a gap of a column to its height, or closes it.
void setGapHeight(QSpacerItem *gap, int height)
{
    // A spacer is no widget and cannot be hidden, so it is resized instead. The new size counts
    // only once the layout around it is invalidated, which both setShown() methods do afterwards.
    gap->changeSize(0, height, QSizePolicy::Minimum, QSizePolicy::Fixed);
    gap->invalidate();
}

} // namespace

// A field as it was built. Of line, plain, combo, toggle and row just the one fitting the kind is
// set, and input points to the same widget; the others stay null, which the methods use to tell
// the kinds apart. Lambdas, checks and running pickers keep pointers to it, so it must stay at its
// address as long as the form lives: m_fields holds pointers and the destructor frees them.
struct FormBuilder::Field
{
    FieldDef def;
    QString base;                     // lower camel case of the key
    QWidget *input = nullptr;         // what takes the focus
    QLineEdit *line = nullptr;
    QPlainTextEdit *plain = nullptr;
    QComboBox *combo = nullptr;
    QCheckBox *toggle = nullptr;
    QPushButton *row = nullptr;       // picker and file rows
    ElidedLabel *rowText = nullptr;
    QLabel *rowIcon = nullptr;
    QToolButton *clear = nullptr;
    QLabel *caption = nullptr;
    QLabel *message = nullptr;
    QList<QPair<QSpacerItem *, int>> gaps; // the room around the field and its height when shown
    bool hidden = false;
    // An index into def.options, -1 for no choice; a drop-down keeps its index in the combo box
    // instead.
    int choice = -1;                  // searchable picker
    std::optional<FormFile> picked;   // file and image
};

FormBuilder::FormBuilder(const QString &buttonLabel, const QString &buttonObjectName, QWidget *parent)
    : QWidget(parent), m_columns(new QHBoxLayout), m_footer(new FormFooter(buttonLabel, FormFooter::ErrorStyle::box, 12, this)),
      m_saving(new SaveRoutine(this)), m_checks(new FieldChecks(this))
{
    setObjectName(QStringLiteral("formBuilder"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_columns->setSpacing(28);
    layout->addLayout(m_columns);
    layout->addWidget(m_footer);
    m_footer->button()->setObjectName(buttonObjectName);
    connect(m_footer->button(), &QPushButton::clicked, this, &FormBuilder::submit);
    // A message goes as soon as its field is valid again (pickers and files tell of their change here).
    connect(this, &FormBuilder::valueChanged, m_checks, &FieldChecks::recheck);
    // The form's own save routine: the fields are locked as they are declared, the failure
    // shows in the footer.
    m_saving->setFooter(m_footer);
    m_saving->showFailureIn(SaveRoutine::Failure::footer);
}

// The first column is made on demand, so a form that never calls nextColumn() has one column over
// the full width. Columns share the width through their equal stretch of 1.
QVBoxLayout *FormBuilder::column()
{
    if (m_columnLayouts.isEmpty()) {
        auto *first = new QVBoxLayout;
        first->setSpacing(0);
        m_columns->addLayout(first, 1);
        m_columnLayouts << first;
    }
    return m_columnLayouts.last();
}

void FormBuilder::nextColumn()
{
    // An open row belongs to the column being left; still open, it would take the next fields in
    // there.
    endRow();
    // The stretch takes up the spare height, so the fields of a shorter column stay at the top.
    column()->addStretch(1);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    m_columns->addWidget(divider);
    auto *next = new QVBoxLayout;
    next->setSpacing(0);
    m_columns->addLayout(next, 1);
    m_columnLayouts << next;
}

void FormBuilder::beginRow()
{
    endRow();
    m_row = new QHBoxLayout;
    m_row->setSpacing(12);
    column()->addLayout(m_row);
}

void FormBuilder::endRow()
{
    // Just the pointer is dropped: the row's layout and its fields stay in the column, and the
    // next field goes below them.
    m_row = nullptr;
}

// Answers where the next field goes: the column itself, or in an open row a new cell with an equal
// share of its width. Each call in a row adds a cell, so it is called once for a field and the
// result kept.
QVBoxLayout *FormBuilder::cell()
{
    if (!m_row)
        return column();
    auto *cell = new QVBoxLayout;
    cell->setSpacing(0);
    m_row->addLayout(cell, 1);
    return cell;
}

void FormBuilder::setColumnSpacing(int pixels)
{
    // The footer's own top margin: the fields may sit in a scroll area of their sheet by now
    // (core/sheet_fit.h), the footer stays under them either way.
    QMargins margins = m_footer->layout()->contentsMargins();
    margins.setTop(pixels);
    m_footer->layout()->setContentsMargins(margins);
}

FormBuilder::~FormBuilder()
{
    // The controls are children of the form and go with it; the Field structs have no parent and
    // are freed here.
    qDeleteAll(m_fields);
}

void FormBuilder::addHeading(const QString &title, const QString &subtitle)
{
    qb::addHeading(column(), this, title, subtitle, Type::title, 14);
}

void FormBuilder::addFields(const QList<FieldDef> &defs)
{
    for (const FieldDef &def : defs)
        addField(def);
}

void FormBuilder::addWidget(QWidget *widget)
{
    QVBoxLayout *layout = cell();
    layout->addWidget(widget);
    layout->addSpacing(kWidgetGap);
    // The spacing just added is the layout's last item. It is kept because hiding the widget would
    // leave the gap standing; setShown() closes it too.
    m_added.append({widget, layout->itemAt(layout->count() - 1)->spacerItem()});
}

QLabel *FormBuilder::addWidget(QWidget *widget, QWidget *input, FieldChecks::Check check)
{
    QVBoxLayout *layout = cell();
    layout->addWidget(widget);
    auto *message = makeFieldMessage(this, input->objectName() + QStringLiteral("Error"));
    layout->addSpacing(4);
    layout->addWidget(message);
    layout->addSpacing(kWidgetGap);
    m_added.append({widget, layout->itemAt(layout->count() - 1)->spacerItem()});
    // The focus and the border go to input, which may lie inside widget, while setShown() knows
    // the pair by widget. There is no caption to bring into view, hence the null.
    m_checks->add(input, message, std::move(check), nullptr);
    return message;
}

void FormBuilder::setShown(QWidget *added, bool shown)
{
    // Looked up by the widget that addWidget() was given; one that was not added that way changes
    // nothing.
    for (const Added &entry : std::as_const(m_added)) {
        if (entry.widget != added)
            continue;
        added->setVisible(shown);
        setGapHeight(entry.gap, shown ? kWidgetGap : 0);
        layout()->invalidate();
        return;
    }
}

// Hides or shows a field with its caption and the gaps around it. Hiding takes nothing out of the
// form: the field keeps its value, and values() and body() still contain it.
void FormBuilder::setShown(const std::string &key, bool shown)
{
    Field *field = find(key);
    if (!field || field->hidden == !shown)
        return;
    field->hidden = !shown;
    if (field->caption)
        field->caption->setVisible(shown);
    field->input->setVisible(shown);
    // The message goes at once instead of at the next check; showing the field again does not
    // bring it back.
    if (!shown)
        m_checks->setMessage(field->input, {});
    for (const auto &[gap, height] : std::as_const(field->gaps))
        setGapHeight(gap, shown ? height : 0);
    layout()->invalidate();
}

// Makes the control for the definition's kind, then places it with caption and message, and last
// enters it with the checks, the tab order and the save routine. The later steps use input, so
// each case of the switch has to set it.
QWidget *FormBuilder::addField(const FieldDef &def)
{
    auto *field = new Field;
    field->def = def;
    field->base = camelCase(def.key);
    m_fields << field;
    // The key school_name gives schoolNameField, an image under logo gives logoPicker; a name in
    // the definition goes before both.
    const QString name = !def.objectName.isEmpty()
                             ? def.objectName
                             : field->base + (def.kind == FieldKind::file || def.kind == FieldKind::image ? QStringLiteral("Picker")
                                                                                                            : QStringLiteral("Field"));
    const QString icon = def.icon.isEmpty() ? defaultIcon(def.kind) : def.icon;
    const QString key = qs(def.key);
    // The key is copied into the lambda, which lives as long as the control, while def belongs to
    // the caller.
    const auto changed = [this, key] { emit valueChanged(key); };

    switch (def.kind) {
    case FieldKind::text:
    case FieldKind::number:
    case FieldKind::email:
    case FieldKind::phone:
    case FieldKind::password:
    case FieldKind::date:
    case FieldKind::time: {
        QLineEdit *line = makeInputField(this, name, def.hint, icon, true);
        field->line = line;
        field->input = line;
        if (def.maxLength > 0)
            line->setMaxLength(def.maxLength);
        if (def.kind == FieldKind::email) {
            line->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
        } else if (def.kind == FieldKind::phone) {
            // Digits only, refused as they are typed.
            const int most = def.maxLength > 0 ? def.maxLength : 15;
            line->setMaxLength(most);
            // A maxLength of 10 makes this [0-9]{0,10}; the lower bound 0 lets the field be
            // emptied again.
            line->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(most)), line));
            line->setInputMethodHints(Qt::ImhDigitsOnly);
        } else if (def.kind == FieldKind::number) {
            // Unfinished numbers have to pass while they are typed: "-", "3." and an empty text
            // all match, so a text in this field need not be a number yet.
            line->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*([.][0-9]*)?")), line));
            line->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        } else if (def.kind == FieldKind::password) {
            auto *toggle = new SecretToggle(line);
            connect(toggle, &SecretToggle::pressed, toggle, [toggle] { toggle->setShown(!toggle->isShown()); });
        } else if (def.kind == FieldKind::date || def.kind == FieldKind::time) {
            // Read-only: the value comes from the picker, opened by a click or the button at the end.
            line->setReadOnly(true);
            line->setCursor(Qt::PointingHandCursor);
            // The filter sees clicks and keys before the line does; see eventFilter().
            line->installEventFilter(this);
            QAction *open = line->addAction(QIcon(icons::pixmapByName(def.kind == FieldKind::date ? QStringLiteral("calendar")
                                                                                                   : QStringLiteral("clock"),
                                                                      Palette::secondaryText.pick(), kRowIcon)),
                                            QLineEdit::TrailingPosition);
            open->setToolTip(def.kind == FieldKind::date ? QStringLiteral("Choose a date") : QStringLiteral("Choose a time"));
            connect(open, &QAction::triggered, this, [this, field] {
                if (!isBusy())
                    launch(field->def.kind == FieldKind::date ? pickDate(field) : pickTime(field), QStringLiteral("form picker"));
            });
        }
        connect(line, &QLineEdit::textChanged, this, changed);
        break;
    }
    case FieldKind::multiLine: {
        auto *plain = new QPlainTextEdit(this);
        plain->setObjectName(name);
        plain->setPlaceholderText(def.hint);
        plain->setAccessibleName(def.label);
        // Tab moves on to the next field instead of typing a tab into the text.
        plain->setTabChangesFocus(true);
        plain->setProperty("fieldFill", true);
        // A count of 0 or less is taken as one line. With a line spacing of 20, three lines give
        // 20 * 3 + 28 = 88 px.
        const int lines = std::max(1, def.lines);
        plain->setFixedHeight(plain->fontMetrics().lineSpacing() * lines + 28);
        field->plain = plain;
        field->input = plain;
        connect(plain, &QPlainTextEdit::textChanged, this, changed);
        break;
    }
    case FieldKind::dropDown: {
        auto *combo = new QComboBox(this);
        combo->setObjectName(name);
        combo->setAccessibleName(def.label);
        combo->setPlaceholderText(def.hint);
        combo->setFixedHeight(kRowHeight);
        for (const FieldOption &option : def.options)
            combo->addItem(option.label);
        // Index -1 is the state without a choice, which shows the hint and for which valueOf()
        // answers null. It is set before the signal is connected, so filling the list announces no
        // change.
        combo->setCurrentIndex(-1);
        field->combo = combo;
        field->input = combo;
        connect(combo, &QComboBox::currentIndexChanged, this, changed);
        break;
    }
    case FieldKind::toggle: {
        auto *toggle = new QCheckBox(def.hint, this);
        toggle->setObjectName(name);
        toggle->setProperty("switch", true);
        toggle->setAccessibleName(def.label);
        toggle->setCursor(Qt::PointingHandCursor);
        field->toggle = toggle;
        field->input = toggle;
        connect(toggle, &QCheckBox::toggled, this, changed);
        break;
    }
    case FieldKind::searchablePicker:
    case FieldKind::file:
    case FieldKind::image: {
        // A row in the field ground: an icon, the choice (or the hint) on one line, and for
        // files a button that clears the choice.
        auto *row = new QPushButton(this);
        row->setObjectName(name);
        row->setProperty("fieldRow", true);
        row->setFixedHeight(kRowHeight);
        row->setCursor(Qt::PointingHandCursor);
        row->setAccessibleName(def.label);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(12, 0, 8, 0);
        rowLayout->setSpacing(10);
        field->rowIcon = new QLabel(row);
        field->rowIcon->setObjectName(field->base + QStringLiteral("Icon"));
        // The label lets the mouse through, so that a click on it reaches the button it lies on;
        // the same holds for the text beside it.
        field->rowIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
        rowLayout->addWidget(field->rowIcon);
        field->rowText = new ElidedLabel(QString(), row);
        field->rowText->setObjectName(field->base + QStringLiteral("Text"));
        field->rowText->setAttribute(Qt::WA_TransparentForMouseEvents);
        field->rowText->setMaxLines(1);
        field->rowText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        rowLayout->addWidget(field->rowText, 1);
        field->clear = new QToolButton(row);
        field->clear->setObjectName(field->base + QStringLiteral("ClearButton"));
        field->clear->setCursor(Qt::PointingHandCursor);
        field->clear->setAutoRaise(true);
        field->clear->setProperty("plain", true);
        if (def.kind == FieldKind::searchablePicker) {
            // The search glyph at the end says what a click does; it is not a button of its own.
            field->clear->setAttribute(Qt::WA_TransparentForMouseEvents);
            field->clear->setFocusPolicy(Qt::NoFocus);
        } else {
            field->clear->setToolTip(def.kind == FieldKind::image ? QStringLiteral("Remove image") : QStringLiteral("Remove file"));
            connect(field->clear, &QToolButton::clicked, this, [this, field, changed] {
                // The file goes first and the row is redrawn before the change is announced, so a
                // listener already finds the field empty.
                field->picked.reset();
                updateFileRow(*field);
                changed();
            });
        }
        rowLayout->addWidget(field->clear);
        field->row = row;
        field->input = row;
        connect(row, &QPushButton::clicked, this, [this, field] {
            // The row stays clickable behind an open picker, so a second click is dropped here.
            if (isBusy() || m_picking)
                return;
            launch(field->def.kind == FieldKind::searchablePicker ? pickChoice(field) : pickFile(field),
                   QStringLiteral("form picker"));
        });
        break;
    }
    }
    if (!field->input->accessibleName().isEmpty() && field->input->accessibleName() != def.hint)
        field->input->setAccessibleName(def.label);

    QVBoxLayout *layout = cell();
    // In a column the items before this one belong to earlier fields; in a row's cell the count
    // starts at 0.
    const int firstItem = layout->count();
    // A switch without a label has its text in the hint beside it, so no caption is made and
    // field->caption stays null.
    if (def.kind == FieldKind::toggle && def.label.isEmpty())
        layout->addWidget(field->input);
    else
        field->caption = addLabelledField(layout, this, def.label, field->input);
    field->message = makeFieldMessage(this, field->input->objectName() + QStringLiteral("Error"));
    layout->addSpacing(4);
    layout->addWidget(field->message);
    layout->addSpacing(8);
    // The check reads the field when it is called, so a label, options or validator set later
    // count as well.
    m_checks->add(field->input, field->message, [this, field] { return check(*field); }, field->caption);
    // Every spacer from firstItem on is collected, those that addLabelledField() may have added
    // included. The heights are stored because a closed gap no longer knows its own.
    for (int i = firstItem; i < layout->count(); ++i)
        if (QSpacerItem *gap = layout->itemAt(i)->spacerItem())
            field->gaps.append({gap, gap->sizeHint().height()});

    // The signals are connected and the check is registered by now, so a default that changes a
    // text, a drop-down or a switch already emits valueChanged while the form is being built.
    setFieldValue(*field, def.defaultValue);
    chainTabOrder(field->input);
    m_saving->lock(field->input);
    return field->input;
}

// Puts widget between the field added last and the footer's button: after A and B the order is A,
// B, button. The second call is needed each time, because the button was made in the constructor,
// ahead of every field.
void FormBuilder::chainTabOrder(QWidget *widget)
{
    if (m_lastInTabOrder)
        setTabOrder(m_lastInTabOrder, widget);
    m_lastInTabOrder = widget;
    setTabOrder(widget, m_footer->button());
}

FormBuilder::Field *FormBuilder::find(const std::string &key) const
{
    // Of two fields with the same key the first one answers.
    for (Field *field : m_fields) {
        if (field->def.key == key)
            return field;
    }
    return nullptr;
}

QList<FieldDef> FormBuilder::fields() const
{
    QList<FieldDef> defs;
    for (const Field *field : m_fields)
        defs << field->def;
    // These are the definitions as they stand now, with labels and options that were set later.
    return defs;
}

QWidget *FormBuilder::fieldWidget(const std::string &key) const
{
    const Field *field = find(key);
    return field ? field->input : nullptr;
}

QLabel *FormBuilder::messageLabel(const std::string &key) const
{
    const Field *field = find(key);
    return field ? field->message : nullptr;
}

// ---- values ------------------------------------------------------------------------------------

Json FormBuilder::valueOf(const Field &field, bool forBody) const
{
    // A missing choice or file is null, while an empty text is an empty string; check() takes both
    // as not filled in. forBody affects texts alone, which are then trimmed where the definition
    // asks for it.
    const FieldDef &def = field.def;
    switch (def.kind) {
    case FieldKind::multiLine: {
        const QString text = field.plain->toPlainText();
        return ss(forBody && def.trim ? text.trimmed() : text);
    }
    case FieldKind::dropDown: {
        const int index = field.combo->currentIndex();
        // The combo's entries were added in the order of def.options, so its index fits both. The
        // answer is the option's value, not the label that shows.
        return index >= 0 && index < def.options.size() ? def.options.at(index).value : Json();
    }
    case FieldKind::searchablePicker:
        return field.choice >= 0 && field.choice < def.options.size() ? def.options.at(field.choice).value : Json();
    case FieldKind::toggle:
        return field.toggle->isChecked();
    case FieldKind::file:
    case FieldKind::image:
        return field.picked ? Json(ss(field.picked->path)) : Json();
    default: {
        const QString text = field.line->text();
        // Passwords are sent exactly as typed.
        const bool trim = forBody && def.trim && def.kind != FieldKind::password;
        return ss(trim ? text.trimmed() : text);
    }
    }
}

// The values as they were typed, which is what the validator gets; body() has them trimmed for
// sending. Both give an empty object and not null for a form without fields.
Json FormBuilder::values() const
{
    Json out = Json::object();
    for (const Field *field : m_fields)
        out[field->def.key] = valueOf(*field, false);
    return out;
}

Json FormBuilder::body() const
{
    Json out = Json::object();
    for (const Field *field : m_fields)
        out[field->def.key] = valueOf(*field, true);
    return out;
}

QString FormBuilder::text(const std::string &key) const
{
    const Field *field = find(key);
    if (!field)
        return {};
    if (field->line)
        return field->line->text();
    if (field->plain)
        return field->plain->toPlainText();
    // For the other kinds this is the text of the value, so a drop-down answers with its option's
    // value and not with the label on screen.
    return json::text(valueOf(*field, false));
}

std::optional<FormFile> FormBuilder::file(const std::string &key) const
{
    const Field *field = find(key);
    return field ? field->picked : std::nullopt;
}

void FormBuilder::setValue(const std::string &key, const Json &value)
{
    if (Field *field = find(key))
        setFieldValue(*field, value);
}

void FormBuilder::setLabel(const std::string &key, const QString &label)
{
    Field *field = find(key);
    if (!field)
        return;
    // The definition has to change too: the "is required" message and the titles of the pickers
    // are taken from it.
    field->def.label = label;
    if (field->caption)
        field->caption->setText(label);
    field->input->setAccessibleName(label);
}

QString FormBuilder::label(const std::string &key) const
{
    const Field *field = find(key);
    return field ? field->def.label : QString();
}

void FormBuilder::setValues(const Json &record)
{
    for (Field *field : std::as_const(m_fields)) {
        // A field without a value in the record goes back to its default, so filling in a second
        // record leaves nothing of the first behind.
        const Json *value = json::find(record, field->def.key);
        setFieldValue(*field, json::isNone(value) ? field->def.defaultValue : *value);
    }
}

void FormBuilder::setOptions(const std::string &key, const QList<FieldOption> &options)
{
    Field *field = find(key);
    if (!field || (field->def.kind != FieldKind::dropDown && field->def.kind != FieldKind::searchablePicker))
        return;
    // The value is remembered and not the index, because the chosen option may stand elsewhere in
    // the new list: index 2 before, index 0 now.
    const Json before = valueOf(*field, false);
    field->def.options = options;
    if (field->combo) {
        // Clearing and refilling would announce choices that last only for a moment.
        const QSignalBlocker quiet(field->combo);
        field->combo->clear();
        for (const FieldOption &option : options)
            field->combo->addItem(option.label);
        field->combo->setCurrentIndex(-1);
    }
    {
        // Here it is the form that is silenced: the combo's signal reaches listeners through
        // valueChanged, and whether anything changed is decided once, below.
        const QSignalBlocker quiet(this);
        setFieldValue(*field, before);
    }
    // A value found again stays quiet; one that the new list lacks has become null, and listeners
    // hear of it.
    if (valueOf(*field, false) != before)
        emit valueChanged(qs(key));
}

// Puts a value into the control whatever its kind; null empties a text, a choice or a file. Lines,
// texts, drop-downs and switches announce a real change through their own signals, while pickers
// and file rows set from here stay silent.
void FormBuilder::setFieldValue(Field &field, const Json &value)
{
    const FieldDef &def = field.def;
    const bool none = value.is_null();
    switch (def.kind) {
    case FieldKind::multiLine:
        field.plain->setPlainText(none ? QString() : json::text(value));
        break;
    case FieldKind::dropDown:
    case FieldKind::searchablePicker: {
        int index = -1;
        for (int i = 0; !none && i < def.options.size(); ++i) {
            // The texts are compared as well, so the number 3 finds an option whose value is "3".
            // The first match wins, and null matches nothing, not even an option whose value is
            // null.
            if (def.options.at(i).value == value || json::text(def.options.at(i).value) == json::text(value)) {
                index = i;
                break;
            }
        }
        if (field.combo) {
            field.combo->setCurrentIndex(index);
        } else {
            field.choice = index;
            updateFileRow(field);
        }
        break;
    }
    case FieldKind::toggle:
        field.toggle->setChecked(json::flag(&value));
        break;
    case FieldKind::file:
    case FieldKind::image:
        // A file set from code is given by its path alone and is shown by the last part of it:
        // "/docs/permit.pdf" shows as "permit.pdf".
        if (none || json::text(value).isEmpty())
            field.picked.reset();
        else
            field.picked = FormFile{QFileInfo(json::text(value)).fileName(), json::text(value)};
        updateFileRow(field);
        break;
    default:
        // setText() is not held back by the validator, so a stored value that could not be typed
        // still shows.
        field.line->setText(none ? QString() : json::text(value));
        break;
    }
}

void FormBuilder::updateFileRow(Field &field)
{
    // Other kinds have no row, which lets event() call this for every field.
    if (!field.row)
        return;
    const FieldDef &def = field.def;
    QString shown;
    if (def.kind == FieldKind::searchablePicker) {
        if (field.choice >= 0 && field.choice < def.options.size())
            shown = def.options.at(field.choice).label;
    } else if (field.picked) {
        shown = field.picked->name;
    }
    field.rowText->setText(shown.isEmpty() ? def.hint : shown);
    // The hint is drawn in the weaker colour, so that it is not taken for a choice.
    field.rowText->setColor(shown.isEmpty() ? Palette::secondaryText.pick() : Palette::primaryText.pick());
    const QString icon = def.icon.isEmpty() ? defaultIcon(def.kind) : def.icon;
    field.rowIcon->setPixmap(icon.isEmpty() ? QPixmap() : icons::pixmapByName(icon, Palette::secondaryText.pick(), kRowIcon));
    field.rowIcon->setVisible(!icon.isEmpty());
    if (def.kind == FieldKind::searchablePicker) {
        field.clear->setIcon(icons::pixmapByName(QStringLiteral("search"), Palette::secondaryText.pick(), 16));
    } else {
        field.clear->setIcon(icons::pixmapByName(QStringLiteral("x"), Palette::secondaryText.pick(), 16));
        // The button that removes the file is there only while there is one; the search glyph of a
        // picker always stays.
        field.clear->setVisible(field.picked.has_value());
    }
}

bool FormBuilder::event(QEvent *event)
{
    // The base class goes first, so the new palette is in force when the rows are drawn again.
    const bool handled = QWidget::event(event);
    // The theme's text colours reach the rows' own drawing.
    if (event->type() == QEvent::PaletteChange) {
        for (Field *field : std::as_const(m_fields))
            updateFileRow(*field);
    }
    return handled;
}

bool FormBuilder::eventFilter(QObject *watched, QEvent *event)
{
    // A date or time field opens its picker by a click, and from the keyboard by Space, Enter
    // or F4.
    if (opensFieldPicker(event) && !isBusy()) {
        for (Field *field : std::as_const(m_fields)) {
            if (field->line == watched && (field->def.kind == FieldKind::date || field->def.kind == FieldKind::time)) {
                launch(field->def.kind == FieldKind::date ? pickDate(field) : pickTime(field), QStringLiteral("form picker"));
                // A key press ends here, or the line would handle it as well; a mouse event goes
                // on to the line, which still takes the focus from it.
                return event->type() == QEvent::KeyPress;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- pickers -----------------------------------------------------------------------------------

QCoro::Task<> FormBuilder::pickFile(Field *field)
{
    // The guard is taken before the wait. The file dialog can stay open longer than the form
    // lives, and after that neither field nor any member may be touched.
    auto alive = guard(this);
    m_picking = true;
    PickFilesOptions options;
    options.type = PickFileType::custom;
    options.dialogTitle = field->def.dialogTitle.isEmpty() ? field->def.label : field->def.dialogTitle;
    options.allowedExtensions = field->def.extensions;
    // An image field that names no extensions offers the usual picture types; a file field passes
    // its empty list on.
    if (field->def.kind == FieldKind::image && options.allowedExtensions.isEmpty())
        options.allowedExtensions = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp")};
    options.allowMultiple = false;
    std::optional<QList<PickedFile>> picked;
    // A failure counts as no choice. It is caught so that m_picking is reset below; otherwise the
    // rows would stay dead to clicks.
    try {
        picked = co_await AuthProvider::pickFilesSafe(options);
    } catch (...) {
        qCDebug(qb::appLog).noquote() << "No file was chosen:" << describeException(std::current_exception());
    }
    if (!alive)
        co_return;
    m_picking = false;
    // A cancelled dialog changes nothing.
    if (!picked || picked->isEmpty() || isBusy())
        co_return;
    const PickedFile &file = picked->first();
    // A pick without a name of its own takes the last part of its path.
    field->picked = FormFile{file.name.isEmpty() ? QFileInfo(file.path).fileName() : file.name, file.path};
    updateFileRow(*field);
    emit valueChanged(qs(field->def.key));
}

QCoro::Task<> FormBuilder::pickChoice(Field *field)
{
    auto alive = guard(this);
    // Without a navigator there is nothing to show the sheet on. This comes before m_picking is
    // set, which would otherwise stay true.
    if (!Navigator::instance())
        co_return;
    m_picking = true;
    const FieldDef &def = field->def;

    // The sheet: the label, a search field and the options whose text contains what is typed.
    std::vector<ChoiceOption> options;
    options.reserve(size_t(def.options.size()));
    // Each option carries its index as its value, so the answer of the sheet is the new
    // field->choice.
    for (int i = 0; i < def.options.size(); ++i)
        options.push_back({i, def.options.at(i).label});
    ChoiceSheetSetup setup;
    setup.title = def.label;
    setup.searchHint = QStringLiteral("Search");
    setup.namePrefix = QStringLiteral("picker");
    // An empty QVariant stands for no choice yet, so that no option is marked as the current one.
    const QVariant current = field->choice >= 0 ? QVariant(field->choice) : QVariant();
    const std::optional<QVariant> chosen = co_await qb::pickChoice(std::move(options), current, std::move(setup));
    if (!alive)
        co_return;
    m_picking = false;
    if (!chosen || isBusy())
        co_return;
    field->choice = chosen->toInt();
    updateFileRow(*field);
    emit valueChanged(qs(field->def.key));
}

QCoro::Task<> FormBuilder::pickDate(Field *field)
{
    // The line's click, its keys and the button at its end all lead here without looking at
    // m_picking, so the test is made in this method.
    if (m_picking)
        co_return;
    auto alive = guard(this);
    m_picking = true;
    const QDate today = QDate::currentDate();
    const QString format = field->def.dateFormat.isEmpty() ? kDateFormat : field->def.dateFormat;
    // Read with the same format that writes the pick back. An empty or unreadable text gives an
    // invalid date, and the picker then opens on today.
    const QDate current = QDate::fromString(field->line->text().trimmed(), format);
    std::optional<QDate> picked;
    try {
        // The range is widened to take in a stored date outside it, so the picker opens on the
        // field's own day and confirming never moves it.
        const bool fixed = field->def.firstDay.isValid() && field->def.lastDay.isValid();
        QDate first = fixed ? field->def.firstDay : today.addDays(-field->def.daysBack);
        QDate last = fixed ? field->def.lastDay : today.addDays(field->def.daysAhead);
        if (current.isValid()) {
            // With daysBack 30 and a stored date 40 days ago, first moves back to that day; a date
            // inside the range changes nothing.
            first = std::min(first, current);
            last = std::max(last, current);
        }
        picked = co_await Dialogs::pickDate(field->def.label, current.isValid() ? current : today, first, last);
    } catch (...) {
        qCDebug(qb::appLog).noquote() << "No date was chosen:" << describeException(std::current_exception());
    }
    if (!alive)
        co_return;
    m_picking = false;
    // setText() announces the change through the line's own signal, so there is no emit here as
    // there is in pickFile() and pickChoice().
    if (picked && !isBusy())
        field->line->setText(picked->toString(format));
}

QCoro::Task<> FormBuilder::pickTime(Field *field)
{
    if (m_picking)
        co_return;
    auto alive = guard(this);
    m_picking = true;
    // A time that is missing or cannot be read goes to the dialog as an invalid QTime.
    const QTime current = QTime::fromString(field->line->text().trimmed(), kTimeFormat);
    std::optional<QTime> picked;
    try {
        picked = co_await Dialogs::pickTime(field->def.label, current);
    } catch (...) {
        qCDebug(qb::appLog).noquote() << "No time was chosen:" << describeException(std::current_exception());
    }
    if (!alive)
        co_return;
    m_picking = false;
    if (picked && !isBusy())
        field->line->setText(picked->toString(kTimeFormat));
}

// ---- checks ------------------------------------------------------------------------------------

void FormBuilder::setValidator(Validator validator)
{
    m_validator = std::move(validator);
}

// Gives the message for one field, an empty text when it is fine. The required test comes first
// and its message hides the validator's. The validator gets the values of all fields, so it can
// compare them, and is called anew for each field checked; a key missing from its answer counts as
// valid.
QString FormBuilder::check(const Field &field) const
{
    const FieldDef &def = field.def;
    // A switch has a value either way, so being required means nothing for it.
    if (def.required && def.kind != FieldKind::toggle) {
        const Json value = valueOf(field, true);
        // Trimmed here too, because passwords and fields with trim off come untrimmed: blanks
        // alone count as not filled in. A choice whose value is 0 is neither null nor text and
        // passes.
        if (value.is_null() || (value.is_string() && json::text(value).trimmed().isEmpty()))
            return def.requiredText.isEmpty() ? def.label + QStringLiteral(" is required") : def.requiredText;
    }
    return m_validator ? m_validator(values()).value(qs(def.key)) : QString();
}

bool FormBuilder::validate()
{
    return m_checks->run();
}

void FormBuilder::setFieldError(const std::string &key, const QString &text)
{
    if (Field *field = find(key))
        m_checks->setMessage(field->input, text);
}

QString FormBuilder::fieldError(const std::string &key) const
{
    const Field *field = find(key);
    // isHidden() and not isVisible(), so that a message is also reported while the form itself is
    // not on screen.
    return field && !field->message->isHidden() ? field->message->text() : QString();
}

void FormBuilder::clearFieldErrors()
{
    m_checks->clearMessages();
}

void FormBuilder::setError(const std::optional<QString> &text)
{
    m_footer->setError(text);
}

// ---- submitting --------------------------------------------------------------------------------

void FormBuilder::setSubmitAction(SubmitAction action)
{
    m_action = std::move(action);
}

void FormBuilder::setBusy(bool busy)
{
    m_saving->setLocked(busy);
}

bool FormBuilder::isBusy() const
{
    return m_saving->isRunning();
}

void FormBuilder::submit()
{
    // A second click during a save ends here, so nothing is sent twice.
    if (isBusy())
        return;
    if (!validate())
        return;
    // The body is taken once, so submitRequested, the action and submitted all carry the same
    // values, whatever happens to the fields meanwhile.
    const Json sent = body();
    // This goes out without an action too; a screen may do its saving from the signal alone, and
    // submitted is then not emitted.
    emit submitRequested(sent);
    if (m_action)
        launch(runSubmit(sent), QStringLiteral("form submit"));
}

// The body comes by value, since the coroutine goes on after submit() has returned and its local
// copy is gone.
QCoro::Task<> FormBuilder::runSubmit(Json body)
{
    auto alive = guard(this);
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    // The action is copied: the screen may set another one while this request runs.
    const auto work = [action = m_action, body] { return action(body); };
    const bool sent = co_await m_saving->run(work);
    // submitted follows a successful run only; after a failure the form stays as it is, with the
    // message in the footer.
    if (!alive || !sent)
        co_return;
    emit submitted(body);
}

} // namespace qb
