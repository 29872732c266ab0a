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
    interface bound earlier is still there; until its objects are listed, it is tried again. */
void Handle_DeviceMatchingCallback (void* inContext, IOReturn inResult, void* inSender, IOHIDDeviceRef inIOHIDDeviceRef);

/** A HID device left: it is tried no more and, unless another interface holds the binding, the
    removal is reported and the binding cleared. */
void Handle_DeviceRemovalCallback (void* inContext, IOReturn inResult, void* inSender, IOHIDDeviceRef inIOHIDDeviceRef);

/** One attempt to bind the interface's CoreAudio objects; reports the arrival once both sides
    are bound. The HID arrival tries again each second for as long as its device is there:
    CoreAudio may list the interface well after the HID side shows up. */
void plugCallback (void* refCon, io_iterator_t iterator);

/** A new HID manager knows none of the devices an earlier one reported: neither the bound one
    nor one still being tried. */
void forgetHidDevices();
