#pragma once
// The entry point of the app_printing module (printing_module.cpp), declared once for the module
// and for its caller (real_desktop.cpp): see platform/lazy_module.h.

#include "platform/lazy_module.h"

namespace qb {
class Printer;
} // namespace qb

// Printing through Qt Print Support and the system's print dialog; the caller owns the printer.
QB_MODULE_FUNCTION qb::Printer *qb_make_printer();
QB_MODULE_ENTRY(qb::modules::printing, qb_make_printer);
