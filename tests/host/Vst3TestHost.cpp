// Definitions for the VST3 host scaffolding declared in Vst3TestHost.h.

#include "Vst3TestHost.h"

#include <poll.h>

namespace vst3host
{
// Throws instead of returning, so a failed host step ends the test at once with "host step failed:
// " followed by the reason.
void require(bool condition, const std::string& what)
{
    if (!condition)
        throw std::runtime_error("host step failed: " + what);
}

// Reads the VST3 UTF-16 text up to its terminating zero by handing the same code units to JUCE's
// UTF-16 reader.
juce::String fromVst(const vst::TChar* text)
{
    return juce::String(
        juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(text)));
}

std::u16string toVst(const juce::String& text)
{
    std::u16string result;
    // Walks the UTF-16 form of the text up to its terminator, appending the code unit at each
    // step; the zero itself is not copied, since std::u16string keeps its own.
    for (auto p = text.toUTF16(); !p.isEmpty(); ++p)
        result.push_back((char16_t)*p.getAddress());
    return result;
}

juce::String stateXmlText(const std::vector<char>& componentState)
{
    const auto text = testsupport::stateBlockText(componentState.data(), componentState.size());
    // An empty optional means the state does not start with a complete block, and the test stops
    // here rather than parsing a partial one.
    require(text.has_value(), "a whole state block");
    return *text;
}

std::vector<char> encodeStateBlock(const std::string& text)
{
    return testsupport::stateBlock(text);
}

std::vector<char> encodeStateBlock(const juce::String& xmlText)
{
    return encodeStateBlock(xmlText.toStdString());
}

juce::String statePresetPath(const std::vector<char>& componentState)
{
    // Each call parses the state again, so a state that is not XML throws through the require
    // below.
    auto xml = juce::parseXML(stateXmlText(componentState));
    require(xml != nullptr, "state XML parses");
    // An absent attribute gives an empty string, which callers read as "no current preset".
    return xml->getStringAttribute("preset_path");
}

std::map<juce::String, double> stateParameterValues(const std::vector<char>& componentState)
{
    auto xml = juce::parseXML(stateXmlText(componentState));
    require(xml != nullptr, "state XML parses");
    std::map<juce::String, double> values;
    // A repeated id keeps the last value seen, and a PARAM without a value attribute reads as 0.0.
    for (auto* param : xml->getChildWithTagNameIterator("PARAM"))
        values[param->getStringAttribute("id")] = param->getDoubleAttribute("value");
    return values;
}

Signal noise(int numChannels, int numSamples, unsigned seed, float amplitude)
{
    // One generator across the channels, one channel after the other.
    const auto samples = testsupport::noise(numChannels * numSamples, seed, amplitude);
    // Channel ch takes the slice [ch*numSamples, (ch+1)*numSamples) of one stream: with 2 channels
    // of 4 samples, channel 1 gets samples 4 to 7, so the channels differ but the whole signal
    // depends only on the seed.
    Signal signal;
    for (int ch = 0; ch < numChannels; ++ch)
        signal.emplace_back(samples.begin() + ch * numSamples, samples.begin() + (ch + 1) * numSamples);
    return signal;
}

Signal sine(int numChannels, int numSamples, double rate, double frequency, float amplitude)
{
    // Every channel holds an identical copy of the same sine.
    return Signal((size_t)numChannels, testsupport::sine(numSamples, rate, frequency, amplitude));
}

// Stops at the first NaN or infinity; a signal with no channels or no samples counts as finite.
bool allFinite(const Signal& signal)
{
    for (const auto& channel : signal)
        for (auto x : channel)
            if (!std::isfinite(x))
                return false;
    return true;
}

float peakFrom(const Signal& signal, size_t start)
{
    // Starts at zero, so a signal with no channels has a peak of 0.
    float peak = 0.0f;
    for (const auto& channel : signal)
        peak = std::max(peak, testsupport::peakFrom(channel, start));
    return peak;
}

std::function<void(int, int, ParameterChanges&)> atStart(std::vector<std::pair<vst::ParamID, double>> values)
{
    // The values are captured by copy, and only block 0 receives them, each at sample offset 0.
    return [values](int block, int, ParameterChanges& changes)
    {
        if (block == 0)
            for (const auto& [id, value] : values)
                changes.add(id, 0, value);
    };
}

// Linear search by title; a title missing from the table throws instead of returning a default.
const ExpectedParameter& expected(const juce::String& title)
{
    for (const auto& p : expectedParameters)
        if (title == p.title)
            return p;
    throw std::runtime_error("unknown parameter " + title.toStdString());
}

double normalized(const juce::String& title, double plain)
{
    const auto& p = expected(title);
    // Maps linearly without clamping: Threshold -7.5 in [-18, 0] gives (-7.5 + 18) / 18 ≈ 0.583,
    // and a value outside the range gives a result outside [0, 1].
    return (plain - p.minimum) / (p.maximum - p.minimum);
}

