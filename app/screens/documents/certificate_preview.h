#pragma once
// The studio's preview panel: a card (light or dark by the model's dark flag) of the page's
// proportions, 99:70 landscape or 70:99 portrait, holding the certificate page scaled to fit
// inside a padding of 20. It paints the same placed items as the files.

#include "screens/documents/certificate_page.h"

#include <QPointer>
#include <QWidget>

namespace qb {

class CertificatePreview : public QWidget
{
    Q_OBJECT
public:
    explicit CertificatePreview(QWidget *parent = nullptr);

    // Lays the page out again from model and repaints.
    void setModel(const documents::CertificateModel &model);
    const documents::CertificateModel &model() const { return m_model; }
    const documents::CertificatePage &page() const { return m_page; }

    // 99:70 for "Landscape", else 70:99.
    static qreal aspectRatio(const QString &ratio);
    // Where the page is drawn inside the widget, at its scale.
    QRectF pageRect() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QRectF cardRect() const;

    documents::CertificateModel m_model;
    documents::CertificatePage m_page;
    QPointer<QObject> m_watchedWindow;
};

} // namespace qb
