#include "machines/linux/AlsaCardList.h"

#include "machines/linux/MissingPieces.h"

#include <alsa/asoundlib.h>
#include <libudev.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <optional>
#include <tuple>
#include <unistd.h>

namespace platform
{
namespace
{
struct HintsDeleter
{
    void operator() (void** hints) const { snd_device_name_free_hint (hints); }
};

struct ControlDeleter
{
    void operator() (snd_ctl_t* control) const { snd_ctl_close (control); }
};

struct DirectoryDeleter
{
    void operator() (DIR* directory) const { closedir (directory); }
};

struct UdevDeleter
{
    void operator() (udev* context) const { udev_unref (context); }
};

struct UdevDeviceDeleter
{
    void operator() (udev_device* device) const { udev_device_unref (device); }
};

std::vector<std::string> controlNames()
{
    void** hints = nullptr;

    if (snd_device_name_hint (-1, "ctl", &hints) < 0)
        return {};

    const std::unique_ptr<void*, HintsDeleter> owned (hints);
    std::vector<std::string> names;

    for (auto** hint = hints; *hint != nullptr; ++hint)
    {
        if (char* name = snd_device_name_get_hint (*hint, "NAME"))
        {
            names.emplace_back (name);
            std::free (name);
        }
    }

    return names;
}

std::optional<AlsaCardIdentity> readIdentity (const std::string& controlName, MissingPieces& missing)
{
    snd_ctl_t* opened = nullptr;

    if (const auto error = snd_ctl_open (&opened, controlName.c_str(), SND_CTL_NONBLOCK); error < 0)
    {
        if (error == -EACCES || error == -EPERM)
            missing.reportInTheWay ("no access to the sound devices (" + controlName + ": " + snd_strerror (error) + ")", "their cards are not listed");

        return std::nullopt;
    }

    const std::unique_ptr<snd_ctl_t, ControlDeleter> control (opened);
    snd_ctl_card_info_t* info = nullptr;
    snd_ctl_card_info_alloca (&info);

    if (snd_ctl_card_info (control.get(), info) < 0)
        return std::nullopt;

    AlsaCardIdentity identity;
    identity.controlName = controlName;
    identity.id = snd_ctl_card_info_get_id (info);
    identity.driver = snd_ctl_card_info_get_driver (info);
    identity.name = snd_ctl_card_info_get_name (info);
    identity.longName = snd_ctl_card_info_get_longname (info);
    identity.index = snd_ctl_card_info_get_card (info);
    return identity;
}

bool isSameCard (const AlsaCardIdentity& a, const AlsaCardIdentity& b)
{
    return std::tie (a.index, a.id, a.driver, a.longName) == std::tie (b.index, b.id, b.driver, b.longName);
}

bool isKernelName (const std::string& controlName)
{
    return controlName.rfind ("hw:", 0) == 0;
}

/** The card's sysfs node gives it a UID that stays with the port it is plugged into, and the
    USB device above it the manufacturer. */
void placeInSysfs (AlsaCard& card, udev* context)
{
    if (context == nullptr || card.identity.index < 0)
        return;

    const auto sysname = "card" + std::to_string (card.identity.index);
    const std::unique_ptr<udev_device, UdevDeviceDeleter> node (udev_device_new_from_subsystem_sysname (context, "sound", sysname.c_str()));

    if (node == nullptr)
        return;

    card.identity.uid = std::string ("alsa:") + udev_device_get_devpath (node.get());

    // The parent belongs to the node and goes with it.
    if (auto* usb = udev_device_get_parent_with_subsystem_devtype (node.get(), "usb", "usb_device"))
        if (const char* manufacturer = udev_device_get_sysattr_value (usb, "manufacturer"))
            card.manufacturer = manufacturer;
}
} // namespace

void checkDeviceAccess (MissingPieces& missing)
{
    const std::string folder = "/dev/snd";
    const std::unique_ptr<DIR, DirectoryDeleter> devices (opendir (folder.c_str()));

    if (devices == nullptr)
        return;

    while (const auto* entry = readdir (devices.get()))
    {
        const auto path = folder + "/" + entry->d_name;

        if (std::string (entry->d_name).rfind ("controlC", 0) == 0 && ::access (path.c_str(), R_OK | W_OK) != 0)
        {
            missing.reportInTheWay ("no access to the sound devices (" + path + ": " + std::strerror (errno) + ")", "their cards are not listed");
            return;
        }
    }
}

std::vector<AlsaCard> findAlsaCards (MissingPieces& missing)
{
    std::vector<AlsaCard> cards;
    checkDeviceAccess (missing);

    for (const auto& name : controlNames())
    {
        const auto identity = readIdentity (name, missing);

        if (! identity.has_value())
            continue;

        auto known = std::find_if (cards.begin(), cards.end(), [&identity] (const AlsaCard& card)
                                   { return isSameCard (card.identity, *identity); });

        if (known == cards.end())
            cards.push_back ({ *identity, {}, {}, {}, {}, {} });
        else if (isKernelName (name) && ! isKernelName (known->identity.controlName))
            known->identity.controlName = name;
    }

    const std::unique_ptr<udev, UdevDeleter> context (udev_new());

    for (auto& card : cards)
    {
        card.identity.uid = "alsa:" + card.identity.controlName;
        placeInSysfs (card, context.get());
    }

    return cards;
}
} // namespace platform
