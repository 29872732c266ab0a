/*
 * Checks the Debian packages that a build has left in a folder, a second build of them, and a
 * plain CMake install, mostly by running outside tools and reading what they print. The lists of
 * expected files are shared by the package tests and the install test. ScratchFolder gives a test
 * its own folder; DebianPackage finds the built package in SetUp and unpacks it there on request,
 * while the other two fixtures build or install into theirs. Tools run through runCommand, where
 * an exit code of -1 means that the tool did not run to an end of its own.
 */
#include "Command.h"
#include "HwCommandLine.h"
#include "WindowProbe.h"
#include "WindowProcess.h"
#include "platform/AudioSettings.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace
{
// Also the base name of the desktop entry, the metainfo file and the icons, so their expected
// paths change with it.
const std::string appId = "example.quorsound.pelvano";
// Side lengths in pixels. Each size is a file of its own in the theme, so one added here must be
// installed too.
constexpr int iconSizes[] { 16, 22, 24, 32, 48, 64, 128, 256 };
// The programs whose libraries, hardening and debug symbols are checked; bin/pelvanoctl is not
// among them.
const char* const programs[] { "pelvano", "pelvano-hw" };

/** An icon of the hicolor theme, relative to the prefix. */
std::string iconFile (int size, const std::string& name)
{
    const auto pixels = std::to_string (size);
    return "share/icons/hicolor/" + pixels + "x" + pixels + "/apps/" + name + ".png";
}

/** Every file the install puts in place, relative to the prefix. */
std::set<std::string> installedFiles()
{
    // The entry under default.target.wants is a symbolic link to the unit, and counts as a file
    // here.
    std::set<std::string> files {
        "bin/pelvano",
        "bin/pelvano-hw",
        "bin/pelvanoctl",
        "lib/udev/rules.d/70-pelvano.rules",
        "lib/systemd/user/pelvano-restore.service",
        "lib/systemd/user/default.target.wants/pelvano-restore.service",
        "share/man/man1/pelvanoctl.1.gz",
        "share/applications/" + appId + ".desktop",
        "share/metainfo/" + appId + ".metainfo.xml",
        "share/man/man1/pelvano.1.gz",
        "share/man/man1/pelvano-hw.1.gz",
        "share/doc/pelvano/copyright",
        "share/doc/pelvano/changelog.gz",
    };

    // Adds names such as share/icons/hicolor/16x16/apps/example.quorsound.pelvano.png: with 8
    // sizes beside the 13 names above, 21 files in all.
    for (const auto size : iconSizes)
        files.insert (iconFile (size, appId));

    return files;
}

/** Every file of the package, relative to /usr: the install's, Debian's changelog of the
    package, which a package with a Debian revision carries beside the upstream one, and the
    lintian tag the package is not subject to (it closes no bug in Debian's archive). */
std::set<std::string> packagedFiles()
{
    // With the two files that packaging adds, the 21 installed ones become 23.
    auto files = installedFiles();
    files.insert ("share/doc/pelvano/changelog.Debian.gz");
    files.insert ("share/lintian/overrides/pelvano");
    return files;
}

std::string pathOf (const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

// stat follows links, so a link to a program passes. The mask asks for the execute bits of owner,
// group and others together: mode 0755 passes, 0744 does not, and a folder fails as it is no
// regular file.
bool isExecutableFile (const juce::File& file)
{
    struct stat info;
    return ::stat (pathOf (file).c_str(), &info) == 0 && S_ISREG (info.st_mode) && (info.st_mode & 0111) == 0111;
}

/** The files (not folders) under a folder, relative to it. */
std::set<std::string> filesUnder (const juce::File& folder)
{
    std::set<std::string> files;

    // The search goes down through all levels. Folders themselves are not reported, so an empty
    // one goes unnoticed; a caller that cares must ask for it by name.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
        files.insert (entry.getFile().getRelativePathFrom (folder).toStdString());

    return files;
}

// Goes into failure messages, so that the tool's own words stand in the test log.
std::string describe (const CommandResult& result)
{
    return "exit " + std::to_string (result.exitCode) + "\n" + result.out + result.err;
}

// A final line end gives no extra line, so "a\nb\n" becomes two entries, while an empty line in
// the middle stays as an empty string.
std::vector<std::string> linesOf (const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in (text);

    for (std::string line; std::getline (in, line);)
        lines.push_back (line);

    return lines;
}

/** The package names of a control field such as Depends, without versions or alternatives. */
std::set<std::string> packageNamesIn (const std::string& field)
{
    std::set<std::string> names;
    // A name counts only at the start of the field or after a comma or a bar. So "libc6 (>= 2.36),
    // foo | bar" gives libc6, foo and bar: the version is passed over, and an alternative counts
    // as a name like the others.
    const std::regex name (R"((?:^|[,|])\s*([a-z0-9][a-z0-9+.-]+))");

    for (std::sregex_iterator it (field.begin(), field.end(), name), end; it != end; ++it)
        names.insert ((*it)[1]);

    return names;
}

/** For each library name, the installed packages that hold it for the machine's architecture.
    One search for all of them: dpkg reads its whole file list for each. */
std::map<std::string, std::set<std::string>> packagesHolding (const std::set<std::string>& sonames)
{
    // Gives the folder name of the architecture's libraries, such as x86_64-linux-gnu. The line
    // end has to go, or it would become part of the patterns below.
    const auto multiarch = juce::String (runCommand ({ "dpkg-architecture", "-qDEB_HOST_MULTIARCH" }).out).trim().toStdString();
    std::vector<std::string> search { "dpkg-query", "--search" };

    // The star in front covers /lib and /usr/lib alike. A library that no package holds simply
    // gets no line of output, and so no entry in the result.
    for (const auto& soname : sonames)
        search.push_back ("*/" + multiarch + "/" + soname);

    // For a line "libx11-6:amd64: /usr/lib/x86_64-linux-gnu/libX11.so.6" the key is what follows
    // the last slash, libX11.so.6, and the package is what precedes the first colon, libx11-6.
    std::map<std::string, std::set<std::string>> holders;

    // Each line: package:architecture: path
    for (const auto& line : linesOf (runCommand (search).out))
        holders[line.substr (line.rfind ('/') + 1)].insert (line.substr (0, line.find (':')));

    return holders;
}

/** What readelf shows of an ELF file with this option: the first group of each line that matches. */
std::set<std::string> readElf (const char* option, const juce::File& file, const std::regex& pattern)
{
    std::set<std::string> found;
    std::smatch match;

    // With --wide readelf does not break long lines, so the patterns can work on one line at a
    // time. If readelf fails there is nothing to match and the set is empty, so callers must not
    // take an empty set for a good answer.
    for (const auto& line : linesOf (runCommand ({ "readelf", option, "--wide", pathOf (file) }).out))
        if (std::regex_search (line, match, pattern))
            found.insert (match[1]);

    return found;
}

/** The libraries an ELF program names as needed. */
std::set<std::string> neededLibraries (const juce::File& program)
{
    // A line "(NEEDED) Shared library: [libc.so.6]" gives libc.so.6.
    return readElf ("--dynamic", program, std::regex (R"(\(NEEDED\).*\[(.+)\])"));
}

/** The build ID the linker wrote into an ELF file, as hexadecimal digits. */
std::string buildIdOf (const juce::File& file)
{
    const auto ids = readElf ("--notes", file, std::regex (R"(Build ID: ([0-9a-f]+))"));
    // No ID, or two different ones, gives an empty string, which the length check in the debug
    // symbols test then refuses.
    return ids.size() == 1 ? *ids.begin() : std::string();
}

/** The names of an ELF file's sections. */
std::set<std::string> sectionsOf (const juce::File& file)
{
    // Takes the word with a leading dot after the bracketed index, as .symtab in "[28] .symtab".
    // The nameless section 0 does not match.
    return readElf ("--section-headers", file, std::regex (R"(\]\s+(\.\S+))"));
}

/** Library names written in the program, as it names what it opens itself at run time. */
std::set<std::string> librariesNamedIn (const juce::File& program)
{
    juce::MemoryBlock bytes;
    program.loadFileAsData (bytes);
    // The length is passed along because a binary is full of zero bytes, at the first of which a
    // plain C string would end.
    const std::string text ((const char*) bytes.getData(), bytes.getSize());
    // A number must follow .so. directly: libX11.so.6 is found and libfoo.so is not, while
    // libfoo.so.2.0.0 gives libfoo.so.2. Libraries from the dynamic section are found here as
    // well, so the caller has to take those out.
    const std::regex soname (R"(lib[A-Za-z0-9_+-]+\.so\.[0-9]+)");
    std::set<std::string> names;

    for (std::sregex_iterator it (text.begin(), text.end(), soname), end; it != end; ++it)
        names.insert (it->str());

    return names;
}

/** Keys and values of a desktop entry's main group. */
std::map<std::string, std::string> desktopEntryOf (const juce::File& file)
{
    std::map<std::string, std::string> entries;

    // The key ends at the first equals sign, so a value may hold more of them. Lines without one,
    // such as group headers and blank lines, are passed over before front() is asked, which
    // therefore never sees an empty line.
    for (const auto& line : linesOf (file.loadFileAsString().toStdString()))
        if (const auto equals = line.find ('='); equals != std::string::npos && line.front() != '#')
            entries[line.substr (0, equals)] = line.substr (equals + 1);

    return entries;
}

/** A fresh folder of its own for each test, removed with it. */
class ScratchFolder
{
protected:
    // createTempFile only picks an unused name, so the folder itself has to be made here.
    ScratchFolder() { folder.createDirectory(); }
    // Runs after a failed ASSERT too, since that merely returns from the test body.
    ~ScratchFolder() { folder.deleteRecursively(); }

    juce::File folder { juce::File::createTempFile ("pelvano-package") };
};

/** A package that the packager's command (tools/make-package.sh) built in a folder. */
juce::File findPackageIn (const juce::File& folder, const std::string& name)
{
    // The underscore after the name keeps pelvano-dbgsym out when pelvano is asked for; the star
    // stands for the architecture. Unless exactly one file matches, the result is an empty File,
    // for which existsAsFile() is false, so callers check that.
    const auto found = folder.findChildFiles (juce::File::findFiles, false, name + "_" PELVANO_PACKAGE_VERSION "_*.deb");
    return found.size() == 1 ? found.getFirst() : juce::File();
}

/** The package this test run built once (the ctest fixture PelvanoPackageBuild), unpacked and
    checked in a folder of the test's own. */
class DebianPackage : public ::testing::Test,
                      protected ScratchFolder
{
protected:
    void SetUp() override
    {
        deb = findPackageIn (juce::File (PELVANO_PACKAGE_DIR), "pelvano");
        // A fatal failure in SetUp keeps the test body from running, so the tests can take deb as
        // found.
        ASSERT_TRUE (deb.existsAsFile()) << "no package in " PELVANO_PACKAGE_DIR " (tools/make-package.sh builds it)";
    }

    /** The package's files unpacked into a folder, as dpkg would put them under /. */
    juce::File unpack() const
    {
        return unpack (deb, "unpacked");
    }

    juce::File unpack (const juce::File& package, const std::string& into) const
    {
        // dpkg-deb makes this folder itself. Packages unpacked in one test need different names
        // for it, or their files would mix.
        const auto root = folder.getChildFile (into);
        const auto unpacked = runCommand ({ "dpkg-deb", "--extract", pathOf (package), pathOf (root) });
        // EXPECT, since ASSERT needs a function that returns void. The folder is returned after a
        // failure too, and the caller then finds its files missing.
        EXPECT_EQ (unpacked.exitCode, 0) << describe (unpacked);
        return root;
    }

    std::string field (const std::string& name) const
    {
        // A field that the package lacks prints nothing and comes back as an empty string.
        return juce::String (runCommand ({ "dpkg-deb", "--field", pathOf (deb), name }).out).trim().toStdString();
    }

    juce::File deb;
};

//==============================================================================
TEST_F (DebianPackage, HoldsExactlyTheProgramsAndTheFilesThatDescribeThemOwnedByRoot)
{
    // Owners and modes are read from the archive's own listing, because files unpacked by an
    // ordinary user would belong to that user.
    const auto listed = runCommand ({ "dpkg-deb", "--contents", pathOf (deb) });
    ASSERT_EQ (listed.exitCode, 0) << describe (listed);

    std::set<std::string> files;

    for (const auto& line : linesOf (listed.out))
    {
        const auto words = juce::StringArray::fromTokens (line, false);
        // At least mode, owner, size, date, time and path; a link adds an arrow and its target.
        ASSERT_GE (words.size(), 6) << line;
        const auto mode = words[0].toStdString();
        const auto isLink = mode.front() == 'l';
        // Counted from the end, as the padding of the size column may put empty words before it. A
        // link's path is third from the end, before the arrow and the target. A file outside
        // ./usr/ becomes an empty path here, which the comparison after the loop refuses.
        const auto path = words[words.size() - (isLink ? 3 : 1)].fromFirstOccurrenceOf ("./usr/", false, false).toStdString();
        EXPECT_EQ (words[1], "root/root") << line;

        // Folders have their owner and mode checked but stay out of the set, as packagedFiles()
        // names none.
        if (mode.front() == 'd')
        {
            EXPECT_EQ (mode, "drwxr-xr-x") << line;
            continue;
        }

        files.insert (path);

        // A link's own mode says nothing, so its target is checked instead. For the others, rfind
        // with position 0 asks whether the path starts with bin/, the one place where execute bits
        // are expected.
        if (isLink)
            EXPECT_EQ (words[words.size() - 1], "../pelvano-restore.service") << line; // the unit enabled for every user
        else
            EXPECT_EQ (mode, path.rfind ("bin/", 0) == 0 ? "-rwxr-xr-x" : "-rw-r--r--") << line;
    }

    EXPECT_EQ (files, packagedFiles());
    EXPECT_EQ (field ("Package"), "pelvano");
    EXPECT_EQ (field ("Version"), PELVANO_PACKAGE_VERSION);
}

// Library names are read from the programs, turned into package names through dpkg's file lists,
// and then looked up in the control fields. The libraries must be installed on the machine that
// runs the test, as only then does dpkg know who holds them.
TEST_F (DebianPackage, DependsOnThePackageOfEveryLibraryItsProgramsLoad)
{
    const auto root = unpack();
    const auto depends = packageNamesIn (field ("Depends"));
    // A copy, so that depends stays the strict set by which the needed libraries are judged.
    auto dependsOrRecommends = depends;
    dependsOrRecommends.merge (packageNamesIn (field ("Recommends")));

    // What a program opens itself (the X libraries, for JUCE) it may do without when optional,
    // so Recommends is enough there; what it names as needed must be in Depends.
    std::map<std::string, std::set<std::string>> needed, opened;
    std::set<std::string> all;

    for (const auto* program : programs)
    {
        const auto file = root.getChildFile ("usr/bin").getChildFile (program);
        needed[program] = neededLibraries (file);
        // An empty set would pass the checks further down without testing anything.
        ASSERT_FALSE (needed[program].empty()) << program;

        // Names already listed as needed are left to the stricter check against Depends.
        for (const auto& library : librariesNamedIn (file))
            if (needed[program].count (library) == 0)
                opened[program].insert (library);

        all.insert (needed[program].begin(), needed[program].end());
        all.insert (opened[program].begin(), opened[program].end());
    }

    // Not const, because operator[] in the lambda adds an empty set for a library that no package
    // holds; that then shows as a failed expectation with the library's name.
    auto holders = packagesHolding (all);

    const auto expectNamedIn = [&holders] (const std::set<std::string>& named, const std::set<std::string>& libraries, const std::string& program)
    {
        for (const auto& library : libraries)
        {
            // One holder named in the field is enough. An empty set is reported by the first
            // expectation alone: the second lets it pass, so that its message, built only on
            // failure, never reads begin() of an empty set.
            const auto& packages = holders[library];
            EXPECT_FALSE (packages.empty()) << "no installed package holds " << library;
            EXPECT_TRUE (packages.empty() || std::any_of (packages.begin(), packages.end(), [&] (const std::string& p)
                                                          { return named.count (p) > 0; }))
                << program << " loads " << library << " from " << *packages.begin() << ", which the package does not name";
        }
    };

    for (const auto* program : programs)
    {
        expectNamedIn (depends, needed[program], program);
        expectNamedIn (dependsOrRecommends, opened[program], program);
    }

    // Without these two JUCE cannot open a window at all.
    EXPECT_EQ (depends.count ("libx11-6"), 1u);
    EXPECT_EQ (depends.count ("libxext6"), 1u);
}

// Tied to the panel's own list: a program added to getAudioSettingsPrograms() fails here until
// both the table below and the package's Suggests field know it.
TEST_F (DebianPackage, RecommendsTheSoundServerAndSuggestsEverySoundSettingsProgramThePanelCanOpen)
{
    const auto recommends = packageNamesIn (field ("Recommends"));
    const auto suggests = packageNamesIn (field ("Suggests"));

    EXPECT_EQ (recommends.count ("pipewire"), 1u);
    EXPECT_EQ (recommends.count ("wireplumber"), 1u);

    // The Debian package of each program File > the sound settings may start (KDE's system
    // settings opens plasma-pa's page).
    const std::map<std::string, std::string> packageOf {
        { "/usr/bin/gnome-control-center", "gnome-control-center" },
        { "/usr/bin/pavucontrol", "pavucontrol" },
        { "/usr/bin/pavucontrol-qt", "pavucontrol-qt" },
        { "/usr/bin/qasmixer", "qasmixer" },
        { "/usr/bin/systemsettings", "plasma-pa" },
    };

    for (const auto& program : platform::getAudioSettingsPrograms())
    {
        const auto known = packageOf.find (program.path);
        // Asserted, since known->second must not be read from the end iterator.
        ASSERT_NE (known, packageOf.end()) << program.path << " has no package in this table";
        EXPECT_EQ (suggests.count (known->second), 1u) << program.path << ": Suggests does not name " << known->second;
    }
}

TEST_F (DebianPackage, HasHardenedPrograms)
{
    const auto root = unpack();

    for (const auto* program : programs)
    {
        // Debian 12's C start files carry no control-flow marking, so no program linked on it
        // shows one: that check alone is left out.
        const auto checked = runCommand ({ "hardening-check", "--nocfprotection", pathOf (root.getChildFile ("usr/bin").getChildFile (program)) });
        EXPECT_EQ (checked.exitCode, 0) << program << ": " << describe (checked);

        // An exit code of 0 does not say which properties were found, so each one must also stand
        // in the output with its yes.
        for (const auto* property : { "Position Independent Executable: yes", "Stack protected: yes", "Fortify Source functions: yes",
                                      "Read-only relocations: yes", "Immediate binding: yes" })
            EXPECT_NE (checked.out.find (property), std::string::npos) << program << ": " << checked.out;
    }
}

TEST_F (DebianPackage, KeepsTheProgramsDebugSymbolsInItsDebugPackageUnderTheirBuildIds)
{
    const auto root = unpack();
    // Looked for beside the main package, as one build puts both in the same folder.
    const auto symbols = findPackageIn (deb.getParentDirectory(), "pelvano-dbgsym");
    ASSERT_TRUE (symbols.existsAsFile()) << "no pelvano-dbgsym beside " << pathOf (deb);
    const auto debugRoot = unpack (symbols, "symbols");

    // The exact version ties the symbols to the one build they describe; with another build's
    // programs the addresses would not fit.
    const auto depends = runCommand ({ "dpkg-deb", "--field", pathOf (symbols), "Depends" });
    EXPECT_EQ (juce::String (depends.out).trim(), "pelvano (= " PELVANO_PACKAGE_VERSION ")");

    for (const auto* program : programs)
    {
        const auto file = root.getChildFile ("usr/bin").getChildFile (program);
        const auto id = buildIdOf (file);
        // The path below splits the ID after its second digit and needs something left for the
        // file name.
        ASSERT_GT (id.size(), 2u) << program << " has no build ID";

        const auto sections = sectionsOf (file);
        // Stripping removes the debug data and the full symbol table. The smaller .dynsym stays,
        // as the loader needs it, and is therefore not asked about.
        EXPECT_EQ (sections.count (".debug_info"), 0u) << program << " is not stripped";
        EXPECT_EQ (sections.count (".symtab"), 0u) << program << " is not stripped";

        // An ID abcdef01 gives .build-id/ab/cdef01.debug, the path under which gdb looks for
        // symbols by build ID.
        const auto debugFile = debugRoot.getChildFile ("usr/lib/debug/.build-id/" + id.substr (0, 2) + "/" + id.substr (2) + ".debug");
        ASSERT_TRUE (debugFile.existsAsFile()) << program << ": no " << pathOf (debugFile);
        EXPECT_EQ (sectionsOf (debugFile).count (".debug_info"), 1u) << program;
        // The same ID in both files is what lets a debugger pair them.
        EXPECT_EQ (buildIdOf (debugFile), id) << program;
    }
}

TEST_F (DebianPackage, HasADesktopEntryThatValidatesAndStartsAnInstalledProgramWithAnInstalledIcon)
{
    const auto root = unpack();
    const auto desktopFile = root.getChildFile ("usr/share/applications/" + appId + ".desktop");

    const auto validated = runCommand ({ "desktop-file-validate", pathOf (desktopFile) });
    EXPECT_EQ (validated.exitCode, 0) << describe (validated);
    // The validator can print warnings or hints and still exit with 0, so it must also stay
    // silent.
    EXPECT_EQ (validated.out + validated.err, "");

    // Not const, as operator[] gives an empty string for a missing key and the expectations then
    // fail in the ordinary way.
    auto entry = desktopEntryOf (desktopFile);
    EXPECT_EQ (entry["Type"], "Application");
    EXPECT_EQ (entry["Name"], "Pelvano");
    EXPECT_FALSE (entry["Comment"].empty());
    EXPECT_EQ (entry["Categories"], "AudioVideo;Audio;Mixer;");
    EXPECT_EQ (entry["Terminal"], "false");

    // The first word of Exec is the program: "pelvano %U" would give pelvano. With no Exec at all
    // the word is empty and the path is the folder usr/bin, which isExecutableFile turns down.
    const auto command = juce::StringArray::fromTokens (entry["Exec"], false)[0];
    const auto program = root.getChildFile ("usr/bin").getChildFile (command);
    EXPECT_TRUE (isExecutableFile (program)) << entry["Exec"];

    // The icon's name comes from the entry and not from appId, so the entry is held against the
    // files really unpacked.
    for (const auto size : iconSizes)
        EXPECT_TRUE (root.getChildFile ("usr/" + iconFile (size, entry["Icon"])).existsAsFile())
            << "Icon=" << entry["Icon"] << " at " << size;
}

TEST_F (DebianPackage, HasTheIconAtEveryUsualSizeAsAPlateOnATransparentGround)
{
    const auto root = unpack();

    for (const auto size : iconSizes)
    {
        const auto file = root.getChildFile ("usr/" + iconFile (size, appId));
        const auto icon = juce::ImageFileFormat::loadFrom (file);
        // Asserted, as an image that did not load has no pixels to ask for.
        ASSERT_TRUE (icon.isValid()) << size;

        // The folder's name only claims a size; the decoded picture has to have it.
        EXPECT_EQ (icon.getWidth(), size);
        EXPECT_EQ (icon.getHeight(), size);
        EXPECT_TRUE (icon.hasAlphaChannel()) << size;
        EXPECT_EQ (icon.getPixelAt (0, 0).getAlpha(), 0) << "the corner shows the desktop, at " << size;
        // Halfway across and a quarter down: the point (8, 4) at size 16, and (128, 64) at size
        // 256.
        EXPECT_EQ (icon.getPixelAt (size / 2, size / 4).getAlpha(), 255) << "the plate is solid, at " << size;
    }
}

TEST_F (DebianPackage, HasAppStreamMetadataThatValidatesAndNamesThisRelease)
{
    const auto root = unpack();
    const auto metainfo = root.getChildFile ("usr/share/metainfo/" + appId + ".metainfo.xml");

    // Without the network the result does not depend on whether the addresses in the file can be
    // reached just now.
    const auto validated = runCommand ({ "appstreamcli", "validate", "--no-net", "--no-color", pathOf (metainfo) });
    EXPECT_EQ (validated.exitCode, 0) << describe (validated);

    // Errors and warnings are lines that start with E: and W:. They are looked for as well as the
    // exit code, so that a warning fails the test whatever the tool makes of it.
    for (const auto& line : linesOf (validated.out))
        EXPECT_FALSE (line.rfind ("E:", 0) == 0 || line.rfind ("W:", 0) == 0) << line;

    // This owns the whole tree; release and screenshots below point into it and are good only as
    // long as it lives.
    const auto component = juce::parseXML (metainfo);
    ASSERT_NE (component, nullptr);
    EXPECT_EQ (component->getChildElementAllSubText ("id", {}), juce::String (appId));
    EXPECT_EQ (component->getChildElementAllSubText ("launchable", {}), juce::String (appId + ".desktop"));

    // A missing element gives a null pointer, so releases is checked before anything is looked up
    // in it. The first release of the list is the one returned, so the entry of the current
    // version must stand at the top.
    const auto* release = component->getChildByName ("releases") != nullptr ? component->getChildByName ("releases")->getChildByName ("release") : nullptr;
    ASSERT_NE (release, nullptr);
    EXPECT_EQ (release->getStringAttribute ("version"), PELVANO_VERSION);

    const auto* screenshots = component->getChildByName ("screenshots");
    ASSERT_NE (screenshots, nullptr);
    EXPECT_TRUE (screenshots->getChildElementAllSubText ("screenshot", {}).contains ("https://"));
}

TEST_F (DebianPackage, HasManualPagesThatRenderWithoutWarningsAndCoverWhatTheProgramsRead)
{
    const auto root = unpack();

    // Every command of pelvano-hw's own usage line has its entry.
    juce::StringArray hwWords;

    // A first line "usage: pelvano-hw start PORT | quit" is cut to "start PORT | quit", split at
    // the bar, and reduced to the first word of each part: start and quit. A command added to the
    // usage line is thus asked of the manual page without a change here.
    for (const auto& alternative : juce::StringArray::fromTokens (juce::String (hwcommand::usage()).upToFirstOccurrenceOf ("\n", false, false).fromFirstOccurrenceOf ("pelvano-hw ", false, false), "|", {}))
        hwWords.add (alternative.trim().upToFirstOccurrenceOf (" ", false, false));

    const std::map<std::string, juce::StringArray> pages {
        { "pelvano", { "/defaults", "PELVANO_MACHINE", "PELVANO_HW_SOCKET", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "DISPLAY", "Pelvano.settings" } },
        { "pelvano-hw", hwWords },
        { "pelvanoctl", { "status", "volume", "nudge", "mute", "link", "rate", "defaults", "apply", "preset list", "export", "import", "schema", "pelvano-restore.service" } },
    };

    // Two runs for each page: the first is for the warnings of the formatter, the second for the
    // text a reader sees.
    for (const auto& [page, words] : pages)
    {
        const auto file = root.getChildFile ("usr/share/man/man1/" + page + ".1.gz");

        // Formatted as lintian formats them, with every groff warning on; then read as text.
        const auto formatted = runCommand ({ "man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", pathOf (file) },
                                           { { "LC_ALL", "C.UTF-8" }, { "MANROFFSEQ", "" } });
        EXPECT_EQ (formatted.exitCode, 0) << page << ": " << describe (formatted);
        // Warnings go to stderr and need not change the exit code, so an empty stderr is asked for
        // separately.
        EXPECT_EQ (formatted.err, "") << page;

        // The width of 200 makes it unlikely that a phrase such as "preset list" is broken over
        // two lines, where the plain search below would miss it.
        const auto rendered = runCommand ({ "man", "--warnings", "-l", pathOf (file) }, { { "LC_ALL", "C.UTF-8" }, { "MANWIDTH", "200" } });
        ASSERT_EQ (rendered.exitCode, 0) << page << ": " << describe (rendered);
        EXPECT_EQ (rendered.err, "") << page;

        // With a line end on both sides a title must stand alone at the left edge; a mention in
        // running text does not count.
        for (const auto* section : { "SYNOPSIS", "DESCRIPTION", "OPTIONS", "ENVIRONMENT", "FILES", "EXIT STATUS", "SEE ALSO" })
            EXPECT_NE (rendered.out.find (std::string ("\n") + section + "\n"), std::string::npos) << page << " has no " << section;

        for (const auto& word : words)
            EXPECT_NE (rendered.out.find (word.toStdString()), std::string::npos) << page << " does not mention " << word;
    }

    // If the usage line were cut wrongly, hwWords could hold empty words, and an empty word is
    // found in any text. A command known to exist shows that the cutting still works.
    EXPECT_TRUE (hwWords.contains ("quit"));
}

TEST_F (DebianPackage, HasAUserServiceThatSystemdAcceptsAndAUdevRuleThatAsksForIt)
{
    const auto root = unpack();
    // A runtime folder of the test's own keeps systemd-analyze away from that of the logged-in
    // user.
    const auto runtime = folder.getChildFile ("runtime");
    ASSERT_TRUE (runtime.createDirectory());

    // Debian 12's systemd takes no --root for a user's units: the unit is checked as it is
    // installed, with its program found where the package was unpacked.
    const auto unit = root.getChildFile ("usr/lib/systemd/user/pelvano-restore.service");
    // The copy keeps its file name, from which systemd takes the unit's name and type.
    const auto checked = folder.getChildFile ("units").getChildFile (unit.getFileName());
    ASSERT_TRUE (checked.getParentDirectory().createDirectory());
    // Only the program's folder is rewritten: ExecStart=/usr/bin/ becomes the same path below the
    // unpacked root. Without that, verify would look for the program on the real system and
    // complain that it is not there.
    ASSERT_TRUE (checked.replaceWithText (unit.loadFileAsString().replace ("ExecStart=/usr/bin/", "ExecStart=" + root.getChildFile ("usr/bin").getFullPathName() + "/")));

    const auto verified = runCommand ({ "systemd-analyze", "--user", "verify", "--man=no", pathOf (checked) },
                                      { { "XDG_RUNTIME_DIR", pathOf (runtime) } });
    EXPECT_EQ (verified.exitCode, 0) << describe (verified);
    EXPECT_EQ (verified.err, "") << describe (verified);

    // The systemd tag makes the device known to systemd, and SYSTEMD_USER_WANTS names the unit
    // that a user's manager starts when the device appears. The rule needs both, and has to match
    // sound control devices.
    const auto rule = root.getChildFile ("usr/lib/udev/rules.d/70-pelvano.rules").loadFileAsString();
    EXPECT_TRUE (rule.contains ("KERNEL==\"controlC*\"") && rule.contains ("TAG+=\"systemd\"") && rule.contains ("ENV{SYSTEMD_USER_WANTS}+=\"pelvano-restore.service\"")) << rule;
}

/** A USB sound card's control device, as umockdev describes one: the device's ids on its USB
    parent, its control device as the kernel announces it. */
std::string usbSoundCard (const std::string& vendor, const std::string& product)
{
    // P: opens a device by its path, N: names its node, E: sets a property and A: a sysfs
    // attribute; a blank line ends the device. The control device lies below the USB device in the
    // path, which is how a rule reaches idVendor and idProduct through its parents. The path with
    // card7 must stay the same as in the script of the test below.
    return "P: /devices/pci0000:00/usb1/1-1\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n"
           "A: idVendor=" +
           vendor + "\nA: idProduct=" + product + "\nA: busnum=1\nA: devnum=2\n\n"
                                                  "P: /devices/pci0000:00/usb1/1-1/1-1:1.0/sound/card7/controlC7\nN: snd/controlC7\n"
                                                  "E: SUBSYSTEM=sound\nE: DEVNAME=/dev/snd/controlC7\nE: MAJOR=116\nE: MINOR=7\nA: dev=116:7\n";
}

/** Debian 12's udevadm has no verify: the rule is run by `udevadm test` on a device umockdev
    makes up, in a mount namespace of its own with tmpfs over what udevadm writes (/run, where a
    machine without a running udev has no /run/udev, and /dev) and over /etc/udev/rules.d, which
    holds the package's rule beside Debian's own. One command a line, so that set -e stops at any. */
TEST_F (DebianPackage, HasAUdevRuleThatTagsThePelvanosControlDeviceAndWantsTheRestoreOfNoOtherCard)
{
    const auto rule = unpack().getChildFile ("usr/lib/udev/rules.d/70-pelvano.rules");
    // $1 is the test's folder, $2 the rule and $3 the description of the device. The real /dev is
    // bound to a second place first, because the tmpfs mounted over it hides the nodes that are
    // then bound back one by one. The rule is copied after its folder has been covered, so that
    // nothing is written to the real /etc.
    const auto script = "set -e\n"
                        "mkdir -p \"$1/dev\"\n"
                        "mount --bind /dev \"$1/dev\"\n"
                        "mount -t tmpfs tmpfs /dev\n"
                        "for node in null zero random urandom; do touch /dev/$node; mount --bind \"$1/dev/$node\" /dev/$node; done\n"
                        "mkdir /dev/pts\n"
                        "mount -t devpts -o newinstance,ptmxmode=0666 devpts /dev/pts\n"
                        "ln -s pts/ptmx /dev/ptmx\n"
                        "mount -t tmpfs tmpfs /run\n"
                        "mkdir /run/udev\n"
                        "mount -t tmpfs tmpfs /etc/udev/rules.d\n"
                        "cp \"$2\" /etc/udev/rules.d/\n"
                        "exec umockdev-run -d \"$3\" -- udevadm test --action=add /sys/devices/pci0000:00/usb1/1-1/1-1:1.0/sound/card7/controlC7\n";

    // Two products of the same vendor, of which only the first may ask for the service. The second
    // shows that the rule looks at the product and not at the vendor alone.
    for (const auto& [product, wanted] : { std::pair { "0108", true }, std::pair { "0200", false } })
    {
        const auto device = folder.getChildFile ("card.umockdev");
        // The file is written anew for each product. The line end is given because replaceWithText
        // would otherwise write "\r\n".
        ASSERT_TRUE (device.replaceWithText (usbSoundCard ("2f1a", product), false, false, "\n"));

        // Private propagation keeps the mounts from reaching the rest of the system, and they go
        // away with the namespace's last process. The word after the script becomes $0, so the
        // paths start at $1. Mounting takes root's rights.
        const auto tested = runCommand ({ "unshare", "--mount", "--propagation", "private", "bash", "-c", script, "udev-test", pathOf (folder), pathOf (rule), pathOf (device) });
        ASSERT_EQ (tested.exitCode, 0) << describe (tested);

        const auto properties = linesOf (tested.out);
        // The key must stand at the start of the line, so CURRENT_TAGS= is not taken for TAGS=;
        // the part may stand anywhere in that line.
        const auto has = [&properties] (const std::string& start, const std::string& part)
        {
            return std::any_of (properties.begin(), properties.end(), [&] (const auto& line)
                                { return line.rfind (start, 0) == 0 && line.find (part) != std::string::npos; });
        };

        // Expected of both cards, so that only the wanted service tells them apart.
        EXPECT_EQ (has ("TAGS=", ":systemd:"), true) << "product " << product << "\n"
                                                     << tested.out;
        EXPECT_EQ (has ("SYSTEMD_USER_WANTS=", "pelvano-restore.service"), wanted) << "product " << product << "\n"
                                                                                   << tested.out;
    }
}

TEST_F (DebianPackage, PassesLintianWithoutAnErrorOrAWarningTheSourcePackageAndTheDebugPackageToo)
{
    // The .changes file lists what belongs to the upload, so lintian gets to the source package
    // and the debug package through this one argument.
    const auto changes = deb.getParentDirectory().findChildFiles (juce::File::findFiles, false, "pelvano_" PELVANO_PACKAGE_VERSION "_*.changes");
    ASSERT_EQ (changes.size(), 1) << "the upload's description is missing";

    // Up to 600000 ms, ten minutes, in place of runCommand's usual two.
    const auto checked = runCommand ({ "lintian", "--no-cfg", "--info", "--pedantic", pathOf (changes.getFirst()) }, {}, 600000);
    // Told apart from findings first: -1 means that lintian is not there or did not finish.
    ASSERT_NE (checked.exitCode, -1) << "lintian did not run: " << describe (checked);

    // --pedantic adds lines that start with P:, which may stand; errors and warnings may not.
    for (const auto& line : linesOf (checked.out))
        EXPECT_FALSE (line.rfind ("E:", 0) == 0 || line.rfind ("W:", 0) == 0) << line;

    EXPECT_EQ (checked.exitCode, 0) << describe (checked);
}

TEST_F (DebianPackage, NamesTheLicencesOfEverythingCompiledIn)
{
    const auto copyright = unpack().getChildFile ("usr/share/doc/pelvano/copyright").loadFileAsString();

    EXPECT_TRUE (copyright.startsWith ("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"));
    EXPECT_TRUE (copyright.contains ("Files: *\nCopyright: 2026 Quor Sound Systems\nLicense: GPL-3\n"));
    EXPECT_TRUE (copyright.contains ("/usr/share/common-licenses/GPL-3"));

    for (const auto* component : { "JUCE", "DejaVu Sans", "Bitstream" })
        EXPECT_TRUE (copyright.contains (component)) << component;

    // The line end after the name asks for exactly this licence: "License: GPL-3+" would not match
    // the first one.
    for (const auto* licence : { "\nLicense: GPL-3\n", "\nLicense: ISC\n", "\nLicense: bitstream-vera\n" })
        EXPECT_TRUE (copyright.contains (licence)) << licence;
}

TEST_F (DebianPackage, InstallsIntoAPrivateSystemAndPurgesWithoutATrace)
{
    const auto system = folder.getChildFile ("system");
    const auto admin = system.getChildFile ("var/lib/dpkg");
    // An empty status file beside these two folders is a dpkg database in which no package is
    // installed.
    ASSERT_TRUE (admin.getChildFile ("info").createDirectory() && admin.getChildFile ("updates").createDirectory());
    ASSERT_TRUE (admin.getChildFile ("status").create());
    // Taken before the installation, so that the test's own preparations do not count as left
    // behind.
    const auto before = filesUnder (system);

    // The libraries belong to the real system, not to this one: only they are taken as given.
    const auto dpkg = [&] (std::vector<std::string> arguments)
    {
        // Options go in front of the action. The log is kept outside the private system, or it
        // would be found there after the purge.
        arguments.insert (arguments.begin(), { "dpkg", "--root=" + pathOf (system), "--log=" + pathOf (folder.getChildFile ("dpkg.log")), "--force-depends" });
        return runCommand (arguments);
    };

    const auto installed = dpkg ({ "--install", pathOf (deb) });
    ASSERT_EQ (installed.exitCode, 0) << describe (installed);

    std::set<std::string> placed;

    // The link to the unit is relative, so existsAsFile can follow it inside the private system.
    for (const auto& file : packagedFiles())
        if (system.getChildFile ("usr/" + file).existsAsFile())
            placed.insert (file);

    EXPECT_EQ (placed, packagedFiles());

    // A purge and not a removal, which may leave configuration files and the package's status
    // entry in place.
    const auto purged = dpkg ({ "--purge", "pelvano" });
    ASSERT_EQ (purged.exitCode, 0) << describe (purged);

    // dpkg's own books apart, the system is as it was.
    std::set<std::string> left;

    for (const auto& file : filesUnder (system))
        if (before.count (file) == 0 && file.rfind ("var/lib/dpkg/", 0) != 0)
            left.insert (file);

    EXPECT_EQ (left, std::set<std::string>());
    // filesUnder names no folders, so an empty usr would not show in the set above.
    EXPECT_FALSE (system.getChildFile ("usr").exists());
    EXPECT_EQ (admin.getChildFile ("info").findChildFiles (juce::File::findFiles, false, "pelvano.*").size(), 0);
    EXPECT_FALSE (admin.getChildFile ("status").loadFileAsString().contains ("Package: pelvano"));
}

// Starts the unpacked panel through its desktop entry on an X server of its own, finds the process
// behind the window, closes the window as a window manager would, and expects the process to end
// with 0.
TEST_F (DebianPackage, StartsThePanelFromItsDesktopEntryAsTheDesktopDoes)
{
    const auto root = unpack();
    // Declared before the probe that uses its connection, so that it is destroyed after it.
    XServer server;
    ASSERT_TRUE (server.isRunning()) << "no X server (Xvfb) could be started";

    // The runtime folder gets mode 0700 below, as the XDG rules want it open to its user alone.
    for (const auto* name : { "home", "config", "runtime" })
        ASSERT_TRUE (folder.getChildFile (name).createDirectory());

    ::chmod (pathOf (folder.getChildFile ("runtime")).c_str(), 0700);

    // The launcher leaves the panel behind as an orphan: this process adopts it, to see it end.
    ASSERT_EQ (::prctl (PR_SET_CHILD_SUBREAPER, 1), 0);

    // The desktop starts the entry with GIO, as GNOME does; the session bus it would announce the
    // start on is left out (an address where nothing listens), so that none is started for it.
    const auto launched = runCommand ({ "gio", "launch", pathOf (root.getChildFile ("usr/share/applications/" + appId + ".desktop")) },
                                      { { "PATH", pathOf (root.getChildFile ("usr/bin")) + ":" + juce::SystemStats::getEnvironmentVariable ("PATH", {}).toStdString() },
                                        { "DISPLAY", server.getDisplayName().toStdString() },
                                        { "HOME", pathOf (folder.getChildFile ("home")) },
                                        { "XDG_CONFIG_HOME", pathOf (folder.getChildFile ("config")) },
                                        { "XDG_RUNTIME_DIR", pathOf (folder.getChildFile ("runtime")) },
                                        { "PELVANO_HW_SOCKET", pathOf (folder.getChildFile ("runtime/hw.sock")) },
                                        { "PELVANO_MACHINE", "simulated" },
                                        { "DBUS_SESSION_BUS_ADDRESS", "unix:path=" + pathOf (folder.getChildFile ("no-bus")) } });
    // This tells how the launcher ended; whether the panel came up is seen only by its window.
    ASSERT_EQ (launched.exitCode, 0) << describe (launched);

    WindowProbe windows (server.getConnection());
    const auto window = windows.waitForWindow ("Pelvano v" PELVANO_VERSION, 30000);
    ASSERT_NE (window, 0u) << "the panel's window did not appear";

    const auto panel = getWindowProcessId (server.getConnection(), window);
    // Must hold before the ID is used further: to kill and waitpid, zero and negative numbers mean
    // groups of processes.
    ASSERT_GT (panel, 0);
    // The unpacked folder stands first on PATH. This link shows that the window belongs to the
    // program from there and not to a pelvano installed on the machine.
    EXPECT_EQ (juce::File ("/proc/" + juce::String (panel) + "/exe").getLinkedTarget(), root.getChildFile ("usr/bin/pelvano"));

    windows.requestClose (window);
    int status = 0;
    // waitpid can see the panel only because this process has adopted it. WNOHANG keeps each try
    // short, and the try that returns the panel's ID also collects it and fills status.
    const auto ended = WindowProbe::waitFor ([&]
                                             { return ::waitpid (panel, &status, WNOHANG) == panel; },
                                             30000);

    // Both are read before the kill below, so that the message describes the panel as it hung.
    // Once the panel has been collected its /proc entry is gone and the text is empty.
    const auto windowLeft = windows.findWindows ("Pelvano v" PELVANO_VERSION).size();
    const auto state = juce::File ("/proc/" + juce::String (panel) + "/stat").loadFileAsString();

    // Done before the ASSERT, which returns at once and would leave the panel running.
    if (! ended)
    {
        ::kill (panel, SIGKILL);
        ::waitpid (panel, &status, 0);
    }

    ASSERT_TRUE (ended) << "the panel did not quit when its window was closed (windows left: " << windowLeft << ", process: " << state << ")";
    // WIFEXITED comes first, as WEXITSTATUS has a meaning only for a process that exited and was
    // not killed by a signal.
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);
}

//==============================================================================
class ReproduciblePackage : public ::testing::Test,
                            protected ScratchFolder
{
};

// The second build changes the folder, the time and the use of the compiler cache; whatever of
// these finds its way into a package shows as a difference in its bytes.
TEST_F (ReproduciblePackage, BuiltAgainInAnotherFolderLaterAndWithoutTheCompilerCacheIsTheSameByteForByte)
{
    const juce::File first (PELVANO_PACKAGE_DIR);
    const auto again = folder.getChildFile ("another/folder");
    // A whole build takes long: 1500000 ms are 25 minutes. nocheck asks the Debian build tools to
    // leave out the package's own tests.
    const auto built = runCommand ({ "nice", "-n", "10", PELVANO_SOURCE_DIR "/tools/make-package.sh", pathOf (again) },
                                   { { "DEB_BUILD_OPTIONS", "nocheck" },
                                     { "CCACHE_DISABLE", "1" },
                                     { "PELVANO_BUILD_JOBS", PELVANO_PACKAGE_BUILD_JOBS } },
                                   1500000);
    ASSERT_EQ (built.exitCode, 0) << describe (built);

    // Gives names without folders, sorted by the set, so that two builds can be compared whatever
    // order the folders list them in. The .buildinfo file, which records the surroundings of a
    // build, matches none of the patterns.
    const auto made = [] (const juce::File& in)
    {
        std::set<std::string> names;

        for (const auto& pattern : { "*.deb", "*.dsc", "*.tar.*" })
            for (const auto& file : in.findChildFiles (juce::File::findFiles, false, pattern))
                names.insert (file.getFileName().toStdString());

        return names;
    };

    const auto names = made (first);
    // Asserted, since two empty lists would be equal and the loop below would compare nothing.
    ASSERT_EQ (names.size(), 5u) << "the packages, the description and the two tarballs of the source package";
    EXPECT_EQ (made (again), names);

    for (const auto& name : names)
    {
        juce::MemoryBlock before, after;
        ASSERT_TRUE (first.getChildFile (name).loadFileAsData (before)) << name;
        ASSERT_TRUE (again.getChildFile (name).loadFileAsData (after)) << name;
        EXPECT_TRUE (before == after) << name << " differs between the two builds";
    }
}

//==============================================================================
class CMakeInstall : public ::testing::Test,
                     protected ScratchFolder
{
};

// --prefix replaces the prefix chosen when the build was configured, and DESTDIR is put in front
// of it: bin/pelvano lands in staging/opt/pelvano/bin/pelvano. An install rule with a fixed path
// of its own would put its file elsewhere under staging.
TEST_F (CMakeInstall, PutsEveryFileUnderTheChosenPrefixInsideDestdir)
{
    const auto destdir = folder.getChildFile ("staging");
    const auto installed = runCommand ({ PELVANO_CMAKE, "--install", PELVANO_BUILD_DIR, "--prefix", "/opt/pelvano" },
                                       { { "DESTDIR", pathOf (destdir) } });
    ASSERT_EQ (installed.exitCode, 0) << describe (installed);

    // Held against installedFiles() and not packagedFiles(), as the two files added by packaging
    // are no part of a CMake install.
    EXPECT_EQ (filesUnder (destdir.getChildFile ("opt/pelvano")), installedFiles());
    // The numbers are enough here: the names under the prefix have been compared, so a file
    // elsewhere in staging makes the total larger.
    EXPECT_EQ (filesUnder (destdir).size(), installedFiles().size()) << "nothing lands outside the prefix";
    EXPECT_TRUE (isExecutableFile (destdir.getChildFile ("opt/pelvano/bin/pelvano")));
}
} // namespace
