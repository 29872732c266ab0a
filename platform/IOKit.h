#pragma once

#include "platform/CoreFoundation.h"

#include <cstdint>

/*  IOKit-shaped calls: the HID manager, matched-service notifications and system power
    notifications. Callbacks are performed on the run loop their source was scheduled on.
*/

using kern_return_t = int;
using IOReturn = kern_return_t;
using IOOptionBits = std::uint32_t;
using natural_t = std::uint32_t;
using mach_port_t = std::uint32_t;
using io_object_t = mach_port_t;
using io_connect_t = io_object_t;
using io_service_t = io_object_t;
using io_iterator_t = io_object_t;

struct OpaqueIOHIDManager;
struct OpaqueIOHIDDevice;
struct OpaqueIONotificationPort;

using IOHIDManagerRef = OpaqueIOHIDManager*;
using IOHIDDeviceRef = OpaqueIOHIDDevice*;
using IONotificationPortRef = OpaqueIONotificationPort*;

using IOHIDDeviceCallback = void (*) (void* context, IOReturn result, void* sender, IOHIDDeviceRef device);
using IOServiceMatchingCallback = void (*) (void* refcon, io_iterator_t iterator);
using IOServiceInterestCallback = void (*) (void* refcon, io_service_t service, natural_t messageType, void* messageArgument);

enum : kern_return_t
{
    KERN_SUCCESS = 0,
    kIOReturnSuccess = 0,
    kIOReturnBadArgument = (kern_return_t) 0xe00002c2
};

enum : mach_port_t
{
    MACH_PORT_NULL = 0,
    kIOMasterPortDefault = 0
};

enum : IOOptionBits
{
    kIOHIDOptionsTypeNone = 0
};

/** Power messages: the system-wide IOKit family (0xe0000000) with the message's own code. */
enum : natural_t
{
    kIOMessageCanSystemSleep = 0xe0000270,
    kIOMessageSystemWillSleep = 0xe0000280,
    kIOMessageSystemHasPoweredOn = 0xe0000300,
    kIOMessageSystemWillPowerOn = 0xe0000320
};

#define kIOHIDVendorIDKey "VendorID"
#define kIOHIDProductIDKey "ProductID"
#define kIOHIDProductKey "Product"
#define kIOMatchedNotification "IOServiceMatched"
#define kIOUSBDeviceClassName "IOUSBDevice"

//==============================================================================
/** The manager is never given back: it belongs to the machine in use and ends with it. */
IOHIDManagerRef IOHIDManagerCreate (CFAllocatorRef allocator, IOOptionBits options);

/** Devices matching any of the dictionaries are reported; until this is set, none are. */
void IOHIDManagerSetDeviceMatchingMultiple (IOHIDManagerRef manager, CFArrayRef multiple);
void IOHIDManagerRegisterDeviceMatchingCallback (IOHIDManagerRef manager, IOHIDDeviceCallback callback, void* context);
void IOHIDManagerRegisterDeviceRemovalCallback (IOHIDManagerRef manager, IOHIDDeviceCallback callback, void* context);
void IOHIDManagerScheduleWithRunLoop (IOHIDManagerRef manager, CFRunLoopRef runLoop, CFStringRef runLoopMode);

/** From now on matching devices are reported, those already attached first. */
IOReturn IOHIDManagerOpen (IOHIDManagerRef manager, IOOptionBits options);

/** A property the device keeps (the get rule: not the caller's to release); null if absent. */
CFTypeRef IOHIDDeviceGetProperty (IOHIDDeviceRef device, CFStringRef key);

//==============================================================================
kern_return_t IOMasterPort (mach_port_t bootstrapPort, mach_port_t* masterPort);
CFMutableDictionaryRef IOServiceMatching (const char* name);
/** Like a manager, the port belongs to the machine in use and ends with it. */
IONotificationPortRef IONotificationPortCreate (mach_port_t masterPort);
CFRunLoopSourceRef IONotificationPortGetRunLoopSource (IONotificationPortRef notifyPort);

/** Consumes one reference to the matching dictionary. The notification is armed only by walking
    its iterator to the end; the stand-in offers no iterator walk, so it stays silent. */
kern_return_t IOServiceAddMatchingNotification (IONotificationPortRef notifyPort, const char* notificationType,
                                                CFDictionaryRef matching, IOServiceMatchingCallback callback,
                                                void* refCon, io_iterator_t* notification);

//==============================================================================
/** Returns the root power domain's connection, or 0 if the registration failed. */
io_connect_t IORegisterForSystemPower (void* refcon, IONotificationPortRef* thePortRef,
                                       IOServiceInterestCallback callback, io_object_t* notifier);

/** Lets a sleep announced by kIOMessageSystemWillSleep or asked by kIOMessageCanSystemSleep go
    ahead; the system waits only so long for it (30 seconds), then sleeps anyway. */
IOReturn IOAllowPowerChange (io_connect_t kernelPort, std::intptr_t notificationID);
