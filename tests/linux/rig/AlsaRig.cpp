/*
 * Simulates sound cards through an ALSA configuration and one state file per card, and lets a test
 * act as another program on them. A state file is a plain array of ints, one per channel, control
 * after control in the order that controlsOf gives; the configuration lists the controls in that
 * same order. Reads decode the file directly, while changes to steps and switches go through
 * amixer. The constructor must write states and configuration before a process is pointed at the
 * cards.
 */
#include "AlsaRig.h"

#include "support/ChildProgram.h"
#include "support/FixedEnvironment.h"

#include <alsa/asoundlib.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using Control = AlsaRig::Control;
using Kind = Control::Kind;
using Role = Control::Role;

constexpr float mutedDb = -99999.99f; // what amixer shows for a step that mutes

// Builds a PCM that leads to the null device, with each channel bound to the slave channel of the
// same number; two channels give the bindings "0 { slave a channel 0 } 1 { slave a channel 1 }".
juce::String multiPcm (int channels)
{
    juce::String bindings;

    for (int i = 0; i < channels; ++i)
        bindings << " " << i << " { slave a channel " << i << " }";

    return "{ type multi slaves.a { pcm \"null\" channels " + juce::String (channels) + " } bindings {" + bindings + " } }";
}

// Encodes a control as one quoted string for the configuration. The default volume becomes
// "PCM|0|8|db|-9600|50|192"; a switch has no scale and ends after its kind, as in
// "PCM|0|1|switch".
juce::String describe (const Control& control)
{
    // Indexed by the value of Kind, so the words must stay in the order of that enum.
    static const char* const kinds[] { "db", "dbmute", "raw", "switch" };
    juce::String text;
    text << control.name << "|" << control.index << "|" << control.channels << "|" << kinds[(int) control.kind];

    if (control.kind != Kind::playbackSwitch)
        text << "|" << control.lowestDbHundredths << "|" << control.stepDbHundredths << "|" << control.steps;

    return text.quoted();
}

/** The controls the card has, in the order of its state. */
std::vector<const Control*> controlsOf (const AlsaRig::PelvanoLayout& layout)
{
    // The pointers lead into the layout, which must outlive them. Everything that computes a
    // position in a state has to walk this list and not layout.controls, because volumes left out
    // take no room in the file.
    std::vector<const Control*> controls;

    for (const auto& control : layout.controls)
        if (layout.hasVolume || control.kind == Kind::playbackSwitch)
            controls.push_back (&control);

    return controls;
}

// Defines the card's mixer and its PCM under one name, so that the same name opens either.
// Playback and capture are separate PCMs because their channel counts differ.
juce::String cardConfiguration (const juce::String& card, const juce::File& state, const juce::File& gate, const juce::String& name, int index, int outputs,
                                int inputs, const AlsaRig::PelvanoLayout& layout)
{
    juce::String controls;

    for (const auto* control : controlsOf (layout))
        controls << " " << describe (*control);

    return "ctl." + card + " { type pelvano state \"" + state.getFullPathName() + "\" gate \"" + gate.getFullPathName() + "\" name \"" + name + "\" card " + juce::String (index) + " controls [" + controls + " ] }\n" + "pcm." + card + " { type asym playback.pcm " + multiPcm (outputs) + " capture.pcm " + multiPcm (inputs) + " }\n";
}

// The default scale ends at 0 dB: -9600 + 192 * 50 = 0 hundredths.
Control volume (const char* name, int index, int channels, Role role, int lowest = -9600, int step = 50, int steps = AlsaRig::pelvanoSteps)
{
    return { name, index, channels, Kind::decibels, lowest, step, steps, role };
}

Control playbackSwitch (const char* name, int index, int channels)
{
    return { name, index, channels, Kind::playbackSwitch, 0, 0, 1, Role::unrelated };
}
} // namespace

// Converts hundredths of a dB: on the default scale step 190 gives (-9600 + 190 * 50) / 100 = -1
// dB. The result means nothing for a control with raw steps, which readDb turns away beforehand.
float AlsaRig::Control::decibelsAt (int step) const
{
    if (kind == Kind::decibelsLowestMutes && step == 0)
        return mutedDb;

    return (float) (lowestDbHundredths + step * stepDbHundredths) / 100.0f;
}

