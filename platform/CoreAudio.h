#pragma once

#include "platform/CoreFoundation.h"

#include <cstdint>

/*  CoreAudio-shaped hardware layer: audio objects, their properties and property listeners.
    A listener is called on the layer's own notification thread, never on the thread that made
    the change and never while the layer holds a lock of its own.
*/

using UInt32 = std::uint32_t;
using SInt32 = std::int32_t;
using Float32 = float;
using Float64 = double;
using OSStatus = SInt32;

using AudioObjectID = UInt32;
using AudioObjectPropertySelector = UInt32;
using AudioObjectPropertyScope = UInt32;
using AudioObjectPropertyElement = UInt32;
using AudioFormatID = UInt32;
using AudioFormatFlags = UInt32;

constexpr UInt32 fourCharCode (const char (&code)[5])
{
    return ((UInt32) (unsigned char) code[0] << 24) | ((UInt32) (unsigned char) code[1] << 16) | ((UInt32) (unsigned char) code[2] << 8) | (UInt32) (unsigned char) code[3];
}

struct AudioObjectPropertyAddress
{
    AudioObjectPropertySelector mSelector;
    AudioObjectPropertyScope mScope;
    AudioObjectPropertyElement mElement;
};

struct AudioBuffer
{
    UInt32 mNumberChannels;
    UInt32 mDataByteSize;
    void* mData;
};

struct AudioBufferList
{
    UInt32 mNumberBuffers;
    AudioBuffer mBuffers[1];
};

struct AudioStreamBasicDescription
{
    Float64 mSampleRate;
    AudioFormatID mFormatID;
    AudioFormatFlags mFormatFlags;
    UInt32 mBytesPerPacket;
    UInt32 mFramesPerPacket;
    UInt32 mBytesPerFrame;
    UInt32 mChannelsPerFrame;
    UInt32 mBitsPerChannel;
    UInt32 mReserved;
};

using AudioObjectPropertyListenerProc = OSStatus (*) (AudioObjectID inObjectID, UInt32 inNumberAddresses,
                                                      const AudioObjectPropertyAddress* inAddresses, void* inClientData);

//==============================================================================
enum : OSStatus
{
    kAudioHardwareNoError = 0,
    kAudioHardwareNotRunningError = (OSStatus) fourCharCode ("stop"),
    kAudioHardwareUnknownPropertyError = (OSStatus) fourCharCode ("who?"),
    kAudioHardwareBadPropertySizeError = (OSStatus) fourCharCode ("!siz"),
    kAudioHardwareIllegalOperationError = (OSStatus) fourCharCode ("nope"),
    kAudioHardwareBadObjectError = (OSStatus) fourCharCode ("!obj"),
    kAudioHardwareUnsupportedOperationError = (OSStatus) fourCharCode ("unop"),
    kAudioDeviceUnsupportedFormatError = (OSStatus) fourCharCode ("!dat")
};

enum : AudioObjectID
{
    kAudioObjectSystemObject = 1
};

enum : AudioObjectPropertyScope
{
    kAudioObjectPropertyScopeGlobal = fourCharCode ("glob"),
    kAudioObjectPropertyScopeInput = fourCharCode ("inpt"),
    kAudioObjectPropertyScopeOutput = fourCharCode ("outp"),
    kAudioObjectPropertyScopeWildcard = fourCharCode ("****"),
    kAudioDevicePropertyScopeInput = kAudioObjectPropertyScopeInput,
    kAudioDevicePropertyScopeOutput = kAudioObjectPropertyScopeOutput
};

enum : AudioObjectPropertyElement
{
    kAudioObjectPropertyElementMain = 0,
    kAudioObjectPropertyElementWildcard = 0xFFFFFFFF
};

enum : AudioObjectPropertySelector
{
    kAudioObjectPropertySelectorWildcard = fourCharCode ("****"),
    kAudioObjectPropertyName = fourCharCode ("lnam"),
    kAudioObjectPropertyManufacturer = fourCharCode ("lmak"),
    kAudioHardwarePropertyDevices = fourCharCode ("dev#"),
    kAudioDevicePropertyDeviceUID = fourCharCode ("uid "),
    kAudioDevicePropertyStreamConfiguration = fourCharCode ("slay"),
    kAudioDevicePropertyNominalSampleRate = fourCharCode ("nsrt"),
    kAudioStreamPropertyPhysicalFormat = fourCharCode ("pft "),
    kAudioDevicePropertyVolumeScalar = fourCharCode ("volm"),
    kAudioDevicePropertyVolumeDecibels = fourCharCode ("vold"),
    kAudioDevicePropertyMute = fourCharCode ("mute"),
    kAudioDevicePropertyPlayThru = fourCharCode ("thru"),
    kAudioDevicePropertyDataSource = fourCharCode ("ssrc"),

    // The machine's own, on the system object: a short sentence telling the user what keeps an
    // interface from being found (no access to the sound devices, say), or empty when it knows
    // of nothing in the way.
    kQuorHardwarePropertyAbsenceReason = fourCharCode ("qabs"),

    // The machine's own, on the system object, for a bug report and for setting the computer
    // right: each thing it finds standing in the way of a working interface, one a line as
    // "what it is<TAB>the fix in one line", empty when it finds nothing; and the versions of the
    // parts it runs on, one "part: version" a line.
    kQuorHardwarePropertyFindings = fourCharCode ("qfnd"),
    kQuorHardwarePropertyVersions = fourCharCode ("qver"),

    // The machine's own, on a device: 1 while another program's restore of the device's volumes
    // is still to come after its arrival (the desktop's sound server has not yet made its node),
    // else 0. A machine without one does not know the property.
    kQuorDevicePropertyRestorePending = fourCharCode ("qrsp")
};

enum : AudioFormatID
{
    kAudioFormatLinearPCM = fourCharCode ("lpcm")
};

enum : AudioFormatFlags
{
    kAudioFormatFlagIsSignedInteger = 1u << 2,
    kAudioFormatFlagIsPacked = 1u << 3
};

//==============================================================================
OSStatus AudioObjectGetPropertyDataSize (AudioObjectID inObjectID, const AudioObjectPropertyAddress* inAddress,
                                         UInt32 inQualifierDataSize, const void* inQualifierData, UInt32* outDataSize);

/** Fills the caller's buffer; a string comes out as a CFStringRef the caller owns. */
OSStatus AudioObjectGetPropertyData (AudioObjectID inObjectID, const AudioObjectPropertyAddress* inAddress,
                                     UInt32 inQualifierDataSize, const void* inQualifierData,
                                     UInt32* ioDataSize, void* outData);

OSStatus AudioObjectSetPropertyData (AudioObjectID inObjectID, const AudioObjectPropertyAddress* inAddress,
                                     UInt32 inQualifierDataSize, const void* inQualifierData,
                                     UInt32 inDataSize, const void* inData);

OSStatus AudioObjectAddPropertyListener (AudioObjectID inObjectID, const AudioObjectPropertyAddress* inAddress,
                                         AudioObjectPropertyListenerProc inListener, void* inClientData);
