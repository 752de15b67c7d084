#include "screens/documents/certificate_preview.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace qb {

namespace {
constexpr qreal kPadding = 20;
constexpr qreal kRadius = 12;
// What is left below the preview inside the window, and the least height it takes.
constexpr int kWindowGap = 16;
constexpr int kSmallestHeight = 240;
} // namespace

CertificatePreview::CertificatePreview(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("certificatePreview"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setModel(m_model);
}

void CertificatePreview::setModel(const documents::CertificateModel &model)
{
    const bool ratioChanged = model.ratio != m_model.ratio;
    m_model = model;
    m_page = documents::layoutCertificatePage(m_model);
    if (ratioChanged)
        updateGeometry();
    update();
}

qreal CertificatePreview::aspectRatio(const QString &ratio)
{
    return ratio == documents::kLandscape ? 99.0 / 70.0 : 70.0 / 99.0;
}

int CertificatePreview::heightForWidth(int width) const
{
    const int natural = int(std::lround(width / aspectRatio(m_model.ratio)));
    // Never taller than the window leaves below the preview's top, so a portrait page is seen
    // whole; the card then fits the height and is centred across.
    const QWidget *top = window();
    if (!top || top == this || !isVisible())
        return natural;
    const int room = top->height() - mapTo(top, QPoint(0, 0)).y() - kWindowGap;
    return std::max(kSmallestHeight, std::min(natural, room));
}

void CertificatePreview::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The height depends on the window's: asked again once shown and whenever the window resizes.
    if (QWidget *top = window(); top != this && top != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        top->installEventFilter(this);
        m_watchedWindow = top;
    }
    updateGeometry();
}

bool CertificatePreview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::Resize)
        updateGeometry();
    return QWidget::eventFilter(watched, event);
}

QSize CertificatePreview::sizeHint() const
{
    return {600, heightForWidth(600)};
}

QRectF CertificatePreview::cardRect() const
{
    // The widest (or tallest) box of the ratio that fits the widget, centred.
    const qreal aspect = aspectRatio(m_model.ratio);
    QSizeF box(width(), width() / aspect);
    if (box.height() > height())
        box = QSizeF(height() * aspect, height());
    return QRectF((width() - box.width()) / 2, (height() - box.height()) / 2, box.width(), box.height());
}

QRectF CertificatePreview::pageRect() const
{
    const QRectF inner = cardRect().adjusted(kPadding, kPadding, -kPadding, -kPadding);
    const QSizeF fitted = m_page.size.scaled(inner.size(), Qt::KeepAspectRatio);
    return QRectF(inner.center().x() - fitted.width() / 2, inner.center().y() - fitted.height() / 2, fitted.width(),
                  fitted.height());
}

void CertificatePreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect().adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(QColor::fromRgba(m_model.dark ? 0xFF2D3748 : 0xFFE2E8F0), 1));
    painter.setBrush(QColor::fromRgba(m_model.dark ? 0xFF1E2235 : 0xFFFFFFFF));
    painter.drawRoundedRect(card, kRadius, kRadius);

    const QRectF target = pageRect();
    if (target.width() <= 0 || m_page.size.width() <= 0)
        return;
    painter.translate(target.topLeft());
    painter.scale(target.width() / m_page.size.width(), target.height() / m_page.size.height());
    documents::paintCertificatePage(painter, m_page);
}

} // namespace qb
