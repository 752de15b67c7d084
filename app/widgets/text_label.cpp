/*
 * Builds labels in two forms; the wrapped one starts from makeTextLabel(), so a change there
 * reaches both.
 */
#include "widgets/text_label.h"

#include "widgets/form_fields.h"

#include <QLabel>

namespace qb {

QLabel *makeTextLabel(const QString &text, const QString &objectName, const TextStyle &style, QWidget *parent,
                      bool secondary)
{
    // With a null parent the caller has to delete the label or give it a parent.
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    setTextStyle(label, style);
    if (secondary)
        label->setProperty("secondary", true);
    return label;
}

QLabel *makeWrappedLabel(const QString &text, const QString &objectName, const TextStyle &style, QWidget *parent,
                         const QColor &color)
{
    QLabel *label = makeTextLabel(text, objectName, style, parent);
    label->setWordWrap(true);
    // The default argument is an invalid colour and leaves the label's own.
    if (color.isValid())
        setTextColor(label, color);
    return label;
}

} // namespace qb
