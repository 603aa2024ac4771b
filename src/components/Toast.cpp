/*
 * Shows messages as stacked toasts over a dimmed overlay. A Toast paints a rounded box coloured by
 * its type, with its text and, when dismissible, a DISMISS area on the right; a click there sends
 * a change message. ToastManager logs and keeps each toast and listens for that message to remove
 * it. It then restacks the rest and shows itself only while any toast remains.
 */
#include "Toast.h"

#include "lookandfeel/VexaLibLookAndFeel.h"

namespace vexa
{
namespace
{
// Any type besides success and notice, unknown ones included, gets the error colour.
int boxColourIdFor(int type)
{
    switch (type)
    {
    case Toast::success:
        return Toast::successColourId;
    case Toast::notice:
        return Toast::noticeColourId;
    default:
        return Toast::errorColourId;
    }
}

} // namespace

Toast::Toast(juce::String text, int toastType, bool canDismiss)
    : message(std::move(text)), type(toastType), dismissible(canDismiss)
{
}

void Toast::paint(juce::Graphics& g)
{
    const int width = getWidth();
    const int height = getHeight();

    g.setColour(findColour(boxColourIdFor(type)));
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 5.0f);

    g.setColour(findColour(textColourId));
    g.setFont(VexaLibLookAndFeel::themeFontFor(*this, 10.0f));
    g.drawText(message, 5, 5, juce::jmax(0, width - 10), juce::jmax(0, height - 10),
               juce::Justification::topLeft, true);

    if (dismissible)
        g.drawText("DISMISS", width - 70, 0, 60, height, juce::Justification::centred, true);
}

void Toast::mouseDown(const juce::MouseEvent& event)
{
    // The click zone is the right 69 pixels, where DISMISS is drawn from width - 70 to width - 10.
    if (dismissible && juce::roundToInt(event.position.x) >= getWidth() - 69)
        sendChangeMessage();
}

//==============================================================================
ToastManager::ToastManager()
{
    setWantsKeyboardFocus(false);
    setAlwaysOnTop(true);
}

ToastManager::~ToastManager()
{
    // Newest first, as the toasts were stacked.
    for (int i = toasts.size(); --i >= 0;)
        toasts.remove(i);
}

void ToastManager::showToast(const juce::String& message, int type)
{
    const auto text = type == Toast::error ? "ERROR: " + message : message;
    juce::Logger::writeToLog(text);

    auto* toast = toasts.add(new Toast(text, type, true));
    toast->addChangeListener(this);

    // Without a parent, the layout waits for resized.
    if (getParentComponent() != nullptr)
        layoutToasts();
}

void ToastManager::showError(juce::String message)
{
    showToast(message, Toast::error);
}

void ToastManager::layoutToasts()
{
    for (int i = 0; i < toasts.size(); ++i)
    {
        auto* toast = toasts[i];
        toast->setVisible(true);
        addAndMakeVisible(toast);
        // Stacked 60 pixels apart from y 20, each 50 high: the third toast sits at y 140.
        toast->setBounds(10, 20 + 60 * i, getWidth() - 20, 50);
    }

    setVisible(!toasts.isEmpty());
    toFront(false);
}

void ToastManager::paint(juce::Graphics& g)
{
    // Brought to the front on each paint so it stays above its siblings, over a mostly opaque
    // black overlay.
    toFront(false);
    g.fillAll(juce::Colour(0xcc000000));
}

void ToastManager::resized()
{
    if (getParentComponent() != nullptr)
        layoutToasts();
}

void ToastManager::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    for (int i = 0; i < toasts.size(); ++i)
    {
        // Removes only the toast that sent the message, then restacks the rest.
        if (toasts[i] == source)
        {
            toasts.remove(i);
            break;
        }
    }

    if (getParentComponent() != nullptr)
        layoutToasts();
}
} // namespace vexa
