/*
 * Draws an SVG icon over the look and feel's button background, recolouring the icon's black to
 * the text colour of the button's state. It keeps one recoloured copy per state so that painting
 * does not rebuild it each time. paintButton picks the state, findShadeColour resolves its colour,
 * and recolouredIcon reuses or rebuilds the cached copy; setIcon, lookAndFeelChanged and
 * colourChanged empty that cache. The mouse handlers pass only left-button events on to
 * juce::Button. The params variant binds the toggle state to a parameter through an attachment it
 * owns.
 */
#include "components/IconButton.h"

#include "lookandfeel/VexaLibLookAndFeel.h"

#include <cmath>

namespace vexa
{
namespace
{
// The library's text colours; a look and feel without them gets the toolkit's text-button colours.
constexpr int textColourId = VexaLibLookAndFeel::textColourId;
constexpr int highlightedTextColourId = VexaLibLookAndFeel::highlightedTextColourId;
constexpr int disabledTextColourId = VexaLibLookAndFeel::disabledTextColourId;
} // namespace

IconButton::IconButton(const void* svgData, size_t svgSize) : juce::Button("Icon Button")
{
    setButtonText("Icon Button");
    setIcon(svgData, svgSize);
    setWantsKeyboardFocus(false);
    setTriggeredOnMouseDown(true);
    // Sets extraPadding and an empty cache before the first paint; with triggering on mouse down
    // set above, a click fires at the press, not at the release.
    lookAndFeelChanged();
}

IconButton::~IconButton() = default;

void IconButton::setIcon(const void* svgData, size_t svgSize)
{
    // Null data or a zero size gives no icon without parsing; bytes that createFromImageData
    // cannot read also leave icon null.
    icon =
        svgData != nullptr && svgSize > 0 ? juce::Drawable::createFromImageData(svgData, svgSize) : nullptr;
    // The cached copies were made from the old icon, so they must not be drawn again.
    forgetRecolouredIcons();
    repaint();
}

void IconButton::mouseDown(const juce::MouseEvent& event)
{
    // Other buttons never reach juce::Button, so a right press neither presses nor toggles; it
    // only calls onRightClick when that is set.
    if (event.mods.isLeftButtonDown())
        juce::Button::mouseDown(event);
    else if (event.mods.isRightButtonDown() && onRightClick)
        onRightClick(event);
}

void IconButton::mouseDrag(const juce::MouseEvent& event)
{
    if (event.mods.isLeftButtonDown())
        juce::Button::mouseDrag(event);
}

void IconButton::mouseUp(const juce::MouseEvent& event)
{
    if (event.mods.isLeftButtonDown())
        juce::Button::mouseUp(event);
}

void IconButton::lookAndFeelChanged()
{
    // The component's own look and feel comes first, then the desktop default, and zero padding
    // when neither is the library's.
    if (auto* own = dynamic_cast<VexaLibLookAndFeel*>(&getLookAndFeel()))
        extraPadding = own->iconButtonExtraPadding;
    else if (auto* fallback = dynamic_cast<VexaLibLookAndFeel*>(&juce::LookAndFeel::getDefaultLookAndFeel()))
        extraPadding = fallback->iconButtonExtraPadding;
    else
        extraPadding = 0;

    // The copies are dropped here even though recolouredIcon would also rebuild any copy whose
    // colour no longer matches.
    forgetRecolouredIcons();
    juce::Button::lookAndFeelChanged();
}

void IconButton::colourChanged()
{
    forgetRecolouredIcons();
    juce::Button::colourChanged();
}

juce::Colour IconButton::findShadeColour(Shade shade) const
{
    const int id = shade == disabled ? disabledTextColourId
                                     : (shade == highlightedShade ? highlightedTextColourId : textColourId);
    if (VexaLibLookAndFeel::hasColour(*this, id))
        return findColour(id);

    // Without the library's colour, the toolkit's text-button colours stand in; a disabled icon
    // uses the off colour at half its alpha, so opaque white becomes white at alpha 0.5.
    if (shade == highlightedShade)
        return findColour(juce::TextButton::textColourOnId);
    const auto plainText = findColour(juce::TextButton::textColourOffId);
    return shade == disabled ? plainText.withMultipliedAlpha(0.5f) : plainText;
}

const juce::Drawable& IconButton::recolouredIcon(Shade shade)
{
    const auto colour = findShadeColour(shade);
    auto& slot = recoloured[(size_t)shade];
    // A slot is reused only while its colour still matches, so a colour change rebuilds just that
    // shade and adds one to recolourCount.
    if (slot.drawable != nullptr && slot.colour == colour)
        return *slot.drawable;

    // icon is non-null here because paintButton returns before calling when it is null; a black
    // pixel at alpha 128 ends up as the state colour at alpha 128.
    auto copy = icon->createCopy();
    // Every shade of black keeps its alpha and takes the state colour; opaque black takes the colour
    // with its own alpha.
    for (int alpha = 0; alpha < 255; ++alpha)
        copy->replaceColour(juce::Colour((juce::uint8)0, 0, 0, (juce::uint8)alpha),
                            colour.withAlpha((juce::uint8)alpha));
    copy->replaceColour(juce::Colour(0xff000000), colour);

    slot.colour = colour;
    slot.drawable = std::move(copy);
    ++recolourCount;
    return *slot.drawable;
}

void IconButton::forgetRecolouredIcons()
{
    for (auto& slot : recoloured)
        slot.drawable.reset();
}

void IconButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const bool on = getToggleState();
    getLookAndFeel().drawButtonBackground(
        g, *this, findColour(on ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId),
        highlighted, down);

    if (icon == nullptr || (showIconOnlyWhenOn && !on))
        return;

    // Disabled is checked first, so a disabled button that is on still draws the disabled shade.
    const auto shade = !isEnabled() ? disabled : (on ? highlightedShade : normal);
    const int p = padding + extraPadding;
    // For example, a 30 by 30 button with padding 5 and extraPadding 2 gets a 16 by 16 box at 7,7;
    // a button 14 pixels wide or less gets an empty box and no icon.
    const juce::Rectangle<float> box((float)p, (float)p, (float)juce::jmax(0, getWidth() - 2 * p),
                                     (float)juce::jmax(0, getHeight() - 2 * p));
    if (box.isEmpty())
        return;

    // onlyReduceInSize shrinks a large icon to fit the box but never enlarges a small one.
    recolouredIcon(shade).drawWithin(
        g, box, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
}

namespace params
{
IconButton::IconButton(const void* svgData, size_t svgSize, const juce::String& parameterId,
                       juce::AudioProcessorValueTreeState& state)
    : vexa::IconButton(svgData, svgSize)
{
    // Without the parameter there is nothing to follow or to set: the button stays off.
    const auto* raw = state.getRawParameterValue(parameterId);
    auto* parameter = state.getParameter(parameterId);
    if (raw == nullptr || parameter == nullptr)
        return;

    setClickingTogglesState(true);
    const float value = raw->load();
    // The state is read once before the attachment exists. Rounding turns 0.6 on and 0.4 off, and
    // a non-finite value leaves the button off.
    setToggleState(std::isfinite(value) && std::lround(value) != 0, juce::dontSendNotification);
    attachment = std::make_unique<ButtonAttachment>(*parameter, *this, state.undoManager);
}

IconButton::~IconButton()
{
    // The attachment is dropped first in the body, while the button it refers to is still whole.
    attachment.reset();
}
} // namespace params
} // namespace vexa
