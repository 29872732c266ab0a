/*
 * Opens a panel and turns the message loop until the mute button shows and the global output ID is
 * set, or ten seconds pass.
 */
#include "inprocess/BoundPanel.h"

#include "device/AudioBinding.h"
#include "inprocess/MessageLoopTurns.h"

namespace
{
constexpr int timeoutMs = 10000;
} // namespace

std::unique_ptr<MainComponent> openBoundPanel()
{
    // Cleared before the panel exists, or the ID half of isBound() could already hold from an
    // earlier panel.
    forgetBoundDevices();
    auto panel = std::make_unique<MainComponent> (748, 584, "Pelvano v2.0.0.0");
    turnMessageLoopUntil ([&panel]
                          { return isBound (*panel); },
                          timeoutMs);
    settle (*panel);
    return panel;
}

bool isBound (const MainComponent& panel)
{
    return panel.mute1->isVisible() && gOutAudioObjectID != 0;
}

void settle (MainComponent& panel)
{
    turnMessageLoopUntil ([&panel]
                          { return ! panel.isTimerRunning (MainComponent::ownWriteGuardTimer) && ! panel.isTimerRunning (MainComponent::faderFollowUpTimer); },
                          timeoutMs);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

void forgetBoundDevices()
{
    gInAudioObjectID = 0;
    gOutAudioObjectID = 0;
}
