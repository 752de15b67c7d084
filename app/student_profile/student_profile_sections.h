#pragma once
// The sections of the student profile sheet (the documents panel has its own file). Each only
// shows the record it is given; the header's close button is the one thing that acts.
//
//   Header             avatar (photo or initial), name, class line, close button
//   Panel              the rounded, bordered frame of every section: icon and title above
//   InfoSection        "Student Info": InfoRow per detail, custom attributes last
//   AttendanceSection  the ring, five StatPill counts and one MonthBar per month
//   ReportsSection     a list of ReportTile of one ReportType
//   EmptyPanel         "Profile report unavailable"

#include "core/app_theme.h"
#include "student_profile/student_profile_sheet.h"
#include "widgets/result_panel.h"

#include <QList>
#include <QPair>

#include <functional>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace qb {

class ElidedLabel;

// Colours that carry meaning, the same in light and dark.
inline constexpr PaletteColor kBlue = Palette::brand;
inline constexpr PaletteColor kGreen{0xFF10B981, 0xFF10B981};
inline constexpr PaletteColor kAmber{0xFFF59E0B, 0xFFF59E0B};
inline constexpr PaletteColor kRed{0xFFEF4444, 0xFFEF4444};
// The grey of empty tracks and months without attendance.
inline constexpr PaletteColor kTrack{0xFFE2E8F0, 0xFF374151};

enum class ReportType { exam, classTest, onlineTest };

// Number reads: a decimal number (text parsed), none when missing or unreadable; a whole
// number (truncated toward zero, text parsed), 0 when missing or unreadable.
std::optional<double> numberOf(const Json *value);
qint64 wholeOf(const Json *value);

// The details of InfoSection as label and value, in their order, empty values left out.
QList<QPair<QString, QString>> infoRows(const Json &student);
// blood_group -> "Blood Group".
QString attributeLabel(const QString &key);

// A report's percentage and marks text by its type; none or empty when it has none.
std::optional<double> percentage(const Json &record, ReportType type);
QString marksText(const Json &record, ReportType type);
// Subject, marks, grade and day joined by " - ".
QString detailLine(const Json &record, ReportType type);
// Green from 75, amber from 40, red below; by the unrounded value.
PaletteColor scoreColour(double percentage);

// A month bar: "87%" or "-" when its total is 0; the bar's height (8 for a total of 0).
QString monthText(const Json &month);
double monthBarHeight(const Json &month);
// Whether any month of attendance's "monthly" list has a total other than 0.
bool hasMarkedMonths(const Json &attendance);

class Panel : public ResultPanel
{
    Q_OBJECT
public:
    // featherIcon is the name of the header icon; content is placed below the header.
    Panel(const QString &objectName, const QString &title, const QString &featherIcon, QWidget *parent = nullptr);
    QVBoxLayout *body() const { return m_body; }
    QString title() const { return m_title; }

protected:
    void applyColours() override;

private:
    QString m_title;
    QString m_icon;
    QLabel *m_iconLabel = nullptr;
    QVBoxLayout *m_body = nullptr;
};

class Header : public QWidget
{
    Q_OBJECT
public:
    Header(const Json &student, std::function<void()> onClose, QWidget *parent = nullptr);
    QString name() const;
    QString classLine() const;
    // The resolved address of the photo; empty when the initial is shown.
    QString photoUrl() const { return m_photoUrl; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyColours();
    QString m_photoUrl;
    ElidedLabel *m_name = nullptr;
    ElidedLabel *m_class = nullptr;
    QToolButton *m_close = nullptr;
};

class InfoRow : public QWidget
{
    Q_OBJECT
public:
    InfoRow(const QString &label, const QString &value, QWidget *parent = nullptr);
    QString label() const;
    QString value() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyColours();
    QLabel *m_label = nullptr;
    QLabel *m_value = nullptr;
};

class InfoSection : public Panel
{
    Q_OBJECT
public:
    explicit InfoSection(const Json &student, QWidget *parent = nullptr);
};

class StatPill : public QWidget
{
    Q_OBJECT
public:
    StatPill(const QString &label, const QString &value, QWidget *parent = nullptr);
    QString text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

class MonthBar : public QWidget
{
    Q_OBJECT
public:
    explicit MonthBar(const Json &month, QWidget *parent = nullptr);
    QString percentText() const { return m_text; }
    QString label() const { return m_label; }
    // The bar's rectangle in this widget.
    QRectF barRect() const;
    QColor barColour() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QString m_label;
    double m_height = 8;
    bool m_marked = false;
};

class AttendanceSection : public Panel
{
    Q_OBJECT
public:
    explicit AttendanceSection(const Json &attendance, QWidget *parent = nullptr);
};

class ReportTile : public ResultPanel
{
    Q_OBJECT
public:
    ReportTile(const Json &record, ReportType type, QWidget *parent = nullptr);
    // The bar's colour, or none when the tile has no percentage.
    std::optional<QColor> barColour() const { return m_barColour; }

private:
    std::optional<double> m_percentage;
    std::optional<QColor> m_barColour;
};

class ReportsSection : public Panel
{
    Q_OBJECT
public:
    ReportsSection(const QString &objectName, const QString &title, const QString &featherIcon,
                   const qb::JsonList &records, ReportType type, QWidget *parent = nullptr);
};

class EmptyPanel : public Panel
{
    Q_OBJECT
public:
    explicit EmptyPanel(QWidget *parent = nullptr);
};

} // namespace qb
