#pragma once
// The library's and the school's content registers, each nothing but a configuration of the
// module workspace (shown by ModuleFeatureScreen): library reservations, study material,
// syllabus, date sheets, resources, student insights and admission enquiries. The
// configurations are public so tests can table them.

#include "workspace/feature_parts.h"
#include "workspace/module_feature_screen.h"

namespace qb {

namespace libraryRegisters {

// Icons of the registers (code points of the icon table).
inline constexpr char32_t kReservationsIcon = 0xE927; // calendar
inline constexpr char32_t kStudyMaterialIcon = 0xE96E; // folder
inline constexpr char32_t kSyllabusIcon = 0xE938;      // clipboard
inline constexpr char32_t kDateSheetIcon = 0xE927;     // calendar
inline constexpr char32_t kResourcesIcon = 0xE98B;     // link
inline constexpr char32_t kInsightsIcon = 0xE91A;      // bar chart
inline constexpr char32_t kAdmissionsIcon = 0xE990;    // log-in

// The registers, each with the objectName of its screen ("studyMaterialScreen" …).
FeatureScreenConfig reservations();
FeatureScreenConfig studyMaterial();
FeatureScreenConfig syllabus();
FeatureScreenConfig dateSheets();
FeatureScreenConfig resources();
FeatureScreenConfig insights();
FeatureScreenConfig admissions();

// The label of an enquiry's status: its "status" read as a whole number ("0" when absent):
// 1 "Follow-up", 2 "Documents pending", 3 "Approved", 4 "Rejected", 5 "Enrolled", anything
// else (0 and text that is no number included) "New enquiry".
QString admissionStatusLabel(const Json &item);

} // namespace libraryRegisters

} // namespace qb
