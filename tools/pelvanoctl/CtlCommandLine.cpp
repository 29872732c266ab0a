/*
 * Carries out a pelvanoctl command, either through the running panel or directly on the interface.
 * run parses first, answers help and the preset file verbs without the instance lock, and then
 * lets the outcome of the lock decide. If a panel is running, askPanel forwards the arguments; if
 * the lock is held here, runOnInterface does the work within a Session. A change there goes from
 * the stored state through the request to the interface, and last to the settings file.
 */
#include "CtlCommandLine.h"

#include "InstanceLock.h"
#include "InterfaceAccess.h"
#include "PresetFiles.h"
#include "device/ArrivalRestore.h"
#include "machines/MachineChoice.h"
#include "platform/MachineSelection.h"
#include "state/ControlChannel.h"
#include "state/InstanceFiles.h"
#include "state/MachineDoctor.h"
#include "state/PanelSettings.h"
#include "state/Preset.h"
#include "state/SettingsSaver.h"
#include "state/StoredControlState.h"

#include <memory>

namespace ctl
{
namespace
{
constexpr int panelAnswerTimeoutMs = 10000;
// Also roughly the longest time another program's values can stand before pushAndGuard notices
// them.
constexpr int restorePollIntervalMs = 100;

/** What a run without a panel holds, under the instance lock: the settings file and the
    machine, which goes first. */
class Session final
{
public:
    Session() :
        settings (openSettingsOptions())
    {
        // The machine is installed before bind is called, and the destructor takes it away again.
        // A Session must therefore outlive every use of the interface in a run.
        platform::setMachine (platform::createDefaultMachine());
        present = interfaceaccess::bind();
    }

    ~Session() { platform::setMachine (nullptr); }

    bool save() { return writeSettingsFile (settings, settings.getFile()); }

