// Random sequences of what the user, other programs and the machine do to a running panel, seeded
// and so reproducible, checked against what the user and the other programs last asked for.
// Another program's change soon after an arrival is a restore, answered with the stored state and
// so not asked for; one later is. The suite runs a few short ones; PELVANO_RANDOM_SEQUENCE_SECONDS
// runs new seeds for that long.
#include "FailingVolumeReads.h"
#include "PanelTest.h"

#include "device/ArrivalRestore.h"
#include "machines/simulated/SimulatedDevices.h"
#include "platform/MachineSelection.h"

#include <array>
#include <bitset>
#include <chrono>
#include <cmath>
#include <iostream>
#include <sstream>

namespace
{
constexpr double floorDecibels = MainComponent::muteFloorDecibels;

/** The highest fader position at or above a volume: a fader can only show it there or lower. */
double faderCeiling (double decibels)
{
    return juce::jlimit (floorDecibels, 0.0, std::ceil (decibels * 2.0) / 2.0);
}

/** What was last asked of each channel: its level while unmuted, and the loudest the interface
    may play it now. Both are upper bounds where a fader's step or its ends round a value. */
struct AskedState
{
    std::array<double, 8> levels {};
    std::array<double, 8> loudestAllowed {};
    std::bitset<8> muted;
};

class RandomSequences : public PanelTest
{
protected:
    RandomSequences() :
        failing (std::make_shared<FailingVolumeReads> (machine))
    {
        platform::setMachine (failing);
    }

    /** Runs one sequence; false with the steps so far in `log` when a check failed. */
    bool runSequence (std::int64_t seed, int steps)
    {
        random.setSeed (seed);
        startPanelNotingTheArrival();
        asked = {};
        masterOwed = {};
        readMutes();
        sinceLastSave = { asked };

        for (int step = 0; step < steps; ++step)
        {
            takeARandomStep();
            sinceLastSave.push_back (asked);

            if (const auto fault = findLouderThanAsked(); fault.isNotEmpty())
            {
                log << "seed " << seed << ", step " << step << ": " << fault;
                return false;
            }
        }

        return true;
    }

    std::ostringstream log;

private:
    void takeARandomStep()
    {
        switch (random.nextInt (10))
        {
            case 0:
            case 1:
                return moveAFader();
            case 2:
                return clickAMute();
            case 3:
                return clickALink();
            case 4:
                return moveTheMaster();
            case 5:
                return changeAsAnotherProgram (randomChannel(), isWithinTheRestoreWindow());
            case 6:
                return changeDuringTheUsersMove();
            case 7:
                return changeWhileAReadFails();
            case 8:
                return random.nextBool() ? letTheDelayedSavePass() : killAndRestart();
            default:
                return replug();
        }
    }

    //==============================================================================
    void moveAFader()
    {
        const auto channel = randomChannel();
        const auto target = randomFaderValue();
        log << "move " << channel + 1 << " to " << target << "; ";
        moveWithoutWaiting (channel, target);
        settle();
    }

    void moveWithoutWaiting (int channel, double target)
    {
        auto& group = *panel->sliderGroups[channel / 2];
        auto& fader = channel % 2 == 0 ? group.leftSlider : group.rightSlider;
        const auto shift = target - fader.getValue();
        const auto partner = channel ^ 1;

        if (group.linkButton->getToggleState())
            moveByItself (partner, juce::jlimit (floorDecibels, 0.0, faderCeiling (asked.levels[(size_t) partner]) + shift));

        moveByItself (channel, target);

        // As a hand's press does: the group measures the move from the values at the press.
        const juce::Slider::ScopedDragNotification press (fader);
        fader.setValue (target, juce::sendNotificationSync);
    }

    void clickAMute()
    {
        auto& mute = *panel->muteButtons[random.nextInt (panel->muteButtons.size())];
        log << "click " << mute.getName() << "; ";
        click (mute);
        const auto before = asked.muted;
        readMutes();

        for (size_t i = 0; i < 8; ++i)
            if (asked.muted[i] != before[i])
                asked.loudestAllowed[i] = asked.muted[i] ? floorDecibels : asked.levels[i];
    }

