/*
 * Turns the stored JSON records of online tests into dates, labels, editor drafts, score figures
 * and option looks, and an editor's state back into the JSON that is sent. For the list,
 * parseIsoMoment reads one text, itemDate picks the field that counts, and testsOnDay sorts and
 * filters by that moment. For the editor, editorStateFor fills an EditorState and editorBody reads
 * it out again, trimming the texts only then. No result is kept between calls, so callers pass in
 * the whole record or state each time.
 */
#include "screens/academics/online_test_rules.h"

#include "core/class_records.h"
#include "core/number_text.h"
#include "workspace/feature_form_rules.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace qb::onlineTests {

namespace {

QString textAt(const Json &object, std::string_view key)
{
    return json::text(json::find(object, key));
}

} // namespace

// ---- The list ----------------------------------------------------------------------------------

std::optional<QDateTime> parseIsoMoment(const QString &input)
{
    // yyyy-MM-dd, then optionally "T" or a blank and HH:mm[:ss[.fraction]], then optionally "Z"
    // or an offset (+05:30, +0530, +05).
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([+-]?\d{4,6})-(\d{2})-(\d{2})(?:[Tt ](\d{2}):?(\d{2})(?::?(\d{2})(?:[.,](\d+))?)?\s*(?:([Zz])|([+-])(\d{2}):?(\d{2})?)?)?$)"));
    // Groups 1 to 3 are the date, 4 to 6 the time, 7 the fraction, 8 the "Z" and 9 to 11 the sign,
    // hours and minutes of an offset. An optional part that is absent captures an empty string,
    // which the checks below rely on.
    const QRegularExpressionMatch m = pattern.match(input.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    // The pattern only counts digits, so "2025-02-30" gets this far and is turned away by QDate.
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    if (m.captured(4).isEmpty())
        return QDateTime(date, QTime(0, 0));
    int ms = 0;
    // Padding and cutting to three digits gives milliseconds: "5" becomes "500", and "1234567"
    // becomes "123", dropped rather than rounded.
    if (const QString fraction = m.captured(7); !fraction.isEmpty())
        ms = (fraction + QStringLiteral("00")).left(3).toInt();
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).isEmpty() ? 0 : m.captured(6).toInt(), ms);
    if (!time.isValid())
        return std::nullopt;
    if (!m.captured(8).isEmpty())
        return QDateTime(date, time, QTimeZone::utc());
    if (!m.captured(9).isEmpty()) {
        // The offset in seconds: "-03:30" gives -(3 * 60 + 30) * 60 = -12600. For "+05" group 11
        // is empty and toInt() reads it as 0.
        const int offset = (m.captured(10).toInt() * 60 + m.captured(11).toInt()) * 60 * (m.captured(9) == QLatin1String("-") ? -1 : 1);
        // The conversion can move the day: "2025-03-05T02:00+05:30" becomes 20:30 UTC on 4 March,
        // and the test is listed there.
        return QDateTime(date, time, QTimeZone(offset)).toUTC();
    }
    return QDateTime(date, time);
}

QDateTime itemDate(const Json &test)
{
    for (const char *key : {"starts_at", "ends_at", "published_at", "created_at", "updated_at"}) {
        const Json *value = json::find(test, key);
        if (json::isNone(value))
            continue;
        // A value that does not parse is passed over like a missing one, so a garbled starts_at
        // still lets ends_at decide.
        if (const auto moment = parseIsoMoment(json::text(value)))
            return *moment;
    }
    return QDateTime::fromMSecsSinceEpoch(0);
}

QDate itemDay(const Json &test)
{
    return itemDate(test).date();
}

std::vector<Json> testsOnDay(const std::vector<Json> &tests, const QDate &day)
{
    // Each date is parsed once here rather than in every comparison. The pointers refer into
    // tests, which stays unchanged while they are in use.
    std::vector<std::pair<QDateTime, const Json *>> dated;
    dated.reserve(tests.size());
    for (const Json &test : tests)
        dated.emplace_back(itemDate(test), &test);
    // The sort compares instants across zones, while the filter below takes the calendar date in
    // each moment's own zone. Being stable, it leaves tests of the same moment in their given
    // order.
    std::stable_sort(dated.begin(), dated.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    std::vector<Json> onDay;
    for (const auto &[moment, test] : dated)
        if (moment.date() == day)
            onDay.push_back(*test);
    return onDay;
}

QString dayLabel(const QDate &day)
{
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // An invalid date has month 0, which would index before the start of the array.
    if (!day.isValid())
        return {};
    return QStringLiteral("%1 %2 %3").arg(day.day()).arg(QLatin1String(months[day.month() - 1])).arg(day.year());
}

QString countLabel(int count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" test") : QStringLiteral(" tests"));
}

