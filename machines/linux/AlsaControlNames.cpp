#include "machines/linux/AlsaControlNames.h"

#include "machines/linux/AlsaHandles.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <string>

namespace platform
{
namespace
{
/** The card index of a control device's file name, or -1. */
int cardIndexOf (const char* fileName)
{
    constexpr const char* prefix = "controlC";
    const auto prefixLength = std::strlen (prefix);

    if (std::strncmp (fileName, prefix, prefixLength) != 0 || fileName[prefixLength] == '\0')
        return -1;

    char* end = nullptr;
    const auto index = std::strtol (fileName + prefixLength, &end, 10);
    return *end == '\0' && index >= 0 && index < 256 ? (int) index : -1;
}

bool isHidden (snd_config_t& definition)
{
    snd_config_t* show = nullptr;
    return snd_config_search (&definition, "hint.show", &show) >= 0 && snd_config_get_bool (show) == 0;
}

bool isOfKernelType (snd_config_t& definition)
{
    snd_config_t* type = nullptr;
    const char* name = nullptr;
    return snd_config_search (&definition, "type", &type) >= 0 && snd_config_get_string (type, &name) >= 0 && std::strcmp (name, "hw") == 0;
}

/** Whether each of the definition's arguments has a default: without one it cannot be opened
    by its name alone. */
bool opensByNameAlone (snd_config_t& entry)
{
    snd_config_t* arguments = nullptr;

    if (snd_config_search (&entry, "@args", &arguments) < 0)
        return true;

    snd_config_iterator_t i, next;

    snd_config_for_each (i, next, arguments)
    {
        const char* argument = nullptr;
        snd_config_t* defaultValue = nullptr;

        // The list of names is numbered; each name's description sits beside it.
        if (snd_config_get_string (snd_config_iterator_entry (i), &argument) >= 0 && snd_config_search (arguments, (std::string (argument) + ".default").c_str(), &defaultValue) < 0)
            return false;
    }

    return true;
}

/** Whether the definition of this name opens a card of its own, as ALSA would open it. */
bool definesOwnCard (snd_config_t& configuration, snd_config_t& entry, const char* name)
{
    snd_config_t* found = nullptr;

    // Its arguments are given their defaults and its functions run, as an opening does.
    if (! opensByNameAlone (entry) || snd_config_search_definition (&configuration, "ctl", name, &found) < 0)
        return false;

    const std::unique_ptr<snd_config_t, ConfigDeleter> definition (found);
    snd_config_t* type = nullptr;

    return snd_config_get_type (definition.get()) == SND_CONFIG_TYPE_COMPOUND && snd_config_search (definition.get(), "type", &type) >= 0 && ! isHidden (*definition) && ! isOfKernelType (*definition);
}
} // namespace

std::vector<int> findKernelCardIndices (const std::string& deviceFolder)
{
    std::vector<int> indices;
    const std::unique_ptr<DIR, DirectoryDeleter> devices (opendir (deviceFolder.c_str()));

    if (devices == nullptr)
        return indices;

    while (const auto* entry = readdir (devices.get()))
        if (const auto index = cardIndexOf (entry->d_name); index >= 0)
            indices.push_back (index);

    std::sort (indices.begin(), indices.end());
    return indices;
}

std::vector<std::string> findConfiguredControls (snd_config_t& configuration)
{
    std::vector<std::string> names;
    snd_config_t* controls = nullptr;

    if (snd_config_search (&configuration, "ctl", &controls) < 0 || snd_config_get_type (controls) != SND_CONFIG_TYPE_COMPOUND)
        return names;

    snd_config_iterator_t i, next;

    snd_config_for_each (i, next, controls)
    {
        auto* entry = snd_config_iterator_entry (i);
        const char* id = nullptr;

        // An alias ("ctl.sysdefault cards.ctl.default") names a definition listed in its own place.
        if (snd_config_get_id (entry, &id) < 0 || snd_config_get_type (entry) == SND_CONFIG_TYPE_STRING)
            continue;

        if (definesOwnCard (configuration, *entry, id))
            names.emplace_back (id);
    }

    return names;
}
} // namespace platform
