#pragma once
// The rules of the online tests, as pure functions: the date a test is listed on, the day's page
// of tests, the question drafts of the editor and the body it sends, the score board's figures,
// the order of a test's results and the look of an answer option. Nothing here touches a widget.

#include "core/json.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace qb::onlineTests {

// ---- The list ----------------------------------------------------------------------------------

// The moment a test stands for: the first of starts_at, ends_at, published_at, created_at and
// updated_at whose text reads as an ISO-8601 date or date-time. A date alone is local midnight;
// a value with "Z" or an offset is kept in UTC (so it lies on its UTC day), any other value is
// local time. None of them: the start of the Unix epoch, in local time.
QDateTime itemDate(const Json &test);
// The calendar day of itemDate, in the zone the moment was read in.
QDate itemDay(const Json &test);
// An ISO-8601 date or date-time text as itemDate reads it; none when it is not one.
std::optional<QDateTime> parseIsoMoment(const QString &text);

// The tests of day, newest first.
std::vector<Json> testsOnDay(const std::vector<Json> &tests, const QDate &day);
// "5 Mar 2025".
QString dayLabel(const QDate &day);
// "1 test", "0 tests", "23 tests".
QString countLabel(int count);
constexpr int kPageSize = 10;
// How many of a day's tests pages shows, and how many "Load more" still counts.
int visibleCount(int pages, int dayCount);
int remainingCount(int pages, int dayCount);

// ---- The editor ----------------------------------------------------------------------------------

// One question being edited: its text, four option texts and the correct letter.
struct QuestionDraft
{
    QString question;
    QString optionA, optionB, optionC, optionD;
    QString correctOption = QStringLiteral("A");

    // The texts of question and option_a … option_d; the upper-cased correct_option, "A" when it
    // is missing or empty.
    static QuestionDraft fromJson(const Json &question);
    // question, option_a … option_d trimmed, correct_option as held.
    Json toJson() const;
    QString *option(int index);
};

// Class ids of a stored test, from a list or from a text such as "[4, 9]" or "\"4\",\"9\"".
QList<qint64> parseIds(const Json *value);
// What the editor sends, built from its state.
struct EditorState
{
    bool allClasses = false;
    QList<qint64> selectedIds; // in the order they were ticked
    std::vector<Json> classRows;
    QString title, description, duration;
    std::vector<QuestionDraft> questions;
};
// The state of an opening: a new test, or a stored one with its questions.
EditorState editorStateFor(const std::optional<Json> &existing, const std::vector<Json> &questions);
// The duration text, trimmed, as a whole number; 30 when it is not one.
qint64 durationMinutes(const QString &text);
// The labels of the selected classes in the order of the rows, joined with ", "; "All Classes"
// when the flag is set.
QString classNames(const EditorState &state);
// all_classes, class_ids, class_names, class_id, title, description, duration_minutes, questions.
Json editorBody(const EditorState &state);
// No class and not all classes: nothing may be sent.
bool hasTarget(const EditorState &state);

// ---- The score board and the results -------------------------------------------------------------

struct ScoreFigures
{
    qint64 score = 0;
    qint64 total = 0;
    double percentage = 0;
    bool passed = false;
    double fill = 0; // score / total within 0 … 1; 0 when the total is 0
    std::vector<Json> wrongAnswers;
};
ScoreFigures scoreFigures(const Json &result);

// The attempts of a test, highest score first (the whole number of score's text, else 0); equal
// scores keep their order.
std::vector<Json> resultsOrder(std::vector<Json> results);
// "Class 5 - A - 2025-03-04 10:00:00": the class and section that are not blank, then the time.
QString resultSubtitle(const Json &result);

// ---- Answer options ------------------------------------------------------------------------------

enum class OptionLook { neutral, selected, correct, wrong };
struct OptionState
{
    bool selected = false;
    bool correct = false;
    bool wrong = false;
    // The first that holds: correct, wrong, selected, else neutral.
    OptionLook look() const;
};
// The state of option letter: selected when the selected letter is it; in review, correct when
// the correct letter is it and wrong when it was selected and is not the correct one. Letters
// compare exactly.
OptionState optionState(const QString &letter, const std::optional<QString> &selected,
                        const std::optional<QString> &correct, bool review);

} // namespace qb::onlineTests