int visibleCount(int pages, int dayCount)
{
    // With 14 tests, one page shows 10 and two pages show min(20, 14) = 14. A page count below 1
    // is taken as 1.
    return std::min(std::max(pages, 1) * kPageSize, dayCount);
}

int remainingCount(int pages, int dayCount)
{
    return dayCount - visibleCount(pages, dayCount);
}

// ---- The editor ----------------------------------------------------------------------------------

QuestionDraft QuestionDraft::fromJson(const Json &question)
{
    QuestionDraft draft;
    draft.question = textAt(question, "question");
    draft.optionA = textAt(question, "option_a");
    draft.optionB = textAt(question, "option_b");
    draft.optionC = textAt(question, "option_c");
    draft.optionD = textAt(question, "option_d");
    const QString correct = textAt(question, "correct_option");
    // Only the case is changed: a letter outside A to D is kept and goes back out through
    // toJson().
    draft.correctOption = correct.isEmpty() ? QStringLiteral("A") : correct.toUpper();
    return draft;
}

Json QuestionDraft::toJson() const
{
    Json json = Json::object();
    json["question"] = ss(question.trimmed());
    json["option_a"] = ss(optionA.trimmed());
    json["option_b"] = ss(optionB.trimmed());
    json["option_c"] = ss(optionC.trimmed());
    json["option_d"] = ss(optionD.trimmed());
    json["correct_option"] = ss(correctOption);
    return json;
}

QString *QuestionDraft::option(int index)
{
    switch (index) {
    case 0: return &optionA;
    case 1: return &optionB;
    case 2: return &optionC;
    default: return &optionD;
    }
}

QList<qint64> parseIds(const Json *value)
{
    return featureForm::parseIds(value, featureForm::IdText::bracketsStripped);
}

EditorState editorStateFor(const std::optional<Json> &existing, const std::vector<Json> &questions)
{
    EditorState state;
    state.duration = QStringLiteral("30");
    if (existing) {
        state.title = textAt(*existing, "title");
        state.description = textAt(*existing, "description");
        // The default of 30 stays when the field is missing. A stored text is taken as it is and
        // is read as a number only in editorBody().
        if (const Json *duration = json::find(*existing, "duration_minutes"); !json::isNone(duration))
            state.duration = json::text(duration);
        state.allClasses = featureForm::truthy(json::find(*existing, "all_classes"));
        state.selectedIds = parseIds(json::find(*existing, "class_ids"));
        // A test may carry a single class_id instead of a list: with no ids in class_ids, a
        // class_id of "7" selects class 7.
        if (state.selectedIds.isEmpty()) {
            bool ok = false;
            const qint64 id = textAt(*existing, "class_id").toLongLong(&ok);
            if (ok)
                state.selectedIds << id;
        }
    }
    for (const Json &question : questions)
        if (question.is_object())
            state.questions.push_back(QuestionDraft::fromJson(question));
    // The editor thus starts with at least one question, blank and with "A" as its correct letter.
    if (state.questions.empty())
        state.questions.emplace_back();
    return state;
}

qint64 durationMinutes(const QString &text)
{
    bool ok = false;
    const qint64 minutes = text.trimmed().toLongLong(&ok);
    // " 45 " gives 45, while "4.5", "abc" and an empty text give 30.
    return ok ? minutes : 30;
}

QString classNames(const EditorState &state)
{
    if (state.allClasses)
        return QStringLiteral("All Classes");
    QStringList labels;
    // Walking the rows instead of the ids gives the names in list order. A selected id without a
    // row adds no name here, yet editorBody() still sends it in class_ids.
    for (const Json &row : state.classRows) {
        const auto id = classRecord::id(row);
        if (id && state.selectedIds.contains(*id))
            labels << classRecord::label(row);
    }
    return labels.join(QStringLiteral(", "));
}

