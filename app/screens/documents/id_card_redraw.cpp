/*
 * Turns a published card's payload into a file in the downloads folder. The payload becomes a card
 * model, the photo and logo are awaited into it, the model is painted and then encoded on a
 * worker, and the bytes are written once the encoding has ended. Packs start from ready models
 * instead and return ZIP bytes without writing a file. The picture deadline is a setting shared by
 * the fetches of both the re-draw and the designer.
 */
#include "screens/documents/id_card_redraw.h"

#include "context/auth_provider.h"
#include "context/theme_provider.h"
#include "core/file_write.h"
#include "core/work_progress.h"
#include "core/worker.h"
#include "platform/platform.h"
#include "screens/documents/id_card_page.h"
#include "services/pdf/pdf_image_page.h"
#include "services/spreadsheet/spreadsheet_reader.h"
#include "widgets/attachment_actions.h"
#include "widgets/shared_pictures.h"

#include <QDir>
#include <QPainter>
#include <QRegularExpression>

namespace qb::documents {

namespace {

int g_pictureDeadlineMs = 15'000;

// Long enough for any title a person types, short enough that the name with its stamp and
// extension stays well under what a file system takes.
constexpr qsizetype kMaxStemLength = 96;

// A missing key, a null, the text "true" and the number 1 all give false, so the options read
// through this stay off unless the payload holds a real JSON true.
bool isJsonTrue(const Json *value)
{
    return value && value->is_boolean() && value->get<bool>();
}

// Not the opposite of isJsonTrue: a missing or non-boolean value gives false here too. The photo
// flag negates this result, so a payload without that key still shows the photo.
bool isJsonFalse(const Json *value)
{
    return value && value->is_boolean() && !value->get<bool>();
}

// A JPEG has no alpha: the rounded corners and the gap before the back side become white.
QImage onWhite(const QImage &card)
{
    QImage flat(card.size(), QImage::Format_RGB32);
    flat.setDevicePixelRatio(1);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    QImage source = card;
    // A card painted for a file carries a pixel ratio of 3, and drawImage would shrink it to a
    // third of its width and height. With both ratios at 1, a card of 726 x 1152 pixels fills
    // exactly 726 x 1152. The ratio is changed on a copy, so the caller's card keeps its own.
    source.setDevicePixelRatio(1);
    painter.drawImage(0, 0, source);
    painter.end();
    return flat;
}

} // namespace

IdCardSchool signedInSchool(const AuthProvider *auth)
{
    if (!auth || !auth->user())
        return {};
    return {auth->user()->schoolName.trimmed(), auth->user()->schoolLogoUrl.trimmed()};
}

std::optional<Json> idCardPayload(const Json &document)
{
    const Json *payload = json::find(document, "render_payload");
    if (!payload || !payload->is_object() || payload->empty())
        return std::nullopt;
    return *payload;
}

QString payloadLogoUrl(const Json &payload, const IdCardSchool &school)
{
    return idCardField(payload, {"school_logo_url"}, school.logoUrl);
}

IdCardModel idCardModelFromPayload(const Json &payload, const IdCardSchool &school)
{
    IdCardModel model;
    model.design = idCardField(payload, {"template"}, QStringLiteral("Classic Blue"));
    const Json *orientation = json::find(payload, "orientation");
    model.portrait = !(orientation && orientation->is_string() && json::text(orientation) == QLatin1String("Landscape"));
    model.includeBackSide = isJsonTrue(json::find(payload, "include_back_side"));
    model.schoolName = idCardField(payload, {"school_name"}, school.name.isEmpty() ? QStringLiteral("School") : school.name);
    // Anything but an object leaves the person at its default, and the card is still made.
    if (const Json *person = json::find(payload, "student"); person && person->is_object())
        model.person = *person;
    model.address = json::text(json::find(payload, "address"));
    model.schoolPhone = json::text(json::find(payload, "school_phone"));
    model.parentPhone = json::text(json::find(payload, "parent_phone"));
    model.showPhoto = !isJsonFalse(json::find(payload, "show_student_photo"));
    model.showStaffSubject = isJsonTrue(json::find(payload, "show_staff_subject"));
    model.showStaffClass = isJsonTrue(json::find(payload, "show_staff_class"));
    model.showStaffQualification = isJsonTrue(json::find(payload, "show_staff_qualification"));
    model.showStaffDob = isJsonTrue(json::find(payload, "show_staff_dob"));
    // The theme is read here, before the model goes to a worker, and travels with it as a plain
    // flag.
    model.dark = ThemeProvider::isDark();
    return model;
}

QCoro::Task<IdCardModel> withIdCardPictures(IdCardModel model, QString logoUrl)
{
    // Both fetches start before either is awaited.
    QCoro::Task<std::optional<QImage>> photo = fetchPicture(cardPhotoUrl(model), g_pictureDeadlineMs);
    QCoro::Task<std::optional<QImage>> logo = fetchPicture(logoUrl, g_pictureDeadlineMs);
    // Awaiting them in turn costs the longer fetch, not the sum: 4 s for the photo and 10 s for
    // the logo take about 10 s.
    const std::optional<QImage> photoImage = co_await std::move(photo);
    const std::optional<QImage> logoImage = co_await std::move(logo);
    model.profilePhoto = photoImage.value_or(QImage());
    model.logo = logoImage.value_or(QImage());
    co_return model;
}

QByteArray captureWidgetPng(const IdCardModel &model)
{
    const QByteArray png = encodedImage(renderIdCard(model, kIdCardFileRatio), "PNG");
    if (png.isEmpty())
        throw IdCardFileError(QStringLiteral("Could not create ID card image"));
    return png;
}

QByteArray packIdCards(const std::vector<IdCardPackEntry> &cards, const QString &format, const IdCardEncoder &encode,
                       WorkProgress *progress)
{
    QList<QPair<QString, QByteArray>> entries;
    for (const IdCardPackEntry &card : cards) {
        // This stays outside the try below, whose catch-all would swallow the cancellation and go
        // on with the next card.
        if (progress)
            progress->throwIfCancelled();
        try {
            const QImage picture = renderIdCard(card.model, kIdCardFileRatio);
            const QByteArray bytes =
                picture.isNull() ? QByteArray() : encode(picture, format, idCardSize(card.model.portrait, card.model.includeBackSide));
            if (!bytes.isEmpty())
                entries.append({card.name, bytes});
        } catch (...) {
            // A card that cannot be encoded is left out of the pack.
        }
        // A card left out is counted as well, so a finished pack has advanced once for each card
        // given.
        if (progress)
            progress->advance();
    }
    // A cancel that came while the last card was being drawn is noticed here.
    if (progress)
        progress->throwIfCancelled();
    const QByteArray zip = spreadsheet::writeZip(entries);
    if (zip.isEmpty())
        throw IdCardFileError(QStringLiteral("Could not create ZIP"));
    return zip;
}

// The match is exact and case-sensitive, so "jpeg" and "JPG" give "pdf". A result passed back in
// comes out unchanged, which writeIdCardImageFile relies on when it hands the extension to the
// encoder as the format.
QString idCardFileExtension(const QString &format)
{
    return format == QLatin1String("jpg") ? QStringLiteral("jpg") : QStringLiteral("pdf");
}

QByteArray encodeIdCardFile(const QImage &card, const QString &format, const QSizeF &page)
{
    if (idCardFileExtension(format) == QLatin1String("jpg")) {
        const QByteArray jpeg = encodedImage(onWhite(card), "JPEG", 95);
        if (jpeg.isEmpty())
            throw IdCardFileError(QStringLiteral("Could not encode image"));
        return jpeg;
    }
    // The page size matters to this branch alone. A portrait front of 726 x 1152 pixels goes on a
    // page of 242 x 384 points, the pixels divided by the ratio of 3.
    return pdf::writeImagePagePdf(card, page);
}

// "Ali Khan (5-A)" becomes "Ali_Khan_5-A_": the space and the bracket after "Khan" form one run
// and give one "_". The cut comes after the replacement, when the text is plain ASCII, so it
// cannot split a character.
QString sanitizedName(const QString &text)
{
    static const QRegularExpression others(QStringLiteral("[^A-Za-z0-9_-]+"));
    QString cleaned = text;
    cleaned.replace(others, QStringLiteral("_"));
    return cleaned.left(kMaxStemLength);
}

QString fileStamp()
{
    return platform::clock().now().toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

QString writeDownloadFile(const QString &name, const QByteArray &bytes)
{
    const QString path = QDir(AttachmentActions::getAppDownloadsDirectory()).filePath(name);
    // A failure comes back as text and is turned into an exception here, so a returned path means
    // the write reported none.
    if (const std::optional<QString> failure = writeWholeFile(path, bytes))
        throw AttachmentError(*failure);
    return QDir::toNativeSeparators(path);
}

QCoro::Task<QString> writeIdCardImageFile(QImage card, Json document, QString format, QSizeF page)
{
    const QString extension = idCardFileExtension(format);
    // The stamp is taken before the encoding starts, not when the file is written. A stem of at
    // most 96 characters, "_", 15 for the stamp and 4 for the extension with its dot keep the name
    // within 116.
    const QString name = sanitizedName(idCardField(document, {"title"}, QStringLiteral("ID_Card"))) + QLatin1Char('_')
                         + fileStamp() + QLatin1Char('.') + extension;
    // The picture is moved into the closure and the rest copied, so the worker holds no reference
    // into this coroutine.
    auto encode = [card = std::move(card), extension, page]() { return encodeIdCardFile(card, extension, page); };
    QCoro::Task<QByteArray> encoding = runOnWorker(std::move(encode));
    const QByteArray bytes = co_await std::move(encoding);
    co_return writeDownloadFile(name, bytes);
}

QCoro::Task<std::optional<QString>> writeRenderedIdCardFile(QByteArray png, Json document, QString format, qreal width,
                                                            qreal height)
{
    QImage card;
    if (!card.loadFromData(png, "PNG") || card.isNull()) {
        // For the same undecodable bytes a PDF throws where a JPEG gives none, so a caller has to
        // handle both outcomes.
        if (idCardFileExtension(format) == QLatin1String("jpg"))
            co_return std::nullopt;
        throw IdCardFileError(QStringLiteral("Could not create ID card image"));
    }
    QCoro::Task<QString> writing = writeIdCardImageFile(std::move(card), std::move(document), std::move(format), QSizeF(width, height));
    co_return co_await std::move(writing);
}

QCoro::Task<std::optional<QString>> renderPublishedIdCard(Json document, QString format, IdCardSchool school)
{
    // Checked before any fetch, so a document without a payload is answered without waiting for
    // pictures.
    const std::optional<Json> payload = idCardPayload(document);
    if (!payload)
        co_return std::nullopt;
    const IdCardModel described = idCardModelFromPayload(*payload, school);
    QCoro::Task<IdCardModel> fetching = withIdCardPictures(described, payloadLogoUrl(*payload, school));
    const IdCardModel model = co_await std::move(fetching);
    // The closure takes its own copy of the model, because the one here is still read below for
    // the page size.
    auto paint = [model]() {
        QImage card = renderIdCard(model, kIdCardFileRatio);
        if (card.isNull())
            throw IdCardFileError(QStringLiteral("Could not create ID card image"));
        return card;
    };
    QCoro::Task<QImage> painting = runOnWorker(std::move(paint));
    QImage card = co_await std::move(painting);
    QCoro::Task<QString> writing = writeIdCardImageFile(std::move(card), std::move(document), std::move(format),
                                                        idCardSize(model.portrait, model.includeBackSide));
    co_return co_await std::move(writing);
}

int idCardPictureDeadlineMs()
{
    return g_pictureDeadlineMs;
}

// The value is read when a fetch is started, so a change does not reach one already under way.
void setIdCardPictureDeadlineMs(int ms)
{
    g_pictureDeadlineMs = ms;
}

} // namespace qb::documents
