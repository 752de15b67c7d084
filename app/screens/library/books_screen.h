#pragma once
// The library's book catalogue: a configuration of the module workspace on /books, whose title
// bar adds "Info" (the import help and the sample workbook), "Import" (a CSV or XLSX catalogue
// sent in one POST /books/import) and "Export" (the whole catalogue as an XLSX workbook in the
// downloads folder) for the administrator, the librarian and the library staff.
//
// Object names: the buttons "bookCatalogInfo", "bookCatalogImport", "bookCatalogExport".

#include "workspace/module_feature_screen.h"

#include <qcoro/qcorotask.h>

#include <QPointer>

#include <functional>

namespace qb {

class AuthProvider;

namespace books {

inline constexpr char32_t kBooksIcon = 0xE923; // book

// The catalogue's configuration. auth gives the catalogue buttons the signed-in user and the
// access token (nullptr: no buttons).
FeatureScreenConfig catalogConfig(AuthProvider *auth);

// Item functions.
QString bookTitle(const Json &item);
// Classes ("All Classes" or class_names), subjects ("All Subjects", subject_names or subject)
// and the description, each left out when blank, joined with " - ".
QString bookSubtitle(const Json &item);

// Who gets "Info", "Import" and "Export": the administrator, the librarian and the library staff.
bool mayUseCatalogFiles(std::optional<UserRole> role);

// The number an import announces: the reply's "imported" when it carries one, else the rows sent.
qint64 importedCount(const Json &reply, qint64 sent);

// The help dialog; "Download sample" writes the sample workbook into the downloads folder and
// reports it while screen is shown.
QCoro::Task<> showBookCatalogInfo(QWidget *screen);
// The sample workbook written into the downloads folder; its path, or "" after a failure (shown
// as a toast while screen is shown).
QCoro::Task<QString> downloadBookSample(QWidget *screen);
// Picks a file, reads it and sends its books; reload runs after a success. Reports its result
// while screen is shown. Nothing happens without a token or when the dialog is cancelled.
QCoro::Task<> importBookCatalog(QWidget *screen, QPointer<AuthProvider> auth, std::function<void()> reload);
// Writes the catalogue as a workbook into the downloads folder and reports it; the path, or ""
// when nothing was written.
QCoro::Task<QString> exportBookCatalog(QWidget *screen, QPointer<AuthProvider> auth);

} // namespace books

class BooksScreen : public ModuleFeatureScreen
{
    Q_OBJECT
public:
    explicit BooksScreen(AuthProvider &auth, QWidget *parent = nullptr);
};

} // namespace qb
