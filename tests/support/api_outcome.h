#pragma once
// How a backend-client call ended, for tests: its value or the kind and text of its failure.

#include "services/api_errors.h"
#include "support/await.h"

#include <QString>

#include <optional>

namespace qb::test {

struct ApiOutcome
{
    // "ok", "school" (SchoolApiException), "timeout", "transport", "format", "export", "file",
    // or "other".
    QString kind;
    QString text;
    bool ok() const { return kind == QLatin1String("ok"); }
};

inline ApiOutcome classify(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SchoolApiException &e) {
        return {QStringLiteral("school"), e.message};
    } catch (const ApiTimeoutError &e) {
        return {QStringLiteral("timeout"), e.text()};
    } catch (const ApiTransportError &e) {
        return {QStringLiteral("transport"), e.text()};
    } catch (const ApiFormatError &e) {
        return {QStringLiteral("format"), e.text()};
    } catch (const ApiExportError &e) {
        return {QStringLiteral("export"), e.text()};
    } catch (const ApiFileError &e) {
        return {QStringLiteral("file"), e.text()};
    } catch (const std::exception &e) {
        return {QStringLiteral("other"), QString::fromUtf8(e.what())};
    }
}

// Runs the task to its end; value receives its result when it succeeds.
template <typename T>
ApiOutcome outcomeOf(QCoro::Task<T> task, std::optional<T> *value = nullptr, int timeoutMs = 15000)
{
    try {
        T result = awaitTask(std::move(task), timeoutMs);
        if (value)
            *value = std::move(result);
        return {QStringLiteral("ok"), {}};
    } catch (...) {
        return classify(std::current_exception());
    }
}

inline ApiOutcome outcomeOf(QCoro::Task<> task, int timeoutMs = 15000)
{
    try {
        awaitTask(std::move(task), timeoutMs);
        return {QStringLiteral("ok"), {}};
    } catch (...) {
        return classify(std::current_exception());
    }
}

} // namespace qb::test
