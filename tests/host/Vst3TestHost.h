// Host scaffolding for the raw VST3 conformance tests: the module loaded with dlopen, host-side COM
// objects (streams, messages, parameter changes), a plug-in instance driven as a host drives it, and
// helpers for the plug-in's state block and for signals. Used by every Vst3*Tests.cpp file.
#pragma once

#include "TestHome.h"
#include "support/Decibels.h"
#include "support/Signals.h"
#include "support/StateBlocks.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
#include <pluginterfaces/vst/ivstunits.h>
#include <pluginterfaces/vst/vstspeaker.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vst3host
{
using namespace Steinberg;
namespace vst = Steinberg::Vst;
namespace arr = Steinberg::Vst::SpeakerArr;

inline const juce::String bundlePath{DROVAQUEN_BUNDLE};
inline const juce::String modulePath = bundlePath + "/Contents/x86_64-linux/Drova Quen.so";

constexpr int reportedLatency = 61;
constexpr vst::ParamID noParameter = 0xffffffff;

/** A failed host step: thrown so that a test stops at once with the reason (gtest reports it). */
void require(bool condition, const std::string& what);

//==============================================================================
// Text

juce::String fromVst(const vst::TChar* text);

std::u16string toVst(const juce::String& text);

//==============================================================================
// COM plumbing

/** Owns one reference to a COM object; adopt() takes over a reference the caller already holds. */
template <class T> class ComPtr
{
public:
    ComPtr() = default;
    ComPtr(const ComPtr& other) : ptr(other.ptr)
    {
        if (ptr != nullptr)
            ptr->addRef();
    }
    ComPtr(ComPtr&& other) noexcept : ptr(std::exchange(other.ptr, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept
    {
        std::swap(ptr, other.ptr);
        return *this;
    }
    ~ComPtr() { reset(); }

    static ComPtr adopt(T* object)
    {
        ComPtr result;
        result.ptr = object;
        return result;
    }

    void reset()
    {
        if (auto* old = std::exchange(ptr, nullptr))
            old->release();
    }

    T* get() const { return ptr; }
    T* operator->() const { return ptr; }
    explicit operator bool() const { return ptr != nullptr; }

    /** The object's interface U, or an empty pointer when it has none. */
    template <class U> ComPtr<U> query() const
    {
        void* out = nullptr;
        if (ptr != nullptr && ptr->queryInterface(U::iid, &out) == kResultOk && out != nullptr)
            return ComPtr<U>::adopt(static_cast<U*>(out));
        return {};
    }

private:
    T* ptr = nullptr;
};

/** Reference counting and interface lookup for host objects handed to the plug-in. The first listed
    interface also answers for FUnknown. Created with one reference, owned by the creator. */
template <class First, class... Others> class HostObject : public First, public Others...
{
public:
    uint32 PLUGIN_API addRef() override { return ++refCount; }

    uint32 PLUGIN_API release() override
    {
        const auto remaining = --refCount;
        if (remaining == 0)
            delete this;
        return remaining;
    }

    tresult PLUGIN_API queryInterface(const TUID requested, void** obj) override
    {
        *obj = nullptr;
        if (FUnknownPrivate::iidEqual(requested, FUnknown::iid) ||
            FUnknownPrivate::iidEqual(requested, First::iid))
            *obj = static_cast<First*>(this);
        else
            ((FUnknownPrivate::iidEqual(requested, Others::iid) ? (void)(*obj = static_cast<Others*>(this))
                                                                : (void)0),
             ...);

        if (*obj == nullptr)
            return kNoInterface;
        addRef();
        return kResultOk;
    }

    virtual ~HostObject() = default;

    /** References held, the creator's included. */
    uint32 references() const { return refCount.load(); }

private:
    std::atomic<uint32> refCount{1};
};

/** Creates a host object with its first reference adopted. */
template <class T, class... Args> ComPtr<T> makeHostObject(Args&&... args)
{
    return ComPtr<T>::adopt(new T(std::forward<Args>(args)...));
}

//==============================================================================
// Host objects

/** The attributes of a message: what JUCE's controller puts in its connection message. */
class HostAttributeList : public HostObject<vst::IAttributeList>
{
public:
    tresult PLUGIN_API setInt(AttrID id, int64 value) override { return set(id, value); }
    tresult PLUGIN_API getInt(AttrID id, int64& value) override { return get(id, value); }
    tresult PLUGIN_API setFloat(AttrID id, double value) override { return set(id, value); }
    tresult PLUGIN_API getFloat(AttrID id, double& value) override { return get(id, value); }

    tresult PLUGIN_API setString(AttrID id, const vst::TChar* string) override
    {
        return string == nullptr ? kInvalidArgument : set(id, std::u16string(string));
    }

    tresult PLUGIN_API getString(AttrID id, vst::TChar* string, uint32 sizeInBytes) override
    {
        std::u16string value;
        if (string == nullptr || sizeInBytes < sizeof(vst::TChar) || get(id, value) != kResultTrue)
            return kResultFalse;
        const auto count = std::min<size_t>(value.size(), sizeInBytes / sizeof(vst::TChar) - 1);
        std::copy_n(value.data(), count, string);
        string[count] = 0;
        return kResultTrue;
    }

    tresult PLUGIN_API setBinary(AttrID id, const void* data, uint32 sizeInBytes) override
    {
        const auto* bytes = static_cast<const char*>(data);
        return set(id, std::string(bytes, bytes + sizeInBytes));
    }

    tresult PLUGIN_API getBinary(AttrID id, const void*& data, uint32& sizeInBytes) override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        auto found = binaries.find(id != nullptr ? id : "");
        if (found == binaries.end())
            return kResultFalse;
        data = found->second.data();
        sizeInBytes = (uint32)found->second.size();
        return kResultTrue;
    }

private:
    std::map<std::string, int64>& table(const int64&) { return ints; }
    std::map<std::string, double>& table(const double&) { return floats; }
    std::map<std::string, std::u16string>& table(const std::u16string&) { return strings; }
    std::map<std::string, std::string>& table(const std::string&) { return binaries; }

    template <class Value> tresult set(AttrID id, Value value)
    {
        if (id == nullptr)
            return kInvalidArgument;
        const std::lock_guard<std::mutex> lock(mutex);
        table(value)[id] = std::move(value);
        return kResultTrue;
    }

    template <class Value> tresult get(AttrID id, Value& value)
    {
        if (id == nullptr)
            return kInvalidArgument;
        const std::lock_guard<std::mutex> lock(mutex);
        auto& values = table(value);
        auto found = values.find(id);
        if (found == values.end())
            return kResultFalse;
        value = found->second;
        return kResultTrue;
    }

    std::mutex mutex;
    std::map<std::string, int64> ints;
    std::map<std::string, double> floats;
    std::map<std::string, std::u16string> strings;
    std::map<std::string, std::string> binaries;
};

class HostMessage : public HostObject<vst::IMessage>
{
public:
    FIDString PLUGIN_API getMessageID() override { return id.c_str(); }
    void PLUGIN_API setMessageID(FIDString newId) override { id = newId != nullptr ? newId : ""; }
    vst::IAttributeList* PLUGIN_API getAttributes() override { return attributes.get(); }

private:
    std::string id;
    ComPtr<HostAttributeList> attributes = makeHostObject<HostAttributeList>();
};

/** The host context handed to the factory, the component and the controller. Besides its name it
    makes messages and attribute lists, which JUCE's controller asks for when the two sides are not
    connected directly. */
class HostApplication : public HostObject<vst::IHostApplication>
{
public:
    explicit HostApplication(const juce::String& hostName = defaultName) : name(toVst(hostName)) {}

    static constexpr const char* defaultName = "Conformance Test Host";

    tresult PLUGIN_API getName(vst::String128 result) override
    {
        std::copy(name.begin(), name.end(), result);
        result[name.size()] = 0;
        return kResultOk;
    }

    tresult PLUGIN_API createInstance(TUID cid, TUID requested, void** obj) override
    {
        *obj = nullptr;
        if (FUnknownPrivate::iidEqual(cid, vst::IMessage::iid) &&
            FUnknownPrivate::iidEqual(requested, vst::IMessage::iid))
        {
            ++messagesCreated;
            *obj = static_cast<vst::IMessage*>(new HostMessage());
        }
        else if (FUnknownPrivate::iidEqual(cid, vst::IAttributeList::iid) &&
                 FUnknownPrivate::iidEqual(requested, vst::IAttributeList::iid))
        {
            *obj = static_cast<vst::IAttributeList*>(new HostAttributeList());
        }
        return *obj != nullptr ? kResultTrue : kResultFalse;
    }

    std::atomic<int> messagesCreated{0};

private:
    const std::u16string name;
};

/** Waits (generously, without judging the time) until the condition holds, for what the plug-in does
    on a thread of its own; whether it held. */
inline bool waitUntil(const std::function<bool()>& condition)
{
    for (int i = 0; i < 1000 && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return condition();
}

/** Whether the calling thread is inside a call the host's run loop makes to one of the plug-in's
    handlers or timers (RunLoop below): on the host's thread, the plug-in's own time. */
bool insideRunLoopDispatch();

/** The host's run loop, as a Linux host hands it to a plug-in: file descriptors and timers that the
    plug-in registers are called back on the host's UI thread. pump() is that thread's loop, run by
    the test: it waits for the registered descriptors and calls the handler of each readable one, and
    each timer when it is due. Each handler and timer is held (one reference) while it is registered.
    Thread-safe: the plug-in may register from any thread.

    A handler the plug-in leaves registered is only reported (registeredHandlers()); it is never
    called or released again once its view is gone, since its object (or the module's code) may be
    gone too. */
class RunLoop : public HostObject<Linux::IRunLoop>
{
public:
    /** What one unregisterEventHandler or unregisterTimer call takes off: real hosts differ. */
    enum class Rule
    {
        /** The first registration naming the handler (kResultFalse when there is none), and a
            descriptor that is already registered is refused: the SDK's reference host. The
            strictest rule real hosts have, so the default. */
        onePerCall,
        /** Every registration naming the handler (kInvalidArgument when there is none), as Ardour
            does. */
        allPerCall,
    };

    explicit RunLoop(Rule unregistering = Rule::onePerCall) : rule(unregistering) {}

    tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override;
    tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override;
    tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler,
                                     Linux::TimerInterval milliseconds) override;
    tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override;

    /** Runs the loop until the condition holds (checked between rounds) or the time is up; returns
        the condition's last value. */
    bool pumpUntil(const std::function<bool()>& condition, int timeoutMs)
    {
        return pumpUntil({this}, condition, timeoutMs);
    }

    /** The same for the run loops of several frames that one host thread runs in turn. */
    static bool pumpUntil(const std::vector<RunLoop*>& loops, const std::function<bool()>& condition,
                          int timeoutMs);

    /** Runs the loop for this long. */
    void pump(int milliseconds);

    /** Handlers registered now, one entry per descriptor. */
    std::vector<std::pair<Linux::IEventHandler*, Linux::FileDescriptor>> registeredHandlers() const;
    size_t registeredTimers() const;

    /** Calls made to handlers and timers so far. */
    int dispatches() const { return dispatched.load(); }

    /** The host's own work at the start of each round (its windows' events); none when empty. */
    std::function<void()> hostEvents;

private:
    struct Timer
    {
        Linux::ITimerHandler* handler;
        std::chrono::milliseconds interval;
        std::chrono::steady_clock::time_point due;
    };

    /** One round: waits up to this long for a descriptor, then calls what is ready or due. */
    void runOnce(std::chrono::milliseconds longest);

    const Rule rule;
    mutable std::mutex mutex;
    std::vector<std::pair<Linux::IEventHandler*, Linux::FileDescriptor>> handlers;
    std::vector<Timer> timers;
    std::atomic<int> dispatched{0};
};

/** Records what the controller tells the host, and holds the plug-in to the rules of the strictest
    hosts: the plug-in calls the handler only on the host's thread (the one that made this handler),
    from the host's run loop (a call the run loop makes to one of the plug-in's handlers or timers),
    and not once the host has terminated the controller. A call on another thread (the plug-in's own
    message thread) can come while the host tears the instance down, which crashed Ardour; one on the
    host's thread but not from its run loop comes from inside one of the host's calls into the
    plug-in, where a host that holds a lock around its calls and takes it again here never returns.
    Each such call is recorded (faults()) rather than hanging or crashing the test. Like Ardour once
    its interface has made a plug-in window, the handler can hand out the host's run loop. Calls may
    come on any thread, so everything here is thread-safe. */
class ComponentHandler : public HostObject<vst::IComponentHandler, vst::IComponentHandler2, vst::IUnitHandler>
{
public:
    tresult PLUGIN_API queryInterface(const TUID requested, void** obj) override;

    tresult PLUGIN_API beginEdit(vst::ParamID) override
    {
        check("beginEdit");
        ++edits;
        return kResultOk;
    }
    tresult PLUGIN_API performEdit(vst::ParamID id, vst::ParamValue value) override
    {
        check("performEdit");
        ++edits;
        const std::lock_guard<std::mutex> lock(mutex);
        editedValues[id] = value;
        return kResultOk;
    }
    tresult PLUGIN_API endEdit(vst::ParamID) override
    {
        check("endEdit");
        ++edits;
        return kResultOk;
    }
    tresult PLUGIN_API restartComponent(int32 flags) override
    {
        check("restartComponent");
        restartFlags |= flags;
        ++restarts;
        if (onRestart)
            onRestart(flags);
        return kResultOk;
    }

    tresult PLUGIN_API setDirty(TBool state) override
    {
        check("setDirty");
        if (state && onDirty)
            onDirty();
        return kResultOk;
    }
    tresult PLUGIN_API requestOpenEditor(FIDString) override { return check("requestOpenEditor"); }
    tresult PLUGIN_API startGroupEdit() override { return check("startGroupEdit"); }
    tresult PLUGIN_API finishGroupEdit() override { return check("finishGroupEdit"); }

    tresult PLUGIN_API notifyUnitSelection(vst::UnitID) override { return check("notifyUnitSelection"); }
    tresult PLUGIN_API notifyProgramListChange(vst::ProgramListID, int32) override
    {
        check("notifyProgramListChange");
        ++programListChanges;
        if (onProgramListChange)
            onProgramListChange();
        return kResultOk;
    }

    /** From now on the handler answers for the host's run loop, as Ardour's does once its interface has
        made a plug-in window (and Qtractor's host context always does). */
    void handOutRunLoop(ComPtr<RunLoop> loop);

    /** The host has terminated the controller: no call may come any more. */
    void hostTerminated() { terminated = true; }

    /** The calls made against the rules above, by name and what was wrong. */
    std::vector<std::string> faults() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return recordedFaults;
    }

    /** The last value performEdit reported for a parameter, if any. */
    std::optional<vst::ParamValue> editedValue(vst::ParamID id) const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const auto found = editedValues.find(id);
        return found != editedValues.end() ? std::optional(found->second) : std::nullopt;
    }

    std::atomic<int32> restartFlags{0};
    std::atomic<int> restarts{0};
    std::atomic<int> edits{0};
    std::atomic<int> programListChanges{0};

    /** What the host does when told (on the host's thread, from its run loop): set before the plug-in
        is created or while it cannot call. */
    std::function<void(int32 flags)> onRestart;
    std::function<void()> onProgramListChange;
    std::function<void()> onDirty;

private:
    tresult check(const char* call)
    {
        std::string fault;
        if (std::this_thread::get_id() != hostThread)
            fault = " called on another thread than the host's";
        else if (!insideRunLoopDispatch())
            fault = " called on the host's thread from inside a host call into the plug-in";
        if (terminated)
            fault += " after the host terminated the controller";
        if (!fault.empty())
        {
            const std::lock_guard<std::mutex> lock(mutex);
            recordedFaults.push_back(call + fault);
        }
        return kResultOk;
    }

    const std::thread::id hostThread = std::this_thread::get_id();
    std::atomic<bool> terminated{false};
    mutable std::mutex mutex;
    std::vector<std::string> recordedFaults;
    std::map<vst::ParamID, vst::ParamValue> editedValues;
    ComPtr<RunLoop> runLoop; // set on the host's thread before the plug-in asks for it
};

