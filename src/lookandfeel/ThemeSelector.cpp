#include "lookandfeel/ThemeSelector.h"

namespace vexa
{
namespace
{
// Typefaces resolved through the old default look and feel must not outlive the switch.
void setDesktopDefault(juce::LookAndFeel* lookAndFeel)
{
    juce::Desktop::getInstance().setDefaultLookAndFeel(lookAndFeel);
    juce::Typeface::clearTypefaceCache();
}
} // namespace

ThemeSelector::ThemeSelector()
{
    setDesktopDefault(&classic);
    classic.addChangeListener(this);
    night.addChangeListener(this);
    classicBig.addChangeListener(this);
}

ThemeSelector::~ThemeSelector()
{
    setDesktopDefault(nullptr);
    classic.removeChangeListener(this);
    night.removeChangeListener(this);
    classicBig.removeChangeListener(this);
}

std::shared_ptr<ThemeSelector> ThemeSelector::getSharedInstance()
{
    // The record never owns the selector: the last owner's release destroys it.
    struct SharedRecord
    {
        juce::SpinLock lock;
        std::weak_ptr<ThemeSelector> selector;
    };
    static SharedRecord record;

    const juce::SpinLock::ScopedLockType scopedLock(record.lock);
    if (auto existing = record.selector.lock())
        return existing;

    auto created = std::make_shared<ThemeSelector>();
    record.selector = created;
    return created;
}

void ThemeSelector::changeListenerCallback(juce::ChangeBroadcaster*)
{
    sendChangeMessage();
}
} // namespace vexa
