#pragma once
// What the office's fee dialogs share (the payment entry and the fee due dialogs): FeeDialog,
// the frame that owns the save (Cancel, the main action on the kit's BusyButton, the date row
// that opens the calendar, a dialog that cannot be dismissed while it saves, and the one way a
// save ends), and the title block and captions they are laid out with.

#include "core/json.h"
#include "core/overlay.h"

#include <qcoro/qcorotask.h>

#include <QDate>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace qb {

class BusyButton;
class SaveRoutine;
class SchoolApiService;

// The height of the fields and the date row of these dialogs.
constexpr int kFieldHeight = 48;

// A field row that shows a date as "yyyy-MM-dd" with a calendar mark.
class DateRow : public QPushButton
{
    Q_OBJECT
public:
    DateRow(const QDate &date, const QString &objectName, QWidget *parent = nullptr);
    void setDate(const QDate &date);
    QDate date() const { return m_date; }

private:
    QDate m_date;
};

// A text field of these dialogs, kFieldHeight high, holding text.
QLineEdit *makeDialogField(QWidget *parent, const QString &objectName, const QString &text = {});

// A scroll area named objectName around content, neither with a ground of its own (the
// dialog's shows through).
QScrollArea *makeInnerScroll(const QString &objectName, QWidget *content, QWidget *parent);

// The first and last day the calendars of these dialogs offer.
QDate pickerFirstDay();
QDate pickerLastDay();

// The dialog's title in the sheet-title style and, when given, a secondary line under it.
void addDialogTitle(QVBoxLayout *layout, QWidget *parent, const QString &title, const QString &subtitle, const QString &namePrefix);

// A caption over field, in a column of its own (for rows of two fields), kept at the top of
// the row.
QVBoxLayout *captioned(QWidget *parent, const QString &caption, QWidget *field);

// What a fee dialog needs of the page that opens it: the client and the token its request goes
// out with, the page itself (nothing follows a save once it is gone) and the page's reload.
struct FeeDialogTarget
{
    std::shared_ptr<SchoolApiService> api;
    QString token;
    QPointer<QWidget> page;
    std::function<void()> reload;
};

class FeeDialog : public QWidget
{
    Q_OBJECT
public:
    ModalHandle handle() const { return m_handle; }
    bool isSaving() const;

protected:
    explicit FeeDialog(FeeDialogTarget target, QWidget *parent = nullptr);

    const FeeDialogTarget &target() const { return m_target; }
    // The date of the date row (invalid without one).
    QDate date() const;

    // Opens this dialog on the main navigator's overlay, at most maxWidth wide; false (and the
    // dialog deleted) when there is none.
    bool openOnOverlay(const QString &scrimName, int maxWidth);

    // The date row: a press opens the calendar titled pickerTitle, unless the dialog saves.
    DateRow *makeDateRow(const QDate &date, const QString &objectName, const QString &pickerTitle, QWidget *parent);
    // "Cancel" and the main action at the end of the dialog; a press of the action, unless the
    // dialog saves, runs save. While the dialog saves, the action shows its ring
    // ("dialogActionRing"), with busyLabel beside it when one is given; color fills it (the
    // theme's when invalid).
    void addActions(QVBoxLayout *layout, const QString &cancelName, const QString &actionName, const QString &actionLabel,
                    const QString &busyLabel, const QColor &color, std::function<QCoro::Task<>()> save);

    // Sends request with the dialog saving (Cancel, the action and the date row disabled, the
    // dialog not dismissible). A failure ends the saving and, while the dialog is open, shows
    // failurePrefix and the failure's text. Success closes the dialog and, while its page is
    // there, reloads it and shows successMessage (nothing when empty).
    QCoro::Task<> submit(std::function<QCoro::Task<Json>()> request, QString failurePrefix, QString successMessage);

private:
    QCoro::Task<> pickDate(QString title);

    FeeDialogTarget m_target;
    SaveRoutine *m_saving;
    ModalHandle m_handle;
    QPushButton *m_cancel = nullptr;
    BusyButton *m_action = nullptr;
    DateRow *m_date = nullptr;
};

} // namespace qb
