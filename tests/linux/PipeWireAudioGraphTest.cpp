/*
 * Drives the audio graph against a PipeWire session that a rig starts, from both sides: a test
 * writes through the graph and reads the result with the rig, or changes the session with the rig
 * and waits for the graph to show or report it. The two sides run apart, so results are polled or
 * awaited. Further cases connect with no session at all, or to a socket that never answers. A
 * recurring subject is the mapping between the card's outputs, by which the graph counts from 0,
 * and the node's channels, whose order depends on the profile.
 */
#include "machines/linux/PipeWireAudioGraph.h"
#include "support/Eventually.h"
#include "support/PipeWireRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace
{
using linuxtest::PipeWireRig;
using platform::AlsaCardIdentity;
using platform::OutputVolume;
using namespace std::chrono_literals;

using linuxtest::eventually;

// Bounds a wait for a report. The wait ends as soon as the report is there, so the full time
// passes only when it stays away.
constexpr auto patience = std::chrono::seconds (15);

/** The reports of the graph as "rate pelvano", "volume pelvano 5", "mute pelvano", "card pelvano". */
class ReportLog final : public platform::AudioGraph::Listener
{
public:
    void graphRateChanged (const std::string& uid) override { add ("rate " + uid); }
    void graphVolumeChanged (const std::string& uid, std::uint32_t channel) override { add ("volume " + uid + " " + std::to_string (channel)); }
    void graphMuteChanged (const std::string& uid) override { add ("mute " + uid); }
    void graphCardChanged (const std::string& uid) override { add ("card " + uid); }

    // Searches all reports kept so far, so one that came before the call counts too and a report
    // cannot be missed between the change and the wait.
    bool waitFor (const std::string& report)
    {
        std::unique_lock<std::mutex> guard (lock);
        return arrived.wait_for (guard, patience, [&]
                                 { return std::find (reports.begin(), reports.end(), report) != reports.end(); });
    }

    // Looks once without waiting. To show that a report stayed away, call it after waitFor has
    // seen another report of the same change; earlier, its absence would prove nothing.
    bool has (const std::string& report)
    {
        const std::lock_guard<std::mutex> guard (lock);
        return std::find (reports.begin(), reports.end(), report) != reports.end();
    }

private:
    void add (const std::string& report)
    {
        {
            // The guard ends before the notification, so the woken thread does not run straight
            // into a lock that is still held.
            const std::lock_guard<std::mutex> guard (lock);
            reports.push_back (report);
        }

        arrived.notify_all();
    }

    std::mutex lock;
    std::condition_variable arrived;
    std::vector<std::string> reports;
};

AlsaCardIdentity pelvano()
{
    AlsaCardIdentity card;
    card.uid = "pelvano";
    card.controlName = "hw:CARD=Pelvano";
    card.name = "Pelvano";
    card.index = 7;
    return card;
}

AlsaCardIdentity otherCard()
{
    AlsaCardIdentity card;
    card.uid = "other";
    card.controlName = "hw:CARD=Other";
    card.name = "Other Card";
    card.index = 1;
    return card;
}

/** The rig with the interface's sink and another card's, and the audio graph over it. */
class TheAudioGraph : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ (rig.start(), "");
        // This comes before connect, which takes no argument that could tell it which session to
        // use.
        rig.useInThisProcess();
        graph = platform::PipeWireAudioGraph::connect();
        ASSERT_NE (graph, nullptr);
        graph->setListener (&log);

        const auto found = rig.findNode (PipeWireRig::pelvanoSink().name);
        ASSERT_TRUE (found.has_value());
        node = *found;
        // A graph is handed out before it knows any sink, so both cards are awaited here: one by
        // its volume, the other by its rate. Without this, the first calls of a test could fail
        // merely for being early.
        ASSERT_TRUE (eventually ([this]
                                 { return graph->getSoftwareVolume (pelvano()) != nullptr && graph->getRate (otherCard()).has_value(); }));
    }

    void TearDown() override
    {
        // The graph is null when a test has reset it or SetUp stopped early. Otherwise the
        // listener is taken away while the log still exists.
        if (graph != nullptr)
            graph->setListener (nullptr);
    }

    // The order matters at the end: members are destroyed in reverse, so the graph goes before the
    // log it reports to and before the session it is connected to.
    PipeWireRig rig { { PipeWireRig::pelvanoSink(), PipeWireRig::otherCardSink (1) } };
    ReportLog log;
    std::unique_ptr<platform::AudioGraph> graph;
    std::uint32_t node = 0;
};

