/*
 * Drives the AudioObject property calls against a simulated machine with one device, and checks
 * what they return, what they change and what listeners hear. The fixture installs the machine,
 * and each parameterized suite runs one call per row of its table. Listeners are called later on
 * another thread, so the tests do not read the recorder straight after a change:
 * callsBeforeAFlush() makes a marker change on channel 8 and returns the calls that came before
 * its report. The rows must therefore leave the volume of channel 8 to the marker.
 */
#include "ListenerRecorder.h"
#include "machines/simulated/SimulatedDevices.h"
#include "platform/MachineSelection.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

// Found by argument lookup, so it lives beside the type.
bool operator== (const AudioObjectPropertyAddress& a, const AudioObjectPropertyAddress& b)
{
    // Plain equality of the three fields, as std::find and the vector comparisons below need it; a
    // wildcard equals only itself.
    return a.mSelector == b.mSelector && a.mScope == b.mScope && a.mElement == b.mElement;
}

namespace
{
constexpr int livenessTimeoutMs = 10000;

template <typename Value>
OSStatus setWith (AudioObjectID object, AudioObjectPropertySelector selector, AudioObjectPropertyScope scope, UInt32 element, Value value, UInt32 size = sizeof (Value))
{
    const AudioObjectPropertyAddress address { selector, scope, element };
    return AudioObjectSetPropertyData (object, &address, 0, nullptr, size, &value);
}

class AudioHardware : public ::testing::Test
{
protected:
    // The members declared further down are initialised before this body runs, so the machine
    // already exists here.
    AudioHardware()
    {
        platform::setMachine (machine);
        pelvano = machine->addAudioDevice (platform::pelvanoAudioDevice());
    }

    // Members are destroyed after this body, so the machine is uninstalled while the recorder that
    // listens to it still exists.
    ~AudioHardware() override { platform::setMachine (nullptr); }

    // Channels count from 1, as the property elements do, and the stored volumes from 0, so
    // channel 8 is entry 7. Reading the machine directly keeps the check independent of the
    // property calls under test.
    Float32 volumeOf (UInt32 channel) { return machine->findAudioDevice (pelvano)->outputVolumesDb[channel - 1]; }

    /** Makes one change of channel 8 and waits for its report: every earlier report has come
        by then, as the layer delivers in order. Returns the calls before it. */
    std::vector<ListenerRecorder::Call> callsBeforeAFlush()
    {
        const AudioObjectPropertyAddress flushed { kAudioDevicePropertyVolumeDecibels, kAudioDevicePropertyScopeOutput, 8 };
        // Looks for the address anywhere in the call, because a volume change is reported as
        // scalar and decibels together.
        const auto isFlush = [&] (const ListenerRecorder::Call& call)
        { return std::find (call.addresses.begin(), call.addresses.end(), flushed) != call.addresses.end(); };

        // The marker has to be a real change, since writing the value already held makes no
        // report. Going down also works from 0 dB, the top of the range, where going up would be
        // clamped.
        machine->setOutputVolumeDb (pelvano, 8, volumeOf (8) - 1.0f);
        std::vector<ListenerRecorder::Call> calls;

        EXPECT_TRUE (pumpUntil ([&]
                                {
                                    // The list is fetched again at each poll, so when the wait
                                    // succeeds it includes the marker's call.
                                    calls = recorder.getCalls();
                                    return std::any_of (calls.begin(), calls.end(), isFlush); },
                                livenessTimeoutMs));

        // Drops the marker's call and whatever follows it. After a timeout there is no marker to
        // find, nothing is dropped, and the failed expectation above has already marked the test.
        calls.erase (std::find_if (calls.begin(), calls.end(), isFlush), calls.end());
        return calls;
    }

