#pragma once
// The entry point of the app_keychain module (keychain_module.cpp), declared once for the module
// and for its caller (real_keychain.cpp): see platform/lazy_module.h.

#include "platform/lazy_module.h"

class QString;

namespace qb {
class SecureStore;
} // namespace qb

// The Secret Service's store for service; the caller owns it.
QB_MODULE_FUNCTION qb::SecureStore *qb_keychain_make_store(const QString &service);
QB_MODULE_ENTRY(qb::modules::keychain, qb_keychain_make_store);