/** A growable in-memory stream, the kind a host hands to getState and setState. */
class MemoryStream : public HostObject<IBStream, ISizeableStream>
{
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<char> initial) : bytes(std::move(initial)) {}

    tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        if (numBytes < 0 || (buffer == nullptr && numBytes > 0))
            return kInvalidArgument;
        const auto available = (int64)bytes.size() - position;
        const auto count = (int32)std::max<int64>(0, std::min<int64>(numBytes, available));
        if (count > 0)
            std::memcpy(buffer, bytes.data() + position, (size_t)count);
        position += count;
        if (numBytesRead != nullptr)
            *numBytesRead = count;
        return kResultTrue;
    }

    tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        if (numBytes < 0 || (buffer == nullptr && numBytes > 0))
            return kInvalidArgument;
        if ((size_t)(position + numBytes) > bytes.size())
            bytes.resize((size_t)(position + numBytes));
        if (numBytes > 0)
            std::memcpy(bytes.data() + position, buffer, (size_t)numBytes);
        position += numBytes;
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return kResultTrue;
    }

    tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result) override
    {
        int64 target = pos;
        if (mode == kIBSeekCur)
            target += position;
        else if (mode == kIBSeekEnd)
            target += (int64)bytes.size();
        else if (mode != kIBSeekSet)
            return kInvalidArgument;
        if (target < 0)
            return kResultFalse;
        position = target;
        if (result != nullptr)
            *result = position;
        return kResultTrue;
    }

    tresult PLUGIN_API tell(int64* pos) override
    {
        if (pos == nullptr)
            return kInvalidArgument;
        *pos = position;
        return kResultTrue;
    }

    tresult PLUGIN_API getStreamSize(int64& size) override
    {
        size = (int64)bytes.size();
        return kResultTrue;
    }

    tresult PLUGIN_API setStreamSize(int64 size) override
    {
        if (size < 0)
            return kInvalidArgument;
        bytes.resize((size_t)size);
        return kResultTrue;
    }

    const std::vector<char>& data() const { return bytes; }

