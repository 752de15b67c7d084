#pragma once
// The alumni sheet: add an alumnus or edit one. "Add Alumnus" / "Save Changes" sends the body
// of alumni::alumnusBody (nothing while the trimmed name is empty); while the request runs the
// button shows its ring, nothing can be edited and the sheet cannot be dismissed. Success
// closes the sheet and reloads the screen; a failure shows its text as a toast and keeps the
// sheet open with what was typed.

#include "core/json.h"
#include "core/overlay.h"

#include <qcoro/qcorotask.h>

#include <QFrame>
#include <QPointer>

#include <optional>

class QLineEdit;
class QToolButton;

namespace qb {

class AlumniScreen;
class BusyButton;
class SaveRoutine;

class AlumnusSheet : public QFrame
{
    Q_OBJECT
public:
    AlumnusSheet(AlumniScreen *screen, std::optional<Json> alumnus);
    // Opens the sheet on the main navigator's overlay; none without a navigator.
    static QPointer<AlumnusSheet> open(AlumniScreen *screen, std::optional<Json> alumnus);

    BusyButton *saveButton() const { return m_save; }
    bool isSaving() const;

private:
    QCoro::Task<> save();

    QPointer<AlumniScreen> m_screen;
    std::optional<Json> m_alumnus;
    ModalHandle m_handle;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_year = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_lastClass = nullptr;
    QLineEdit *m_city = nullptr;
    QLineEdit *m_occupation = nullptr;
    QToolButton *m_close = nullptr;
    BusyButton *m_save = nullptr;
    SaveRoutine *m_saving = nullptr;
};

} // namespace qb
