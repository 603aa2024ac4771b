#pragma once

#include "lookandfeel/ClassicBigTheme.h"
#include "lookandfeel/ClassicTheme.h"
#include "lookandfeel/NightTheme.h"

#include <memory>

namespace vexa
{
/** The process's three themes; installs Classic as the desktop's default look and feel while it
    lives and passes on its themes' change messages.

    Thread contract: created, used and destroyed on the message thread; getSharedInstance may be
    called from any thread. */
class ThemeSelector : public juce::ChangeBroadcaster, public juce::ChangeListener
{
public:
    ThemeSelector();
    ~ThemeSelector() override;

    /** The selector every editor of the process shares; made when none is alive. */
    static std::shared_ptr<ThemeSelector> getSharedInstance();

    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

    ClassicTheme classic;
    ClassicBigTheme classicBig;
    NightTheme night;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ThemeSelector)
};
} // namespace vexa
