// Precompiled for the app library: widgets and coroutines on top of the core headers.
#pragma once

#include "pch_core.h"

#include <QApplication>
#include <QColor>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <qcoro/qcorotask.h>
