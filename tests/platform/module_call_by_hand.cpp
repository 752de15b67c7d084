// A throw-away call site that crosses the modules' boundary by hand, as calls into the modules
// were written before each module had its header: the entry point's signature written again,
// and the looked-up address cast to it. check_module_entries.cmake must refuse it (see
// tests/CMakeLists.txt). It is never compiled.
#include <QByteArray>
#include <QLibrary>

extern "C" bool qb_encode_qr(const QByteArray &bytes, int &width);

bool encodedWidth(const QByteArray &bytes, int &width)
{
    using Encode = bool(const QByteArray &, int &);
    const auto encode = reinterpret_cast<Encode *>(QLibrary(QStringLiteral("app_qr")).resolve("qb_encode_qr"));
    return encode && encode(bytes, width);
}
