// The fuzz targets build the ZIP module in: its entry points are reached directly, where the app
// loads the module (app/services/spreadsheet/zip_entries.cpp).
#include "services/spreadsheet/zip_entries.h"
#include "services/spreadsheet/zip_module.h"

namespace qb::spreadsheet {

std::unique_ptr<ZipEntries> makeZipEntries()
{
    return std::unique_ptr<ZipEntries>(qb_make_zip_entries());
}

QByteArray writeZipEntries(const QList<QPair<QString, QByteArray>> &entries)
{
    QByteArray out;
    return qb_write_zip_entries(entries, out) ? out : QByteArray();
}

} // namespace qb::spreadsheet