void expectStateValuesInRange(const std::vector<char>& state)
{
    const auto values = stateParameterValues(state);
    for (const auto& p : expectedParameters)
    {
        // A parameter with an empty state id (the wrapper's Bypass) has no PARAM entry to check.
        if (*p.stateId == 0)
            continue;
        const auto found = values.find(p.stateId);
        // ASSERT_NE returns only from this helper, so the remaining parameters go unchecked once
        // one is missing.
        ASSERT_NE(found, values.end()) << p.stateId;
        EXPECT_TRUE(std::isfinite(found->second)) << p.stateId;
        EXPECT_GE(found->second, p.minimum) << p.stateId;
        EXPECT_LE(found->second, p.maximum) << p.stateId;
    }
}

namespace
{
// Per thread, so a call on another thread never sees the host thread's dispatch as its own.
thread_local bool dispatching = false;

/** Marks the calling thread as inside the run loop's call to one of the plug-in's handlers. */
struct DispatchScope
{
    DispatchScope() { dispatching = true; }
    ~DispatchScope() { dispatching = false; }
};
} // namespace

// Read by ComponentHandler::check to tell a run-loop call from a call made inside a host call into
// the plug-in.
bool insideRunLoopDispatch()
{
    return dispatching;
}

namespace
{
/** Takes off the list what one call takes off under the rule (the first registration naming this
    handler, or every one), then drops the reference each one held. */
template <class Handler, class List, class HandlerOf>
tresult unregister(RunLoop::Rule rule, std::mutex& mutex, List& list, Handler* handler, HandlerOf handlerOf)
{
    // Counted under the lock but released after it, because a release can destroy the handler, and
    // code run then may call back into this loop and take the same non-recursive mutex.
    size_t removed = 0;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const auto names = [&](const auto& entry) { return handlerOf(entry) == handler; };
        if (rule == RunLoop::Rule::onePerCall)
        {
            const auto first = std::find_if(list.begin(), list.end(), names);
            if (first != list.end())
            {
                list.erase(first);
                removed = 1;
            }
        }
        else
        {
            const auto kept = std::remove_if(list.begin(), list.end(), names);
            removed = (size_t)std::distance(kept, list.end());
            list.erase(kept, list.end());
        }
    }
    for (size_t i = 0; i < removed; ++i)
        handler->release();
    if (removed > 0)
        return kResultTrue;
    // When nothing matched, the two rules answer differently: kResultFalse for onePerCall,
    // kInvalidArgument for allPerCall.
    return rule == RunLoop::Rule::onePerCall ? kResultFalse : kInvalidArgument;
}
} // namespace

tresult PLUGIN_API RunLoop::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
    if (handler == nullptr || fd < 0)
        return kInvalidArgument;
    const std::lock_guard<std::mutex> lock(mutex);
    // Only the onePerCall rule refuses a descriptor that is already registered; allPerCall accepts
    // it again.
    if (rule == Rule::onePerCall &&
        std::any_of(handlers.begin(), handlers.end(), [fd](const auto& entry) { return entry.second == fd; }))
        return kInvalidArgument;
    // One reference per registration, so registering the same handler twice holds two references,
    // and each is dropped by unregister.
    handler->addRef();
    handlers.emplace_back(handler, fd);
    return kResultTrue;
}

tresult PLUGIN_API RunLoop::unregisterEventHandler(Linux::IEventHandler* handler)
{
    return unregister(rule, mutex, handlers, handler, [](const auto& entry) { return entry.first; });
}

tresult PLUGIN_API RunLoop::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
    // A zero interval is refused; longer ones are capped at 86400000 ms, and the first call is due
    // one interval after registration.
    if (handler == nullptr || milliseconds == 0)
        return kInvalidArgument;
    handler->addRef();
    const std::chrono::milliseconds interval((int64)std::min<Linux::TimerInterval>(milliseconds, 86400000));
    const std::lock_guard<std::mutex> lock(mutex);
    timers.push_back({handler, interval, std::chrono::steady_clock::now() + interval});
    return kResultTrue;
}

tresult PLUGIN_API RunLoop::unregisterTimer(Linux::ITimerHandler* handler)
{
    return unregister(rule, mutex, timers, handler, [](const Timer& timer) { return timer.handler; });
}

tresult PLUGIN_API ComponentHandler::queryInterface(const TUID requested, void** obj)
{
    // The run loop is answered only after handOutRunLoop; until then the plug-in gets kNoInterface
    // and a null pointer.
    if (FUnknownPrivate::iidEqual(requested, Linux::IRunLoop::iid))
    {
        const std::lock_guard<std::mutex> lock(mutex);
        *obj = nullptr;
        if (!runLoop)
            return kNoInterface;
        // The caller receives its own reference, which it must release.
        runLoop->addRef();
        *obj = static_cast<Linux::IRunLoop*>(runLoop.get());
        return kResultOk;
    }
    return HostObject::queryInterface(requested, obj);
}

void ComponentHandler::handOutRunLoop(ComPtr<RunLoop> loop)
{
    const std::lock_guard<std::mutex> lock(mutex);
    runLoop = std::move(loop);
}