// Null when the layout has no master or its volumes are left out. The pointer is into the layout's
// own controls, so readDb can recognise the master by address.
const AlsaRig::Control* AlsaRig::PelvanoLayout::masterControl() const
{
    for (const auto& control : controls)
        if (hasVolume && control.kind != Kind::playbackSwitch && control.role == Role::master)
            return &control;

    return nullptr;
}

int AlsaRig::PelvanoLayout::outputChannels() const
{
    int channels = 0;

    for (const auto& control : controls)
        if (hasVolume && control.kind != Kind::playbackSwitch && control.role == Role::outputs)
            channels += control.channels;

    return channels;
}

// Each scale's top is lowest + steps * step size: -6350 + 127 * 50 is 0 dB, and -12700 + 266 * 50
// is +6 dB.
std::vector<AlsaRig::PelvanoLayout> AlsaRig::mixerShapes()
{
    const auto allSwitches = playbackSwitch ("PCM", 0, 8);
    const auto oneSwitch = playbackSwitch ("PCM", 0, 1);

    // These two come before the outputs and occupy three ints of the state, so output 0 sits at
    // position 3. Being unrelated, they must not count towards an output's level.
    std::vector<Control> eightMono { volume ("Master", 0, 1, Role::unrelated, -6350, 50, 127), volume ("Headphone", 0, 2, Role::unrelated) };

    for (int i = 0; i < 8; ++i)
        eightMono.push_back (volume ("PCM", i, 1, Role::outputs));

    eightMono.push_back (playbackSwitch ("Master", 0, 1));

    // Without dB information the lowest value and the step size stay 0; only the 31 steps count.
    auto noDb = volume ("PCM", 0, 8, Role::outputs, 0, 0, 31);
    noDb.kind = Kind::rawSteps;

    auto lowestMutes = volume ("PCM", 0, 8, Role::outputs, -10000, 50, 200);
    lowestMutes.kind = Kind::decibelsLowestMutes;

    return {
        { "EightChannelVolume", { volume ("PCM", 0, 8, Role::outputs), allSwitches } },
        // The driver names both after one feature unit: the master first, so it gets index 0.
        { "EightChannelVolumeBesideAMonoMasterOfItsName", { volume ("PCM", 0, 1, Role::master, -6350, 50, 127), volume ("PCM", 1, 8, Role::outputs), oneSwitch } },
        { "EightMonoVolumesBesideAnUnrelatedMasterAndHeadphone", eightMono },
        { "OnlyATwoChannelVolume", { volume ("PCM", 0, 2, Role::outputs), playbackSwitch ("PCM", 0, 2) } },
        { "AVolumeWithoutDbInformation", { noDb, allSwitches } },
        { "ARangeFromMinus127To6Db", { volume ("PCM", 0, 8, Role::outputs, -12700, 50, 266), allSwitches } },
        { "AFloorOfMinus50Db", { volume ("PCM", 0, 8, Role::outputs, -5000, 50, 100), allSwitches } },
        { "AScaleWhoseLowestStepMutes", { lowestMutes, allSwitches } },
        { "OneSwitchForAllChannels", { volume ("PCM", 0, 8, Role::outputs), oneSwitch } },
    };
}

AlsaRig::AlsaRig (const juce::File& folderToUse) :
    AlsaRig (folderToUse, PelvanoLayout {})
{
}

AlsaRig::AlsaRig (const juce::File& folderToUse, PelvanoLayout layoutToUse) :
    folder (folderToUse),
    layout (std::move (layoutToUse)),
    desk { "Desk", { volume ("PCM", 0, 2, Role::outputs), playbackSwitch ("PCM", 0, 1) } }
{
    // The folder has to exist before the files are written into it. The twin gets no state here,
    // which keeps it absent until restoreCard, although its configuration is written.
    folder.createDirectory();
    writeState ("pelvano");
    writeState ("desk");
    writeConfiguration();
}

const AlsaRig::PelvanoLayout& AlsaRig::layoutOf (const std::string& card) const
{
    // Any name but "desk" gets the tested layout, which is how the twin shares the Pelvano's
    // mixer.
    return card == "desk" ? desk : layout;
}

juce::File AlsaRig::getStateFile (const std::string& card) const
{
    return folder.getChildFile (juce::String (card) + ".state");
}

