/*
 * Serves one simulated machine over a local socket, with one thread that accepts and one for each
 * connection. A connection carries requests, each answered in turn, until it subscribes and
 * becomes an event stream. Changes that the machine reports go through broadcast, which queues
 * encoded events for each stream's own thread to write. The stopping flag, looked at between short
 * waits, ends the waiting loops. Where two locks are needed, connectionsLock is taken before a
 * connection's own.
 */
#include "machines/simulator-link/SimulatorServer.h"

#include "machines/simulated/SimulatedDevices.h"
#include "platform/CoreAudio.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <unistd.h>

namespace platform
{
namespace
{
// The longest an idle thread goes without looking at the stopping flag, and so roughly how long
// stop waits for it.
constexpr int pollSliceMs = 200;
constexpr std::size_t maxQueuedEvents = 1024;
constexpr Status refused = 1;

Reply answered (Status status, std::string text = {})
{
    Reply reply;
    reply.status = status;
    reply.text = std::move (text);
    return reply;
}

// Up to ten significant digits without trailing zeros: 48000.0 gives 48000 and -63.5 stays -63.5.
std::string jsonNumber (double value)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%.10g", value);
    return text;
}

// A text longer than the opening bracket already holds a value, so a comma comes first: -6 and 0
// give [-6, 0], no values give [].
template <typename Values, typename Format>
std::string jsonArray (const Values& values, Format format)
{
    std::string text = "[";

    for (const auto& value : values)
        text += (text.size() > 1 ? ", " : "") + format (value);

    return text + "]";
}

std::string jsonBool (bool value)
{
    return value ? "true" : "false";
}

/*  A power message's request id as a subscriber gets it: its own client beside the machine's
    request, so that its allowance, which comes back on a request connection, names both. The
    machine numbers its requests from 1, well inside 32 bits. */
std::int64_t ticketOf (PowerClient client, std::intptr_t request)
{
    // Client 3 and request 7 give 3 * 4294967296 + 7 = 12884901895. The cast to 32 bits keeps a
    // request's upper bits out of the client's half.
    return (std::int64_t) (((std::uint64_t) client << 32) | (std::uint32_t) request);
}

PowerClient clientOfTicket (std::int64_t ticket)
{
    return (PowerClient) ((std::uint64_t) ticket >> 32);
}

std::intptr_t requestOfTicket (std::int64_t ticket)
{
    return (std::intptr_t) ((std::uint64_t) ticket & 0xffffffffu);
}
} // namespace

// The lock guards the event queue, the two flags beside it and powerClient, which broadcast uses
// from other threads. finished is atomic because it is read without that lock.
struct SimulatorServer::Connection
{
    explicit Connection (ScopedFd fdToUse) :
        fd (std::move (fdToUse)) {}

    ScopedFd fd;
    std::thread thread;
    std::atomic<bool> finished { false };

    std::mutex lock;
    std::condition_variable eventsWaiting;
    std::deque<std::string> events;
    bool subscribed = false, overflowed = false;
    PowerClient powerClient = 0;
};

SimulatorServer::SimulatorServer() :
    SimulatorServer (Options {})
{
}

SimulatorServer::SimulatorServer (Options optionsToUse) :
    options (optionsToUse),
    machine (std::make_shared<SimulatedMachine>())
{
    machine->addAudioDevice (builtInAudioDevice());
    pelvanoObject = machine->addAudioDevice (pelvanoAudioDevice());
    pelvanoBusId = machine->attachUsbDevice (pelvanoUsbDevice());
    machine->setOutputSignal (OutputSignal::music);
    // Comes last, so that the devices added above are not broadcast as changes.
    machine->addObserver (*this);
}

SimulatorServer::~SimulatorServer()
{
    // Comes first because connection threads use the machine until they end, and streams
    // deregister their power clients on the way out.
    stop();
    machine->removeObserver (*this);
}

bool SimulatorServer::start (const std::string& socketPath, std::string& error, std::function<void()> onQuit)
{
    stop();
    listening = listenOnSocket (socketPath, error);

    if (! listening.isValid())
        return false;

    path = socketPath;
    quitRequested = std::move (onQuit);
    // stop has left the flag set; if it were cleared after the thread started, that thread could
    // see it and end at once.
    stopping = false;
    acceptThread = std::thread ([this]
                                { acceptConnections(); });
    return true;
}

