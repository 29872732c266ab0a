/*
 * Implements the C-style IOKit calls as a thin layer over the current session and the objects
 * behind the references. HID calls check their manager and forward to it, whereas managers,
 * notification ports and power registrations come from the session. A caller creates a manager,
 * sets its matching and callbacks, schedules it on a run loop and then opens it, since opening is
 * what reports the devices already attached.
 */
#include "platform/IOKit.h"

#include "platform/Session.h"

namespace
{
constexpr mach_port_t masterPort = 0x0b03;
constexpr io_iterator_t firstIterator = 0x3c01;
} // namespace

IOHIDManagerRef IOHIDManagerCreate (CFAllocatorRef, IOOptionBits)
{
    return platform::currentSession()->createHidManager();
}

void IOHIDManagerSetDeviceMatchingMultiple (IOHIDManagerRef manager, CFArrayRef multiple)
{
    if (manager != nullptr)
        manager->setMatching (multiple);
}

void IOHIDManagerRegisterDeviceMatchingCallback (IOHIDManagerRef manager, IOHIDDeviceCallback callback, void* context)
{
    if (manager != nullptr)
        manager->setArrivalCallback (callback, context);
}

void IOHIDManagerRegisterDeviceRemovalCallback (IOHIDManagerRef manager, IOHIDDeviceCallback callback, void* context)
{
    if (manager != nullptr)
        manager->setRemovalCallback (callback, context);
}

// The run loop mode is ignored: the source is added to the loop whatever mode is named.
void IOHIDManagerScheduleWithRunLoop (IOHIDManagerRef manager, CFRunLoopRef runLoop, CFStringRef)
{
    if (manager != nullptr && runLoop != nullptr)
        manager->scheduleOn (*runLoop);
}

IOReturn IOHIDManagerOpen (IOHIDManagerRef manager, IOOptionBits)
{
    if (manager == nullptr)
        return kIOReturnBadArgument;

    manager->open();
    return kIOReturnSuccess;
}

CFTypeRef IOHIDDeviceGetProperty (IOHIDDeviceRef device, CFStringRef key)
{
    return device != nullptr && key != nullptr ? device->properties.find (key) : nullptr;
}

//==============================================================================
kern_return_t IOMasterPort (mach_port_t, mach_port_t* port)
{
    if (port == nullptr)
        return kIOReturnBadArgument;

    *port = masterPort;
    return KERN_SUCCESS;
}

CFMutableDictionaryRef IOServiceMatching (const char* name)
{
    if (name == nullptr)
        return nullptr;

    // The caller owns the dictionary returned here; passing it to IOServiceAddMatchingNotification
    // gives that reference up.
    auto* matching = CFDictionaryCreateMutable (kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    // The dictionary's callbacks retain the value, so this local reference can end with the scope.
    const platform::Owned<const OpaqueCFString> className (CFStringCreateWithCString (kCFAllocatorDefault, name, kCFStringEncodingUTF8));
    CFDictionarySetValue (matching, CFSTR ("IOProviderClass"), className.get());
    return matching;
}

IONotificationPortRef IONotificationPortCreate (mach_port_t port)
{
    // Both the port handed out by IOMasterPort and the default of 0 are accepted; other numbers
    // yield null.
    if (port != masterPort && port != kIOMasterPortDefault)
        return nullptr;

    return platform::currentSession()->createNotificationPort();
}

CFRunLoopSourceRef IONotificationPortGetRunLoopSource (IONotificationPortRef notifyPort)
{
    // The source is a member of the port, so this pointer is good only while the port exists.
    return notifyPort != nullptr ? &notifyPort->source : nullptr;
}

kern_return_t IOServiceAddMatchingNotification (IONotificationPortRef notifyPort, const char* notificationType,
                                                CFDictionaryRef matching, IOServiceMatchingCallback callback,
                                                void*, io_iterator_t* notification)
{
    // Released ahead of the argument check, so the reference is consumed on failure too and the
    // caller must not release it again.
    CFRelease (matching);

    if (notifyPort == nullptr || notificationType == nullptr || callback == nullptr || notification == nullptr)
        return kIOReturnBadArgument;

    // Atomic and shared by all callers, so calls on different threads get different numbers:
    // 0x3c01, then 0x3c02.
    static std::atomic<io_iterator_t> nextIterator { firstIterator };
    *notification = nextIterator++;
    return KERN_SUCCESS;
}

//==============================================================================
io_connect_t IORegisterForSystemPower (void* refcon, IONotificationPortRef* thePortRef,
                                       IOServiceInterestCallback callback, io_object_t* notifier)
{
    if (thePortRef == nullptr || notifier == nullptr)
        return MACH_PORT_NULL;

    // The notifier is the connection number plus one, so connection 7 would give notifier 8; a
    // failed registration sets both to MACH_PORT_NULL.
    const auto connection = platform::currentSession()->registerForSystemPower (callback, refcon, *thePortRef);
    *notifier = connection != MACH_PORT_NULL ? connection + 1 : MACH_PORT_NULL;
    return connection;
}

IOReturn IOAllowPowerChange (io_connect_t kernelPort, std::intptr_t notificationID)
{
    return platform::currentSession()->allowPowerChange (kernelPort, notificationID) ? kIOReturnSuccess : kIOReturnBadArgument;
}
