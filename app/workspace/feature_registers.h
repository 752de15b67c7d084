#pragma once
// The registers of leave requests, gate passes, circulars and feedback: their configurations of
// the module workspace (gate passes, circulars and feedback each with the objectName of its
// screen) and the leave item functions (public so tests can table them).

#include "workspace/feature_config.h"

namespace qb {

namespace registers {

// Icons of the registers (code points of the icon table).
inline constexpr char32_t kStudentLeaveIcon = 0xE939; // clock
inline constexpr char32_t kTeacherLeaveIcon = 0xE9FE; // user-check
inline constexpr char32_t kStudentsTabIcon = 0xEA03;  // users
inline constexpr char32_t kGatepassIcon = 0xE991;     // log-out
inline constexpr char32_t kCircularsIcon = 0xE967;    // file-text
inline constexpr char32_t kFeedbackIcon = 0xE999;     // message-circle

// From date, to date and reason, all required.
QList<FeatureField> leaveFields();

FeatureScreenConfig teacherLeave();
// inTabs: the "Student" tab of the staff's two-tab page, reviewed by teacher, admin and
// receptionist; alone it keeps the default reviewers.
FeatureScreenConfig studentLeave(bool inTabs);
FeatureScreenConfig gatepass();
FeatureScreenConfig circulars();
FeatureScreenConfig feedback();

// Item functions.
QString teacherLeaveTitle(const Json &item);
QString studentLeaveTitle(const Json &item);
// "<from> to <to> • <reason>" and its shorter forms.
QString leaveSubtitle(const Json &item);
// The item's status as text, "pending" when it has none.
std::optional<QString> leaveStatus(const Json &item);

} // namespace registers

} // namespace qb
