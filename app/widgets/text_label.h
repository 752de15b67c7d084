#pragma once
// A label of text in a style of the type scale, named for tests; secondary gives it the theme's
// secondary text colour. The wrapped form breaks long text onto further lines.

#include "core/app_theme.h"

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

namespace qb {

QLabel *makeTextLabel(const QString &text, const QString &objectName, const TextStyle &style, QWidget *parent,
                      bool secondary = false);
// The same, wrapping onto more lines, in color when it is valid (else the widget's own).
QLabel *makeWrappedLabel(const QString &text, const QString &objectName, const TextStyle &style, QWidget *parent,
                         const QColor &color = {});

} // namespace qb
