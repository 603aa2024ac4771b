#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace kestrune
{
/** The product's settings file ("settings.settings" in the product folder): JUCE's properties file in
    its XML form, but saved only through a checked replace and read only through the bounded reader.
    JUCE's own save ignores short writes and would rename a file cut short by a full disk over the good
    one, losing every setting; its own read opens a FIFO or device like a file (and blocks or never
    ends) and hands any text to its XML parser, which can spin or overflow the stack on a damaged file.

    save(), saveIfNeeded(), reload() and getFile() here hide the base class's. The base is given no
    file, so it never reads or writes one itself: a save through a juce::PropertiesFile reference does
    nothing rather than something unsafe.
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
        effect rather than the older ones on disk, and false is returned. As JUCE's own reading does,
        a missing file counts as read, keys the file lacks keep their values, and a file that cannot
        be read (damaged, too large, not a regular file) changes nothing and gives false. */
    bool reload();

    /** The settings file's path. */
    const juce::File& getFile() const noexcept { return file; }

private:
    bool readAll();
    bool writeAll();
    void timerCallback() override;

    juce::File file;

    JUCE_DECLARE_NON_COPYABLE(SettingsFile)
};

/** The editor's GUI scale as stored under "scale": 1.0 when the value is missing, not a finite number
    or outside minGuiScale to maxGuiScale, so a damaged file can never make the editor vanish or
    outgrow the screen. Every reader of the scale goes through this. */
float storedGuiScale(const juce::PropertySet& settings);

constexpr double minGuiScale = 0.5;
constexpr double maxGuiScale = 2.0;
} // namespace kestrune