// Must not run on a connection's thread, and so not inside onQuit: that thread would have to join
// itself.
void SimulatorServer::stop()
{
    stopping = true;

    if (acceptThread.joinable())
        acceptThread.join();

    std::list<std::unique_ptr<Connection>> ending;

    {
        // With the accepting thread joined, no connection can be added. The joins happen outside
        // this lock, since a connection's thread may need it in broadcast before it can end.
        const std::lock_guard<std::mutex> guard (connectionsLock);
        ending.swap (connections);
    }

    for (auto& connection : ending)
    {
        connection->eventsWaiting.notify_all();
        connection->thread.join();
    }

    // After a failed start nothing is listening, and a file at the path may belong to another
    // process.
    if (listening.isValid())
        ::unlink (path.c_str());

    listening.reset();
}

//==============================================================================
void SimulatorServer::acceptConnections()
{
    while (! stopping)
    {
        reapFinishedConnections();

        if (! waitUntilReadable (listening.get(), pollSliceMs))
            continue;

        auto fd = acceptPeerOfSameUser (listening.get());
        const std::lock_guard<std::mutex> guard (connectionsLock);

        // A failed accept or a connection past the limit is dropped without an answer. Finished
        // connections count until they are reaped, which is why each turn begins with that.
        if (! fd.isValid() || (int) connections.size() >= maxConnections)
            continue;

        auto& connection = *connections.emplace_back (std::make_unique<Connection> (std::move (fd)));
        connection.thread = std::thread ([this, &connection]
                                         {
                                             serve (connection);
                                             connection.fd.reset();
                                             // Set last, because from here on the entry may be
                                             // joined and erased.
                                             connection.finished = true; });
    }
}

int SimulatorServer::countConnections()
{
    const std::lock_guard<std::mutex> guard (connectionsLock);
    return (int) std::count_if (connections.begin(), connections.end(), [] (const auto& connection)
                                { return ! connection->finished; });
}

void SimulatorServer::reapFinishedConnections()
{
    const std::lock_guard<std::mutex> guard (connectionsLock);

    for (auto it = connections.begin(); it != connections.end();)
    {
        if ((*it)->finished)
        {
            (*it)->thread.join();
            // erase returns the next position, so the loop steps forward itself only when nothing
            // was removed.
            it = connections.erase (it);
        }
        else
        {
            ++it;
        }
    }
}

void SimulatorServer::serve (Connection& connection)
{
    const auto fd = connection.fd.get();

    // Silence is counted in whole slices and starts again with each message: a limit of 500 ms
    // closes after three slices, at about 600 ms.
    for (int idleMs = 0; ! stopping && idleMs < options.idleLimitMs;)
    {
        if (! waitUntilReadable (fd, pollSliceMs))
        {
            idleMs += pollSliceMs;
            continue;
        }

        idleMs = 0;
        const auto frame = readFrame (fd, messageDeadlineMs);
        const auto request = frame.has_value() ? decodeRequest (*frame) : std::nullopt;

        // A frame that is late, cut off or cannot be decoded ends the connection without a reply.
        if (! request.has_value())
            return;

        if (request->type == MessageType::subscribe)
            return streamEvents (connection);

        const auto reply = answer (*request);

        if (! writeFrame (fd, encode (reply)))
            return;

        // Only once the answer is out, so that whoever asked hears it before the server stops.
        if (request->type == MessageType::control && request->control.action == HwControl::Action::quit && reply.status == 0)
        {
            // control refuses quit when no callback is set, so a status of 0 means that there is
            // one to call.
            quitRequested();
            return;
        }
    }
}

// The client is registered before subscribed is set, so broadcast never makes a ticket without
// one. The flag is set before the reply goes out: a change in between waits in the queue and
// follows the reply.
void SimulatorServer::streamEvents (Connection& connection)
{
    const auto client = machine->registerPowerClient();

    {
        const std::lock_guard<std::mutex> guard (connection.lock);
        connection.subscribed = true;
        connection.powerClient = client;
    }

    sendEvents (connection);
    machine->deregisterPowerClient (client);
}

