#pragma once

#include "platform/IOKit.h"

/** The notification objects of the registration; set once and never released. */
extern io_connect_t root_port;
extern mach_port_t gMasterDevicePort;
extern IONotificationPortRef gNotifyPort;
extern CFRunLoopSourceRef gRunLoopSource;
extern io_iterator_t gPlugIter;

/** The HID device whose arrival made the binding; nullptr while none. Two identical interfaces
    are told apart by it: the binding stays with this one. */
extern IOHIDDeviceRef gBoundHidDevice;

/** A HID device with the interface's IDs arrived: bind it and report the arrival, unless the
    interface bound earlier is still there. */
void Handle_DeviceMatchingCallback (void* inContext, IOReturn inResult, void* inSender, IOHIDDeviceRef inIOHIDDeviceRef);

/** A HID device left: if it is the bound interface, report the removal and clear the binding. */
void Handle_DeviceRemovalCallback (void* inContext, IOReturn inResult, void* inSender, IOHIDDeviceRef inIOHIDDeviceRef);

/** Binds the interface's CoreAudio objects, trying five times a second apart, and reports the
    arrival once both sides are bound. Blocks the calling thread meanwhile. */
void plugCallback (void* refCon, io_iterator_t iterator);
