#pragma once
// The entry point of the app_svg module (svg_module.cpp), declared once for the module and for
// its caller (icons.cpp): see platform/lazy_module.h.

#include "platform/lazy_module.h"

class QByteArray;
class QPainter;
class QRectF;

// Draws the SVG document svg into box on painter; false, drawing nothing, when svg is no
// document Qt Svg can read.
QB_MODULE_FUNCTION bool qb_svg_render(const QByteArray &svg, QPainter &painter, const QRectF &box);
QB_MODULE_ENTRY(qb::modules::svg, qb_svg_render);
