#pragma once
// Open, Download and Share of one published document, as the published documents list and the
// parents' lists do them: a document with a stored file goes through AttachmentActions; one with
// only a render payload is drawn by the screen's renderer first. No step fails silently: a
// failure shows "Unable to open: ", "Download failed: " or "Share failed: " with its text while
// the screen is shown.

#include "widgets/document_renderer.h"
#include "widgets/format_sheet.h"

#include <qcoro/qcorotask.h>

#include <QString>

class QWidget;

namespace qb {

struct DocumentAction
{
    Json document;
    QString url;          // the stored file; empty: drawn by renderer
    QString fileName;     // the name shown and saved under
    QString format;       // the format a drawing is made in: "pdf" or "jpg"
    DocumentRenderer renderer;
    // Shown (as an error) when there is no stored file and nothing is drawn; empty: silence.
    QString notAvailableText;
};

// Where a saved file is, as the user reads it: its path under the home folder
// ("Downloads/Quillbury/card.pdf"), else its whole path; native separators.
QString shownLocation(const QString &path);
// The saved-file popup's line: the file written and its folder ("card.pdf in Downloads/Quillbury").
QString savedFileLine(const QString &path);
// What a failed Open says: where the file was saved and why it did not open
// ("Saved to Downloads/Quillbury/card.pdf but no program opens .pdf files").
QString openFailureText(const QString &path);

// The format sheet with rows; empty text when it is dismissed.
QCoro::Task<QString> askDocumentFormat(QString title, std::vector<FormatRow> rows, QString namePrefix);

// Previews a stored picture; saves any other file (or draws it) and opens it with its
// application; a file that will not open is reported with where it was saved.
QCoro::Task<> openPublishedDocument(QWidget *screen, DocumentAction action);
// Saves the stored file with the "File Downloaded" popup; reports a drawn one with the saved
// popup titled savedTitle. The popup names the file written and its folder.
QCoro::Task<> downloadPublishedDocument(QWidget *screen, DocumentAction action, QString savedTitle);
// Shares the stored file; a drawn one goes to the share hand-off (shareLocalFile) or, with
// savedPopup, to the saved popup with its default title.
QCoro::Task<> sharePublishedDocument(QWidget *screen, DocumentAction action, bool savedPopup);

} // namespace qb
