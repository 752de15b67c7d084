#pragma once
// What generated pictures (a notice's poster, a timetable's picture) share: a school logo or an
// attached picture fetched from the web without the client key or a token, decoded, and never
// an error, since a picture that cannot be had is drawn without; and the hand-over of a written
// picture to the platform's share channel.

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

// The image encoded in format ("PNG", "jpg") at quality (-1: the format's default); empty when
// there is no image or it cannot be encoded.
QByteArray encodedImage(const QImage &image, const char *format, int quality = -1);

// Invokes "shareImage" on "tavenmoor/share" with {"path": path, "text": caption}; throws what
// the channel throws (this platform has no handler, so it always throws here).
QCoro::Task<> shareImageFile(QString path, QString caption);

} // namespace qb
