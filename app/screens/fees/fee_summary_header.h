#pragma once
// The blue band at the top of one student's fees, shared by the parent's fee view and the
// office's page of a student: a row with the back arrow, the title and the screen's own
// buttons; "Total Paid" and "Due Amount"; "Paid <paid> of <total>" with the paid share; and,
// when there is a total, the thin bar of that share (green once nothing is due, amber before).
//
// Object names: "feeHeader", "feeBack", "feeTotalPaid", "feeDueAmount" (and their captions),
// "feePaidLine", "feePercent", "feeProgress" (its "fraction" and "color" properties).

#include "core/app_theme.h"
#include "screens/fees/pay_fee_rules.h"

#include <QFrame>

class QHBoxLayout;
class QLabel;

namespace qb {

class FeeSummaryHeader : public QFrame
{
    Q_OBJECT
public:
    // title goes between the back arrow and the buttons, taking the row's spare width.
    // dueColour tints the due figure (invalid: the band's text colour).
    FeeSummaryHeader(const fees::FeeView &view, QWidget *title, bool back, const QColor &dueColour = {},
                     QWidget *parent = nullptr);

    // Adds a button at the end of the top row.
    void addAction(QWidget *button);

    // A label in style on the band, in color (the band's text colour when invalid).
    static QLabel *bandText(const QString &text, const TextStyle &style, const QString &objectName, QWidget *parent,
                            const QColor &color = {});

private:
    QHBoxLayout *m_top;
};

} // namespace qb
