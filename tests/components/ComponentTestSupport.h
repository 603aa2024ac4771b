#pragma once

#include "lookandfeel/ClassicTheme.h"
#include "lookandfeel/NightTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>

namespace comptest
{
/** The look and feels every component is checked with: the two themes and JUCE's own. */
struct LookAndFeelCase
{
    std::string name;
    std::function<std::unique_ptr<juce::LookAndFeel>()> make;
    bool isLibrary;
};

inline std::vector<LookAndFeelCase> lookAndFeelCases()
{
    return {{"Classic", [] { return std::make_unique<vexa::ClassicTheme>(); }, true},
            {"Night", [] { return std::make_unique<vexa::NightTheme>(); }, true},
            {"JuceV4", [] { return std::make_unique<juce::LookAndFeel_V4>(); }, false}};
}

/** The component as it draws itself, at scale 1, on an opaque black image. */
inline juce::Image snapshot(juce::Component& component, float scale = 1.0f)
{
    juce::Image image(juce::Image::ARGB, juce::roundToInt((float)component.getWidth() * scale),
                      juce::roundToInt((float)component.getHeight() * scale), true,
                      juce::SoftwareImageType());
    image.clear(image.getBounds(), juce::Colours::black);
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(scale));
    component.paintEntireComponent(g, true);
    return image;
}

/** Runs the message loop for a while, so that posted and asynchronous messages arrive. */
inline void pump(int milliseconds = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

/** A mouse event straight into a component, for behaviour that needs no real window. */
inline juce::MouseEvent mouseEventAt(juce::Component& component, juce::Point<float> position)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(source, position, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now,
                            position, now, 1, false);
}
} // namespace comptest
