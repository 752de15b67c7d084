// Precompiled for every target: the record type and the Qt Core headers nearly every file
// includes. Only stable, widely used headers belong here (see the top-level CMakeLists.txt).
#pragma once

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QDebug>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariant>
