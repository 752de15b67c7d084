/*
 * Draws a published certificate again as a JPEG or PDF file. The stored payload is first read into
 * a model with its signature, school and theme filled in, then the logo is fetched, and last a
 * worker renders, encodes and writes the page. The logo has to be in the model before the worker
 * starts, because the worker paints from its own copy.
 */
#include "screens/documents/certificate_redraw.h"

#include "context/theme_provider.h"
#include "core/worker.h"
#include "platform/platform.h"
#include "screens/documents/certificate_files.h"
#include "screens/documents/certificate_page.h"
#include "screens/documents/certificate_signature.h"
#include "services/school_api_service.h"
#include "widgets/attachment_actions.h"

namespace qb::documents {

std::optional<RedrawnCertificate> redrawnCertificate(const Json &document, const std::optional<AppUser> &signedIn)
{
    const std::optional<Json> payload = publishedPayload(document);
    if (!payload)
        return std::nullopt;
    // The current time stands in as issue moment only when the payload's date is missing or
    // unreadable.
    PublishedCertificate read = readCertificatePayload(*payload, CertificateModel{}, platform::clock().now());
    RedrawnCertificate out{std::move(read.model), {}};
    if (read.signaturePicked) {
        // Bytes that are no readable image give a null QImage here, not an error.
        const QImage cleaned = QImage::fromData(prepareSignatureForCertificate(*read.signaturePicked));
        out.model.signature = cleaned;
    }
    QString school = read.schoolName;
    // The user's name is trimmed before the next test, so one of only spaces also ends as
    // "School".
    if (school.isEmpty() && signedIn)
        school = signedIn->schoolName.trimmed();
    out.model.schoolName = school.isEmpty() ? QStringLiteral("School") : school;
    QString logo = read.schoolLogoUrl;
    if (logo.isEmpty() && signedIn)
        logo = signedIn->schoolLogoUrl.trimmed();
    out.logoUrl = logo.isEmpty() ? QString() : AttachmentActions::resolveUrl(logo);
    out.model.dark = ThemeProvider::isDark();
    return out;
}

// The parameters are taken by value so that they live in the coroutine's frame across each
// co_await.
QCoro::Task<std::optional<QString>> renderPublishedCertificate(Json document, QString format,
                                                               std::optional<AppUser> signedIn)
{
    std::optional<RedrawnCertificate> redrawn = redrawnCertificate(document, signedIn);
    if (!redrawn)
        co_return std::nullopt;
    if (!redrawn->logoUrl.isEmpty()) {
        QCoro::Task<std::optional<QImage>> fetching =
            AttachmentActions::fetchImage(redrawn->logoUrl, SchoolApiService::timeouts().requestMs);
        const std::optional<QImage> logo = co_await std::move(fetching);
        if (logo)
            redrawn->model.logo = *logo;
    }
    // The match is exact and case-sensitive: "JPG" or "jpeg" gives a PDF.
    const bool jpg = format == u"jpg";
    const QString title = json::text(json::find(document, "title"));
    const QString name = redrawnCertificateFileName(title, jpg ? QStringLiteral("jpg") : QStringLiteral("pdf"),
                                                    platform::clock().now());
    const CertificateModel model = redrawn->model;
    // Captures copies, so the worker shares no local variable with this coroutine.
    QCoro::Task<QString> writing = runOnWorker([model, jpg, name] {
        const QImage page = renderCertificate(model, kRedrawRatio);
        const QByteArray bytes = jpg ? encodeCertificateJpeg(page, 95) : encodeCertificatePdf(page, model.pageSize());
        return writeCertificateFile(name, bytes);
    });
    co_return co_await std::move(writing);
}

} // namespace qb::documents