TEST_F (TheAudioGraph, SetsTheCardsRateAsTheGraphsForcedRate)
{
    ASSERT_TRUE (graph->setRate (pelvano(), 44100.0));

    EXPECT_TRUE (eventually ([this]
                             { return rig.readSetting ("clock.force-rate") == "44100"; }));
    EXPECT_TRUE (eventually ([this]
                             { return graph->getRate (pelvano()) == 44100.0; }));
    // Both refusals show in the return value: a rate that is not a whole number, and one the sink
    // cannot take.
    EXPECT_FALSE (graph->setRate (pelvano(), 44100.5));
    EXPECT_FALSE (graph->setRate (pelvano(), 1000000.0));
}

TEST_F (TheAudioGraph, ForcesTheRateItForcedAgainOnceARestartedSessionIsBack)
{
    ASSERT_TRUE (graph->setRate (pelvano(), 96000.0));
    ASSERT_TRUE (eventually ([this]
                             { return rig.readSetting ("clock.force-rate") == "96000"; }));

    rig.killDaemon();
    ASSERT_EQ (rig.restart(), "");
    // The new session starts with nothing forced, so the 96000 found further down can only have
    // been written again by the graph.
    ASSERT_EQ (rig.readSetting ("clock.force-rate"), "0");

    const auto back = std::chrono::steady_clock::now();
    EXPECT_TRUE (eventually ([this]
                             { return graph->getSoftwareVolume (pelvano()) != nullptr; }));
    // The polling above may go on for longer than two seconds, so the time the reconnection took
    // is checked separately.
    EXPECT_LT (std::chrono::steady_clock::now() - back, 2s);
    EXPECT_TRUE (eventually ([this]
                             { return rig.readSetting ("clock.force-rate") == "96000"; }));
}

TEST_F (TheAudioGraph, ReportsARateAnotherProgramForcesForEveryCard)
{
    // The setting belongs to the whole session and not to one sink, which is why a single write
    // has to be reported for both cards.
    ASSERT_EQ (rig.run ({ "pw-metadata", "-n", "settings", "0", "clock.force-rate", "96000" }).status, 0);

    EXPECT_TRUE (log.waitFor ("rate pelvano"));
    EXPECT_TRUE (log.waitFor ("rate other"));
    EXPECT_EQ (graph->getRate (pelvano()), 96000.0);
}

TEST_F (TheAudioGraph, GivesACardItsSinksSoftwareVolumeInDecibels)
{
    const auto volume = graph->getSoftwareVolume (pelvano());
    ASSERT_NE (volume, nullptr);
    EXPECT_EQ (volume->getChannelCount(), 8u);

    // Output 3 is FC in the surround profile, the node's fifth channel.
    EXPECT_EQ (volume->setDb (2, -20.0f), OutputVolume::Write::changed);
    // Writing the same value again tells the caller that nothing changed, which is neither a
    // change nor a failure.
    EXPECT_EQ (volume->setDb (2, -20.0f), OutputVolume::Write::unchanged);
    EXPECT_NEAR (*volume->getDb (2), -20.0f, 0.01f);
    // -20 dB is a factor of 10^(-20/20) = 0.1. It was written to index 2, output 3, and has to
    // show up as the fifth entry while its neighbours stay at 1.
    EXPECT_TRUE (eventually ([this]
                             { return rig.readProp (node, "channelVolumes").value_or ("").find ("1.000000, 1.000000, 1.000000, 1.000000, 0.100000, 1.000000") != std::string::npos; }))
        << rig.readProp (node, "channelVolumes").value_or ("");

    EXPECT_EQ (volume->setMute (true), OutputVolume::Write::changed);
    EXPECT_TRUE (eventually ([this]
                             { return rig.readProp (node, "mute") == "true"; }));
    // The eight channels are 0 to 7, so 8 is the first index past the end.
    EXPECT_EQ (volume->setDb (8, -6.0f), OutputVolume::Write::failed);
}

