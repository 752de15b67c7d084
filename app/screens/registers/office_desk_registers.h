#pragma once
// The complaint desk, the courier register, the student documents and the student requests:
// each a description on the register frame (front_office_frame.h) and the screen its route opens.

#include "screens/registers/front_office_frame.h"

namespace qb {

class AuthProvider;

OfficeRegister complaintRegister();
OfficeRegister courierRegister();
OfficeRegister documentRegister();
OfficeRegister studentRequestRegister();

// "/office-complaints": complaints, open and resolved, with their status menu.
class OfficeComplaintsScreen : public OfficeRegisterScreen
{
    Q_OBJECT
public:
    explicit OfficeComplaintsScreen(AuthProvider &auth, QWidget *parent = nullptr);
};

// "/office-couriers": parcels and letters in both directions, delivered with one tap.
class OfficeCourierScreen : public OfficeRegisterScreen
{
    Q_OBJECT
public:
    explicit OfficeCourierScreen(AuthProvider &auth, QWidget *parent = nullptr);
};

// "/office-documents": the students' missing, handed-in and verified documents.
class OfficeDocumentsScreen : public OfficeRegisterScreen
{
    Q_OBJECT
public:
    explicit OfficeDocumentsScreen(AuthProvider &auth, QWidget *parent = nullptr);
};

// "/office-student-requests": what students ask of the office, moved through its statuses.
class OfficeStudentRequestsScreen : public OfficeRegisterScreen
{
    Q_OBJECT
public:
    explicit OfficeStudentRequestsScreen(AuthProvider &auth, QWidget *parent = nullptr);
};

} // namespace qb
