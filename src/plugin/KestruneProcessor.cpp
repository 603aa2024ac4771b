/*
 * Builds the services every product shares: parameter state, preset manager, settings file, a log
 * file shared by all live processors, and an optional update check keyed by a random
 * per-installation id. Parameters go through helpers that wrap each in a FiniteParameter and can
 * register this object as a listener, recording the id so removeParameterListeners undoes exactly
 * those registrations. Audio blocks pass straight to the derived processAudioBlock, and most
 * preset hooks are empty. Derived destructors must call removeParameterListeners before their own
 * members are destroyed.
 */
#include "KestruneProcessor.h"

#include "core/ExceptionBarrier.h"
#include "core/FiniteNumber.h"
#include "FiniteParameter.h"
#include "core/ProductInfo.h"

namespace kestrune
{
namespace
{
// Settings key that holds the installation id, written by installationId() the first time it finds
// none.
const juce::Identifier installationIdKey{"installation_id"};
}

KestruneProcessor::KestruneProcessor(const BusesProperties& buses)
    : juce::AudioProcessor(buses), valueTreeState(*this, nullptr),
      presetManager(this, &valueTreeState, &toastManager, &stateLoadCallback),
      settingsFile(juce::File(settingsFilePath())), sharedLogger(acquireSharedLogger())
{
    // The update check is optional: a processor without it is better than a failing host.
    const bool made =
        withoutEscapingExceptions("Update check not started",
                                  [this]
                                  {
                                      // installationId() reads and may write settingsFile, which
                                      // the initialiser list has already constructed by this
                                      // point.
                                      updateChecker = std::make_unique<UpdateChecker>(installationId());
                                      if (!updateChecker->startThread(juce::Thread::Priority::normal))
                                          juce::Logger::writeToLog("Update check not started: no thread");
                                  });
    // A false result from the barrier drops any checker already made, so the field is either null
    // or a checker whose thread start was attempted.
    if (!made)
        updateChecker.reset();
}

KestruneProcessor::~KestruneProcessor()
{
    // The derived destructor removes them before its members go; here it is too late for a
    // notification already on its way, so say so.
    if (!listenedParameterIds.isEmpty())
    {
        juce::Logger::writeToLog("Parameter listeners outlived the derived processor");
        // The fallback when a derived destructor skipped its call; the list is then cleared, so
        // nothing is removed twice.
        removeParameterListeners();
    }
}

void KestruneProcessor::removeParameterListeners()
{
    // Each removal waits for a notification in progress on another thread to return.
    for (const auto& id : listenedParameterIds)
        valueTreeState.removeParameterListener(id, this);
    // Clearing lets the base destructor's later check find nothing, so it neither logs nor removes
    // again.
    listenedParameterIds.clear();
}

juce::String KestruneProcessor::installationId()
{
    // A random id made once per installation; nothing derived from the machine or the user.
    auto id = settingsFile.getValue(installationIdKey);
    // A missing or unreadable stored value gives the null uuid, so a new id is made and stored.
    if (juce::Uuid(id).isNull())
    {
        id = juce::Uuid().toString();
        settingsFile.setValue(installationIdKey, id);
        // Saved at once so every later processor in the same installation reads the same id.
        settingsFile.saveIfNeeded();
    }
    return id;
}

//==============================================================================
KestruneProcessor::SharedLogger::SharedLogger()
{
    juce::Logger::setCurrentLogger(&logger);
}

KestruneProcessor::SharedLogger::~SharedLogger()
{
    // Only uninstalls itself; a logger installed by someone else in the meantime is left in place.
    if (juce::Logger::getCurrentLogger() == &logger)
        juce::Logger::setCurrentLogger(nullptr);
}

std::shared_ptr<KestruneProcessor::SharedLogger> KestruneProcessor::acquireSharedLogger()
{
    static juce::SpinLock lock;
    // Holds the logger only weakly: it lives while some processor keeps the shared pointer, and
    // once the last one goes the next acquire makes a fresh logger.
    static std::weak_ptr<SharedLogger> shared;

    // Serialises concurrent constructions so two processors cannot each create their own logger.
    const juce::SpinLock::ScopedLockType sl(lock);
    if (auto existing = shared.lock())
        return existing;

    try
    {
        auto created = std::make_shared<SharedLogger>();
        shared = created;
        return created;
    }
    catch (...)
    {
        // A null result leaves sharedLogger empty and logging goes to whatever logger JUCE has.
        return nullptr; // no log file then; the processor works without it
    }
}

//==============================================================================
const juce::String KestruneProcessor::getName() const
{
    return productName;
}

bool KestruneProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();

