/*
 * Checks the panel's tooltips against one table of controls and expected texts. The tests find
 * each control by its key in the table, then check that the component under its centre gives the
 * text and that the tip's rectangle at full size stays inside the panel and off the other
 * controls. Another test walks the component tree and expects an empty tooltip from each client
 * that is not in the table, so a control that gains a tip needs a row here. The last one sends
 * pointer events by hand and watches the tooltip window come and go as a child of the panel.
 */
#include "PanelTest.h"

#include <set>

namespace
{
struct Tip
{
    const char* control; // a button's component name, or the master group's fader
    const char* text;
};

// The two MasterSlider keys are matched literally in controlNamed(); every other key has to be a
// name that findButton() knows.
const Tip tips[] {
    { "link12", "LINK: channels 1 and 2 move together, keeping their offset, and mute together" },
    { "link34", "LINK: channels 3 and 4 move together, keeping their offset, and mute together" },
    { "link56", "LINK: channels 5 and 6 move together, keeping their offset, and mute together" },
    { "link78", "LINK: channels 7 and 8 move together, keeping their offset, and mute together" },
    { "linkMaster", "LINK: the master faders move together, keeping their offset, and either master mute mutes every channel" },
    { "mute1", "Mutes channel 1; with LINK on, channels 1 and 2" },
    { "mute2", "Mutes channel 2; with LINK on, channels 1 and 2" },
    { "mute3", "Mutes channel 3; with LINK on, channels 3 and 4" },
    { "mute4", "Mutes channel 4; with LINK on, channels 3 and 4" },
    { "mute5", "Mutes channel 5; with LINK on, channels 5 and 6" },
    { "mute6", "Mutes channel 6; with LINK on, channels 5 and 6" },
    { "mute7", "Mutes channel 7; with LINK on, channels 7 and 8" },
    { "mute8", "Mutes channel 8; with LINK on, channels 7 and 8" },
    { "muteMasterL", "Mutes the left channels 1, 3, 5 and 7; with LINK on, all eight" },
    { "muteMasterR", "Mutes the right channels 2, 4, 6 and 8; with LINK on, all eight" },
    { "MasterSlider.Left", "Master: moves the left faders (channels 1, 3, 5 and 7) by as much as it moves; with LINK on, it moves both sides" },
    { "MasterSlider.Right", "Master: moves the right faders (channels 2, 4, 6 and 8) by as much as it moves; with LINK on, it moves both sides" },
};

/** A panel with the interface plugged in, its controls shown, as a window shows it. */
class PanelTooltips : public PanelTest
{
protected:
    void SetUp() override
    {
        startPanel();
        // JUCE finds nothing at a point of an invisible component, so the lookup by position needs
        // the panel itself to be visible.
        panel->setVisible (true);
    }

    juce::Component& controlNamed (const juce::String& name) const
    {
        if (name == "MasterSlider.Left")
            return panel->masterSlider->leftSlider;

        if (name == "MasterSlider.Right")
            return panel->masterSlider->rightSlider;

        return findButton (name);
    }

