#include "SettingsFile.h"

#include "core/BoundedXml.h"
#include "core/ExceptionBarrier.h"
#include "core/FileAccess.h"
#include "core/FiniteNumber.h"

#include <cmath>

namespace kestrune
{
namespace
{
// The element names of JUCE's properties file in its XML form.
const juce::String fileTag{"PROPERTIES"};
const juce::String valueTag{"VALUE"};

juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = 3000;
    options.ignoreCaseOfKeyNames = false;
    options.commonToAllUsers = false;
    options.processLock = nullptr;
    // The base class never writes; SettingsFile::save does.
    options.doNotSave = true;
    return options;
}
} // namespace

// The base's constructor reads its file at once, with JUCE's reader: it gets none.
SettingsFile::SettingsFile(const juce::File& settingsFile)
    : juce::PropertiesFile(juce::File(), settingsOptions()), file(settingsFile)
{
    const juce::ScopedLock sl(getLock());
    readAll();
}

SettingsFile::~SettingsFile()
{
    saveIfNeeded();
}

bool SettingsFile::save()
{
    bool written = false;
    withoutEscapingExceptions("Settings not saved", [&] { written = writeAll(); });
    return written;
}

bool SettingsFile::writeAll()
{
    const juce::ScopedLock sl(getLock());

    // With saving switched off, the base class's save only stops its autosave timer (a private base).
    juce::PropertiesFile::save();

    const auto target = file;
    if (target == juce::File() || target.isDirectory() || !target.getParentDirectory().createDirectory())
        return false;

    // The document JUCE's properties file reads: one VALUE element per key. Every value is an
    // attribute, also one that looks like XML (JUCE's own writer parses such a value, and its parser
    // can spin for minutes on a value typed by the user, such as an author name).
    juce::XmlElement document(fileTag);
    const auto& values = getAllProperties();
    for (int i = 0; i < values.size(); ++i)
    {
        auto* element = document.createNewChildElement(valueTag);
        element->setAttribute("name", values.getAllKeys()[i]);
        element->setAttribute("val", values.getAllValues()[i]);
    }

    const auto text = document.toString();
    if (!replaceFileContent(target, text.toRawUTF8(), text.getNumBytesAsUTF8()))
        return false;

    setNeedsToBeSaved(false);
    return true;
}

bool SettingsFile::saveIfNeeded()
{
    const juce::ScopedLock sl(getLock());
    return !needsToBeSaved() || save();
}

bool SettingsFile::reload()
{
    const juce::ScopedLock sl(getLock());
    if (needsToBeSaved())
        return false;
    return readAll();
}

bool SettingsFile::readAll()
{
    if (!file.exists())
        return true;

    const auto document = boundedxml::parse(file);
    if (document == nullptr || !document->hasTagName(fileTag))
        return false;

    // As JUCE's properties file reads its XML form: one VALUE element per key, the value in "val", or
    // a child element's text where JUCE's writer stored a value that looked like XML.
    for (auto* element : document->getChildWithTagNameIterator(valueTag))
    {
        const auto name = element->getStringAttribute("name");
        if (name.isEmpty())
            continue;

        const auto* child = element->getFirstChildElement();
        getAllProperties().set(
            name, child != nullptr
                      ? child->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader())
                      : element->getStringAttribute("val"));
    }
    return true;
}

void SettingsFile::timerCallback()
{
    saveIfNeeded();
}

float storedGuiScale(const juce::PropertySet& settings)
{
    // Read strictly: juce's own number reader overflows an int on an exponent of ten digits.
    const auto scale = parseFiniteNumber(settings.getValue("scale"));
    if (!scale.has_value() || *scale < minGuiScale || *scale > maxGuiScale)
        return 1.0f;
    return (float)*scale;
}
} // namespace kestrune
