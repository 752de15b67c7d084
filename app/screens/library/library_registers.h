#pragma once
// The library's and the school's content registers, each nothing but a configuration of the
// module workspace: library reservations, study material, syllabus, date sheets, resources,
// student insights and admission enquiries. The configurations and their item functions are
// public so tests can table them.

#include "workspace/module_feature_screen.h"

namespace qb {

class AuthProvider;

namespace libraryRegisters {

// Icons of the registers (code points of the icon table).
inline constexpr char32_t kReservationsIcon = 0xE927; // calendar
inline constexpr char32_t kStudyMaterialIcon = 0xE96E; // folder
inline constexpr char32_t kSyllabusIcon = 0xE938;      // clipboard
inline constexpr char32_t kDateSheetIcon = 0xE927;     // calendar
inline constexpr char32_t kResourcesIcon = 0xE98B;     // link
inline constexpr char32_t kInsightsIcon = 0xE91A;      // bar chart
inline constexpr char32_t kAdmissionsIcon = 0xE990;    // log-in

FeatureScreenConfig reservations();
FeatureScreenConfig studyMaterial();
FeatureScreenConfig syllabus();
FeatureScreenConfig dateSheets();
FeatureScreenConfig resources();
FeatureScreenConfig insights();
FeatureScreenConfig admissions();

// The parts whose text, trimmed, is not empty (an absent or null value is the empty text), as
// they are, joined with separator; "" when none counts.
QString joinParts(const QStringList &parts, const QString &separator);

// Item functions.
QString reservationTitle(const Json &item);
QString reservationSubtitle(const Json &item);
QString studyMaterialTitle(const Json &item);
QString studyMaterialSubtitle(const Json &item);
std::optional<QString> studyMaterialStatus(const Json &item);
QString syllabusTitle(const Json &item);
QString syllabusSubtitle(const Json &item);
std::optional<QString> syllabusStatus(const Json &item);
QString dateSheetTitle(const Json &item);
QString dateSheetSubtitle(const Json &item);
std::optional<QString> dateSheetStatus(const Json &item);
QString resourceTitle(const Json &item);
QString resourceSubtitle(const Json &item);
std::optional<QString> resourceStatus(const Json &item);
QString insightTitle(const Json &item);
QString insightSubtitle(const Json &item);
std::optional<QString> insightStatus(const Json &item);
QString admissionTitle(const Json &item);
QString admissionSubtitle(const Json &item);

// The label of an enquiry's status: its "status" read as a whole number ("0" when absent):
// 1 "Follow-up", 2 "Documents pending", 3 "Approved", 4 "Rejected", 5 "Enrolled", anything
// else (0 and text that is no number included) "New enquiry".
QString admissionStatusLabel(const Json &item);

} // namespace libraryRegisters

class LibraryOverviewScreen : public ModuleFeatureScreen
{
    Q_OBJECT
public:
    explicit LibraryOverviewScreen(AuthProvider &auth, QWidget *parent = nullptr);
};

class StudyMaterialScreen : public ModuleFeatureScreen
{
    Q_OBJECT
public:
    explicit StudyMaterialScreen(AuthProvider &auth, QWidget *parent = nullptr);
};

class SyllabusScreen : public ModuleFeatureScreen
{
    Q_OBJECT
public:
    explicit SyllabusScreen(AuthProvider &auth, QWidget *parent = nullptr);
};

class DateSheetScreen : public ModuleFeatureScreen
{
    Q_OBJECT
public:
    explicit DateSheetScreen(AuthProvider &auth, QWidget *parent = nullptr);
};

class ResourcesScreen : public ModuleFeatureScreen
{
    Q_OBJECT
public:
    explicit ResourcesScreen(AuthProvider &auth, QWidget *parent = nullptr);
};

class InsightsScreen : public ModuleFeatureScreen
{
    Q_OBJECT
public:
    explicit InsightsScreen(AuthProvider &auth, QWidget *parent = nullptr);
};

class AdmissionsScreen : public ModuleFeatureScreen
{
    Q_OBJECT
public:
    explicit AdmissionsScreen(AuthProvider &auth, QWidget *parent = nullptr);
};

} // namespace qb
