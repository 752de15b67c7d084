// The quick rows of the class timetable: the periods of one day of the shown class as rows, each
// opening the cell editor; after an edit the rows come back on the same day.

#include "screens/timetable/class_timetable_grid_screen.h"

#include "core/async.h"
#include "core/navigator.h"
#include "screens/timetable/timetable_parts.h"
#include "screens/timetable/timetable_quick_rows.h"
#include "screens/timetable/timetable_rules.h"
#include "widgets/choice_sheet.h"

namespace qb {

namespace {

// The share of the window's height the quick rows take.
constexpr double kQuickRowsHeight = 0.86;

} // namespace

// Opens the sheet for the selected class, asking for a class first when none is selected, and
// stays suspended until the sheet closes. A class without periods gets the period generator
// instead of an empty sheet.
QCoro::Task<> ClassTimetableGridScreen::openQuickRowsEditor(QString initialDay)
{
    if (!m_canManage || m_quickRowsSheet.isOpen())
        co_return;
    auto alive = guard(this);
    const bool classShown = co_await ensureClass();
    if (!alive || !classShown)
        co_return;
    Navigator *navigator = Navigator::instance();
    if (!navigator)
        co_return;
    if (m_board.shownPeriods().empty()) {
        setupPeriods();
        co_return;
    }
    const QStringList days = m_board.days();
    if (days.isEmpty())
        co_return;
    // The closures below share this one day: the day choice writes it, and filling and cell
    // editing then read the new value. A day that is not in the list falls back to the first, so
    // Sunday asked of Monday to Friday gives Monday.
    auto shown = std::make_shared<QString>(days.contains(initialDay) ? initialDay : days.first());

    auto *sheet = new TimetableQuickRowsSheet;
    ModalOptions modal;
    modal.objectName = QStringLiteral("quickRowsScrim");
    modal.heights = {kQuickRowsHeight, kQuickRowsHeight, kQuickRowsHeight};
    m_quickRowsSheet = navigator->overlay()->openSheet(sheet, modal);
    // The closures keep this copy and not the member, because reopening the rows puts another
    // sheet's handle into m_quickRowsSheet.
    const ModalHandle handle = m_quickRowsSheet;
    // The sheet's callbacks can run after the screen or the sheet is gone, so they hold guarded
    // pointers and test them first.
    const QPointer<ClassTimetableGridScreen> self(this);
    const QPointer<TimetableQuickRowsSheet> open(sheet);

    // A row's button: the cell editor for that period, then these rows again on the same day.
    const auto editRow = [self, handle, shown](const Json &period) {
        if (!self)
            return;
        // The handle is empty when the screen may not manage; then there is no editor to wait for
        // and the rows stay as they are.
        const ModalHandle cell = self->editCell(*shown, period);
        if (!cell.isOpen())
            return;
        // Everything goes in as parameters and nothing as captures: the lambda object dies at the
        // end of this statement, while parameters live on in the coroutine's frame.
        launch([](QPointer<ClassTimetableGridScreen> screen, ModalHandle rows, ModalHandle editor, QString day) -> QCoro::Task<> {
            co_await editor.result();
            if (!screen || !rows.isOpen())
                co_return;
            // Closed before reopening, since openQuickRowsEditor() returns at once while
            // m_quickRowsSheet is open.
            rows.close();
            co_await screen->openQuickRowsEditor(day);
        }(self, handle, cell, *shown),
               QStringLiteral("quick row"));
    };
    const auto fill = [self, open, shown, editRow] {
        if (!self || !open)
            return;
        open->classField()->setValue(self->m_board.classLabel());
        open->dayField()->setValue(*shown);
        std::vector<std::pair<Json, std::optional<Json>>> rows;
        for (Json &period : self->m_board.shownPeriods()) {
            // The lookup needs the period intact, so it comes before the move in the next line. A
            // period without an entry becomes a row with nullopt.
            const Json *entry = timetable::entryFor(self->m_board.entries, self->m_board.selectedClassId, *shown, period);
            rows.emplace_back(std::move(period), entry ? std::optional<Json>(*entry) : std::nullopt);
        }
        open->setRows(rows, editRow);
    };
    fill();

    sheet->classField()->setOnTap([self, handle] {
        if (self)
            launch(self->pickQuickRowsClass(handle), QStringLiteral("quick rows class"));
    });
    sheet->dayField()->setOnTap([self, open, shown, fill] {
        if (!self || !open)
            return;
        launch([](QStringList choices, std::shared_ptr<QString> day, QPointer<TimetableQuickRowsSheet> rows,
                  std::function<void()> redraw) -> QCoro::Task<> {
            std::vector<ChoiceOption> options;
            for (const QString &name : choices)
                options.push_back({name, name});
            ChoiceSheetSetup setup;
            setup.searchHint = QStringLiteral("Select Day");
            setup.namePrefix = QStringLiteral("quickRowsDay");
            const std::optional<QVariant> chosen = co_await pickChoice(std::move(options), *day, std::move(setup));
            // A cancelled choice leaves the shared day and the rows unchanged.
            if (!chosen || !rows)
                co_return;
            *day = chosen->toString();
            redraw();
        }(self->m_board.days(), shown, open, fill),
               QStringLiteral("quick rows day"));
    });
    co_await handle.result();
}

// selectClass() has already changed the board and the grid when it returns true. A cancelled
// choice keeps the sheet open; if the sheet was closed during the choice, the new class stays
// selected but no rows are reopened.
QCoro::Task<> ClassTimetableGridScreen::pickQuickRowsClass(ModalHandle handle)
{
    auto alive = guard(this);
    const bool chosen = co_await selectClass();
    if (!alive || !chosen || !handle.isOpen())
        co_return;
    // The new class starts again at its first day; one without periods gets the generator.
    handle.close();
    co_await openQuickRowsEditor();
}

} // namespace qb
