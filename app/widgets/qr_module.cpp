// The app_qr module: QR codes encoded by libqrencode, loaded by the app at the first code (see
// qr_code_widget.cpp), so the encoder is not mapped at start.
#include "widgets/qr_module.h"

#include <qrencode.h>

#include <QByteArray>
#include <QtGlobal>

#include <vector>

QB_MODULE_FUNCTION bool qb_encode_qr(const QByteArray &bytes, int &width, int &version, std::vector<unsigned char> &dark)
{
    QRcode *code = QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M);
    if (!code)
        return false;
    width = code->width;
    version = code->version;
    const size_t count = static_cast<size_t>(code->width) * static_cast<size_t>(code->width);
    dark.resize(count);
    for (size_t i = 0; i < count; ++i)
        dark[i] = code->data[i] & 1; // bit 0 is the dark flag
    QRcode_free(code);
    return true;
}
