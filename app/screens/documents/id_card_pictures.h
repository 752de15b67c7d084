#pragma once
// The photos and school logos the ID card designer's cards show, each fetched once by its
// reference: the preview asks for them and is drawn again when one arrives (arrived()); a file
// waits for the pictures of its card. A picture that failed is kept as none, so its card shows
// the placeholder and it is not asked for again.

#include "screens/documents/id_card_model.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

namespace qb {

class IdCardPictures : public QObject
{
    Q_OBJECT
public:
    explicit IdCardPictures(QObject *parent = nullptr);

    // The model's photo and the logo as fetched so far (none while not yet there).
    void apply(documents::IdCardModel &model, const QString &logoUrl) const;
    // Starts fetching reference unless it is blank, fetched or on its way.
    void request(const QString &reference);
    // The model with its photo and the logo fetched first.
    QCoro::Task<documents::IdCardModel> withPictures(documents::IdCardModel model, QString logoUrl);

signals:
    void arrived();

private:
    static QCoro::Task<> fetch(QPointer<IdCardPictures> pictures, QString reference);

    QHash<QString, QImage> m_pictures; // by reference; null: failed
    QSet<QString> m_fetching;
};

} // namespace qb
