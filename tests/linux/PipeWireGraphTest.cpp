/*
 * Exercises a single connection to a PipeWire session, in node ids, linear volumes and the node's
 * own channel order. The fixture starts a rig, connects, looks up the card's sink and waits for
 * its volumes; derived fixtures add a parameter or a playing tone. What a test writes through the
 * graph is read back from the session, and what command-line tools change has to come back through
 * a listener that stores it under a lock for the test's thread. Metering depends on repeated
 * asking, so a helper thread or a polling loop keeps asking for peaks.
 */
#include "machines/linux/pipewire/PipeWireGraph.h"
#include "support/Eventually.h"
#include "support/PipeWireRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace
{
using linuxaudio::NodeId;
using linuxaudio::PipeWireGraph;
using linuxtest::PipeWireRig;
using namespace std::chrono_literals;

using linuxtest::eventually;

constexpr auto patience = std::chrono::seconds (15);

// Collects the numbers from text in PipeWire's notation and skips what lies between them: "[
// 1.000000, 0.500000 ]" gives 1 and 0.5. Text without a number gives an empty list.
std::vector<float> floatsIn (const std::string& text)
{
    std::vector<float> values;
    const char* at = text.c_str();

    while (*at != '\0')
    {
        char* end = nullptr;
        const auto value = std::strtof (at, &end);

        // strtof leaves end at the start when no number begins there. Moving on by one character
        // then keeps the loop from standing still on a bracket or comma.
        if (end == at)
            ++at;
        else
        {
            values.push_back (value);
            at = end;
        }
    }

    return values;
}

/** What the graph told, kept for the test's thread. */
class RecordingListener final : public PipeWireGraph::Listener
{
public:
    void sinkNodesChanged() override
    {
        record ([this]
                { ++nodeChanges; });
    }
    void sampleRateChanged (NodeId node) override
    {
        record ([this, node]
                { rateChanges.push_back (node); });
    }
    void connectionLost() override
    {
        record ([this]
                { ++losses; });
    }

    void softwareVolumeChanged (NodeId node, const linuxaudio::VolumeChange& change) override
    {
        record ([this, node, change]
                { volumeChanges.emplace_back (node, change); });
    }

    // Runs the check under the lock, first at once and then after each recorded change, so events
    // from before the call count too. The check must not call read or waitFor itself, because the
    // mutex is not recursive and the thread would lock itself out.
    template <typename Check>
    bool waitFor (Check check)
    {
        std::unique_lock<std::mutex> guard (lock);
        return changed.wait_for (guard, patience, [&]
                                 { return check (*this); });
    }

    // Returns a value copied out under the lock. The return type is plain auto, so even a reading
    // that yields a reference hands no reference to the lists outside the lock.
    template <typename Read>
    auto read (Read reading)
    {
        const std::lock_guard<std::mutex> guard (lock);
        return reading (*this);
    }

    // These are written on whichever thread calls the listener, so tests reach them through read
    // or waitFor and not directly.
    int nodeChanges = 0, losses = 0;
    std::vector<NodeId> rateChanges;
    std::vector<std::pair<NodeId, linuxaudio::VolumeChange>> volumeChanges;

private:
    template <typename Change>
    void record (Change change)
    {
        {
            // The change is made under the lock and announced after it is released, so a waiting
            // thread that wakes up finds the change in place.
            const std::lock_guard<std::mutex> guard (lock);
            change();
        }

        changed.notify_all();
    }

    std::mutex lock;
    std::condition_variable changed;
};

// Stays false, so connect ends by succeeding or failing and is not called off.
const std::atomic<bool> neverCancelled { false };

/** Asks for a sink's peaks every 30 ms, as the platform's level poller does while an interface
    is bound. */
class PeakAsker final
{
public:
    PeakAsker (PipeWireGraph& graph, NodeId node) :
        thread ([this, &graph, node]
                {
            // The flag is declared before the thread, so it is initialised before this loop first
            // reads it. Swapping the two members would break that.
            while (! stopping)
            {
                graph.getPeaks (node);
                std::this_thread::sleep_for (30ms);
            } })
    {
    }

    ~PeakAsker()
    {
        // The thread uses the graph by reference, and joining here ends that use. An asker must
        // therefore be destroyed before its graph, as happens when it is a local of a test whose
        // fixture owns the graph.
        stopping = true;
        thread.join();
    }

private:
    std::atomic<bool> stopping { false };
    std::thread thread;
};

const linuxaudio::AlsaCard pelvanoCard { 7, "hw:7", "Pelvano" };

//==============================================================================
/** A rig with the interface's sink and another card's, and the graph connected to it. */
class AGraph : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto problem = rig.start();
        ASSERT_EQ (problem, "");
        rig.useInThisProcess();

        auto connection = PipeWireGraph::connect (listener, neverCancelled);
        // A failed connection gives a null graph and the reason as text, which is shown with the
        // failure.
        ASSERT_NE (connection.graph, nullptr) << connection.problem;
        graph = std::move (connection.graph);

        // The sink is looked up without polling, so connect has to return with the session's sinks
        // already known. Their volumes may come later and are awaited below.
        const auto found = graph->findSinkOfCard (pelvanoCard);
        ASSERT_TRUE (found.has_value());
        sink = *found;

        const auto idInTheRig = rig.findNode (PipeWireRig::pelvanoSink().name);
        // The rig finds the node by its name and the graph by the card, so two independent ways
        // have to lead to the same id.
        ASSERT_EQ (idInTheRig, sink);
        ASSERT_TRUE (eventually ([this]
                                 { return graph->getChannelVolumes (sink).has_value(); }));
    }

    std::string stateOfSink() const { return rig.stateOf (sink); }

    std::vector<float> volumesInPipeWire() const
    {
        const auto shown = rig.readProp (sink, "channelVolumes");
        return shown.has_value() ? floatsIn (*shown) : std::vector<float>();
    }

    /** How many changes of this sink's volume or mute were reported so far. */
    std::size_t volumeReports()
    {
        return listener.read ([this] (const RecordingListener& l)
                              { return (std::size_t) std::count_if (l.volumeChanges.begin(), l.volumeChanges.end(), [this] (const auto& change)
                                                                    { return change.first == sink; }); });
    }

    /** Waits for a report of the sink's mute after the first so many reports of its volume. */
    bool muteReportedAfter (std::size_t reports)
    {
        return listener.waitFor ([this, reports] (const RecordingListener& l)
                                 {
            std::size_t seen = 0;

            for (const auto& change : l.volumeChanges)
                if (change.first == sink && ++seen > reports && change.second.mute)
                    return true;

            return false; });
    }

    // Waits for a report that names this channel of the sink, counted in the node's own order.
    // Reports of other sinks are passed over, and one that arrived earlier is enough.
    bool volumeReported (std::uint32_t channel)
    {
        return listener.waitFor ([this, channel] (const RecordingListener& l)
                                 { return std::any_of (l.volumeChanges.begin(), l.volumeChanges.end(), [this, channel] (const auto& change)
                                                       {
                const auto& channels = change.second.channels;
                return change.first == sink && std::find (channels.begin(), channels.end(), channel) != channels.end(); }); });
    }

    // Destruction runs in reverse: the graph goes first, while the listener it calls and the
    // session it is connected to still exist.
    PipeWireRig rig { { PipeWireRig::pelvanoSink(), PipeWireRig::otherCardSink (1) } };
    RecordingListener listener;
    std::unique_ptr<PipeWireGraph> graph;
    NodeId sink = 0;
};