    std::shared_ptr<platform::SimulatedMachine> machine = std::make_shared<platform::SimulatedMachine>();
    AudioObjectID pelvano = 0;
    ListenerRecorder recorder;
};

//==============================================================================
struct ReportCase
{
    const char* description;
    std::function<OSStatus (AudioObjectID)> change;
    // The addresses of the single expected call, in their order; empty when no call may come.
    std::vector<AudioObjectPropertyAddress> reported;
};

// AudioHardware already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in Test a second time.
class AChangeThatIsMade : public AudioHardware,
                          public ::testing::WithParamInterface<ReportCase>
{
};

TEST_P (AChangeThatIsMade, IsReportedLaterOnTheLayersOwnThreadWhichMayCallBackIntoIt)
{
    ASSERT_EQ (recorder.listenTo (pelvano), kAudioHardwareNoError);

    ASSERT_EQ (GetParam().change (pelvano), kAudioHardwareNoError);
    const auto calls = callsBeforeAFlush();

    // A change is one call; a write of the value already held makes none.
    EXPECT_EQ (calls.size(), GetParam().reported.empty() ? 0u : 1u);

    for (const auto& call : calls)
    {
        EXPECT_EQ (call.addresses, GetParam().reported);
        EXPECT_NE (call.thread, std::this_thread::get_id());
        EXPECT_EQ (call.readBackStatus, kAudioHardwareNoError);
    }
}

// A volume write gives two addresses in one call, scalar before decibels. The rate is written with
// the wildcard scope but reported with the global one. The last row writes 0 dB to channel 3,
// which a fresh device already holds, so it expects no call.
INSTANTIATE_TEST_SUITE_P (Changes, AChangeThatIsMade,
                          ::testing::Values (
                              ReportCase { "ChannelVolume",
                                           [] (AudioObjectID d)
                                           { return setWith (d, kAudioDevicePropertyVolumeDecibels, kAudioDevicePropertyScopeOutput, 3, -20.0f); },
                                           { { kAudioDevicePropertyVolumeScalar, kAudioDevicePropertyScopeOutput, 3 },
                                             { kAudioDevicePropertyVolumeDecibels, kAudioDevicePropertyScopeOutput, 3 } } },
                              ReportCase { "NominalRate",
                                           [] (AudioObjectID d)
                                           { return setWith (d, kAudioDevicePropertyNominalSampleRate, kAudioObjectPropertyScopeWildcard, 0, 96000.0); },
                                           { { kAudioDevicePropertyNominalSampleRate, kAudioObjectPropertyScopeGlobal, 0 } } },
                              ReportCase { "Mute",
                                           [] (AudioObjectID d)
                                           { return setWith (d, kAudioDevicePropertyMute, kAudioDevicePropertyScopeOutput, 0, (UInt32) 1); },
                                           { { kAudioDevicePropertyMute, kAudioDevicePropertyScopeOutput, 0 } } },
                              ReportCase { "ToTheValueAlreadyHeld",
                                           [] (AudioObjectID d)
                                           { return setWith (d, kAudioDevicePropertyVolumeDecibels, kAudioDevicePropertyScopeOutput, 3, 0.0f); },
                                           {} }),
                          [] (const auto& info)
                          { return std::string (info.param.description); });

//==============================================================================
struct BadCallCase
{
    const char* description;
    std::function<OSStatus (AudioObjectID)> call;
    OSStatus expected;
};

class ABadCall : public AudioHardware,
                 public ::testing::WithParamInterface<BadCallCase>
{
};

TEST_P (ABadCall, GetsAnErrorAndChangesNothing)
{
    // Listening starts before the bad call, so that a report made by mistake would be recorded.
    ASSERT_EQ (recorder.listenTo (pelvano), kAudioHardwareNoError);
    const auto before = machine->findAudioDevice (pelvano);

    EXPECT_EQ (GetParam().call (pelvano), GetParam().expected);

    const auto after = machine->findAudioDevice (pelvano);
    EXPECT_EQ (after->outputVolumesDb, before->outputVolumesDb);
    EXPECT_EQ (after->nominalRate, before->nominalRate);
    EXPECT_EQ (after->muted, before->muted);
    // The marker's report comes after any earlier one, so an empty list means that the bad call
    // reported nothing, and not that the test looked too soon.
    EXPECT_TRUE (callsBeforeAFlush().empty());
}

// The size is what the caller claims to have room for. The variable behind it is a whole Float64
// in any case, and size is a local copy that the call may overwrite.
OSStatus getRateWith (AudioObjectID object, UInt32 size)
{
    const AudioObjectPropertyAddress address { kAudioDevicePropertyNominalSampleRate, kAudioObjectPropertyScopeGlobal, 0 };
    Float64 rate = 0.0;
    return AudioObjectGetPropertyData (object, &address, 0, nullptr, &size, &rate);
}

AudioStreamBasicDescription foreignFormat()
{
    // AAC with two channels at 48000 Hz, in packets of 1024 frames; the zero byte counts fit a
    // compressed format whose packets vary in size. The structure itself has the right size, so
    // the refusal has to come from the format.
    return { 48000.0, fourCharCode ("aac "), 0, 0, 1024, 0, 2, 0, 0 };
}

// The errors tell the kinds of fault apart. A selector, scope or channel the device lacks, such as
// channel 9, is an unknown property. A well-formed rate or format it will not run at is an
// unsupported format. Null pointers, a NaN volume and a write of the name are illegal operations.
INSTANTIATE_TEST_SUITE_P (
    Calls, ABadCall,
    ::testing::Values (
        BadCallCase { "UnknownObject", [] (AudioObjectID)
                      { return getRateWith (999, sizeof (Float64)); },
                      kAudioHardwareBadObjectError },
        BadCallCase { "UnknownProperty", [] (AudioObjectID d)
                      { return setWith (d, kAudioDevicePropertyPlayThru, kAudioDevicePropertyScopeOutput, 0, (UInt32) 1); },
                      kAudioHardwareUnknownPropertyError },
        BadCallCase { "VolumeOnTheInputSide", [] (AudioObjectID d)
                      { return setWith (d, kAudioDevicePropertyVolumeDecibels, kAudioDevicePropertyScopeInput, 1, -6.0f); },
                      kAudioHardwareUnknownPropertyError },
        BadCallCase { "VolumeOfChannelNine", [] (AudioObjectID d)
                      { return setWith (d, kAudioDevicePropertyVolumeDecibels, kAudioDevicePropertyScopeOutput, 9, -6.0f); },
                      kAudioHardwareUnknownPropertyError },
        BadCallCase { "VolumeOfTheWrongSize", [] (AudioObjectID d)
                      { return setWith (d, kAudioDevicePropertyVolumeDecibels, kAudioDevicePropertyScopeOutput, 1, -6.0); },
                      kAudioHardwareBadPropertySizeError },
        BadCallCase { "RateIntoTooSmallABuffer", [] (AudioObjectID d)
                      { return getRateWith (d, sizeof (Float32)); },
                      kAudioHardwareBadPropertySizeError },
        BadCallCase { "VolumeThatIsNotANumber", [] (AudioObjectID d)
                      { return setWith (d, kAudioDevicePropertyVolumeDecibels, kAudioDevicePropertyScopeOutput, 1, std::nanf ("")); },
                      kAudioHardwareIllegalOperationError },
        BadCallCase { "RateTheDeviceRefuses", [] (AudioObjectID d)
                      { return setWith (d, kAudioDevicePropertyNominalSampleRate, kAudioObjectPropertyScopeGlobal, 0, 22050.0); },
                      kAudioDeviceUnsupportedFormatError },
        BadCallCase { "FormatTheDeviceRefuses", [] (AudioObjectID d)
                      { return setWith (d, kAudioStreamPropertyPhysicalFormat, kAudioObjectPropertyScopeGlobal, 0, foreignFormat()); },
                      kAudioDeviceUnsupportedFormatError },
        BadCallCase { "NameWritten", [] (AudioObjectID d)
                      { return setWith (d, kAudioObjectPropertyName, kAudioObjectPropertyScopeGlobal, 0, CFSTR ("Other")); },
                      kAudioHardwareIllegalOperationError },
        BadCallCase { "NullAddress", [] (AudioObjectID d)
                      {
    // The size pointer is valid, which leaves the null address as the only fault.
    UInt32 size = 0;
    return AudioObjectGetPropertyDataSize (d, nullptr, 0, nullptr, &size);
                     },
                      kAudioHardwareIllegalOperationError },
        BadCallCase { "NullSize", [] (AudioObjectID d)
                      {
    // Address and data are valid, so the error can only be due to the null size.
    const AudioObjectPropertyAddress address { kAudioDevicePropertyNominalSampleRate, kAudioObjectPropertyScopeGlobal, 0 };
    Float64 rate = 0.0;
    return AudioObjectGetPropertyData (d, &address, 0, nullptr, nullptr, &rate);
                     },
                      kAudioHardwareIllegalOperationError },
    BadCallCase { "NullData", [] (AudioObjectID d)
                  {
    // The size given is the right one for a rate, so the call has to fail on the null data and not
    // on a size mismatch.
    const AudioObjectPropertyAddress address { kAudioDevicePropertyNominalSampleRate, kAudioObjectPropertyScopeGlobal, 0 };
    return AudioObjectSetPropertyData (d, &address, 0, nullptr, sizeof (Float64), nullptr);
                 },
                  kAudioHardwareIllegalOperationError },
    BadCallCase { "NullListener", [] (AudioObjectID d)
                  {
    // Wildcards in all three fields match any property of the device, so the address gives no
    // ground for refusal and only the null listener is left.
    const AudioObjectPropertyAddress address { kAudioObjectPropertySelectorWildcard, kAudioObjectPropertyScopeWildcard, kAudioObjectPropertyElementWildcard };
    return AudioObjectAddPropertyListener (d, &address, nullptr, nullptr);
                 },
                  kAudioHardwareIllegalOperationError }),
    [] (const auto& info)
{ return std::string (info.param.description); });

//==============================================================================
struct ClampCase
{
    // The decibels sent to the device, and those it must hold afterwards.
    Float32 written, held;
};

class AChannelVolume : public AudioHardware,
                       public ::testing::WithParamInterface<ClampCase>
{
};

TEST_P (AChannelVolume, IsClampedToTheDevicesOwnRange)
{
    // A volume outside the range is no error: the call has to succeed, and only the stored value
    // is limited.
    ASSERT_EQ (setWith (pelvano, kAudioDevicePropertyVolumeDecibels, kAudioDevicePropertyScopeOutput, 2, GetParam().written), kAudioHardwareNoError);

    EXPECT_EQ (volumeOf (2), GetParam().held);
}

// The range runs from -96 to 0 dB: -70 is kept, -120 is raised to -96 and 6 is lowered to 0.
INSTANTIATE_TEST_SUITE_P (Volumes, AChannelVolume,
                          ::testing::Values (ClampCase { -70.0f, -70.0f }, ClampCase { -120.0f, -96.0f }, ClampCase { 6.0f, 0.0f }));

//==============================================================================
TEST_F (AudioHardware, HandsOutNamesAsStringsTheCallerOwns)
{
    const AudioObjectPropertyAddress address { kAudioObjectPropertyName, kAudioDevicePropertyScopeOutput, 0 };
    CFStringRef name = nullptr;
    // The value handed out is a reference, so the size is that of the pointer and not of the text.
    UInt32 size = sizeof (name);

    ASSERT_EQ (AudioObjectGetPropertyData (pelvano, &address, 0, nullptr, &size, &name), kAudioHardwareNoError);

    // Compares the characters, as two equal strings may be different objects.
    EXPECT_EQ (CFStringCompare (name, CFSTR ("Pelvano"), 0), kCFCompareEqualTo);
    // The reference belongs to the caller, and the string would leak without this release.
    CFRelease (name);
}

TEST_F (AudioHardware, ReportsNoStreamsInADirectionAsAnEmptyBufferList)
{
    machine->setInputStreams (pelvano, {});
    const AudioObjectPropertyAddress address { kAudioDevicePropertyStreamConfiguration, kAudioDevicePropertyScopeInput, 0 };
    UInt32 size = 0;
    // An AudioBufferList grows with its number of buffers, so its size is asked first and the
    // storage made to fit; sizeof would count exactly one buffer.
    ASSERT_EQ (AudioObjectGetPropertyDataSize (pelvano, &address, 0, nullptr, &size), kAudioHardwareNoError);

    std::vector<std::byte> buffer (size);
    // Here size goes in as the room in the buffer, so it has to keep the value from the first
    // call.
    ASSERT_EQ (AudioObjectGetPropertyData (pelvano, &address, 0, nullptr, &size, buffer.data()), kAudioHardwareNoError);

    // Even without streams the answer has to include the count read here; an answer of size zero
    // would leave nothing behind the cast.
    EXPECT_EQ (reinterpret_cast<const AudioBufferList*> (buffer.data())->mNumberBuffers, 0u);
}
} // namespace
