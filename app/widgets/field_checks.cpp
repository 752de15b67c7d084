/*
 * Runs a form's checks and keeps each field's message label and error border in step with the
 * result. A check returns the failure text, empty for a valid field; run() visits the fields in
 * the order added, marks them and reports the first that failed. Later edits reach recheck(),
 * which only takes messages away. When a form is rebuilt, carryMessagesFrom() matches messages by
 * object name and holds the unmatched ones in m_held.
 */
#include "widgets/field_checks.h"

#include "core/app_theme.h"
#include "widgets/scroll_into_view.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace qb {

namespace {

// The message under a field and the field's border, always together.
void markField(QWidget *field, QLabel *message, const QString &text)
{
    if (message) {
        message->setText(text);
        message->setVisible(!text.isEmpty());
    }
    if (field && field->property("error").toBool() != !text.isEmpty())
        setStyleProperty(field, "error", !text.isEmpty());
}

// The label named "<field's name><suffix>" beside field, where a form put its caption or message.
QLabel *besideField(QWidget *field, const QString &suffix)
{
    QWidget *around = field->parentWidget() ? field->parentWidget() : field;
    return around->findChild<QLabel *>(field->objectName() + suffix);
}

} // namespace

FieldChecks::FieldChecks(QObject *parent, Order order, Clearing clearing)
    : QObject(parent), m_order(order), m_clearing(clearing)
{
}

void FieldChecks::add(QWidget *field, QLabel *message, Check check, QWidget *caption)
{
    if (!field)
        return;
    m_entries.append({field, message, std::move(check), caption});
    watch(field);
}

void FieldChecks::add(QWidget *field, Check check)
{
    if (!field)
        return;
    add(field, besideField(field, QStringLiteral("Error")), std::move(check), besideField(field, QStringLiteral("Caption")));
}

void FieldChecks::clearFields()
{
    m_entries.clear();
}

void FieldChecks::carryMessagesFrom(const FieldChecks &earlier)
{
    // Texts still held from an earlier rebuild go in first, so a message on show for the same name
    // replaces them.
    QHash<QString, QString> before = earlier.m_held;
    for (const Entry &entry : earlier.m_entries) {
        if (entry.field && entry.message && !entry.message->isHidden() && !entry.field->objectName().isEmpty())
            before.insert(entry.field->objectName(), entry.message->text());
    }
    for (const Entry &entry : std::as_const(m_entries)) {
        if (!entry.field)
            continue;
        const QString name = entry.field->objectName();
        const auto found = before.constFind(name);
        if (found == before.constEnd())
            continue;
        // Copied before the removal, which invalidates found. The name is used up even if the new
        // field is not shown.
        const QString earlierText = *found;
        before.remove(name);
        if (!shown(entry))
            continue;
        // Under atNextSave the old text stands; otherwise the check runs on the new field, and a
        // value that passes clears it.
        const QString text = m_clearing == Clearing::atNextSave ? earlierText : entry.check ? entry.check() : QString();
        markField(entry.field, entry.message, text);
    }
    m_held = std::move(before);
}

void FieldChecks::watch(QWidget *field)
{
    // Once per field, however often a form adds its fields anew.
    constexpr auto once = Qt::UniqueConnection;
    // Qt::UniqueConnection needs a member function as the slot; it does not work with a lambda.
    if (auto *line = qobject_cast<QLineEdit *>(field))
        connect(line, &QLineEdit::textChanged, this, &FieldChecks::recheck, once);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(field))
        connect(plain, &QPlainTextEdit::textChanged, this, &FieldChecks::recheck, once);
    else if (auto *rich = qobject_cast<QTextEdit *>(field))
        connect(rich, &QTextEdit::textChanged, this, &FieldChecks::recheck, once);
    else if (auto *box = qobject_cast<QComboBox *>(field))
        connect(box, &QComboBox::currentIndexChanged, this, &FieldChecks::recheck, once);
    else if (auto *button = qobject_cast<QAbstractButton *>(field); button && button->isCheckable())
        connect(button, &QAbstractButton::toggled, this, &FieldChecks::recheck, once);
}

FieldChecks::Entry *FieldChecks::find(QWidget *field)
{
    for (Entry &entry : m_entries) {
        if (entry.field == field)
            return &entry;
    }
    return nullptr;
}

bool FieldChecks::shown(const Entry &entry)
{
    // Asked relative to the window, so fields count even before the window is open, while those in
    // a hidden section do not.
    return entry.field && entry.field->isVisibleTo(entry.field->window());
}

bool FieldChecks::run(bool bringIntoView)
{
    m_held.clear();
    const Entry *first = nullptr;
    // A check must not add or clear fields: the loop and first point into m_entries.
    for (const Entry &entry : std::as_const(m_entries)) {
        if (!entry.field)
            continue;
        QString text;
        // After the first failure of a form that stops there, the rest show nothing.
        if (shown(entry) && entry.check && !(first && m_order == Order::first))
            text = entry.check();
        // An empty text clears what an earlier run left. With Order::first and fields A valid, B
        // and C failing, B is marked, and C is cleared without its check being called.
        markField(entry.field, entry.message, text);
        if (!text.isEmpty() && !first)
            first = &entry;
    }
    if (!first)
        return true;
    if (bringIntoView)
        showFailingField(first->field, first->caption, first->message);
    emit refused(first->field);
    return false;
}

void FieldChecks::recheck()
{
    if (m_clearing != Clearing::whenValid)
        return;
    // An edit rechecks the whole form, since one field's check may depend on another's value.
    // Hidden messages are passed over, so typing raises no new failure, and a field that still
    // fails keeps its old wording.
    for (const Entry &entry : std::as_const(m_entries)) {
        if (!entry.field || !entry.message || entry.message->isHidden())
            continue;
        if (!shown(entry) || !entry.check || entry.check().isEmpty())
            markField(entry.field, entry.message, {});
    }
}

void FieldChecks::setMessage(QWidget *field, const QString &text)
{
    // A field that was not added is ignored. The text gives way to the next run(), or under
    // whenValid to a recheck that passes.
    if (Entry *entry = find(field))
        markField(entry->field, entry->message, text);
}

QString FieldChecks::message(QWidget *field) const
{
    for (const Entry &entry : m_entries) {
        if (entry.field == field)
            return entry.message && !entry.message->isHidden() ? entry.message->text() : QString();
    }
    return {};
}

void FieldChecks::clearMessages()
{
    // Held texts go too, or a later carryMessagesFrom() could bring them back.
    m_held.clear();
    for (const Entry &entry : std::as_const(m_entries))
        markField(entry.field, entry.message, {});
}

void showFailingField(QWidget *field, QWidget *caption, QWidget *message)
{
    if (!field)
        return;
    field->setFocus(Qt::OtherFocusReason);
    // Its message, its caption, then the field itself: where not all of them fit, the field wins.
    if (message)
        scrollIntoView(message);
    if (caption)
        scrollIntoView(caption);
    scrollIntoView(field);
}

void FieldChecks::showRefused(QWidget *field)
{
    const Entry *entry = find(field);
    showRefusedField(field, entry ? entry->caption.data() : nullptr);
}

void showRefusedField(QWidget *field, QWidget *caption)
{
    // A given caption wins over one found by name; with no message passed, only the caption and
    // the field are scrolled to.
    if (field)
        showFailingField(field, caption ? caption : besideField(field, QStringLiteral("Caption")), nullptr);
}

} // namespace qb
