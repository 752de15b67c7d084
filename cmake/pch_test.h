// Precompiled once for the test support library and reused by every test program.
#pragma once

#include "pch_app.h"

#include <QSignalSpy>
#include <QtTest>
