#include "inprocess/BenchPanel.h"

#include "device/AudioBinding.h"
#include "machines/simulated/SimulatedDevices.h"
#include "platform/MachineSelection.h"

namespace
{
constexpr int timeoutMs = 10000;
} // namespace

BenchPanel::BenchPanel() :
    machine (std::make_shared<platform::SimulatedMachine>()),
    stamp (std::make_shared<WriteStamp> (machine))
{
    machine->addAudioDevice (platform::builtInAudioDevice());
    pelvanoAudio = machine->addAudioDevice (platform::pelvanoAudioDevice());
    machine->attachUsbDevice (platform::pelvanoUsbDevice());
    platform::setMachine (stamp);
    gInAudioObjectID = 0;
    gOutAudioObjectID = 0;

    panel = std::make_unique<MainComponent> (748, 584, "Pelvano v2.0.0.0");
    turnMessageLoopUntil ([this]
                          { return panel->mute1->isVisible() && gOutAudioObjectID != 0; },
                          timeoutMs);
    settle();
}

BenchPanel::~BenchPanel()
{
    panel = nullptr;
    platform::setMachine (nullptr);
    machine->waitForPowerChanges();
    gInAudioObjectID = 0;
    gOutAudioObjectID = 0;
}

void BenchPanel::settle()
{
    turnMessageLoopUntil ([this]
                          { return ! panel->isTimerRunning (MainComponent::ownWriteGuardTimer) && ! panel->isTimerRunning (MainComponent::faderFollowUpTimer); },
                          timeoutMs);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

void turnMessageLoop()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
}

bool turnMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;

        turnMessageLoop();
    }

    return true;
}
