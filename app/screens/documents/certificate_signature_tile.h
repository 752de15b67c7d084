#pragma once
// The principal's signature on the certificate form: its thumbnail, the picked file's name,
// Upload / Change and ✕. A picked image is cleaned on a worker (the dark ground keyed out, the
// picture cropped to its ink) and kept in the preferences for the next opening of the studio;
// the tile opens with the kept one. The certificate draws signatureImage().

#include "core/async.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QFrame>
#include <QImage>
#include <QString>

class QLabel;
class QPushButton;
class QToolButton;

namespace qb {

class ElidedLabel;

class CertificateSignatureTile : public QFrame
{
    Q_OBJECT
public:
    explicit CertificateSignatureTile(QWidget *parent = nullptr);

    // The bytes as picked, the cleaned bytes the page is drawn from, and their picture.
    QByteArray picked() const { return m_picked; }
    QByteArray forRender() const { return m_forRender; }
    QImage image() const { return m_image; }
    QString label() const { return m_label; }

    // The signature kept from an earlier opening, if it is a readable image.
    QCoro::Task<> loadSaved();
    // Upload / Change: the image picker, then the picked image becomes the signature.
    QCoro::Task<> pick();
    // ✕: no signature, and none kept.
    void clear();

signals:
    void changed();

private:
    QCoro::Task<> setSignature(QByteArray bytes, QString label, bool store);
    void updateShown();

    QLabel *m_thumb = nullptr;
    ElidedLabel *m_text = nullptr;
    QPushButton *m_pick = nullptr;
    QToolButton *m_remove = nullptr;
    QByteArray m_picked;
    QByteArray m_forRender;
    QImage m_image;
    QString m_label;
    Generation m_signatures;
};

} // namespace qb
