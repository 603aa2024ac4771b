/*
 * Lays out level meters for one stereo signal and for an input/output pair. StereoLevelMeters
 * places the left and right meters in two columns split by a one-pixel gap, each with its optional
 * maximum readouts stacked above it. A readout click calls onMaxClick, which by default zeroes
 * both channels' maxima. InputOutputMeters holds an input and an output StereoLevelMeters with a
 * decibel tick scale beside the input's right meter, plus captions and channel labels, and routes
 * both panels' readout clicks to its own onMaxClick, which resets the whole processor. Both fill
 * their background with the theme's background or panel colour.
 */
#include "StereoLevelMeters.h"

#include "lookandfeel/VexaLibLookAndFeel.h"

namespace vexa::temp
{
namespace
{
// A null processor gives a null channel, so the meter is built without a source.
LevelMeter::Processor* channelOf(StereoLevelMeters::Processor* processor, bool left)
{
    if (processor == nullptr)
        return nullptr;
    return left ? &processor->left : &processor->right;
}

// As channelOf, one level up: picks the input or the output pair.
StereoLevelMeters::Processor* pairOf(InputOutputMeters::Processor* processor, bool input)
{
    if (processor == nullptr)
        return nullptr;
    return input ? &processor->input : &processor->output;
}

int fillColourId(bool useBackgroundColour)
{
    return useBackgroundColour ? VexaLibLookAndFeel::backgroundColourId : VexaLibLookAndFeel::panelColourId;
}

// The library's look and feel sets the fill colours; any other one gets its window background.
juce::Colour fillColour(juce::Component& component, int colourId)
{
    return VexaLibLookAndFeel::colourOr(
        component, colourId,
        component.getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId));
}

void fillBackground(juce::Component& component, juce::Graphics& g, int colourId)
{
    g.fillAll(fillColour(component, colourId));
}
} // namespace

// onMaxClick defaults to resetting these two channels; InputOutputMeters replaces it.
StereoLevelMeters::StereoLevelMeters(Processor* processor, Options meterOptions)
    : onMaxClick([this] { resetMaxima(); }), options(meterOptions),
      leftMeter(channelOf(processor, true), meterOptions.meterOptions),
      rightMeter(channelOf(processor, false), meterOptions.meterOptions), peakLeft(&leftMeter, 0),
      peakRight(&rightMeter, 0), rmsLeft(&leftMeter, 1), rmsRight(&rightMeter, 1)
{
    setOpaque(true);
    addAndMakeVisible(leftMeter);
    addAndMakeVisible(rightMeter);

    peakLeft.setTooltip("Max Peak Value: Click to reset");
    peakRight.setTooltip("Max Peak Value: Click to reset");
    rmsLeft.setTooltip("Max RMS Value: Click to reset");
    rmsRight.setTooltip("Max RMS Value: Click to reset");
    leftMeter.setTooltip("Meter L: The left channel's levels");
    rightMeter.setTooltip("Meter R: The right channel's levels");

    // Only the readouts shown become children; resized tells shown from hidden by whether a
    // readout has a parent.
    const auto showReadout = [this](LevelMeterPeakValue& readout)
    {
        addAndMakeVisible(readout);
        // Reads onMaxClick at click time, so a handler assigned after construction takes effect.
        readout.onClick = [this]
        {
            if (onMaxClick)
                onMaxClick();
        };
        readout.setFont(juce::Font(7.2f));
    };
    if (options.showPeakValues)
    {
        showReadout(peakLeft);
        showReadout(peakRight);
    }
    if (options.showRmsValues)
    {
        showReadout(rmsLeft);
        showReadout(rmsRight);
    }
}

void StereoLevelMeters::resetMaxima()
{
    for (auto* meter : {&leftMeter, &rightMeter})
        if (meter->source != nullptr)
            meter->source->resetMaxima();
}

void StereoLevelMeters::lookAndFeelChanged()
{
    constexpr int highlightedTextId = VexaLibLookAndFeel::highlightedTextColourId;
    // Without the theme's highlighted text colour the readouts stay as they are; with it, the peak
    // readouts take it.
    if (!VexaLibLookAndFeel::hasColour(*this, highlightedTextId))
        return; // another look and feel: the readouts keep its label colour
    const auto colour = findColour(highlightedTextId);
    peakLeft.setColour(juce::Label::textColourId, colour);
    peakRight.setColour(juce::Label::textColourId, colour);
}

