#pragma once
// The entry point of the app_media_sound module (media_sound_module.cpp), declared once for the
// module and for its caller (real_notify_sound.cpp): see platform/lazy_module.h.

#include "platform/lazy_module.h"

namespace qb {
class SoundOutput;
} // namespace qb

// Sounds through Qt Multimedia; the caller owns the output.
QB_MODULE_FUNCTION qb::SoundOutput *qb_make_media_sound();
QB_MODULE_ENTRY(qb::modules::mediaSound, qb_make_media_sound);
