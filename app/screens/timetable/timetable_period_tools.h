#pragma once
// The managers' tools that shape the class timetable: the Row tool and the deletion of a row
// (the rows a class shows are kept on this device), the Column tool, editing and deleting a
// period, and "Create Period Table", which builds a class's periods from the school's day. Each
// writes what was stored into the board and then asks its screen to draw it and to load again.

#include "core/json.h"
#include "core/overlay.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace qb {

class AuthProvider;
class Navigator;
class SaveRoutine;
class SchoolApiService;
class TimetableGeneratorSheet;
class TimetablePeriodSheet;
struct TimetableBoard;

class TimetablePeriodTools : public QObject
{
    Q_OBJECT
public:
    // ensureClass: true when a class is shown, after asking the user for one when none is.
    TimetablePeriodTools(TimetableBoard &board, AuthProvider &auth, std::shared_ptr<SchoolApiService> api,
                         std::function<QCoro::Task<bool>()> ensureClass, QObject *parent = nullptr);

    // Only a manager's tools open and act.
    void setManaging(bool managing) { m_managing = managing; }

    // The Row tool: a day name joins the shown class's rows.
    QCoro::Task<> addDay();
    // After the user confirms: the day's entries deleted one at a time, then the row.
    QCoro::Task<> deleteDay(QString day);
    // The Column tool: the sheet proposes the period after the last.
    QCoro::Task<> addColumn();
    // The Edit Period sheet, with "Delete".
    void editPeriod(Json period);
    // "Create Period Table".
    void openGenerator();

    // "Delete": true only when the user pressed it.
    static QCoro::Task<bool> confirmDelete(const QString &message, const QString &title);

signals:
    // Periods, entries or the shown class's rows changed: the board holds them.
    void boardChanged();
    // What is shown is loaded again.
    void reloadRequested();

private:
    // The Column and Edit Period sheets: the press of their main button.
    void savePeriod(TimetablePeriodSheet *sheet, SaveRoutine *saving, ModalHandle handle, std::optional<Json> period);
    QCoro::Task<> deleteColumn(ModalHandle sheet, Json period);
    void createPeriodTable(TimetableGeneratorSheet *sheet, SaveRoutine *saving, ModalHandle handle,
                           std::shared_ptr<std::optional<qint64>> chosen);
    QString token() const;
    // The navigator a tool opens its sheet on: none while that sheet (open) is already open,
    // and none when no class is shown and the user picks none.
    QCoro::Task<Navigator *> toolReady(ModalHandle open);

    TimetableBoard &m_board;
    QPointer<AuthProvider> m_auth;
    std::shared_ptr<SchoolApiService> m_api;
    std::function<QCoro::Task<bool>()> m_ensureClass;
    bool m_managing = false;
    SaveRoutine *m_deletingRow;    // a row's entries being deleted
    SaveRoutine *m_deletingColumn; // a column and its entries being deleted
    ModalHandle m_rowSheet;    // the Row tool's sheet while it is open
    ModalHandle m_periodSheet; // the Column or Edit Period sheet while it is open
    ModalHandle m_generatorSheet;
};

} // namespace qb
