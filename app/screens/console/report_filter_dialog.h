#pragma once
// The report centre's questions: the report filter dialog (a class and a period), the
// attendance options dialog (a class and a month) and the two class pickers they open. Each
// opens on the main navigator's overlay and is awaited; dismissing one gives nothing.

#include "screens/console/report_center_screen.h"

#include <QWidget>

#include <memory>
#include <optional>

class QComboBox;
class QPushButton;

namespace qb {

class ElidedLabel;

class ReportFilterDialog : public QWidget
{
    Q_OBJECT
public:
    enum class Mode { report, attendance };

    // The class, period and labels for the strength and fee reports; nothing when cancelled.
    static QCoro::Task<std::optional<ReportFilters>> pickReportFilters(ClassList classes, QString title);
    // The class and month of the attendance report (classId and month only); nothing when
    // cancelled.
    static QCoro::Task<std::optional<ReportFilters>> pickAttendanceOptions(ClassList classes);
    // The picked class id, "all" for the "All classes" row, nothing when dismissed.
    static QCoro::Task<std::optional<QString>> selectReportClass(ClassList classes, QString currentId);
    // The picked class id, nothing when dismissed.
    static QCoro::Task<std::optional<QString>> selectAttendanceClass(ClassList classes, QString currentId);

    ReportFilterDialog(Mode mode, ClassList classes, const QString &title, QWidget *parent = nullptr);

    QString chosenClassId() const { return m_classId; }
    QString chosenMonth() const;
    // The filter record "Generate" gives.
    ReportFilters result() const;
    // The text of the class field.
    QString classFieldText() const;

signals:
    void generated();
    void cancelled();

private:
    QCoro::Task<> chooseClass();
    void setClassId(const QString &id);
    // The label of an id: the report table's, or the first matching class's.
    std::optional<QString> labelOf(const QString &id) const;

    Mode m_mode;
    ClassList m_classes;
    QString m_classId;
    QPushButton *m_classField;
    ElidedLabel *m_classValue;
    QComboBox *m_month;
    QPushButton *m_generate;
    bool m_choosing = false;
};

} // namespace qb
