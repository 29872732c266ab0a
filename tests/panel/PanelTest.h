#pragma once

#include "machines/simulated/SimulatedMachine.h"
#include "panel/MainComponent.h"
#include "support/MessageLoop.h"
#include "support/RecordingMachine.h"
#include "support/ScopedSettingsFolder.h"

#include <gtest/gtest.h>

#include <functional>

/** A panel on a machine of its own: the Pelvano's audio side listed and, unless a test says
    otherwise, its HID side plugged in, with a private settings folder. */
class PanelTest : public ::testing::Test
{
protected:
    /** How long a step the panel takes at once may take on a loaded machine. */
    static constexpr int livenessTimeoutMs = 10000;

    PanelTest();
    ~PanelTest() override;

    /** Stores these settings as the file the panel will find when it starts. */
    void storeSettings (const juce::StringPairArray& values) const;
    void storeSettings (std::initializer_list<std::pair<const char*, const char*>> values) const;

    /** Builds the panel and, when the interface is plugged in, waits until it has arrived and
        every write and message that followed have been handled. What is given runs right after
        the panel is built, before the message loop does, as the application's own start does. */
    void startPanel (const std::function<void()>& beforeTheMessageLoopRuns = {},
                     MainComponent::Pictures pictures = MainComponent::Pictures::fromTheStart);

    /** Soon after an arrival the panel answers another program's volume change with its stored
        state (that program restoring what it saved): a test of how the panel follows one runs
        the message loop until that time is over. */
    void waitPastTheArrivalRestore();

    /** Handles every posted message and waits for both one-shot timers to have run. */
    void settle();

    void click (juce::Button& button);

    /** Unplugs the interface and plugs it in again, waiting for the controls to go and to come
        back and for what follows the arrival; false if either did not happen. */
    bool replugTheInterface();

    /** Moves a fader as the user does and waits for the writes that follow. */
    void moveFader (juce::Slider& fader, double decibels);

    /** What the interface holds for output channel 1 to 8. */
    float deviceVolume (int channel);

    /** Another program's change, waited for until the panel has heard of it. */
    void changeVolumeAsAnotherProgram (int channel, float decibels);

    /** One of the fifteen buttons, by its component name. */
    juce::ImageButton& findButton (const juce::String& name) const;

    int countVolumeWrites();
    int countVolumeReads();
    juce::String storedValue (const juce::String& key);

    ScopedSettingsFolder folder;
    std::shared_ptr<platform::SimulatedMachine> machine;
    std::shared_ptr<RecordingMachine> calls; // the machine as the platform calls it
    platform::ObjectId pelvanoAudio = 0;
    std::uint64_t pelvanoHid = 0;
    std::unique_ptr<MainComponent> panel;

private:
    struct MenuRebuildCounter final : juce::MenuBarModel::Listener
    {
        void menuBarItemsChanged (juce::MenuBarModel*) override { ++count; }
        void menuCommandInvoked (juce::MenuBarModel*, const juce::ApplicationCommandTarget::InvocationInfo&) override {}
        int count = 0;
    };

    MenuRebuildCounter menuRebuilds;
};

namespace juce
{
inline void PrintTo (const Rectangle<int>& rectangle, std::ostream* os)
{
    *os << rectangle.toString();
}
inline void PrintTo (const String& text, std::ostream* os)
{
    *os << '"' << text << '"';
}
} // namespace juce
