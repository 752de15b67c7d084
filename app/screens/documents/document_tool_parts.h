#pragma once
// Pieces the certificate studio and the ID card designer both build: the choices of a fixed word
// list, and the page a role gets when the tool is not for it.

#include "widgets/form_builder.h"

#include <QStringList>

class QWidget;

namespace qb::documents {

// One choice per text, the text being both the value and the label.
QList<FieldOption> textOptions(const QStringList &texts);

// A page with the tool's title bar (back pops it) and "Not available for your role" with line.
QWidget *roleUnavailablePanel(const QString &objectName, const QString &title, const QString &line, char32_t icon);

} // namespace qb::documents
