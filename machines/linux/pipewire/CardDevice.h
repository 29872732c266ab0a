#pragma once

#include "machines/linux/pipewire/CardMatch.h"

#include <pipewire/device.h>

#include <functional>

namespace linuxaudio
{
/** One Audio/Device object of the graph, bound for its properties: a sink of a kernel card may
    name its card only through the Device it belongs to. Lives on the PipeWire loop: made, read
    and destroyed with the loop locked; it reports on the loop when its properties change. */
class CardDevice final
{
public:
    CardDevice (pw_registry& registry, std::uint32_t id, std::function<void()> propertiesChanged);
    ~CardDevice();

    CardDevice (const CardDevice&) = delete;
    CardDevice& operator= (const CardDevice&) = delete;

    const NodeProperties& getProperties() const { return properties; }

private:
    static void onInfo (void* data, const pw_device_info* info);

    std::function<void()> changed;
    pw_device* proxy = nullptr;
    spa_hook listener {};
    NodeProperties properties;
};

/** The properties of a dictionary as a map (a null value as an empty string). */
NodeProperties toProperties (const spa_dict& dictionary);

/** A dictionary's value of the key; null when there is no dictionary or no such key. */
const char* lookup (const spa_dict* properties, const char* key);

/** Whether the value is there and is the expected text. */
bool equals (const char* value, const char* expected);
} // namespace linuxaudio
