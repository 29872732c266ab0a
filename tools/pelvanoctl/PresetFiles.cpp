/*
 * Carries out the preset verbs that work on files alone, choosing by the request's verb. Export
 * and import share one checked copy and differ only in which end is the preset folder. Refusals go
 * to err and return the usage error code, while out carries only the listed names.
 */
#include "PresetFiles.h"

#include "state/Preset.h"

namespace
{
int refuse (std::ostream& err, const std::string& why)
{
    err << "pelvanoctl: " << why << "\n";
    return ctl::usageError;
}

/** A checked copy of a preset; an existing target is never replaced. */
int copyPreset (const juce::File& from, const juce::File& to, std::ostream& err)
{
    // The source is parsed and written out again rather than copied byte for byte, so a file that
    // does not parse never creates a target.
    const auto parsed = presets::read (from);

    if (! parsed.preset.has_value())
        return refuse (err, from.getFullPathName().toStdString() + " was refused: " + parsed.error);

    if (to.exists())
        return refuse (err, to.getFullPathName().toStdString() + " exists already: delete it first");

    if (! presets::write (to, *parsed.preset))
        return refuse (err, to.getFullPathName().toStdString() + " could not be written");

    return ctl::done;
}
} // namespace

int runPresetFileVerb (const ctl::Request& request, std::ostream& out, std::ostream& err)
{
    switch (request.verb)
    {
        case ctl::Request::Verb::presetList:
            for (const auto& name : presets::list())
                out << name << "\n";
            return ctl::done;

        case ctl::Request::Verb::presetDelete:
            if (! presets::getFile (request.presetName).existsAsFile())
                return refuse (err, "there is no preset '" + request.presetName + "'");
            return presets::getFile (request.presetName).deleteFile() ? ctl::done : refuse (err, "the preset '" + request.presetName + "' could not be deleted");

        case ctl::Request::Verb::presetExport:
            // A relative path is resolved against the working directory; an absolute one is taken
            // as it is.
            return copyPreset (presets::getFile (request.presetName), juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (request.path.c_str())), err);

        case ctl::Request::Verb::presetImport:
        {
            const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (request.path.c_str()));
            // The preset is named after the file, less its last extension: "Warm.v2.txt" would
            // become "Warm.v2".
            const auto name = file.getFileNameWithoutExtension().toStdString();

            // The name is checked before a path in the preset folder is built from it.
            if (const auto problem = presets::checkName (name); ! problem.empty())
                return refuse (err, problem);

            return copyPreset (file, presets::getFile (name), err);
        }

        default:
            break;
    }

    return refuse (err, "no preset file verb");
}
