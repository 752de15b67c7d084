/*
 * Builds a width-limited column in the host and a flat search card with its field and clear
 * button, returned as pointers for the page to complete. The card is created but not yet placed in
 * column, so the caller decides when it goes in. Enter and the clear button both end in the
 * caller's search function, which takes no text and has to read the field itself.
 */
#include "screens/fees/office_fee_parts.h"

#include "core/app_theme.h"
#include "widgets/form_fields.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr int kColumnWidth = 980;

} // namespace

OfficeSearchColumn makeOfficeSearchColumn(QWidget *host, const QString &cardName, const QString &fieldName, const QString &hint,
                                          std::function<void()> search)
{
    OfficeSearchColumn parts;
    auto *outer = new QHBoxLayout(host);
    outer->setContentsMargins(16, 16, 16, 0);
    auto *inner = new QWidget(host);
    inner->setMaximumWidth(kColumnWidth);
    // The widget takes the full width up to its maximum; a wider host leaves it centred.
    outer->addWidget(inner, 1);
    parts.inner = inner;
    parts.column = new QVBoxLayout(inner);
    parts.column->setContentsMargins(0, 0, 0, 0);
    parts.column->setSpacing(12);

    parts.card = makeCard(inner, cardName, Corner::card, 12);
    parts.card->setGraphicsEffect(nullptr); // flat like the cards of the list under it
    parts.cardColumn = qobject_cast<QVBoxLayout *>(parts.card->layout());
    parts.cardColumn->setSpacing(10);
    QLineEdit *field = makeInputField(parts.card, fieldName, hint, QStringLiteral("search"), true);
    parts.field = field;
    auto *clear = new FieldIcon(field, QStringLiteral("x"), QLineEdit::TrailingPosition);
    clear->action()->setObjectName(fieldName + QStringLiteral("Clear"));
    clear->action()->setToolTip(QStringLiteral("Clear"));
    if (clear->button())
        clear->button()->setObjectName(fieldName + QStringLiteral("Clear"));
    // The field is emptied first so that search reads the empty text. clear() does not emit
    // returnPressed, so search has to be called here. With the field as context, the connection
    // ends when the field is destroyed.
    QObject::connect(clear->action(), &QAction::triggered, field, [field, search] {
        field->clear();
        search();
    });
    QObject::connect(field, &QLineEdit::returnPressed, field, [search] { search(); });
    parts.cardColumn->addWidget(field);
    return parts;
}

} // namespace qb