TEST_F (TheAudioGraph, ReportsTheChannelAndMuteAnotherProgramChanged)
{
    // The node's sixth channel is LFE in the surround profile, which plays on output 4.
    ASSERT_EQ (rig.run ({ "pw-cli", "set-param", std::to_string (node), "Props", "{ channelVolumes: [ 1.0, 1.0, 1.0, 1.0, 1.0, 0.5, 1.0, 1.0 ] }" }).status, 0);
    // The sixth entry has index 5 in the node, but the report carries the index of the card's
    // output, 3 for output 4.
    EXPECT_TRUE (log.waitFor ("volume pelvano 3"));
    // The factor 0.5 is 20 * log10 (0.5) = -6.02 dB.
    EXPECT_NEAR (*graph->getSoftwareVolume (pelvano())->getDb (3), -6.02f, 0.01f);
    // Index 5 would be the node's own, passed on without the mapping. The right report has already
    // arrived, so its absence means something here.
    EXPECT_FALSE (log.has ("volume pelvano 5"));

    ASSERT_EQ (rig.run ({ "wpctl", "set-mute", std::to_string (node), "1" }).status, 0);
    EXPECT_TRUE (log.waitFor ("mute pelvano"));
    EXPECT_FALSE (log.has ("volume other 5"));
}

TEST_F (TheAudioGraph, AppliesTheNodesOwnVolumeAndMuteThatItsMonitorLeavesOut)
{
    const auto tone = rig.playTone (PipeWireRig::pelvanoSink().name, 60);
    // Gives -1 when there are no peaks or the output is missing. That value fails each check
    // below: it is not above 0.95, not within 0.03 of 0.5 and not 0, so missing peaks cannot pass
    // for silence.
    const auto peakOf = [this] (std::size_t output)
    {
        const auto peaks = graph->getPeaks (pelvano());
        return peaks.has_value() && output < peaks->size() ? (*peaks)[output] : -1.0f;
    };

    ASSERT_TRUE (eventually ([&]
                             { return peakOf (0) > 0.95f; }));
    // -6.0206 dB halves the signal, so a peak near 1 has to fall to about 0.5. Output 2 keeps its
    // level, which shows that the factor is applied per channel.
    ASSERT_EQ (graph->getSoftwareVolume (pelvano())->setDb (0, -6.0206f), OutputVolume::Write::changed); // FL
    EXPECT_TRUE (eventually ([&]
                             { return std::abs (peakOf (0) - 0.5f) < 0.03f; }));
    EXPECT_GT (peakOf (1), 0.95f);

    ASSERT_EQ (graph->getSoftwareVolume (pelvano())->setMute (true), OutputVolume::Write::changed);
    // A mute has to give exactly 0 and not just a small value, also on an output whose own volume
    // was left alone.
    EXPECT_TRUE (eventually ([&]
                             { return peakOf (1) == 0.0f; }));
}

TEST_F (TheAudioGraph, HearsWhatTheCardsSinkPlays)
{
    const auto tone = rig.playTone (PipeWireRig::pelvanoSink().name, 60);

    EXPECT_TRUE (eventually ([this]
                             {
        const auto peaks = graph->getPeaks (pelvano());
        return peaks.has_value() && peaks->size() == 8 && std::all_of (peaks->begin(), peaks->end(), [] (float p) { return p > 0.95f; }); }));
    // An identity with nothing filled in matches no sink, which gives no value instead of a list
    // of zeros.
    EXPECT_FALSE (graph->getPeaks (AlsaCardIdentity {}).has_value());
}

TEST_F (TheAudioGraph, LeavesAVolumeKeptPastItFailingInsteadOfReachingIt)
{
    const auto volume = graph->getSoftwareVolume (pelvano());
    // The volume object outlives its graph here. Its calls must notice that and answer with no
    // value or a failure, so a caller may keep it without tracking the graph's lifetime.
    graph.reset();

    EXPECT_FALSE (volume->getDb (0).has_value());
    EXPECT_EQ (volume->setDb (0, -6.0f), OutputVolume::Write::failed);
}

