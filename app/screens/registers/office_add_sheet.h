#pragma once
// The add sheet of a register.

#include "core/json.h"
#include "screens/registers/office_register.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;

namespace qb {

class AuthProvider;
class FormBuilder;

// The add sheet of a register: its fields and picker lines, and the submit button. It sends
// one create and, after a success, closes and runs the screen's load.
class OfficeAddSheet : public QWidget
{
    Q_OBJECT
public:
    OfficeAddSheet(const OfficeRegister &description, AuthProvider &auth, std::function<void()> reload,
                   QWidget *parent = nullptr);

    FormBuilder *form() const { return m_form; }
    const OfficePicks &picks() const { return m_picks; }
    // The body a submit would send now.
    Json body() const;

private:
    QCoro::Task<std::optional<QString>> save(Json fields);
    void pick(const OfficePickLine &line);
    QCoro::Task<> runPick(OfficePickLine line);
    void showPick(const QString &name);
    QWidget *toggleRow(const OfficeToggleRow &row);
    void showToggles(const QString &name);

    OfficeRegister m_desc;
    QPointer<AuthProvider> m_auth;
    std::function<void()> m_reload;
    FormBuilder *m_form = nullptr;
    OfficePicks m_picks;
    QHash<QString, QPushButton *> m_lines;
    QHash<QString, OfficePickLine> m_lineDefs;
    QHash<QString, OfficeToggleRow> m_toggleDefs;
    QHash<QString, QList<QPushButton *>> m_toggles;
};

} // namespace qb
