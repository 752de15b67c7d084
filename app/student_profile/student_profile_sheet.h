#pragma once
// The student profile sheet: one student's header, details, documents, attendance and reports
// in a bottom sheet the user drags between 48 % and 96 % of the window's height. The opener
// hands in a student map; the sheet loads the full profile by the map's id (else student_id)
// and redraws every section after a document is added or deleted.
//
// The readers below are what every section reads backend values through; none of them fails:
//   text(map, keys, fallback)  the first key whose value, as trimmed text, is neither empty
//                              nor "null" in any letter case; else fallback
//   map(value)                 the value when it is an object, else an empty object
//   list(value)                the objects of a list, in order; anything else gives none

#include "core/json.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

class QProgressBar;
class QVBoxLayout;

namespace qb {

class AuthProvider;

namespace studentProfile {


// Trimmed of Unicode white space and the byte-order mark.
QString trimmed(const QString &text);
QString text(const Json &map, std::initializer_list<std::string_view> keys, const QString &fallback = {});
Json map(const Json *value);
Json map(const Json &value);
JsonList list(const Json *value);
JsonList list(const Json &value);

} // namespace studentProfile

class StudentProfileSheet : public QWidget
{
    Q_OBJECT
public:
    enum class State { loading, failed, loaded };

    StudentProfileSheet(AuthProvider &auth, Json student, QWidget *parent = nullptr);
    ~StudentProfileSheet() override;

    // Opens the sheet for student on the main navigator's overlay; completes when it closes.
    static QCoro::Task<> open(AuthProvider &auth, Json student);

    const Json &student() const { return m_student; }
    State state() const { return m_state; }
    // The student record the header and the details show: the answer's non-empty student,
    // else the map the sheet was opened with.
    Json shownStudent() const;
    // Loads the profile again (after a document change); the header keeps the last answer.
    void reload();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> load();
    void rebuild();
    void close();

    QPointer<AuthProvider> m_auth;
    Json m_student;
    std::optional<Json> m_answer;
    State m_state = State::loading;
    bool m_started = false;
    int m_generation = 0;
    QVBoxLayout *m_headSlot = nullptr;
    QPointer<QWidget> m_header;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_body = nullptr;
};

} // namespace qb
