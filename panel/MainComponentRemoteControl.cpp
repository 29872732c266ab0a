/*
 * Captures the panel's controls as a ControlState, applies such a state back, and answers command
 * requests with those two operations. A request is parsed first; the verbs that can be answered
 * without an interface come before the check that refuses the others. Control edits are made on a
 * captured copy and then applied whole by applyControlState, which updates the controls, writes
 * the device and saves the settings. Loading a preset ends in that same call.
 */
#include "panel/MainComponent.h"

#include "device/AudioBinding.h"
#include "state/ControlCommand.h"
#include "state/MachineDoctor.h"
#include "state/Preset.h"

ControlState MainComponent::getControlState() const
{
    ControlState state;

    // Faders are indexed by channel, mutes and links by their place in the button arrays.
    // applyControlState relies on the same indexing.
    for (int i = 0; i < ControlState::channels; ++i)
        state.faders[(size_t) i] = getFaderValue (i);

    for (int i = 0; i < muteButtons.size(); ++i)
        state.mutes[(size_t) i] = muteButtons[i]->getToggleState();

    for (int i = 0; i < linkButtons.size(); ++i)
        state.links[(size_t) i] = linkButtons[i]->getToggleState();

    return state;
}

void MainComponent::applyControlState (const ControlState& state)
{
    // Links and mutes change without notification, so no click handling runs for a half-applied
    // state; writeMutes does the writing once the controls are set.
    for (int i = 0; i < linkButtons.size(); ++i)
        linkButtons[i]->setToggleState (state.links[(size_t) i], juce::dontSendNotification);

    for (int i = 0; i < muteButtons.size(); ++i)
        muteButtons[i]->setToggleState (state.mutes[(size_t) i], juce::dontSendNotification);

    for (int g = 0; g < sliderGroups.size(); ++g)
        sliderGroups[g]->setLevels (state.faders[(size_t) (2 * g)], state.faders[(size_t) (2 * g + 1)]);

    // The master stands at each side's loudest channel, as after an arrival; its own message
    // then finds nothing to move.
    auto loudestLeft = ControlState::bottomDecibels, loudestRight = ControlState::bottomDecibels;

    // Even indexes are left channels. Left faders at -10, -3, -20 and -6 put the left master at
    // -3.
    for (int i = 0; i < ControlState::channels; ++i)
        (i % 2 == 0 ? loudestLeft : loudestRight) = juce::jmax (i % 2 == 0 ? loudestLeft : loudestRight, state.faders[(size_t) i]);

    masterSlider->setLevels (loudestLeft, loudestRight);
    // Read back from the sliders, which may have limited or rounded the value, so that later
    // comparisons start from what the master holds.
    lastMasterLeft = masterSlider->leftSlider.getValue();
    lastMasterRight = masterSlider->rightSlider.getValue();

    // Every channel written now, mutes applied, labels following: as a mute click writes.
    writeMutes();

    for (int i = 0; i < ControlState::channels; ++i)
        dbLabels[i]->setText (decibelReadout (state.faders[(size_t) i]), juce::dontSendNotification);

    // Stored before the save, so that the save includes the new state.
    storeControlState();
    settingsSaver->saveIfNeeded();
    menuItemsChanged();
}

controlchannel::Reply MainComponent::answerControlRequest (const std::vector<std::string>& arguments)
{
    const auto request = ctl::parse (arguments);

    // On a mistake the usage text goes to the error output with a failing code; when asked for as
    // help, it is normal output.
    if (! request.error.empty())
        return { ctl::usageError, {}, "pelvanoctl: " + request.error + "\n" + ctl::usage() };

    if (request.verb == ctl::Request::Verb::help)
        return { ctl::done, ctl::usage(), {} };

    const auto bound = isInterfaceBound();

    if (request.verb == ctl::Request::Verb::status)
    {
        // Without an interface, status still prints the panel's controls, with a rate of 0.0, and
        // only the exit code tells of the absence.
        const auto state = getControlState();
        const auto rate = bound ? determineCurrentRate() : 0.0;
        return { bound ? ctl::done : ctl::noInterface, request.json ? ctl::statusJson (state, bound, rate) + "\n" : ctl::statusText (state, bound, rate), {} };
    }

    if (request.verb == ctl::Request::Verb::doctor)
        return doctor::examineMachine();

    // The panel's own arrival pushes and guards its state; asked again, it pushes once more.
    if (request.verb == ctl::Request::Verb::apply)
    {
        if (bound)
            applyControlState (getControlState());

        return { ctl::done, {}, {} };
    }

    // Placed before the interface check because a preset can be saved from the controls alone.
    if (request.verb == ctl::Request::Verb::presetSave)
        return saveCurrentPreset (request.presetName);

    if (! bound)
        return { ctl::noInterface, {}, "pelvanoctl: no Pelvano is connected (nothing changed)\n" };

    if (request.verb == ctl::Request::Verb::presetLoad)
        return loadPreset (request.presetName, request.withRate);

    if (request.verb == ctl::Request::Verb::rate)
    {
        selectSampleRate (request.rate);
        menuItemsChanged();

        // Success is judged by the rate read back afterwards, not by the request having been made.
        if (determineCurrentRate() == request.rate)
            return { ctl::done, {}, {} };

        return { ctl::noInterface, {}, "pelvanoctl: the interface did not take " + std::to_string ((int) request.rate) + " Hz\n" };
    }

    if (request.verb == ctl::Request::Verb::defaults)
    {
        setFactoryDefaults();
        storeControlState();
        settingsSaver->saveIfNeeded();
        return { ctl::done, {}, {} };
    }

    // The remaining verbs edit a copy of the current state, so controls the request does not name
    // keep their values. Any note is printed along with success.
    auto state = getControlState();
    const auto note = ctl::applyRequest (request, state);
    applyControlState (state);
    return { ctl::done, note.empty() ? std::string() : note + "\n", {} };
}

controlchannel::Reply MainComponent::saveCurrentPreset (const std::string& name)
{
    // A rate of 0.0 stands for unknown and is saved as no rate at all.
    const auto rate = isInterfaceBound() ? determineCurrentRate() : 0.0;

    if (presets::write (presets::getFile (name), { getControlState(), rate > 0.0 ? std::optional (rate) : std::nullopt }))
        return { ctl::done, {}, {} };

    return { ctl::usageError, {}, "pelvanoctl: the preset '" + name + "' could not be written\n" };
}

controlchannel::Reply MainComponent::loadPreset (const std::string& name, bool withRate)
{
    // Read and checked whole before anything is written: a bad file changes nothing.
    const auto parsed = presets::read (presets::getFile (name));

    if (! parsed.preset.has_value())
        return { ctl::usageError, {}, "pelvanoctl: the preset '" + name + "' was refused: " + parsed.error + "\n" };

    // The rate is selected before the state is applied, so the channel writes follow the request
    // for the new rate. A preset without a rate leaves the current one alone.
    if (withRate && parsed.preset->rate.has_value())
        selectSampleRate (*parsed.preset->rate);

    applyControlState (parsed.preset->state);
    return { ctl::done, {}, {} };
}