TEST_F (AGraph, FindsEachCardsSinkByItsAlsaPropertiesAndNoOther)
{
    const auto other = graph->findSinkOfCard ({ 1, "hw:1", "Other Card" });

    ASSERT_TRUE (other.has_value());
    EXPECT_EQ (*other, rig.findNode (PipeWireRig::otherCardSink (1).name));
    // The name alone does not make a match: a card 4 called Pelvano must not get the sink of card
    // 7. A card without an index finds nothing here either.
    EXPECT_FALSE (graph->findSinkOfCard ({ 4, "hw:4", "Pelvano" }).has_value());
    EXPECT_FALSE (graph->findSinkOfCard ({ std::nullopt, "absent", "Absent" }).has_value());
}

//==============================================================================
TEST_F (AGraph, RunsAtTheDesktopsOwnRateOnStockSettings)
{
    // The rig keeps Debian's allowed list; this holds that nothing widened it.
    EXPECT_EQ (rig.readSetting ("clock.allowed-rates"), "[ 48000 ]");
    EXPECT_EQ (graph->getDefaultRate(), 48000);
    EXPECT_EQ (graph->getSampleRate (sink), 48000);
}

/** Rates outside the stock allowed list, [ 48000 ], that the sink takes. */
class AGraphForcingARate : public AGraph, public ::testing::WithParamInterface<int>
{
};

