#pragma once
// ID card files: the card painted at ratio 3 and written as a JPEG (quality 95, transparent
// parts on white) or as a one-page PDF of the card's size, and a published card drawn again from
// the description the backend keeps (its render_payload). The re-draw needs no open designer:
// it reads the payload into a card model of its own, fetches the photo and the logo with a
// deadline and paints that, so the student profile, the published lists and the parents'
// lists all use it.

#include "core/json.h"
#include "screens/documents/id_card_model.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>
#include <vector>
#include <stdexcept>

namespace qb {
class AuthProvider;
class WorkProgress;
} // namespace qb

namespace qb::documents {

// The ratio every ID card file is painted at: a portrait front is 726 x 1152 pixels.
inline constexpr qreal kIdCardFileRatio = 3.0;

// What a payload falls back to for the school: the signed-in user's name and logo.
struct IdCardSchool
{
    QString name;    // empty: "School"
    QString logoUrl;
};
IdCardSchool signedInSchool(const AuthProvider *auth);

// The payload of a published document: its render_payload when that is a non-empty object.
std::optional<Json> idCardPayload(const Json &document);
// The card model a payload describes, without pictures (the dark flag is the app's own).
IdCardModel idCardModelFromPayload(const Json &payload, const IdCardSchool &school);
// The logo a payload names, else the school's.
QString payloadLogoUrl(const Json &payload, const IdCardSchool &school);

// Fetches the record's profile photo (when the card shows it) and the logo into the model,
// both at once, each with its own deadline; a picture that cannot be had stays null.
QCoro::Task<IdCardModel> withIdCardPictures(IdCardModel model, QString logoUrl);

// The card painted at kIdCardFileRatio as PNG bytes. Throws IdCardFileError("Could not create
// ID card image") when nothing comes out.
QByteArray captureWidgetPng(const IdCardModel &model);

// A failure of an ID card file; its text reads "Exception: " and the reason, as callers show it
// after their prefix.
class IdCardFileError : public std::runtime_error
{
public:
    explicit IdCardFileError(const QString &reason)
        : std::runtime_error((QStringLiteral("Exception: ") + reason).toStdString())
    {
    }
    QString text() const { return QString::fromUtf8(what()); }
};

// The file's bytes from a painted card: "jpg" a JPEG at quality 95 on white; any other word
// a PDF page of page points covered by the picture. Throws IdCardFileError / pdf::PdfError.
QByteArray encodeIdCardFile(const QImage &card, const QString &format, const QSizeF &page);
// How a painted card becomes a file's bytes (encodeIdCardFile, or a stand-in of a test).
using IdCardEncoder = std::function<QByteArray(const QImage &card, const QString &format, const QSizeF &page)>;

// One card of a pack and its entry's name.
struct IdCardPackEntry
{
    IdCardModel model;
    QString name;
};
// The ZIP of the cards, each painted at kIdCardFileRatio and encoded as format, in order; a
// card that cannot be painted or encoded is left out. Throws IdCardFileError("Could not create
// ZIP") when no archive comes out. Pure: run it on a worker. With progress, each card drawn is
// counted, and a cancelled progress stops the pack with WorkCancelled before the archive is made.
QByteArray packIdCards(const std::vector<IdCardPackEntry> &cards, const QString &format, const IdCardEncoder &encode,
                       WorkProgress *progress = nullptr);

// "jpg" for "jpg", else "pdf".
QString idCardFileExtension(const QString &format);

// Each run of characters other than A-Z, a-z, 0-9, "_" and "-" made one "_", cut to a length
// that can be written.
QString sanitizedName(const QString &text);
// The local time stamp of the platform clock's now, "yyyyMMdd_HHmmss".
QString fileStamp();

// Writes bytes as name into the downloads folder, replacing a file of that name, and gives
// the path. Throws AttachmentError when the folder or the file cannot be written.
QString writeDownloadFile(const QString &name, const QByteArray &bytes);

// Writes a painted card as the re-draw's file (below), encoding on a worker.
QCoro::Task<QString> writeIdCardImageFile(QImage card, Json document, QString format, QSizeF page);

// The re-draw's file: the sanitised first non-blank title (fallback "ID_Card"), "_", the
// stamp, ".jpg" or ".pdf", in the downloads folder. "jpg" whose PNG bytes do not decode gives
// none and writes nothing. Encoding runs on a worker.
QCoro::Task<std::optional<QString>> writeRenderedIdCardFile(QByteArray png, Json document, QString format, qreal width,
                                                            qreal height);

// The published card of document drawn again and written as format ("jpg", else PDF); none
// when the document has no payload (missing, not an object, empty). Portrait unless the
// payload's orientation is exactly "Landscape"; the back side only for a JSON true. Failures
// of the drawing or the file go to the caller.
QCoro::Task<std::optional<QString>> renderPublishedIdCard(Json document, QString format, IdCardSchool school = {});

// How long the re-draw waits for the photo and for the logo.
int idCardPictureDeadlineMs();
void setIdCardPictureDeadlineMs(int ms); // tests

} // namespace qb::documents
