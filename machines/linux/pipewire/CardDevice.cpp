/*
 * Binds one device object of the PipeWire registry and keeps a copy of its properties, with small
 * helpers for reading property dictionaries. Info events reach onInfo(), which replaces the copy
 * and calls the owner's callback only when something differs.
 */
#include "machines/linux/pipewire/CardDevice.h"

#include <pipewire/pipewire.h>

#include <cstring>

namespace linuxaudio
{
NodeProperties toProperties (const spa_dict& dictionary)
{
    NodeProperties properties;
    const spa_dict_item* item = nullptr;

    spa_dict_for_each (item, &dictionary)
        properties[item->key] = item->value == nullptr ? "" : item->value;

    return properties;
}

const char* lookup (const spa_dict* properties, const char* key)
{
    return properties == nullptr ? nullptr : spa_dict_lookup (properties, key);
}

bool equals (const char* value, const char* expected)
{
    return value != nullptr && std::strcmp (value, expected) == 0;
}

CardDevice::CardDevice (pw_registry& registry, std::uint32_t id, std::function<void()> propertiesChanged) :
    changed (std::move (propertiesChanged)),
    proxy ((pw_device*) pw_registry_bind (&registry, id, PW_TYPE_INTERFACE_Device, PW_VERSION_DEVICE, 0))
{
    if (proxy == nullptr)
        return;

    static const auto events = []
    {
        pw_device_events e {};
        e.version = PW_VERSION_DEVICE_EVENTS;
        e.info = onInfo;
        return e;
    }();

    // PipeWire keeps the addresses of the hook, the event table and this object, hence the static
    // table and a class that cannot be copied.
    pw_device_add_listener (proxy, &listener, &events, this);
}

CardDevice::~CardDevice()
{
    if (proxy == nullptr)
        return;

    // The hook goes first, so no event reaches this object while its proxy is destroyed.
    spa_hook_remove (&listener);
    pw_proxy_destroy ((pw_proxy*) proxy);
}

void CardDevice::onInfo (void* data, const pw_device_info* info)
{
    auto& device = *static_cast<CardDevice*> (data);

    if ((info->change_mask & PW_DEVICE_CHANGE_MASK_PROPS) == 0 || info->props == nullptr)
        return;

    auto next = toProperties (*info->props);

    if (next == device.properties)
        return;

    // Stored before the callback, which can then read the new properties.
    device.properties = std::move (next);
    device.changed();
}
} // namespace linuxaudio
