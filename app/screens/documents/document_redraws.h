#pragma once
// The re-draws of published documents that the lists hand their documents to: the ID card as
// the parents' list draws it (the school name falling back to "School", no logo unless the
// payload names one), and the installing of the certificate re-draw for the screens of other
// areas (widgets/document_renderer.h).

#include "widgets/document_renderer.h"

namespace qb {

DocumentRenderer studentIdCardRedraw();

// Installs the certificate re-draw of the certificate screens (called once at start).
void installDocumentRedraws();

} // namespace qb
