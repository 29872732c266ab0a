#include "AlsaRig.h"

#include "support/ChildProgram.h"
#include "support/FixedEnvironment.h"

#include <alsa/asoundlib.h>

#include <cstdlib>

namespace
{
constexpr int stateChannels = 8;

juce::String multiPcm (int channels)
{
    juce::String bindings;

    for (int i = 0; i < channels; ++i)
        bindings << " " << i << " { slave a channel " << i << " }";

    return "{ type multi slaves.a { pcm \"null\" channels " + juce::String (channels) + " } bindings {" + bindings + " } }";
}

juce::String cardConfiguration (const juce::String& card, const juce::File& state, const juce::String& name, int index, int outputs,
                                int inputs, const AlsaRig::PelvanoLayout& layout)
{
    return "ctl." + card + " { type pelvano state \"" + state.getFullPathName() + "\" name \"" + name + "\" card " + juce::String (index) + " channels " + juce::String (outputs) + " min_db " + juce::String (layout.minimumDbHundredths) + " step_db " + juce::String (layout.stepDbHundredths) + " steps " + juce::String (layout.steps) + " per_output " + (layout.perOutput ? "true" : "false") + " lowest_mutes " + (layout.lowestStepMutes ? "true" : "false") + " volume " + (layout.hasVolume ? "true" : "false") + " }\n" + "pcm." + card + " { type asym playback.pcm " + multiPcm (outputs) + " capture.pcm " + multiPcm (inputs) + " }\n";
}
} // namespace

AlsaRig::AlsaRig (const juce::File& folderToUse) :
    AlsaRig (folderToUse, PelvanoLayout {})
{
}

AlsaRig::AlsaRig (const juce::File& folderToUse, PelvanoLayout layoutToUse) :
    folder (folderToUse),
    layout (layoutToUse)
{
    folder.createDirectory();
    writeState ("pelvano", layout.steps);
    writeState ("desk", pelvanoSteps);
    writeConfiguration();
}

juce::File AlsaRig::getStateFile (const std::string& card) const
{
    return folder.getChildFile (juce::String (card) + ".state");
}

void AlsaRig::writeState (const std::string& card, int steps) const
{
    // The plugin's state: every channel at the top of its range, then the switch on.
    std::vector<int> values ((size_t) stateChannels, steps);
    values.push_back (1);
    getStateFile (card).replaceWithData (values.data(), values.size() * sizeof (int));
}

void AlsaRig::writeConfiguration() const
{
    const AlsaRig::PelvanoLayout desk;
    const auto text = juce::String ("ctl_type.pelvano { lib \"" PELVANO_RIG_CONTROL_PLUGIN "\" }\n") + cardConfiguration ("pelvano", getStateFile ("pelvano"), "Pelvano", pelvanoCardIndex, 8, 2, layout) + cardConfiguration ("desk", getStateFile ("desk"), "Desk Speakers", -1, 2, 0, desk);
    folder.getChildFile ("asound.conf").replaceWithText (text);
}

std::map<std::string, std::string> AlsaRig::getEnvironment() const
{
    const auto path = "/usr/share/alsa/alsa.conf:" + folder.getChildFile ("asound.conf").getFullPathName();
    return { { "ALSA_CONFIG_PATH", path.toStdString() } };
}

void AlsaRig::useInThisProcess() const
{
    fixedenvironment::pointAlsaConfigurationAt (folder.getChildFile ("asound.conf"));
    snd_config_update_free_global();
}

int AlsaRig::amixer (const std::string& card, const juce::StringArray& arguments, juce::String* output) const
{
    linuxtest::Environment environment;

    for (const auto& [name, value] : getEnvironment())
        environment.set (name, value);

    std::vector<std::string> command { "amixer", "-D", card };

    for (const auto& argument : arguments)
        command.push_back (argument.toStdString());

    // ALSA's own complaints about the machine's missing kernel cards go with the output, unread.
    const auto result = linuxtest::runProgram (command, environment);

    if (output != nullptr)
        *output = juce::String (result.output);

    return result.status;
}

std::optional<float> AlsaRig::readDb (const std::string& card, int channel) const
{
    juce::String output;
    const auto perOutput = card == "pelvano" && layout.perOutput;
    const juce::String control = perOutput ? "PCM," + juce::String (channel) : "PCM";

    if (amixer (card, { "sget", control }, &output) != 0)
        return std::nullopt;

    // One line per channel, "  Front Left: Playback 180 [94%] [-6.00dB] [on]", in channel order.
    juce::StringArray readings;

    for (const auto& line : juce::StringArray::fromLines (output))
        if (line.contains ("Playback") && line.contains ("dB]"))
            readings.add (line.upToFirstOccurrenceOf ("dB]", false, false).fromLastOccurrenceOf ("[", false, false));

    const auto index = perOutput ? 0 : channel;

    if (index >= readings.size())
        return std::nullopt;

    return readings[index].getFloatValue();
}

std::optional<bool> AlsaRig::readSwitch (const std::string& card) const
{
    juce::String output;

    if (amixer (card, { "cget", "name=PCM Playback Switch" }, &output) != 0)
        return std::nullopt;

    return output.fromLastOccurrenceOf (": values=", false, false).startsWith ("on");
}

void AlsaRig::removeCard (const std::string& card) const
{
    getStateFile (card).deleteFile();
}
