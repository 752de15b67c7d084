#pragma once
// The flat top bar of a page in the theme's top-bar colours: an optional back button
// (objectName "backButton") and the title (objectName "appBarTitle").

#include <QColor>
#include <QFrame>
#include <QString>

namespace qb {

// White on color (the theme's seed when invalid), 56 high.
QFrame *makeTopBar(QWidget *parent, const QString &title, bool withBack, const QColor &color = {});

} // namespace qb
