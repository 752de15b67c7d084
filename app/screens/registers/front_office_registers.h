#pragma once
// The front office's visitor, appointment and admission-enquiry registers: each a description
// on the register frame (front_office_frame.h) and the screen its route opens.

#include "screens/registers/front_office_frame.h"

namespace qb {

class AuthProvider;

// A time of day as the appointment sheet shows it: the locale's short form ("10:00 AM").
QString shortTime(const QTime &time);

OfficeRegister visitorRegister();
OfficeRegister appointmentRegister();
OfficeRegister enquiryRegister();

// "/office-visitors": the visitor register, with the check-out.
class OfficeVisitorsScreen : public OfficeRegisterScreen
{
    Q_OBJECT
public:
    explicit OfficeVisitorsScreen(AuthProvider &auth, QWidget *parent = nullptr);
};

// "/office-appointments": appointments, approved, rejected or marked for rescheduling.
class OfficeAppointmentsScreen : public OfficeRegisterScreen
{
    Q_OBJECT
public:
    explicit OfficeAppointmentsScreen(AuthProvider &auth, QWidget *parent = nullptr);
};

// "/office-enquiries": admission enquiries, their follow-ups and statuses.
class OfficeEnquiryScreen : public OfficeRegisterScreen
{
    Q_OBJECT
public:
    explicit OfficeEnquiryScreen(AuthProvider &auth, QWidget *parent = nullptr);
};

} // namespace qb
