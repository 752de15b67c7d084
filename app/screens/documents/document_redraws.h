#pragma once
// The re-draws the lists of published documents hand their documents to, as renderers
// (widgets/document_renderer.h): the certificate re-draw and the ID card re-draw with the
// signed-in user's school as the fallback of a payload without one, and the parents' ID card
// re-draw, whose school falls back to "School" without a logo.

#include "widgets/document_renderer.h"

namespace qb {

class AuthProvider;

DocumentRenderer certificateRedrawFor(AuthProvider *auth);
DocumentRenderer idCardRedrawFor(AuthProvider *auth);
DocumentRenderer studentIdCardRedraw();

} // namespace qb
