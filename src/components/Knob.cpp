/*
 * Lays out a slider with a name label and an editable value label in one of three layouts, and
 * binds the slider to a parameter when the state holds its id. The slider's onValueChange
 * refreshes the value label through showSliderValue, which holds back while the label is being
 * edited. valueTyped goes the other way: it turns typed text into one change gesture on the
 * slider. Colours set on the knob itself are copied onto its three children in colourChanged.
 */
#include "components/Knob.h"

#include "lookandfeel/VexaLibLookAndFeel.h"
#include <cmath>
#include <cstdlib>

namespace vexa::params
{
namespace
{
constexpr const char* colourPropertyPrefix = "jcclr_"; // how juce::Component keeps colours set on it
} // namespace

// Accepts a comma as the decimal separator, so "1,5" reads as 1.5; every comma in the text is
// replaced, not only the first.
double CommaValueSlider::getValueFromText(const juce::String& text)
{
    return juce::Slider::getValueFromText(text.replace(",", "."));
}

Knob::Knob(juce::String name, juce::String parameterId, juce::AudioProcessorValueTreeState& state,
           Layout knobLayout)
    : layout(knobLayout), parameter(state.getParameter(parameterId))
{
    addAndMakeVisible(slider);
    // An unknown id leaves parameter null and no attachment: the slider then moves on its own, and
    // valueTyped records no gesture.
    if (parameter != nullptr)
        attachment = std::make_unique<SliderAttachment>(*parameter, slider, state.undoManager);

    // The rotary layout keeps this style; the row and stacked layouts replace it below.
    slider.setSliderStyle(juce::Slider::RotaryVerticalDrag);
    slider.setNumDecimalPlacesToDisplay(3);
    slider.setVelocityModeParameters(2.0, 1, 0.001, true);
    // The value is shown in valueLabel instead, which can be edited and formatted there.
    slider.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    slider.onValueChange = [this] { showSliderValue(); };

    addAndMakeVisible(nameLabel);
    nameLabel.setText(name, juce::dontSendNotification);
    addAndMakeVisible(valueLabel);
    if (VexaLibLookAndFeel::hasColour(*this, VexaLibLookAndFeel::highlightedTextColourId))
        valueLabel.setColour(juce::Label::textColourId,
                             findColour(VexaLibLookAndFeel::highlightedTextColourId));
    valueLabel.setEditable(true, false, false);
    valueLabel.onTextChange = [this] { valueTyped(); };
    valueLabel.onEditorHide = [this]
    {
        // The editor's text is taken after this call; show what arrived meanwhile once that is done.
        if (!valueChangedWhileEditing)
            return;
        // The SafePointer turns the call into nothing if the knob is deleted before it runs, and
        // the editing check skips it if a new edit has started.
        juce::MessageManager::callAsync(
            [safeThis = juce::Component::SafePointer<Knob>(this)]
            {
                if (safeThis != nullptr && !safeThis->valueLabel.isBeingEdited())
                    safeThis->showSliderValue();
            });
    };

    switch (layout)
    {
    case row:
        nameLabel.setJustificationType(juce::Justification::right);
        valueLabel.setJustificationType(juce::Justification::centred);
        slider.setSliderStyle(juce::Slider::LinearHorizontal);
        break;
    case stacked:
        nameLabel.setJustificationType(juce::Justification::left);
        valueLabel.setJustificationType(juce::Justification::right);
        slider.setSliderStyle(juce::Slider::LinearHorizontal);
        break;
    case rotary:
    default:
        nameLabel.setJustificationType(juce::Justification::centred);
        valueLabel.setJustificationType(juce::Justification::centred);
        break;
    }

    // Fills the value label with the starting value, since no value change has been sent yet.
    showSliderValue();
}

Knob::~Knob()
{
    attachment.reset();
}

void Knob::showSliderValue()
{
    // Setting the text would close an open editor and throw the user's typing away.
    if (valueLabel.isBeingEdited())
    {
        // onEditorHide reads this flag to show the skipped value once editing ends.
        valueChangedWhileEditing = true;
        return;
    }
    valueChangedWhileEditing = false;
    valueLabel.setText(slider.getTextFromValue(slider.getValue()), juce::dontSendNotification);
}

void Knob::valueTyped()
{
    const auto text = valueLabel.getText().replace(",", ".");

    // "nan" or "inf" must not reach the slider or the parameter, also not clamped to a range end by a
    // parameter's own text reading.
    const auto leadingNumber = std::strtod(text.trimStart().toRawUTF8(), nullptr);
    // The commas are already replaced above, so the base version is called directly on the cleaned
    // text; "1,5 dB" arrives here as "1.5 dB".
    const auto typed = slider.juce::Slider::getValueFromText(text);

    // An equal value skips the gesture, so retyping the shown value records no change; the label
    // is still rewritten below.
    if (std::isfinite(leadingNumber) && std::isfinite(typed) && typed != slider.getValue())
    {
        // One complete change gesture, as a drag records.
        if (parameter != nullptr)
            parameter->beginChangeGesture();
        // The value is sent synchronously so that it reaches the parameter between the begin and
        // the end of the gesture.
        slider.setValue(typed, juce::sendNotificationSync);
        if (parameter != nullptr)
            parameter->endChangeGesture();
    }
    // This also puts back the formatted value after rejected text such as "inf".
    showSliderValue();
}

void Knob::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    switch (layout)
    {
    case row:
    {
        juce::FlexBox box;
        // The name is fixed at 100 and the value at 50, and the slider takes the rest: at a width
        // of 300 it gets 150.
        box.items.add(juce::FlexItem(nameLabel).withWidth(100.0f).withMinWidth(100.0f).withMaxWidth(100.0f));
        box.items.add(juce::FlexItem(slider).withFlex(1.0f));
        box.items.add(juce::FlexItem(valueLabel).withWidth(50.0f).withMinWidth(50.0f).withMaxWidth(50.0f));
        box.performLayout(getLocalBounds());
        break;
    }
    case stacked:
    {
        const auto half = h / 2;
        // At 60 pixels or narrower only the name and the slider fit; the value label is hidden and
        // shown again once the knob is wider.
        if (w <= 60)
        {
            nameLabel.setBounds(0, 0, w, half);
            slider.setBounds(0, half, w, half);
            valueLabel.setVisible(false);
        }
        else
        {
            // At a width of 120 each label is 80 wide, with the name at 0 to 80 and the value at
            // 40 to 120, so the two overlap in the middle.
            const auto labelWidth = juce::roundToInt(w / 1.5);
            nameLabel.setBounds(0, 0, labelWidth, half);
            valueLabel.setBounds(w - labelWidth, 0, labelWidth, half);
            slider.setBounds(0, half, w, half);
            valueLabel.setVisible(true);
        }
        break;
    }
    case rotary:
    default:
    {
        // Below 40 pixels of height the labels alone do not fit: the slider gets nothing.
        const auto side = static_cast<float>(juce::jmax(0, juce::jmin(w, h - 40)));
        juce::FlexBox box;
        box.flexDirection = juce::FlexBox::Direction::column;
        box.alignItems = juce::FlexBox::AlignItems::center;
        box.justifyContent = juce::FlexBox::JustifyContent::flexStart;
        // With w 80 and h 120 the side is min(80, 80) = 80, and 80 + 10 + 15 + 15 fills the height
        // exactly; the 40 subtracted is the spacer plus the two labels.
        box.items.add(juce::FlexItem(slider).withWidth(side).withHeight(side));
        box.items.add(juce::FlexItem().withHeight(10.0f));
        box.items.add(juce::FlexItem(nameLabel).withWidth(static_cast<float>(w)).withHeight(15.0f));
        box.items.add(juce::FlexItem(valueLabel).withWidth(static_cast<float>(w)).withHeight(15.0f));
        box.performLayout(getLocalBounds());
        break;
    }
    }
}

void Knob::colourChanged()
{
    const auto& knobProperties = getProperties();
    for (int i = 0; i < knobProperties.size(); ++i)
    {
        const auto name = knobProperties.getName(i).toString();
        if (!name.startsWith(colourPropertyPrefix))
            continue;
        // The hex digits after the prefix are the colour id, so each colour set on the knob is set
        // under the same id on the slider and both labels.
        const auto colourId = name.fromFirstOccurrenceOf(colourPropertyPrefix, false, false).getHexValue32();
        const auto colour = findColour(colourId);
        slider.setColour(colourId, colour);
        nameLabel.setColour(colourId, colour);
        valueLabel.setColour(colourId, colour);
    }
}

void Knob::setTooltip(const juce::String& newTooltip)
{
    // The tooltip goes on each child, so it shows whichever of the three the mouse is over.
    slider.setTooltip(newTooltip);
    nameLabel.setTooltip(newTooltip);
    valueLabel.setTooltip(newTooltip);
}
} // namespace vexa::params
