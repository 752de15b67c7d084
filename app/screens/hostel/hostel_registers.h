#pragma once
// The nine record registers of the hostel workspace (leave and outing, gate activity, visitors,
// complaints, maintenance, mess menu, mess feedback, room inspections, incidents), each a
// configuration of the module workspace on "/hostel/<slug>". The hostel workspace opens them
// through toolPage, handed to it by whoever builds it.

#include "workspace/feature_config.h"

#include <optional>

class QWidget;

namespace qb {

class AuthProvider;

namespace hostelRegisters {

// The register of one of the nine slugs ("leave-requests" … "incidents"); an unknown slug gives
// none. Made afresh at each call.
std::optional<FeatureScreenConfig> featureConfig(const QString &slug);
// A register on "/hostel/<slug>" (list, create, update and delete alike).
FeatureScreenConfig config(const QString &title, char32_t icon, const QString &slug, RoleSet createRoles,
                           QList<FeatureField> fields);

// Item texts of every hostel register. titleOf falls back to the register's title.
QString titleOf(const Json &item, const QString &fallback);
QString subtitleOf(const Json &item);
std::optional<QString> statusOf(const Json &item);

// The module workspace of a register's slug, or nullptr for a slug that names none.
QWidget *toolPage(const QString &slug, AuthProvider &auth);

} // namespace hostelRegisters
} // namespace qb
