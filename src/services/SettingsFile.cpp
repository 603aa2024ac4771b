#include "SettingsFile.h"

#include "core/ExceptionBarrier.h"
#include "core/FileAccess.h"
#include "core/FiniteNumber.h"

#include <cmath>

namespace kestrune
{
namespace
{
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

SettingsFile::SettingsFile(const juce::File& settingsFile)
    : juce::PropertiesFile(settingsFile, settingsOptions())
{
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

    const auto target = getFile();
    if (target == juce::File() || target.isDirectory() || !target.getParentDirectory().createDirectory())
        return false;

    // The document JUCE's properties file reads: one VALUE element per key. Every value is an
    // attribute, also one that looks like XML (JUCE's own writer parses such a value, and its parser
    // can spin for minutes on a value typed by the user, such as an author name).
    juce::XmlElement document("PROPERTIES");
    const auto& values = getAllProperties();
    for (int i = 0; i < values.size(); ++i)
    {
        auto* element = document.createNewChildElement("VALUE");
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
    return juce::PropertiesFile::reload();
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
