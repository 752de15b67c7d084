/*
 * Fills each student from its index with short repeating cycles, so the same count gives the same
 * list and many values recur, while the id, name, admission number and phone number stay distinct.
 */
#pragma once
// Students as the backend sends them, for the list benchmarks: a dozen values of every kind, a
// nested guardian and a list of tags.

#include "core/json.h"

#include <string>
#include <vector>

namespace qb::bench {

inline std::vector<Json> sampleStudents(int count)
{
    static const char *const first[] = {"Aarav", "Meera", "Kabir", "Asha", "Zoya", "Rohan", "Diya", "Vivaan", "Ishita", "Arjun"};
    static const char *const last[] = {"Sharma", "Verma", "Rao", "Khan", "Patel", "Nair", "Singh", "Gupta", "Iyer", "Das"};
    std::vector<Json> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        Json row = Json::object();
        row["id"] = i + 1;
        // First and last names make 100 pairs before repeating; the index at the end keeps names
        // unique. Index 23 gives "Asha Rao 23".
        row["name"] = std::string(first[i % 10]) + " " + last[(i / 10) % 10] + " " + std::to_string(i);
        row["class_name"] = "Grade " + std::to_string(i % 12 + 1);
        row["section"] = std::string(1, char('A' + i % 4));
        row["roll_no"] = std::to_string(i % 60 + 1);
        row["admission_number"] = "ADM" + std::to_string(100000 + i);
        row["date_of_birth"] = "2014-06-03";
        row["fee_due"] = 1250.5 + i % 7;
        row["hostel"] = i % 3 == 0;
        // A null in every row, so readers of the list meet that kind too.
        row["transport"] = nullptr;
        row["guardian"] = Json{{"name", std::string("Guardian of ") + first[i % 10]}, {"phone", "98765" + std::to_string(10000 + i)}};
        row["tags"] = Json::array({i % 5 == 0 ? "prefect" : "member", "house " + std::to_string(i % 4)});
        // The row is not used again, so it is moved instead of copying its nested values.
        list.push_back(std::move(row));
    }
    return list;
}

} // namespace qb::bench
