#include "PresetManager.h"

#include "core/BoundedXml.h"

#include "StateSanitiser.h"
#include "components/Toast.h"
#include "core/FileAccess.h"
#include "core/ProductInfo.h"

#include <map>

namespace kestrune
{
namespace
{
// A folder's "_description.txt": a regular file of UTF-8 text of sane size, else none (JUCE's UTF-8
// decoding reads past the end of malformed text).
juce::var readFolderDescription(const juce::File& file)
{
    constexpr size_t maxDescriptionBytes = 64 * 1024;
    juce::MemoryBlock content;
    if (!readRegularFile(file, maxDescriptionBytes, content))
        return {};

    const auto* bytes = static_cast<const juce::uint8*>(content.getData());
    if (!boundedxml::isValidUtf8(bytes, content.getSize()))
        return {};
    return juce::String::fromUTF8(static_cast<const char*>(content.getData()), (int)content.getSize());
}

/** Whether the scan will read a preset file of these bytes. A file it refuses (texts set by program
    beyond what the dialog lets a user type, or a state carried over from a foreign file) would be
    listed nowhere after the save: it is not written, and the save reports the failure. */
bool readsBack(const void* data, size_t size)
{
    if (boundedxml::parse(data, size) != nullptr)
        return true;
    juce::Logger::writeToLog("Preset not saved: its file would be too large or complex to read back");
    return false;
}

const juce::Identifier presetsType{"presets"};
const juce::Identifier presetType{"preset"};
const juce::Identifier folderNameProperty{"folder_name"};
const juce::Identifier descriptionProperty{"description"};
const juce::Identifier nameProperty{"name"};
const juce::Identifier pathProperty{"path"};
const juce::Identifier factoryProperty{"factory"};
const juce::Identifier authorProperty{"author"};
const juce::Identifier categoriesProperty{"categories"};
const juce::Identifier presetIndexProperty{"preset_index"};

const juce::String presetExtension{".kpre"};
const juce::String initialPatchName{"Initial Patch"};
const juce::String factoryDisplayName{"Factory"};
const juce::String userDisplayName{"User"};
const juce::String folderDescriptionFileName{"_description.txt"};

juce::Identifier folderNodeType(const juce::String& folderName)
{
    return "f_" + folderName.replace(" ", "_").toLowerCase();
}

juce::File fileFromPath(const juce::String& path)
{
    return path.isEmpty() ? juce::File() : juce::File(path);
}

juce::ValueTree makeInitialPatchNode()
{
    juce::ValueTree node(presetType);
    node.setProperty(nameProperty, initialPatchName, nullptr);
    node.setProperty(authorProperty, makerName, nullptr);
    node.setProperty(factoryProperty, true, nullptr);
    node.setProperty(descriptionProperty, "A blank patch", nullptr);
    node.setProperty(categoriesProperty, "Tools", nullptr);
    return node;
}

} // namespace

PresetManager::PresetInfo PresetManager::makePresetInfo(const juce::ValueTree& node)
{
    PresetManager::PresetInfo info;
    info.name = node[nameProperty].toString();
    info.index = node[presetIndexProperty];
    info.path = node[pathProperty].toString();
    info.factory = node[factoryProperty];
    info.author = node[authorProperty].toString();
    info.description = node[descriptionProperty].toString();

    // Empty pieces between or after commas stay (as empty names); an empty text gives none.
    info.categories.addTokens(node[categoriesProperty].toString(), ",", "");
    info.categories.trim();
    info.categories.sort(true);
    return info;
}

const PresetManager::PresetInfo* PresetManager::findPreset(const juce::String& path) const
{
    for (const auto& preset : presets)
        if (preset.path == path)
            return &preset;
    return nullptr;
}

PresetManager::PresetManager(PresetHooks* presetHooks, juce::AudioProcessorValueTreeState* state,
                             vexa::ToastManager* toasts, std::function<void(juce::ValueTree)>* loadCallback)
    : hooks(presetHooks), valueTreeState(state), toastManager(toasts), stateLoadCallback(loadCallback)
{
    confirmOverwrite = &PresetManager::askToOverwrite;
    factoryPresetFolder = factoryPresetFolderPath();
    userPresetFolder = userPresetFolderPath();
    loadPresets();
    if (!presets.isEmpty())
        currentPreset = presets.getFirst();
}

//==============================================================================
void PresetManager::loadPresets()
{
    // An assignment, not a new object: listeners of the tree are redirected to the new one.
    presetTree = juce::ValueTree(presetsType);
    presetTree.appendChild(scanPresetFolder(fileFromPath(factoryPresetFolder), factoryDisplayName), nullptr);
    presetTree.appendChild(scanPresetFolder(fileFromPath(userPresetFolder), userDisplayName), nullptr);

    presets.clearQuick();
    int counter = 0;
    numberPresets(presetTree, counter);
}

void PresetManager::numberPresets(const juce::ValueTree& node, int& counter)
{
    for (auto child : node)
    {
        if (child.hasType(presetType))
        {
            child.setProperty(presetIndexProperty, counter, nullptr);
            presets.add(makePresetInfo(child));
            ++counter;
        }
        else
        {
            numberPresets(child, counter);
        }
    }
}

juce::ValueTree PresetManager::scanPresetFolder(const juce::File& folder, const juce::String& displayName)
{
    juce::ValueTree folderNode(folderNodeType(displayName));
    folderNode.setProperty(folderNameProperty, displayName, nullptr);

    if (!folder.isDirectory())
        return folderNode;

    // noCycles: a symbolic link back up the tree must not make the scan loop.
    const auto files = folder.findChildFiles(juce::File::findFiles, true, "*" + presetExtension,
                                             juce::File::FollowSymlinks::noCycles);

    if (folder.getFullPathName() == factoryPresetFolder)
        folderNode.appendChild(makeInitialPatchNode(), nullptr);

    const bool isFactory = displayName == factoryDisplayName;
    const auto productId = toProductId(productName);
    const auto folderPrefix = folder.getFullPathName().trimCharactersAtEnd("/") + "/";

    // Folder path -> its "_description.txt" text (void when it has none), each file read once.
    std::map<juce::String, juce::var> folderDescriptions;

    for (const auto& file : files)
    {
        const auto fullPath = file.getFullPathName();
        const auto relativePath = fullPath.startsWith(folderPrefix)
                                      ? fullPath.substring(folderPrefix.length())
                                      : file.getRelativePathFrom(folder);

        juce::StringArray pieces;
        pieces.addTokens(relativePath, "/", "");

        // Every piece but the last names a folder, even one whose name ends in ".kpre".
        auto current = folderNode;
        auto pieceFolder = folder;

        for (int i = 0; i < pieces.size() - 1; ++i)
        {
            const auto& piece = pieces[i];
            const auto type = folderNodeType(piece);

            auto child = current.getChildWithName(type);
            if (!child.isValid())
            {
                child = juce::ValueTree(type);
                current.appendChild(child, nullptr);
            }

            // Of two folders that share a node, the one met last names it.
            child.setProperty(folderNameProperty, piece, nullptr);

            // Joined by text: getChildFile would take a folder named "~x" for a home folder.
            const auto folderPath = pieceFolder.getFullPathName() + "/" + piece;
            pieceFolder = juce::File::createFileWithoutCheckingPath(folderPath);
            auto known = folderDescriptions.find(folderPath);
            if (known == folderDescriptions.end())
            {
                known =
                    folderDescriptions
                        .emplace(folderPath,
                                 readFolderDescription(pieceFolder.getChildFile(folderDescriptionFileName)))
                        .first;
            }
            if (!known->second.isVoid())
                child.setProperty(descriptionProperty, known->second, nullptr);

            current = child;
        }

        if (!pieces[pieces.size() - 1].endsWith(presetExtension))
            continue;

        juce::ValueTree preset(presetType);
        preset.setProperty(pathProperty, fullPath, nullptr);
        preset.setProperty(nameProperty, file.getFileNameWithoutExtension(), nullptr);
        preset.setProperty(factoryProperty, isFactory, nullptr);
        if (isFactory)
            factoryPresetsFound = true;

        // Unreadable, malformed and foreign files are left out without a word.
        auto xml = boundedxml::parse(file);
        if (xml == nullptr || xml->getTagName() != productId)
            continue;

        juce::NamedValueSet attributes;
        attributes.setFromXmlAttributes(*xml);
        preset.setProperty(authorProperty, attributes[authorProperty], nullptr);
        preset.setProperty(categoriesProperty, attributes[categoriesProperty], nullptr);
        preset.setProperty(descriptionProperty, attributes[descriptionProperty], nullptr);
        current.appendChild(preset, nullptr);
    }

    sortPresetTree(folderNode);
    return folderNode;
}

void PresetManager::sortPresetTree(juce::ValueTree& node)
{
    PresetTreeComparator comparator;
    node.sort(comparator, nullptr, false);

    for (auto child : node)
        sortPresetTree(child);
}

int PresetManager::PresetTreeComparator::compareElements(const juce::ValueTree& first,
                                                         const juce::ValueTree& second)
{
    const auto& firstName = first[nameProperty];
    const auto& secondName = second[nameProperty];

    if (firstName.toString() == initialPatchName)
        return secondName.toString() == initialPatchName ? 0 : -1;
    if (secondName.toString() == initialPatchName)
        return 1;

    const bool firstIsPreset = first.hasType(presetType);
    const bool secondIsPreset = second.hasType(presetType);
    if (firstIsPreset != secondIsPreset)
        return firstIsPreset ? -1 : 1;

    // Code point by code point, case-sensitive: "Zebra" before "apple".
    const auto& key = firstIsPreset ? nameProperty : folderNameProperty;
    const auto firstKey = first[key].toString();
    const auto secondKey = second[key].toString();

    if (firstKey < secondKey)
        return -1;
    return secondKey < firstKey ? 1 : 0;
}

//==============================================================================
juce::File PresetManager::userPresetFileFor(const juce::String& name) const
{
    if (userPresetFolder.isEmpty() || name.trim().isEmpty() || name.startsWithChar('/'))
        return {};

    // Resolve "." and ".." by text, so that no name can reach outside the user folder.
    juce::StringArray pieces;
    for (const auto& piece : juce::StringArray::fromTokens(name + presetExtension, "/", ""))
    {
        if (piece.isEmpty() || piece == ".")
            continue;

        if (piece == "..")
        {
            if (pieces.isEmpty())
                return {};
            pieces.remove(pieces.size() - 1);
            continue;
        }

        pieces.add(piece);
    }

    // The last piece always ends in ".kpre"; a blank name before it ("sub/") names no preset.
    if (pieces.isEmpty() ||
        pieces[pieces.size() - 1].dropLastCharacters(presetExtension.length()).trim().isEmpty())
        return {};

    return juce::File::createFileWithoutCheckingPath(userPresetFolder.trimCharactersAtEnd("/") + "/" +
                                                     pieces.joinIntoString("/"));
}

bool PresetManager::askToOverwrite()
{
    // Synchronous: runs a modal loop until the user answers (closing the box counts as Cancel).
    return juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::QuestionIcon, overwriteQuestionTitle,
                                              overwriteQuestionMessage, {}, {}, nullptr, nullptr);
}

