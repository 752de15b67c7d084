#pragma once
// The ID card on screen: painted at its own size from its model (front, and the back beside it
// when asked for), centred in the room it is given. Files paint the same model (id_card_page.h).

#include "screens/documents/id_card_model.h"

#include <QWidget>

namespace qb {

class IdCardView : public QWidget
{
    Q_OBJECT
public:
    explicit IdCardView(QWidget *parent = nullptr);
    void setModel(documents::IdCardModel model);
    const documents::IdCardModel &model() const { return m_model; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    documents::IdCardModel m_model;
};

} // namespace qb
