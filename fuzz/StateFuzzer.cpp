// Arbitrary bytes as a host's state block: refused or applied, never unsafe; whatever is applied
// saves again and restores to the same values.

#include "FuzzSupport.h"

#include <climits>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using fuzzsupport::require;
    auto& processor = fuzzsupport::Session::get().processor();

    processor.setStateInformation(data, (int)std::min(size, (std::size_t)INT_MAX));
    fuzzsupport::requireSaneParameters(processor);

    std::vector<float> applied;
    for (auto* parameter : processor.getParameters())
        applied.push_back(parameter->getValue());

    juce::MemoryBlock saved;
    processor.getStateInformation(saved);
    require(saved.getSize() > 9, "state saved");

    processor.setStateInformation(saved.getData(), (int)saved.getSize());
    for (size_t i = 0; i < applied.size(); ++i)
        require(processor.getParameters()[(int)i]->getValue() == applied[i],
                "saved state restores the values");

    processor.toastManager.toasts.clear();
    return 0;
}