    void clickALink()
    {
        auto& link = *panel->linkButtons[random.nextInt (panel->linkButtons.size())];
        log << "click " << link.getName() << "; ";
        click (link);
    }

    void moveTheMaster()
    {
        auto& master = *panel->masterSlider;
        const double before[] { master.leftSlider.getValue(), master.rightSlider.getValue() };
        auto& fader = random.nextBool() ? master.leftSlider : master.rightSlider;
        const auto target = randomFaderValue();
        log << "master " << (&fader == &master.leftSlider ? "left" : "right") << " to " << target << "; ";
        moveFader (fader, target);

        const double shifts[] { master.leftSlider.getValue() - before[0], master.rightSlider.getValue() - before[1] };

        for (int channel = 0; channel < 8; ++channel)
        {
            if (shifts[channel % 2] != 0.0)
            {
                auto& owed = masterOwed[(size_t) channel];
                const auto wanted = faderCeiling (asked.levels[(size_t) channel]) + owed + shifts[channel % 2];
                const auto level = juce::jlimit (floorDecibels, 0.0, wanted);
                owed = wanted - level;
                askLevel (channel, level);
            }
        }
    }

    void changeAsAnotherProgram (int channel, bool restore)
    {
        static constexpr float volumes[] { 0.0f, -6.0f, -20.3f, -30.0f, -45.5f, -63.5f, -96.0f };
        auto volume = volumes[random.nextInt ((int) std::size (volumes))];

        if (deviceVolume (channel + 1) == volume)
            volume = volume == 0.0f ? -12.0f : 0.0f;

        log << "other program " << (restore ? "restores " : "sets ") << channel + 1 << " to " << volume << "; ";
        changeVolumeAsAnotherProgram (channel + 1, volume);
        settle();
        readMutes();

        if (restore)
            return;

        // The panel takes the volume unless a mute holds the channel at or below the floor.
        asked.loudestAllowed[(size_t) channel] = volume;

        if (! asked.muted[(size_t) channel] || volume > floorDecibels)
        {
            asked.levels[(size_t) channel] = volume;
            masterOwed[(size_t) channel] = 0.0;
        }
    }

    void changeDuringTheUsersMove()
    {
        const auto moved = randomChannel();
        const auto other = (moved + 2 + 2 * random.nextInt (3)) % 8;
        const auto restore = isWithinTheRestoreWindow();
        log << "during the move: ";
        moveWithoutWaiting (moved, randomFaderValue());
        pumpUntil ([this]
                   { return panel->ownWritePending; },
                   10000);
        changeAsAnotherProgram (other, restore);
    }

    void changeWhileAReadFails()
    {
        const auto changed = randomChannel();
        const auto unreadable = (changed + 1 + random.nextInt (7)) % 8;
        log << "channel " << unreadable + 1 << " unreadable: ";
        const auto restore = isWithinTheRestoreWindow();
        failing->failReadsOf ({ (std::uint32_t) unreadable + 1 });
        changeAsAnotherProgram (changed, restore);
        failing->failReadsOf ({});
    }

    void letTheDelayedSavePass()
    {
        log << "3 s pass; ";
        ASSERT_TRUE (panel->settingsSaver->saveIfNeeded());
        sinceLastSave = { asked };
    }

    void killAndRestart()
    {
        log << "kill, restart; ";

        // Killed, the panel saves nothing more: the file holds what its last save wrote.
        panel->appProperties.getUserSettings()->setNeedsToBeSaved (false);
        panel = nullptr;
        startPanelNotingTheArrival();
        masterOwed = {};

        // It came back with one of the states since that save, each channel no louder than the
        // loudest of them.
        for (size_t i = 0; i < 8; ++i)
            for (const auto& state : sinceLastSave)
                asked.levels[i] = juce::jmax (asked.levels[i], state.levels[i]);

        pushedOnArrival();
        sinceLastSave = { asked };
    }

    void replug()
    {
        log << "replug; ";
        arrivalBegan = std::chrono::steady_clock::now();
        ASSERT_TRUE (replugTheInterface());
        arrivalShown = std::chrono::steady_clock::now();
        pushedOnArrival();
    }

