#pragma once
// A label of text in a style of the type scale, named for tests; secondary gives it the theme's
// secondary text colour.

#include "core/app_theme.h"

#include <QString>

class QLabel;
class QWidget;

namespace qb {

QLabel *makeTextLabel(const QString &text, const QString &objectName, const TextStyle &style, QWidget *parent,
                      bool secondary = false);

} // namespace qb
