// Keeps a copy of the desktop's scale settings current over a separate X connection. The
// constructor opens it, selects the events to hear, reads once and registers the socket with the
// message loop; from then on readEvents runs when the socket is readable. It empties the event
// queue, looks up the settings owner again, reads the values afresh and then calls the owner's
// callback. The functions share one Connection, which stays null when no display could be opened.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "app/DesktopSettingsWatch.h"

namespace
{
juce::X11Symbols& x11()
{
    return *juce::X11Symbols::getInstance();
}
} // namespace

struct DesktopSettingsWatch::Connection
{
    ::Display* display = nullptr;
    ::Window root = None;
    Atom resourceManager = None, settingsSelection = None, manager = None;
    std::unique_ptr<juce::XWindowSystemUtilities::XSettings> settings;

    int fileDescriptor() const { return x11().xConnectionNumber (display); }
};

DesktopSettingsWatch::DesktopSettingsWatch (std::function<void()> onChangeToCall) :
    onChange (std::move (onChangeToCall))
{
    // Read once, outside readSettings, because the environment is not something the display
    // reports changes of.
    settings.gdkScale = juce::SystemStats::getEnvironmentVariable ("GDK_SCALE", {});

    // The same display JUCE connects to.
    const juce::String displayName (getenv ("DISPLAY"));
    auto* display = x11().xOpenDisplay ((displayName.isEmpty() ? juce::String (":0.0") : displayName).toRawUTF8());

    // With the connection left null, getSettings still gives GDK_SCALE and the destructor has
    // nothing to undo.
    if (display == nullptr)
        return;

    connection = std::make_unique<Connection>();
    auto& c = *connection;
    c.display = display;
    c.root = x11().xDefaultRootWindow (display);
    c.resourceManager = x11().xInternAtom (display, "RESOURCE_MANAGER", False);
    c.settingsSelection = x11().xInternAtom (display, "_XSETTINGS_S0", False);
    c.manager = x11().xInternAtom (display, "MANAGER", False);

    // A new settings daemon announces itself with a MANAGER message to the root window's
    // structure listeners.
    x11().xSelectInput (display, c.root, PropertyChangeMask | StructureNotifyMask);
    watchSettingsOwner();
    readSettings();

    // The replies just waited for may have brought changes along, which the socket no longer shows.
    while (takeChangeEvents())
    {
        watchSettingsOwner();
        readSettings();
    }

    // Registered after the first reading, so the constructor itself does not call onChange.
    juce::LinuxEventLoop::registerFdCallback (c.fileDescriptor(), [this] (int)
                                              { readEvents(); });
}

DesktopSettingsWatch::~DesktopSettingsWatch()
{
    if (connection == nullptr)
        return;

    juce::LinuxEventLoop::unregisterFdCallback (connection->fileDescriptor());
    // The XSETTINGS reader was made on this display, so it is let go before the display is closed.
    connection->settings = nullptr;
    x11().xCloseDisplay (connection->display);
}

// Run again after every batch of changes, since the daemon may have gone or been replaced and its
// window with it. The settings pointer may be null afterwards, which the readers check.
void DesktopSettingsWatch::watchSettingsOwner()
{
    auto& c = *connection;

    // Listening starts before the settings are read, so that no change falls between the two.
    if (const auto owner = x11().xGetSelectionOwner (c.display, c.settingsSelection); owner != None)
        x11().xSelectInput (c.display, owner, PropertyChangeMask | StructureNotifyMask);

    c.settings = juce::XWindowSystemUtilities::XSettings::createXSettings (c.display);
}

void DesktopSettingsWatch::readEvents()
{
    // Reading the settings waits for replies, which may bring further changes into Xlib's queue.
    while (takeChangeEvents())
    {
        watchSettingsOwner();
        readSettings();

        if (onChange != nullptr)
            onChange();
    }
}

// Empties the whole queue instead of stopping at the first match, so a burst of changes costs one
// reading. Returns whether any event concerned the settings.
bool DesktopSettingsWatch::takeChangeEvents()
{
    auto& c = *connection;
    auto changed = false;

    while (x11().xPending (c.display) > 0)
    {
        XEvent event;
        x11().xNextEvent (c.display, &event);

        // Compared with the owner known before this batch; watchSettingsOwner replaces it only
        // after the queue is empty.
        const auto fromSettingsOwner = c.settings != nullptr && event.xany.window == c.settings->getSettingsWindow();

        // Other properties of the root window change too; their events are taken off the queue and
        // ignored.
        if (event.type == PropertyNotify)
            changed = changed || fromSettingsOwner || event.xproperty.atom == c.resourceManager;
        else if (event.type == DestroyNotify)
            changed = changed || fromSettingsOwner;
        else if (event.type == ClientMessage)
            changed = changed || (event.xclient.message_type == c.manager && (Atom) event.xclient.data.l[1] == c.settingsSelection);
    }

    return changed;
}

// Clears the display's values first, so that a setting withdrawn since the last reading does not
// linger.
void DesktopSettingsWatch::readSettings()
{
    auto& c = *connection;
    settings.xResources = {};
    settings.windowScalingFactor = 0;
    settings.xftDpi1024 = 0;

    // The length counts 32-bit units, so up to 400,000 bytes are read. Format 8 below means that
    // numItems is a number of bytes.
    const juce::XWindowSystemUtilities::GetXProperty resources (c.display, c.root, c.resourceManager, 0L, 100000L, false, XA_STRING);

    if (resources.success && resources.data != nullptr && resources.actualFormat == 8)
        settings.xResources = juce::String::fromUTF8 (reinterpret_cast<const char*> (resources.data), (int) resources.numItems);

    if (c.settings == nullptr)
        return;

    // A setting of another type counts as 0, the same as one not published.
    const auto integer = [&] (const char* name)
    {
        const auto setting = c.settings->getSetting (name);
        return setting.type == juce::XWindowSystemUtilities::XSetting::Type::integer ? setting.integerValue : 0;
    };

    settings.windowScalingFactor = integer ("Gdk/WindowScalingFactor");
    // For example, 147456 is 144 dpi after division by 1024, which findDesktopScale turns into
    // 1.5.
    settings.xftDpi1024 = integer ("Xft/DPI");
}
