#pragma once

#include "controls/FocusRing.h"
#include "controls/HoverTooltips.h"
#include "controls/LevelMeter2.h"
#include "controls/PopupMenuLookAndFeel.h"
#include "controls/QuorLabel.h"
#include "controls/SliderLookAndFeel.h"
#include "controls/SliderStereoGroup.h"
#include "controls/TooltipLookAndFeel.h"
#include "device/ArrivalRestore.h"
#include "device/DeviceDescriptor.h"
#include "dialogs/AboutWindow.h"
#include "panel/MenuRebuilder.h"
#include "panel/PanelKeyboard.h"
#include "resources/PanelArtworkDrawing.h"
#include "state/ControlChannel.h"
#include "state/ControlState.h"
#include "state/SettingsSaver.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <bitset>
#include <chrono>

class MeterWakeUp;

/** The mixer panel: the whole content of the main window. Its look comes from two full-size
    backgrounds, an unlit one and a lit twin, from which the controls cut their pictures.
*/
class MainComponent final : public juce::Component,
                            public juce::Button::Listener,
                            public juce::MenuBarModel,
                            public juce::ChangeBroadcaster,
                            private juce::ActionListener,
                            public juce::MultiTimer
{
public:
    /** Pictures to show are made for the panel's size as it changes; a window that gives the panel
        its size right after building it asks for them only then, with showPicturesAtItsSize, so
        that none is decoded or rescaled for a size the panel never shows. */
    enum class Pictures
    {
        fromTheStart,
        onceSized
    };

    MainComponent (int baseWidthToUse, int baseHeightToUse, const juce::String& title, Pictures pictures = Pictures::fromTheStart);
    ~MainComponent() override;

    void showPicturesAtItsSize();

    //==============================================================================
    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void modifierKeysChanged (const juce::ModifierKeys& modifiers) override;
    void parentHierarchyChanged() override;

    void buttonClicked (juce::Button* button) override;

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;
    void menuBarActivated (bool isActive) override;

    void timerCallback (int timerID) override;
    void mouseUp (const juce::MouseEvent& event) override;

    //==============================================================================
    void saveVolumeSlidersUI();
    void restoreVolumeSlidersUI();
    void setFactoryDefaults();

    void setButtonsAndSlidersVisible (bool visible);
    void setSampleRateLabelText (double rate);

    /** True while a rate change waits in the background for the interface. */
    bool isChangingRate() const;
    void setHWVolumeAndDbLabel (int channelIndex, double decibels);

    /** Carries out a control command (pelvanoctl's arguments) as the user's moves would, and
        stores the result at once. */
    controlchannel::Reply answerControlRequest (const std::vector<std::string>& arguments);
    ControlState getControlState() const;
    void applyControlState (const ControlState& state);

    /** Presets as a control command or the menu asks for them; a bad file changes nothing. */
    controlchannel::Reply saveCurrentPreset (const std::string& name);
    controlchannel::Reply loadPreset (const std::string& name, bool withRate);

    /** Starts decoding the panel's pictures, so that it can run alongside the rest of a start;
        a panel made later takes them as they come. */
    static void startDecodingPictures();

    /** The device layer's event function; may be called on any thread. */
    static void OnApiCallback (void* context, void* data, Quor_CallbackEvent event);

    /** Height of the in-window menu strip above the artwork. */
    static constexpr int stripHeight = 24;

    static constexpr int ownWriteGuardTimer = 4096;
    static constexpr int faderFollowUpTimer = 4100;

    /** The interface's output channels, each with its fader and mute. */
    static constexpr int outputChannels = ControlState::channels;

    /** The volume a muted channel is written at, the bottom of the fader range. */
    static constexpr double muteFloorDecibels = SliderStereoGroup::minimumDecibels;

    //==============================================================================
    juce::ApplicationProperties appProperties;
    std::unique_ptr<SettingsSaver> settingsSaver;
    std::unique_ptr<juce::MenuBarComponent> menuBar;
    int menuBarHeight = 0;
    juce::Image backgroundImage;
    double baseWidth = 0.0;
    double baseHeight = 0.0;

    // Screen pixels per unit of the layout that backgroundImage was drawn for.
    double backgroundDensity = 1.0;
    bool picturesShown = true;

    // Where the screen needs the artwork at another size than its own: drawn there, in the
    // background. The lit twin of backgroundImage at its size where one is embedded or drawn
    // there; null at other sizes at 100 % and until drawn.
    std::unique_ptr<PanelArtworkDrawing> artworkDrawing;
    juce::Image litBackgroundOnScreen;

    // Made when first asked for: no start waits for a window it may never show.
    juce::String aboutTitle;
    std::unique_ptr<juce::DialogWindow> aboutWindow;
    std::unique_ptr<AboutWindow> aboutContent;
    std::vector<std::string> presetNamesInMenu;

    bool ownWritePending = false;
    double lastMasterLeft = SliderStereoGroup::minimumDecibels;
    double lastMasterRight = SliderStereoGroup::minimumDecibels;
    std::array<double, outputChannels> hwVolumes {};

    //==============================================================================
    QuorSliderLookAndFeel sliderLookAndFeel;
    QuordBLabelLookAndFeel dBLabelLookAndFeel;
    QuorSamplerateLabelLookAndFeel sampleRateLookAndFeel;
    PopupMenuLookandFeel popupMenuLookAndFeel;

    std::unique_ptr<SliderStereoGroup> ch12 = std::make_unique<SliderStereoGroup> ("CH12");
    std::unique_ptr<SliderStereoGroup> ch34 = std::make_unique<SliderStereoGroup> ("CH34");
    std::unique_ptr<SliderStereoGroup> ch56 = std::make_unique<SliderStereoGroup> ("CH56");
    std::unique_ptr<SliderStereoGroup> ch78 = std::make_unique<SliderStereoGroup> ("CH78");
    std::unique_ptr<SliderStereoGroup> masterSlider = std::make_unique<SliderStereoGroup> ("MasterSlider");

    std::unique_ptr<juce::ImageButton> mute1 = std::make_unique<juce::ImageButton> ("mute1");
    std::unique_ptr<juce::ImageButton> mute2 = std::make_unique<juce::ImageButton> ("mute2");
    std::unique_ptr<juce::ImageButton> mute3 = std::make_unique<juce::ImageButton> ("mute3");
    std::unique_ptr<juce::ImageButton> mute4 = std::make_unique<juce::ImageButton> ("mute4");
    std::unique_ptr<juce::ImageButton> mute5 = std::make_unique<juce::ImageButton> ("mute5");
    std::unique_ptr<juce::ImageButton> mute6 = std::make_unique<juce::ImageButton> ("mute6");
    std::unique_ptr<juce::ImageButton> mute7 = std::make_unique<juce::ImageButton> ("mute7");
    std::unique_ptr<juce::ImageButton> mute8 = std::make_unique<juce::ImageButton> ("mute8");
    std::unique_ptr<juce::ImageButton> muteMasterL = std::make_unique<juce::ImageButton> ("muteMasterL");
    std::unique_ptr<juce::ImageButton> muteMasterR = std::make_unique<juce::ImageButton> ("muteMasterR");
    std::unique_ptr<juce::ImageButton> link12 = std::make_unique<juce::ImageButton> ("link12");
    std::unique_ptr<juce::ImageButton> link34 = std::make_unique<juce::ImageButton> ("link34");
    std::unique_ptr<juce::ImageButton> link56 = std::make_unique<juce::ImageButton> ("link56");
    std::unique_ptr<juce::ImageButton> link78 = std::make_unique<juce::ImageButton> ("link78");
    std::unique_ptr<juce::ImageButton> linkMaster = std::make_unique<juce::ImageButton> ("linkMaster");

    std::unique_ptr<juce::Label> dbLabel1 = std::make_unique<juce::Label>();
    std::unique_ptr<juce::Label> dbLabel2 = std::make_unique<juce::Label>();
    std::unique_ptr<juce::Label> dbLabel3 = std::make_unique<juce::Label>();
    std::unique_ptr<juce::Label> dbLabel4 = std::make_unique<juce::Label>();
    std::unique_ptr<juce::Label> dbLabel5 = std::make_unique<juce::Label>();
    std::unique_ptr<juce::Label> dbLabel6 = std::make_unique<juce::Label>();
    std::unique_ptr<juce::Label> dbLabel7 = std::make_unique<juce::Label>();
    std::unique_ptr<juce::Label> dbLabel8 = std::make_unique<juce::Label>();
    std::unique_ptr<juce::Label> masterDbLabelLeft = std::make_unique<juce::Label>();
    std::unique_ptr<juce::Label> masterDbLabelRight = std::make_unique<juce::Label>();
    std::unique_ptr<juce::Label> sampleRateLabel = std::make_unique<juce::Label> ("currentSampleRate");

    // In the read-out, in place of the sample rate while no interface is there, and a line
    // below it: why none is there, or that the interface is muted (a click unmutes it).
    std::unique_ptr<juce::Label> interfaceStateLabel = std::make_unique<juce::Label> ("interfaceState");
    std::unique_ptr<juce::Label> interfaceNoteLabel = std::make_unique<juce::Label> ("interfaceNote");
    static inline const juce::String noInterfaceText { "No Pelvano connected" };
    static inline const juce::String interfaceMutedText { "Muted elsewhere: click to unmute" };

    std::unique_ptr<LevelMeter2> levelMeter1 = std::make_unique<LevelMeter2>();
    std::unique_ptr<LevelMeter2> levelMeter2 = std::make_unique<LevelMeter2>();
    std::unique_ptr<LevelMeter2> levelMeter3 = std::make_unique<LevelMeter2>();
    std::unique_ptr<LevelMeter2> levelMeter4 = std::make_unique<LevelMeter2>();
    std::unique_ptr<LevelMeter2> levelMeter5 = std::make_unique<LevelMeter2>();
    std::unique_ptr<LevelMeter2> levelMeter6 = std::make_unique<LevelMeter2>();
    std::unique_ptr<LevelMeter2> levelMeter7 = std::make_unique<LevelMeter2>();
    std::unique_ptr<LevelMeter2> levelMeter8 = std::make_unique<LevelMeter2>();

    // Rebuilds every menu at each change: the Config menu refreshes the sample-rate read-out.
    MenuRebuilder menuRebuilder { *this };

    // JUCE shows a control's tooltip only through a tooltip window in its hierarchy.
    TooltipLookAndFeel tooltipLookAndFeel { *this };
    HoverTooltips tooltips { *this, tooltipLookAndFeel };

    // Views only: every element is owned by its member above.
    juce::Array<juce::Label*> dbLabels;
    juce::Array<SliderStereoGroup*> sliderGroups;
    juce::Array<juce::ImageButton*> muteButtons;
    juce::Array<juce::ImageButton*> linkButtons;
    juce::Array<LevelMeter2*> levelMeters;
    std::unique_ptr<MeterWakeUp> meterWakeUp;

    // After the controls, so that it lets go of them before they go.
    std::unique_ptr<PanelKeyboard> keyboard;
    std::unique_ptr<FocusRing> focusRing;

private:
    void actionListenerCallback (const juce::String& message) override;

    //==============================================================================
    void configureControls();
    void configSlider (SliderStereoGroup* group, int x, int y, int width, int height, bool flag);
    void configureGroup (SliderStereoGroup& group, juce::Rectangle<int> base);
    void confiLabel (juce::Label* label, bool isChannelLabel);
    void configLevelMeter (LevelMeter2* meter, const juce::Image& litStrip, const juce::Image& unlitStrip);
    void configureButtons();
    void describeControls();
    void setUpKeyboard();
    void configureInterfaceNotes();
    void updateInterfaceNotes();
    void giveMetersTheirStrips();
    void fitButtonImages();
    void takeBackgrounds (juce::Point<int> pixels, double density);
    ArtworkAtDensity::PanelPictures picturesOnScreen (juce::Point<int> pixels);
    void releaseDrawnArtwork();
    void fitMeterStrips();
    void placeControls (double scaleX, double scaleY);
    void attachMeters();
    void detachMeters();
    void tearDownControls();

    juce::Array<SliderStereoGroup*> getAllGroups() const;
    juce::Array<juce::ImageButton*> getButtonsInPanelOrder() const;
    juce::Array<juce::Component*> getControlsInLayoutOrder() const;
    juce::Array<juce::Label*> getChannelLabels() const;
    juce::Array<LevelMeter2*> getMetersInChannelOrder() const;

    //==============================================================================
    juce::PopupMenu createFileMenu() const;
    juce::PopupMenu createConfigMenu();
    juce::PopupMenu createHelpMenu() const;
    double determineCurrentRate();

    juce::PopupMenu createPresetsMenu();
    void handlePresetMenuItem (int menuItemID);
    void askForPresetName();
    void confirmPresetDeletion (const std::string& name);
    static void showProblemIn (const controlchannel::Reply& reply);
    void selectSampleRate (double rate);
    void alignSampleRates();
    void changeRateInTheBackground (std::function<double()> change);
    void toggleAlwaysOnTop();
    void askForFactoryDefaults();
    void toggleRestoreService();
    void showKeyMap();
    juce::DialogWindow& getAboutWindow();
    void openSoundSettings();
    static void quitApplication();

    //==============================================================================
    void handleMuteClick (juce::Button& button);
    void releaseMute (int channelIndex);
    void writeMutes();
    void writeChannelVolumes();
    void pushStoredVolumes();
    void writeStoredVolume (int channelIndex);
    void writeMovedChannels();
    void applyMasterMove();
    void moveChannelWithMaster (int channelIndex, double move);
    void forgetMasterShortfallOfMovedChannels();
    void showMasterLevels();
    void takeChannelVolume (int channelIndex, double decibels);
    void writeChannelVolume (int channelIndex, double decibels);
    bool readChannelVolume (int channelIndex, float& decibels) const;
    void writeFactoryDeviceState();
    bool isChannelMuted (int channelIndex) const;
    double getFaderValue (int channelIndex) const;
    double getChannelVolume (int channelIndex) const;

    //==============================================================================
    void registerForDeviceEvents();
    void unregisterFromDeviceEvents();
    void handleDeviceEvent (Quor_CallbackEvent event);
    void handleDeviceArrival();
    void handleDeviceRemoval();
    void handlePropertyChange();
    void readDeviceVolumes();
    void followDeviceVolumes();
    void followDeviceVolume (int channelIndex);
    void showChannelVolume (int channelIndex, double decibels);
    bool isTakenOverByThePanel (int channelIndex) const;

    //==============================================================================
    void storeControlState();
    void resetControls();
    static bool isInterfaceBound();

    // What each channel plays while it is not muted: the fader's value for a channel the user
    // moved, the interface's own for one another program set, which may lie between the faders'
    // steps or below their range. Stored and pushed back as it is.
    std::array<double, outputChannels> channelVolumes {};

    // The fader position that stands for each channel's volume: a fader elsewhere has been moved.
    std::array<double, outputChannels> faderPositionsOfVolumes {};

    // The channels the interface was last given the mute floor for.
    std::bitset<outputChannels> mutesOnInterface;

    // The fader values when the interface's volumes were last read for the follow-up, the
    // channels written since, and the reads that succeeded: the follow-up must not take back
    // what the panel has done since, nor take a value it could not read.
    std::array<double, outputChannels> fadersAtVolumeRead {};
    std::bitset<outputChannels> writtenSinceVolumeRead;
    std::bitset<outputChannels> volumesRead;

    // Another program's change may land while the panel's own writes echo: read again after.
    bool changedDuringOwnWrite = false;

    // Per channel, the part of the master's moves that its range could not take, and the value
    // the master left it at: a move back gives that part back unless the channel moved since.
    std::array<double, 8> masterShortfall {};
    std::array<double, 8> masterPlacedValues {};

    // A reset asked for while no interface was bound, carried out when one arrives.
    bool factoryResetPending = false;

    // When the interface last arrived: see handlePropertyChange.
    ArrivalRestore arrivalRestore;

    // Rate changes, which can wait for the interface; declared last, so that it ends first.
    juce::ThreadPool rateChanges { 1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
