#pragma once
// The cell editor of the class timetable: a subject (or a custom period such as "Lunch Break")
// and a teacher for one day and period of the shown class, saved as a timetable entry, copied
// to the next day or the whole week, or cleared. It writes what the backend stored into the
// board and then asks its screen to draw it and to load again.

#include "core/json.h"
#include "core/overlay.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

namespace qb {

class AuthProvider;
class SchoolApiService;
struct TimetableBoard;

namespace timetable {
struct CellChoice;
} // namespace timetable

class TimetableCellEditor : public QObject
{
    Q_OBJECT
public:
    TimetableCellEditor(TimetableBoard &board, AuthProvider &auth, std::shared_ptr<SchoolApiService> api,
                        QObject *parent = nullptr);
    ~TimetableCellEditor() override;

    // The editor's sheet for day and period of the shown class, or an invalid handle when none
    // opened (no class shown, or the editor's sheet is open already).
    ModalHandle open(const QString &day, const Json &period);

signals:
    // Entries were written or cleared: the board holds them.
    void boardChanged();
    // The sheet has closed after a change; what is shown is loaded again.
    void reloadRequested();

private:
    using State = timetable::CellChoice;
    QCoro::Task<> save(ModalHandle handle, QString day, Json period, std::optional<Json> entry,
                       std::shared_ptr<State> state, bool fullWeek, bool duplicate);
    QCoro::Task<> clear(ModalHandle handle, Json entry);
    // Writes one cell; the stored record, or none when nothing was sent.
    QCoro::Task<std::optional<Json>> upsert(QString token, const State &state, QString day, std::optional<Json> entry,
                                           Json period);
    QString token() const;

    TimetableBoard &m_board;
    QPointer<AuthProvider> m_auth;
    std::shared_ptr<SchoolApiService> m_api;
    ModalHandle m_sheet;
};

} // namespace qb
