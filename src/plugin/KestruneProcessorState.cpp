// The plug-in state (the host's opaque block) and the host programs (the presets).

#include "KestruneProcessor.h"
#include "core/BoundedXml.h"
#include "core/ExceptionBarrier.h"
#include "core/ProductInfo.h"
#include "presets/StateSanitiser.h"

#include <limits>

namespace kestrune
{
namespace
{
const juce::Identifier presetPathProperty{"preset_path"};
const juce::Identifier versionProperty{"version"};

// The block header of juce::AudioProcessor::copyXmlToBinary: magic, then the text length.
constexpr juce::uint32 stateMagic = 0x21324356;
constexpr int stateHeaderBytes = 8;

juce::uint32 readLittleEndian32(const juce::uint8* bytes)
{
    return (juce::uint32)bytes[0] | ((juce::uint32)bytes[1] << 8) | ((juce::uint32)bytes[2] << 16) |
           ((juce::uint32)bytes[3] << 24);
}

/** The XML of a state block in the copyXmlToBinary layout, or nullptr when the block is refused.
    Read like juce::AudioProcessor::getXmlFromBinary, but never past the block and only within the
    bounds of boundedxml. */
std::unique_ptr<juce::XmlElement> readStateXml(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= stateHeaderBytes)
        return nullptr;

    const auto* bytes = static_cast<const juce::uint8*>(data);
    if (readLittleEndian32(bytes) != stateMagic)
        return nullptr;

    // The length is a signed 32-bit number in this layout: zero, and a field of 0x80000000 or more
    // (negative), is no text at all.
    const auto declaredLength = readLittleEndian32(bytes + 4);
    if (declaredLength == 0 || declaredLength > (juce::uint32)std::numeric_limits<juce::int32>::max())
        return nullptr;

    // The text: the smaller of the length field and the rest of the block. A field beyond the block
    // is not refused on its own: parse() bounds the bytes that are there, and refuses a text that
    // ends before its root element does.
    const auto available = (size_t)(sizeInBytes - stateHeaderBytes);
    return boundedxml::parse(bytes + stateHeaderBytes, juce::jmin((size_t)declaredLength, available));
}
} // namespace

//==============================================================================
int KestruneProcessor::getNumPrograms()
{
    // Hosts expect at least one program; with no presets it is the current (default) record.
    return juce::jmax(1, presetManager.presets.size());
}

int KestruneProcessor::getCurrentProgram()
{
    return presetManager.currentPreset.index;
}

void KestruneProcessor::setCurrentProgram(int index)
{
    withoutEscapingExceptions("Program change failed", [&] { changeProgram(index); });
}

void KestruneProcessor::changeProgram(int index)
{
    // Hosts often send a program change right after restoring a project; it must not overwrite the
    // restored parameters. Unsigned arithmetic keeps the difference right across counter wrap-around.
    const juce::uint32 sinceRestore = millisecondCounter() - lastStateRestoreTime;
    if (sinceRestore > 999)
        presetManager.loadPreset(index);
}

const juce::String KestruneProcessor::getProgramName(int index)
{
    const auto& presets = presetManager.presets;

    if (index == 0)
        return presets.isEmpty() ? presetManager.currentPreset.name : presets.getReference(0).name;

    for (const auto& preset : presets)
        if (preset.index == index)
            return preset.name;

    toastManager.showError("Invalid preset index: " + juce::String(index));
    return {};
}

void KestruneProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    withoutEscapingExceptions("Saving the state failed", [&] { saveState(destData); });
}

void KestruneProcessor::saveState(juce::MemoryBlock& destData)
{
    const juce::ScopedLock sl(stateLock);

    if (!valueTreeState.state.isValid())
        return;

    stateSaveStarting(false, false);

    // Left on the live tree on purpose: its listeners (the editor) see the current preset's path.
    valueTreeState.state.setProperty(presetPathProperty, presetManager.currentPreset.path, nullptr);
    valueTreeState.state.setProperty(versionProperty, productVersion, nullptr);

    const auto state = valueTreeState.copyState();
    if (auto xml = state.createXml())
        copyXmlToBinary(*xml, destData);

    stateSaveFinished(false, false);
}

void KestruneProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    withoutEscapingExceptions("Restoring the state failed", [&] { restoreState(data, sizeInBytes); });
}

void KestruneProcessor::restoreState(const void* data, int sizeInBytes)
{
    const juce::ScopedLock sl(stateLock);

    // Even refused data counts as a restore for the program-change guard.
    lastStateRestoreTime = millisecondCounter();

    auto xml = readStateXml(data, sizeInBytes);
    if (xml == nullptr)
        return;

    xml->setTagName(xml->getTagName().toLowerCase());

    // Another product's state: ignored without a word.
    if (!xml->getTagName().equalsIgnoreCase(valueTreeState.state.getType().toString()))
        return;

    stateLoadStarting(false, false);

    auto tree = juce::ValueTree::fromXml(*xml);

    if (stateLoadCallback)
        stateLoadCallback(tree);

    sanitiseParameterState(tree, valueTreeState);
    valueTreeState.replaceState(tree);

    // Only the current-preset record follows the state; the parameters already came from it.
    const auto presetPath = valueTreeState.state.getProperty(presetPathProperty).toString();
    if (!presetManager.presets.isEmpty())
    {
        const auto* restored = presetManager.findPreset(presetPath);
        presetManager.currentPreset = restored != nullptr ? *restored : presetManager.presets.getReference(0);
    }

    valueTreeState.state.removeProperty(presetPathProperty, nullptr);

    stateLoadFinished(false, false);
}
} // namespace kestrune
