#pragma once
// The complaint desk, the courier register, the student documents and the student requests:
// their descriptions on the register frame (front_office_frame.h) and the screens their routes
// open (office_register_screens.h).

#include "screens/registers/office_register_screens.h"
