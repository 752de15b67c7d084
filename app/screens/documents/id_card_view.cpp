/*
 * Holds a card model and paints it afresh at each paint event, with idCardSize giving the widget's
 * fixed size and layoutIdCard the items to draw.
 */
#include "screens/documents/id_card_view.h"

#include "screens/documents/id_card_page.h"

#include <QPainter>

namespace qb {

IdCardView::IdCardView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("idCardPreview"));
    setFixedSize(sizeHint());
}

void IdCardView::setModel(documents::IdCardModel model)
{
    // Measured before the move below, after which model must not be read.
    const QSize size = documents::idCardSize(model.portrait, model.includeBackSide).toSize();
    m_model = std::move(model);
    if (this->size() != size)
        setFixedSize(size);
    update();
}

QSize IdCardView::sizeHint() const
{
    return documents::idCardSize(m_model.portrait, m_model.includeBackSide).toSize();
}

void IdCardView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF size = documents::idCardSize(m_model.portrait, m_model.includeBackSide);
    // toSize rounds, so a card 100.4 wide gets a widget of 100 and shifts by -0.2 to stay centred.
    painter.translate((width() - size.width()) / 2, (height() - size.height()) / 2);
    documents::paintIdCard(painter, documents::layoutIdCard(m_model));
}

} // namespace qb
