#pragma once
// The pieces the sign-in, password, PIN and registration forms are built from: input fields
// with a leading icon and an optional show/hide button, captions above fields, the error box,
// the main button that turns into a progress ring while its request runs, and the centred
// column those forms sit in on a desktop window.
//
// Colours come from the theme's style sheet (through the style properties of app_theme.h),
// so the pieces follow a change between light and dark without being rebuilt.

#include "core/app_theme.h"

#include <QFrame>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include <optional>
#include <utility>

class QAbstractButton;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace qb {

class ProgressRing;

// Draws an icon (a Feather name) at the start or end of a field in the field's hint colour,
// and draws it again when the theme changes.
class FieldIcon : public QObject
{
    Q_OBJECT
public:
    FieldIcon(QLineEdit *field, const QString &featherName, QLineEdit::ActionPosition position);

    QAction *action() const { return m_action; }
    // The button Qt shows for the icon (nullptr for a plain icon).
    QToolButton *button() const;
    void setFeatherName(const QString &featherName);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void paint();

    QLineEdit *m_field;
    QAction *m_action;
    QString m_name;
};

// Draws an icon (a Feather name) at the start of a drop-down in the hint colour, like a field's
// leading FieldIcon: the box's text moves right to make room (the theme's leadingIcon rule), and
// the icon is drawn again when the theme changes.
class ComboIcon : public QObject
{
    Q_OBJECT
public:
    ComboIcon(QComboBox *box, const QString &featherName);

    QLabel *label() const { return m_label; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void paint();
    void place();

    QComboBox *m_box;
    QLabel *m_label;
    QString m_name;
};

// The eye button at the end of a secret field. Pressing it emits pressed(); the owner decides
// which fields follow (one flag may serve two fields). The button is named
// "<field's objectName>Toggle".
class SecretToggle : public QObject
{
    Q_OBJECT
public:
    explicit SecretToggle(QLineEdit *field);

    // Shows or masks the field's text and sets the button's icon and tooltip to match.
    void setShown(bool shown);
    bool isShown() const { return m_shown; }
    QToolButton *button() const { return m_icon->button(); }

signals:
    void pressed();

private:
    QLineEdit *m_field;
    FieldIcon *m_icon;
    bool m_shown = false;
};

// A single-line field in the theme's input style with a leading icon, 48 high. hint is the
// placeholder text. fieldFill gives it the grey field ground instead of the card colour.
QLineEdit *makeInputField(QWidget *parent, const QString &objectName, const QString &hint,
                          const QString &leadingIcon, bool fieldFill = false);

// A heading in a style of the type scale and the secondary line under it, at the top of a
// card or a column, followed by spaceAfter pixels. Returns the heading.
QLabel *addHeading(QVBoxLayout *layout, QWidget *parent, const QString &title, const QString &subtitle,
                   const TextStyle &style, int spaceAfter);

// A small caption ("EMAIL / PHONE") and the field under it, added to layout. The caption is
// named "<field's objectName>Caption".
QLabel *addLabelledField(QVBoxLayout *layout, QWidget *parent, const QString &caption, QWidget *field);

// The small red message under a field, hidden while it has no text.
QLabel *makeFieldMessage(QWidget *parent, const QString &objectName);
// Shows text under field (marking the field as in error), or hides the message when text is empty.
void setFieldMessage(QWidget *field, QLabel *message, const QString &text);

// The full-width box that shows an error text in red on a pale red ground. Hidden while no
// text is set.
class ErrorBox : public QFrame
{
    Q_OBJECT
public:
    explicit ErrorBox(QWidget *parent = nullptr);

    void setText(const std::optional<QString> &text);
    QString text() const;

private:
    QLabel *m_label;
};

// The main button of a form: full width, 50 high. While busy it is disabled and shows a white
// progress ring in place of its label. The label shows as written ("&" is no mnemonic marker).
class BusyButton : public QPushButton
{
    Q_OBJECT
public:
    explicit BusyButton(const QString &label, QWidget *parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    // While busy, this label beside the ring ("Saving...") instead of the ring alone.
    void setBusyLabel(const QString &label);
    // A new label, shown as written (now, or once the button is no longer busy).
    void setLabel(const QString &label);
    ProgressRing *ring() const { return m_ring; }
    // The colour of the button (the theme's seed when invalid).
    void setColor(const QColor &color);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeRing();

    QString m_label;
    QString m_busyLabel;
    std::optional<std::pair<QIcon, QSize>> m_idleIcon; // the icon a labelled ring stands in for
    ProgressRing *m_ring;
    bool m_busy = false;
};

// The foot of a form: the error above the main button, and an optional note at the start of
// the button's row. The error is either the red box (ErrorBox, "errorBox") or a bold red line
// (a label named "errorText"); either is hidden while there is no error. The gap between the
// error and the button stays whether or not an error shows.
class FormFooter : public QWidget
{
    Q_OBJECT
public:
    enum class ErrorStyle { box, line };

    FormFooter(const QString &buttonLabel, ErrorStyle style = ErrorStyle::box, int gap = 18, QWidget *parent = nullptr);

    BusyButton *button() const { return m_button; }
    ErrorBox *errorBox() const { return m_box; }   // nullptr for a line
    QLabel *errorLine() const { return m_line; }   // nullptr for a box
    void setError(const std::optional<QString> &text);
    // The error shown, or an empty text.
    QString error() const;
    void setBusy(bool busy);
    bool isBusy() const;
    // A note before the button ("reviewNote"); the button then keeps buttonWidth.
    QLabel *setNote(const QString &text, int buttonWidth);

private:
    ErrorBox *m_box = nullptr;
    QLabel *m_line = nullptr;
    BusyButton *m_button;
    QLabel *m_note = nullptr;
};

// A scroll area that fills its page and keeps content centred in a column at most maxWidth
// wide, with margins around it. The scroll area shows the page's own background. The column
// stands in the middle of the page's height, or at its top with Qt::AlignTop (a form whose
// error lines would otherwise move it).
QScrollArea *makeCentredColumn(QWidget *page, QWidget *content, int maxWidth, int margin = 24,
                               Qt::Alignment vertical = Qt::AlignVCenter);

// A Feather icon before a button's label, with some room between the two.
void setButtonIcon(QAbstractButton *button, const QString &featherName, const QColor &color, int size = 18);

// Whether event opens the picker of a read-only date or time field it reached: a left click, or
// Space, Enter or F4 from the keyboard, so the date is picked without the mouse too.
bool opensFieldPicker(const QEvent *event);

// Fixes a multi-line field's height so that lines lines of its text show in full inside the
// frame, border and padding its style gives it. Call it once the field has its font.
void setVisibleLines(QPlainTextEdit *field, int lines);

// Text in the theme's typeface in a style of the type scale (the colour stays the widget's).
void setTextStyle(QWidget *widget, const TextStyle &style);

// A card frame of the theme (card surface, outline, rounded corners) with a soft shadow.
QFrame *makeCard(QWidget *parent, const QString &objectName, int radius = Corner::card, int padding = 24);

} // namespace qb
