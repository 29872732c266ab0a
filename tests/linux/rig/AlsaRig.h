#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

/** Sound cards without a kernel, for one test: a private ALSA configuration with the rig's control
    plugin behind two cards, the Pelvano ("pelvano": eight outputs, -96 to 0 dB in 0.5 dB steps,
    card index 7) and a card that is not a Pelvano ("desk": two outputs). Each card's values live
    in a state file of its own; other programs (amixer) change them as they would a kernel card's. */
class AlsaRig final
{
public:
    static constexpr int pelvanoCardIndex = 7;
    static constexpr int pelvanoSteps = 192; // 0.5 dB each, up to 0 dB

    /** Options of the Pelvano card, for the tests of other mixer layouts. */
    struct PelvanoLayout
    {
        bool perOutput = false;
        int minimumDbHundredths = -9600, stepDbHundredths = 50, steps = pelvanoSteps;
        bool lowestStepMutes = false;
        bool hasVolume = true;
    };

    explicit AlsaRig (const juce::File& folder);
    AlsaRig (const juce::File& folder, PelvanoLayout layout);

    /** What a process needs in its environment to see the rig's cards. */
    std::map<std::string, std::string> getEnvironment() const;

    /** Makes this process see the cards from now on (ALSA reads its configuration again). */
    void useInThisProcess() const;

    /** Runs amixer on the card, as another program; its exit code, or -1. */
    int amixer (const std::string& card, const juce::StringArray& arguments, juce::String* output = nullptr) const;

    /** A channel's volume (from 0) as amixer reports it, in dB; the lowest step of a scale that
        mutes there reads as amixer's -99999.99. */
    std::optional<float> readDb (const std::string& card, int channel) const;

    /** The playback switch as amixer reports it. */
    std::optional<bool> readSwitch (const std::string& card) const;

    /** The card vanishes: its controls answer nothing from now on. */
    void removeCard (const std::string& card) const;

    juce::File getStateFile (const std::string& card) const;

private:
    void writeState (const std::string& card, int steps) const;
    void writeConfiguration() const;

    juce::File folder;
    PelvanoLayout layout;
};
