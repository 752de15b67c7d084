#pragma once
// The sheet in which a file format is chosen ("PDF" or "JPG" before a document is written): a
// bottom sheet with a drag handle, an optional title, and one row per format with its icon, its
// label and an optional line under it. A click on an enabled row (or Enter or Space on it)
// closes the sheet with the row's value; a disabled row is greyed and cannot be chosen. A
// dismissal (Esc, a click on the scrim) gives none.
//
// Object names start with FormatSheetSetup::namePrefix ("formatSheet" unless set): the content
// "<p>Sheet", its handle "<p>Handle", the title "<p>Title" and the scrim "<p>Scrim". A row is
// named by its own objectName, else "<p>" followed by its value with a capital first letter
// ("formatSheetPdf").

#include <qcoro/qcorotask.h>

#include <QFrame>
#include <QPushButton>
#include <QString>

#include <optional>
#include <vector>

namespace qb {

struct FormatRow
{
    QString value;      // what the sheet gives back: "pdf", "jpg", ...
    QString icon;       // a Feather name ("file-text")
    QString label;      // "PDF"
    QString line;       // under the label; none when empty
    bool enabled = true;
    QString objectName; // the row's name; empty: the prefix and the value

    // The usual two: a PDF-document icon and "PDF" giving "pdf"; an image icon and "JPG"
    // giving "jpg".
    static FormatRow pdf(const QString &line = {}, bool enabled = true);
    static FormatRow jpg(const QString &line = {}, bool enabled = true);
};

struct FormatSheetSetup
{
    QString title; // "Download Format"; no title when empty
    std::vector<FormatRow> rows;
    QString namePrefix = QStringLiteral("formatSheet");
};

// One row: a button that paints the icon, the label and the line; text() is the label.
class FormatRowButton : public QPushButton
{
    Q_OBJECT
public:
    FormatRowButton(FormatRow row, QWidget *parent = nullptr);

    const FormatRow &row() const { return m_row; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    FormatRow m_row;
    bool m_keyboardFocus = false; // the focus came by Tab: show it
};

class FormatSheet : public QFrame
{
    Q_OBJECT
public:
    explicit FormatSheet(const FormatSheetSetup &setup, QWidget *parent = nullptr);

    // The row buttons, in the setup's order.
    const std::vector<FormatRowButton *> &rows() const { return m_rows; }

private:
    std::vector<FormatRowButton *> m_rows;
};

// Opens the sheet on the navigator's overlay and gives the chosen row's value, or none when
// the sheet was dismissed (or no navigator is up).
QCoro::Task<std::optional<QString>> pickFormat(FormatSheetSetup setup);

} // namespace qb
