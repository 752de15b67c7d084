#pragma once
// Pictures drawn into generated images (a notice's poster, a timetable's picture): a school
// logo or an attached picture fetched from the web without the client key or a token, decoded,
// and never an error, since a picture that cannot be had is drawn without.

#include <qcoro/qcorotask.h>

#include <QImage>
#include <QString>

#include <optional>

namespace qb {

// The reference trimmed and made absolute (AttachmentActions::resolveUrl) when that gives an
// http or https URL; empty otherwise (blank, another scheme, a local file).
QString webPictureUrl(const QString &reference);

// The first frame of the picture at reference; none when webPictureUrl gives nothing, the fetch
// fails, answers outside 2xx, has not ended within deadlineMs (0: no deadline), or the body is
// no picture. Never throws.
QCoro::Task<std::optional<QImage>> fetchPicture(QString reference, int deadlineMs);

} // namespace qb
