#pragma once
// "Info" of the users screen: the help sheet on what the import accepts, and the example file of
// the current mode that it hands out.

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>

class QWidget;

namespace qb {

class RandomSource;

// A password of the examples' form: a capitalised word, "@" and three digits.
QString examplePassword(RandomSource &random);
// The example file's text: the header line and its rows, each ending in a line feed. Every
// written file gets fresh passwords.
QString importExampleText(bool studentMode, RandomSource &random);
// "student_import_example.csv" or "staff_import_example.csv".
QString importExampleFileName(bool studentMode);

// Writes the example into the downloads folder (replacing an older one) and reports it with the
// saved-file popup while screen is shown; a failed write shows "Download failed: ...". Returns
// the path, or "" when nothing was written.
QCoro::Task<QString> downloadImportExample(QWidget *screen, bool studentMode);

// The help sheet of the mode; its button writes the example. Completes when the sheet closes.
QCoro::Task<> showManagementInfo(QWidget *screen, bool studentMode);

} // namespace qb