juce::File AlsaRig::getGateFile (const std::string& card) const
{
    return folder.getChildFile (juce::String (card) + ".gate");
}

// Opening a FIFO for reading blocks until a writer opens it, and that is what holds up an opening
// of the card.
void AlsaRig::closeGate (const std::string& card) const
{
    ::mkfifo (getGateFile (card).getFullPathName().toRawUTF8(), 0600);
}

void AlsaRig::openGate (const std::string& card) const
{
    // A writer's arrival lets every waiting opening through; without the file none waits again.
    const auto path = getGateFile (card).getFullPathName();
    // On Linux, opening a FIFO for reading and writing does not block, even if nobody waits at the
    // other end; write-only would. With no gate there the open fails and the call has no effect.
    const auto writer = ::open (path.toRawUTF8(), O_RDWR | O_CLOEXEC);
    ::unlink (path.toRawUTF8());

    if (writer >= 0)
        ::close (writer);
}

void AlsaRig::writeState (const std::string& card) const
{
    // The plugin's state: every volume at the top of its range, every switch on.
    std::vector<int> values;

    // One int per channel: the default layout gives eight times 192 and then a single 1 for the
    // switch.
    for (const auto* control : controlsOf (layoutOf (card)))
        values.insert (values.end(), (size_t) control->channels, control->kind == Kind::playbackSwitch ? 1 : control->steps);

    getStateFile (card).replaceWithData (values.data(), values.size() * sizeof (int));
}

void AlsaRig::writeConfiguration() const
{
    // The twin repeats the Pelvano's name and layout, so only its card index and its files tell
    // the two apart.
    const auto text = juce::String ("ctl_type.pelvano { lib \"" PELVANO_RIG_CONTROL_PLUGIN "\" }\n") + cardConfiguration ("pelvano", getStateFile ("pelvano"), getGateFile ("pelvano"), "Pelvano", pelvanoCardIndex, 8, 2, layout) + cardConfiguration ("desk", getStateFile ("desk"), getGateFile ("desk"), "Desk Speakers", -1, 2, 0, desk) + cardConfiguration ("twin", getStateFile ("twin"), getGateFile ("twin"), "Pelvano", twinCardIndex, 8, 2, layout);
    folder.getChildFile ("asound.conf").replaceWithText (text);
}

std::map<std::string, std::string> AlsaRig::getEnvironment() const
{
    // The variable replaces ALSA's default configuration file, so the system's own must be named
    // too, ahead of the rig's.
    const auto path = "/usr/share/alsa/alsa.conf:" + folder.getChildFile ("asound.conf").getFullPathName();
    return { { "ALSA_CONFIG_PATH", path.toStdString() } };
}

void AlsaRig::useInThisProcess() const
{
    fixedenvironment::pointAlsaConfigurationAt (folder.getChildFile ("asound.conf"));
    // Drops the configuration ALSA has cached, so the next opening loads it anew; without this, a
    // process that had already used ALSA would keep its old cards.
    snd_config_update_free_global();
}