void PresetManager::showError(const juce::String& message)
{
    if (toastManager != nullptr)
        toastManager->showError(message);
}

void PresetManager::savePreset(PresetSaveRequest request)
{
    if (valueTreeState == nullptr)
        return;

    const auto target = userPresetFileFor(request.name);
    if (target == juce::File())
    {
        showError("Unable to create a suitable preset file");
        return;
    }

    // Asked before the save starts, so a declined overwrite leaves the processor's hooks untouched.
    if (target.exists() && !(confirmOverwrite != nullptr && confirmOverwrite()))
        return;

    // Every started save finishes, also one that fails: the hooks come in pairs.
    struct SaveHooks
    {
        PresetHooks* hooks;
        explicit SaveHooks(PresetHooks* h) : hooks(h)
        {
            if (hooks != nullptr)
                hooks->stateSaveStarting(true, false);
        }
        ~SaveHooks()
        {
            if (hooks != nullptr)
                hooks->stateSaveFinished(true, false);
        }
    };
    bool written = false;
    {
        const SaveHooks saving(hooks);

        auto state = valueTreeState->copyState();
        if (hooks != nullptr)
            hooks->presetStateCreated(state, false);

        if (auto xml = state.createXml())
        {
            xml->removeAttribute("preset_path");
            xml->setAttribute(authorProperty, request.author);
            xml->setAttribute(descriptionProperty, request.description);
            xml->setAttribute(categoriesProperty, request.categories);

            // UTF-8 without byte-order mark, CRLF line ends; the old file stays whole unless all was written.
            juce::MemoryOutputStream bytes;
            written = bytes.writeText(xml->toString(), false, false, "\r\n") &&
                      readsBack(bytes.getData(), bytes.getDataSize()) &&
                      replaceFileContent(target, bytes.getData(), bytes.getDataSize());
        }
    }

    if (!written)
    {
        showError("Couldn't save preset!");
        return;
    }

    if (hooks != nullptr)
        hooks->presetListChanged();

    loadPresets();

    if (const auto* saved = findPreset(target.getFullPathName()))
        currentPreset = *saved;

    if (hooks != nullptr)
        hooks->presetListChanged();

    if (toastManager != nullptr)
        toastManager->showToast("Preset saved", vexa::Toast::success);

    listeners.call([this](Listener& listener) { listener.presetSaved(currentPreset); });

    if (hooks != nullptr)
    {
        hooks->presetAuthorUsed(request.author);
    }
}