Json editorBody(const EditorState &state)
{
    Json body = Json::object();
    body["all_classes"] = state.allClasses;
    Json ids = Json::array();
    for (const qint64 id : state.selectedIds)
        ids.push_back(id);
    body["class_ids"] = ids;
    body["class_names"] = ss(classNames(state));
    // The single class_id is the class ticked first: ids 9, 4 give 9. It is null for all classes
    // or none, while class_ids is filled from the selection either way.
    body["class_id"] = state.allClasses || state.selectedIds.isEmpty() ? Json() : Json(state.selectedIds.first());
    body["title"] = ss(state.title.trimmed());
    body["description"] = ss(state.description.trimmed());
    body["duration_minutes"] = durationMinutes(state.duration);
    Json questions = Json::array();
    for (const QuestionDraft &draft : state.questions)
        questions.push_back(draft.toJson());
    body["questions"] = questions;
    return body;
}

bool hasTarget(const EditorState &state)
{
    return state.allClasses || !state.selectedIds.isEmpty();
}

// ---- The score board and the results -------------------------------------------------------------

ScoreFigures scoreFigures(const Json &result)
{
    ScoreFigures f;
    f.score = json::wholeNumber(json::find(result, "score")).value_or(0);
    f.total = json::wholeNumber(json::find(result, "total_questions")).value_or(0);
    const Json *percentage = json::find(result, "percentage");
    // A percentage in the record wins over the computed one. If it is present but unreadable or
    // not finite it counts as 0 and is not worked out from the score.
    if (!json::isNone(percentage)) {
        const auto read = json::number(percentage);
        f.percentage = read && std::isfinite(*read) ? *read : 0;
    } else {
        f.percentage = f.total == 0 ? 0 : double(f.score) * 100.0 / double(f.total);
    }
    // The limit itself passes: 8 of 20 is 40 and passes, 7 of 20 is 35 and does not.
    f.passed = f.percentage >= 40;
    f.fill = f.total == 0 ? 0 : std::clamp(double(f.score) / double(f.total), 0.0, 1.0);
    if (const Json *wrong = json::find(result, "wrong_answers"); wrong && wrong->is_array())
        for (const Json &item : *wrong)
            if (item.is_object())
                f.wrongAnswers.push_back(item);
    return f;
}

std::vector<Json> resultsOrder(std::vector<Json> results)
{
    const auto scoreOf = [](const Json &r) { return json::wholeNumber(json::find(r, "score")).value_or(0); };
    // The comparison must stay strictly greater: the sort needs equal scores to compare false both
    // ways, and that also keeps their order.
    std::stable_sort(results.begin(), results.end(), [&](const Json &a, const Json &b) { return scoreOf(a) > scoreOf(b); });
    return results;
}

QString resultSubtitle(const Json &result)
{
    QStringList classParts;
    for (const char *key : {"class_name", "section"}) {
        const QString part = textAt(result, key).trimmed();
        if (!part.isEmpty())
            classParts << part;
    }
    QStringList parts;
    if (!classParts.isEmpty())
        parts << classParts.join(QStringLiteral(" - "));
    if (const QString when = textAt(result, "submitted_at"); !when.isEmpty())
        parts << when;
    return parts.join(QStringLiteral(" - "));
}

// ---- Answer options ------------------------------------------------------------------------------

OptionLook OptionState::look() const
{
    if (correct)
        return OptionLook::correct;
    if (wrong)
        return OptionLook::wrong;
    if (selected)
        return OptionLook::selected;
    return OptionLook::neutral;
}

OptionState optionState(const QString &letter, const std::optional<QString> &selected, const std::optional<QString> &correct,
                        bool review)
{
    OptionState state;
    state.selected = selected && *selected == letter;
    // Outside review both flags stay false, so an option does not show whether it is right while
    // the test is being taken. In review with B selected and C correct, B is wrong, C is correct
    // and the other two are neutral.
    if (review) {
        state.correct = correct && *correct == letter;
        state.wrong = state.selected && !(correct && *correct == letter);
    }
    return state;
}

} // namespace qb::onlineTests
