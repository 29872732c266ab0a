#pragma once

#include "PanelProcess.h"

#include <systemd/sd-bus.h>

#include <memory>
#include <string>
#include <vector>

/** A private system bus with a stand-in for logind on it (python3-dbusmock's logind template),
    for one test: it signals sleep and wake as logind does and hands out inhibitor locks whose
    holders it lists. */
class SystemBusRig final
{
public:
    enum class Logind
    {
        present,
        absent
    };

    explicit SystemBusRig (const juce::File& folder, Logind logind = Logind::present);
    ~SystemBusRig();

    /** True once the bus runs and, where one was asked for, the stand-in answers on it. */
    bool isRunning() const { return bus != nullptr; }

    /** What a program needs in its environment to use this bus as its system bus. */
    std::map<std::string, std::string> getEnvironment() const;
    void useInThisProcess() const;

    /** logind's PrepareForSleep signal: true before a sleep, false after the wake. */
    bool prepareForSleep (bool goingToSleep) const;

    /** The "who" of each inhibitor lock held, as logind lists them; nothing if it could not ask. */
    std::optional<std::vector<std::string>> listInhibitors() const;

private:
    bool connect();

    juce::File folder;
    std::string address;
    std::unique_ptr<PanelProcess> daemon, logind;
    sd_bus* bus = nullptr;
};