int AlsaRig::amixer (const std::string& card, const juce::StringArray& arguments, juce::String* output) const
{
    // The variables go to the child only; this process keeps its own view of the cards.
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

std::optional<std::vector<int>> AlsaRig::readState (const std::string& card) const
{
    juce::MemoryBlock bytes;

    // A missing file means that the card is gone. A size that is no multiple of an int cannot be a
    // state and is refused as well.
    if (! getStateFile (card).loadFileAsData (bytes) || bytes.getSize() % sizeof (int) != 0)
        return std::nullopt;

    std::vector<int> values (bytes.getSize() / sizeof (int));
    bytes.copyTo (values.data(), 0, bytes.getSize());
    return values;
}

// Finds the control of an output and its place in the state. With a mono master ahead of an
// eight-channel volume, output 3 gives first = 1 and channel = 3, so its value is at position 4.
std::optional<AlsaRig::Place> AlsaRig::findOutput (const std::string& card, int channel) const
{
    size_t first = 0;
    int output = 0;

    for (const auto* control : controlsOf (layoutOf (card)))
    {
        const auto isOutputs = control->kind != Kind::playbackSwitch && control->role == Role::outputs;

        if (isOutputs && channel >= output && channel < output + control->channels)
            return Place { control, first, channel - output };

        // Two separate counts: only controls for outputs move the output number on, but every
        // control takes up room in the state.
        output += isOutputs ? control->channels : 0;
        first += (size_t) control->channels;
    }

    return std::nullopt;
}

std::optional<int> AlsaRig::readStep (const std::string& card, int channel) const
{
    const auto place = findOutput (card, channel);
    const auto state = readState (card);

    if (! place.has_value() || ! state.has_value() || place->first + (size_t) place->channel >= state->size())
        return std::nullopt;

    return (*state)[place->first + (size_t) place->channel];
}

bool AlsaRig::isAtLowestStep (const std::string& card, int channel) const
{
    // An output without a readable step compares unequal to 0, so false can also mean that there
    // is no value.
    return readStep (card, channel) == 0;
}

std::optional<float> AlsaRig::readDb (const std::string& card, int channel) const
{
    const auto place = findOutput (card, channel);
    const auto step = readStep (card, channel);

    if (! place.has_value() || ! step.has_value() || place->control->kind == Kind::rawSteps)
        return std::nullopt;

    auto decibels = place->control->decibelsAt (*step);
    const auto& cardLayout = layoutOf (card);
    const auto state = readState (card);
    size_t first = 0;

    for (const auto* control : controlsOf (cardLayout))
    {
        // A muted output keeps the exact marker value, since adding the master would make it
        // unrecognisable. Otherwise the levels add up: -10 dB on the output and -10 dB on the
        // master give -20 dB.
        if (control == cardLayout.masterControl() && decibels != mutedDb && state.has_value() && first < state->size())
            decibels += control->decibelsAt ((*state)[first]);

        first += (size_t) control->channels;
    }

    return decibels;
}

bool AlsaRig::setStep (const std::string& card, int channel, int step) const
{
    const auto place = findOutput (card, channel);
    const auto state = readState (card);

    if (! place.has_value() || ! state.has_value())
        return false;

    juce::StringArray values;

    // Writing a control sets all of its channels, so the others are sent with the values just
    // read. Step 100 for output 2 sends "192,192,100,192,..." when the rest are at the top.
    for (int i = 0; i < place->control->channels; ++i)
        values.add (juce::String (i == place->channel ? step : (*state)[place->first + (size_t) i]));

    // The index is needed because a master and the outputs' volume can bear the same name.
    const auto id = "name=" + juce::String (place->control->name) + " Playback Volume,index=" + juce::String (place->control->index);
    return amixer (card, { "-q", "cset", id, values.joinIntoString (",") }) == 0;
}

bool AlsaRig::setSwitches (const std::string& card, bool on) const
{
    auto done = true;

    for (const auto* control : controlsOf (layoutOf (card)))
        if (control->kind == Kind::playbackSwitch)
            done = amixer (card, { "-q", "sset", juce::String (control->name) + "," + juce::String (control->index), on ? "unmute" : "mute" }) == 0 && done;

    return done;
}

std::vector<bool> AlsaRig::readSwitches (const std::string& card) const
{
    const auto state = readState (card);
    std::vector<bool> switches;
    size_t place = 0;

    for (const auto* control : controlsOf (layoutOf (card)))
    {
        // Volumes are walked as well, without being collected, because place has to move past
        // their channels to reach the switches.
        for (int i = 0; i < control->channels && state.has_value() && place < state->size(); ++i, ++place)
            if (control->kind == Kind::playbackSwitch)
                switches.push_back ((*state)[place] != 0);
    }

    return switches;
}

std::optional<bool> AlsaRig::readSwitch (const std::string& card) const
{
    const auto switches = readSwitches (card);
    const auto on = std::count (switches.begin(), switches.end(), true);

    // A mixture, such as three of eight on, has no single answer, and neither has a card without
    // readable switches.
    if (switches.empty() || (on != 0 && on != (long) switches.size()))
        return std::nullopt;

    return on != 0;
}

void AlsaRig::removeCard (const std::string& card) const
{
    // The configuration stays as it is, so writing the state again is enough to bring the card
    // back.
    getStateFile (card).deleteFile();
}

void AlsaRig::revokeWriteAccess (const std::string& card) const
{
    getStateFile (card).setReadOnly (true);
}

void AlsaRig::restoreCard (const std::string& card) const
{
    writeState (card);
}
