#pragma once

#include "components/Label.h"
#include "components/Panel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{
/** A one-line strip, without a title, that shows the tooltip of the component under the mouse in
    place of pop-up tooltip windows. It polls every 33 ms and follows only components inside its own
    top-level window, so each of several open editors shows its own tooltips; while the mouse is
    elsewhere the last text stays.

    Thread contract: message thread only. */
class TooltipPanel : public Panel, private juce::Timer
{
public:
    TooltipPanel();
    ~TooltipPanel() override;

    void resizeContent() override;

    /** Reads the tooltip under the mouse now; the timer calls it every 33 ms. */
    void timerCallback() override;

    Label tooltipLabel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TooltipPanel)
};
} // namespace vexa
