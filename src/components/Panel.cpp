/*
 * A titled panel. The panel listens to its own name changes to retitle its label, and caches its
 * drawing as an image. paint draws the background through the look and feel's panel method when it
 * has one, then a separator under the title. On the first paint of a collapsible panel it loads
 * the arrow images, recoloured to the text colour. resized places the title, then hands over to
 * the subclass's resizeContent.
 */
#include "components/Panel.h"

#include "lookandfeel/VexaLibLookAndFeel.h"
#include "resources/VexaBinary.h"

namespace vexa
{
Panel::Panel()
{
    addAndMakeVisible(titleLabel);
    titleLabel.setFont(juce::Font(16.0f));
    titleLabel.setJustificationType(juce::Justification::centredLeft);
    // The label ignores the mouse so that header presses reach mouseDown.
    titleLabel.setInterceptsMouseClicks(false, false);

    addComponentListener(this);
    setOpaque(true);
    // The panel is cached as an image, so a change in what paint draws needs an explicit repaint,
    // as enablementChanged does.
    setBufferedToImage(true);
}

Panel::~Panel()
{
    removeComponentListener(this);
}

void Panel::mouseDown(const juce::MouseEvent& event)
{
    // Presses below y 49 fall through. Presses above it toggle collapsed whether or not the panel
    // is collapsible.
    if (event.y > headerBottom)
        return;

    collapsed = !collapsed;
    if (onCollapseToggled)
        onCollapseToggled();
}

void Panel::enablementChanged()
{
    repaint();
}

juce::Colour Panel::colourFor(int colourId, int fallbackColourId) const
{
    // Under a look and feel without the theme's ids, use a colour it does know.
    return VexaLibLookAndFeel::colourOr(*this, colourId, findColour(fallbackColourId));
}

void Panel::paint(juce::Graphics& g)
{
    if (auto* methods = dynamic_cast<LookAndFeelMethods*>(&getLookAndFeel()))
        methods->drawPanelBackground(g, getLocalBounds(), *this);
    else
        g.fillAll(findColour(juce::ResizableWindow::backgroundColourId));

    const auto textColour = colourFor(VexaLibLookAndFeel::textColourId, juce::Label::textColourId);
    g.setColour(isEnabled() ? textColour
                            : colourFor(VexaLibLookAndFeel::disabledTextColourId, juce::Label::textColourId));

    // The separator is a 1-pixel line at y = titleHeight, spanning the width between the insets.
    if (getName().isNotEmpty() && !(collapsible && collapsed))
        g.fillRect(inset, titleHeight, getWidth() - 2 * inset, 1);

    if (!collapsible)
        return;

    // Both arrows are loaded once, with black replaced by this paint's text colour. A drawable
    // that fails to load stays null and is skipped below.
    if (downArrow == nullptr)
    {
        const auto load = [textColour](const char* data, int size)
        {
            auto drawable = juce::Drawable::createFromImageData(data, static_cast<size_t>(size));
            if (drawable != nullptr)
                drawable->replaceColour(juce::Colour(0xff000000), textColour);
            return drawable;
        };
        downArrow = load(VexaBinary::angledown_svg, VexaBinary::angledown_svgSize);
        upArrow = load(VexaBinary::angleup_svg, VexaBinary::angleup_svgSize);
    }

    if (auto* arrow = collapsed ? upArrow.get() : downArrow.get())
    {
        // A 10 by 10 box inside the right inset, centred on the title. With the label at y 10 and
        // height 30, its top is at 20.
        const juce::Rectangle<float> box(
            static_cast<float>(getWidth() - inset - 10),
            static_cast<float>(titleLabel.getY() + titleLabel.getHeight() / 2 - 5), 10.0f, 10.0f);
        arrow->drawWithin(
            g, box, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
}

void Panel::resized()
{
    titleLabel.setBounds(inset, 10, getWidth() - inset, 30);
    resizeContent();
}

void Panel::componentNameChanged(juce::Component&)
{
    titleLabel.setText(getName(), juce::dontSendNotification);
}

juce::Rectangle<int> Panel::getContentBounds() const
{
    // A named panel of 300 by 400 gives {20, 60, 260, 320}, the top being 42 + 18. An unnamed one
    // starts at y 20.
    const auto top = getName().isNotEmpty() ? titleHeight + 18 : inset;
    return {inset, top, getWidth() - 2 * inset, getHeight() - inset - top};
}
} // namespace vexa
