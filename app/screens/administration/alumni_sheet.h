#pragma once
// The alumni sheet: add an alumnus or edit one. "Add Alumnus" / "Save Changes" sends the body
// of alumni::alumnusBody (nothing while the trimmed name is empty); while the request runs the
// button shows its ring, nothing can be edited and the sheet cannot be dismissed. Success
// closes the sheet and reloads the screen; a failure shows its text as a toast and keeps the
// sheet open with what was typed.

#include "core/json.h"
#include "screens/administration/record_sheet.h"

#include <QPointer>

#include <optional>

class QLineEdit;

namespace qb {

class AlumniScreen;

class AlumnusSheet : public RecordSheet
{
    Q_OBJECT
public:
    AlumnusSheet(AlumniScreen *screen, std::optional<Json> alumnus);
    // Opens the sheet on the main navigator's overlay; none without a navigator.
    static QPointer<AlumnusSheet> open(AlumniScreen *screen, std::optional<Json> alumnus);

private:
    QCoro::Task<> save() override;

    QPointer<AlumniScreen> m_screen;
    std::optional<Json> m_alumnus;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_year = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_lastClass = nullptr;
    QLineEdit *m_city = nullptr;
    QLineEdit *m_occupation = nullptr;
};

} // namespace qb
