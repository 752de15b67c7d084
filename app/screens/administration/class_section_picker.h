#pragma once
// A form field that picks one class section in two steps: the class level first (all rows of
// Class 5), then the section within it. The caller hands it the class rows it may offer; the
// field loads nothing. Its value is the chosen row's class id.
#include "core/json.h"

#include <qcoro/qcorotask.h>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;

namespace qb {

class ClassSectionPicker : public QWidget
{
    Q_OBJECT
public:
    // One level of the sheet's first page: its name and its rows in the caller's order.
    struct Level
    {
        QString name;
        std::vector<Json> rows;
    };

    ClassSectionPicker(QString label, QString placeholder, std::vector<Json> classes, std::optional<qint64> classId,
                       std::function<void(qint64)> onChanged, bool required, QWidget *parent = nullptr);

    std::optional<qint64> value() const { return m_value; }
    // The text the field shows ("Class 2 - A"), or the placeholder.
    QString shownText() const;
    bool showsPlaceholder() const;
    // The form's check: "Class is required" when required and empty, else none.
    std::optional<QString> failure() const;
    // The check, its message shown under the field (with the field's border).
    std::optional<QString> validate();
    QString errorText() const;
    // What a form's checks take: the row that takes the focus and wears the border, its message
    // line and its caption.
    QPushButton *field() const { return m_field; }
    QLabel *messageLabel() const { return m_error; }
    QLabel *caption() const { return m_caption; }

    // Opens the two-page sheet; the chosen class id, or none when it was closed without one.
    QCoro::Task<std::optional<qint64>> pick();

    // The readers of a class row, and the levels in the sheet's order (rows without a numeric
    // id left out, sections in code-unit order of their lower-cased names).
    static std::optional<qint64> rowId(const Json &row);
    static QString rowLevel(const Json &row);
    static QString rowSection(const Json &row);
    static std::vector<Level> levelsOf(const std::vector<Json> &classes);

private:
    QCoro::Task<> pickAndApply();
    void refresh();

    QString m_label;
    QString m_placeholder;
    std::vector<Json> m_classes;
    std::optional<qint64> m_value;
    std::function<void(qint64)> m_onChanged;
    bool m_required;
    bool m_picking = false;
    QLabel *m_caption;
    QPushButton *m_field;
    QLabel *m_error;
};

} // namespace qb
