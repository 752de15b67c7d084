// Precompiled for the app library: widgets and coroutines on top of the core headers.
#pragma once

#include "pch_core.h"

#include <QApplication>
#include <QColor>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkReply>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <qcoro/qcorotask.h>