bool PresetManager::loadPreset(int index)
{
    if (index < 0 || index >= presets.size())
        return false;

    const PresetInfo* found = nullptr;
    for (const auto& preset : presets)
        if (preset.index == index)
            found = &preset;

    if (found == nullptr)
        return false;

    // A copy: listeners and hooks may rescan, which replaces the list.
    const PresetInfo chosen = *found;

    // The built-in "Initial Patch" has no file; it is the state captured at construction.
    const bool isInitialPatch = chosen.path.isEmpty();

    // Parse and check everything first: nothing changes unless a state is applied.
    std::unique_ptr<juce::XmlElement> xml;
    if (isInitialPatch)
    {
        if (initialState != nullptr)
            xml = std::make_unique<juce::XmlElement>(*initialState);
    }
    else
    {
        xml = boundedxml::parse(juce::File(chosen.path));
    }

    if (xml == nullptr)
    {
        showError("Unable to load preset");
        return false;
    }

    xml->setTagName(xml->getTagName().toLowerCase());
    auto tree = juce::ValueTree::fromXml(*xml);

    if (tree.getType().toString() != toProductId(productName))
    {
        showError("Invalid preset");
        return false;
    }

    currentPreset = chosen;

    if (hooks != nullptr)
        hooks->stateLoadStarting(true, index == 0);

    if (stateLoadCallback != nullptr && *stateLoadCallback)
        (*stateLoadCallback)(tree);

    if (valueTreeState != nullptr)
    {
        // After the callback, so that nothing it put in can carry a NaN into the parameters.
        sanitiseParameterState(tree, *valueTreeState);
        valueTreeState->replaceState(tree);
    }

    listeners.call([this](Listener& listener) { listener.presetLoaded(currentPreset); });

    if (hooks != nullptr)
    {
        hooks->currentPresetLoaded();
        hooks->stateLoadFinished(true, index == 0);
    }

    return true;
}
} // namespace kestrune