TEST (TheAudioGraphWithoutPipeWire, SaysSoInOneLineAndConnectsOnceTheSessionStarts)
{
    PipeWireRig rig;
    rig.useInThisProcess();

    ::testing::internal::CaptureStderr();
    auto graph = platform::PipeWireAudioGraph::connect();
    // Four retry intervals leave room for several failed attempts. Exactly one line break is
    // expected in the output below, so the message must not come again with each attempt.
    std::this_thread::sleep_for (4 * platform::PipeWireAudioGraph::retryInterval);
    const auto told = ::testing::internal::GetCapturedStderr();

    EXPECT_FALSE (static_cast<platform::PipeWireAudioGraph&> (*graph).isConnected());
    EXPECT_FALSE (graph->getRate (pelvano()).has_value());
    EXPECT_NE (told.find ("no PipeWire session"), std::string::npos) << told;
    EXPECT_EQ (std::count (told.begin(), told.end(), '\n'), 1) << told;

    // The same graph object has to find the session by its own retries; connect is not called a
    // second time.
    ASSERT_EQ (rig.start(), "");
    EXPECT_TRUE (eventually ([&]
                             { return graph->getRate (pelvano()).has_value(); }));
}

/** A PipeWire socket that takes connections and never answers, as a daemon that hangs. */
class SilentDaemon final
{
public:
    explicit SilentDaemon (const std::string& runtimeFolder)
    {
        ::mkdir (runtimeFolder.c_str(), 0700);
        // The address is zeroed first, so the path that snprintf writes, cut to the field's size
        // if need be, is followed by zeros.
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::snprintf (address.sun_path, sizeof (address.sun_path), "%s/pipewire-0", runtimeFolder.c_str());
        listening = ::socket (AF_UNIX, SOCK_STREAM, 0);
        // Nothing calls accept. The kernel completes a client's connection from the listen queue,
        // so the client sees an open socket on which no answer comes. The flag is true only if
        // both bind and listen succeeded.
        bound = ::bind (listening, (const sockaddr*) &address, sizeof (address)) == 0 && ::listen (listening, 4) == 0;
    }

    ~SilentDaemon() { ::close (listening); }

    int listening = -1;
    bool bound = false;
};

TEST (TheAudioGraphWithoutPipeWire, EndsWithinASecondWhileADaemonThatHangsIsConnectedTo)
{
    PipeWireRig rig;
    rig.useInThisProcess();
    const SilentDaemon daemon (rig.getClientEnvironment().at ("PIPEWIRE_RUNTIME_DIR"));
    // Without a listening socket the graph would simply find no session, and the test would pass
    // without meeting a daemon that hangs.
    ASSERT_TRUE (daemon.bound);

    auto graph = platform::PipeWireAudioGraph::connect();
    std::this_thread::sleep_for (300ms); // connected, waiting for the first answer

    const auto start = std::chrono::steady_clock::now();
    // Destroying the graph has to break off the wait for an answer that will not come; a plain
    // join on that wait would hang here.
    graph.reset();
    EXPECT_LT (std::chrono::steady_clock::now() - start, 1s);
}

TEST (TheAudioGraphWithoutPipeWire, AwaitsTheCardsSinkWhileItConnectsToASessionAndNotWithoutOne)
{
    PipeWireRig rig;
    rig.useInThisProcess();
    auto graph = platform::PipeWireAudioGraph::connect();
    EXPECT_FALSE (graph->isAwaitingSinkOf (pelvano())) << "with no session nothing is to make the sink";

    // The socket appears while the graph is already retrying. Two intervals are enough for an
    // attempt that finds it, and the answer about the awaited sink then has to turn from false to
    // true.
    const SilentDaemon daemon (rig.getClientEnvironment().at ("PIPEWIRE_RUNTIME_DIR"));
    ASSERT_TRUE (daemon.bound);
    std::this_thread::sleep_for (2 * platform::PipeWireAudioGraph::retryInterval); // trying, never answered
    // An accepted socket is not yet a connection: that takes an answer from the session.
    EXPECT_FALSE (static_cast<platform::PipeWireAudioGraph&> (*graph).isConnected());
    EXPECT_TRUE (graph->isAwaitingSinkOf (pelvano())) << "a session is there: its sink for the card is to come";
}

/** A tone on one of the profile's positions, and the card output that ALSA's PCM for the profile
    plays it on (surround71 through cards/USB-Audio.conf's route: FC to output 3, RL to 5). */
struct ToneCase
{
    PipeWireRig::Profile profile;
    const char* position;
    // Counted from 0, so output 3 in the description above is 2 here.
    std::size_t output;
};