private:
    std::vector<char> bytes;
    int64 position = 0;
};

/** Automation points of one parameter for one block. Lives on the host's stack, so the reference
    count is a formality. */
class ParamValueQueue : public vst::IParamValueQueue
{
public:
    explicit ParamValueQueue(vst::ParamID parameterId) : id(parameterId) {}

    vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return (int32)points.size(); }

    tresult PLUGIN_API getPoint(int32 index, int32& sampleOffset, vst::ParamValue& value) override
    {
        if (index < 0 || index >= (int32)points.size())
            return kResultFalse;
        sampleOffset = points[(size_t)index].first;
        value = points[(size_t)index].second;
        return kResultTrue;
    }

    tresult PLUGIN_API addPoint(int32 sampleOffset, vst::ParamValue value, int32& index) override
    {
        index = (int32)points.size();
        points.emplace_back(sampleOffset, value);
        return kResultTrue;
    }

    tresult PLUGIN_API queryInterface(const TUID requested, void** obj) override
    {
        return stackQuery<vst::IParamValueQueue>(this, requested, obj);
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    template <class I> static tresult stackQuery(I* self, const TUID requested, void** obj)
    {
        const bool known = FUnknownPrivate::iidEqual(requested, FUnknown::iid) ||
                           FUnknownPrivate::iidEqual(requested, I::iid);
        *obj = known ? self : nullptr;
        return known ? kResultOk : kNoInterface;
    }

    std::vector<std::pair<int32, vst::ParamValue>> points;

private:
    vst::ParamID id;
};

