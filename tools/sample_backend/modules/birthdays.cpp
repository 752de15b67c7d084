// Today's birthday card. In the demo the parent's second child has a birthday on the day the
// sample starts; the first child has none.
//
//   GET /birthdays/today-card[?student_id=]   {"data": card or null}
//     without student_id: the card of the caller's child whose birthday it is;
//     with it: that student's card when today is the student's birthday (a parent asks only
//     for a child of their own).

#include "clock.h"
#include "collection.h"
#include "module.h"

#include <QDate>

namespace {

using namespace qb::sample;
using qb::Json;
namespace json = qb::json;

// The caller's child whose birthday it is, or null.
Json birthdayChild(Call &call)
{
    if (call.role() != QLatin1String("parent"))
        return Json();
    const Json children = call.linkedStudents();
    if (!children.is_array() || children.size() < 2)
        return Json();
    return children.at(1);
}

// The card of the caller's child whose birthday it is, dated started (the day the sample started).
Json birthdayCard(Call &call, const QDate &started)
{
    const Json child = birthdayChild(call);
    if (child.is_null())
        return Json();
    const QString wanted = call.query(QStringLiteral("student_id")).trimmed();
    if (!wanted.isEmpty() && wanted != json::text(json::find(child, "id")))
        return Json();
    const QDate born = QDate::fromString(json::text(json::find(child, "date_of_birth")), Qt::ISODate);
    const int age = born.isValid() ? started.year() - born.year() : 8;
    return Json{{"student_id", child.value("id", Json())},
                {"student_name", child.value("name", Json())},
                {"class_name", child.value("class_name", Json())},
                {"roll_no", child.value("roll_no", Json())},
                {"age", age},
                {"date", qb::ss(started.toString(Qt::ISODate))},
                {"wish", "Wishing you a year full of learning, laughter and friendship!"}};
}

} // namespace

QB_SAMPLE_MODULE(birthdays)
{
    const QDate started = Clock::today();
    m.route("GET", QStringLiteral("/birthdays/today-card"),
            [started](Call &call) { return ok(birthdayCard(call, started)); });
}
