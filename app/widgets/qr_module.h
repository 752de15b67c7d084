#pragma once
// The entry point of the app_qr module (qr_module.cpp), declared once for the module and for its
// caller (qr_code_widget.cpp): see platform/lazy_module.h.

#include "platform/lazy_module.h"

#include <QByteArray>

#include <vector>

// The modules of bytes in byte mode at error-correction level M, in the smallest version that
// holds them: width modules across, dark[row * width + column] nonzero for a dark one. False
// when the bytes are too long for version 40.
QB_MODULE_FUNCTION bool qb_encode_qr(const QByteArray &bytes, int &width, int &version, std::vector<unsigned char> &dark);
QB_MODULE_ENTRY(qb::modules::qr, qb_encode_qr);
