#pragma once
// What the benchmarks of a big school's lists share: the rounds' count (QB_BENCH_ROUNDS), the app
// and its floor in turns with the side that leads alternated, a window shown at a size, and a
// loopback backend that serves the school's classes and students as the school's server does:
// every student for "/api/meta/students", a class's for "?class_id=N".

#include "context/session_fixture.h"
#include "core/json.h"
#include "support/loopback_backend.h"

#include <QSize>
#include <QTest>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace qb::bench {

// The rounds a run takes: QB_BENCH_ROUNDS when it is set to a positive count, else fallback.
inline int roundsOf(int fallback)
{
    bool ok = false;
    const int rounds = qEnvironmentVariableIntValue("QB_BENCH_ROUNDS", &ok);
    return ok && rounds > 0 ? rounds : fallback;
}

// The app's round and the floor's in turns, the one that leads alternated from round to round,
// so that neither always meets the machine's state the other left.
inline void alternateRounds(int rounds, const std::function<void()> &app, const std::function<void()> &floor)
{
    for (int r = 0; r < rounds; ++r) {
        if (r % 2) {
            floor();
            app();
        } else {
            app();
            floor();
        }
    }
}

inline void showAt(QWidget &widget, QSize size)
{
    widget.resize(size);
    widget.show();
    if (!QTest::qWaitForWindowExposed(&widget))
        std::printf("a window was not shown\n");
}

// Serves the classes (the reply of "/api/admin/classes") and the school's students, each class's
// (the students whose "class_id" is that class's number, 1 to the count of classes) written once.
inline void serveSchool(test::LoopbackBackend &backend, const Json &classes, const JsonList &school)
{
    const int count = int(classes.size());
    auto perClass = std::make_shared<std::vector<test::CannedReply>>();
    for (int level = 1; level <= count; ++level) {
        Json rows = Json::array();
        for (const Json &s : school) {
            if (s.value("class_id", 0) == level)
                rows.push_back(s);
        }
        perClass->push_back(test::CannedReply::json(test::envelope(rows)));
    }
    const test::CannedReply all = test::CannedReply::json(test::envelope(Json(school)));
    backend.on("GET", QStringLiteral("/api/admin/classes"), test::CannedReply::json(test::envelope(classes)));
    backend.on("GET", QStringLiteral("/api/meta/students"), [perClass, all, count](const test::RecordedRequest &r) {
        const int level = r.query.queryItemValue(QStringLiteral("class_id")).toInt();
        return level >= 1 && level <= count ? (*perClass)[size_t(level - 1)] : all;
    });
}

} // namespace qb::bench