/** The parameter changes of one block, in or out. */
class ParameterChanges : public vst::IParameterChanges
{
public:
    int32 PLUGIN_API getParameterCount() override { return (int32)queues.size(); }

    vst::IParamValueQueue* PLUGIN_API getParameterData(int32 index) override
    {
        return index >= 0 && index < (int32)queues.size() ? queues[(size_t)index].get() : nullptr;
    }

    vst::IParamValueQueue* PLUGIN_API addParameterData(const vst::ParamID& id, int32& index) override
    {
        for (size_t i = 0; i < queues.size(); ++i)
            if (queues[i]->getParameterId() == id)
            {
                index = (int32)i;
                return queues[i].get();
            }
        index = (int32)queues.size();
        queues.push_back(std::make_unique<ParamValueQueue>(id));
        return queues.back().get();
    }

    tresult PLUGIN_API queryInterface(const TUID requested, void** obj) override
    {
        return ParamValueQueue::stackQuery<vst::IParameterChanges>(this, requested, obj);
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    /** Adds one point; the usual way a test writes automation. */
    ParameterChanges& add(vst::ParamID id, int32 offset, vst::ParamValue value)
    {
        int32 index = 0, pointIndex = 0;
        addParameterData(id, index)->addPoint(offset, value, pointIndex);
        return *this;
    }

    /** The last point written for a parameter, if any. */
    std::optional<vst::ParamValue> lastValueOf(vst::ParamID id) const
    {
        for (const auto& queue : queues)
            if (queue->getParameterId() == id && !queue->points.empty())
                return queue->points.back().second;
        return std::nullopt;
    }

    void clear() { queues.clear(); }
    bool empty() const { return queues.empty(); }

private:
    std::vector<std::unique_ptr<ParamValueQueue>> queues;
};

/** Passes messages from one side to the other, as hosts that keep the component and the controller
    apart do: neither side can reach the other's object through it. */
class ConnectionProxy : public HostObject<vst::IConnectionPoint>
{
public:
    explicit ConnectionProxy(ComPtr<vst::IConnectionPoint> sourceSide) : source(std::move(sourceSide)) {}

    tresult PLUGIN_API connect(vst::IConnectionPoint* other) override
    {
        if (other == nullptr)
            return kInvalidArgument;
        if (destination)
            return kResultFalse;
        destination = ComPtr<vst::IConnectionPoint>::adopt(other);
        other->addRef();
        const auto result = source->connect(this);
        if (result != kResultOk)
            destination.reset();
        return result;
    }

    tresult PLUGIN_API disconnect(vst::IConnectionPoint* other) override
    {
        if (other == nullptr || other != destination.get())
            return kInvalidArgument;
        source->disconnect(this);
        destination.reset();
        return kResultOk;
    }

    tresult PLUGIN_API notify(vst::IMessage* message) override
    {
        return destination ? destination->notify(message) : kResultFalse;
    }

    /** Disconnects the source from this proxy and forgets the destination. */
    void close()
    {
        if (destination)
            disconnect(destination.get());
        source.reset();
    }

private:
    ComPtr<vst::IConnectionPoint> source;
    ComPtr<vst::IConnectionPoint> destination;
};

//==============================================================================
// A host's editor window on Linux: the frame the view is given and the host's run loop

/** The frame a host gives the plug-in's view: it takes the view's resize requests and, as a Linux
    host's frame must, answers for the host's run loop too. Used on the host's UI thread only. */
class HostFrame : public HostObject<IPlugFrame>
{
public:
    /** What the host does with a resize request: its window is resized through resizeWindow. */
    enum class Resizing
    {
        callsOnSize,               // resizes its window, then the view with onSize, always (Ardour)
        onSizeIfSizeDiffers,       // resizes its window, then calls onSize only when getSize reports another
                                   // size than the one asked for (Qtractor)
        onSizeWithTheReportedSize, // the same, but calls onSize with the size getSize reported (Qtractor
                                   // up to 1.6)
        documentedSequence,        // the sequence the SDK documents, which its reference host follows: asks
                                   // getSize, resizes its window only when that differs from the size asked
                                   // for, then calls onSize only when getSize still differs
        neverCallsOnSize,          // resizes its window, and leaves the view to follow
    };