// A look and feel set on an owner before the meters were added reaches them only through this.
void StereoLevelMeters::parentHierarchyChanged()
{
    lookAndFeelChanged();
}

void StereoLevelMeters::paint(juce::Graphics& g)
{
    fillBackground(*this, g, fillColourId(options.useBackgroundColour));
}

void StereoLevelMeters::paintOverChildren(juce::Graphics& g)
{
    // The gap between the meters is drawn again over them, as the exact area it is. In an editor scaled
    // by a fraction the meters' edges fall between pixels, and the renderer widens their fills to every
    // pixel an edge touches: the gap was painted over.
    const auto gap = juce::Rectangle<int>::leftTopRightBottom(leftMeter.getRight(), leftMeter.getY(),
                                                              rightMeter.getX(), leftMeter.getBottom());
    // Meters that touch or overlap leave no gap to paint.
    if (gap.isEmpty())
        return;
    g.setColour(fillColour(*this, fillColourId(options.useBackgroundColour)));
    g.fillRect(gap.toFloat());
}

void StereoLevelMeters::resized()
{
    const auto makeColumn =
        [](LevelMeter& meter, LevelMeterPeakValue& peakValue, LevelMeterPeakValue& rmsValue)
    {
        juce::FlexBox column;
        column.flexDirection = juce::FlexBox::Direction::column;
        column.alignItems = juce::FlexBox::AlignItems::stretch;
        // Readouts stack on top at 15 pixels each; the meter takes the remaining height, 8 pixels
        // below them when there are any.
        bool hasReadout = false;
        for (auto* readout : {&peakValue, &rmsValue})
        {
            if (readout->getParentComponent() == nullptr)
                continue;
            column.items.add(juce::FlexItem(*readout).withHeight(15.0f));
            hasReadout = true;
        }
        column.items.add(juce::FlexItem(meter).withFlex(1.0f).withMargin(
            juce::FlexItem::Margin(hasReadout ? 8.0f : 0.0f, 0.0f, 0.0f, 0.0f)));
        return column;
    };
    auto leftColumn = makeColumn(leftMeter, peakLeft, rmsLeft);
    auto rightColumn = makeColumn(rightMeter, peakRight, rmsRight);

    const auto height = (float)getHeight();
    juce::FlexBox row;
    // Two equal flexible columns around a fixed one-pixel spacer, the gap paintOverChildren
    // repaints: 81 pixels wide gives columns 0..40 and 41..81 with the gap at 40.
    row.items.add(juce::FlexItem().withFlex(1.0f).withHeight(height));
    row.items.add(juce::FlexItem().withWidth(1.0f).withHeight(height));
    row.items.add(juce::FlexItem().withFlex(1.0f).withHeight(height));
    row.performLayout(getLocalBounds());

    leftColumn.performLayout(row.items.getReference(0).currentBounds);
    rightColumn.performLayout(row.items.getReference(2).currentBounds);
}

