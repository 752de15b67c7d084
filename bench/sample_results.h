/*
 * Builds the same rows on each run except for their dates, which follow the current day. Every
 * value is computed from the row's number, so no random source is needed.
 */
#pragma once
// The results the results benchmarks share: 10,000 exam results of 40 classes of 50 students,
// five subjects each, posted over the last 60 days.

#include "core/json.h"

#include <QDate>

#include <string>

namespace qb::bench {

inline constexpr int kRecords = 10'000;
inline constexpr int kClasses = 40;
inline constexpr int kStudentsPerClass = 50;

inline Json sampleResults()
{
    Json rows = Json::array();
    const QDate start = QDate::currentDate().addDays(-60);
    const char *subjects[] = {"English", "Mathematics", "Science", "Hindi", "Social Studies"};
    for (int i = 0; i < kRecords; ++i) {
        const int classIndex = i % kClasses;
        // The class changes with each row and the student after every 40, so 2,000 rows pass
        // before a student returns and each gets five results. Row 41 is class 1, student 1:
        // "Class 1 - B", student_id 10,051.
        const int student = (i / kClasses) % kStudentsPerClass;
        Json results = Json::array();
        // The remainder by 51 keeps marks from 0 to 50, within the total.
        for (int s = 0; s < 5; ++s)
            results.push_back(Json{{"subject", subjects[s]}, {"marks", (i * 7 + s * 13) % 51}, {"total_marks", 50}});
        rows.push_back(Json{{"id", i + 1},
                            {"title", "Unit Test " + std::to_string(i % 6 + 1)},
                            {"class_id", classIndex + 1},
                            {"class_name", "Class " + std::to_string(classIndex / 4 + 1) + " - " + std::string(1, char('A' + classIndex % 4))},
                            {"student_id", 10'000 + classIndex * kStudentsPerClass + student},
                            {"student_name", "Student " + std::to_string(classIndex * kStudentsPerClass + student)},
                            {"published_at", ss(start.addDays(i % 60).toString(Qt::ISODate)) + "T10:00:00"},
                            {"results", results}});
    }
    return rows;
}

} // namespace qb::bench