    explicit HostFrame(ComPtr<RunLoop> loop, Resizing hostResizing = Resizing::callsOnSize)
        : runLoop(std::move(loop)), resizing(hostResizing)
    {
    }

    tresult PLUGIN_API queryInterface(const TUID requested, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(requested, Linux::IRunLoop::iid))
        {
            runLoop->addRef();
            *obj = static_cast<Linux::IRunLoop*>(runLoop.get());
            return kResultOk;
        }
        return HostObject<IPlugFrame>::queryInterface(requested, obj);
    }

    tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) override
    {
        if (view == nullptr || newSize == nullptr)
            return kInvalidArgument;
        resizeRequests.push_back(*newSize);
        const auto reportsSizeAskedFor = [&]
        {
            ViewRect reported{};
            return view->getSize(&reported) == kResultTrue && reported.getWidth() == newSize->getWidth() &&
                   reported.getHeight() == newSize->getHeight();
        };
        if (resizing == Resizing::documentedSequence && reportsSizeAskedFor())
            return kResultTrue;
        if (resizeWindow)
            resizeWindow(*newSize);
        switch (resizing)
        {
        case Resizing::callsOnSize:
            break;
        case Resizing::onSizeIfSizeDiffers:
        case Resizing::documentedSequence:
            if (reportsSizeAskedFor())
                return kResultTrue;
            break;
        case Resizing::onSizeWithTheReportedSize:
            if (ViewRect reported{}; !reportsSizeAskedFor() && view->getSize(&reported) == kResultTrue)
                view->onSize(&reported);
            return kResultTrue;
        case Resizing::neverCallsOnSize:
            return kResultTrue;
        }
        return view->onSize(newSize);
    }

    const ComPtr<RunLoop> runLoop;
    const Resizing resizing;
    /** Resizes the host's window to a size the view asked for; none when empty. */
    std::function<void(const ViewRect&)> resizeWindow;
    std::vector<ViewRect> resizeRequests;
};

//==============================================================================
// The module: loaded on first use (dlopen, then ModuleEntry with the library handle) and kept for the
// whole program, as a host keeps a module it has scanned.

using GetFactoryFunction = IPluginFactory* (*)();
using ModuleEntryFunction = bool (*)(void*);
using ModuleExitFunction = bool (*)();

class PluginModule : public testing::Environment
{
public:
    static PluginModule& get() { return *registered; }

    /** ModuleExit and unload, as a host does when it is done with the module. */
    void TearDown() override
    {
        factory.reset();
        if (handle != nullptr)
        {
            if (exitModule != nullptr)
                exitModule();
            dlclose(handle);
            handle = nullptr;
        }
    }

    void load()
    {
        if (handle != nullptr)
            return;
        handle = dlopen(modulePath.toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            throw std::runtime_error(std::string("dlopen: ") + dlerror());
        getFactory = reinterpret_cast<GetFactoryFunction>(dlsym(handle, "GetPluginFactory"));
        enterModule = reinterpret_cast<ModuleEntryFunction>(dlsym(handle, "ModuleEntry"));
        exitModule = reinterpret_cast<ModuleExitFunction>(dlsym(handle, "ModuleExit"));
        require(getFactory != nullptr && enterModule != nullptr && exitModule != nullptr, "module exports");
        require(enterModule(handle), "ModuleEntry");
        factory = ComPtr<IPluginFactory>::adopt(getFactory());
        require(bool(factory), "GetPluginFactory");
    }

    IPluginFactory* pluginFactory()
    {
        load();
        return factory.get();
    }

    /** Another interface of the factory. */
    template <class T> ComPtr<T> factoryAs()
    {
        void* out = nullptr;
        if (pluginFactory()->queryInterface(T::iid, &out) != kResultOk || out == nullptr)
            return {};
        return ComPtr<T>::adopt(static_cast<T*>(out));
    }

    /** Class info of the class with this category ("Audio Module Class", "Component Controller Class"). */
    PClassInfo2 classInfo(const char* category)
    {
        auto factory2 = factoryAs<IPluginFactory2>();
        require(bool(factory2), "IPluginFactory2");
        for (int32 i = 0; i < factory2->countClasses(); ++i)
        {
            PClassInfo2 info{};
            if (factory2->getClassInfo2(i, &info) == kResultOk && std::strcmp(info.category, category) == 0)
                return info;
        }
        throw std::runtime_error(std::string("no class of category ") + category);
    }

    void* handle = nullptr;
    GetFactoryFunction getFactory = nullptr;
    ModuleEntryFunction enterModule = nullptr;
    ModuleExitFunction exitModule = nullptr;

private:
    ComPtr<IPluginFactory> factory;
    static PluginModule* registered;
};

template <class T> ComPtr<T> createInstance(const TUID cid)
{
    void* object = nullptr;
    const auto result = PluginModule::get().pluginFactory()->createInstance(cid, T::iid, &object);
    require(result == kResultOk && object != nullptr, "createInstance");
    return ComPtr<T>::adopt(static_cast<T*>(object));
}

//==============================================================================
// The plug-in's own state block inside the component state: the layout of
// juce::AudioProcessor::copyXmlToBinary (magic, text length, UTF-8 XML, zero byte).

using testsupport::readLittleEndian32;
using testsupport::stateMagic;

/** The XML text of the plug-in's state block at the start of a component state. */
juce::String stateXmlText(const std::vector<char>& componentState);

/** A component state holding only the plug-in's block with this text (bytes as they are). */
std::vector<char> encodeStateBlock(const std::string& text);

std::vector<char> encodeStateBlock(const juce::String& xmlText);

/** Unnormalised parameter values by id, from the "PARAM" children of the state's XML. */
std::map<juce::String, double> stateParameterValues(const std::vector<char>& componentState);

/** The full path of the preset file the state names as current ("preset_path"), empty for none. */
juce::String statePresetPath(const std::vector<char>& componentState);

//==============================================================================
// Signals

using Signal = std::vector<std::vector<float>>; // channels of samples

Signal noise(int numChannels, int numSamples, unsigned seed, float amplitude = 0.9f);

Signal sine(int numChannels, int numSamples, double rate, double frequency, float amplitude);

bool allFinite(const Signal& signal);

float peakFrom(const Signal& signal, size_t start);

using testsupport::fromDb;

//==============================================================================
// A plug-in instance as a host holds it: component and controller, initialised and connected.

enum class Connection
{
    direct,  // each side is handed the other's connection point
    proxied, // each side only sees a host proxy that forwards messages
};

enum class TeardownOrder
{
    controllerFirst, // the SDK's own host helper: terminate and release the controller first
    componentFirst,
};

struct ProcessingSetup
{
    double sampleRate = 48000.0;
    int maxBlockSize = 512;
    int32 processMode = vst::kRealtime;
};

/** Component and controller of one instance, created, initialised, connected and torn down in host
    order. Used from the test's thread, which plays both the host's UI thread and its audio thread. */
class PluginInstance
{
public:
    explicit PluginInstance(Connection connectionKind = Connection::direct,
                            const juce::String& hostName = HostApplication::defaultName)
        : host(makeHostObject<HostApplication>(hostName))
    {
        auto& module = PluginModule::get();
        const auto componentInfo = module.classInfo(kVstAudioEffectClass);

        component = createInstance<vst::IComponent>(componentInfo.cid);
        require(component->initialize(host.get()) == kResultOk, "component initialize");
        processor = component.query<vst::IAudioProcessor>();
        require(bool(processor), "IAudioProcessor");

        TUID controllerCid{};
        require(component->getControllerClassId(controllerCid) == kResultOk, "getControllerClassId");
        controller = createInstance<vst::IEditController>(controllerCid);
        require(controller->initialize(host.get()) == kResultOk, "controller initialize");

        connect(connectionKind);
        require(controller->setComponentHandler(handler.get()) == kResultOk, "setComponentHandler");
        activateDefaultBuses();

        // Hosts bring the controller in line with the component's state right after creation; Ardour
        // reads the controller's values afterwards only when it answers kResultOk.
        auto stream = makeHostObject<MemoryStream>(componentState());
        require(controller->setComponentState(stream.get()) == kResultOk, "initial setComponentState");
    }