TEST_P (AGraphForcingARate, ForcesItThroughTheSettingsWhateverTheAllowedList)
{
    // True means that the request was taken. The setting and the sink's rate follow later, so both
    // are polled.
    ASSERT_TRUE (graph->setSampleRate (sink, GetParam()));

    EXPECT_TRUE (eventually ([this]
                             { return rig.readSetting ("clock.force-rate") == std::to_string (GetParam()); }));
    EXPECT_TRUE (eventually ([this]
                             { return graph->getSampleRate (sink) == GetParam(); }));
}

INSTANTIATE_TEST_SUITE_P (Rates, AGraphForcingARate, ::testing::Values (44100, 88200, 96000, 192000));

TEST_F (AGraph, GivesTheForcedRateBackForTheDesktopsOwnRate)
{
    ASSERT_TRUE (graph->setSampleRate (sink, 96000));
    ASSERT_TRUE (eventually ([this]
                             { return rig.readSetting ("clock.force-rate") == "96000"; }));

    ASSERT_TRUE (graph->setSampleRate (sink, 48000));
    // 48000 is the default rate, so asking for it writes 0, which lifts the force, and not 48000,
    // which would hold the session at that rate.
    EXPECT_TRUE (eventually ([this]
                             { return rig.readSetting ("clock.force-rate") == "0"; }));
}

TEST_F (AGraph, RefusesARateTheSinkCannotTake)
{
    EXPECT_FALSE (graph->setSampleRate (sink, 1000000));
    // A refusal has to leave the setting untouched as well, not just return false.
    EXPECT_EQ (rig.readSetting ("clock.force-rate"), "0");
}

/** Another program forces a rate while the sink idles or while it runs (metered). */
class AGraphWhoseRateAnotherProgramForces : public AGraph, public ::testing::WithParamInterface<bool>
{
};

TEST_P (AGraphWhoseRateAnotherProgramForces, ReportsTheRateAndShowsIt)
{
    const auto running = GetParam();
    std::unique_ptr<linuxtest::ChildProgram> tone;

    if (running)
    {
        tone = rig.playTone (PipeWireRig::pelvanoSink().name, 60);
        ASSERT_TRUE (eventually ([this]
                                 { return stateOfSink() == "running"; }));
    }

    // Counted after the tone has started, so a rate report from the sink's start does not pass for
    // the one expected below. The search then begins behind these first entries.
    const auto before = listener.read ([] (const RecordingListener& l)
                                       { return l.rateChanges.size(); });
    ASSERT_EQ (rig.run ({ "pw-metadata", "-n", "settings", "0", "clock.force-rate", "88200" }).status, 0);

    EXPECT_TRUE (listener.waitFor ([&] (const RecordingListener& l)
                                   { return std::count (l.rateChanges.begin() + (long) before, l.rateChanges.end(), sink) > 0; }));
    EXPECT_TRUE (eventually ([this]
                             { return graph->getSampleRate (sink) == 88200; }));

    // Given back, the rate returns to the default when the sink next starts; a running graph
    // keeps the rate it runs at.
    if (! running)
    {
        ASSERT_EQ (rig.run ({ "pw-metadata", "-n", "settings", "0", "clock.force-rate", "0" }).status, 0);
        EXPECT_TRUE (eventually ([this]
                                 { return graph->getSampleRate (sink) == 48000; }));
    }
}

TEST_F (AGraph, LetsTheSinkSuspendAtSilenceWhileItsMetersAreAskedFor)
{
    // The asker outlives the inner block, at whose end the tone is destroyed. From then on
    // metering is all that could keep the sink awake, and the test shows that it does not.
    PeakAsker meters (*graph, sink);
    {
        const auto tone = rig.playTone (PipeWireRig::pelvanoSink().name, 60);
        ASSERT_TRUE (eventually ([this]
                                 { return stateOfSink() == "running" && graph->isMetering (sink); }));
    }

    // WirePlumber suspends a sink 5 s after it went idle.
    EXPECT_TRUE (eventually ([this]
                             { return stateOfSink() == "suspended"; },
                             10s))
        << stateOfSink();
    // Metering goes on for the suspended sink, so it was not by dropping the meters that the sink
    // came to rest.
    EXPECT_TRUE (graph->isMetering (sink));
}

