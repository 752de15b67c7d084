#pragma once
// The descriptions the office registers' routes open, each shown by the register frame
// (OfficeRegisterScreen, front_office_frame.h). The front office's visitors, appointments and
// admission enquiries are described in front_office_registers.cpp; the office desk's complaints,
// couriers, student documents and student requests in office_desk_registers.cpp.
//
// "/office-visitors": the visitor register, with the check-out.
// "/office-appointments": appointments, approved, rejected or marked for rescheduling.
// "/office-enquiries": admission enquiries, their follow-ups and statuses.
// "/office-complaints": complaints, open and resolved, with their status menu.
// "/office-couriers": parcels and letters in both directions, delivered with one tap.
// "/office-documents": the students' missing, handed-in and verified documents.
// "/office-student-requests": what students ask of the office, moved through its statuses.

#include "screens/registers/front_office_frame.h"

namespace qb {

OfficeRegister visitorRegister();
OfficeRegister appointmentRegister();
OfficeRegister enquiryRegister();
OfficeRegister complaintRegister();
OfficeRegister courierRegister();
OfficeRegister documentRegister();
OfficeRegister studentRequestRegister();

} // namespace qb
