#include "screens/fees/student_fee_detail.h"

#include "screens/unavailable_screen.h"

#include <QVBoxLayout>

namespace qb {

AdminStudentFeeDetail::AdminStudentFeeDetail(AuthProvider &, Json, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("adminStudentFeeDetail"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new UnavailableScreen(QStringLiteral("Student Fee Details"), this));
}

} // namespace qb
