#pragma once

#include "platform/CoreAudio.h"

#include <atomic>
#include <string>

/** The bound interface's CoreAudio objects, 0 while none. Atomic because the property listener
    reads them on the hardware layer's thread while the message thread binds and clears them. */
extern std::atomic<AudioObjectID> gInAudioObjectID;
extern std::atomic<AudioObjectID> gOutAudioObjectID;

/** Finds the devices named like the interface in the hardware's list, attaches the property
    listener to each and records the last one per side. Sends no event. */
void CreateInputDeviceArray (CFStringRef deviceName, CFStringRef manufacturerName, void* descriptor);

/** True while the hardware's list still holds both bound objects. */
bool isBoundDeviceListed();

/** What the machine says keeps an interface from being found; empty when it knows of nothing. */
std::string readAbsenceReason();

/** A text property of the machine's system object (its findings, its versions); empty when it
    has none. */
std::string readSystemText (AudioObjectPropertySelector selector);
