#pragma once
// The report centre ("/reports"): four cards. Three of them run a report: they load the
// school's classes, ask for a class and a period in a dialog, fetch the report, lay out its
// document (report_documents.h) and open the print dialog; the fourth opens the payroll
// workspace. While a run is in progress a layer covers the body and takes every click and key,
// so only one run can start at a time. Nothing is kept between runs.

#include "widgets/tap_card.h"
#include "core/json.h"
#include "screens/console/report_documents.h"
#include "widgets/app_feedback.h"

#include <qcoro/qcorotask.h>

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QGridLayout;

namespace qb {

class AuthProvider;
class BusyLayer;
class SchoolApiService;

using ClassList = std::vector<Json>;

// One card of the grid: an icon on a tint of the card's colour, the title and a two-line
// description. A click, Enter or Space anywhere on it runs onTap.
class ReportCard : public TapCard
{
    Q_OBJECT
public:
    ReportCard(const QString &title, const QString &subtitle, const QString &featherIcon, const QColor &color,
               std::function<void()> onTap, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyColors();

    QString m_title;
    std::function<void()> m_onTap;
    class ElidedLabel *m_description;
};

class ReportCenterScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ReportCenterScreen(AuthProvider *auth, QWidget *parent = nullptr);
    ~ReportCenterScreen() override;

    bool isLoading() const { return m_isLoading; }

    // The three runs, as the cards start them. A run while another is in progress does nothing.
    void handleStudentStrengthReport();
    void handleAttendanceReport();
    void handleFeeCollectionReport();

    // ---- Rules, public so each can be checked alone ---------------------------------------

    // The id of a class as text: id, else class_id.
    static QString classId(const Json &klass);
    // name (else class_name, else "Class") and, when not blank, " - " and the trimmed section
    // (else section_name).
    static QString classLabel(const Json &klass);
    // "all" gives "Full year (<year>)"; a month number its name; anything else the current
    // month's name (the year and month of the platform clock).
    static QString periodLabel(const QString &month);
    // The period choices: the full year ("all"), then "January" to "December" ("1" to "12").
    static QList<std::pair<QString, QString>> periodChoices();
    // The fee rows of one class (class_id as text equal to classId); every row for "all".
    static std::vector<Json> feeRowsOfClass(const std::vector<Json> &rows, const QString &classId);

private:
    // What a report's own steps hand the common frame: the document to build from the brand
    // and the day, or nothing when the run ends there.
    using Builder = std::function<pdf::Pages(const PdfBrand &brand, const QDate &today)>;
    using Steps = QCoro::Task<std::optional<Builder>> (ReportCenterScreen::*)(ClassList classes, QString token);

    QCoro::Task<> run(Steps steps);
    // The dialog's answer, or nothing once the screen has been closed meanwhile.
    QCoro::Task<std::optional<ReportFilters>> answerWhileShown(QCoro::Task<std::optional<ReportFilters>> question);
    QCoro::Task<std::optional<Builder>> studentStrengthSteps(ClassList classes, QString token);
    QCoro::Task<std::optional<Builder>> attendanceSteps(ClassList classes, QString token);
    QCoro::Task<std::optional<Builder>> feeCollectionSteps(ClassList classes, QString token);

    void setLoading(bool loading);
    void showNotice(const QString &text, MessageKind kind);
    void layOutCards();
    void resizeEvent(QResizeEvent *event) override;

    AuthProvider *m_auth;
    std::shared_ptr<SchoolApiService> m_api;
    bool m_isLoading = false;
    QWidget *m_body;
    QGridLayout *m_grid;
    QList<ReportCard *> m_cards;
    BusyLayer *m_layer;
    int m_columns = 0;
};

} // namespace qb
