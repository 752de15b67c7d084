#pragma once
// The elements of the results screens. Each shows what it is given and hands taps back through
// the actions it is given; none keeps state or calls the backend.
//
//   StaffBreadcrumb        back arrow, title, subtitle (hidden when empty)
//   ClassAverageCard       the class average with a ring, and the number of students
//   ResultNavTile          one tap target: icon, title, subtitle, a green value, a chevron;
//   ClassResultTile        ... for one class
//   StudentResultTile      ... for one student
//   ExamResultSummaryCard  one result record: title, percentage, marks, subject lines, files
//   GuideSection           a headed list of hints of the import guide
//   ImportStatPill         a counter of the import preview
//   ImportPreviewTile      one row of the import preview

#include "core/app_theme.h"
#include "core/json.h"
#include "widgets/result_panel.h"

#include <QFrame>

#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;

namespace qb {

class ElidedLabel;

class StaffBreadcrumb : public ResultPanel
{
    Q_OBJECT
public:
    StaffBreadcrumb(const QString &title, const QString &subtitle, std::function<void()> back, QWidget *parent = nullptr);
    QString title() const;
    QString subtitle() const;
    bool subtitleShown() const;
    QAbstractButton *backButton() const { return m_back; }

protected:
    void applyColours() override;

private:
    QAbstractButton *m_back = nullptr;
    ElidedLabel *m_title = nullptr;
    ElidedLabel *m_subtitle = nullptr;
};

class ClassAverageCard : public ResultPanel
{
    Q_OBJECT
public:
    ClassAverageCard(double average, int students, QWidget *parent = nullptr);
    double average() const { return m_average; }
    QString averageText() const;
    QString studentsText() const;
    // How far the ring is filled, 0 … 1.
    double ringFill() const;

private:
    double m_average;
    ElidedLabel *m_averageLabel = nullptr;
    ElidedLabel *m_students = nullptr;
};

class ResultNavTile : public ResultPanel
{
    Q_OBJECT
public:
    ResultNavTile(const QString &title, const QString &subtitle, const QString &value, const QString &featherIcon,
                  std::function<void()> tap, QWidget *parent = nullptr);
    QString title() const;
    QString subtitle() const;
    QString value() const;
    QString icon() const { return m_icon; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_icon;
    std::function<void()> m_tap;
    ElidedLabel *m_title = nullptr;
    ElidedLabel *m_subtitle = nullptr;
    ElidedLabel *m_value = nullptr;
};

class ClassResultTile : public ResultNavTile
{
    Q_OBJECT
public:
    ClassResultTile(const QString &classLabel, const QString &subtitle, double average, std::function<void()> tap,
                    QWidget *parent = nullptr);
};

class StudentResultTile : public ResultNavTile
{
    Q_OBJECT
public:
    StudentResultTile(const QString &studentName, const QString &subtitle, double average, std::function<void()> tap,
                      QWidget *parent = nullptr);
};

// Opens or downloads a record's file: the address and the file name (none when the record has none).
using FileAction = std::function<void(const QString &url, const std::optional<QString> &fileName)>;

// The "Open" and "Download" buttons of the record's file, side by side in row and named
// namePrefix + "Open" and namePrefix + "Download"; each hands the record's "file_url" and
// "file_name" (none when absent or null) to its action when there is one.
struct FileButtons
{
    QHBoxLayout *row;
    QPushButton *open;
    QPushButton *download;
};
FileButtons makeFileButtons(QWidget *parent, const Json &record, const QString &namePrefix, FileAction open, FileAction download);

class ExamResultSummaryCard : public ResultPanel
{
    Q_OBJECT
public:
    ExamResultSummaryCard(const Json &record, double percentage, std::function<QString(double)> gradeRule,
                          FileAction open, FileAction download, QWidget *parent = nullptr);
    QString title() const;
    QString percentageText() const;
    QString summaryLine() const;
    // "subject|marks/total" for each subject line, in order.
    QStringList subjectLines() const;
    QPushButton *openButton() const { return m_open; }
    QPushButton *downloadButton() const { return m_download; }

    // The card's actions: a "more" button that opens a menu of "Edit" (only when edit is given)
    // and "Delete". Without a call the card has no menu.
    void setActions(std::function<void()> edit, std::function<void()> remove);
    QToolButton *menuButton() const { return m_menu; }
    // Opens the menu under its button (what a click on the button does).
    void openMenu();

protected:
    void applyColours() override;

private:
    ElidedLabel *m_title = nullptr;
    ElidedLabel *m_percentage = nullptr;
    ElidedLabel *m_summary = nullptr;
    std::vector<std::pair<ElidedLabel *, ElidedLabel *>> m_lines;
    QPushButton *m_open = nullptr;
    QPushButton *m_download = nullptr;
    QToolButton *m_menu = nullptr;
    std::function<void()> m_edit;
    std::function<void()> m_remove;
};

class GuideSection : public ResultPanel
{
    Q_OBJECT
public:
    GuideSection(const QString &heading, const QStringList &lines, QWidget *parent = nullptr);
    QString heading() const;
    QStringList lines() const;

    // The two sections of the import guide.
    static QString formatHeading();
    static QStringList formatLines();
    static QString stepsHeading();
    static QStringList stepsLines();

protected:
    void applyColours() override;

private:
    ElidedLabel *m_heading = nullptr;
    std::vector<QLabel *> m_lines;
};

class ImportStatPill : public ResultPanel
{
    Q_OBJECT
public:
    ImportStatPill(const QString &label, const QString &value, QWidget *parent = nullptr);
    QString label() const;
    QString value() const;

private:
    ElidedLabel *m_label = nullptr;
    ElidedLabel *m_value = nullptr;
};

class ImportPreviewTile : public ResultPanel
{
    Q_OBJECT
public:
    explicit ImportPreviewTile(const Json &row, QWidget *parent = nullptr);
    bool matched() const { return m_matched; }
    QString firstLine() const;
    QString secondLine() const;
    QString thirdLine() const;
    QString message() const;
    // "check-circle" or "alert-circle".
    QString icon() const { return m_icon; }
    QColor stateColour() const;
    // The border's colour: the state colour for a row that is not matched, else the outline.
    QColor borderColour() const;

private:
    bool m_matched;
    QString m_icon;
    ElidedLabel *m_first = nullptr;
    ElidedLabel *m_second = nullptr;
    ElidedLabel *m_third = nullptr;
    ElidedLabel *m_message = nullptr;
};

} // namespace qb