INSTANTIATE_TEST_SUITE_P (SinkStates, AGraphWhoseRateAnotherProgramForces, ::testing::Values (false, true),
                          [] (const auto& info)
                          { return info.param ? "Running" : "Idle"; });

//==============================================================================
TEST_F (AGraph, WritesAChannelsVolumeIntoTheSinksProps)
{
    ASSERT_TRUE (graph->setChannelVolume (sink, 2, 0.25f));

    const std::vector<float> expected { 1.0f, 1.0f, 0.25f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
    // The graph's own answer shows the new value at once, while the session's is polled. Channel 2
    // is the third entry here, with no mapping to the card's outputs.
    EXPECT_EQ (graph->getChannelVolumes (sink), expected);
    EXPECT_TRUE (eventually ([&]
                             { return volumesInPipeWire() == expected; }));
    // The sink has channels 0 to 7, so 8 is refused.
    EXPECT_FALSE (graph->setChannelVolume (sink, 8, 0.5f));
}

TEST_F (AGraph, KeepsEveryOneOfManyQuickWrites)
{
    // Taken as a baseline, because reports from before the writes do not matter here.
    const auto reportsBefore = listener.read ([] (const RecordingListener& l)
                                              { return l.volumeChanges.size(); });
    std::vector<float> expected (8, 1.0f);

    for (int round = 1; round <= 20; ++round)
        for (std::uint32_t channel = 0; channel < 8; ++channel)
        {
            // Gives hundredths from 0 to 0.96. Round 1 starts with 8 / 100 = 0.08 and round 20
            // ends with 167 % 97 = 70, so 0.70. A channel's value differs from one round to the
            // next, so each of the 160 writes is a real change and a lost or late one can show.
            expected[channel] = (float) ((round * 8 + (int) channel) % 97) / 100.0f;
            ASSERT_TRUE (graph->setChannelVolume (sink, channel, expected[channel]));
        }

    // Comparing floats exactly works because hundredths survive being printed with six decimals
    // and read back.
    EXPECT_TRUE (eventually ([&]
                             { return volumesInPipeWire() == expected; }))
        << ::testing::PrintToString (volumesInPipeWire());
    EXPECT_TRUE (eventually ([&]
                             { return graph->getChannelVolumes (sink) == expected; }));

    // Its own writes are not reported back as changes.
    EXPECT_EQ (listener.read ([] (const RecordingListener& l)
                              { return l.volumeChanges.size(); }),
               reportsBefore);
}

TEST_F (AGraph, ReportsAVolumeAnotherProgramSet)
{
    const auto id = std::to_string (sink);
    ASSERT_EQ (rig.run ({ "pw-cli", "set-param", id, "Props", "{ channelVolumes: [ 1.0, 1.0, 1.0, 1.0, 1.0, 0.5, 1.0, 1.0 ] }" }).status, 0);

    EXPECT_TRUE (volumeReported (5));
    // Read right after the report and without polling, so the graph has to store the new volumes
    // before it tells its listener.
    EXPECT_EQ (graph->getChannelVolumes (sink), (std::vector<float> { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 1.0f, 1.0f }));
}

TEST_F (AGraph, WritesAndFollowsTheSinksMute)
{
    ASSERT_TRUE (graph->setMute (sink, true));
    // Waiting for the mute to arrive keeps the order certain: the unmute below then comes after it
    // and cannot be overtaken by it.
    EXPECT_TRUE (eventually ([this]
                             { return rig.readProp (sink, "mute") == "true"; }));

    ASSERT_EQ (rig.run ({ "wpctl", "set-mute", std::to_string (sink), "0" }).status, 0);
    EXPECT_TRUE (listener.waitFor ([this] (const RecordingListener& l)
                                   { return std::any_of (l.volumeChanges.begin(), l.volumeChanges.end(), [this] (const auto& change)
                                                         { return change.first == sink && change.second.mute; }); }));
    EXPECT_EQ (graph->getMute (sink), false);
}

//==============================================================================
/** The graph with the interface's sink metered and a full-scale tone playing into it. */
class AMeteredSink : public AGraph
{
protected:
    void SetUp() override
    {
        AGraph::SetUp();

        // A failed ASSERT in the base's SetUp ends that function alone. Without this check a tone
        // would be started on a rig that may not be running.
        if (HasFatalFailure())
            return;

        tone = rig.playTone (PipeWireRig::pelvanoSink().name, 60);
    }

    // Each poll asks for the peaks again, which also keeps the metering going. The size is checked
    // first, so a check may index all eight channels without looking.
    bool peaksBecome (const std::function<bool (const std::vector<float>&)>& check)
    {
        return eventually ([&]
                           {
            const auto peaks = graph->getPeaks (sink);
            return peaks.size() == 8 && check (peaks); });
    }

    std::unique_ptr<linuxtest::ChildProgram> tone;
};

TEST_F (AMeteredSink, PeaksNearFullScaleForAFullScaleTone)
{
    // The lower bound shows that the tone arrives on each channel, the upper one that nothing is
    // amplified past full scale.
    EXPECT_TRUE (peaksBecome ([] (const auto& peaks)
                              { return std::all_of (peaks.begin(), peaks.end(), [] (float p)
                                                    { return p > 0.95f && p <= 1.0f; }); }))
        << ::testing::PrintToString (graph->getPeaks (sink));
}

// On stock settings (monitor.channel-volumes false) the monitor taps the sink before its own
// volume and mute, so its peaks stay at what the sink is given: the machine applies them itself.
TEST_F (AMeteredSink, PeaksStayAtWhatTheSinkIsGivenAfterALowerVolumeOrAMute)
{
    ASSERT_TRUE (peaksBecome ([] (const auto& peaks)
                              { return peaks[3] > 0.95f; }));
    // Channel 3 gets both the lower volume and the mute, channel 0 just the mute, so the check
    // below covers each of them.
    ASSERT_TRUE (graph->setChannelVolume (sink, 3, 0.1f));
    ASSERT_TRUE (graph->setMute (sink, true));
    ASSERT_TRUE (eventually ([this]
                             { return rig.readProp (sink, "mute") == "true"; }));

    // Peaks from before the mute would pass the check as well, so some time is left for them to
    // run out.
    std::this_thread::sleep_for (200ms);
    EXPECT_TRUE (peaksBecome ([] (const auto& peaks)
                              { return peaks[3] > 0.95f && peaks[0] > 0.95f; }))
        << ::testing::PrintToString (graph->getPeaks (sink));
}

TEST_F (AGraph, CapturesTheSinkOnlyWhileItsPeaksAreAskedFor)
{
    // The metering node must not exist merely because the graph is connected.
    EXPECT_FALSE (rig.findNode ("pelvano-meters").has_value());

    {
        const PeakAsker meters (*graph, sink);
        EXPECT_TRUE (eventually ([this]
                                 { return rig.findNode ("pelvano-meters").has_value(); }));
        EXPECT_TRUE (graph->isMetering (sink));
    }

    // Once the asker is gone, nobody tells the graph to stop; it has to notice by itself that the
    // questions have ceased, remove its node and say that it no longer meters.
    EXPECT_TRUE (eventually ([this]
                             { return ! rig.findNode ("pelvano-meters").has_value() && ! graph->isMetering (sink); }));
}

//==============================================================================
TEST_F (AGraph, ReportsTheLossOnceWhenTheDaemonIsKilled)
{
    rig.killDaemon();

    EXPECT_TRUE (listener.waitFor ([] (const RecordingListener& l)
                                   { return l.losses > 0; }));
    // After the loss the calls have to return at once with a failure, no value or an empty list.
    // The graph object stays usable until its owner destroys it.
    EXPECT_FALSE (graph->setChannelVolume (sink, 0, 0.5f));
    EXPECT_FALSE (graph->setSampleRate (sink, 96000));
    EXPECT_FALSE (graph->getSampleRate (sink).has_value());
    EXPECT_TRUE (graph->getPeaks (sink).empty());
    EXPECT_FALSE (graph->isMetering (sink));

    // Destroyed before the count is read, so that a second report from the destructor would be
    // noticed and none can arrive afterwards.
    graph.reset();
    EXPECT_EQ (listener.read ([] (const RecordingListener& l)
                              { return l.losses; }),
               1);
}

TEST (AGraphWithoutPipeWire, IsNotAvailableAndSaysWhy)
{
    // The rig is not started, so this process is pointed at a place where no session runs.
    PipeWireRig rig;
    rig.useInThisProcess();
    RecordingListener listener;

    const auto connection = PipeWireGraph::connect (listener, neverCancelled);

    // With no session connect gives up and returns a null graph with the reason, so trying again
    // is left to the caller.
    EXPECT_EQ (connection.graph, nullptr);
    EXPECT_NE (connection.problem.find ("no PipeWire session"), std::string::npos) << connection.problem;
}
} // namespace
