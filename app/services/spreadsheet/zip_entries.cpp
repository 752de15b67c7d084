/*
 * Looks up the ZIP module's entry point on each call, so a module that cannot supply it yields a
 * null reader or an empty archive.
 */
#include "services/spreadsheet/zip_entries.h"

#include "services/spreadsheet/zip_module.h"

namespace qb::spreadsheet {

std::unique_ptr<ZipEntries> makeZipEntries()
{
    if (const auto make = moduleFunction<qb_make_zip_entries>())
        return std::unique_ptr<ZipEntries>(make());
    return nullptr;
}

QByteArray writeZipEntries(const QList<QPair<QString, QByteArray>> &entries)
{
    QByteArray out;
    const auto write = moduleFunction<qb_write_zip_entries>();
    if (!write || !write(entries, out))
        return {};
    return out;
}

} // namespace qb::spreadsheet
