/*
 * Derives the shown class's rows, columns and label from the whole-school lists, and reads a
 * class's stored day lists from the preferences. The derived values are computed on each call, so
 * they follow any change to the lists. showClass() is the way to change class, because days()
 * combines the selected id with the lists read for it.
 */
#include "screens/timetable/timetable_board.h"

#include "core/navigator.h"
#include "platform/platform.h"
#include "screens/timetable/timetable_rules.h"
#include "widgets/save_routine.h"
#include "widgets/app_feedback.h"

namespace qb {

QStringList TimetableBoard::days() const
{
    return timetable::timetableDays(customDays, hiddenDays, entries, selectedClassId);
}

std::vector<Json> TimetableBoard::shownPeriods() const
{
    return timetable::visiblePeriods(periods, selectedClassId);
}

QString TimetableBoard::classLabel() const
{
    return timetable::classLabelById(classes, selectedClassId);
}

void TimetableBoard::showClass(qint64 id)
{
    // Both lists are replaced along with the id, so no rows of the previous class carry over; a
    // failed read leaves both empty.
    std::tie(customDays, hiddenDays) = timetable::readDayLists(id);
    selectedClassId = id;
}

namespace timetable {

const QString &periodsPath()
{
    static const QString path = QStringLiteral("/timetable/periods");
    return path;
}

const QString &entriesPath()
{
    static const QString path = QStringLiteral("/timetable/entries");
    return path;
}

std::pair<QStringList, QStringList> readDayLists(std::optional<qint64> classId)
{
    if (!classId)
        return {};
    try {
        Preferences &prefs = platform::preferences();
        QStringList custom = prefs.stringList(customDaysKey(*classId)).value_or(QStringList{});
        QStringList hidden = prefs.stringList(hiddenDaysKey(*classId)).value_or(QStringList{});
        return {std::move(custom), std::move(hidden)};
    } catch (...) {
        showFailure(std::current_exception());
        return {};
    }
}

ModalHandle openToolSheet(Navigator *navigator, QWidget *sheet, const QString &scrimName, QWidget *focus)
{
    ModalOptions modal;
    modal.objectName = scrimName;
    const ModalHandle handle = navigator->overlay()->openSheet(sheet, modal);
    // Focus moves once the sheet is open. navigator and focus are dereferenced unchecked, so
    // callers must pass real ones.
    focus->setFocus();
    return handle;
}

void showFailure(std::exception_ptr failure)
{
    AppFeedback::showMessage(failureMessage(failure), MessageKind::failure);
}

} // namespace timetable
} // namespace qb
