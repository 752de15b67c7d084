#pragma once
// The top of a centred status dialog: an icon in a pale circle of its colour, then the title
// in bold, centred. The upload progress dialog and the saved-file popup open with it.

#include <QColor>
#include <QString>

class QVBoxLayout;
class QWidget;

namespace qb {

// Adds the circle (objectName iconName) and the title (objectName titleName) to layout.
void addDialogHeading(QVBoxLayout *layout, QWidget *parent, const QString &featherIcon, const QColor &color,
                      const QString &title, const QString &iconName, const QString &titleName);

} // namespace qb
