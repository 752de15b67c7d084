#pragma once
// The entry points of the app_zip module (zip_module.cpp), declared once for the module and for
// its callers (zip_entries.cpp, and the fuzz targets, which build the module in): see
// platform/lazy_module.h.

#include "platform/lazy_module.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace qb::spreadsheet {
class ZipEntries;
} // namespace qb::spreadsheet

// A reader of archives in memory; the caller owns it.
QB_MODULE_FUNCTION qb::spreadsheet::ZipEntries *qb_make_zip_entries();
QB_MODULE_ENTRY(qb::modules::zip, qb_make_zip_entries);

// The archive of the named entries, in their order, into out; false when it cannot be written.
QB_MODULE_FUNCTION bool qb_write_zip_entries(const QList<QPair<QString, QByteArray>> &entries, QByteArray &out);
QB_MODULE_ENTRY(qb::modules::zip, qb_write_zip_entries);
