#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{
/** One on-screen message: a rounded box in the colour of its type, with a "DISMISS" area at the right. */
class Toast : public juce::Component, public juce::ChangeBroadcaster
{
public:
    enum Type
    {
        error = 0,
        success = 1,
        notice = 2
    };

    enum ColourIds
    {
        errorColourId = 0x2000020,
        successColourId = 0x2000021,
        noticeColourId = 0x2000022,
        textColourId = 0x2000023
    };

    Toast(juce::String message, int type, bool dismissible);

    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

    juce::String message;
    int type = error;
    bool dismissible = true;
};

/** The processor's list of messages, shown as an overlay over the editor; every message is logged.

    Thread contract: message thread (or the host's UI thread before the run loop is attached) only. */
class ToastManager : public juce::Component, public juce::ChangeListener
{
public:
    ToastManager();
    ~ToastManager() override;

    void showToast(const juce::String& message, int type);
    void showError(juce::String message);

    void paint(juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

    juce::OwnedArray<Toast> toasts;

private:
    void layoutToasts();
};
} // namespace vexa
