#pragma once
// The front office's visitor, appointment and admission-enquiry registers: their descriptions on
// the register frame (front_office_frame.h) and the screens their routes open
// (office_register_screens.h).

#include "screens/registers/office_register_screens.h"

namespace qb {

// A time of day as the appointment sheet shows it: the locale's short form ("10:00 AM").
QString shortTime(const QTime &time);

} // namespace qb
