/*
 * Builds the soft clipper section: four knobs on the clipper's parameters, a graph given the
 * saturator, and power and link icon buttons bound to their parameters. Each button's
 * onStateChange reruns applyEnablingRule, which sets the controls' enablement from the two toggle
 * states. resizeContent lays out a square graph on the left, the knobs in a two-by-two grid to its
 * right and the buttons in the header.
 */
#include "editor/ClipperPanel.h"

#include "core/ProductInfo.h"
#include "resources/VexaBinary.h"

namespace
{
bool isOn(juce::AudioProcessorValueTreeState& state, const juce::String& parameterId)
{
    // A missing parameter reads as off; otherwise the value is rounded, so 0.4 is off and 0.6 is
    // on.
    const auto* raw = state.getRawParameterValue(parameterId);
    return raw != nullptr && juce::roundToInt(raw->load()) != 0;
}
} // namespace

ClipperPanel::ClipperPanel(juce::AudioProcessorValueTreeState& parameterState, vexa::Saturator* saturator)
    : state(parameterState),
      preGainKnob("Pre Gain", ParameterIds::inGain, parameterState, vexa::params::Knob::rotary),
      postGainKnob("Post Gain", ParameterIds::outGain, parameterState, vexa::params::Knob::rotary),
      thresholdKnob("Threshold", ParameterIds::threshold, parameterState, vexa::params::Knob::rotary),
      softnessKnob("Softness", ParameterIds::shape, parameterState, vexa::params::Knob::rotary),
      powerButton(VexaBinary::poweroff_svg, (size_t)VexaBinary::poweroff_svgSize),
      linkButton(VexaBinary::link_svg, (size_t)VexaBinary::link_svgSize)
{
    setName("Soft Clipper");

    addAndMakeVisible(preGainKnob);
    addAndMakeVisible(postGainKnob);
    addAndMakeVisible(thresholdKnob);
    addAndMakeVisible(softnessKnob);
    addAndMakeVisible(graph);

    graph.saturator = saturator;
    graph.setTooltip("Clipper Shape: Preview the shape and current level");

    setUpSwitch(powerButton, powerAttachment, ParameterIds::enableClipper,
                "Enable: Enable the clipper section");
    setUpSwitch(linkButton, linkAttachment, ParameterIds::link,
                "Link: Boost makeup gain to compensation for the threshold");

    thresholdKnob.setTooltip("Threshold: Values above this will be clipped");
    softnessKnob.setTooltip("Shape: The shape of the clipper");
    preGainKnob.setTooltip("In Gain: Apply gain adjustment before entering the clipping stage");
    postGainKnob.setTooltip("Out Gain: Apply gain adjustment after the clipping stage");

    // The toggles were set without notification, so onStateChange has not run yet; this sets the
    // starting enablement.
    applyEnablingRule();
}

ClipperPanel::~ClipperPanel() = default;

void ClipperPanel::setUpSwitch(vexa::IconButton& button,
                               std::unique_ptr<vexa::params::ButtonAttachment>& attachment,
                               const juce::String& parameterId, const juce::String& tooltip)
{
    addAndMakeVisible(button);
    // With no such parameter the attachment stays null and the button is shown unbound, its toggle
    // off.
    if (auto* parameter = state.getParameter(parameterId))
        attachment = std::make_unique<vexa::params::ButtonAttachment>(*parameter, button, state.undoManager);
    // The starting toggle state comes from the parameter's raw value, without notifying, so no
    // callback runs during construction.
    button.setToggleState(isOn(state, parameterId), juce::dontSendNotification);
    button.setBufferedToImage(true);
    button.setTooltip(tooltip);
    button.setClickingTogglesState(true);
    // Runs on every state change of the button, toggles included, so enablement follows each
    // switch.
    button.onStateChange = [this] { applyEnablingRule(); };
}

void ClipperPanel::applyEnablingRule()
{
    // The buttons, not the parameters: on the message thread a button's attachment hears of a change
    // before the parameter state's raw value follows it (listeners run in reverse order), so a
    // preset load or state restore would find the old values there.
    const bool clipperOn = powerButton.getToggleState();
    const bool linkOn = linkButton.getToggleState();

    graph.setEnabled(clipperOn);
    preGainKnob.setEnabled(clipperOn);
    // With link on, the output gain knob is disabled as well.
    postGainKnob.setEnabled(clipperOn && !linkOn);
    thresholdKnob.setEnabled(clipperOn);
    softnessKnob.setEnabled(clipperOn);
    // The power button itself is never disabled, so the clipper can always be switched back on.
    linkButton.setEnabled(clipperOn);
}

void ClipperPanel::resizeContent()
{
    const auto content = getContentBounds().toFloat();

    juce::FlexBox row;
    // The graph is as wide as the content is high, so it is square: content 400 by 150 gives a 150
    // wide graph.
    row.items.add(juce::FlexItem(graph).withWidth(content.getHeight()));
    // An empty item takes the rest of the width after a 10 pixel gap; its laid-out bounds become
    // the knob grid's area.
    row.items.add(
        juce::FlexItem().withFlex(1.0f).withMargin(juce::FlexItem::Margin(0.0f, 0.0f, 0.0f, 10.0f)));
    row.performLayout(content);

    using Track = juce::Grid::TrackInfo;
    juce::Grid grid;
    grid.templateColumns = {Track(juce::Grid::Fr(1)), Track(juce::Grid::Fr(1))};
    grid.templateRows = {Track(juce::Grid::Fr(1)), Track(juce::Grid::Fr(1))};
    grid.rowGap = juce::Grid::Px(40);
    grid.columnGap = juce::Grid::Px(0);
    grid.justifyItems = juce::Grid::JustifyItems::center;
    grid.alignItems = juce::Grid::AlignItems::center;
    grid.alignContent = juce::Grid::AlignContent::stretch;
    grid.justifyContent = juce::Grid::JustifyContent::stretch;
    grid.autoFlow = juce::Grid::AutoFlow::row;
    // Filled row by row: threshold and softness on top, pre and post gain below.
    grid.items = {juce::GridItem(thresholdKnob), juce::GridItem(softnessKnob), juce::GridItem(preGainKnob),
                  juce::GridItem(postGainKnob)};
    grid.performLayout(row.items[1].currentBounds.toNearestInt());

    // Header buttons from the right edge: with width 500 and inset 10, power spans 465 to 490 and
    // link 435 to 460.
    powerButton.setBounds(getWidth() - inset - 25, 15, 25, 20);
    linkButton.setBounds(getWidth() - inset - 55, 15, 25, 20);
}
