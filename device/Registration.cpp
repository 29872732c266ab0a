/*
 * Connects the process to its three event sources: system power, the HID manager and USB matching.
 * Each registration gets the address of mydeviceStruct as its context, and the vendor and product
 * IDs are copied from it here, so it must be filled beforehand. Power and USB notifications arrive
 * on the calling thread's run loop, HID events on the main one.
 */
#include "device/Registration.h"

#include "device/CFOwnership.h"
#include "device/DeviceDescriptor.h"
#include "device/DeviceDetection.h"
#include "device/SystemPower.h"

namespace
{
void registerForSystemPower()
{
    IONotificationPortRef port = nullptr;
    io_object_t notifier = 0;
    root_port = IORegisterForSystemPower (&mydeviceStruct, &port, MySleepCallBack, &notifier);

    // The port is usable only if the registration succeeded. The common modes let sleep messages
    // through while a modal or tracking loop runs.
    if (root_port != 0)
        CFRunLoopAddSource (CFRunLoopGetCurrent(), IONotificationPortGetRunLoopSource (port), kCFRunLoopCommonModes);
}

CFOwned<CFNumberRef> makeNumber (std::int32_t value, CFNumberType type)
{
    // CFNumberCreate copies the value, so passing the address of a parameter is fine.
    return CFOwned<CFNumberRef> (CFNumberCreate (kCFAllocatorDefault, type, &value));
}

void setInterfaceMatching (IOHIDManagerRef manager)
{
    const CFOwned<CFMutableDictionaryRef> criteria (CFDictionaryCreateMutable (kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));

    if (criteria != nullptr)
    {
        const auto vendorId = makeNumber (mydeviceStruct.vendorId, kCFNumberIntType);
        const auto productId = makeNumber (mydeviceStruct.productId, kCFNumberIntType);
        // The dictionary retains both numbers through its value callbacks, so the local owners may
        // release theirs at the end of the block.
        CFDictionarySetValue (criteria.get(), CFSTR (kIOHIDVendorIDKey), vendorId.get());
        CFDictionarySetValue (criteria.get(), CFSTR (kIOHIDProductIDKey), productId.get());
    }

    const void* values[] { criteria.get() };
    // Without criteria the count is 0, which keeps the null entry away from the array's retain
    // callback.
    const CFOwned<CFArrayRef> multiple (CFArrayCreate (kCFAllocatorDefault, values, criteria != nullptr ? 1 : 0, &kCFTypeArrayCallBacks));

    if (multiple != nullptr)
        IOHIDManagerSetDeviceMatchingMultiple (manager, multiple.get());
}

void registerHidManager()
{
    // The manager is never closed or released: it reports for as long as the process runs.
    const auto manager = IOHIDManagerCreate (kCFAllocatorDefault, kIOHIDOptionsTypeNone);
    setInterfaceMatching (manager);
    // Both callbacks are in place before the manager is scheduled and opened, so devices already
    // plugged in reach them too.
    IOHIDManagerRegisterDeviceMatchingCallback (manager, Handle_DeviceMatchingCallback, &mydeviceStruct);
    IOHIDManagerRegisterDeviceRemovalCallback (manager, Handle_DeviceRemovalCallback, &mydeviceStruct);
    // The main run loop is required: the handlers share the waiting state with retries that run on
    // the main queue, and that state has no lock.
    IOHIDManagerScheduleWithRunLoop (manager, CFRunLoopGetMain(), kCFRunLoopDefaultMode);
    IOHIDManagerOpen (manager, kIOHIDOptionsTypeNone);
}

/** Kept as a second plug path. Its iterator is never walked, so the notification stays unarmed
    and only the HID manager binds the interface. */
void registerUsbNotification()
{
    IOMasterPort (MACH_PORT_NULL, &gMasterDevicePort);
    const auto matching = IOServiceMatching (kIOUSBDeviceClassName);
    gNotifyPort = IONotificationPortCreate (gMasterDevicePort);
    // The source belongs to the notification port, so it is not released separately.
    gRunLoopSource = IONotificationPortGetRunLoopSource (gNotifyPort);
    CFRunLoopAddSource (CFRunLoopGetCurrent(), gRunLoopSource, kCFRunLoopDefaultMode);

    const auto vendorId = makeNumber (mydeviceStruct.vendorId, kCFNumberSInt32Type);
    CFDictionarySetValue (matching, CFSTR (kIOHIDVendorIDKey), vendorId.get());

    // The notification takes over the matching dictionary.
    IOServiceAddMatchingNotification (gNotifyPort, kIOMatchedNotification, matching, plugCallback, &mydeviceStruct, &gPlugIter);
}
} // namespace

void registerDeviceCallbacks()
{
    // Comes before the new manager exists, so that no arrival it reports is judged against a
    // device from an earlier one.
    forgetHidDevices();
    registerForSystemPower();
    registerHidManager();
    registerUsbNotification();
}
