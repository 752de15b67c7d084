#include "services/spreadsheet/zip_entries.h"

#include "platform/lazy_module.h"

namespace qb::spreadsheet {

namespace {

LazyModule &zipModule()
{
    static LazyModule module(modules::zip);
    return module;
}

} // namespace

std::unique_ptr<ZipEntries> makeZipEntries()
{
    if (const auto make = zipModule().function<ZipEntries *()>("qb_make_zip_entries"))
        return std::unique_ptr<ZipEntries>(make());
    return nullptr;
}

QByteArray writeZipEntries(const QList<QPair<QString, QByteArray>> &entries)
{
    QByteArray out;
    const auto write = zipModule().function<bool(const QList<QPair<QString, QByteArray>> &, QByteArray &)>("qb_write_zip_entries");
    if (!write || !write(entries, out))
        return {};
    return out;
}

} // namespace qb::spreadsheet
