#include "StateSanitiser.h"

#include "core/FiniteNumber.h"

#include <cmath>

namespace kestrune
{
namespace
{
const juce::Identifier idProperty{"id"};
const juce::Identifier valueProperty{"value"};

} // namespace

int sanitiseParameterState(juce::ValueTree& state, const juce::AudioProcessorValueTreeState& parameters)
{
    int changed = 0;

    for (auto child : state)
    {
        // JUCE connects a parameter to any child whose "id" names it, whatever the child's type.
        if (!child.hasProperty(valueProperty))
            continue;

        auto* parameter = parameters.getParameter(child.getProperty(idProperty).toString());
        if (parameter == nullptr)
            continue;

        const auto& range = parameter->getNormalisableRange();
        const auto number = parseFiniteNumber(child.getProperty(valueProperty));

        if (!number.has_value())
        {
            // Keep what the parameter has rather than guess a value for it.
            child.setProperty(valueProperty, parameter->convertFrom0to1(parameter->getValue()), nullptr);
            ++changed;
        }
        else if (*number < range.start || *number > range.end)
        {
            child.setProperty(valueProperty, juce::jlimit((double)range.start, (double)range.end, *number),
                              nullptr);
            ++changed;
        }
        else if (child.getProperty(valueProperty).isString())
        {
            // The same value as a number: the value tree state would read the text again with
            // juce::String's reader.
            child.setProperty(valueProperty, *number, nullptr);
        }
    }

    return changed;
}
} // namespace kestrune
