#pragma once
// The screens shown in place as the home tabs' content. Each body carries its TabBody name in
// the dynamic property "tabBody".
//
// A screen of a later feature, not in this version, shows TabPlaceholder, the shared "not
// available" panel, in its tabs. When a screen lands, its case in buildTabBody builds it instead.

#include "screens/home/home_tabs.h"

#include <QPointer>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace qb {

class AuthProvider;
class DashboardActionGrid;
class DotScopeLink;
class ThemeProvider;

QWidget *buildTabBody(const TabBody &body, AuthProvider &auth, ThemeProvider &theme);

// The panel of a tab whose screen is not in this version: the feature's name and
// "<feature> is not available in this version of Quillbury.".
class TabPlaceholder : public QWidget
{
    Q_OBJECT
public:
    explicit TabPlaceholder(const QString &feature, QWidget *parent = nullptr);

    QString feature() const { return m_feature; }

private:
    QString m_feature;
};

} // namespace qb