    ~PluginInstance()
    {
        tearDown(TeardownOrder::controllerFirst);
        expectNoHandlerFaults();
    }

    /** Fails the test for every call the plug-in made to the component handler against a host's rules
        (see ComponentHandler). */
    void expectNoHandlerFaults() const
    {
        for (const auto& fault : handler->faults())
            ADD_FAILURE() << fault;
    }

    /** The handler hands out a run loop of the host's from now on (see ComponentHandler), which the
        test runs as the host's UI thread. */
    ComPtr<RunLoop> handOutRunLoop()
    {
        auto loop = makeHostObject<RunLoop>();
        handler->handOutRunLoop(loop);
        return loop;
    }

    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    void tearDown(TeardownOrder order)
    {
        if (!component)
            return;
        if (active)
            deactivate();
        disconnect();
        if (order == TeardownOrder::controllerFirst)
        {
            controller->terminate();
            handler->hostTerminated();
            component->terminate();
            controller.reset();
            processor.reset();
            component.reset();
        }
        else
        {
            component->terminate();
            controller->terminate();
            handler->hostTerminated();
            processor.reset();
            component.reset();
            controller.reset();
        }
    }

    /** Buses flagged active by default start inactive until the host activates them. */
    void activateDefaultBuses()
    {
        for (auto type : {vst::kAudio, vst::kEvent})
            for (auto direction : {vst::kInput, vst::kOutput})
                for (int32 i = 0; i < component->getBusCount(type, direction); ++i)
                {
                    vst::BusInfo info{};
                    if (component->getBusInfo(type, direction, i, info) == kResultTrue &&
                        (info.flags & vst::BusInfo::kDefaultActive) != 0)
                        require(component->activateBus(type, direction, i, true) == kResultTrue,
                                "activateBus");
                }
    }

    void connect(Connection kind)
    {
        auto componentPoint = component.query<vst::IConnectionPoint>();
        auto controllerPoint = controller.query<vst::IConnectionPoint>();
        require(componentPoint && controllerPoint, "IConnectionPoint on both sides");

        if (kind == Connection::direct)
        {
            require(componentPoint->connect(controllerPoint.get()) == kResultOk, "component connect");
            require(controllerPoint->connect(componentPoint.get()) == kResultOk, "controller connect");
        }
        else
        {
            componentProxy = makeHostObject<ConnectionProxy>(componentPoint);
            controllerProxy = makeHostObject<ConnectionProxy>(controllerPoint);
            require(componentProxy->connect(controllerPoint.get()) == kResultOk, "component proxy connect");
            require(controllerProxy->connect(componentPoint.get()) == kResultOk, "controller proxy connect");
        }
        connection = kind;
    }

    void disconnect()
    {
        if (!connection)
            return;
        if (*connection == Connection::direct)
        {
            auto componentPoint = component.query<vst::IConnectionPoint>();
            auto controllerPoint = controller.query<vst::IConnectionPoint>();
            componentPoint->disconnect(controllerPoint.get());
            controllerPoint->disconnect(componentPoint.get());
        }
        else
        {
            componentProxy->close();
            controllerProxy->close();
            componentProxy.reset();
            controllerProxy.reset();
        }
        connection.reset();
    }

    //==============================================================================
    void activate(const ProcessingSetup& setup)
    {
        vst::ProcessSetup processSetup{setup.processMode, vst::kSample32, setup.maxBlockSize,
                                       setup.sampleRate};
        require(processor->setupProcessing(processSetup) == kResultOk, "setupProcessing");
        require(component->setActive(true) == kResultOk, "setActive(true)");
        require(processor->setProcessing(true) == kResultOk, "setProcessing(true)");
        maxBlockSize = setup.maxBlockSize;
        active = true;
    }

    void deactivate()
    {
        processor->setProcessing(false);
        component->setActive(false);
        active = false;
    }

