#include "components/TooltipPanel.h"

namespace vexa
{
TooltipPanel::TooltipPanel()
{
    addAndMakeVisible(tooltipLabel);
    startTimer(33);
}

TooltipPanel::~TooltipPanel()
{
    stopTimer();
}

void TooltipPanel::resizeContent()
{
    tooltipLabel.setBounds(8, 0, getWidth() - 16, getHeight());
}

void TooltipPanel::timerCallback()
{
    auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    // Another window's components (another editor of the process) are not ours to describe.
    if (under == nullptr || under->getTopLevelComponent() != getTopLevelComponent())
        return;

    auto* client = dynamic_cast<juce::TooltipClient*>(under);
    tooltipLabel.setText(client != nullptr ? client->getTooltip() : juce::String(),
                         juce::dontSendNotification);
}
} // namespace vexa
