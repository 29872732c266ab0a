#pragma once

#include <alsa/asoundlib.h>

#include <dirent.h>

namespace platform
{
/** Deleters for the C handles the ALSA side opens, for std::unique_ptr: each is closed the way
    its library asks. */
struct ControlDeleter
{
    void operator() (snd_ctl_t* control) const { snd_ctl_close (control); }
};

struct ConfigDeleter
{
    void operator() (snd_config_t* config) const { snd_config_delete (config); }
};

struct DirectoryDeleter
{
    void operator() (DIR* directory) const { closedir (directory); }
};
} // namespace platform