    //==============================================================================
    /** A channel the user moved starts again from where it is: the master owes it nothing. */
    void moveByItself (int channel, double decibels)
    {
        if (decibels != asked.levels[(size_t) channel])
            masterOwed[(size_t) channel] = 0.0;

        askLevel (channel, decibels);
    }

    void startPanelNotingTheArrival()
    {
        arrivalBegan = std::chrono::steady_clock::now();
        startPanel();
        arrivalShown = std::chrono::steady_clock::now();
    }

    /** Whether another program's change made now lands within the restore window after the last
        arrival. Near the window's end the panel's clock may fall on either side of it, so the
        sequence waits until it is well past; no change is made that close to the edge. */
    bool isWithinTheRestoreWindow()
    {
        constexpr std::chrono::milliseconds margin { 200 };

        if (std::chrono::steady_clock::now() - arrivalBegan < arrivalRestoreWindow - margin)
            return true;

        while (std::chrono::steady_clock::now() - arrivalShown < arrivalRestoreWindow + margin)
            pumpMessages (20);

        return false;
    }

    void askLevel (int channel, double decibels)
    {
        asked.levels[(size_t) channel] = decibels;

        if (! asked.muted[(size_t) channel])
            asked.loudestAllowed[(size_t) channel] = decibels;
    }

    /** An arrival gives every channel its level, or the floor while it is muted. */
    void pushedOnArrival()
    {
        readMutes();

        for (size_t i = 0; i < 8; ++i)
            asked.loudestAllowed[i] = asked.muted[i] ? floorDecibels : asked.levels[i];
    }

    /** The mutes as the panel shows them: the user sees them and clicks from there. */
    void readMutes()
    {
        for (int i = 0; i < 8; ++i)
            asked.muted.set ((size_t) i, panel->muteButtons[i]->getToggleState() || panel->muteButtons[8 + i % 2]->getToggleState());
    }

    juce::String findLouderThanAsked()
    {
        for (int i = 0; i < 8; ++i)
        {
            const auto& group = *panel->sliderGroups[i / 2];
            const auto fader = (i % 2 == 0 ? group.leftSlider : group.rightSlider).getValue();

            if (deviceVolume (i + 1) > asked.loudestAllowed[(size_t) i] + 0.001)
                return "channel " + juce::String (i + 1) + " plays at " + juce::String (deviceVolume (i + 1)) + " dB, asked for at most " + juce::String (asked.loudestAllowed[(size_t) i]);

            // A fader above its channel's level would write that louder value at the next move.
            if (fader > faderCeiling (asked.levels[(size_t) i]))
                return "channel " + juce::String (i + 1) + "'s fader shows " + juce::String (fader) + " dB, asked for at most " + juce::String (asked.levels[(size_t) i]);
        }

        return {};
    }

    int randomChannel() { return random.nextInt (8); }
    double randomFaderValue() { return -0.5 * random.nextInt (128); }

    std::shared_ptr<FailingVolumeReads> failing;
    juce::Random random;
    AskedState asked;
    std::vector<AskedState> sinceLastSave;

    // Per channel, the part of the master's moves its range could not take: a move back gives it
    // back, until the channel moves by itself or the panel starts again.
    std::array<double, 8> masterOwed {};
    // The panel's own moment of the last arrival lies between these two.
    std::chrono::steady_clock::time_point arrivalBegan, arrivalShown;
};

TEST_F (RandomSequences, NeverPlayAChannelLouderThanAsked)
{
    constexpr int stepsPerSequence = 60;
    const auto seconds = juce::SystemStats::getEnvironmentVariable ("PELVANO_RANDOM_SEQUENCE_SECONDS", "0").getIntValue();
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) seconds * 1000;
    std::int64_t seed = 1;

    // Three short sequences in the suite; with a time given, new seeds until it is up.
    do
    {
        ASSERT_TRUE (runSequence (seed, stepsPerSequence)) << log.str();
        log.str ({});
        panel = nullptr;
        ++seed;
    } while (seed <= 3 || juce::Time::getMillisecondCounter() < end);

    std::cout << "[ figure   ] random sequences: " << seed - 1 << " of " << stepsPerSequence << " steps" << std::endl;
    RecordProperty ("sequences", (int) seed - 1);
}
} // namespace