//==============================================================================
InputOutputMeters::InputOutputMeters(Processor* meterProcessor, Options meterOptions)
    : onMaxClick(
          [this]
          {
              // processor is read at call time, so the lambda works even though processor is
              // initialised after it.
              if (processor != nullptr)
                  processor->resetMaxima();
          }),
      processor(meterProcessor), inputMeters(pairOf(meterProcessor, true), meterOptions.meterOptions),
      ticks({0, -3, -6, -9, -12, -18, -30, -60}, &inputMeters.rightMeter, LevelMeterTicks::marksBoth),
      outputMeters(pairOf(meterProcessor, false), meterOptions.meterOptions), options(meterOptions)
{
    addAndMakeVisible(inputMeters);
    addAndMakeVisible(ticks);
    addAndMakeVisible(outputMeters);
    setOpaque(true);

    // Both panels' readout clicks now go to this onMaxClick, replacing their per-panel reset.
    for (auto* stereo : {&inputMeters, &outputMeters})
        stereo->onMaxClick = [this]
        {
            if (onMaxClick)
                onMaxClick();
        };

    inputMeters.leftMeter.setTooltip("Meter L: The left channel's levels at the input");
    inputMeters.rightMeter.setTooltip("Meter R: The right channel's levels at the input");
    outputMeters.leftMeter.setTooltip("Meter L: The left channel's levels at the output");
    outputMeters.rightMeter.setTooltip("Meter R: The right channel's levels at the output");

    const std::pair<vexa::Label*, const char*> labels[] = {
        {&peakCaption, "Peak"}, {&rmsCaption, "RMS"}, {&inLabel, "In"},     {&outLabel, "Out"},
        {&inLeftLabel, "L"},    {&inRightLabel, "R"}, {&outLeftLabel, "L"}, {&outRightLabel, "R"},
    };
    for (const auto& [label, text] : labels)
    {
        addAndMakeVisible(*label);
        label->setText(text, juce::dontSendNotification);
        label->setJustificationType(juce::Justification::centred);
    }
}

void InputOutputMeters::enablementChanged()
{
    repaint();
}

void InputOutputMeters::paint(juce::Graphics& g)
{
    fillBackground(*this, g, fillColourId(options.useBackgroundColour));
}

void InputOutputMeters::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // A 10-pixel margin on each side, a 30-pixel label band when labels are shown, and 55 pixels
    // between the panels for the scale: 200 x 300 gives W 180 and H 250, panels 62 wide at x 10
    // and x 128, 245 high.
    const int W = juce::jmax(0, w - 20);
    const int L = options.showChannelLabels ? 30 : 0;
    const int H = juce::jmax(0, juce::jmax(0, h - 20) - L);
    const int M = (W - 55) / 2; // negative below 75 pixels: the toolkit makes such widths 0

    inputMeters.setBounds(10, 10, M, juce::jmax(0, H - 5));

    // Converted between the meter and this component directly: through screen coordinates a GUI
    // scale like 0.75 rounds twice and shifts the marks off the meter.
    const int ticksWidth =
        ticks.style == LevelMeterTicks::marksRight || ticks.style == LevelMeterTicks::marksLeft ? 50 : 45;
    auto& meter = inputMeters.rightMeter;
    const auto meterArea = getLocalArea(&meter, meter.getLocalBounds());
    // The scale starts 5 pixels right of the input's right meter and reaches 10 pixels above and
    // below it; one-sided marks get 50 pixels, others 45.
    ticks.setBounds(meterArea.getX() + meter.getWidth() + 5, meterArea.getY() - 10, ticksWidth,
                    juce::jmax(0, meterArea.getHeight() + 20));

    const int outputX = W + 10 - M;
    outputMeters.setBounds(outputX, inputMeters.getY(), inputMeters.getWidth(), inputMeters.getHeight());

    if (options.showChannelLabels)
    {
        // Q is half a panel, so each R label starts halfway across: with M 62, Q is 31, giving x
        // 41 at the input and 159 at the output; with H 250 the letters sit at y 260 and In/Out at
        // 275.
        const int Q = (W - 55) / 4;
        const int C = juce::jmax(0, M - Q);
        inLabel.setBounds(10, H + 25, M, 15);
        outLabel.setBounds(outputX, H + 25, M, 15);
        inLeftLabel.setBounds(10, H + 10, C, 15);
        inRightLabel.setBounds(Q + 10, H + 10, C, 15);
        outLeftLabel.setBounds(outputX, H + 10, C, 15);
        outRightLabel.setBounds(outputX + Q, H + 10, C, 15);
    }

    // Captions line up with the panels' 15-pixel readout rows from y 10; with no peak row, the RMS
    // caption moves up to 10.
    int y = 10;
    if (options.meterOptions.showPeakValues)
    {
        peakCaption.setBounds(ticks.getX(), 10, ticks.getWidth(), 15);
        y = 25;
    }
    if (options.meterOptions.showRmsValues)
        rmsCaption.setBounds(ticks.getX(), y, ticks.getWidth(), 15);
}
} // namespace vexa::temp