// The result becomes part of a test's name, where GoogleTest takes letters and digits. Stereo
// leaves the switch and shares the final return, so the function returns a name for any value.
std::string profileName (PipeWireRig::Profile profile)
{
    switch (profile)
    {
        case PipeWireRig::Profile::surround71:
            return "Surround71";
        case PipeWireRig::Profile::proAudio:
            return "ProAudio";
        case PipeWireRig::Profile::stereo:
            break;
    }

    return "Stereo";
}

// SetUp does not wait for the sink to appear; the polling in the test covers that, as missing
// peaks count as an empty list.
class AProfilesSink : public ::testing::TestWithParam<ToneCase>
{
protected:
    void SetUp() override
    {
        ASSERT_EQ (rig.start(), "");
        rig.useInThisProcess();
        graph = platform::PipeWireAudioGraph::connect();
    }

    PipeWireRig rig { { PipeWireRig::pelvanoSink (GetParam().profile) } };
    std::unique_ptr<platform::AudioGraph> graph;
};

TEST_P (AProfilesSink, LightsTheOutputItPlaysOnAndNoOther)
{
    const auto tone = rig.playToneOn (PipeWireRig::pelvanoSink (GetParam().profile), GetParam().position, 60);
    std::vector<float> peaks;

    ASSERT_TRUE (eventually ([&]
                             {
        peaks = graph->getPeaks (pelvano()).value_or (std::vector<float>());
        // The size is checked before the index is used, since the list is empty until the sink is
        // known and metered.
        return GetParam().output < peaks.size() && peaks[GetParam().output] > 0.9f; }));

    // These are the same peaks in which the tone was just found, so the other outputs are compared
    // at the moment when the right one is lit.
    for (std::size_t output = 0; output < peaks.size(); ++output)
    {
        if (output != GetParam().output)
        {
            EXPECT_LT (peaks[output], 0.01f) << "output " << output + 1;
        }
    }
}

// The surround cases need the mapping, while AUX2 and AUX5 lie on the outputs of the same index.
// The name is built from profile and position, such as Surround71FC, which keeps the names
// distinct.
INSTANTIATE_TEST_SUITE_P (Profiles, AProfilesSink,
                          ::testing::Values (ToneCase { PipeWireRig::Profile::surround71, "FC", 2 },
                                             ToneCase { PipeWireRig::Profile::surround71, "LFE", 3 },
                                             ToneCase { PipeWireRig::Profile::surround71, "RL", 4 },
                                             ToneCase { PipeWireRig::Profile::surround71, "SR", 7 },
                                             ToneCase { PipeWireRig::Profile::proAudio, "AUX2", 2 },
                                             ToneCase { PipeWireRig::Profile::proAudio, "AUX5", 5 },
                                             ToneCase { PipeWireRig::Profile::stereo, "FR", 1 }),
                          [] (const auto& info)
                          { return profileName (info.param.profile) + info.param.position; });
TEST (AProfileSwitch, MapsTheOutputsByTheNewProfilesChannels)
{
    PipeWireRig rig { { PipeWireRig::pelvanoSink (PipeWireRig::Profile::surround71) } };
    ASSERT_EQ (rig.start(), "");
    rig.useInThisProcess();
    const auto graph = platform::PipeWireAudioGraph::connect();
    ASSERT_TRUE (eventually ([&]
                             { return graph->getSoftwareVolume (pelvano()) != nullptr; }));
    // The result is dropped on purpose. Peaks are asked for once so that the switch happens after
    // the surround profile's mapping has been in use.
    graph->getPeaks (pelvano());

    // The fifth channel is FC in the surround profile, which plays on output 3.
    const auto proAudio = PipeWireRig::pelvanoSink (PipeWireRig::Profile::proAudio);
    ASSERT_EQ (rig.switchProfile (0, proAudio), "");
    const auto tone = rig.playToneOn (proAudio, "AUX4", 60);
    std::vector<float> peaks;

    ASSERT_TRUE (eventually ([&]
                             {
        peaks = graph->getPeaks (pelvano()).value_or (std::vector<float>());
        return peaks.size() == 8 && peaks[4] > 0.9f; }));
    // AUX4 is the fifth channel and belongs at index 4. If the surround mapping were still
    // applied, the tone would light index 2 instead.
    EXPECT_LT (peaks[2], 0.01f);
}
} // namespace
