#include "device/DeviceDetection.h"

#include "device/AudioBinding.h"
#include "device/CFOwnership.h"
#include "device/DeviceDescriptor.h"
#include "platform/Dispatch.h"

#include <cstdint>
#include <optional>

io_connect_t root_port = 0;
mach_port_t gMasterDevicePort = 0;
IONotificationPortRef gNotifyPort = nullptr;
CFRunLoopSourceRef gRunLoopSource = nullptr;
io_iterator_t gPlugIter = 0;
IOHIDDeviceRef gBoundHidDevice = nullptr;

namespace
{
constexpr std::int64_t nanosecondsBetweenAttempts = (std::int64_t) NSEC_PER_SEC;

/** The HID device whose interface is being bound while its audio objects are not listed yet: it
    is tried again a second after each attempt until it is bound or leaves. The number tells this
    wait's retries from those of an earlier one. Touched on the message thread only. */
struct Waiting
{
    IOHIDDeviceRef device = nullptr;
    void* context = nullptr;
    std::uintptr_t number = 0;
};

Waiting waiting;
std::uintptr_t lastWaitNumber = 0;

struct HidIdentity
{
    std::int32_t vendorId = 0, productId = 0;
    CFStringRef product = nullptr; // kept by the device
};

std::optional<HidIdentity> readHidIdentity (IOHIDDeviceRef device)
{
    const auto vendor = IOHIDDeviceGetProperty (device, CFSTR (kIOHIDVendorIDKey));
    const auto product = IOHIDDeviceGetProperty (device, CFSTR (kIOHIDProductIDKey));
    const auto productString = IOHIDDeviceGetProperty (device, CFSTR (kIOHIDProductKey));

    if (vendor == nullptr || product == nullptr || productString == nullptr)
        return std::nullopt;

    HidIdentity identity;
    CFNumberGetValue (static_cast<CFNumberRef> (vendor), kCFNumberSInt32Type, &identity.vendorId);
    CFNumberGetValue (static_cast<CFNumberRef> (product), kCFNumberSInt32Type, &identity.productId);
    identity.product = static_cast<CFStringRef> (productString);
    return identity;
}

bool hasInterfaceIds (const HidIdentity& identity, const DeviceDescriptor& descriptor)
{
    return identity.productId == descriptor.productId && identity.vendorId == descriptor.vendorId;
}

bool isBound()
{
    return gInAudioObjectID != 0 && gOutAudioObjectID != 0;
}

/** Another interface of the same kind arriving or leaving must not move the panel off the one
    it shows. */
bool isHeldByAnother (IOHIDDeviceRef device)
{
    return gBoundHidDevice != nullptr && gBoundHidDevice != device && isBound();
}

void retryBinding (void* waitNumber);

/** One attempt now and, while it fails, one a second later: never a pause on the message thread,
    where the attempts run. */
void tryToBind (void* context, IOHIDDeviceRef device)
{
    plugCallback (context, 0);

    if (isBound())
    {
        gBoundHidDevice = device;
        waiting = {};
        return;
    }

    if (waiting.device != device)
        waiting = { device, context, ++lastWaitNumber };

    dispatch_after_f (dispatch_time (DISPATCH_TIME_NOW, nanosecondsBetweenAttempts), dispatch_get_main_queue(),
                      reinterpret_cast<void*> (waiting.number), retryBinding);
}

void retryBinding (void* waitNumber)
{
    // A wait that ended (bound, left, registered anew) or gave way to a later arrival stops here.
    if (waiting.device != nullptr && reinterpret_cast<std::uintptr_t> (waitNumber) == waiting.number)
        tryToBind (waiting.context, waiting.device);
}
} // namespace

void forgetHidDevices()
{
    gBoundHidDevice = nullptr;
    waiting = {};
}

void Handle_DeviceMatchingCallback (void* inContext, IOReturn, void*, IOHIDDeviceRef inIOHIDDeviceRef)
{
    const auto identity = readHidIdentity (inIOHIDDeviceRef);

    // The product string only has to be there; the removal compares it.
    if (! identity.has_value() || ! hasInterfaceIds (*identity, *static_cast<const DeviceDescriptor*> (inContext)))
        return;

    if (isHeldByAnother (inIOHIDDeviceRef))
    {
        if (isBoundDeviceListed())
            return;

        // The bound interface's objects are gone: the IDs it left must not pass for this one's.
        gInAudioObjectID = 0;
        gOutAudioObjectID = 0;
    }

    tryToBind (inContext, inIOHIDDeviceRef);
}

void plugCallback (void* refCon, io_iterator_t)
{
    const auto& descriptor = *static_cast<const DeviceDescriptor*> (refCon);
    const CFOwned<CFStringRef> deviceName (CFStringCreateWithCString (kCFAllocatorDefault, descriptor.deviceName, kCFStringEncodingASCII));
    const CFOwned<CFStringRef> manufacturerName (CFStringCreateWithCString (kCFAllocatorDefault, descriptor.manufacturerName, kCFStringEncodingASCII));

    CreateInputDeviceArray (deviceName.get(), manufacturerName.get(), refCon);

    if (isBound())
        sendDeviceEvent (descriptor, DeviceArrived);
}

void Handle_DeviceRemovalCallback (void* inContext, IOReturn, void*, IOHIDDeviceRef inIOHIDDeviceRef)
{
    const auto& descriptor = *static_cast<const DeviceDescriptor*> (inContext);
    const auto identity = readHidIdentity (inIOHIDDeviceRef);

    if (inIOHIDDeviceRef == waiting.device)
        waiting = {};

    if (! identity.has_value() || ! hasInterfaceIds (*identity, descriptor))
        return;

    const CFOwned<CFStringRef> productName (CFStringCreateWithCString (kCFAllocatorDefault, descriptor.productName, kCFStringEncodingASCII));

    if (CFStringCompare (identity->product, productName.get(), kCFCompareCaseInsensitive) != kCFCompareEqualTo || isHeldByAnother (inIOHIDDeviceRef))
        return;

    // The panel still reads the bound objects while it handles the removal.
    sendDeviceEvent (descriptor, DeviceRemoved);
    gInAudioObjectID = 0;
    gOutAudioObjectID = 0;
    gBoundHidDevice = nullptr;
}