    /** Channel counts of the current main bus arrangements. */
    std::pair<int, int> mainChannelCounts() const
    {
        vst::SpeakerArrangement in = 0, out = 0;
        require(processor->getBusArrangement(vst::kInput, 0, in) == kResultTrue, "getBusArrangement(in)");
        require(processor->getBusArrangement(vst::kOutput, 0, out) == kResultTrue, "getBusArrangement(out)");
        return {arr::getChannelCount(in), arr::getChannelCount(out)};
    }

    //==============================================================================
    std::vector<vst::ParameterInfo> parameterInfos() const
    {
        std::vector<vst::ParameterInfo> infos((size_t)controller->getParameterCount());
        for (size_t i = 0; i < infos.size(); ++i)
            require(controller->getParameterInfo((int32)i, infos[i]) == kResultOk, "getParameterInfo");
        return infos;
    }

    /** The id of the parameter with this title, or noParameter. */
    vst::ParamID idOf(const juce::String& title) const
    {
        for (const auto& info : parameterInfos())
            if (fromVst(info.title) == title)
                return info.id;
        return noParameter;
    }

    /** The id of the only parameter with this flag, or noParameter. */
    vst::ParamID idWithFlag(int32 flag) const
    {
        for (const auto& info : parameterInfos())
            if ((info.flags & flag) != 0)
                return info.id;
        return noParameter;
    }

    /** Chooses a program as a host does from its program list: the program-change parameter set to
        that program's value. */
    tresult chooseProgram(int program)
    {
        const auto programId = idWithFlag(vst::ParameterInfo::kIsProgramChange);
        require(programId != noParameter, "a program-change parameter");
        return controller->setParamNormalized(programId,
                                              controller->plainParamToNormalized(programId, program));
    }

    std::vector<char> componentState() const
    {
        auto stream = makeHostObject<MemoryStream>();
        require(component->getState(stream.get()) == kResultOk, "component getState");
        return stream->data();
    }

    /** Component setState, then the controller follows, as a host restores a project. */
    tresult restoreState(const std::vector<char>& state)
    {
        auto stream = makeHostObject<MemoryStream>(state);
        const auto result = component->setState(stream.get());
        auto controllerStream = makeHostObject<MemoryStream>(state);
        controller->setComponentState(controllerStream.get());
        return result;
    }

    juce::String valueText(vst::ParamID id, vst::ParamValue normalized) const
    {
        vst::String128 text{};
        require(controller->getParamStringByValue(id, normalized, text) == kResultOk,
                "getParamStringByValue");
        return fromVst(text);
    }

    //==============================================================================
    /** One process() call over the given channel buffers (any of which may be null). */
    tresult processRaw(int numSamples, float** inputs, int numIn, float** outputs, int numOut,
                       ParameterChanges* changes = nullptr, ParameterChanges* outChanges = nullptr,
                       uint64 inputSilenceFlags = 0, vst::AudioBusBuffers* outBusSeen = nullptr)
    {
        vst::AudioBusBuffers inBus{};
        inBus.numChannels = numIn;
        inBus.silenceFlags = inputSilenceFlags;
        inBus.channelBuffers32 = inputs;
        vst::AudioBusBuffers outBus{};
        outBus.numChannels = numOut;
        outBus.channelBuffers32 = outputs;

        vst::ProcessData data{};
        data.processMode = vst::kRealtime;
        data.symbolicSampleSize = vst::kSample32;
        data.numSamples = numSamples;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
        data.inputParameterChanges = changes;
        data.outputParameterChanges = outChanges;
        const auto result = processor->process(data);
        if (outBusSeen != nullptr)
            *outBusSeen = outBus;
        return result;
    }

    /** Runs the input through process() in blocks whose sizes `nextBlockSize` picks (0 is allowed),
        returning `numOutputChannels` channels. `automation` may fill each block's parameter changes.
        Output buffers start out as NaN, so a sample the plug-in leaves unwritten shows. */
    Signal
    runInBlocks(const Signal& input, int numOutputChannels, const std::function<int()>& nextBlockSize,
                const std::function<void(int block, int numSamples, ParameterChanges&)>& automation = {})
    {
        const int total = input.empty() ? 0 : (int)input[0].size();
        Signal output((size_t)numOutputChannels, std::vector<float>((size_t)total));
        Signal inBlock(input.size()), outBlock((size_t)numOutputChannels);
        std::vector<float*> inPointers(input.size()), outPointers((size_t)numOutputChannels);

        int position = 0;
        for (int block = 0; position < total || block == 0; ++block)
        {
            const int n = std::min(total - position, std::max(0, nextBlockSize()));
            for (size_t ch = 0; ch < input.size(); ++ch)
            {
                inBlock[ch].assign(input[ch].begin() + position, input[ch].begin() + position + n);
                inPointers[ch] = inBlock[ch].data();
            }
            for (size_t ch = 0; ch < outBlock.size(); ++ch)
            {
                outBlock[ch].assign((size_t)n, std::numeric_limits<float>::quiet_NaN());
                outPointers[ch] = outBlock[ch].data();
            }

            ParameterChanges changes;
            if (automation)
                automation(block, n, changes);

            require(processRaw(n, inPointers.data(), (int)input.size(), outPointers.data(), numOutputChannels,
                               &changes) == kResultOk,
                    "process");

            for (size_t ch = 0; ch < outBlock.size(); ++ch)
                std::copy(outBlock[ch].begin(), outBlock[ch].end(), output[ch].begin() + position);
            position += n;
            if (total == 0)
                break;
        }
        return output;
    }

    /** run() in blocks of the prepared maximum size. */
    Signal run(const Signal& input, int numOutputChannels,
               const std::function<void(int block, int numSamples, ParameterChanges&)>& automation = {})
    {
        return runInBlocks(
            input, numOutputChannels, [this] { return maxBlockSize; }, automation);
    }

