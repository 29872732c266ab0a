#include "panel/MainComponent.h"

// The tooltips answer what a user asks on meeting the controls: what LINK ties together, which
// channels an M mutes, and what the master faders move. The texts follow the control flow.
void MainComponent::describeControls()
{
    constexpr int pairs = 4, masterLink = 4, masterMuteLeft = 8, masterMuteRight = 9;

    for (int pair = 0; pair < pairs; ++pair)
    {
        const auto left = juce::String (2 * pair + 1), right = juce::String (2 * pair + 2);
        const auto bothChannels = "channels " + left + " and " + right;
        linkButtons[pair]->setTooltip ("LINK: " + bothChannels + " move together, keeping their offset, and mute together");

        for (const auto& [index, channel] : { std::pair { 2 * pair, left }, std::pair { 2 * pair + 1, right } })
            muteButtons[index]->setTooltip ("Mutes channel " + channel + "; with LINK on, " + bothChannels);
    }

    linkButtons[masterLink]->setTooltip ("LINK: the master faders move together, keeping their offset, and either master mute mutes every channel");
    muteButtons[masterMuteLeft]->setTooltip ("Mutes the left channels 1, 3, 5 and 7; with LINK on, all eight");
    muteButtons[masterMuteRight]->setTooltip ("Mutes the right channels 2, 4, 6 and 8; with LINK on, all eight");
    masterSlider->leftSlider.setTooltip ("Master: moves the left faders (channels 1, 3, 5 and 7) by as much as it moves; with LINK on, it moves both sides");
    masterSlider->rightSlider.setTooltip ("Master: moves the right faders (channels 2, 4, 6 and 8) by as much as it moves; with LINK on, it moves both sides");
}
