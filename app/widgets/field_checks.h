#pragma once
// The checks of a form's fields and what a refused save shows, one piece for every form
// (FormBuilder runs its fields through it; a form built by hand adds its fields itself).
//
// A form adds its fields in the order they stand, each with what takes the focus (and wears the
// red border), its message line under it, its check (the message, or an empty text when the
// field is fine) and, optionally, its caption. run() is the save's check:
// - every field is checked (Order::all) and each failing one shows its message, or the checks
//   stop at the first failing field (Order::first), as the form says;
// - a message and its field's border come and go together (the "error" style property);
// - on a refusal the first failing field comes wholly into view, from its caption to its
//   message, in every scroll area around it, and takes the focus.
// A message goes as soon as its field is valid again (Clearing::whenValid, the default: the
// field's edits are watched; a control of its own calls recheck() on its change), or only at the
// next save (Clearing::atNextSave) where the form says its fields are checked only on saving.
// Hidden fields are skipped and lose their message.
//
//     m_checks = new FieldChecks(this);
//     m_checks->add(m_name, m_nameError, [this] { return m_name->text().trimmed().isEmpty() ? "Name is required" : ""; },
//                   m_nameCaption);
//     ...
//     if (!m_checks->run())
//         co_return;                       // the messages show, the first failing field has the focus
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QLabel;
class QWidget;

namespace qb {

class FieldChecks : public QObject
{
    Q_OBJECT
public:
    enum class Order { all, first };
    enum class Clearing { whenValid, atNextSave };
    using Check = std::function<QString()>;

    explicit FieldChecks(QObject *parent, Order order = Order::all, Clearing clearing = Clearing::whenValid);

    void setOrder(Order order) { m_order = order; }
    void setClearing(Clearing clearing) { m_clearing = clearing; }

    // A field, after the fields added before it. field takes the focus and wears the border;
    // message is its line under it (shown while it has a text); caption is brought into view
    // with it. Edits of a line, text, drop-down or switch field are watched for whenValid.
    void add(QWidget *field, QLabel *message, Check check, QWidget *caption = nullptr);
    // The same for a field whose message line and caption are named after it
    // ("<objectName>Error", "<objectName>Caption"), found beside it in its parent.
    void add(QWidget *field, Check check);
    // Forgets every field (a form drawn again adds them anew).
    void clearFields();
    // A form drawn anew in place of earlier (a choice showed, hid or changed fields): each field
    // whose namesake (the same objectName) showed a message there shows one here, with its border.
    // Where messages go once valid, it is the field's check as it stands now (none for a field
    // valid by now); where they stay until the next save, the earlier text. A message whose
    // field this form lacks (a list loading in its place) is kept for the form drawn after it.
    // Nothing moves into view and the focus stays.
    void carryMessagesFrom(const FieldChecks &earlier);

    // The save's checks: true when no field fails; else the messages show and the first failing
    // field is brought into view with the focus (unless bringIntoView is false: a part of a form
    // whose fields before it failed already).
    bool run(bool bringIntoView = true);
    // Whenever a value changed: the messages of fields that are valid by now go (whenValid only).
    void recheck();
    // Shows a message given from elsewhere under field (a refusal the server named), or takes it
    // away with an empty text.
    void setMessage(QWidget *field, const QString &text);
    QString message(QWidget *field) const;
    // Takes every message away.
    void clearMessages();
    // A refusal of this form told in a toast names field: it comes into view with its caption
    // and takes the focus (showRefusedField with the caption it was added with).
    void showRefused(QWidget *field);

signals:
    // A save was refused: field is the first one failing.
    void refused(QWidget *field);

private:
    struct Entry
    {
        QPointer<QWidget> field;
        QPointer<QLabel> message;
        Check check;
        QPointer<QWidget> caption;
    };
    static bool shown(const Entry &entry);
    void watch(QWidget *field);
    Entry *find(QWidget *field);

    QList<Entry> m_entries;
    // Field name → message carried from an earlier form that has no such field.
    QHash<QString, QString> m_held;
    Order m_order;
    Clearing m_clearing;
};

// A refused save shows where: field takes the focus and comes wholly into view, from its
// caption to its message, in the innermost scroll area first, then in each one around it, once
// the messages have their room.
void showFailingField(QWidget *field, QWidget *caption, QWidget *message);

// A refusal told in a toast that names one field of its form (the toast still shows): that field
// comes wholly into view with its caption (caption, or else "<objectName>Caption" beside it,
// when there is one) and takes the focus, as a refused save's first failing field does.
void showRefusedField(QWidget *field, QWidget *caption = nullptr);

} // namespace qb
