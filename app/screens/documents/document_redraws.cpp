/*
 * Wraps the certificate and ID card drawing coroutines as renderers that lists of published
 * documents can hold. Two of them remember the auth provider through a weak pointer and look up
 * the user or school at each drawing; the third supplies an empty school.
 */
#include "screens/documents/document_redraws.h"

#include "context/auth_provider.h"
#include "screens/documents/certificate_redraw.h"
#include "screens/documents/id_card_redraw.h"

#include <QPointer>

namespace qb {

namespace {

// Free coroutines with their arguments by value: a renderer may be copied or dropped while one
// of its drawings runs.
QCoro::Task<std::optional<QString>> drawCertificate(Json document, QString format, std::optional<AppUser> signedIn)
{
    QCoro::Task<std::optional<QString>> drawing =
        documents::renderPublishedCertificate(std::move(document), std::move(format), std::move(signedIn));
    co_return co_await std::move(drawing);
}

QCoro::Task<std::optional<QString>> drawIdCard(Json document, QString format, documents::IdCardSchool school)
{
    QCoro::Task<std::optional<QString>> drawing =
        documents::renderPublishedIdCard(std::move(document), std::move(format), std::move(school));
    co_return co_await std::move(drawing);
}

} // namespace

DocumentRenderer certificateRedrawFor(AuthProvider *auth)
{
    return [auth = QPointer<AuthProvider>(auth)](Json document, QString format) {
        // The user is read when a drawing is requested, not when the renderer is made, so a change
        // of sign-in takes effect. Once the provider is destroyed the pointer is null and the
        // drawing proceeds without a user.
        return drawCertificate(std::move(document), std::move(format), auth ? auth->user() : std::nullopt);
    };
}

DocumentRenderer idCardRedrawFor(AuthProvider *auth)
{
    return [auth = QPointer<AuthProvider>(auth)](Json document, QString format) {
        return drawIdCard(std::move(document), std::move(format), documents::signedInSchool(auth.data()));
    };
}

DocumentRenderer studentIdCardRedraw()
{
    return [](Json document, QString format) { return drawIdCard(std::move(document), std::move(format), {}); };
}

} // namespace qb
