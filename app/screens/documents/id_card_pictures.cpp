/*
 * Keeps a cache of card pictures keyed by reference and fills card models from it. The preview
 * path starts a fetch and, once it ends, stores the result and signals; the file path awaits its
 * pictures and stores them in the same cache. Both store a failed fetch as a null image, so a key
 * being present means the fetch has ended, not that there is a picture.
 */
#include "screens/documents/id_card_pictures.h"

#include "core/async.h"
#include "screens/documents/id_card_redraw.h"
#include "widgets/shared_pictures.h"

#include <QPointer>

namespace qb {

IdCardPictures::IdCardPictures(QObject *parent) : QObject(parent) {}

void IdCardPictures::apply(documents::IdCardModel &model, const QString &logoUrl) const
{
    model.profilePhoto = m_pictures.value(cardPhotoUrl(model));
    model.logo = m_pictures.value(logoUrl);
}

void IdCardPictures::request(const QString &reference)
{
    if (reference.trimmed().isEmpty() || m_pictures.contains(reference) || m_fetching.contains(reference))
        return;
    m_fetching.insert(reference);
    launch(fetch(QPointer<IdCardPictures>(this), reference), QStringLiteral("ID card picture"));
}

QCoro::Task<> IdCardPictures::fetch(QPointer<IdCardPictures> pictures, QString reference)
{
    QCoro::Task<std::optional<QImage>> fetching = fetchPicture(reference, documents::idCardPictureDeadlineMs());
    const std::optional<QImage> picture = co_await std::move(fetching);
    // The cache object may have been destroyed during the wait, so no member is touched before
    // this check.
    if (!pictures)
        co_return;
    pictures->m_fetching.remove(reference);
    pictures->m_pictures.insert(reference, picture.value_or(QImage()));
    emit pictures->arrived();
}

// A picture already fetched is not fetched again; one that failed is drawn as the placeholder.
QCoro::Task<documents::IdCardModel> IdCardPictures::withPictures(documents::IdCardModel model, QString logoUrl)
{
    apply(model, logoUrl);
    const QString photoUrl = cardPhotoUrl(model);
    QPointer<IdCardPictures> alive(this);
    const bool needPhoto = !photoUrl.trimmed().isEmpty() && !m_pictures.contains(photoUrl);
    const bool needLogo = !logoUrl.trimmed().isEmpty() && !m_pictures.contains(logoUrl);
    if (!needPhoto && !needLogo)
        co_return model;
    QCoro::Task<documents::IdCardModel> fetching = withIdCardPictures(model, needLogo ? logoUrl : QString());
    documents::IdCardModel fetched = co_await std::move(fetching);
    if (alive) {
        if (needPhoto)
            m_pictures.insert(photoUrl, fetched.profilePhoto);
        if (needLogo)
            m_pictures.insert(logoUrl, fetched.logo);
    }
    // When no logo was needed an empty address was passed, so the logo that apply() put in the
    // model is restored here.
    if (!needLogo)
        fetched.logo = model.logo;
    co_return fetched;
}

} // namespace qb