void SimulatorServer::sendEvents (Connection& connection)
{
    // The reply tells the subscriber that every change from now on will reach it.
    if (! writeFrame (connection.fd.get(), encode (Reply {})))
        return;

    std::unique_lock<std::mutex> guard (connection.lock);

    while (! stopping && ! connection.overflowed)
    {
        // Waking needs no condition: a timeout or a spurious wake just finds an empty queue. An
        // event queued before the wait began goes out after one slice at the latest.
        connection.eventsWaiting.wait_for (guard, std::chrono::milliseconds (pollSliceMs));
        // Takes the whole queue and writes it with the lock released, so that a slow subscriber
        // does not hold up broadcast. Later events collect for the next turn.
        auto events = std::exchange (connection.events, {});
        guard.unlock();

        for (const auto& event : events)
            if (! writeFrame (connection.fd.get(), event))
                return;

        // A subscriber only listens: anything it sends, or its going away, ends the stream.
        if (waitUntilReadable (connection.fd.get(), 0))
            return;

        guard.lock();
    }
}

void SimulatorServer::broadcast (const Event& event)
{
    broadcast ([payload = encode (event)] (const Connection&)
               { return payload; });
}

// Only queues, so the thread that reports a change does not wait for a subscriber's socket.
// payloadFor runs under the connection's lock because it may read powerClient.
void SimulatorServer::broadcast (const std::function<std::string (const Connection&)>& payloadFor)
{
    const std::lock_guard<std::mutex> guard (connectionsLock);

    for (auto& connection : connections)
    {
        const std::lock_guard<std::mutex> connectionGuard (connection->lock);

        if (! connection->subscribed)
            continue;

        // A subscriber that falls this far behind is not reading; it is dropped, not waited for.
        if (connection->events.size() >= maxQueuedEvents)
            connection->overflowed = true;
        else
            connection->events.push_back (payloadFor (*connection));

        connection->eventsWaiting.notify_all();
    }
}

void SimulatorServer::audioPropertiesChanged (ObjectId object, const std::vector<PropertyAddress>& addresses)
{
    Event event;
    event.type = MessageType::audioPropertiesChanged;
    event.object = object;
    event.addresses = addresses;
    broadcast (event);
}

void SimulatorServer::usbDeviceAttached (const UsbDevice& device)
{
    Event event;
    event.type = MessageType::usbDeviceAttached;
    event.device = device;
    broadcast (event);
}

void SimulatorServer::usbDeviceDetached (const UsbDevice& device)
{
    Event event;
    event.type = MessageType::usbDeviceDetached;
    event.device = device;
    broadcast (event);
}

void SimulatorServer::powerMessageSent (PowerMessage message, std::intptr_t requestId)
{
    // Clients 3 and 5 need different tickets for the same request, so this event is encoded for
    // each subscriber separately.
    broadcast ([message, requestId] (const Connection& connection)
               {
                   Event event;
                   event.type = MessageType::powerMessageSent;
                   event.message = message;
                   event.requestId = ticketOf (connection.powerClient, requestId);
                   return encode (event); });
}

//==============================================================================
Reply SimulatorServer::answer (const Request& request)
{
    Reply reply;

    switch (request.type)
    {
        case MessageType::getProperty:
        {
            PropertyValue value;
            reply.status = machine->getAudioProperty (request.object, request.address, value);

            if (reply.status == kAudioHardwareNoError)
                reply.value = value;

            return reply;
        }
        case MessageType::setProperty:
            return answered (machine->setAudioProperty (request.object, request.address, request.value));
        case MessageType::watchObject:
            return answered (machine->watchAudioObject (request.object));
        case MessageType::getUsbDevices:
            reply.usbDevices = machine->getUsbDevices();
            return reply;
        case MessageType::allowPowerChange:
            // The client comes from the ticket because the allowance arrives on another connection
            // than the event stream.
            machine->allowPowerChange (clientOfTicket (request.requestId), requestOfTicket (request.requestId));
            return reply;
        case MessageType::getOutputLevels:
            reply.status = machine->getOutputLevels (request.object, reply.levels);
            return reply;
        case MessageType::control:
            return control (request.control);
        default:
            return answered (kAudioHardwareIllegalOperationError);
    }
}