    // Goes depth first and visits each child before that child's own children; parent itself is
    // not visited. The loop runs over the live list of children, so visit must not add or remove
    // components.
    void forEachDescendant (juce::Component& parent, const std::function<void (juce::Component&)>& visit) const
    {
        for (auto* child : parent.getChildren())
        {
            visit (*child);
            forEachDescendant (*child, visit);
        }
    }
};

TEST_F (PanelTooltips, EachLinkMuteAndMasterFaderExplainsItselfWhereThePointerRestsOnIt)
{
    for (const auto& tip : tips)
    {
        auto& control = controlNamed (tip.control);
        // isVisible() tells only about the control's own flag. That its parents show it too is
        // proved by the lookup by position below.
        ASSERT_TRUE (control.isVisible()) << tip.control;

        // The tooltip window asks the component under the pointer, so that one must be the control.
        const auto centre = panel->getLocalPoint (&control, control.getLocalBounds().getCentre());
        // getComponentAt() takes a point in the panel's coordinates and returns the deepest
        // component there, so anything lying over the centre of the control would be found in its
        // place.
        auto* underPointer = panel->getComponentAt (centre);
        EXPECT_EQ (underPointer, &control) << tip.control;

        auto* client = dynamic_cast<juce::TooltipClient*> (underPointer);
        // An assertion, because the next check dereferences the pointer. It is null when nothing
        // was found as well as when the component found cannot hold a tooltip.
        ASSERT_NE (client, nullptr) << tip.control;
        EXPECT_EQ (client->getTooltip(), juce::String (tip.text)) << tip.control;
    }
}

class TipPlacement : public PanelTooltips
{
protected:
    /** Everything the panel shows that a user reads or works: faders, buttons, read-outs, meters. */
    std::vector<juce::Component*> controls() const
    {
        // The overlap test knows only what is listed here, so a new control on the panel has to be
        // added to be kept clear of tips.
        std::vector<juce::Component*> all { panel->sampleRateLabel.get(), panel->masterDbLabelLeft.get(), panel->masterDbLabelRight.get() };

        for (auto* group : { panel->ch12.get(), panel->ch34.get(), panel->ch56.get(), panel->ch78.get(), panel->masterSlider.get() })
            all.insert (all.end(), { &group->leftSlider, &group->rightSlider });

        for (auto* list : { &panel->muteButtons, &panel->linkButtons })
            all.insert (all.end(), list->begin(), list->end());

        all.insert (all.end(), panel->dbLabels.begin(), panel->dbLabels.end());
        all.insert (all.end(), panel->levelMeters.begin(), panel->levelMeters.end());
        return all;
    }
};

// At full size: in a smaller window the band under the buttons is narrower than a line of tip.
TEST_F (TipPlacement, AtFullSizeEachTipOpensClearOfItsControlAndOfEveryOtherControl)
{
    for (const auto& tip : tips)
    {
        auto& control = controlNamed (tip.control);
        // The tip is placed as for a pointer resting at the control's centre, the same point the
        // test above looks up.
        const auto pointer = panel->getLocalPoint (&control, control.getLocalBounds().getCentre());
        // The rectangle is asked from the look and feel directly, so no window has to open and no
        // delay has to pass.
        const auto bounds = panel->tooltipLookAndFeel.getTooltipBounds (tip.text, pointer, panel->getLocalBounds());

        // Edges that coincide count as inside here and as clear in the loop below, since JUCE's
        // intersects() needs a shared area.
        EXPECT_TRUE (panel->getLocalBounds().contains (bounds)) << tip.control;

        // A control's bounds are relative to its parent, so they are converted to the panel's
        // coordinates before the comparison. The control being explained is not skipped: its own
        // tip may not cover it either.
        for (auto* other : controls())
            EXPECT_FALSE (bounds.intersects (panel->getLocalArea (other->getParentComponent(), other->getBounds())))
                << tip.control << "'s tip at " << bounds.toString() << " covers " << other->getName() << " at "
                << panel->getLocalArea (other->getParentComponent(), other->getBounds()).toString();
    }
}

TEST_F (PanelTooltips, NothingElseThePanelShowsHasATooltip)
{
    // Controls are remembered by address, so a component that merely shares a name with a
    // described one is still checked.
    std::set<juce::Component*> described;

    for (const auto& tip : tips)
        described.insert (&controlNamed (tip.control));

    // Counts the clients that were really checked, as the test would otherwise pass if the walk
    // found none.
    int clients = 0;

    forEachDescendant (*panel, [&] (juce::Component& component)
                       {
        auto* client = dynamic_cast<juce::TooltipClient*> (&component);

        // Returning ends only this visit. The walk still goes into the component's children, so
        // parts inside a described control are checked too.
        if (client == nullptr || described.count (&component) > 0)
            return;

        ++clients;
        EXPECT_EQ (client->getTooltip(), juce::String()) << component.getName() << " says something"; });

    EXPECT_GT (clients, 0) << "the channel faders at least can hold a tooltip";
}

/** The pointer arriving on a component of the panel, as JUCE reports it to the panel's listeners. */
juce::MouseEvent pointerOn (juce::Component& component)
{
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    // The component is given both as the one receiving the event and as the one it started on.
    // Position, modifiers and pressure keep neutral values.
    return { source, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 0, false };
}

TEST_F (PanelTooltips, TheTooltipWindowIsPartOfThePanelOnlyWhileThePointerIsOnAControlWithATip)
{
    // Searches the whole tree below parent and not just its direct children, so a second window
    // inside a group would be counted too.
    const auto findTooltipWindows = [this] (juce::Component& parent)
    {
        std::vector<juce::TooltipWindow*> windows;

        forEachDescendant (parent, [&] (juce::Component& component)
                           {
            if (auto* window = dynamic_cast<juce::TooltipWindow*> (&component))
                windows.push_back (window); });

        return windows;
    };

    EXPECT_TRUE (findTooltipWindows (*panel).empty()) << "at rest nothing polls the pointer for a tip";

    auto& link = *panel->linkButtons[0];
    // The listener is called directly and no messages are pumped afterwards, so the window has to
    // be added within this call.
    panel->tooltips.mouseEnter (pointerOn (link));
    const auto windows = findTooltipWindows (*panel);
    ASSERT_EQ (windows.size(), 1u) << "one tooltip window, or each tip would show twice";
    EXPECT_EQ (windows.front()->getParentComponent(), panel.get());
    EXPECT_FALSE (windows.front()->isVisible()) << "hidden until the tip is due";
    EXPECT_EQ (&windows.front()->getLookAndFeel(), &panel->tooltipLookAndFeel) << "tips open beside their control";

    // No mouseExit comes first: arriving on a component without a tip has to be enough to take the
    // window away.
    panel->tooltips.mouseEnter (pointerOn (*panel));
    // Searches anew, as the pointers in windows may no longer be valid once the window has gone.
    EXPECT_TRUE (findTooltipWindows (*panel).empty()) << "the background has no tip";
}
} // namespace
