#include "machines/linux/AlsaCardList.h"

#include "machines/linux/AlsaControlNames.h"
#include "machines/linux/AlsaHandles.h"
#include "machines/linux/MissingPieces.h"

#include <alsa/asoundlib.h>
#include <libudev.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <tuple>
#include <unistd.h>

namespace platform
{
namespace
{
struct UdevDeleter
{
    void operator() (udev* context) const { udev_unref (context); }
};

struct UdevDeviceDeleter
{
    void operator() (udev_device* device) const { udev_device_unref (device); }
};

struct ConfigReference
{
    void operator() (snd_config_t* config) const { snd_config_unref (config); }
};

const std::string kernelDeviceFolder = "/dev/snd";

/** Tells the missing pieces of the first of these kernel cards whose control device the user
    may not open. */
void checkDeviceAccess (const std::vector<int>& kernelCards, MissingPieces& missing)
{
    for (const auto index : kernelCards)
    {
        const auto path = kernelDeviceFolder + "/controlC" + std::to_string (index);

        if (::access (path.c_str(), R_OK | W_OK) != 0)
        {
            missing.reportInTheWay ("no access to the sound devices (" + path + ": " + std::strerror (errno) + ")", "their cards are not listed");
            return;
        }
    }
}

/** The cards the ALSA configuration defines as control devices of their own, in its order. */
std::vector<std::string> configuredControlNames()
{
    snd_config_t* top = nullptr;

    if (snd_config_update_ref (&top) < 0)
        return {};

    const std::unique_ptr<snd_config_t, ConfigReference> configuration (top);
    return findConfiguredControls (*configuration);
}

bool isKernelName (const std::string& controlName)
{
    return controlName.rfind ("hw:", 0) == 0;
}

std::optional<AlsaCardIdentity> readIdentity (const std::string& controlName, MissingPieces& missing)
{
    snd_ctl_t* opened = nullptr;

    if (const auto error = snd_ctl_open (&opened, controlName.c_str(), SND_CTL_NONBLOCK); error < 0)
    {
        // The kernel's cards are told by their device files (checkDeviceAccess), once.
        if ((error == -EACCES || error == -EPERM) && ! isKernelName (controlName))
            missing.reportInTheWay ("no access to the sound devices (" + controlName + ": " + snd_strerror (error) + ")", "their cards are not listed");

        return std::nullopt;
    }

    const std::unique_ptr<snd_ctl_t, ControlDeleter> control (opened);
    snd_ctl_card_info_t* info = nullptr;
    snd_ctl_card_info_alloca (&info);

    if (snd_ctl_card_info (control.get(), info) < 0)
        return std::nullopt;

    AlsaCardIdentity identity;
    identity.id = snd_ctl_card_info_get_id (info);
    // A kernel card is named by its id, which stays with it when its index changes.
    identity.controlName = isKernelName (controlName) ? "hw:CARD=" + identity.id : controlName;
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
    checkDeviceAccess (findKernelCardIndices (kernelDeviceFolder), missing);
}

std::vector<AlsaCard> findAlsaCards (MissingPieces& missing)
{
    std::vector<AlsaCard> cards;
    const auto kernelCards = findKernelCardIndices (kernelDeviceFolder);
    checkDeviceAccess (kernelCards, missing);

    // The kernel's cards come from their device files, not from ALSA's name hints, which read
    // the whole configuration a second time and try every possible card index.
    auto names = configuredControlNames();

    for (const auto index : kernelCards)
        names.push_back ("hw:" + std::to_string (index));

    for (const auto& name : names)
    {
        const auto identity = readIdentity (name, missing);

        if (! identity.has_value())
            continue;

        auto known = std::find_if (cards.begin(), cards.end(), [&identity] (const AlsaCard& card)
                                   { return isSameCard (card.identity, *identity); });

        if (known == cards.end())
            cards.push_back ({ *identity, {}, {}, {}, {}, {} });
        else if (isKernelName (identity->controlName) && ! isKernelName (known->identity.controlName))
            known->identity.controlName = identity->controlName;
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