Reply SimulatorServer::control (const HwControl& control)
{
    // Held through the whole control, so the methods called from here must not lock it again. It
    // keeps pelvanoObject, pelvanoBusId and unpluggedPelvano in step.
    const std::lock_guard<std::mutex> guard (controlLock);
    const auto present = ! unpluggedPelvano.has_value();

    switch (control.action)
    {
        case HwControl::Action::status:
            return answered (0, describeStatus());
        case HwControl::Action::unplug:
            return unplug();
        case HwControl::Action::plug:
            return plug();
        case HwControl::Action::sleep:
            machine->sleep();
            return answered (0, "the machine sleeps");
        case HwControl::Action::wake:
            machine->wake();
            return answered (0, "the machine is awake");
        case HwControl::Action::signal:
            machine->setOutputSignal (control.signal);
            return answered (0, "playing " + nameOf (control.signal));
        case HwControl::Action::quit:
            if (! quitRequested)
                return answered (refused, "this simulator runs inside another program and ends with it");

            return answered (0, "the simulator stops");
        case HwControl::Action::volume:
        case HwControl::Action::rate:
        case HwControl::Action::mute:
            break;
    }

    // The controls left over act on pelvanoObject, which names a removed device while the
    // interface is out.
    if (! present)
        return answered (refused, "the Pelvano is unplugged");

    if (control.action == HwControl::Action::volume)
        return setVolume (control);

    if (control.action == HwControl::Action::rate)
        return setRate (control.rate);

    machine->setMute (pelvanoObject, control.on);
    return answered (0, control.on ? "muted" : "unmuted");
}

Reply SimulatorServer::setVolume (const HwControl& control)
{
    const auto device = pelvanoAudioDevice();

    // Channels count from 1: with two, 1 and 2 pass while 0 and 3 are refused. NaN needs the
    // finite check, since it compares false with both limits.
    if (control.channel < 1 || control.channel > device.outputVolumesDb.size() || ! std::isfinite (control.decibels) || control.decibels < device.minimumDb || control.decibels > device.maximumDb)
        return answered (refused, "no such channel or volume");

    machine->setOutputVolumeDb (pelvanoObject, control.channel, control.decibels);
    return answered (0, "channel " + std::to_string (control.channel) + " at " + jsonNumber (control.decibels) + " dB");
}

Reply SimulatorServer::setRate (double rate)
{
    if (machine->setNominalRate (pelvanoObject, rate) != kAudioHardwareNoError)
        return answered (refused, "the Pelvano does not run at " + jsonNumber (rate) + " Hz");

    return answered (0, "running at " + jsonNumber (rate) + " Hz");
}

// A filled unpluggedPelvano is what marks the interface as out. The copy has to be taken before
// removeAudioDevice, while the object can still be found.
Reply SimulatorServer::unplug()
{
    if (unpluggedPelvano.has_value())
        return answered (0, "already unplugged");

    // The interface keeps its settings while it is out, as the hardware keeps them in its memory.
    unpluggedPelvano = machine->findAudioDevice (pelvanoObject);
    machine->detachUsbDevice (pelvanoBusId);
    machine->removeAudioDevice (pelvanoObject);
    return answered (0, "unplugged");
}

Reply SimulatorServer::plug()
{
    if (! unpluggedPelvano.has_value())
        return answered (0, "already plugged in");

    // Both ids are stored again because the device is added anew. The kept copy is cleared only
    // after this use, which marks the interface as present.
    pelvanoObject = machine->addAudioDevice (*unpluggedPelvano);
    pelvanoBusId = machine->attachUsbDevice (pelvanoUsbDevice());
    unpluggedPelvano.reset();
    return answered (0, "plugged in");
}

std::string SimulatorServer::describeStatus()
{
    const auto present = ! unpluggedPelvano.has_value();
    const auto device = present ? machine->findAudioDevice (pelvanoObject).value_or (pelvanoAudioDevice()) : *unpluggedPelvano;
    // One zero for each channel, which stays when the interface is out: kept volumes of 0 and -6
    // are then reported beside levels [0, 0].
    std::vector<std::int8_t> levels (device.outputVolumesDb.size(), 0);

    if (present)
        machine->getOutputLevels (pelvanoObject, levels);

    return "{\"present\": " + jsonBool (present) + ", \"asleep\": " + jsonBool (machine->isAsleep()) + ", \"rate\": " + jsonNumber (device.nominalRate) + ", \"mute\": " + jsonBool (device.muted) + ", \"signal\": \"" + nameOf (machine->getOutputSignal()) + "\"" + ", \"volume_db\": " + jsonArray (device.outputVolumesDb, [] (float v)
                                                                                                                                                                                                                                                                                                        { return jsonNumber (v); }) +
           ", \"level\": " + jsonArray (levels, [] (std::int8_t v)
                                        { return std::to_string ((int) v); }) +
           "}";
}
} // namespace platform
