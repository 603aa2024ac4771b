#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace kestrune
{
/** The product's settings file ("settings.settings" in the product folder): JUCE's properties file in
    its XML form, but saved only through a checked replace. JUCE's own save ignores short writes and
    would rename a file cut short by a full disk over the good one, losing every setting.

    save() and saveIfNeeded() here hide the base class's; the base's own saving is switched off, so a
    save through a juce::PropertiesFile reference does nothing rather than something unsafe.
    Thread contract: the thread that owns it (the host's UI thread or the message thread). */
class SettingsFile : public juce::PropertiesFile
{
public:
    /** Reads the settings file at this path (the product's by default). */
    explicit SettingsFile(const juce::File& settingsFile);
    ~SettingsFile() override;

    /** Writes every value; false, with the file on disk as it was, when anything fails. Never throws. */
    bool save();
    /** Saves when a value changed since the last successful save; true when nothing needed saving. */
    bool saveIfNeeded();
    /** Re-reads the file, unless values set here are not saved yet (a save failed): those stay in
        effect rather than the older ones on disk, and false is returned. */
    bool reload();

private:
    bool writeAll();
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE(SettingsFile)
};

/** The editor's GUI scale as stored under "scale": 1.0 when the value is missing, not a finite number
    or outside minGuiScale to maxGuiScale, so a damaged file can never make the editor vanish or
    outgrow the screen. Every reader of the scale goes through this. */
float storedGuiScale(const juce::PropertySet& settings);

constexpr double minGuiScale = 0.5;
constexpr double maxGuiScale = 2.0;
} // namespace kestrune
