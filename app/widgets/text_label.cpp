#include "widgets/text_label.h"

#include "widgets/form_fields.h"

#include <QLabel>

namespace qb {

QLabel *makeTextLabel(const QString &text, const QString &objectName, const TextStyle &style, QWidget *parent,
                      bool secondary)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    setTextStyle(label, style);
    if (secondary)
        label->setProperty("secondary", true);
    return label;
}

} // namespace qb
