#pragma once
// Picks several subjects by name and writes them into a text field as one text ("Maths,
// Science"). The choice is held by name: two subjects of one name tick together, and a name in
// the field that no offered subject has stays chosen. The field changes only on "Apply".
//
// subjectDialog::open shows the "Select Subjects" dialog of the staff form around it: it loads the
// school's subjects itself and says so when there are none.
#include "core/json.h"
#include "core/overlay.h"

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QLineEdit;
class QVBoxLayout;

namespace qb {

class SchoolApiService;

class SubjectMultiSelectContent : public QWidget
{
    Q_OBJECT
public:
    // applied runs after "Apply" wrote the field (the dialog closes there).
    SubjectMultiSelectContent(std::vector<Json> subjects, QLineEdit *controller, std::function<void()> applied,
                              QWidget *parent = nullptr);

    // The names of a field text: split at ",", trimmed, empty parts dropped, each name once in
    // order of first appearance.
    static QStringList parseNames(const QString &text);

    QStringList selectedNames() const { return m_selected; }
    // The names of the rows shown now, in order.
    QStringList shownNames() const;

private:
    void rebuild();
    void toggle(const QString &name, bool on);
    void apply();

    std::vector<Json> m_subjects;
    QPointer<QLineEdit> m_controller;
    std::function<void()> m_applied;
    QStringList m_selected;
    QString m_query;
    QWidget *m_rows = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
};

namespace subjectDialog {

// Opens "Select Subjects" over the main window, loads the subjects through api and lets the
// user pick into field; completes when the dialog closes. Nothing opens without a token.
QCoro::Task<> open(std::shared_ptr<SchoolApiService> api, QPointer<QLineEdit> field, QString token);

} // namespace subjectDialog

} // namespace qb
