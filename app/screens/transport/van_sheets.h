#pragma once
// The van screen's sheets for staff: the van sheet (create, or edit one van) and the sheet that
// assigns students of one or more classes to a van. Each opens over the screen through the
// navigator's overlay; its opener awaits it and learns whether it saved.

#include "core/json.h"
#include "screens/transport/class_picker_parts.h"

#include <qcoro/qcorotask.h>

#include <QFrame>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QToolButton;

namespace qb {

class BusyButton;
class FormBuilder;
class SaveRoutine;
class SchoolApiService;


// "Create Van" or "Edit Van": the plate and the route, sent trimmed with is_active true.
class VanSheet : public QFrame
{
    Q_OBJECT
public:
    VanSheet(std::shared_ptr<SchoolApiService> api, QString token, std::optional<Json> van, QWidget *parent = nullptr);

    // Opens the sheet; true once a save succeeded (the sheet then closed itself).
    static QCoro::Task<bool> run(std::shared_ptr<SchoolApiService> api, QString token, std::optional<Json> van);
    // The sheet of an open run, for tests and pictures.
    static QPointer<VanSheet> current();

    FormBuilder *form() const { return m_form; }

private:
    QCoro::Task<std::optional<QString>> save(Json body);

    std::shared_ptr<SchoolApiService> m_api;
    QString m_token;
    std::optional<Json> m_van;
    FormBuilder *m_form;
};

// "Assign Students to <plate>".
class AssignStudentsSheet : public QFrame
{
    Q_OBJECT
public:
    struct Start : transport::ClassesAndStudents
    {
    };
    // The classes, then the first class's students (every class's without one); a failure
    // leaves the students empty.
    static QCoro::Task<Start> load(std::shared_ptr<SchoolApiService> api, QString token);
    // Loads, then opens the sheet while screen is shown; true once the assignment was sent.
    static QCoro::Task<bool> run(std::shared_ptr<SchoolApiService> api, QString token, Json van, QPointer<QWidget> screen);
    static QPointer<AssignStudentsSheet> current();

    AssignStudentsSheet(std::shared_ptr<SchoolApiService> api, QString token, Json van, Start start, QWidget *parent = nullptr);

    QStringList chosenIds() const { return m_chosen; }
    QComboBox *classBox() const { return m_classBox; }
    QLineEdit *searchField() const { return m_search; }
    QListView *studentList() const { return m_list; }
    QLabel *selectedLine() const { return m_selected; }
    QPushButton *selectClassButton() const { return m_selectClass; }
    QLineEdit *stopField() const { return m_stop; }
    BusyButton *assignButton() const { return m_assign; }
    QStackedWidget *body() const { return m_body; }
    bool isLoadingStudents() const { return m_loading; }
    // Ticks or unticks the student with id (as a click on its box does).
    void setChosen(const QString &id, bool chosen);

signals:
    void studentsLoaded();

private:
    void showStudents();
    QCoro::Task<> chooseClass(qint64 classId);
    QCoro::Task<> assign();

    std::shared_ptr<SchoolApiService> m_api;
    QString m_token;
    Json m_van;
    JsonList m_classes;
    JsonList m_students;
    std::optional<qint64> m_classId;
    QStringList m_chosen;
    bool m_loading = false;
    quint64 m_classGeneration = 0;
    QComboBox *m_classBox = nullptr;
    QLineEdit *m_search;
    QStackedWidget *m_body;
    QLabel *m_selected;
    QListView *m_list;
    QStandardItemModel *m_rows;
    QPushButton *m_selectClass;
    QLineEdit *m_stop;
    BusyButton *m_assign;
    QToolButton *m_close;
    SaveRoutine *m_saving;
};

} // namespace qb
