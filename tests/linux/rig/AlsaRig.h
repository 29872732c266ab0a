#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

/** Sound cards without a kernel, for one test: a private ALSA configuration with the rig's control
    plugin behind two cards, the Pelvano ("pelvano": eight outputs, card index 7, its mixer in one
    of the shapes the kernel's USB-audio driver makes) and a card that is not a Pelvano ("desk":
    two outputs). Each card's values live in a state file of its own; other programs (amixer)
    change them as they would a kernel card's. A second Pelvano ("twin": card index 8, the
    Pelvano's mixer) is there only from its restoreCard on, as a second interface plugged in. */
class AlsaRig final
{
public:
    static constexpr int pelvanoCardIndex = 7;
    static constexpr int twinCardIndex = 8;
    static constexpr int pelvanoSteps = 192; // 0.5 dB each, from -96 up to 0 dB

    /** One control of a card's mixer, as the kernel's driver names it after a feature unit. */
    struct Control
    {
        enum class Kind
        {
            decibels,
            decibelsLowestMutes, // the lowest step of the dB scale is a mute
            rawSteps,            // no dB information
            playbackSwitch
        };

        /** What the control is to the outputs, as the test knows it (the card does not say). */
        enum class Role
        {
            outputs, // one channel per output, in order over the controls of this role
            master,  // acts on every output
            unrelated
        };

        std::string name;
        int index = 0, channels = 8;
        Kind kind = Kind::decibels;
        int lowestDbHundredths = -9600, stepDbHundredths = 50, steps = pelvanoSteps;
        Role role = Role::outputs;

        float decibelsAt (int step) const;
    };

    /** The Pelvano's mixer: a row of the tests' table of shapes. */
    struct PelvanoLayout
    {
        std::string name = "EightChannelVolumeAndOneSwitch";
        std::vector<Control> controls { { "PCM", 0, 8 }, { "PCM", 0, 1, Control::Kind::playbackSwitch } };

        /** False leaves the volumes out: the card has its switches only, as a card whose volume
            the sound server applies in software. */
        bool hasVolume = true;

        const Control* masterControl() const;

        /** How many outputs have a control of their own on the card. */
        int outputChannels() const;

        friend void PrintTo (const PelvanoLayout& layout, std::ostream* stream) { *stream << layout.name; }
    };

    /** The shapes of the rig's table: the eight-channel volume, with a mono master of its name,
        eight mono controls beside unrelated ones, only two channels, no dB information, a range
        of -127..+6 dB, a floor of -50 dB, the lowest step a mute, one switch for all. */
    static std::vector<PelvanoLayout> mixerShapes();

    explicit AlsaRig (const juce::File& folder);
    AlsaRig (const juce::File& folder, PelvanoLayout layout);

    const PelvanoLayout& getLayout() const { return layout; }

    /** What a process needs in its environment to see the rig's cards. */
    std::map<std::string, std::string> getEnvironment() const;

    /** Makes this process see the cards from now on (ALSA reads its configuration again). */
    void useInThisProcess() const;

    /** Runs amixer on the card, as another program; its exit code, or -1. */
    int amixer (const std::string& card, const juce::StringArray& arguments, juce::String* output = nullptr) const;

    /** What an output (from 0) gets from the card in dB, its master included, as the card's
        state holds it; a step that mutes reads as amixer's -99999.99. Nothing for an output
        without a hardware volume or a control without dB information. */
    std::optional<float> readDb (const std::string& card, int channel) const;

    /** The raw step of an output's own control. */
    std::optional<int> readStep (const std::string& card, int channel) const;

    /** The lowest step of an output's own control. */
    bool isAtLowestStep (const std::string& card, int channel) const;

    /** True when every channel of every playback switch is on, false when every one is off. */
    std::optional<bool> readSwitch (const std::string& card) const;

    /** Each playback switch's channels, in the order of the controls. */
    std::vector<bool> readSwitches (const std::string& card) const;

    /** Another program puts an output's own control (from 0) at this raw step, the control's
        other channels as they are. True when amixer did. */
    bool setStep (const std::string& card, int channel, int step) const;

    /** Another program, as the desktop's mute and unmute do: every playback switch off, or on. */
    bool setSwitches (const std::string& card, bool on) const;

    /** The card vanishes: its controls answer nothing from now on. */
    void removeCard (const std::string& card) const;

    /** The user may no longer change the card's controls, as after a switch to another seat;
        reading them still works. */
    void revokeWriteAccess (const std::string& card) const;

    /** The card is there (again), as it left the factory (every volume at the top, switches on). */
    void restoreCard (const std::string& card) const;

    /** From now on every opening of the card waits, as a slow card's takes long, until openGate. */
    void closeGate (const std::string& card) const;
    void openGate (const std::string& card) const;

    juce::File getStateFile (const std::string& card) const;
    juce::File getGateFile (const std::string& card) const;

private:
    const PelvanoLayout& layoutOf (const std::string& card) const;
    std::optional<std::vector<int>> readState (const std::string& card) const;
    struct Place
    {
        const Control* control;
        size_t first; // of the control's channels in the state
        int channel;  // within the control
    };

    std::optional<Place> findOutput (const std::string& card, int channel) const;
    void writeState (const std::string& card) const;
    void writeConfiguration() const;

    juce::File folder;
    PelvanoLayout layout;
    PelvanoLayout desk;
};