    juce::PropertiesFile settings;
    // Set once from bind and not refreshed, so an interface that comes or goes during the run does
    // not change the path taken.
    bool present = false;
};

/** The running panel carries the request out, so that window, interface and file stay one. */
int askPanel (const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    // The raw arguments are sent, not the parsed request, so the panel interprets them itself. Its
    // output, error text and exit code are then passed on unchanged.
    const auto reply = controlchannel::ask (getInstanceSocketFile().getFullPathName().toStdString(), arguments, panelAnswerTimeoutMs);

    if (! reply.has_value())
    {
        err << "pelvanoctl: the running panel did not answer (a panel older than this pelvanoctl takes no commands): close it, or update it\n";
        return noInterface;
    }

    out << reply->out;
    err << reply->err;
    return reply->exitCode;
}

// Meant for outcomes other than held and panelRunning. Whatever is not timedOut gets the folder
// message, so a new outcome would need its own branch.
std::string describeLockProblem (InstanceLock::Outcome outcome)
{
    if (outcome == InstanceLock::Outcome::timedOut)
        return "another start of the panel or of pelvanoctl holds the instance lock and does not let go";

    return "the folder " + getInstanceLockFile().getParentDirectory().getFullPathName().toStdString() + " is not this user's alone";
}

/** Pushes the stored state, then watches the interface for as long as another program's
    restore of its own may still land after an arrival (the panel's rule), and pushes again over
    each. What the interface reads back after a push is the mark: a card's own steps may round
    what was written, and that is no restore. */
void pushAndGuard (const ControlState& state)
{
    ArrivalRestore arrival;
    // The arrival is dated to now, so the guarded period starts with this call and not when the
    // interface was plugged in.
    arrival.arrived (ArrivalRestore::Clock::now());
    interfaceaccess::writeVolumes (state);
    // If -20.3 dB is written and the card reads back -20.5, then -20.5 is the mark. Comparing with
    // the written value would see a difference in each round and write without end.
    auto pushed = interfaceaccess::readVolumes();

    for (;;)
    {
        juce::Thread::sleep (restorePollIntervalMs);
        const auto now = ArrivalRestore::Clock::now();
        arrival.observe (isRestorePending, now);

        // Tested before the volumes are compared, so a change found after the guarded period is
        // left alone.
        if (! arrival.countsAsRestore (now))
            return;

        if (interfaceaccess::readVolumes() != pushed)
        {
            interfaceaccess::writeVolumes (state);
            // The mark is read again after each push, so the next round compares with what the
            // card holds now.
            pushed = interfaceaccess::readVolumes();
        }
    }
}

// The order of the branches matters. Saving a preset, apply, doctor and status come before the
// check for a connected interface because they have an answer without one; the verbs after it
// change the interface.
int runOnInterface (const Request& request, std::ostream& out, std::ostream& err)
{
    Session session;

    auto state = readStoredControlState (session.settings);

    if (request.verb == Request::Verb::presetSave)
    {
        // Without an interface the preset is still written, only without a rate. The levels come
        // from the stored state, not from the interface.
        const auto rate = session.present ? interfaceaccess::readRate() : std::nullopt;

        if (presets::write (presets::getFile (request.presetName), { state, rate }))
            return done;

        err << "pelvanoctl: the preset '" << request.presetName << "' could not be written\n";
        return usageError;
    }

    if (request.verb == Request::Verb::apply)
    {
        // Nothing plugged in is no failure: the next arrival runs this again.
        if (session.present)
            pushAndGuard (state);

        return done;
    }

    if (request.verb == Request::Verb::doctor)
    {
        const auto reply = doctor::examineMachine();
        out << reply.out;
        return reply.exitCode;
    }

    if (request.verb == Request::Verb::status)
    {
        // 0.0 stands for no rate, both when nothing is connected and when the rate cannot be read.
        const auto rate = session.present ? interfaceaccess::readRate().value_or (0.0) : 0.0;
        out << (request.json ? statusJson (state, session.present, rate) + "\n" : statusText (state, session.present, rate));
        // The status is printed in either case; the exit code alone tells a script whether the
        // interface is there.
        return session.present ? done : noInterface;
    }

    if (! session.present)
    {
        err << "pelvanoctl: no Pelvano is connected (nothing changed)\n";
        return noInterface;
    }

    // Returns without touching volumes or the settings file, as the rate is not part of the stored
    // state written below.
    if (request.verb == Request::Verb::rate)
    {
        if (interfaceaccess::setRate (request.rate))
            return done;

        err << "pelvanoctl: the interface did not take " << (int) request.rate << " Hz\n";
        return noInterface;
    }

    if (request.verb == Request::Verb::presetLoad)
    {
        // Read and checked whole before anything is written: a bad file changes nothing.
        const auto parsed = presets::read (presets::getFile (request.presetName));

        if (! parsed.preset.has_value())
        {
            err << "pelvanoctl: the preset '" << request.presetName << "' was refused: " << parsed.error << "\n";
            return usageError;
        }

        // Replaces the whole stored state, so nothing from before the load is mixed in.
        state = parsed.preset->state;

        // A refused rate is reported but does not stop the load: the preset's levels are still
        // applied, and the exit code stays done.
        if (request.withRate && parsed.preset->rate.has_value() && ! interfaceaccess::setRate (*parsed.preset->rate))
            err << "pelvanoctl: the interface did not take the preset's " << (int) *parsed.preset->rate << " Hz\n";
    }

    if (const auto note = applyRequest (request, state); ! note.empty())
        out << note << "\n";

    // Comes before the volumes, so that the levels in state are the last thing written to the
    // interface.
    if (request.verb == Request::Verb::defaults)
        interfaceaccess::writeFactoryDeviceState();

    interfaceaccess::writeVolumes (state);
    storeControlState (state, session.settings);

    // The interface has already changed by now, so a failed save is only reported and the command
    // still returns done.
    if (! session.save())
        err << "pelvanoctl: the interface changed, but the settings file " << session.settings.getFile().getFullPathName() << " could not be written\n";

    return done;
}
} // namespace

int run (const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    const auto request = parse (arguments);

    if (! request.error.empty())
    {
        err << "pelvanoctl: " << request.error << "\n"
            << usage();
        return usageError;
    }

    if (request.verb == Request::Verb::help)
    {
        out << usage();
        return done;
    }

    // Answered before the lock is taken, so these verbs neither wait for a running panel nor go
    // through it.
    if (isPresetFileVerb (request.verb))
        return runPresetFileVerb (request, out, err);

    // Declared at this level so that it stays in scope until runOnInterface has finished with the
    // interface and the settings file.
    InstanceLock lock;
    const auto outcome = lock.take();

    // Must be tested before the general check below, which would report a running panel as a
    // problem with the lock.
    if (outcome == InstanceLock::Outcome::panelRunning)
        return askPanel (arguments, out, err);

    if (outcome != InstanceLock::Outcome::held)
    {
        err << "pelvanoctl: " << describeLockProblem (outcome) << "\n";
        return noInterface;
    }

    return runOnInterface (request, out, err);
}
} // namespace ctl
