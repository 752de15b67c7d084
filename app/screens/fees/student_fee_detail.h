#pragma once
// One student's fees as the office manages them.

#include "core/json.h"

#include <QWidget>

namespace qb {

class AuthProvider;

class AdminStudentFeeDetail : public QWidget
{
    Q_OBJECT
public:
    AdminStudentFeeDetail(AuthProvider &auth, Json student, QWidget *parent = nullptr);
};

} // namespace qb
