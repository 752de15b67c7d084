#pragma once
// The frame of a sheet that adds one record or edits it (an alumnus, an asset): the sheet head
// named after the sheet, the fields scrolling inside it when the window is too low, the save
// button under them, and the save routine that, while the request runs, shows the button's
// ring, locks the fields and the close button and keeps the sheet from being dismissed.
// Success closes the sheet; a failure shows its text as a toast and keeps what was typed.
//
// A sheet fills form() in its constructor, ends it with addSaveButton() and opens itself with
// present(); its save() reads the fields and awaits saveAndClose() with the request.

#include "core/overlay.h"
#include "widgets/save_routine.h"

#include <qcoro/qcorotask.h>

#include <QFrame>

#include <initializer_list>

class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace qb {

class BusyButton;
class FieldChecks;

class RecordSheet : public QFrame
{
    Q_OBJECT
public:
    BusyButton *saveButton() const { return m_save; }
    bool isSaving() const;

protected:
    // name: the sheet's objectName and the prefix of its head's names; heading: the head's text.
    RecordSheet(const QString &name, const QString &heading);

    // Whether a sheet can open now (the main navigator has an overlay).
    static bool canOpen();
    // Opens the sheet on the main navigator's overlay (scrim: the scrim's objectName) and puts
    // the focus on first.
    void present(const QString &scrim, QWidget *first);

    // The widget the fields live in and its column.
    QWidget *content() const { return m_content; }
    QVBoxLayout *form() const { return m_form; }
    // Ends the form with the save button (objectName name); a click launches save() (where: its
    // name in failure reports). While a save runs, the fields and the close button are locked.
    void addSaveButton(const QString &label, const QString &name, const QString &where, std::initializer_list<QWidget *> fields);
    // A field the save needs filled (the name). A save while it is blank sends nothing and says
    // nothing, but the field wears its red border and takes the keyboard, so the name typed next
    // lands in it; the border goes once it is filled.
    void addRequired(QLineEdit *field);
    // True when every required field is filled; else the first blank one shows as above.
    bool requiredFilled();

    // Runs work on the save routine; true when it succeeded, and then the sheet has closed.
    template <typename Work>
    QCoro::Task<bool> saveAndClose(Work work)
    {
        const ModalHandle handle = m_handle;
        if (!co_await m_saving->run(work))
            co_return false;
        handle.close();
        co_return true;
    }

    virtual QCoro::Task<> save() = 0;

private:
    ModalHandle m_handle;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_form = nullptr;
    QToolButton *m_close = nullptr;
    BusyButton *m_save = nullptr;
    SaveRoutine *m_saving = nullptr;
    FieldChecks *m_required = nullptr;
};

} // namespace qb
