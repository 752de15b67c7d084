#pragma once
// The screens the office registers' routes open: each the register frame (front_office_frame.h)
// showing one register's description. The front office's visitors, appointments and admission
// enquiries are described in front_office_registers.cpp; the office desk's complaints, couriers,
// student documents and student requests in office_desk_registers.cpp.

#include "screens/registers/front_office_frame.h"

namespace qb {

class AuthProvider;

OfficeRegister visitorRegister();
OfficeRegister appointmentRegister();
OfficeRegister enquiryRegister();
OfficeRegister complaintRegister();
OfficeRegister courierRegister();
OfficeRegister documentRegister();
OfficeRegister studentRequestRegister();

// "/office-visitors": the visitor register, with the check-out.
class OfficeVisitorsScreen : public OfficeRegisterScreen
{
    Q_OBJECT
public:
    explicit OfficeVisitorsScreen(AuthProvider &auth, QWidget *parent = nullptr) : OfficeRegisterScreen(visitorRegister(), auth, parent) {}
};

// "/office-appointments": appointments, approved, rejected or marked for rescheduling.
class OfficeAppointmentsScreen : public OfficeRegisterScreen
{
    Q_OBJECT
public:
    explicit OfficeAppointmentsScreen(AuthProvider &auth, QWidget *parent = nullptr) : OfficeRegisterScreen(appointmentRegister(), auth, parent) {}
};

// "/office-enquiries": admission enquiries, their follow-ups and statuses.
class OfficeEnquiryScreen : public OfficeRegisterScreen
{
    Q_OBJECT
public:
    explicit OfficeEnquiryScreen(AuthProvider &auth, QWidget *parent = nullptr) : OfficeRegisterScreen(enquiryRegister(), auth, parent) {}
};

// "/office-complaints": complaints, open and resolved, with their status menu.
class OfficeComplaintsScreen : public OfficeRegisterScreen
{
    Q_OBJECT
public:
    explicit OfficeComplaintsScreen(AuthProvider &auth, QWidget *parent = nullptr) : OfficeRegisterScreen(complaintRegister(), auth, parent) {}
};

// "/office-couriers": parcels and letters in both directions, delivered with one tap.
class OfficeCourierScreen : public OfficeRegisterScreen
{
    Q_OBJECT
public:
    explicit OfficeCourierScreen(AuthProvider &auth, QWidget *parent = nullptr) : OfficeRegisterScreen(courierRegister(), auth, parent) {}
};

// "/office-documents": the students' missing, handed-in and verified documents.
class OfficeDocumentsScreen : public OfficeRegisterScreen
{
    Q_OBJECT
public:
    explicit OfficeDocumentsScreen(AuthProvider &auth, QWidget *parent = nullptr) : OfficeRegisterScreen(documentRegister(), auth, parent) {}
};

// "/office-student-requests": what students ask of the office, moved through its statuses.
class OfficeStudentRequestsScreen : public OfficeRegisterScreen
{
    Q_OBJECT
public:
    explicit OfficeStudentRequestsScreen(AuthProvider &auth, QWidget *parent = nullptr) : OfficeRegisterScreen(studentRequestRegister(), auth, parent) {}
};

} // namespace qb