    ComPtr<HostApplication> host;
    ComPtr<ComponentHandler> handler = makeHostObject<ComponentHandler>();
    ComPtr<vst::IComponent> component;
    ComPtr<vst::IAudioProcessor> processor;
    ComPtr<vst::IEditController> controller;
    int maxBlockSize = 0;

private:
    std::optional<Connection> connection;
    ComPtr<ConnectionProxy> componentProxy, controllerProxy;
    bool active = false;
};

/** Automation that sets these parameters at the start of the first block. */
std::function<void(int, int, ParameterChanges&)> atStart(std::vector<std::pair<vst::ParamID, double>> values);

//==============================================================================
// Parameters as the host sees them

struct ExpectedParameter
{
    const char* title;
    const char* stateId; // id in the plug-in's state, empty for the wrapper's own
    double defaultNormalized;
    double minimum, maximum; // unnormalised range
};

inline const ExpectedParameter expectedParameters[] = {
    {"Enabled", "enable", 1.0, 0.0, 1.0},
    {"Threshold", "threshold", 1.0, -18.0, 0.0},
    {"Shape", "shape", 0.0, 0.0, 1.0},
    {"In Gain", "in_gain", 0.5, -18.0, 18.0},
    {"Out Gain", "out_gain", 0.5, -18.0, 18.0},
    {"Enable", "enable_clipper", 1.0, 0.0, 1.0},
    {"Link", "link", 0.0, 0.0, 1.0},
    {"Bypass", "", 0.0, 0.0, 1.0},
};

const ExpectedParameter& expected(const juce::String& title);

double normalized(const juce::String& title, double plain);

/** Every parameter of the plug-in's state is finite and inside its range. */
void expectStateValuesInRange(const std::vector<char>& state);

//==============================================================================
// Fixtures

/** A fresh instance for each test, with the default connection. */
struct Vst3Instance : testing::Test
{
    PluginInstance plugin;
};

/** The same for each case of a table. */
template <class Case> struct Vst3InstanceWithParam : testing::TestWithParam<Case>
{
    PluginInstance plugin;
};

/** Preset files in one of the plug-in's preset folders ("Factory" or "User"), each setting a threshold and
    an output gain. Made before the instance, removed after it. */
class PresetFolder
{
public:
    struct Preset
    {
        const char* name;
        double threshold, outGain;
    };

    PresetFolder(const char* folderName, std::initializer_list<Preset> presets)
        : folder(testsupport::productFolder().getChildFile("Presets").getChildFile(folderName))
    {
        require(folder.createDirectory().wasOk(), "preset folder");
        for (const auto& preset : presets)
            require(
                folder.getChildFile(juce::String(preset.name) + ".kpre").replaceWithText(presetXml(preset)),
                "preset file");
    }

    ~PresetFolder() { folder.deleteRecursively(); }

    PresetFolder(const PresetFolder&) = delete;
    PresetFolder& operator=(const PresetFolder&) = delete;

    static juce::String presetXml(const Preset& preset)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<drovaquen version=\"1.1.0\" author=\"Tests\" description=\"\" categories=\"\">\n"
               "  <PARAM id=\"enable\" value=\"1.0\"/>\n"
               "  <PARAM id=\"enable_clipper\" value=\"1.0\"/>\n"
               "  <PARAM id=\"in_gain\" value=\"0.0\"/>\n"
               "  <PARAM id=\"link\" value=\"0.0\"/>\n"
               "  <PARAM id=\"out_gain\" value=\"" +
               juce::String(preset.outGain, 1) +
               "\"/>\n"
               "  <PARAM id=\"shape\" value=\"0.0\"/>\n"
               "  <PARAM id=\"threshold\" value=\"" +
               juce::String(preset.threshold, 1) +
               "\"/>\n"
               "</drovaquen>\n";
    }

private:
    juce::File folder;
};

/** Two factory presets beside the built-in "Initial Patch", so that the wrapper offers three
    programs and a program-change parameter. */
class FactoryPresets : public PresetFolder
{
public:
    static constexpr Preset alpha{"Alpha", -6.0, -3.0};
    static constexpr Preset beta{"Beta", -12.0, 3.0};

    FactoryPresets() : PresetFolder("Factory", {alpha, beta}) {}
};

template <class Base = testing::Test> struct WithPresets : Base
{
    FactoryPresets presets;
    PluginInstance plugin;
};

using Vst3WithPresets = WithPresets<>;

/** The same for each case of a table. */
template <class Case> using Vst3WithPresetsAndParam = WithPresets<testing::TestWithParam<Case>>;

/** Whether the host hands out its run loop through the component handler, the only way the plug-in tells
    it anything without an editor: Ardour does once its interface has made a plug-in window, and not
    headless. */
struct HostKind
{
    const char* name;
    bool handsOutItsRunLoop;
};

inline const HostKind hostKinds[] = {{"Headless", false}, {"RunLoopHandedOut", true}};

inline std::ostream& operator<<(std::ostream& out, const HostKind& host)
{
    return out << host.name;
}

/** The run loop such a host hands out to the instance, if any. */
inline ComPtr<RunLoop> runLoopOf(PluginInstance& plugin, const HostKind& host)
{
    return host.handsOutItsRunLoop ? plugin.handOutRunLoop() : ComPtr<RunLoop>();
}

/** A case of a table, in each kind of host. */
template <class Case> using WithHostKind = std::tuple<Case, HostKind>;

template <class Case> std::string nameWithHostKind(const testing::TestParamInfo<WithHostKind<Case>>& row)
{
    return std::string(std::get<0>(row.param).name) + "_" + std::get<1>(row.param).name;
}

//==============================================================================
// Shared by several topics

/** Bypassed, the output is the input delayed by exactly the reported latency, so that the host's
    delay compensation holds; before the first input has come through, it is silent. */
void expectDelayedByTheLatency(const Signal& input, const Signal& output);

/** Settings away from every default, in plain units, with the values they leave in the state. */
extern const std::vector<std::tuple<const char*, const char*, double>> nonDefaultSettings;

void applyNonDefaultSettings(PluginInstance& plugin);

/** The state of a fresh instance given those settings ("Initial Patch" current). */
std::vector<char> stateOfNonDefaultSettings();

} // namespace vst3host
