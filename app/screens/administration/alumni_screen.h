#pragma once
// The school's alumni directory: the alumni the backend returns for the search text and the
// chosen graduation year, the years with their head counts as chips, and the alumni sheet to
// add and edit an alumnus. Searching and filtering happen on the backend: every change of the
// search text or of the year reloads the list, and only the newest load is shown.

#include "core/async.h"
#include "core/json.h"

#include <qcoro/qcorotask.h>

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QAction;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace qb {

class ActionCardView;
class AuthProvider;
class RecordListModel;
class RowRoutine;
class SchoolApiService;
class TopBar;

class AlumniScreen : public QWidget
{
    Q_OBJECT
public:

    explicit AlumniScreen(AuthProvider &auth, QWidget *parent = nullptr);
    ~AlumniScreen() override;

    // Reloads the alumni (with the search text and the year) and the years.
    void reload();
    // The alumni sheet: with an alumnus it edits them, without one it adds an alumnus.
    void openAlumniForm(const Json *alumnus = nullptr);

    bool isLoading() const { return m_loading; }
    const JsonList &alumni() const { return m_alumni; }
    const JsonList &years() const { return m_years; }
    std::optional<QString> chosenYear() const { return m_year; }
    QString title() const;
    ActionCardView *list() const { return m_list; }
    RecordListModel *records() const { return m_records; }
    std::shared_ptr<SchoolApiService> api() const { return m_api; }
    QString token() const;

signals:
    // The newest load ended (applied or failed).
    void loadFinished();

private:
    QCoro::Task<> load();
    void setLoading(bool loading);
    void chooseYear(std::optional<QString> year);
    void showAlumni();
    void showYears();
    void openMenu(int row, QPoint at);
    QCoro::Task<> removeAlumnus(Json alumnus);

    AuthProvider *m_auth;
    std::shared_ptr<SchoolApiService> m_api;
    Generation m_generation;
    RowRoutine *m_deleting = nullptr; // the removals, one a record
    bool m_loading = true;
    JsonList m_alumni;
    JsonList m_years;
    QString m_search;
    std::optional<QString> m_year;

    TopBar *m_bar = nullptr;
    QLineEdit *m_searchField = nullptr;
    QWidget *m_chipRow = nullptr;
    QHBoxLayout *m_chipLayout = nullptr;
    QStackedWidget *m_body = nullptr; // placeholder, list, empty
    RecordListModel *m_records = nullptr;
    ActionCardView *m_list = nullptr;
};

} // namespace qb
