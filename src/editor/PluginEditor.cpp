/*
 * Builds the plug-in's editor on the shared base, laying out the waveform graph above a row of the
 * clipper panel and the output meters, between the top bar and the tooltip strip. A change to
 * "enable" only sets an atomic flag. A 30 ms timer clears that flag and, when it was set, reruns
 * updateContent, which enables or disables the three parts and redoes the layout. createEditor
 * returns a new editor on each call.
 */
#include "editor/PluginEditor.h"

namespace
{
// The meters show peak, peak hold and RMS values with channel labels, are not inverted, and use
// the panel and background colours.
vexa::temp::InputOutputMeters::Options outputMeterOptions()
{
    vexa::temp::InputOutputMeters::Options options;
    options.meterOptions.showPeakValues = true;
    options.meterOptions.showRmsValues = true;
    options.meterOptions.useBackgroundColour = true;
    options.meterOptions.meterOptions.inverted = false;
    options.meterOptions.meterOptions.showPeak = true;
    options.meterOptions.meterOptions.showPeakHold = true;
    options.meterOptions.meterOptions.showRms = true;
    options.meterOptions.meterOptions.usePanelColour = true;
    options.useBackgroundColour = true;
    options.showChannelLabels = true;
    return options;
}
} // namespace

OutputPanel::OutputPanel(vexa::temp::InputOutputMeters::Processor& metersProcessor)
    : meters(&metersProcessor, outputMeterOptions())
{
    setName("Output");
    addAndMakeVisible(meters);
}

void OutputPanel::resizeContent()
{
    // The meters fill the panel's content area.
    meters.setBounds(getContentBounds());
}

//==============================================================================
juce::AudioProcessorEditor* BrinzelAudioProcessor::createEditor()
{
    return new BrinzelAudioProcessorEditor(*this);
}

BrinzelAudioProcessorEditor::BrinzelAudioProcessorEditor(BrinzelAudioProcessor& p)
    : kestrune::KestruneEditor(p, vexa::Theme::Classic), processor(p), waveformGraph(p.waveformProcessor),
      clipperPanel(p.valueTreeState, &p.softClipper), outputPanel(p.metersProcessor)
{
    addAndMakeVisible(clipperPanel);
    addAndMakeVisible(waveformGraph);
    waveformGraph.setTooltip(
        "Waveform Graph: The filled waveform is the input to the plugin, and the line is "
        "the output");
    addAndMakeVisible(outputPanel);

    // Only "enable" is listened to; layout updates otherwise come through the base resized, which
    // calls updateContent.
    valueTreeState.addParameterListener("enable", this);
    startTimer(updatePollMilliseconds);

    // setSize runs the base resized, and so updateContent, which gives the first layout and enable
    // state without the pending flag.
    setSize(820, 700);
}

BrinzelAudioProcessorEditor::~BrinzelAudioProcessorEditor()
{
    valueTreeState.removeParameterListener("enable", this);
    stopTimer();
}

void BrinzelAudioProcessorEditor::parameterChanged(const juce::String&, float)
{
    // Any thread, the audio thread included: no allocation, lock or message here.
    updatePending.store(true, std::memory_order_release);
}

void BrinzelAudioProcessorEditor::timerCallback()
{
    handlePendingUpdate();
}

void BrinzelAudioProcessorEditor::handlePendingUpdate()
{
    // The flag is read and cleared in one step, so a change that arrives between a check and a
    // clear still triggers a later update.
    if (updatePending.exchange(false, std::memory_order_acq_rel))
        updateContent();
}

void BrinzelAudioProcessorEditor::updateContent()
{
    const auto* enable = valueTreeState.getRawParameterValue("enable");
    // A missing parameter counts as on; the value is rounded, so 0.4 reads as off and 0.6 as on.
    const bool on = enable == nullptr || juce::roundToInt(enable->load()) != 0;

    clipperPanel.setEnabled(on);
    waveformGraph.setEnabled(on);
    outputPanel.setEnabled(on);
    repaint();

    // The output panel keeps 230 pixels and the clipper panel takes the rest of the row.
    juce::FlexBox row;
    row.items.add(juce::FlexItem(clipperPanel).withFlex(1.0f));
    row.items.add(juce::FlexItem(outputPanel).withWidth(230.0f));

    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    column.items.add(juce::FlexItem(waveformGraph).withFlex(1.0f));
    // The row prefers 360 pixels, never grows, and may shrink. Example: at 820 by 700 with a
    // 38-pixel bar and a 30-pixel strip, 632 pixels remain, giving the graph 272.
    column.items.add(juce::FlexItem(row).withHeight(360.0f).withFlex(0.0f, 1.0f));

    const auto barHeight = (float)topBar.getHeight();
    const auto stripHeight = (float)tooltipPanel.getHeight();
    column.performLayout(juce::Rectangle<float>(0.0f, barHeight, (float)getWidth(),
                                                (float)getHeight() - stripHeight - barHeight));
}
