#pragma once

#include <string>
#include <vector>

typedef struct _snd_config snd_config_t;

namespace platform
{
/** The indices of the kernel's sound cards, from their control devices ("controlC3") in this
    folder of device files, in ascending order. */
std::vector<int> findKernelCardIndices (const std::string& deviceFolder);

/** The control devices this ALSA configuration defines as cards of their own, in its order: each
    definition under "ctl" that is not an alias of another, is not hidden from listings
    (hint.show off) and is not of the kernel's type "hw" (those cards are listed by index). */
std::vector<std::string> findConfiguredControls (snd_config_t& configuration);
} // namespace platform
