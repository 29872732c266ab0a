#pragma once

#include "platform/CFTypes.h"
#include "platform/IOKit.h"
#include "platform/Machine.h"
#include "platform/RunLoop.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>

/*  The objects behind the IOKit-shaped references. */

/** A HID device as a manager reports it; it keeps its properties for the callbacks to read. */
struct OpaqueIOHIDDevice final : platform::CFObject
{
    explicit OpaqueIOHIDDevice (const platform::UsbDevice& device);

    bool matches (CFDictionaryRef criteria) const;

    OpaqueCFDictionary properties;
};

/** A port that carries notifications onto a run loop through its source. */
struct OpaqueIONotificationPort final : platform::CFObject
{
    OpaqueCFRunLoopSource source;
};

/** Reports the matching devices of a machine's USB bus on the run loop it is scheduled on. The
    set of devices it has reported lives on that run loop's thread only. */
struct OpaqueIOHIDManager final : platform::CFObject
{
    explicit OpaqueIOHIDManager (std::shared_ptr<platform::Machine> machineToUse);
    ~OpaqueIOHIDManager() override;

    void setMatching (CFArrayRef multiple);
    void setArrivalCallback (IOHIDDeviceCallback callback, void* context);
    void setRemovalCallback (IOHIDDeviceCallback callback, void* context);
    void scheduleOn (const OpaqueCFRunLoop& loop);
    void open();

    void deviceAttached (const platform::UsbDevice& device);
    void deviceDetached (const platform::UsbDevice& device);

    /** After this the manager reports nothing more, whatever is still queued for it. */
    void detach();

private:
    struct Callback
    {
        IOHIDDeviceCallback function = nullptr;
        void* context = nullptr;
    };

    bool wants (const platform::UsbDevice& device);
    void reportArrival (const platform::UsbDevice& device);
    void reportRemoval (const platform::UsbDevice& device);
    std::optional<Callback> liveCallback (const Callback& which);

    std::shared_ptr<platform::Machine> machine;
    OpaqueCFRunLoopSource source;

    std::mutex lock;
    CFArrayRef matching = nullptr;
    Callback arrival, removal;
    bool isOpen = false, detached = false;

    std::map<std::uint64_t, OpaqueIOHIDDevice*> reported;
};