std::vector<std::pair<Linux::IEventHandler*, Linux::FileDescriptor>> RunLoop::registeredHandlers() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    // A copy taken under the lock: the pointers it holds carry no references of their own.
    return handlers;
}

size_t RunLoop::registeredTimers() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return timers.size();
}

void RunLoop::runOnce(std::chrono::milliseconds longest)
{
    // The host's own work runs before the wait, as a UI thread handles its window events first.
    if (hostEvents)
        hostEvents();

    using Clock = std::chrono::steady_clock;
    std::vector<pollfd> fds;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // The wait is shortened to the earliest due timer, rounded up to whole milliseconds: a
        // timer due in 2.3 ms allows a 3 ms wait, and an overdue one allows 0.
        for (const auto& timer : timers)
            longest = std::min(longest, std::chrono::ceil<std::chrono::milliseconds>(
                                            std::max(timer.due - Clock::now(), Clock::duration::zero())));
        for (const auto& [handler, fd] : handlers)
            fds.push_back({fd, POLLIN, 0});
    }

    // Each call is made only while its handler or timer is still registered (an earlier call of this
    // round may have unregistered it), holding it for the call and never holding the lock: a call may
    // register or unregister.
    if (poll(fds.data(), fds.size(), (int)longest.count()) > 0)
        for (const auto& ready : fds)
        {
            // A hang-up or error counts as ready too, so the handler learns that its descriptor
            // closed.
            if ((ready.revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;
            Linux::IEventHandler* handler = nullptr;
            {
                const std::lock_guard<std::mutex> lock(mutex);
                // Looked up again by descriptor, because a handler called earlier in this round
                // may have unregistered this one.
                const auto found = std::find_if(handlers.begin(), handlers.end(),
                                                [&](const auto& entry) { return entry.second == ready.fd; });
                if (found != handlers.end())
                    (handler = found->first)->addRef();
            }
            if (handler != nullptr)
            {
                ++dispatched;
                const DispatchScope dispatch;
                handler->onFDIsSet(ready.fd);
                handler->release();
            }
        }

    // The index is checked against the list under the lock on each step, because a timer call may
    // register or unregister timers.
    for (size_t i = 0;; ++i)
    {
        Linux::ITimerHandler* handler = nullptr;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            if (i >= timers.size())
                break;
            auto& timer = timers[i];
            if (timer.due > Clock::now())
                continue;
            // Rescheduled from now rather than from the old due time, so a late round makes one
            // call instead of a burst of catch-up calls.
            timer.due = Clock::now() + timer.interval;
            (handler = timer.handler)->addRef();
        }
        ++dispatched;
        const DispatchScope dispatch;
        handler->onTimer();
        handler->release();
    }
}

bool RunLoop::pumpUntil(const std::vector<RunLoop*>& loops, const std::function<bool()>& condition,
                        int timeoutMs)
{
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(timeoutMs);
    while (!condition())
    {
        // Whole milliseconds left; once nothing is left, the condition gets one last check.
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now());
        if (left.count() <= 0)
            return condition();
        for (auto* loop : loops)
            loop->runOnce(std::min(left, milliseconds(20)) / (int)loops.size());
    }
    return true;
}

void RunLoop::pump(int milliseconds)
{
    // The condition never holds, so this runs until the time is up.
    pumpUntil([] { return false; }, milliseconds);
}

// Registered before the tests run, so that the module is unloaded once they are all done.
PluginModule* PluginModule::registered =
    static_cast<PluginModule*>(testing::AddGlobalTestEnvironment(new PluginModule()));

void expectDelayedByTheLatency(const Signal& input, const Signal& output)
{
    // Compares exact floats: sample i of each channel must equal input sample i - 61, and the
    // first 61 samples must be zero; the output needs at least the input's channels and samples.
    for (size_t ch = 0; ch < input.size(); ++ch)
        for (size_t i = 0; i < input[ch].size(); ++i)
            ASSERT_EQ(output[ch][i], i < (size_t)reportedLatency ? 0.0f : input[ch][i - reportedLatency])
                << "channel " << ch << " sample " << i;
}

/** Settings away from every default, in plain units, with the values they leave in the state. */
const std::vector<std::tuple<const char*, const char*, double>> nonDefaultSettings = {
    {"Threshold", "threshold", -7.5}, {"Shape", "shape", 0.6}, {"In Gain", "in_gain", 4.5},
    {"Out Gain", "out_gain", -2.0},   {"Link", "link", 1.0},   {"Enable", "enable_clipper", 0.0},
};

void applyNonDefaultSettings(PluginInstance& plugin)
{
    // Plain values are normalized through the expected ranges; a title the controller lacks makes
    // idOf return noParameter, and the first refused setting stops the test.
    for (const auto& [title, id, plain] : nonDefaultSettings)
        require(plugin.controller->setParamNormalized(plugin.idOf(title), normalized(title, plain)) ==
                    kResultOk,
                "setParamNormalized");
}

std::vector<char> stateOfNonDefaultSettings()
{
    // The source instance is torn down on return; its state has already been copied out.
    PluginInstance source;
    applyNonDefaultSettings(source);
    return source.componentState();
}
} // namespace vst3host
