/*
 * Runs a private D-Bus daemon from a configuration written into the given folder and, if wanted, a
 * python-dbusmock logind as a client of it. The constructor blocks until each one answers or its
 * wait runs out, and leaves bus null if that fails. That one sd-bus connection then carries the
 * sleep signals and the inhibitor queries, and a null bus makes both report failure without a
 * call.
 */
#include "SystemBusRig.h"

#include "WindowProbe.h"
#include "support/FixedEnvironment.h"

#include <cstdlib>

namespace
{
// Each of the two waits in the constructor gets this limit for itself, so a slow start can take up
// to 20000 + 20000.
constexpr int startTimeoutMs = 20000;

juce::String busConfiguration (const juce::File& socket)
{
    return R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=)" +
           socket.getFullPathName() + R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_type="method_return"/>
    <allow send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="signal"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
  </policy>
</busconfig>
)";
}

bool hasOwner (sd_bus* bus, const char* name)
{
    sd_bus_message* reply = nullptr;
    int owned = 0;
    const auto called = sd_bus_call_method (bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                                            nullptr, &reply, "s", name) >= 0;
    const auto read = called && sd_bus_message_read (reply, "b", &owned) >= 0;
    sd_bus_message_unref (reply);
    return read && owned != 0;
}
} // namespace

SystemBusRig::SystemBusRig (const juce::File& folderToUse, Logind wanted) :
    folder (folderToUse)
{
    folder.createDirectory();
    const auto socket = folder.getChildFile ("system_bus_socket");
    const auto configuration = folder.getChildFile ("system.conf");
    configuration.replaceWithText (busConfiguration (socket));
    address = "unix:path=" + socket.getFullPathName().toStdString();

    const PanelProcess::Environment plain { { "PATH", "/usr/bin:/bin" } };
    daemon = std::make_unique<PanelProcess> ("/usr/bin/dbus-daemon", juce::StringArray { "--nofork", "--nopidfile", "--config-file=" + configuration.getFullPathName() }, plain);

    if (! WindowProbe::waitFor ([this]
                                { return connect(); },
                                startTimeoutMs) ||
        wanted == Logind::absent)
        return;

    // The system's own python3, which has the dbus bindings the stand-in needs.
    auto environment = plain;
    environment["DBUS_SYSTEM_BUS_ADDRESS"] = address;
    logind = std::make_unique<PanelProcess> ("/usr/bin/python3", juce::StringArray { "-m", "dbusmock", "--template", "logind" }, environment);

    if (! WindowProbe::waitFor ([this]
                                { return hasOwner (bus, "org.freedesktop.login1"); },
                                startTimeoutMs))
    {
        // Giving up the working connection makes isRunning() false; the null keeps the destructor
        // from closing it a second time.
        sd_bus_flush_close_unref (bus);
        bus = nullptr;
    }
}

SystemBusRig::~SystemBusRig()
{
    if (bus != nullptr)
        sd_bus_flush_close_unref (bus);

    logind.reset();
    daemon.reset();
}

bool SystemBusRig::connect()
{
    if (bus != nullptr)
        sd_bus_flush_close_unref (bus);

    bus = nullptr;
    sd_bus* opened = nullptr;

    if (sd_bus_new (&opened) < 0)
        return false;

    // Bus client mode makes sd-bus send the Hello call that a message bus expects before anything
    // else.
    if (sd_bus_set_address (opened, address.c_str()) < 0 || sd_bus_set_bus_client (opened, 1) < 0 || sd_bus_start (opened) < 0)
    {
        sd_bus_unref (opened);
        return false;
    }

    // sd_bus_start() may return before the handshake is done. This round trip shows that the
    // daemon really answers, and only then is the connection kept in bus.
    if (! hasOwner (opened, "org.freedesktop.DBus"))
    {
        sd_bus_flush_close_unref (opened);
        return false;
    }

    bus = opened;
    return true;
}

std::map<std::string, std::string> SystemBusRig::getEnvironment() const
{
    return { { "DBUS_SYSTEM_BUS_ADDRESS", address } };
}

void SystemBusRig::useInThisProcess() const
{
    fixedenvironment::pointSystemBusAt (folder.getChildFile ("system_bus_socket"));
}

bool SystemBusRig::prepareForSleep (bool goingToSleep) const
{
    if (bus == nullptr)
        return false;

    sd_bus_message* call = nullptr;

    if (sd_bus_message_new_method_call (bus, &call, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.DBus.Mock", "EmitSignal") < 0)
        return false;

    // The mock's EmitSignal takes an interface, a signal name, the signature of the signal's
    // arguments and those arguments as an array of variants. Before a sleep that is "b" with an
    // array holding one variant, true. A failed step skips the rest and the call.
    const auto built = sd_bus_message_append (call, "sss", "org.freedesktop.login1.Manager", "PrepareForSleep", "b") >= 0 && sd_bus_message_open_container (call, 'a', "v") >= 0 && sd_bus_message_append (call, "v", "b", goingToSleep ? 1 : 0) >= 0 && sd_bus_message_close_container (call) >= 0;

    const auto sent = built && sd_bus_call (bus, call, 0, nullptr, nullptr) >= 0;
    sd_bus_message_unref (call);
    return sent;
}

std::optional<std::vector<std::string>> SystemBusRig::listInhibitors() const
{
    if (bus == nullptr)
        return std::nullopt;

    sd_bus_message* reply = nullptr;

    if (sd_bus_call_method (bus, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "ListInhibitors", nullptr, &reply, "") < 0)
        return std::nullopt;

    std::vector<std::string> holders;
    auto complete = sd_bus_message_enter_container (reply, 'a', "(ssssuu)") >= 0;
    const char *what = nullptr, *who = nullptr, *why = nullptr, *mode = nullptr;
    std::uint32_t uid = 0, pid = 0;

    while (complete)
    {
        const auto read = sd_bus_message_read (reply, "(ssssuu)", &what, &who, &why, &mode, &uid, &pid);

        if (read <= 0)
        {
            // Zero means the end of the array and a negative value a broken read. With no locks
            // held the first read gives 0, so the result is an empty list, not nullopt.
            complete = read == 0;
            break;
        }

        // The string points into the reply, so it is copied before the reply is released.
        holders.emplace_back (who);
    }

    sd_bus_message_unref (reply);
    return complete ? std::optional<std::vector<std::string>> (holders) : std::nullopt;
}
