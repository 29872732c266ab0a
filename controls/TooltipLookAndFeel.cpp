/*
 * Sizes, places and paints tooltips within one area component. The bounds come first: the text is
 * laid out to find the box's size, then the component tree is searched for the control under the
 * pointer, which decides the height at which the tip opens. Painting lays the same text out again
 * inside that box, so both go through layoutTip to break lines alike.
 */
#include "controls/TooltipLookAndFeel.h"

namespace
{
constexpr int gapToControl = 4;
constexpr int marginToEdge = 8;

/** JUCE's tooltip text, but with lines as wide as the area allows: one line of text fits the
    narrow bands beside the controls where JUCE's 400-pixel lines would wrap into two. */
juce::TextLayout layoutTip (const juce::String& text, juce::Colour colour, float maxWidth)
{
    juce::AttributedString string;
    string.setJustification (juce::Justification::centred);
    string.append (text, juce::Font (13.0f, juce::Font::bold), colour);

    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (string, maxWidth);
    return layout;
}
} // namespace

TooltipLookAndFeel::TooltipLookAndFeel (juce::Component& areaToUse) :
    area (areaToUse)
{
}

juce::Rectangle<int> TooltipLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> position, juce::Rectangle<int> parentArea)
{
    // Only the size is used here, so the colour is arbitrary. The padding added below leaves the
    // text room when it is laid out again at the box's width.
    const auto layout = layoutTip (tipText, juce::Colours::black, (float) (parentArea.getWidth() - 2 * marginToEdge));
    const auto width = (int) (layout.getWidth() + 14.0f);
    const auto height = (int) (layout.getHeight() + 6.0f);

    // On the pointer's side towards the middle, as JUCE places tips.
    const auto left = position.x > parentArea.getCentreX() ? position.x - (width + 12) : position.x + 24;
    // This height stands only when no described control is found.
    auto top = position.y > parentArea.getCentreY() ? position.y - (height + 6) : position.y + 6;

    // In an area 400 high, a control from 100 to 180 has its centre above the middle, so a tip 20
    // high starts at 76; a control from 300 to 330 puts it at 334.
    if (const auto control = findDescribedControl (position); ! control.isEmpty())
        top = control.getCentreY() > parentArea.getCentreY() ? control.getBottom() + gapToControl
                                                             : control.getY() - gapToControl - height;

    // Near an edge the tip is pushed back inside, even if it then covers part of its control.
    return juce::Rectangle<int> (left, top, width, height).constrainedWithin (parentArea);
}

void TooltipLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.fillAll (findColour (juce::TooltipWindow::backgroundColourId));
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRect (0, 0, width, height, 1);

    layoutTip (text, findColour (juce::TooltipWindow::textColourId), (float) width)
        .draw (g, { (float) width, (float) height });
}

juce::Rectangle<int> TooltipLookAndFeel::findDescribedControl (juce::Point<int> position) const
{
    // The search starts at the innermost component and climbs, so a child without a tooltip of its
    // own resolves to the ancestor that has one.
    for (auto* component = area.getComponentAt (position); component != nullptr && component != &area;
         component = component->getParentComponent())
    {
        // The tooltip window is itself a child of the area and can lie under the point.
        if (dynamic_cast<juce::TooltipWindow*> (component) != nullptr)
            return {};

        // A component's bounds are relative to its parent, hence the conversion from the parent's
        // coordinates.
        if (auto* client = dynamic_cast<juce::TooltipClient*> (component); client != nullptr && client->getTooltip().isNotEmpty())
            return area.getLocalArea (component->getParentComponent(), component->getBounds());
    }

    return {};
}
