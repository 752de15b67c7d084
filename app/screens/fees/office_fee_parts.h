#pragma once
// What the office's fee pages share (the class fees and the payment requests): their column
// over the page and the search card at its top.

#include <QString>

#include <functional>

class QFrame;
class QLineEdit;
class QVBoxLayout;
class QWidget;

namespace qb {

// The column of an office fee page, held to the page's reading width in the middle of host, and
// the flat search card at its top: the search field (fieldName, with hint) and its clear button
// (fieldName + "Clear"). search runs on Enter and once the field is cleared. The caller adds
// what else the card holds to cardColumn, then the card and the rest of the page to column.
struct OfficeSearchColumn
{
    QWidget *inner = nullptr; // the column's widget, the parent of the page's parts
    QVBoxLayout *column = nullptr;
    QFrame *card = nullptr;
    QVBoxLayout *cardColumn = nullptr;
    QLineEdit *field = nullptr;
};
OfficeSearchColumn makeOfficeSearchColumn(QWidget *host, const QString &cardName, const QString &fieldName, const QString &hint,
                                          std::function<void()> search);

} // namespace qb