    // Mono-to-mono and stereo-to-stereo pass; mono in with stereo out fails here, and a layout
    // with no channels fails on the next line.
    if (in.size() > 2 || out.size() > 2 || in != out)
        return false;
    return in.size() > 0;
}

void KestruneProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processAudioBlock(buffer, midi);
}

//==============================================================================
void KestruneProcessor::presetStateCreated(juce::ValueTree&, bool) {}
void KestruneProcessor::stateSaveStarting(bool, bool) {}
void KestruneProcessor::stateLoadStarting(bool, bool) {}
void KestruneProcessor::stateSaveFinished(bool, bool) {}
void KestruneProcessor::stateLoadFinished(bool, bool) {}

void KestruneProcessor::presetListChanged()
{
    updateHostDisplay();
}

void KestruneProcessor::currentPresetLoaded()
{
    // Whoever loaded it, the editor included: the host's program display follows.
    updateHostDisplay(juce::AudioProcessor::ChangeDetails().withProgramChanged(true));
}

void KestruneProcessor::presetAuthorUsed(const juce::String& author)
{
    settingsFile.setValue("preset_author_name", author);
    settingsFile.saveIfNeeded();
}
void KestruneProcessor::parameterChanged(const juce::String&, float) {}
void KestruneProcessor::handleChangeMessage(juce::ChangeBroadcaster*) {}

void KestruneProcessor::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    handleChangeMessage(source);
}

//==============================================================================
void KestruneProcessor::addParameter(juce::String id, juce::String name, juce::NormalisableRange<float> range,
                                     std::function<juce::String(float)> valueToText,
                                     std::function<float(const juce::String&)> textToValue,
                                     float defaultValue, bool listen)
{
    // Each parameter gets version 1 of its id and refuses non-finite values.
    valueTreeState.createAndAddParameter(std::make_unique<FiniteParameter>(
        juce::ParameterID{id, 1}, name, range, defaultValue, std::move(valueToText), std::move(textToValue)));

    if (listen)
    {
        valueTreeState.addParameterListener(id, this);
        listenedParameterIds.add(id);
    }
}

void KestruneProcessor::addParameterFloat(juce::String id, juce::String name, float min, float max,
                                          float defaultValue, juce::String unit, int decimals, bool listen)
{
    addParameter(
        id, name, juce::NormalisableRange<float>(min, max, 0.0f, 1.0f),
        [unit, decimals](float value) {
            // With decimals 0 and unit " dB", 12.6 shows as "13 dB"; no text parser is given, so
            // typed text falls back to the leading number.
            return (decimals == 0 ? juce::String(juce::roundToInt(value)) : juce::String(value, decimals)) +
                   unit;
        },
        {}, defaultValue, listen);
}

void KestruneProcessor::addParameterBool(juce::String id, juce::String name, juce::String offText,
                                         juce::String onText, bool defaultValue, bool listen)
{
    // A continuous 0 to 1 range read by rounding: 0.4 shows offText and 0.6 shows onText.
    addParameter(
        id, name, juce::NormalisableRange<float>(0.0f, 1.0f, 0.0f, 1.0f),
        [offText, onText](float value) { return juce::roundToInt(value) != 0 ? onText : offText; }, {},
        defaultValue ? 1.0f : 0.0f, listen);
}

// Typing "35" gives 0.35, which shows as "35%"; FiniteParameter then limits the parsed value to
// the 0 to 1 range.
void KestruneProcessor::addParameterPercent(juce::String id, juce::String name, float defaultValue,
                                            bool listen)
{
    // Text that names no finite number stays not finite, and the parameter refuses it.
    addParameter(
        id, name, juce::NormalisableRange<float>(0.0f, 1.0f, 0.0f, 1.0f),
        [](float value) { return juce::String(juce::roundToInt(value * 100.0f)) + "%"; },
        [](const juce::String& text) { return (float)(readTypedNumber(text) / 100.0); }, defaultValue,
        listen);
}
} // namespace kestrune
