#pragma once

#include <cstdint>

#include "kit/KitSettings.h"

// The offscreen kit: a key is pending after `keyAfterFrames` presentations
// (0: from the start), and what is shown goes to `log` when one is given.
inline ptc::KitSettings offscreenKit(std::uint64_t keyAfterFrames = 1,
                                     ptc::PresentationLog* log = nullptr) {
    ptc::KitSettings kit;
    kit.backend = ptc::Backend::Offscreen;
    kit.offscreenKeyAfterFrames = keyAfterFrames;
    kit.presentationLog = log;
    return kit;
}
