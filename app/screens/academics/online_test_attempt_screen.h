#pragma once
// Taking or reviewing one online test: the questions with their four options, one answer per
// question, "Submit Test" (all answers in one request) and the score board; a review shows the
// stored answers with the wrong and the correct option marked and ends with "Done".
//
// The answer key reaches a taker only after submitting: while attempting, the screen keeps no
// correct_option of the questions it loaded and passes none on; only a review reads it.

#include "core/json.h"
#include "services/school_api_service.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QWidget>

#include <memory>
#include <vector>

class QPushButton;
class QScrollArea;

namespace qb {

class SaveRoutine;

class AuthProvider;
class ElidedLabel;
class LoadingPage;

class OnlineTestAttemptScreen : public QWidget
{
    Q_OBJECT
public:
    OnlineTestAttemptScreen(AuthProvider &auth, QString testId, bool review, QWidget *parent = nullptr);
    ~OnlineTestAttemptScreen() override;

    bool isReview() const { return m_review; }
    bool isSubmitting() const;
    // The questions as kept (without correct_option while attempting).
    const std::vector<Json> &questions() const { return m_questions; }
    const QHash<QString, QString> &answers() const { return m_answers; }

private:
    QCoro::Task<Json> fetch();
    bool showDetail(Json &detail);
    void rebuild();
    void choose(const QString &questionId, const QString &letter);
    QCoro::Task<> submit();

    AuthProvider *m_auth;
    std::shared_ptr<SchoolApiService> m_api;
    QString m_testId;
    bool m_review;
    Json m_test = Json::object();
    Json m_attempt = Json::object();
    std::vector<Json> m_questions;
    QHash<QString, QString> m_answers;
    SaveRoutine *m_submitting = nullptr;

    LoadingPage *m_page = nullptr;
    ElidedLabel *m_title = nullptr;
    ElidedLabel *m_subtitle = nullptr;
    QScrollArea *m_scroll = nullptr;
    QPushButton *m_button = nullptr;
};

} // namespace qb
