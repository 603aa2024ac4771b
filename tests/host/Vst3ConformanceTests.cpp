// Raw VST3 conformance checks on the built bundle: the module is loaded with dlopen and driven only
// through the VST3 interfaces, as a validator or a DAW does, without JUCE's hosting layer. Every test
// makes its own component and controller, connects and initialises them like a host, and tears them
// down again in host order.

#include "TestHome.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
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

namespace
{
using namespace Steinberg;
namespace vst = Steinberg::Vst;
namespace arr = Steinberg::Vst::SpeakerArr;

// The bundle location comes from a compile-time definition. The module path appends the folder
// where a VST3 bundle keeps its Linux x86-64 shared object, and dlopen in PluginModule::load opens
// exactly that file.
const juce::String bundlePath{DROVAQUEN_BUNDLE};
const juce::String modulePath = bundlePath + "/Contents/x86_64-linux/Drova Quen.so";

// The latency in samples that every activation is expected to report. expectDelayedByTheLatency
// also shifts the input by this many samples, so bypassed output must match it sample for sample.
constexpr int reportedLatency = 61;
// A sentinel returned by idOf and idWithFlag when no parameter matches. Tests ASSERT_NE against it
// before they use an id.
constexpr vst::ParamID noParameter = 0xffffffff;

/** A failed host step: thrown so that a test stops at once with the reason (gtest reports it). */
void require(bool condition, const std::string& what)
{
    // Throwing rather than using an ASSERT macro lets this work inside constructors and helpers
    // that return values, where gtest's ASSERT macros cannot be used. gtest catches the exception
    // and fails the running test.
    if (!condition)
        throw std::runtime_error("host step failed: " + what);
}

//==============================================================================
// Text

juce::String fromVst(const vst::TChar* text)
{
    // The VST3 TChar buffer is reinterpreted as UTF-16 code units and read up to its first zero
    // unit, so the buffer must be zero-terminated.
    return juce::String(
        juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(text)));
}

// Builds the UTF-16 text that tests hand to the controller; callers pass result.c_str(), which
// supplies the terminating zero the SDK expects.
std::u16string toVst(const juce::String& text)
{
    std::u16string result;
    // Walks JUCE's UTF-16 view of the text until its terminator, appending the unit at the current
    // address on each step.
    for (auto p = text.toUTF16(); !p.isEmpty(); ++p)
        result.push_back((char16_t)*p.getAddress());
    return result;
}

//==============================================================================
// COM plumbing

/** Owns one reference to a COM object; adopt() takes over a reference the caller already holds. */
template <class T> class ComPtr
{
public:
    // An empty pointer; reset and the destructor then do nothing.
    ComPtr() = default;
    // A copy shares the object, so it takes a reference of its own; copying an empty pointer adds
    // nothing.
    ComPtr(const ComPtr& other) : ptr(other.ptr)
    {
        if (ptr != nullptr)
            ptr->addRef();
    }
    // A move takes over the reference and leaves the source empty, so no addRef or release
    // happens.
    ComPtr(ComPtr&& other) noexcept : ptr(std::exchange(other.ptr, nullptr)) {}
    // The parameter is taken by value, so one operator serves both copy and move assignment. The
    // old pointer is swapped into the parameter and released when the parameter dies, which also
    // makes self-assignment harmless.
    ComPtr& operator=(ComPtr other) noexcept
    {
        std::swap(ptr, other.ptr);
        return *this;
    }
    // Releases the single reference this pointer owns, if any.
    ~ComPtr() { reset(); }

    // Takes over a reference without addRef. It suits pointers from new HostObject (count starts
    // at 1), createInstance, queryInterface and GetPluginFactory, each of which hands over one
    // reference. Calling addRef here would leak one.
    static ComPtr adopt(T* object)
    {
        ComPtr result;
        result.ptr = object;
        return result;
    }

    void reset()
    {
        // The member is cleared before release, so if release destroys the object and that reaches
        // back into this pointer, it already reads as empty.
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
        // A successful queryInterface has already added a reference for the caller, which adopt
        // takes over. A kResultOk with a null result still yields an empty pointer.
        if (ptr != nullptr && ptr->queryInterface(U::iid, &out) == kResultOk && out != nullptr)
            return ComPtr<U>::adopt(static_cast<U*>(out));
        return {};
    }

private:
    // The one reference this pointer owns, or null.
    T* ptr = nullptr;
};

/** Reference counting and interface lookup for host objects handed to the plug-in. The first listed
    interface also answers for FUnknown. Created with one reference, owned by the creator. */
template <class First, class... Others> class HostObject : public First, public Others...
{
public:
    // Returns the count after the increment, as COM callers expect.
    uint32 PLUGIN_API addRef() override { return ++refCount; }

    uint32 PLUGIN_API release() override
    {
        // The count left is taken from the decrement itself, because after delete this the member
        // can no longer be read.
        const auto remaining = --refCount;
        if (remaining == 0)
            delete this;
        return remaining;
    }

    // The FUnknown query answers with the First base, so every FUnknown request yields the same
    // pointer, which keeps object identity stable across queries.
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        *obj = nullptr;
        if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, First::iid))
            *obj = static_cast<First*>(this);
        else
            ((FUnknownPrivate::iidEqual(iid, Others::iid) ? (void)(*obj = static_cast<Others*>(this))
                                                          : (void)0),
             ...);

        if (*obj == nullptr)
            return kNoInterface;
        // A found interface is returned with an added reference, which the caller must release; a
        // miss adds none.
        addRef();
        return kResultOk;
    }

    // Needed because release deletes through HostObject*, and derived host objects have members,
    // such as maps and strings, that must be destroyed too.
    virtual ~HostObject() = default;

private:
    // The count starts at one for the creator's reference, which makeHostObject hands to a ComPtr
    // through adopt.
    std::atomic<uint32> refCount{1};
};

/** Creates a host object with its first reference adopted. */
template <class T, class... Args> ComPtr<T> makeHostObject(Args&&... args)
{
    // The object's initial reference becomes the returned pointer's, so the count is exactly one
    // with no extra addRef.
    return ComPtr<T>::adopt(new T(std::forward<Args>(args)...));
}

//==============================================================================
// Host objects

/** The attributes of a message: what JUCE's controller puts in its connection message. */
class HostAttributeList : public HostObject<vst::IAttributeList>
{
public:
    // All four typed setters and getters go through the same templated set and get. The overload
    // of table picks the map from the static type of the value, so an id can hold an int and a
    // float at once without clashing.
    tresult PLUGIN_API setInt(AttrID id, int64 value) override { return set(id, value); }
    tresult PLUGIN_API getInt(AttrID id, int64& value) override { return get(id, value); }
    tresult PLUGIN_API setFloat(AttrID id, double value) override { return set(id, value); }
    tresult PLUGIN_API getFloat(AttrID id, double& value) override { return get(id, value); }

    tresult PLUGIN_API setString(AttrID id, const vst::TChar* string) override
    {
        // A null string is refused; otherwise the text is copied up to its terminator, so the
        // caller's buffer may go away afterwards.
        return string == nullptr ? kInvalidArgument : set(id, std::u16string(string));
    }

    tresult PLUGIN_API getString(AttrID id, vst::TChar* string, uint32 sizeInBytes) override
    {
        std::u16string value;
        // The buffer must hold at least the terminator, and a missing id gives kResultFalse rather
        // than an empty string.
        if (string == nullptr || sizeInBytes < sizeof(vst::TChar) || get(id, value) != kResultTrue)
            return kResultFalse;
        // The capacity counts in TChar units minus one for the terminator. For example,
        // sizeInBytes 8 gives 4 units, so a stored "abcdef" comes back as "abc" followed by a
        // zero.
        const auto count = std::min<size_t>(value.size(), sizeInBytes / sizeof(vst::TChar) - 1);
        std::copy_n(value.data(), count, string);
        string[count] = 0;
        return kResultTrue;
    }

    tresult PLUGIN_API setBinary(AttrID id, const void* data, uint32 sizeInBytes) override
    {
        const auto* bytes = static_cast<const char*>(data);
        // The bytes are copied into a std::string, which owns them, so the caller's buffer need
        // not outlive the call.
        return set(id, std::string(bytes, bytes + sizeInBytes));
    }

    tresult PLUGIN_API getBinary(AttrID id, const void*& data, uint32& sizeInBytes) override
    {
        // Held only while the entry is found. The pointer returned points into the stored copy and
        // stays valid until the same id is set again or the list is released.
        const std::lock_guard<std::mutex> lock(mutex);
        auto found = binaries.find(id != nullptr ? id : "");
        if (found == binaries.end())
            return kResultFalse;
        data = found->second.data();
        sizeInBytes = (uint32)found->second.size();
        return kResultTrue;
    }

private:
    // These overloads only select a map; the argument exists for overload resolution and its value
    // is never read.
    std::map<std::string, int64>& table(const int64&) { return ints; }
    std::map<std::string, double>& table(const double&) { return floats; }
    std::map<std::string, std::u16string>& table(const std::u16string&) { return strings; }
    std::map<std::string, std::string>& table(const std::string&) { return binaries; }

    template <class Value> tresult set(AttrID id, Value value)
    {
        // A null id is refused before locking, so no map ever receives a null key.
        if (id == nullptr)
            return kInvalidArgument;
        const std::lock_guard<std::mutex> lock(mutex);
        // Setting an id again replaces the earlier value of the same type. The value is moved in,
        // so large binaries are not copied twice.
        table(value)[id] = std::move(value);
        return kResultTrue;
    }

    // On a miss or a null id, value is left untouched. getString depends on that, since it checks
    // the result before using the value.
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

    // Guards all four maps. Each set, get and getBinary holds it for its whole lookup or write.
    std::mutex mutex;
    std::map<std::string, int64> ints;
    std::map<std::string, double> floats;
    std::map<std::string, std::u16string> strings;
    std::map<std::string, std::string> binaries;
};

class HostMessage : public HostObject<vst::IMessage>
{
public:
    // The pointer refers to the stored id and is valid until the next setMessageID.
    FIDString PLUGIN_API getMessageID() override { return id.c_str(); }
    // A null id is stored as an empty id, so getMessageID never returns a null pointer.
    void PLUGIN_API setMessageID(FIDString newId) override { id = newId != nullptr ? newId : ""; }
    // Returned without addRef: the message keeps owning its list, and callers borrow it for the
    // message's lifetime.
    vst::IAttributeList* PLUGIN_API getAttributes() override { return attributes.get(); }

private:
    std::string id;
    // Each message owns a fresh attribute list made together with it, so attributes never leak
    // between messages.
    ComPtr<HostAttributeList> attributes = makeHostObject<HostAttributeList>();
};

/** The host context handed to the factory, the component and the controller. Besides its name it
    makes messages and attribute lists, which JUCE's controller asks for when the two sides are not
    connected directly. */
class HostApplication : public HostObject<vst::IHostApplication>
{
public:
    tresult PLUGIN_API getName(vst::String128 name) override
    {
        // The fixed host name is short enough to fit the 128-unit buffer together with its
        // terminator.
        const auto text = toVst("Conformance Test Host");
        std::copy(text.begin(), text.end(), name);
        name[text.size()] = 0;
        return kResultOk;
    }

    // Makes only messages and attribute lists, and only when both the class id and the interface
    // id name that interface. Anything else leaves *obj null and answers kResultFalse.
    tresult PLUGIN_API createInstance(TUID cid, TUID iid, void** obj) override
    {
        *obj = nullptr;
        if (FUnknownPrivate::iidEqual(cid, vst::IMessage::iid) &&
            FUnknownPrivate::iidEqual(iid, vst::IMessage::iid))
        {
            // Counted so that ProxiedConnectionWorksThroughHostMessages can show that the
            // controller asked the host for a message.
            ++messagesCreated;
            *obj = static_cast<vst::IMessage*>(new HostMessage());
        }
        else if (FUnknownPrivate::iidEqual(cid, vst::IAttributeList::iid) &&
                 FUnknownPrivate::iidEqual(iid, vst::IAttributeList::iid))
        {
            *obj = static_cast<vst::IAttributeList*>(new HostAttributeList());
        }
        return *obj != nullptr ? kResultTrue : kResultFalse;
    }

    // Read from the test thread; atomic because the plug-in may ask for messages from another
    // thread.
    std::atomic<int> messagesCreated{0};
};

/** Records what the controller tells the host. JUCE calls restartComponent from its own message
    thread, so everything here is thread-safe. */
class ComponentHandler : public HostObject<vst::IComponentHandler>
{
public:
    tresult PLUGIN_API beginEdit(vst::ParamID) override
    {
        // All three edit calls add to the same counter; nothing distinguishes begin, perform and
        // end.
        ++edits;
        return kResultOk;
    }
    tresult PLUGIN_API performEdit(vst::ParamID, vst::ParamValue) override
    {
        ++edits;
        return kResultOk;
    }
    tresult PLUGIN_API endEdit(vst::ParamID) override
    {
        ++edits;
        return kResultOk;
    }
    tresult PLUGIN_API restartComponent(int32 flags) override
    {
        // Flags are OR-ed together across calls and never cleared, so a later wait sees every flag
        // that any earlier restart brought.
        restartFlags |= flags;
        ++restarts;
        return kResultOk;
    }

    /** Waits (generously, without judging the time) until restartComponent brought these flags. */
    bool waitForRestartFlags(int32 flags) const
    {
        // At most 1000 sleeps of 10 ms, about ten seconds, and it stops as soon as every requested
        // bit is present.
        for (int i = 0; i < 1000 && (restartFlags.load() & flags) != flags; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Checked once more after the loop, so flags that arrive during the last sleep still
        // count.
        return (restartFlags.load() & flags) == flags;
    }

    std::atomic<int32> restartFlags{0};
    std::atomic<int> restarts{0};
    std::atomic<int> edits{0};
};

/** A growable in-memory stream, the kind a host hands to getState and setState. */
class MemoryStream : public HostObject<IBStream, ISizeableStream>
{
public:
    MemoryStream() = default;
    // Starts at position zero, so a setState reading this stream begins at the first byte.
    explicit MemoryStream(std::vector<char> initial) : bytes(std::move(initial)) {}

    tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        if (numBytes < 0 || (buffer == nullptr && numBytes > 0))
            return kInvalidArgument;
        // Negative when a seek has moved past the end; the clamp below then reads nothing.
        const auto available = (int64)bytes.size() - position;
        // The count is limited to the range from 0 to the bytes available. For example, with 10
        // bytes at position 8, a request for 5 reads 2 and leaves position at 10. A short read
        // still answers kResultTrue; only numBytesRead tells.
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
        // Writing past the end grows the buffer, and any gap left by an earlier seek beyond the
        // end is zero-filled. For example, a 4-byte stream at position 6 given 2 bytes becomes 8
        // bytes with bytes 4 and 5 zero.
        if ((size_t)(position + numBytes) > bytes.size())
            bytes.resize((size_t)(position + numBytes));
        if (numBytes > 0)
            std::memcpy(bytes.data() + position, buffer, (size_t)numBytes);
        // Existing bytes are overwritten in place; position ends just after the written data.
        position += numBytes;
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return kResultTrue;
    }

    tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result) override
    {
        int64 target = pos;
        // kIBSeekCur is relative to the current position and kIBSeekEnd to the size; any other
        // mode but kIBSeekSet is refused.
        if (mode == kIBSeekCur)
            target += position;
        else if (mode == kIBSeekEnd)
            target += (int64)bytes.size();
        else if (mode != kIBSeekSet)
            return kInvalidArgument;
        // A target before the start is refused and the position stays as it was. A target past the
        // end is allowed, and later reads return nothing there.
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
        // From ISizeableStream; the size is the buffer's, independent of the read position.
        size = (int64)bytes.size();
        return kResultTrue;
    }

    tresult PLUGIN_API setStreamSize(int64 size) override
    {
        if (size < 0)
            return kInvalidArgument;
        // Shrinking or growing leaves position untouched, so it may end up past the end.
        bytes.resize((size_t)size);
        return kResultTrue;
    }

    // The whole buffer, whatever the position; componentState returns this after getState has
    // written.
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
        // Indexes outside the stored points answer kResultFalse and leave the outputs unwritten.
        if (index < 0 || index >= (int32)points.size())
            return kResultFalse;
        sampleOffset = points[(size_t)index].first;
        value = points[(size_t)index].second;
        return kResultTrue;
    }

    tresult PLUGIN_API addPoint(int32 sampleOffset, vst::ParamValue value, int32& index) override
    {
        // Points are appended as given, without sorting, merging or range checks.
        // HostileAutomation depends on that to pass negative offsets, offsets past the block and
        // out-of-order points.
        index = (int32)points.size();
        points.emplace_back(sampleOffset, value);
        return kResultTrue;
    }

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        // No addRef is needed for the interface returned, since reference counting is a no-op
        // here.
        return stackQuery<vst::IParamValueQueue>(this, iid, obj);
    }
    // Constant counts: the owning ParameterChanges' unique_ptr alone decides when a queue dies, so
    // the plug-in's addRef and release calls have no effect.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    template <class I> static tresult stackQuery(I* self, const TUID iid, void** obj)
    {
        const bool known =
            FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, I::iid);
        *obj = known ? self : nullptr;
        return known ? kResultOk : kNoInterface;
    }

    // Public so that lastValueOf can read the points directly.
    std::vector<std::pair<int32, vst::ParamValue>> points;

private:
    // Fixed at creation; addParameterData matches queues on it.
    vst::ParamID id;
};

/** The parameter changes of one block, in or out. */
class ParameterChanges : public vst::IParameterChanges
{
public:
    int32 PLUGIN_API getParameterCount() override { return (int32)queues.size(); }

    vst::IParamValueQueue* PLUGIN_API getParameterData(int32 index) override
    {
        // An index outside the queues yields null.
        return index >= 0 && index < (int32)queues.size() ? queues[(size_t)index].get() : nullptr;
    }

    vst::IParamValueQueue* PLUGIN_API addParameterData(const vst::ParamID& id, int32& index) override
    {
        // An existing queue for the same id is reused, so each id has at most one queue per block
        // and repeated add calls collect their points in it.
        for (size_t i = 0; i < queues.size(); ++i)
            if (queues[i]->getParameterId() == id)
            {
                index = (int32)i;
                return queues[i].get();
            }
        index = (int32)queues.size();
        // Each queue is owned by a unique_ptr, so the pointer handed to the plug-in stays valid
        // when the vector grows.
        queues.push_back(std::make_unique<ParamValueQueue>(id));
        return queues.back().get();
    }

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        return ParamValueQueue::stackQuery<vst::IParameterChanges>(this, iid, obj);
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    /** Adds one point; the usual way a test writes automation. */
    ParameterChanges& add(vst::ParamID id, int32 offset, vst::ParamValue value)
    {
        // The queue and point indexes the interface reports are not needed; the return of *this
        // allows chained add calls.
        int32 index = 0, pointIndex = 0;
        addParameterData(id, index)->addPoint(offset, value, pointIndex);
        return *this;
    }

    /** The last point written for a parameter, if any. */
    std::optional<vst::ParamValue> lastValueOf(vst::ParamID id) const
    {
        // Since ids are unique per block, at most one queue matches. The last point is the one
        // added last, not the one with the highest offset.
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
    // The plug-in side this proxy stands for; the proxy keeps its own reference to it until close.
    explicit ConnectionProxy(ComPtr<vst::IConnectionPoint> sourceSide) : source(std::move(sourceSide)) {}

    tresult PLUGIN_API connect(vst::IConnectionPoint* other) override
    {
        if (other == nullptr)
            return kInvalidArgument;
        // A second connect while one destination is held is refused, so the proxy never forwards
        // to two sides.
        if (destination)
            return kResultFalse;
        // adopt followed by addRef gives the proxy its own reference to the other side,
        // independent of the caller's.
        destination = ComPtr<vst::IConnectionPoint>::adopt(other);
        other->addRef();
        // The destination is stored first, so a message the source sends while connecting can
        // already be forwarded. The source is handed the proxy, never the other side's object.
        const auto result = source->connect(this);
        if (result != kResultOk)
            destination.reset();
        return result;
    }

    tresult PLUGIN_API disconnect(vst::IConnectionPoint* other) override
    {
        // Only the currently held destination can be disconnected; anything else is refused.
        if (other == nullptr || other != destination.get())
            return kInvalidArgument;
        // The source is told first, while the destination is still held, then the proxy's
        // reference to the destination is released.
        source->disconnect(this);
        destination.reset();
        return kResultOk;
    }

    tresult PLUGIN_API notify(vst::IMessage* message) override
    {
        // The message object is passed on as it is; with no destination the call answers
        // kResultFalse.
        return destination ? destination->notify(message) : kResultFalse;
    }

    /** Disconnects the source from this proxy and forgets the destination. */
    void close()
    {
        if (destination)
            disconnect(destination.get());
        // Also drops the reference to the source, so after close the proxy keeps neither plug-in
        // side alive.
        source.reset();
    }

private:
    ComPtr<vst::IConnectionPoint> source;
    ComPtr<vst::IConnectionPoint> destination;
};

//==============================================================================
// The module: loaded on first use (dlopen, then ModuleEntry with the library handle) and kept for the
// whole program, as a host keeps a module it has scanned.

using GetFactoryFunction = IPluginFactory* (*)();
using ModuleEntryFunction = bool (*)(void*);
using ModuleExitFunction = bool (*)();

// gtest calls the environment's TearDown once after every test has run, which is when the module
// is unloaded.
class PluginModule : public testing::Environment
{
public:
    // The instance is registered during static initialisation, before any test runs, and gtest
    // owns it from then on.
    static PluginModule& get() { return *registered; }

    /** ModuleExit and unload, as a host does when it is done with the module. */
    void TearDown() override
    {
        // The factory's code lives in the library, so its reference is released before ModuleExit
        // and dlclose.
        factory.reset();
        if (handle != nullptr)
        {
            // ModuleExit runs before dlclose, balancing the ModuleEntry call made in load.
            if (exitModule != nullptr)
                exitModule();
            dlclose(handle);
            // Cleared, so a later load reopens the library instead of using a closed handle.
            handle = nullptr;
        }
    }

    void load()
    {
        // Loading is done once; every later call returns at once, so helpers can call load freely.
        if (handle != nullptr)
            return;
        // RTLD_NOW resolves every symbol at once, so a missing one fails here rather than
        // mid-test. RTLD_LOCAL keeps the plug-in's symbols out of the global namespace.
        handle = dlopen(modulePath.toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            throw std::runtime_error(std::string("dlopen: ") + dlerror());
        // The three standard VST3 entry points are looked up by name; a missing one leaves its
        // pointer null.
        getFactory = reinterpret_cast<GetFactoryFunction>(dlsym(handle, "GetPluginFactory"));
        enterModule = reinterpret_cast<ModuleEntryFunction>(dlsym(handle, "ModuleEntry"));
        exitModule = reinterpret_cast<ModuleExitFunction>(dlsym(handle, "ModuleExit"));
        require(getFactory != nullptr && enterModule != nullptr && exitModule != nullptr, "module exports");
        // ModuleEntry receives the dlopen handle and must succeed before GetPluginFactory is
        // called.
        require(enterModule(handle), "ModuleEntry");
        // GetPluginFactory hands the caller one reference, which this pointer adopts and keeps
        // until TearDown.
        factory = ComPtr<IPluginFactory>::adopt(getFactory());
        require(bool(factory), "GetPluginFactory");
    }

    IPluginFactory* pluginFactory()
    {
        // Loads lazily, so the first test to need the factory opens the module.
        load();
        return factory.get();
    }

    /** Another interface of the factory. */
    template <class T> ComPtr<T> factoryAs()
    {
        void* out = nullptr;
        // Any failure, or a success without an object, gives an empty pointer instead of an
        // exception.
        if (pluginFactory()->queryInterface(T::iid, &out) != kResultOk || out == nullptr)
            return {};
        return ComPtr<T>::adopt(static_cast<T*>(out));
    }

    /** Class info of the class with this category ("Audio Module Class", "Component Controller Class"). */
    PClassInfo2 classInfo(const char* category)
    {
        // Classes are scanned through IPluginFactory2, and the first whose category matches
        // exactly is returned. A category not found throws.
        auto factory2 = factoryAs<IPluginFactory2>();
        require(bool(factory2), "IPluginFactory2");
        for (int32 i = 0; i < factory2->countClasses(); ++i)
        {
            // Zero-initialised so that a failed getClassInfo2 leaves no stale text for strcmp to
            // read.
            PClassInfo2 info{};
            if (factory2->getClassInfo2(i, &info) == kResultOk && std::strcmp(info.category, category) == 0)
                return info;
        }
        throw std::runtime_error(std::string("no class of category ") + category);
    }

    // Public so that the module tests can call the entry points and dlsym directly.
    void* handle = nullptr;
    GetFactoryFunction getFactory = nullptr;
    ModuleEntryFunction enterModule = nullptr;
    ModuleExitFunction exitModule = nullptr;

private:
    ComPtr<IPluginFactory> factory;
    // Set once at static initialisation, as below.
    static PluginModule* registered;
};

// Registered before the tests run, so that the module is unloaded once they are all done.
PluginModule* PluginModule::registered =
    static_cast<PluginModule*>(testing::AddGlobalTestEnvironment(new PluginModule()));

template <class T> ComPtr<T> createInstance(const TUID cid)
{
    // The interface is requested through T::iid, so the object comes back already cast to T with
    // one reference, which is adopted.
    void* object = nullptr;
    const auto result = PluginModule::get().pluginFactory()->createInstance(cid, T::iid, &object);
    // Both the result code and a non-null object are checked.
    require(result == kResultOk && object != nullptr, "createInstance");
    return ComPtr<T>::adopt(static_cast<T*>(object));
}

//==============================================================================
// The plug-in's own state block inside the component state: the layout of
// juce::AudioProcessor::copyXmlToBinary (magic, text length, UTF-8 XML, zero byte).

constexpr juce::uint32 stateMagic = 0x21324356;

// Assembles the value from byte 3 down to byte 0, so byte 0 is the least significant. For example,
// bytes 01 02 03 04 give 0x04030201. The uint8 cast keeps bytes of 0x80 and above from
// sign-extending.
juce::uint32 readLittleEndian32(const char* bytes)
{
    juce::uint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | (juce::uint8)bytes[i];
    return value;
}

/** The XML text of the plug-in's state block at the start of a component state. */
juce::String stateXmlText(const std::vector<char>& componentState)
{
    // At least the 8-byte header plus one byte.
    require(componentState.size() > 8, "state block header");
    require(readLittleEndian32(componentState.data()) == stateMagic, "state block magic");
    const auto length = readLittleEndian32(componentState.data() + 4);
    // The claimed length must fit in the bytes after the header. The trailing zero is not
    // required, because the text is read by length rather than up to the zero.
    require(8 + (size_t)length <= componentState.size(), "state block length");
    // Exactly length bytes are decoded as UTF-8.
    return juce::String::fromUTF8(componentState.data() + 8, (int)length);
}

/** A component state holding only the plug-in's block with this text (bytes as they are). */
std::vector<char> encodeStateBlock(const std::string& text)
{
    // The header is the magic and then the text's byte count, each little-endian, followed by the
    // text unchanged (even invalid UTF-8) and one zero byte. For example, "<a/>" gives 13 bytes
    // with a length field of 04 00 00 00.
    const auto length = (juce::uint32)text.size();
    std::vector<char> block(8);
    for (int i = 0; i < 4; ++i)
    {
        block[(size_t)i] = (char)((stateMagic >> (8 * i)) & 0xff);
        block[(size_t)(4 + i)] = (char)((length >> (8 * i)) & 0xff);
    }
    block.insert(block.end(), text.begin(), text.end());
    block.push_back(0);
    return block;
}

std::vector<char> encodeStateBlock(const juce::String& xmlText)
{
    // JUCE text is converted to UTF-8 bytes first, so the length field counts bytes rather than
    // characters.
    return encodeStateBlock(xmlText.toStdString());
}

/** Unnormalised parameter values by id, from the "PARAM" children of the state's XML. */
std::map<juce::String, double> stateParameterValues(const std::vector<char>& componentState)
{
    // parseXML gives null on malformed text, which the next line turns into a host-step failure.
    auto xml = juce::parseXML(stateXmlText(componentState));
    require(xml != nullptr, "state XML parses");
    std::map<juce::String, double> values;
    // Each PARAM child's id maps to its value attribute. A later duplicate id overwrites an
    // earlier one, and a missing value reads as 0.
    for (auto* param : xml->getChildWithTagNameIterator("PARAM"))
        values[param->getStringAttribute("id")] = param->getDoubleAttribute("value");
    return values;
}

//==============================================================================
// Signals

using Signal = std::vector<std::vector<float>>; // channels of samples

Signal noise(int numChannels, int numSamples, unsigned seed, float amplitude = 0.9f)
{
    // Seeded, so the same seed always gives the same signal; tests with a fixed seed are
    // repeatable.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-amplitude, amplitude);
    Signal signal((size_t)numChannels, std::vector<float>((size_t)numSamples));
    // Channels draw one after another from the same generator, so channel 1 differs from channel
    // 0.
    for (auto& channel : signal)
        for (auto& x : channel)
            x = dist(rng);
    return signal;
}

Signal sine(int numChannels, int numSamples, double rate, double frequency, float amplitude)
{
    Signal signal((size_t)numChannels, std::vector<float>((size_t)numSamples));
    // Every channel gets the same sample. Phase comes from the sample index, so the tone starts at
    // zero.
    for (int i = 0; i < numSamples; ++i)
        for (auto& channel : signal)
            channel[(size_t)i] =
                amplitude * (float)std::sin(2.0 * juce::MathConstants<double>::pi * frequency * i / rate);
    return signal;
}

bool allFinite(const Signal& signal)
{
    for (const auto& channel : signal)
        for (auto x : channel)
            if (!std::isfinite(x))
                return false;
    return true;
}

// Samples before start are skipped so tests can ignore the latency and settling at the beginning;
// a start past the end gives 0.
float peakFrom(const Signal& signal, size_t start)
{
    float peak = 0.0f;
    for (const auto& channel : signal)
        for (size_t i = start; i < channel.size(); ++i)
            peak = std::max(peak, std::abs(channel[i]));
    return peak;
}

float decibelsToGain(double dB)
{
    // For example, -12 dB gives about 0.251, -24 dB about 0.063, and 0 dB exactly 1.
    return (float)std::pow(10.0, dB / 20.0);
}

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
    // The component is terminated first and released before the controller.
    componentFirst,
};

struct ProcessingSetup
{
    // The defaults are used when a test passes only some fields.
    double sampleRate = 48000.0;
    int maxBlockSize = 512;
    // Passed to setupProcessing; processRaw still marks each block as realtime.
    int32 processMode = vst::kRealtime;
};

/** Component and controller of one instance, created, initialised, connected and torn down in host
    order. Used from the test's thread, which plays both the host's UI thread and its audio thread. */
class PluginInstance
{
public:
    explicit PluginInstance(Connection connectionKind = Connection::direct)
    {
        // The component is made first, because the controller's class id comes from the component.
        auto& module = PluginModule::get();
        const auto componentInfo = module.classInfo(kVstAudioEffectClass);

        component = createInstance<vst::IComponent>(componentInfo.cid);
        // Initialised with the host context before any other call, as VST3 requires.
        require(component->initialize(host.get()) == kResultOk, "component initialize");
        processor = component.query<vst::IAudioProcessor>();
        require(bool(processor), "IAudioProcessor");

        TUID controllerCid{};
        // The controller's class id comes from the component and is then checked against the
        // factory in a separate test.
        require(component->getControllerClassId(controllerCid) == kResultOk, "getControllerClassId");
        controller = createInstance<vst::IEditController>(controllerCid);
        require(controller->initialize(host.get()) == kResultOk, "controller initialize");

        // Connected before the component handler is set, as the constructor's host order goes.
        connect(connectionKind);
        require(controller->setComponentHandler(handler.get()) == kResultOk, "setComponentHandler");
        // Done before the initial state sync, so the instance starts with its default buses on.
        activateDefaultBuses();

        // Hosts bring the controller in line with the component's state right after creation. (JUCE
        // answers with the SDK base's kNotImplemented after it has synchronised; hosts ignore it.)
        auto stream = makeHostObject<MemoryStream>(componentState());
        const auto synced = controller->setComponentState(stream.get());
        require(synced == kResultOk || synced == kNotImplemented, "initial setComponentState");
    }

    // Uses the SDK helper's order. tearDown returns early once the component is gone, so an
    // explicit tearDown before destruction does no harm.
    ~PluginInstance() { tearDown(TeardownOrder::controllerFirst); }

    // A copy would share the same COM objects and run tearDown on them a second time.
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    void tearDown(TeardownOrder order)
    {
        // An empty component means this instance is already torn down.
        if (!component)
            return;
        // Processing is stopped and the component deactivated before disconnecting and
        // terminating.
        if (active)
            deactivate();
        disconnect();
        if (order == TeardownOrder::controllerFirst)
        {
            controller->terminate();
            component->terminate();
            controller.reset();
            // The processor is an interface of the component's object, so it is released together
            // with the component.
            processor.reset();
            component.reset();
        }
        else
        {
            component->terminate();
            controller->terminate();
            processor.reset();
            component.reset();
            controller.reset();
        }
    }

    /** Buses flagged active by default start inactive until the host activates them. */
    void activateDefaultBuses()
    {
        // All four bus kinds are visited, but only buses flagged default active are switched on,
        // and each activation must answer kResultTrue.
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
        // Both sides must offer IConnectionPoint; otherwise the constructor fails here.
        auto componentPoint = component.query<vst::IConnectionPoint>();
        auto controllerPoint = controller.query<vst::IConnectionPoint>();
        require(componentPoint && controllerPoint, "IConnectionPoint on both sides");

        if (kind == Connection::direct)
        {
            // Direct: each side is handed the other's own connection point, component first.
            require(componentPoint->connect(controllerPoint.get()) == kResultOk, "component connect");
            require(controllerPoint->connect(componentPoint.get()) == kResultOk, "controller connect");
        }
        else
        {
            // Each proxy stands for one side and is connected to the other. The component's proxy
            // carries the component's messages to the controller, and the controller's proxy
            // carries them the other way, so both are needed for two-way messages.
            componentProxy = makeHostObject<ConnectionProxy>(componentPoint);
            controllerProxy = makeHostObject<ConnectionProxy>(controllerPoint);
            require(componentProxy->connect(controllerPoint.get()) == kResultOk, "component proxy connect");
            require(controllerProxy->connect(componentPoint.get()) == kResultOk, "controller proxy connect");
        }
        // Remembered so that disconnect undoes the same kind of connection.
        connection = kind;
    }

    void disconnect()
    {
        // Nothing to undo when never connected or already disconnected.
        if (!connection)
            return;
        if (*connection == Connection::direct)
        {
            // The points are queried again; each query holds its own reference only for this call.
            auto componentPoint = component.query<vst::IConnectionPoint>();
            auto controllerPoint = controller.query<vst::IConnectionPoint>();
            componentPoint->disconnect(controllerPoint.get());
            controllerPoint->disconnect(componentPoint.get());
        }
        else
        {
            // close disconnects each source from its proxy and drops the proxy's references before
            // the proxies are released.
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
        // Always 32-bit samples; the setup's mode, block size and rate are passed on as given.
        vst::ProcessSetup processSetup{setup.processMode, vst::kSample32, setup.maxBlockSize,
                                       setup.sampleRate};
        // Host order: setupProcessing while inactive, then setActive, then setProcessing.
        require(processor->setupProcessing(processSetup) == kResultOk, "setupProcessing");
        require(component->setActive(true) == kResultOk, "setActive(true)");
        require(processor->setProcessing(true) == kResultOk, "setProcessing(true)");
        // Kept for run, which uses it as the block size.
        maxBlockSize = setup.maxBlockSize;
        active = true;
    }

    void deactivate()
    {
        // The reverse of activate; results are ignored so teardown goes on regardless.
        processor->setProcessing(false);
        component->setActive(false);
        active = false;
    }

    /** Channel counts of the current main bus arrangements. */
    std::pair<int, int> mainChannelCounts() const
    {
        // Bus 0 in each direction; getChannelCount counts the speakers set in the arrangement.
        vst::SpeakerArrangement in = 0, out = 0;
        require(processor->getBusArrangement(vst::kInput, 0, in) == kResultTrue, "getBusArrangement(in)");
        require(processor->getBusArrangement(vst::kOutput, 0, out) == kResultTrue, "getBusArrangement(out)");
        return {arr::getChannelCount(in), arr::getChannelCount(out)};
    }

    //==============================================================================
    std::vector<vst::ParameterInfo> parameterInfos() const
    {
        // Sized from the controller's count, and every index must answer kResultOk.
        std::vector<vst::ParameterInfo> infos((size_t)controller->getParameterCount());
        for (size_t i = 0; i < infos.size(); ++i)
            require(controller->getParameterInfo((int32)i, infos[i]) == kResultOk, "getParameterInfo");
        return infos;
    }

    /** The id of the parameter with this title, or noParameter. */
    vst::ParamID idOf(const juce::String& title) const
    {
        // Titles are compared exactly, so "Enabled" and "Enable" are different parameters. Each
        // call fetches every info again.
        for (const auto& info : parameterInfos())
            if (fromVst(info.title) == title)
                return info.id;
        return noParameter;
    }

    /** The id of the only parameter with this flag, or noParameter. */
    vst::ParamID idWithFlag(int32 flag) const
    {
        // Returns the first parameter carrying the flag, in the controller's order.
        for (const auto& info : parameterInfos())
            if ((info.flags & flag) != 0)
                return info.id;
        return noParameter;
    }

    std::vector<char> componentState() const
    {
        // A fresh stream for each call, so the bytes returned are exactly what getState wrote.
        auto stream = makeHostObject<MemoryStream>();
        require(component->getState(stream.get()) == kResultOk, "component getState");
        return stream->data();
    }

    /** Component setState, then the controller follows, as a host restores a project. */
    tresult restoreState(const std::vector<char>& state)
    {
        // Two separate streams, because the component's read moves the position; the controller
        // must start at byte 0 too.
        auto stream = makeHostObject<MemoryStream>(state);
        const auto result = component->setState(stream.get());
        auto controllerStream = makeHostObject<MemoryStream>(state);
        // The controller's result is ignored; the component's decides what restoreState returns.
        controller->setComponentState(controllerStream.get());
        return result;
    }

    juce::String valueText(vst::ParamID id, vst::ParamValue normalized) const
    {
        // Zero-initialised, so the buffer is terminated even if the plug-in writes nothing.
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
        // One input and one output bus are always declared, even when their channel arrays are
        // null; only the input carries silence flags.
        vst::AudioBusBuffers inBus{};
        inBus.numChannels = numIn;
        inBus.silenceFlags = inputSilenceFlags;
        inBus.channelBuffers32 = inputs;
        vst::AudioBusBuffers outBus{};
        outBus.numChannels = numOut;
        outBus.channelBuffers32 = outputs;

        // No process context and no events are passed; the mode is always realtime.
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
        // The output bus is copied back after the call so tests can read the silence flags the
        // plug-in set.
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
        // The length comes from the first channel, and an empty signal gives 0.
        const int total = input.empty() ? 0 : (int)input[0].size();
        Signal output((size_t)numOutputChannels, std::vector<float>((size_t)total));
        // The block buffers are reused across blocks and refilled each time.
        Signal inBlock(input.size()), outBlock((size_t)numOutputChannels);
        std::vector<float*> inPointers(input.size()), outPointers((size_t)numOutputChannels);

        int position = 0;
        // block == 0 forces at least one call, so an empty input still makes one zero-length
        // process call; the break below ends it.
        for (int block = 0; position < total || block == 0; ++block)
        {
            // The pick is clamped to the range from 0 to the samples left. For example, with 1000
            // total at position 900, a pick of 300 gives 100. A pick of 0 makes a zero-length call
            // and moves nothing.
            const int n = std::min(total - position, std::max(0, nextBlockSize()));
            for (size_t ch = 0; ch < input.size(); ++ch)
            {
                // The block is copied from the input so the plug-in never writes into the caller's
                // signal.
                inBlock[ch].assign(input[ch].begin() + position, input[ch].begin() + position + n);
                inPointers[ch] = inBlock[ch].data();
            }
            for (size_t ch = 0; ch < outBlock.size(); ++ch)
            {
                // Filled with NaN, so a sample the plug-in leaves unwritten fails allFinite.
                outBlock[ch].assign((size_t)n, std::numeric_limits<float>::quiet_NaN());
                outPointers[ch] = outBlock[ch].data();
            }

            // A fresh change list for each block. It is passed even when empty, as hosts do.
            ParameterChanges changes;
            if (automation)
                automation(block, n, changes);

            require(processRaw(n, inPointers.data(), (int)input.size(), outPointers.data(), numOutputChannels,
                               &changes) == kResultOk,
                    "process");

            // Each block's output lands at the same position its input came from, so the output
            // lines up with the input whatever the block sizes.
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
        // The lambda reads maxBlockSize on each call, so it uses the size set by the latest
        // activate.
        return runInBlocks(
            input, numOutputChannels, [this] { return maxBlockSize; }, automation);
    }

    // Created with each instance, so its name and message count belong to this instance alone.
    ComPtr<HostApplication> host = makeHostObject<HostApplication>();
    // Handed to the controller in the constructor; tests read its restart flags.
    ComPtr<ComponentHandler> handler = makeHostObject<ComponentHandler>();
    ComPtr<vst::IComponent> component;
    ComPtr<vst::IAudioProcessor> processor;
    ComPtr<vst::IEditController> controller;
    // Set by activate, which is what run relies on.
    int maxBlockSize = 0;

private:
    // Empty while not connected; it decides what disconnect undoes.
    std::optional<Connection> connection;
    ComPtr<ConnectionProxy> componentProxy, controllerProxy;
    // Lets tearDown deactivate only when activate has run.
    bool active = false;
};

/** Automation that sets these parameters at the start of the first block. */
std::function<void(int, int, ParameterChanges&)> atStart(std::vector<std::pair<vst::ParamID, double>> values)
{
    // The values are captured by copy, so the returned automation outlives the caller's vector.
    // Points go at offset 0 of block 0 and nowhere else.
    return [values](int block, int, ParameterChanges& changes)
    {
        if (block == 0)
            for (const auto& [id, value] : values)
                changes.add(id, 0, value);
    };
}

//==============================================================================
// Parameters as the host sees them

struct ExpectedParameter
{
    const char* title;
    // An empty id marks the wrapper's own parameter, which expectStateValuesInRange skips.
    const char* stateId; // id in the plug-in's state, empty for the wrapper's own
    // The default as the controller reports it, in 0 to 1.
    double defaultNormalized;
    double minimum, maximum; // unnormalised range
};

// Listed in the controller's parameter order: ParameterInfosWithoutPrograms compares infos index
// by index against this table.
const ExpectedParameter expectedParameters[] = {
    {"Enabled", "enable", 1.0, 0.0, 1.0},
    {"Threshold", "threshold", 1.0, -18.0, 0.0},
    {"Shape", "shape", 0.0, 0.0, 1.0},
    {"In Gain", "in_gain", 0.5, -18.0, 18.0},
    {"Out Gain", "out_gain", 0.5, -18.0, 18.0},
    {"Enable", "enable_clipper", 1.0, 0.0, 1.0},
    {"Link", "link", 0.0, 0.0, 1.0},
    {"Bypass", "", 0.0, 0.0, 1.0},
};

const ExpectedParameter& expected(const juce::String& title)
{
    for (const auto& p : expectedParameters)
        if (title == p.title)
            return p;
    // A title not in the table throws, so a typo in a test fails loudly.
    throw std::runtime_error("unknown parameter " + title.toStdString());
}

double normalized(const juce::String& title, double plain)
{
    const auto& p = expected(title);
    // A linear map from the plain range to 0 to 1. For example, Threshold -9 gives (-9 + 18) / 18
    // = 0.5, and In Gain 6 gives 24 / 36 ≈ 0.667.
    return (plain - p.minimum) / (p.maximum - p.minimum);
}

/** Every parameter of the plug-in's state is finite and inside its range. */
void expectStateValuesInRange(const std::vector<char>& state)
{
    const auto values = stateParameterValues(state);
    for (const auto& p : expectedParameters)
    {
        // The Bypass entry has no state id and is skipped.
        if (*p.stateId == 0)
            continue;
        const auto found = values.find(p.stateId);
        // ASSERT_NE returns only from this helper, so the calling test continues after a missing
        // entry.
        ASSERT_NE(found, values.end()) << p.stateId;
        EXPECT_TRUE(std::isfinite(found->second)) << p.stateId;
        EXPECT_GE(found->second, p.minimum) << p.stateId;
        EXPECT_LE(found->second, p.maximum) << p.stateId;
    }
}

//==============================================================================
// Fixtures

/** A fresh instance for each test, with the default connection. */
struct Vst3Instance : testing::Test
{
    // Built before each test body and torn down after it, in controller-first order.
    PluginInstance plugin;
};

/** Two factory presets beside the built-in "Initial Patch", so that the wrapper offers three
    programs and a program-change parameter. Made before the instance, removed after it. */
class FactoryPresets
{
public:
    struct Preset
    {
        const char* name;
        double threshold, outGain;
    };
    // Tests check the state against these numbers after loading Beta.
    static constexpr Preset alpha{"Alpha", -6.0, -3.0};
    static constexpr Preset beta{"Beta", -12.0, 3.0};

    FactoryPresets()
    {
        // createDirectory also succeeds when the folder already exists.
        require(folder.createDirectory().wasOk(), "factory preset folder");
        for (const auto& preset : {alpha, beta})
            require(
                folder.getChildFile(juce::String(preset.name) + ".kpre").replaceWithText(presetXml(preset)),
                "preset file");
    }

    // Removes the whole folder, along with anything else inside it.
    ~FactoryPresets() { folder.deleteRecursively(); }

    static juce::String presetXml(const Preset& preset)
    {
        // Every parameter is fixed except threshold and out_gain. juce::String(value, 1) writes
        // one decimal, so -6.0 appears as "-6.0".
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
    // Found under the folder testsupport::productFolder gives.
    juce::File folder = testsupport::productFolder().getChildFile("Presets/Factory");
};

struct Vst3WithPresets : testing::Test
{
    // Declared before plugin, so the preset files exist when the instance is built, and the
    // instance is destroyed before the folder is removed.
    FactoryPresets presets;
    PluginInstance plugin;
};
} // namespace

//==============================================================================
// Module and factory

TEST(Vst3Module, ExportsTheEntryPointsAndCountsEntries)
{
    auto& module = PluginModule::get();
    // load is a no-op when the module is already open, and fills handle for dlsym below.
    module.load();
    EXPECT_NE(dlsym(module.handle, "GetPluginFactory"), nullptr);

    // Nested entries, as when two hosts in one process share the module.
    EXPECT_TRUE(module.enterModule(module.handle));
    // ModuleExit balances the extra entry; the environment's TearDown makes the final exit.
    EXPECT_TRUE(module.exitModule());

    // The module stays usable afterwards.
    PluginInstance plugin;
    // Eight parameters, as in expectedParameters.
    EXPECT_EQ(plugin.controller->getParameterCount(), 8);
}

TEST(Vst3Module, EveryFactoryReferenceIsUsableAndReleasable)
{
    auto& module = PluginModule::get();
    module.load();
    // Each GetPluginFactory call hands over one reference, so two adopted pointers must be
    // releasable one at a time.
    auto first = ComPtr<IPluginFactory>::adopt(module.getFactory());
    auto second = ComPtr<IPluginFactory>::adopt(module.getFactory());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->countClasses(), 2);
    EXPECT_EQ(second->countClasses(), 2);
    // Releasing one reference must leave the other usable.
    first.reset();
    EXPECT_EQ(second->countClasses(), 2);
}

TEST(Vst3Factory, FactoryInfo)
{
    PFactoryInfo info{};
    ASSERT_EQ(PluginModule::get().pluginFactory()->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "Kestrune");
    EXPECT_GT(std::strlen(info.url), 0u);
    EXPECT_NE(std::strchr(info.email, '@'), nullptr) << info.email;
    // kUnicode tells hosts to read the class info through IPluginFactory3's wide form.
    EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);

    // A null output pointer must be refused rather than written to.
    EXPECT_EQ(PluginModule::get().pluginFactory()->getFactoryInfo(nullptr), kInvalidArgument);
}

TEST(Vst3Factory, BothClassesInAllThreeInfoForms)
{
    // A borrowed pointer; the module keeps the reference.
    auto* factory = PluginModule::get().pluginFactory();
    auto factory2 = PluginModule::get().factoryAs<IPluginFactory2>();
    auto factory3 = PluginModule::get().factoryAs<IPluginFactory3>();
    ASSERT_TRUE(factory2 && factory3);

    // Two classes, the component and the controller.
    ASSERT_EQ(factory->countClasses(), 2);
    std::vector<std::string> categories, cids;

    for (int32 i = 0; i < 2; ++i)
    {
        PClassInfo info{};
        PClassInfo2 info2{};
        PClassInfoW infoW{};
        ASSERT_EQ(factory->getClassInfo(i, &info), kResultOk);
        ASSERT_EQ(factory2->getClassInfo2(i, &info2), kResultOk);
        ASSERT_EQ(factory3->getClassInfoUnicode(i, &infoW), kResultOk);

        SCOPED_TRACE(info2.category);
        EXPECT_STREQ(info2.name, "Drova Quen");
        EXPECT_STREQ(info2.vendor, "Kestrune");
        EXPECT_STREQ(info2.version, "1.1.0");
        EXPECT_STREQ(info2.subCategories, "Fx|Distortion");
        EXPECT_STREQ(info2.sdkVersion, kVstVersionString);
        EXPECT_EQ(info2.classFlags, 0u);
        EXPECT_EQ(info2.cardinality, PClassInfo::kManyInstances);
        // The last eight bytes of the class id are compared as characters with a fixed text.
        EXPECT_EQ(std::string(info2.cid + 8, 8), "KeStDrQu");

        // The three forms describe the same class.
        EXPECT_EQ(std::memcmp(info.cid, info2.cid, sizeof(TUID)), 0);
        EXPECT_EQ(std::memcmp(infoW.cid, info2.cid, sizeof(TUID)), 0);
        EXPECT_STREQ(info.category, info2.category);
        EXPECT_STREQ(info.name, info2.name);
        EXPECT_EQ(info.cardinality, info2.cardinality);
        EXPECT_STREQ(infoW.category, info2.category);
        EXPECT_EQ(fromVst(infoW.name), info2.name);
        EXPECT_EQ(fromVst(infoW.vendor), info2.vendor);
        EXPECT_EQ(fromVst(infoW.version), info2.version);
        EXPECT_EQ(fromVst(infoW.sdkVersion), info2.sdkVersion);
        EXPECT_STREQ(infoW.subCategories, info2.subCategories);
        EXPECT_EQ(infoW.classFlags, info2.classFlags);
        EXPECT_EQ(infoW.cardinality, info2.cardinality);

        categories.push_back(info2.category);
        cids.emplace_back(info2.cid, info2.cid + sizeof(TUID));
    }

    // Sorted, so the order the factory lists the classes in does not matter.
    std::sort(categories.begin(), categories.end());
    EXPECT_EQ(categories, (std::vector<std::string>{kVstAudioEffectClass, kVstComponentControllerClass}));
    EXPECT_NE(cids[0], cids[1]);

    // The temporary host object lives until the end of the full expression, so the factory may add
    // its own reference during the call.
    EXPECT_EQ(factory3->setHostContext(makeHostObject<HostApplication>().get()), kResultTrue);
}

TEST(Vst3Factory, RefusesUnknownClassesAndInterfaces)
{
    auto* factory = PluginModule::get().pluginFactory();
    const auto componentInfo = PluginModule::get().classInfo(kVstAudioEffectClass);

    TUID unknownCid{};
    // An arbitrary class id that no class of this plug-in has.
    std::memset(unknownCid, 0x5a, sizeof(unknownCid));
    // Preset to a non-null value, so the test shows that createInstance clears it on failure.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_NE(factory->createInstance(unknownCid, vst::IComponent::iid, &object), kResultOk);
    EXPECT_EQ(object, nullptr);

    // The component class is no edit controller.
    object = reinterpret_cast<void*>(1);
    // A valid class asked for an interface it lacks must also fail and clear the output.
    EXPECT_NE(factory->createInstance(componentInfo.cid, vst::IEditController::iid, &object), kResultOk);
    EXPECT_EQ(object, nullptr);
}

//==============================================================================
// Component: interfaces, buses, arrangements

TEST_F(Vst3Instance, OffersTheInterfacesHostsAskFor)
{
    EXPECT_TRUE(plugin.component.query<vst::IAudioProcessor>());
    EXPECT_TRUE(plugin.component.query<vst::IConnectionPoint>());
    EXPECT_TRUE(plugin.component.query<vst::IUnitInfo>());
    EXPECT_TRUE(plugin.component.query<IPluginBase>());
    EXPECT_TRUE(plugin.controller.query<vst::IConnectionPoint>());
    EXPECT_TRUE(plugin.controller.query<vst::IUnitInfo>());
    EXPECT_TRUE(plugin.controller.query<vst::IMidiMapping>());
    EXPECT_FALSE(plugin.component.query<vst::IEditController>()) << "component and controller are separate";

    // Queried on the component, where hosts ask for it.
    EXPECT_TRUE(plugin.component.query<vst::IProcessContextRequirements>());

    // No MIDI input: no controller maps to a parameter.
    auto midi = plugin.controller.query<vst::IMidiMapping>();
    vst::ParamID mapped = 0;
    // All 16 MIDI channels and every controller number on bus 0; any mapping answering kResultTrue
    // fails.
    for (int16 channel = 0; channel < 16; ++channel)
        for (vst::CtrlNumber cc = 0; cc < vst::kCountCtrlNumber; ++cc)
            ASSERT_NE(midi->getMidiControllerAssignment(0, channel, cc, mapped), kResultTrue);

    // There is no editor to ask for under other names.
    EXPECT_EQ(plugin.controller->createView(nullptr), nullptr);
    EXPECT_EQ(plugin.controller->createView("not-a-view-type"), nullptr);
}

TEST_F(Vst3Instance, ControllerClassIdIsTheFactoryControllerClass)
{
    TUID cid{};
    // kResultTrue and kResultOk have the same value in the VST3 SDK, so this matches the check the
    // constructor made.
    ASSERT_EQ(plugin.component->getControllerClassId(cid), kResultTrue);
    const auto controllerInfo = PluginModule::get().classInfo(kVstComponentControllerClass);
    EXPECT_EQ(std::memcmp(cid, controllerInfo.cid, sizeof(TUID)), 0);
}

TEST_F(Vst3Instance, BusesAsDeclared)
{
    EXPECT_EQ(plugin.component->getBusCount(vst::kAudio, vst::kInput), 1);
    EXPECT_EQ(plugin.component->getBusCount(vst::kAudio, vst::kOutput), 1);
    EXPECT_EQ(plugin.component->getBusCount(vst::kEvent, vst::kInput), 0);
    EXPECT_EQ(plugin.component->getBusCount(vst::kEvent, vst::kOutput), 0);

    // Both audio buses are checked the same way, each with its own expected name.
    for (auto [direction, name] : {std::pair{vst::kInput, "Input"}, std::pair{vst::kOutput, "Output"}})
    {
        vst::BusInfo info{};
        ASSERT_EQ(plugin.component->getBusInfo(vst::kAudio, direction, 0, info), kResultTrue);
        EXPECT_EQ(info.mediaType, vst::kAudio);
        EXPECT_EQ(info.direction, direction);
        EXPECT_EQ(info.channelCount, 2);
        EXPECT_EQ(fromVst(info.name), name);
        EXPECT_EQ(info.busType, vst::kMain);
        // The default-active flag the constructor's activateDefaultBuses relied on.
        EXPECT_EQ(info.flags & vst::BusInfo::kDefaultActive, (uint32)vst::BusInfo::kDefaultActive);

        vst::SpeakerArrangement arrangement = 0;
        ASSERT_EQ(plugin.processor->getBusArrangement(direction, 0, arrangement), kResultTrue);
        EXPECT_EQ(arrangement, arr::kStereo);

        // Negative, next and far indexes all answer kResultFalse.
        for (int32 badIndex : {-1, 1, 1000})
            EXPECT_EQ(plugin.component->getBusInfo(vst::kAudio, direction, badIndex, info), kResultFalse);
        // There are no event buses, so index 0 is out of range there.
        EXPECT_EQ(plugin.component->getBusInfo(vst::kEvent, direction, 0, info), kResultFalse);
    }
}

TEST_F(Vst3Instance, BusActivationKeepsProcessingWorking)
{
    for (auto direction : {vst::kInput, vst::kOutput})
    {
        EXPECT_EQ(plugin.component->activateBus(vst::kAudio, direction, 0, false), kResultTrue);
        EXPECT_EQ(plugin.component->activateBus(vst::kAudio, direction, 0, true), kResultTrue);
        // Index 1 is out of range, since each direction has one audio bus.
        EXPECT_EQ(plugin.component->activateBus(vst::kAudio, direction, 1, true), kResultFalse);
        EXPECT_EQ(plugin.component->activateBus(vst::kAudio, direction, -1, true), kResultFalse);
        EXPECT_EQ(plugin.component->activateBus(vst::kEvent, direction, 0, true), kResultFalse);
    }

    // With the input bus switched off the host may hand over no input channels at all.
    ASSERT_EQ(plugin.component->activateBus(vst::kAudio, vst::kInput, 0, false), kResultTrue);
    plugin.activate({48000.0, 256});
    // The outputs start at 1.0, and only their finiteness is checked afterwards.
    std::vector<float> left(256, 1.0f), right(256, 1.0f);
    float* outputs[] = {left.data(), right.data()};
    // Two declared input channels that are both null, as a host might pass with the input bus off.
    float* nullInputs[] = {nullptr, nullptr};
    for (int block = 0; block < 4; ++block)
        ASSERT_EQ(plugin.processRaw(256, nullInputs, 2, outputs, 2), kResultOk);
    EXPECT_TRUE(allFinite({left, right}));
    // Deactivated, so the next activate's setupProcessing comes while inactive.
    plugin.deactivate();

    // Back on: audio flows again.
    ASSERT_EQ(plugin.component->activateBus(vst::kAudio, vst::kInput, 0, true), kResultTrue);
    plugin.activate({48000.0, 256});
    // Sixteen blocks of 256 samples. The peak is taken after sample 1024, well past the latency,
    // and 0.25 is half the tone's amplitude.
    const auto output = plugin.run(sine(2, 4096, 48000.0, 440.0, 0.5f), 2);
    EXPECT_TRUE(allFinite(output));
    EXPECT_GT(peakFrom(output, 1024), 0.25f);
}

struct ArrangementCase
{
    const char* name;
    vst::SpeakerArrangement input, output;
    bool accepted;
};

// gtest prints parameters through this, so failures name the case.
std::ostream& operator<<(std::ostream& out, const ArrangementCase& c)
{
    return out << c.name;
}

class Vst3Arrangements : public testing::TestWithParam<ArrangementCase>
{
protected:
    PluginInstance plugin;
};

TEST_P(Vst3Arrangements, AcceptedOnesProcessRefusedOnesLeaveAWorkingLayout)
{
    const auto& c = GetParam();
    auto in = c.input, out = c.output;
    // Exactly one bus each way. in and out are copies, because the call takes non-const pointers.
    const auto result = plugin.processor->setBusArrangements(&in, 1, &out, 1);

    vst::SpeakerArrangement nowIn = 0, nowOut = 0;
    ASSERT_EQ(plugin.processor->getBusArrangement(vst::kInput, 0, nowIn), kResultTrue);
    ASSERT_EQ(plugin.processor->getBusArrangement(vst::kOutput, 0, nowOut), kResultTrue);

    if (c.accepted)
    {
        ASSERT_EQ(result, kResultTrue);
        // An accepted arrangement must be held as given.
        EXPECT_EQ(nowIn, c.input);
        EXPECT_EQ(nowOut, c.output);
    }
    else
    {
        ASSERT_EQ(result, kResultFalse);
        // What the plug-in holds now is a layout it supports: equal sides, one or two channels.
        EXPECT_EQ(nowIn, nowOut);
        EXPECT_TRUE(arr::getChannelCount(nowIn) == 1 || arr::getChannelCount(nowIn) == 2)
            << std::hex << nowIn;
    }

    // Bus infos follow the arrangement the plug-in holds.
    vst::BusInfo info{};
    ASSERT_EQ(plugin.component->getBusInfo(vst::kAudio, vst::kOutput, 0, info), kResultTrue);
    // The output bus info's channel count must follow the arrangement now held.
    EXPECT_EQ(info.channelCount, arr::getChannelCount(nowOut));

    // Either way the host processes with the arrangement the plug-in reports.
    plugin.activate({44100.0, 512});
    // The test processes with whatever layout the plug-in now holds, accepted or not.
    const auto [numIn, numOut] = plugin.mainChannelCounts();
    // The sine has as many channels as the input bus, and the output is asked for as many as the
    // output bus.
    const auto output = plugin.run(sine(numIn, 8192, 44100.0, 1000.0, 0.5f), numOut);
    EXPECT_TRUE(allFinite(output));
    EXPECT_GT(peakFrom(output, 2048), 0.25f);
    // Even at half amplitude the peak stays below full scale.
    EXPECT_LT(peakFrom(output, 0), 1.0f);
}

// The case name also names each generated test.
INSTANTIATE_TEST_SUITE_P(Table, Vst3Arrangements,
                         testing::Values(ArrangementCase{"MonoToMono", arr::kMono, arr::kMono, true},
                                         ArrangementCase{"StereoToStereo", arr::kStereo, arr::kStereo, true},
                                         ArrangementCase{"MonoToStereo", arr::kMono, arr::kStereo, false},
                                         ArrangementCase{"StereoToMono", arr::kStereo, arr::kMono, false},
                                         ArrangementCase{"FivePointOne", arr::k51, arr::k51, false},
                                         ArrangementCase{"StereoTo51", arr::kStereo, arr::k51, false},
                                         ArrangementCase{"Empty", arr::kEmpty, arr::kEmpty, false},
                                         ArrangementCase{"EmptyInput", arr::kEmpty, arr::kStereo, false},
                                         // Two channels each, but of different speaker types.
                                         ArrangementCase{"StereoToSurroundPair", arr::kStereo,
                                                         arr::kStereoSurround, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Vst3Instance, ArrangementChangesAreRefusedWhileActive)
{
    plugin.activate({48000.0, 256});
    auto mono = arr::kMono;
    auto mono2 = arr::kMono;
    // While active, a change to mono must be refused and stereo kept.
    EXPECT_EQ(plugin.processor->setBusArrangements(&mono, 1, &mono2, 1), kResultFalse);
    EXPECT_EQ(plugin.mainChannelCounts(), std::make_pair(2, 2));
    plugin.deactivate();

    // Mono, then back to stereo, each time inactive.
    EXPECT_EQ(plugin.processor->setBusArrangements(&mono, 1, &mono2, 1), kResultTrue);
    auto stereo = arr::kStereo, stereo2 = arr::kStereo;
    EXPECT_EQ(plugin.processor->setBusArrangements(&stereo, 1, &stereo2, 1), kResultTrue);
    EXPECT_EQ(plugin.mainChannelCounts(), std::make_pair(2, 2));
}

TEST_F(Vst3Instance, MoreBusesThanExistChangeNothing)
{
    vst::SpeakerArrangement ins[] = {arr::kMono, arr::kMono};
    vst::SpeakerArrangement outs[] = {arr::kMono, arr::kMono};
    plugin.processor->setBusArrangements(ins, 2, outs, 2); // JUCE 7 answers kResultOk here
    // Whatever the call answers, the main buses stay stereo.
    EXPECT_EQ(plugin.mainChannelCounts(), std::make_pair(2, 2));

    plugin.activate({48000.0, 512});
    // Processing still works with the layout the plug-in kept.
    EXPECT_TRUE(allFinite(plugin.run(noise(2, 2048, 3), 2)));
}

//==============================================================================
// Processing setups: every common rate with block sizes from 1 to 4096

struct SetupCase
{
    double rate;
    int blockSize;
};

std::ostream& operator<<(std::ostream& out, const SetupCase& c)
{
    // Used by gtest to print a failing case, such as "44100 Hz, blocks of 333".
    return out << c.rate << " Hz, blocks of " << c.blockSize;
}

class Vst3ProcessingSetups : public testing::TestWithParam<SetupCase>
{
protected:
    PluginInstance plugin;
};

TEST_P(Vst3ProcessingSetups, ProcessesFiniteAudioWithTheReportedLatency)
{
    const auto [rate, blockSize] = GetParam();
    EXPECT_EQ(plugin.processor->canProcessSampleSize(vst::kSample32), kResultTrue);
    // No tail before activation; the check is repeated after activation below.
    EXPECT_EQ(plugin.processor->getTailSamples(), vst::kNoTail);

    plugin.activate({rate, blockSize});
    // The latency must match at every rate and block size.
    EXPECT_EQ(plugin.processor->getLatencySamples(), (uint32)reportedLatency);
    EXPECT_EQ(plugin.processor->getTailSamples(), vst::kNoTail);

    // Long enough for the tone to come through the latency whatever the block size.
    const int length = std::max(4 * blockSize, 4096);
    const auto output = plugin.run(sine(2, length, rate, 1000.0, 0.5f), 2);
    EXPECT_TRUE(allFinite(output));
    // Measured over the second half, well past the latency.
    EXPECT_GT(peakFrom(output, (size_t)length / 2), 0.25f);
    EXPECT_LT(peakFrom(output, 0), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Table, Vst3ProcessingSetups,
                         testing::ValuesIn(
                             []
                             {
                                 // 3 rates times 8 block sizes give 24 cases, including blocks of
                                 // 1, 2 and 3 and the odd size 333.
                                 std::vector<SetupCase> cases;
                                 for (double rate : {44100.0, 48000.0, 96000.0})
                                     for (int blockSize : {1, 2, 3, 64, 333, 512, 1024, 4096})
                                         cases.push_back({rate, blockSize});
                                 return cases;
                             }()),
                         [](const auto& info) {
                             // A name such as "44100Hz_333".
                             return std::to_string((int)info.param.rate) + "Hz_" +
                                    std::to_string(info.param.blockSize);
                         });

TEST_F(Vst3Instance, RefusesDoublePrecisionAndAcceptsOfflineMode)
{
    EXPECT_EQ(plugin.processor->canProcessSampleSize(vst::kSample64), kResultFalse);
    vst::ProcessSetup doubles{vst::kRealtime, vst::kSample64, 512, 48000.0};
    // Double precision must be refused at setup as well as by the query.
    EXPECT_EQ(plugin.processor->setupProcessing(doubles), kResultFalse);

    // Offline mode goes only into setupProcessing; processRaw still marks each block as realtime.
    plugin.activate({48000.0, 512, vst::kOffline});
    EXPECT_EQ(plugin.processor->getLatencySamples(), (uint32)reportedLatency);
    EXPECT_TRUE(allFinite(plugin.run(noise(2, 4096, 4), 2)));
}

TEST_F(Vst3Instance, ActivationTellsTheHostAboutTheLatency)
{
    plugin.activate({96000.0, 256});
    EXPECT_EQ(plugin.processor->getLatencySamples(), (uint32)reportedLatency);
    // The restart may come from another thread, so the handler waits for the flag rather than
    // checking once.
    EXPECT_TRUE(plugin.handler->waitForRestartFlags(vst::kLatencyChanged));
}

TEST_F(Vst3Instance, SuspendAndResumeRepeatedly)
{
    for (int round = 0; round < 3; ++round)
    {
        // Round 0 runs at 44100 Hz with blocks of 128, round 1 at 96000 with 256, and round 2 at
        // 44100 with 512.
        plugin.activate({round == 1 ? 96000.0 : 44100.0, 128 << round});
        EXPECT_EQ(plugin.processor->getLatencySamples(), (uint32)reportedLatency);
        EXPECT_TRUE(allFinite(plugin.run(noise(2, 3000, (unsigned)round), 2)));
        // Deactivated each round, so the next setupProcessing comes while inactive.
        plugin.deactivate();
    }
    // setProcessing and setActive repeated with the same value are harmless.
    plugin.activate({48000.0, 512});
    // A second setProcessing(true) and setActive(true) on an already running instance must both
    // succeed.
    EXPECT_EQ(plugin.processor->setProcessing(true), kResultOk);
    EXPECT_EQ(plugin.component->setActive(true), kResultOk);
    EXPECT_TRUE(allFinite(plugin.run(noise(2, 1024, 9), 2)));
}

//==============================================================================
// process(): block sizes, empty and odd buffers, silence

TEST(Vst3Process, BlockPartitioningDoesNotChangeTheOutput)
{
    // A long input, so many varied blocks are compared.
    const auto input = noise(2, 40000, 21);
    const std::vector<std::pair<juce::String, double>> settings = {
        {"Threshold", -9.0}, {"Shape", 0.4}, {"In Gain", 6.0}, {"Out Gain", -3.0}};

    // A fresh instance for each run, so both runs start from the same state and receive the same
    // automation at sample 0.
    auto runWith = [&](const std::function<int()>& nextBlockSize)
    {
        PluginInstance plugin;
        std::vector<std::pair<vst::ParamID, double>> automation;
        for (const auto& [title, plain] : settings)
            automation.emplace_back(plugin.idOf(title), normalized(title, plain));
        plugin.activate({48000.0, 4096});
        return plugin.runInBlocks(input, 2, nextBlockSize, atStart(automation));
    };

    // The reference uses full blocks of 4096, the prepared maximum.
    const auto reference = runWith([] { return 4096; });
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> sizes(0, 4096); // zero-length calls in between
    bool first = true;
    // The first block is one sample long, so the automation arrives in a block of size 1. After
    // that, sizes are random from 0 to 4096, including zero-length calls.
    const auto varied = runWith([&] { return std::exchange(first, false) ? 1 : sizes(rng); });

    ASSERT_TRUE(allFinite(varied));
    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < reference[ch].size(); ++i)
            ASSERT_NEAR(varied[ch][i], reference[ch][i], 1e-5f) << "channel " << ch << " sample " << i;
}

TEST_F(Vst3Instance, ZeroLengthCallsWithNullBuffersAreParameterFlushes)
{
    plugin.activate({48000.0, 512});
    const auto threshold = plugin.idOf("Threshold");

    // What validators send to flush parameters: no samples, no buses, only changes.
    ParameterChanges changes;
    changes.add(threshold, 0, normalized("Threshold", -12.0));
    // Zero-initialised: no samples and no buses, only parameter changes.
    vst::ProcessData flush{};
    flush.processMode = vst::kRealtime;
    flush.symbolicSampleSize = vst::kSample32;
    flush.inputParameterChanges = &changes;
    ASSERT_EQ(plugin.processor->process(flush), kResultOk);
    // The flushed change must reach the processor, as the state shows.
    EXPECT_NEAR(stateParameterValues(plugin.componentState())["threshold"], -12.0, 1e-4);

    // No samples, buses present but without channel arrays, or with null channels.
    ASSERT_EQ(plugin.processRaw(0, nullptr, 2, nullptr, 2), kResultOk);
    float* nullChannels[] = {nullptr, nullptr};
    ASSERT_EQ(plugin.processRaw(0, nullChannels, 2, nullChannels, 2), kResultOk);

    // No samples and no buses at all, without changes either.
    vst::ProcessData empty{};
    empty.symbolicSampleSize = vst::kSample32;
    // Zero-initialised apart from the sample size, so processMode is 0 and there is no change list
    // either.
    ASSERT_EQ(plugin.processor->process(empty), kResultOk);

    // Audio flows normally afterwards.
    const auto output = plugin.run(sine(2, 8192, 48000.0, 500.0, 0.9f), 2);
    EXPECT_TRUE(allFinite(output));
    // A 0.9 amplitude tone is far above -12 dB (about 0.251), so the output peak should sit at the
    // new threshold within 0.02.
    EXPECT_NEAR(peakFrom(output, 4096), decibelsToGain(-12.0), 0.02f) << "clipped at the new threshold";
}

TEST_F(Vst3Instance, OddBuffersFromTheHostNeverCrashOrLeakNonFiniteOutput)
{
    plugin.activate({48000.0, 256});
    const int n = 256;
    auto signal = noise(2, n, 8);
    std::vector<float> outLeft(n), outRight(n);
    float* outputs[] = {outLeft.data(), outRight.data()};
    float* inputs[] = {signal[0].data(), signal[1].data()};
    float* halfNullInputs[] = {signal[0].data(), nullptr};
    float* halfNullOutputs[] = {outLeft.data(), nullptr};
    std::vector<float> outExtra(n);
    // A third output channel beyond the stereo bus.
    float* threeOutputs[] = {outLeft.data(), outRight.data(), outExtra.data()};

    struct Case
    {
        const char* name;
        float** in;
        int numIn;
        float** out;
        int numOut;
    };
    const Case cases[] = {
        {"one input channel for a stereo bus", inputs, 1, outputs, 2},
        {"a null input channel", halfNullInputs, 2, outputs, 2},
        {"no input channel array", nullptr, 2, outputs, 2},
        {"a null output channel", inputs, 2, halfNullOutputs, 2},
        {"three output channels", inputs, 2, threeOutputs, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Only the stereo outputs are cleared and checked; the extra channel is not examined.
        std::fill(outLeft.begin(), outLeft.end(), 0.0f);
        std::fill(outRight.begin(), outRight.end(), 0.0f);
        // The result is ignored: only the absence of a crash and the finiteness of the output
        // matter.
        plugin.processRaw(n, c.in, c.numIn, c.out, c.numOut);
        EXPECT_TRUE(allFinite({outLeft, outRight}));
    }

    // And without any bus on one side.
    vst::AudioBusBuffers outBus{};
    // An output bus with no input bus at all.
    outBus.numChannels = 2;
    outBus.channelBuffers32 = outputs;
    vst::ProcessData noInputs{};
    noInputs.symbolicSampleSize = vst::kSample32;
    noInputs.numSamples = n;
    noInputs.numOutputs = 1;
    noInputs.outputs = &outBus;
    plugin.processor->process(noInputs);
    EXPECT_TRUE(allFinite({outLeft, outRight}));

    vst::AudioBusBuffers inBus{};
    inBus.numChannels = 2;
    inBus.channelBuffers32 = inputs;
    vst::ProcessData noOutputs{};
    noOutputs.symbolicSampleSize = vst::kSample32;
    noOutputs.numSamples = n;
    noOutputs.numInputs = 1;
    noOutputs.inputs = &inBus;
    // Nothing is checked here but that the call returns.
    plugin.processor->process(noOutputs);

    // Still working afterwards.
    const auto output = plugin.run(sine(2, 4096, 48000.0, 300.0, 0.5f), 2);
    EXPECT_TRUE(allFinite(output));
    EXPECT_GT(peakFrom(output, 2048), 0.25f);
}

TEST_F(Vst3Instance, SilenceFlagsAreHonouredOrIgnoredSafely)
{
    plugin.activate({44100.0, 512});
    // All-zero input for the first part.
    std::vector<float> inLeft(512, 0.0f), inRight(512, 0.0f), outLeft(512), outRight(512);
    float* inputs[] = {inLeft.data(), inRight.data()};
    float* outputs[] = {outLeft.data(), outRight.data()};

    // Silent input flagged as silent: the output is silent, and any output flag it sets is true.
    for (int block = 0; block < 20; ++block)
    {
        vst::AudioBusBuffers seen{};
        // 0b11 flags both input channels silent; seen receives the output bus with any flags the
        // plug-in set.
        ASSERT_EQ(plugin.processRaw(512, inputs, 2, outputs, 2, nullptr, nullptr, 0b11, &seen), kResultOk);
        for (float x : outLeft)
            ASSERT_EQ(x, 0.0f);
        for (float x : outRight)
            ASSERT_EQ(x, 0.0f);
    }

    // A host whose flags claim silence over real samples still gets finite output.
    auto loud = noise(2, 512, 17, 1.0f);
    float* loudInputs[] = {loud[0].data(), loud[1].data()};
    for (int block = 0; block < 10; ++block)
    {
        vst::AudioBusBuffers seen{};
        ASSERT_EQ(plugin.processRaw(512, loudInputs, 2, outputs, 2, nullptr, nullptr, 0b11, &seen),
                  kResultOk);
        ASSERT_TRUE(allFinite({outLeft, outRight}));
        // Only the channels the plug-in flags as silent must really be zero.
        for (int ch = 0; ch < 2; ++ch)
            if ((seen.silenceFlags & (1ull << ch)) != 0)
                for (float x : ch == 0 ? outLeft : outRight)
                    ASSERT_EQ(x, 0.0f) << "flagged silent but is not";
    }
}

//==============================================================================
// Automation through IParameterChanges

TEST_F(Vst3Instance, TheLastPointOfEachQueueReachesTheProcessor)
{
    plugin.activate({48000.0, 256});
    // Ids are looked up before the run, since each lookup fetches every parameter info.
    const auto threshold = plugin.idOf("Threshold"), shape = plugin.idOf("Shape");
    const auto link = plugin.idOf("Link");

    plugin.run(
        noise(2, 256, 1), 2,
        [&](int block, int numSamples, ParameterChanges& changes)
        {
            if (block != 0)
                return;
            // Only the last point of each queue should count. The threshold's 0.5 gives -18 + 0.5
            // × 18 = -9 dB, shape gets 0.25, and link ends at 0.
            changes.add(threshold, 0, 0.9).add(threshold, 100, 0.2).add(threshold, numSamples - 1, 0.5);
            changes.add(shape, 10, 0.25);
            changes.add(link, 0, 1.0).add(link, 200, 0.0);
        });

    const auto values = stateParameterValues(plugin.componentState());
    EXPECT_NEAR(values.at("threshold"), -9.0, 1e-4);
    EXPECT_NEAR(values.at("shape"), 0.25, 1e-6);
    EXPECT_NEAR(values.at("link"), 0.0, 1e-6);
}

struct CeilingCase
{
    const char* name;
    double thresholdDb, outGainDb;
    bool link;
    // The expected peak level in dB, compared through decibelsToGain.
    double ceilingDb; // the smaller of 0 dB and threshold plus the output gain in use
};

std::ostream& operator<<(std::ostream& out, const CeilingCase& c)
{
    return out << c.name;
}

class Vst3Ceiling : public testing::TestWithParam<CeilingCase>
{
protected:
    PluginInstance plugin;
};

TEST_P(Vst3Ceiling, AutomatedSettingsHoldTheOutputAtTheCeiling)
{
    const auto& c = GetParam();
    // Blocks of 480 samples, 10 ms at 48 kHz.
    plugin.activate({48000.0, 480});
    // One second of a full-scale tone, so the clipper is driven hard throughout.
    const auto input = sine(2, 48000, 48000.0, 997.0, 1.0f);
    const auto output =
        plugin.run(input, 2,
                   atStart({{plugin.idOf("Threshold"), normalized("Threshold", c.thresholdDb)},
                            {plugin.idOf("Out Gain"), normalized("Out Gain", c.outGainDb)},
                            {plugin.idOf("Link"), c.link ? 1.0 : 0.0},
                            {plugin.idOf("In Gain"), 1.0}}));

    // For example, -24 dB gives a ceiling of about 0.063.
    const float ceiling = decibelsToGain(c.ceilingDb);
    ASSERT_TRUE(allFinite(output));
    // Checked over the whole output, since the automation applies from sample 0; the factor allows
    // for float rounding.
    EXPECT_LE(peakFrom(output, 0), ceiling * 1.0001f);
    // Measured after the first 4800 samples, 100 ms.
    EXPECT_GT(peakFrom(output, 4800), ceiling * 0.5f)
        << "driven +18 dB into the clipper, it reaches the ceiling";
}

// For example, a threshold of -18 plus an output gain of -6 gives -24, and 0 plus 18 would give 18
// but stops at 0.
INSTANTIATE_TEST_SUITE_P(Table, Vst3Ceiling,
                         testing::Values(CeilingCase{"LowThresholdCutOutput", -18.0, -6.0, false, -24.0},
                                         CeilingCase{"HalfwayBoth", -6.0, -6.0, false, -12.0},
                                         CeilingCase{"GainAboveZeroStopsAtZero", 0.0, 18.0, false, 0.0},
                                         CeilingCase{"LinkIgnoresOutGain", -18.0, 18.0, true, 0.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Vst3Instance, HostileAutomationKeepsTheProcessorFinite)
{
    plugin.activate({48000.0, 256});
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    std::vector<vst::ParamID> ids;
    // Every parameter the controller lists, including the wrapper's bypass.
    for (const auto& info : plugin.parameterInfos())
        ids.push_back(info.id);

    // Non-finite, out-of-range, negative-zero and ordinary values, one per block.
    const std::vector<double> values = {nan, inf, -inf, -1.0, 2.0, 1e30, -0.0, 0.5};
    int round = 0;
    // Eight blocks of 256 samples, so each value is used once.
    const auto output = plugin.run(noise(2, 256 * (int)values.size(), 2, 1.0f), 2,
                                   [&](int block, int numSamples, ParameterChanges& changes)
                                   {
                                       // Each block's value comes from its block number, modulo
                                       // the list size.
                                       const double value = values[(size_t)block % values.size()];
                                       for (auto id : ids)
                                       {
                                           changes.add(id, numSamples + 100, 0.3); // offset past the block
                                           changes.add(id, -5, 0.7);               // negative offset
                                           changes.add(id, numSamples / 2, value); // the last point wins
                                       }
                                       // A point for an unknown id.
                                       changes.add(0x7ffffff0, 0, 0.5); // an id nobody owns
                                       int32 index = 0;
                                       changes.addParameterData(0x7ffffff1, index); // a queue without points
                                       ++round;
                                   });

    // Shows the automation callback ran at all.
    EXPECT_GT(round, 0);
    EXPECT_TRUE(allFinite(output));
    // Whatever was fed in, the values stored in the state stay finite and in range.
    expectStateValuesInRange(plugin.componentState());

    // Finite settings afterwards give finite, audible output again.
    const auto after = plugin.run(sine(2, 8192, 48000.0, 440.0, 0.5f), 2,
                                  atStart({{plugin.idOf("Enabled"), 1.0},
                                           {plugin.idOf("Bypass"), 0.0},
                                           {plugin.idOf("In Gain"), 0.5},
                                           {plugin.idOf("Out Gain"), 0.5},
                                           {plugin.idOf("Threshold"), 1.0}}));
    EXPECT_TRUE(allFinite(after));
    EXPECT_GT(peakFrom(after, 4096), 0.25f);
}

/** Bypassed, the output is the input delayed by exactly the reported latency, so that the host's
    delay compensation holds; before the first input has come through, it is silent. */
void expectDelayedByTheLatency(const Signal& input, const Signal& output)
{
    // The comparison is exact, with no tolerance. For example, output sample 61 must equal input
    // sample 0, and samples 0 to 60 must be exactly zero.
    for (size_t ch = 0; ch < input.size(); ++ch)
        for (size_t i = 0; i < input[ch].size(); ++i)
            ASSERT_EQ(output[ch][i], i < (size_t)reportedLatency ? 0.0f : input[ch][i - reportedLatency])
                << "channel " << ch << " sample " << i;
}

struct BypassCase
{
    const char* name;
    const char* title;
    double bypassedValue;
};

std::ostream& operator<<(std::ostream& out, const BypassCase& c)
{
    return out << c.name;
}

class Vst3Bypass : public testing::TestWithParam<BypassCase>
{
protected:
    PluginInstance plugin;
};

TEST_P(Vst3Bypass, BypassedOutputIsTheInputDelayedByTheLatency)
{
    const auto& c = GetParam();
    // Blocks of up to 300 samples.
    plugin.activate({44100.0, 300});
    const auto input = noise(2, 9000, 33, 1.0f);
    std::mt19937 rng(1);
    // Sizes from 1 to 300, never zero, so the delay must hold across uneven block boundaries.
    std::uniform_int_distribution<int> sizes(1, 300);
    const auto output = plugin.runInBlocks(
        input, 2, [&] { return sizes(rng); }, atStart({{plugin.idOf(c.title), c.bypassedValue}}));
    expectDelayedByTheLatency(input, output);
}

// One case uses the wrapper's own bypass parameter set on; the other sets the plug-in's own enable
// parameter off.
INSTANTIATE_TEST_SUITE_P(Table, Vst3Bypass,
                         testing::Values(BypassCase{"WrapperBypass", "Bypass", 1.0},
                                         BypassCase{"PluginEnableOff", "Enabled", 0.0}),
                         [](const auto& info) { return std::string(info.param.name); });

/** Settings away from every default, in plain units, with the values they leave in the state. */
const std::vector<std::tuple<const char*, const char*, double>> nonDefaultSettings = {
    {"Threshold", "threshold", -7.5}, {"Shape", "shape", 0.6}, {"In Gain", "in_gain", 4.5},
    {"Out Gain", "out_gain", -2.0},   {"Link", "link", 1.0},   {"Enable", "enable_clipper", 0.0},
};

// Written through the controller, as a host's editor would; ControllerEditsReachTheProcessor shows
// that such edits reach the processor's state.
void applyNonDefaultSettings(PluginInstance& plugin)
{
    for (const auto& [title, id, plain] : nonDefaultSettings)
        require(plugin.controller->setParamNormalized(plugin.idOf(title), normalized(title, plain)) ==
                    kResultOk,
                "setParamNormalized");
}

//==============================================================================
// Controller: parameter infos, conversions, texts

TEST_F(Vst3Instance, ParameterInfosWithoutPrograms)
{
    const auto infos = plugin.parameterInfos();
    // With no presets there are exactly as many parameters as the table lists.
    ASSERT_EQ(infos.size(), std::size(expectedParameters));

    std::vector<vst::ParamID> ids;
    for (size_t i = 0; i < infos.size(); ++i)
    {
        const auto& info = infos[i];
        // Compared by index, so the order of the infos matters too.
        const auto& want = expectedParameters[i];
        SCOPED_TRACE(want.title);
        EXPECT_EQ(fromVst(info.title), want.title);
        EXPECT_FALSE(fromVst(info.shortTitle).isEmpty());
        EXPECT_NE(info.flags & vst::ParameterInfo::kCanAutomate, 0);
        EXPECT_EQ(info.flags & vst::ParameterInfo::kIsReadOnly, 0);
        EXPECT_EQ(info.flags & vst::ParameterInfo::kIsProgramChange, 0);
        EXPECT_EQ((info.flags & vst::ParameterInfo::kIsBypass) != 0, std::string(want.title) == "Bypass");
        // Only Bypass is stepped, with two states; every other parameter is continuous.
        EXPECT_EQ(info.stepCount, std::string(want.title) == "Bypass" ? 1 : 0);
        EXPECT_EQ(info.unitId, vst::kRootUnitId);
        EXPECT_NEAR(info.defaultNormalizedValue, want.defaultNormalized, 1e-6);
        EXPECT_NEAR(plugin.controller->getParamNormalized(info.id), want.defaultNormalized, 1e-6);
        ids.push_back(info.id);
    }

    std::sort(ids.begin(), ids.end());
    // After sorting, any duplicate ids sit next to each other, which adjacent_find finds.
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "ids are unique";
}

TEST_F(Vst3Instance, UnitsAreConsistent)
{
    auto units = plugin.controller.query<vst::IUnitInfo>();
    ASSERT_TRUE(units);
    ASSERT_GE(units->getUnitCount(), 1);
    std::vector<vst::UnitID> unitIds;
    for (int32 i = 0; i < units->getUnitCount(); ++i)
    {
        vst::UnitInfo unit{};
        ASSERT_EQ(units->getUnitInfo(i, unit), kResultTrue);
        unitIds.push_back(unit.id);
        // The first unit must be the root, with no parent.
        if (i == 0)
        {
            EXPECT_EQ(unit.id, vst::kRootUnitId);
            EXPECT_EQ(unit.parentUnitId, vst::kNoParentUnitId);
        }
    }
    // Each parameter's unit must be one the controller lists.
    for (const auto& info : plugin.parameterInfos())
        EXPECT_NE(std::find(unitIds.begin(), unitIds.end(), info.unitId), unitIds.end());

    // Preset to a value no unit has, so the test shows the call writes it.
    vst::UnitID busUnit = -5;
    EXPECT_EQ(units->getUnitByBus(vst::kAudio, vst::kInput, 0, 0, busUnit), kResultOk);
    EXPECT_EQ(busUnit, vst::kRootUnitId);
}

TEST_F(Vst3Instance, PlainAndNormalizedValuesRoundTrip)
{
    for (const auto& info : plugin.parameterInfos())
    {
        SCOPED_TRACE(fromVst(info.title));
        // Both ends of the range and points in between.
        for (double v : {0.0, 0.1, 0.25, 0.5, 0.75, 0.9, 1.0})
        {
            const auto plain = plugin.controller->normalizedParamToPlain(info.id, v);
            ASSERT_TRUE(std::isfinite(plain));
            const auto back = plugin.controller->plainParamToNormalized(info.id, plain);
            // Continuous parameters must round-trip within 1e-9; stepped ones within one step,
            // since a value snaps to its step.
            if (info.stepCount == 0)
                EXPECT_NEAR(back, v, 1e-9);
            else // stepped: back on the step the value falls into
                EXPECT_NEAR(back, v, 1.0 / info.stepCount + 1e-9);
        }
        // Runs only for stepped parameters. Each step number is used as a plain value and must
        // come back exactly.
        for (int32 step = 0; step <= info.stepCount && info.stepCount > 0; ++step)
        {
            const auto n = plugin.controller->plainParamToNormalized(info.id, step);
            EXPECT_NEAR(plugin.controller->normalizedParamToPlain(info.id, n), step, 1e-9);
        }
    }
}

struct TextCase
{
    const char* title;
    double normalized;
    const char* text;
};

TEST_F(Vst3Instance, ValueTexts)
{
    // Threshold 0.5 gives -18 + 9 = -9.0 dB. Shape 0.125 shows as 12% but 0.126 as 13%. Enabled
    // reads Bypassed up to 0.5 and Enabled above it.
    const TextCase cases[] = {
        {"Threshold", 0.0, "-18.0dB"}, {"Threshold", 0.5, "-9.0dB"},
        {"Threshold", 1.0, "0.0dB"},   {"Threshold", 0.04 / 18, "-18.0dB"}, // -17.96 dB
        {"Shape", 0.125, "12%"},       {"Shape", 0.126, "13%"},
        {"Shape", 1.0, "100%"},        {"In Gain", 0.0, "-18.0dB"},
        {"In Gain", 0.5, "0.0dB"},     {"In Gain", 1.0, "18.0dB"},
        {"Out Gain", 0.25, "-9.0dB"},  {"Enabled", 0.0, "Bypassed"},
        {"Enabled", 0.5, "Bypassed"},  {"Enabled", 0.51, "Enabled"},
        {"Enable", 0.0, "Off"},        {"Enable", 1.0, "On"},
        {"Link", 0.0, "Unlinked"},     {"Link", 1.0, "Linked"},
        {"Bypass", 0.0, "Off"},        {"Bypass", 1.0, "On"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plugin.valueText(plugin.idOf(c.title), c.normalized), c.text)
            << c.title << " " << c.normalized;

    // The controller never answers for an id it does not have.
    vst::String128 text{};
    // An id the plug-in does not have.
    EXPECT_NE(plugin.controller->getParamStringByValue(0x7ffffff0, 0.5, text), kResultOk);
}

TEST_F(Vst3Instance, TextsParseBackToValues)
{
    // Each text must parse to the given normalised value. For example, In Gain -6 dB gives (-6 +
    // 18) / 36 = 1/3, and Threshold -30 is below -18 so it gives 0.
    const TextCase cases[] = {
        {"Threshold", 0.5, "-9dB"},  {"Threshold", 0.5, "-9.0dB"}, {"Threshold", 0.0, "-30"},
        {"Threshold", 1.0, "words"}, // no number: 0 dB
        {"Threshold", 1.0, "nan"},   // never NaN: the current value (0 dB) or 0 dB
        {"Shape", 1.0, "50%"},       // 50, limited to the range
        {"Shape", 0.25, "0.25"},     {"Shape", 0.0, "-inf"},       {"In Gain", 1.0 / 3, "-6dB"},
        {"In Gain", 0.5, "inf"},     {"Out Gain", 1.0, "99dB"},    {"Link", 0.0, "Linked"},
        {"Bypass", 1.0, "On"},       {"Bypass", 0.0, "Off"},
    };
    for (const auto& c : cases)
    {
        const auto text = toVst(c.text);
        // Preset to -1, so the test shows that parsing writes the value.
        vst::ParamValue value = -1.0;
        ASSERT_EQ(plugin.controller->getParamValueByString(plugin.idOf(c.title),
                                                           const_cast<vst::TChar*>(text.c_str()), value),
                  kResultOk)
            << c.title << " " << c.text;
        EXPECT_NEAR(value, c.normalized, 1e-6) << c.title << " " << c.text;
    }

    // The decibel texts are precise enough to come back within their one decimal.
    for (const char* title : {"Threshold", "In Gain", "Out Gain"})
        for (double v : {0.0, 0.123, 0.5, 0.777, 1.0})
        {
            const auto id = plugin.idOf(title);
            const auto text = toVst(plugin.valueText(id, v));
            vst::ParamValue back = -1.0;
            ASSERT_EQ(
                plugin.controller->getParamValueByString(id, const_cast<vst::TChar*>(text.c_str()), back),
                kResultOk);
            const auto& p = expected(title);
            // Half of the text's last decimal, 0.05 dB, converted to normalised units: 0.05/18 for
            // Threshold and 0.05/36 for the gains.
            EXPECT_NEAR(back, v, 0.05 / (p.maximum - p.minimum) + 1e-6) << title << " " << v;
        }
}

TEST_F(Vst3Instance, ControllerEditsReachTheProcessor)
{
    ASSERT_EQ(plugin.controller->setParamNormalized(plugin.idOf("Threshold"), 0.5), kResultOk);
    // Out Gain at 0.75 gives -18 + 0.75 × 36 = 9 dB.
    ASSERT_EQ(plugin.controller->setParamNormalized(plugin.idOf("Out Gain"), 0.75), kResultOk);
    ASSERT_EQ(plugin.controller->setParamNormalized(plugin.idOf("Link"), 1.0), kResultOk);
    const auto values = stateParameterValues(plugin.componentState());
    EXPECT_NEAR(values.at("threshold"), -9.0, 1e-4);
    EXPECT_NEAR(values.at("out_gain"), 9.0, 1e-4);
    EXPECT_NEAR(values.at("link"), 1.0, 1e-6);

    // Setting an id nobody owns must fail.
    EXPECT_NE(plugin.controller->setParamNormalized(0x7ffffff0, 0.5), kResultOk) << "an id nobody owns";
}

TEST_F(Vst3Instance, OutOfRangeValuesAreLimitedToTheRange)
{
    const auto inf = std::numeric_limits<double>::infinity();
    for (const auto& info : plugin.parameterInfos())
        for (double value : {-1.0, 2.0, 1e30, -inf, inf})
        {
            SCOPED_TRACE(fromVst(info.title) + " set to " + juce::String(value));
            plugin.controller->setParamNormalized(info.id, value);
            // Negative values, -inf included, land on 0; every value above 1 lands on 1.
            EXPECT_EQ(plugin.controller->getParamNormalized(info.id), value < 0.0 ? 0.0 : 1.0);
            vst::String128 text{};
            // Out-of-range text requests only need to return; the result is ignored.
            plugin.controller->getParamStringByValue(info.id, value, text);
        }

    // The processor's copies must be in range too, and processing must stay finite.
    expectStateValuesInRange(plugin.componentState());
    plugin.activate({48000.0, 512});
    EXPECT_TRUE(allFinite(plugin.run(noise(2, 4096, 12, 1.0f), 2)));
}

TEST_F(Vst3Instance, NaNValuesLeaveTheProcessorAsItWas)
{
    applyNonDefaultSettings(plugin);
    // The state with the non-default settings, which NaN must not change.
    const auto before = stateParameterValues(plugin.componentState());

    for (const auto& info : plugin.parameterInfos())
    {
        plugin.controller->setParamNormalized(info.id, std::numeric_limits<double>::quiet_NaN());
        vst::String128 text{};
        plugin.controller->getParamStringByValue(info.id, std::numeric_limits<double>::quiet_NaN(), text);
    }

    // The maps are compared exactly, so every value must be unchanged.
    EXPECT_EQ(stateParameterValues(plugin.componentState()), before);
    plugin.activate({48000.0, 512});
    EXPECT_TRUE(allFinite(plugin.run(noise(2, 4096, 13, 1.0f), 2)));
}

//==============================================================================
// State

TEST(Vst3State, RoundTripIntoAFreshInstance)
{
    std::vector<char> saved;
    std::map<vst::ParamID, double> controllerValues;
    {
        PluginInstance source;
        applyNonDefaultSettings(source);
        saved = source.componentState();
        // The controller's normalised values, compared after the restore.
        for (const auto& info : source.parameterInfos())
            controllerValues[info.id] = source.controller->getParamNormalized(info.id);
    }

    const auto values = stateParameterValues(saved);
    // The state holds the plain values that were set.
    for (const auto& [title, id, plain] : nonDefaultSettings)
        EXPECT_NEAR(values.at(id), plain, 1e-4) << id;
    auto xml = juce::parseXML(stateXmlText(saved));
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "drovaquen");
    EXPECT_EQ(xml->getStringAttribute("version"), "1.1.0");

    PluginInstance target;
    EXPECT_EQ(target.restoreState(saved), kResultTrue);
    // Saving the restored instance must reproduce the saved bytes exactly.
    EXPECT_EQ(target.componentState(), saved) << "the restored instance saves the same bytes";
    for (const auto& [id, value] : controllerValues)
        EXPECT_NEAR(target.controller->getParamNormalized(id), value, 1e-6) << id;
    // The restore must tell the host that parameter values changed.
    EXPECT_NE(target.handler->restartFlags.load() & vst::kParamValuesChanged, 0);
}

TEST(Vst3State, BypassIsSavedAndRestored)
{
    for (bool bypassed : {true, false})
    {
        SCOPED_TRACE(bypassed ? "bypassed" : "not bypassed");
        std::vector<char> saved;
        {
            PluginInstance source;
            ASSERT_EQ(source.controller->setParamNormalized(source.idOf("Bypass"), bypassed ? 1.0 : 0.0),
                      kResultOk);
            saved = source.componentState();
        }

        PluginInstance target;
        // Start from the opposite, so that the restore has something to change.
        ASSERT_EQ(target.controller->setParamNormalized(target.idOf("Bypass"), bypassed ? 0.0 : 1.0),
                  kResultOk);
        ASSERT_EQ(target.restoreState(saved), kResultTrue);
        EXPECT_EQ(target.controller->getParamNormalized(target.idOf("Bypass")), bypassed ? 1.0 : 0.0);

        target.activate({48000.0, 256});
        const auto input = noise(2, 4096, 3, 1.0f);
        const auto output = target.run(input, 2);
        // Bypassed, the output must be the input delayed exactly. Otherwise two samples past the
        // latency must differ from the delayed input.
        if (bypassed)
            expectDelayedByTheLatency(input, output);
        else
            EXPECT_GT(std::abs(output[0][1000] - input[0][1000 - reportedLatency]) +
                          std::abs(output[0][2000] - input[0][2000 - reportedLatency]),
                      0.0f)
                << "processed, so not just the delayed input";
    }
}

TEST(Vst3State, TheCurrentStateFormatIsReadExactly)
{
    // A state written by hand in the documented layout, root tag in capitals: accepted.
    PluginInstance plugin;
    // The root tag is put in capitals and the threshold set to -6.0; both default spellings of the
    // threshold value are tried, since only one will match.
    const auto text = stateXmlText(plugin.componentState())
                          .replace("<drovaquen ", "<DROVAQUEN ")
                          .replace("</drovaquen>", "</DROVAQUEN>")
                          .replace("id=\"threshold\" value=\"0.0\"", "id=\"threshold\" value=\"-6.0\"")
                          .replace("id=\"threshold\" value=\"0\"", "id=\"threshold\" value=\"-6.0\"");
    // Guards against neither replacement matching, which would make the test pass without
    // restoring anything new.
    ASSERT_TRUE(text.contains("value=\"-6.0\"")) << text;
    // The block is restored with no trailing data after it.
    plugin.restoreState(encodeStateBlock(text));
    EXPECT_NEAR(stateParameterValues(plugin.componentState()).at("threshold"), -6.0, 1e-4);
    // The controller must follow the restored value too.
    EXPECT_NEAR(plugin.controller->getParamNormalized(plugin.idOf("Threshold")),
                normalized("Threshold", -6.0), 1e-6);
}

/** Streams a host might hand over that hold no usable state of this plug-in. */
std::vector<std::pair<std::string, std::vector<char>>> unusableStates(const std::vector<char>& valid)
{
    std::vector<std::pair<std::string, std::vector<char>>> cases;
    // Turns a list of byte values into a char vector.
    auto bytes = [](std::initializer_list<int> list)
    {
        std::vector<char> v;
        for (int b : list)
            v.push_back((char)b);
        return v;
    };
    cases.push_back({"empty", {}});
    cases.push_back({"one byte", bytes({0x56})});
    cases.push_back({"header only", std::vector<char>(valid.begin(), valid.begin() + 8)});
    // A zero length field followed by a short text and a zero byte.
    cases.push_back(
        {"zero length field", bytes({0x56, 0x43, 0x32, 0x21, 0, 0, 0, 0, '<', 'a', '/', '>', 0})});
    cases.push_back({"huge length field", [&]
                     {
                         auto v = valid;
                         // The length field is set to the largest positive 32-bit value, far
                         // beyond the stream.
                         v[4] = v[5] = v[6] = (char)0xff, v[7] = 0x7f;
                         return v;
                     }()});
    cases.push_back({"wrong magic", [&]
                     {
                         auto v = valid;
                         // Flips the lowest bit of the first byte, so the magic no longer matches.
                         v[0] ^= 0x01;
                         return v;
                     }()});
    // The root tag is renamed and values changed, so accepting this state would show in the
    // settings.
    cases.push_back({"another product", encodeStateBlock(stateXmlText(valid)
                                                             .replace("<drovaquen ", "<otherproduct ")
                                                             .replace("</drovaquen>", "</otherproduct>")
                                                             .replace("value=\"0.0\"", "value=\"-6.0\""))});
    cases.push_back({"not XML", encodeStateBlock(std::string("this is no XML at all"))});
    cases.push_back({"invalid UTF-8", encodeStateBlock(std::string("<drovaquen x=\"\xc3\x28\"/>"))});
    // 100000 nested openers and no closers.
    cases.push_back({"nested too deep", encodeStateBlock(juce::String::repeatedString("<a>", 100000))});

    // Cut inside the XML text: never a complete document.
    const auto textEnd = 8 + (size_t)readLittleEndian32(valid.data() + 4);
    // Cuts fall inside the header, just after it, and inside the text up to its last byte, so no
    // cut holds a complete document.
    for (size_t cut : {(size_t)4, (size_t)9, (size_t)20, textEnd / 2, textEnd - 2, textEnd - 1})
        cases.push_back(
            {"cut at " + std::to_string(cut), std::vector<char>(valid.begin(), valid.begin() + (long)cut)});

    for (unsigned seed = 1; seed <= 8; ++seed)
    {
        std::mt19937 rng(seed);
        // Each seed gives up to 4999 random bytes.
        std::vector<char> garbage((size_t)(rng() % 5000));
        for (auto& b : garbage)
            b = (char)(rng() & 0xff);
        // Even seeds get the valid magic in front, so the length and text parsing are reached.
        if (seed % 2 == 0 && garbage.size() > 8) // with the right magic in front
            std::copy(valid.begin(), valid.begin() + 4, garbage.begin());
        cases.push_back({"garbage " + std::to_string(seed), garbage});
    }
    return cases;
}

TEST(Vst3State, UnusableStreamsChangeNothing)
{
    PluginInstance plugin;
    applyNonDefaultSettings(plugin);
    // Both the component bytes and the controller's values are compared after each stream.
    const auto before = plugin.componentState();
    std::map<vst::ParamID, double> controllerBefore;
    for (const auto& info : plugin.parameterInfos())
        controllerBefore[info.id] = plugin.controller->getParamNormalized(info.id);

    // A valid state of other settings to cut up and garble.
    std::vector<char> other;
    {
        // The source is destroyed before the loop, leaving only its bytes.
        PluginInstance source;
        other = source.componentState();
    }

    for (const auto& [name, stream] : unusableStates(other))
    {
        SCOPED_TRACE(name);
        plugin.restoreState(stream);
        // ASSERT stops at the first stream that changed something, and SCOPED_TRACE names it.
        ASSERT_EQ(plugin.componentState(), before);
        for (const auto& [id, value] : controllerBefore)
            ASSERT_NEAR(plugin.controller->getParamNormalized(id), value, 1e-6) << id;
    }

    // Null streams must be refused without touching the state.
    EXPECT_EQ(plugin.component->setState(nullptr), kInvalidArgument);
    EXPECT_EQ(plugin.component->getState(nullptr), kInvalidArgument);

    plugin.activate({48000.0, 512});
    EXPECT_TRUE(allFinite(plugin.run(noise(2, 2048, 6), 2)));
}

/** A component state that ends like one with the wrapper's private data section ("JUCEPrivateData"
    after a 64-bit section size), but whose section lies about itself. */
std::vector<char> withPrivateTrailer(std::vector<char> front, const std::vector<char>& section,
                                     juce::uint64 claimedSize)
{
    // The layout is: the front bytes, then the section, then the claimed size as 8 little-endian
    // bytes, then the marker text.
    front.insert(front.end(), section.begin(), section.end());
    for (int i = 0; i < 8; ++i)
        front.push_back((char)((claimedSize >> (8 * i)) & 0xff));
    const std::string magic = "JUCEPrivateData";
    front.insert(front.end(), magic.begin(), magic.end());
    return front;
}

// Disabled: JUCE 7.0.5's VST3 wrapper trusts the section size (the first stream makes it read a
// gigabyte before the block and crash the host) and reads the section as a value tree that may claim
// 2^31 properties (the second keeps setState busy for about a minute). Enable once the wrapper checks
// both.
TEST(Vst3State, DISABLED_PrivateSectionsThatLieAreRefused)
{
    PluginInstance plugin;
    applyNonDefaultSettings(plugin);
    const auto before = plugin.componentState();

    const std::vector<char> hugeProperties = {'x', 0, 4, (char)0xff, (char)0xff, (char)0xff, 0x7f};
    const std::pair<std::string, std::vector<char>> cases[] = {
        {"section larger than the stream", withPrivateTrailer(std::vector<char>(41, 'a'), {}, 0x40000000ull)},
        {"section claiming 2^31 properties",
         withPrivateTrailer(std::vector<char>(24, 0), hugeProperties, hugeProperties.size())},
    };
    for (const auto& [name, stream] : cases)
    {
        SCOPED_TRACE(name);
        plugin.restoreState(stream);
        EXPECT_EQ(plugin.componentState(), before);
    }
}

TEST(Vst3State, ControllerStateCallsAreHarmless)
{
    PluginInstance plugin;
    auto saved = makeHostObject<MemoryStream>();
    const auto result = plugin.controller->getState(saved.get());
    // A controller may implement state or not; either answer is accepted.
    EXPECT_TRUE(result == kResultOk || result == kNotImplemented) << result;
    auto restore = makeHostObject<MemoryStream>(saved->data());
    plugin.controller->setState(restore.get());
    auto garbage = makeHostObject<MemoryStream>(std::vector<char>(100, 'x'));
    // Garbage is handed to both setState and setComponentState; only the parameter count is
    // checked afterwards.
    plugin.controller->setState(garbage.get());
    plugin.controller->setComponentState(garbage.get());
    EXPECT_EQ(plugin.controller->getParameterCount(), 8);
}

//==============================================================================
// Programs

TEST_F(Vst3Instance, WithoutPresetsThereIsOneProgramAndNoProgramParameter)
{
    // Without presets there is no program-change parameter.
    EXPECT_EQ(plugin.idWithFlag(vst::ParameterInfo::kIsProgramChange), noParameter);
    auto units = plugin.controller.query<vst::IUnitInfo>();
    ASSERT_TRUE(units);
    const auto lists = units->getProgramListCount();
    // At most one program list; if one exists, it holds a single named program.
    ASSERT_LE(lists, 1);
    if (lists == 1)
    {
        vst::ProgramListInfo list{};
        ASSERT_EQ(units->getProgramListInfo(0, list), kResultTrue);
        EXPECT_EQ(list.programCount, 1);
        vst::String128 name{};
        EXPECT_EQ(units->getProgramName(list.id, 0, name), kResultTrue);
    }
}

TEST_F(Vst3WithPresets, ProgramListMatchesTheProgramParameter)
{
    const auto programId = plugin.idWithFlag(vst::ParameterInfo::kIsProgramChange);
    ASSERT_NE(programId, noParameter);
    // The program-change parameter makes a ninth parameter.
    EXPECT_EQ(plugin.controller->getParameterCount(), 9);

    vst::ParameterInfo programInfo{};
    for (const auto& info : plugin.parameterInfos())
        if (info.id == programId)
            programInfo = info;
    // Three programs give steps 0 to 2.
    EXPECT_EQ(programInfo.stepCount, 2);
    EXPECT_EQ(programInfo.flags & vst::ParameterInfo::kIsBypass, 0);
    EXPECT_EQ(programInfo.unitId, vst::kRootUnitId);

    const std::vector<juce::String> names = {"Initial Patch", "Alpha", "Beta"};
    // Both the controller and the component must give the same program information.
    for (auto unitSource :
         {plugin.controller.query<vst::IUnitInfo>(), plugin.component.query<vst::IUnitInfo>()})
    {
        ASSERT_TRUE(unitSource);
        ASSERT_EQ(unitSource->getProgramListCount(), 1);
        vst::ProgramListInfo list{};
        ASSERT_EQ(unitSource->getProgramListInfo(0, list), kResultTrue);
        // The list id equals the program parameter's id.
        EXPECT_EQ(list.id, (vst::ProgramListID)programId);
        EXPECT_EQ(list.programCount, programInfo.stepCount + 1);

        vst::UnitInfo root{};
        ASSERT_EQ(unitSource->getUnitInfo(0, root), kResultTrue);
        EXPECT_EQ(root.programListId, list.id);

        for (int32 i = 0; i < list.programCount; ++i)
        {
            vst::String128 name{};
            ASSERT_EQ(unitSource->getProgramName(list.id, i, name), kResultTrue);
            EXPECT_EQ(fromVst(name), names[(size_t)i]);
            // The program parameter's value text at each step must be that program's name.
            EXPECT_EQ(plugin.valueText(programId, plugin.controller->plainParamToNormalized(programId, i)),
                      names[(size_t)i]);
        }
        vst::String128 name{};
        // One past the last program, a negative index and an unknown list must all fail.
        EXPECT_NE(unitSource->getProgramName(list.id, list.programCount, name), kResultTrue);
        EXPECT_NE(unitSource->getProgramName(list.id, -1, name), kResultTrue);
        EXPECT_NE(unitSource->getProgramName(list.id + 1, 0, name), kResultTrue);
    }

    const auto beta = toVst("Beta");
    vst::ParamValue value = -1.0;
    ASSERT_EQ(
        plugin.controller->getParamValueByString(programId, const_cast<vst::TChar*>(beta.c_str()), value),
        kResultOk);
    // "Beta" is program 2 of 0 to 2, which is normalised 1.0.
    EXPECT_NEAR(value, 1.0, 1e-9);
}

TEST_F(Vst3WithPresets, ProgramChangeLoadsThePresetAndTheStateRemembersIt)
{
    const auto programId = plugin.idWithFlag(vst::ParameterInfo::kIsProgramChange);
    ASSERT_NE(programId, noParameter);
    // Plain value 2 selects Beta.
    ASSERT_EQ(plugin.controller->setParamNormalized(programId,
                                                    plugin.controller->plainParamToNormalized(programId, 2)),
              kResultOk);

    const auto saved = plugin.componentState();
    const auto values = stateParameterValues(saved);
    EXPECT_NEAR(values.at("threshold"), FactoryPresets::beta.threshold, 1e-4);
    EXPECT_NEAR(values.at("out_gain"), FactoryPresets::beta.outGain, 1e-4);
    // The state records the loaded preset's file.
    EXPECT_TRUE(
        juce::parseXML(stateXmlText(saved))->getStringAttribute("preset_path").endsWith("/Beta.kpre"));

    // The host hears of the new values through the next process call's output changes (the
    // controller's own copies follow once the host passes them on).
    plugin.activate({48000.0, 64});
    std::vector<float> left(64), right(64);
    float* channels[] = {left.data(), right.data()};
    ParameterChanges reported;
    // The output changes collect what the processor reports back to the host.
    ASSERT_EQ(plugin.processRaw(64, channels, 2, channels, 2, nullptr, &reported), kResultOk);
    for (auto [title, plain] : {std::pair{"Threshold", FactoryPresets::beta.threshold},
                                std::pair{"Out Gain", FactoryPresets::beta.outGain}})
    {
        const auto value = reported.lastValueOf(plugin.idOf(title));
        ASSERT_TRUE(value.has_value()) << title;
        EXPECT_NEAR(*value, normalized(title, plain), 1e-6) << title;
    }
    plugin.deactivate();

    // A fresh instance restored from the state shows the same program as current.
    PluginInstance restored;
    // A fresh instance restored from the saved bytes.
    ASSERT_EQ(restored.restoreState(saved), kResultTrue);
    EXPECT_NEAR(restored.controller->getParamNormalized(programId),
                restored.controller->plainParamToNormalized(programId, 2), 1e-9);
    EXPECT_NEAR(stateParameterValues(restored.componentState()).at("threshold"),
                FactoryPresets::beta.threshold, 1e-4);
}

TEST_F(Vst3WithPresets, OutOfRangeProgramValuesLoadNothingUnexpected)
{
    const auto programId = plugin.idWithFlag(vst::ParameterInfo::kIsProgramChange);
    ASSERT_NE(programId, noParameter);
    const auto initial = stateParameterValues(plugin.componentState());

    // Below the first program.
    plugin.controller->setParamNormalized(programId, -1.0);
    EXPECT_EQ(stateParameterValues(plugin.componentState()), initial)
        << "below the first program: nothing loads";
    plugin.controller->setParamNormalized(programId, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(stateParameterValues(plugin.componentState()), initial) << "NaN: nothing loads";

    // Above the last, expected to clamp to it.
    plugin.controller->setParamNormalized(programId, 2.0);
    const auto values = stateParameterValues(plugin.componentState());
    EXPECT_NEAR(values.at("threshold"), FactoryPresets::beta.threshold, 1e-4) << "above the last: the last";
}

//==============================================================================
// Life cycle

TEST(Vst3Lifecycle, TwentyInstancesOneAfterAnother)
{
    for (int i = 0; i < 20; ++i)
    {
        SCOPED_TRACE(i);
        // Connections alternate between direct and proxied.
        PluginInstance plugin(i % 2 == 0 ? Connection::direct : Connection::proxied);
        ASSERT_EQ(plugin.controller->getParameterCount(), 8);
        // The rate changes every third instance, while the tone below is always generated at 48
        // kHz.
        plugin.activate({i % 3 == 0 ? 44100.0 : 48000.0, 256});
        const auto output = plugin.run(sine(2, 2048, 48000.0, 700.0, 0.5f), 2);
        ASSERT_TRUE(allFinite(output));
        ASSERT_GT(peakFrom(output, 1024), 0.25f);
        // i % 4 below 2 tears down controller first, so both orders are used with both kinds of
        // connection.
        plugin.tearDown(i % 4 < 2 ? TeardownOrder::controllerFirst : TeardownOrder::componentFirst);
    }
}

TEST(Vst3Lifecycle, ProxiedConnectionWorksThroughHostMessages)
{
    PluginInstance plugin(Connection::proxied);
    // Only proxied connections make the controller ask the host for messages.
    EXPECT_GT(plugin.host->messagesCreated.load(), 0) << "the controller introduced itself by message";
    ASSERT_EQ(plugin.controller->getParameterCount(), 8);
    ASSERT_EQ(plugin.controller->setParamNormalized(plugin.idOf("Threshold"), 0.5), kResultOk);
    EXPECT_NEAR(stateParameterValues(plugin.componentState()).at("threshold"), -9.0, 1e-4);
}

TEST(Vst3Lifecycle, TwoInstancesAtOnceStayIndependent)
{
    // One instance is direct and one proxied, both active together.
    PluginInstance bypassed, clipping(Connection::proxied);
    bypassed.activate({48000.0, 256});
    clipping.activate({48000.0, 256});

    const auto input = noise(2, 256, 77, 1.0f);
    const auto bypassId = bypassed.idOf("Bypass");
    // Threshold 0 is -18 dB; with Out Gain at -6 dB the ceiling is -24 dB.
    const auto automation = atStart(
        {{clipping.idOf("Threshold"), 0.0}, {clipping.idOf("Out Gain"), normalized("Out Gain", -6.0)}});

    // Interleaved blocks, as two tracks on one audio thread.
    Signal bypassedOut(2), clippingOut(2);
    for (int block = 0; block < 40; ++block)
    {
        // Each call runs one 256-sample block. Automation is passed only on block 0; nullptr
        // becomes an empty function, so later blocks carry no points.
        const auto a = bypassed.run(input, 2, block == 0 ? atStart({{bypassId, 1.0}}) : nullptr);
        const auto b = clipping.run(input, 2, block == 0 ? automation : nullptr);
        for (size_t ch = 0; ch < 2; ++ch)
        {
            bypassedOut[ch].insert(bypassedOut[ch].end(), a[ch].begin(), a[ch].end());
            clippingOut[ch].insert(clippingOut[ch].end(), b[ch].begin(), b[ch].end());
        }
    }

    // The 40 blocks joined together, the continuous input that each instance saw.
    Signal repeated(2);
    for (int block = 0; block < 40; ++block)
        for (size_t ch = 0; ch < 2; ++ch)
            repeated[ch].insert(repeated[ch].end(), input[ch].begin(), input[ch].end());
    // The delay must hold across the 40 separate run calls.
    expectDelayedByTheLatency(repeated, bypassedOut);
    EXPECT_LE(peakFrom(clippingOut, 0), decibelsToGain(-24.0) * 1.0001f);

    // Each instance's untouched parameters keep their defaults, so neither instance's automation
    // reached the other.
    EXPECT_EQ(bypassed.controller->getParamNormalized(bypassed.idOf("Threshold")), 1.0);
    EXPECT_EQ(clipping.controller->getParamNormalized(clipping.idOf("Bypass")), 0.0);
}

TEST(Vst3Lifecycle, TerminateAndInitializeAgain)
{
    PluginInstance plugin;
    plugin.activate({48000.0, 256});
    plugin.deactivate();

    // The whole host sequence once more on the same objects.
    plugin.disconnect();
    ASSERT_EQ(plugin.controller->terminate(), kResultOk);
    ASSERT_EQ(plugin.component->terminate(), kResultOk);
    // Initialised again component first, then the controller, as in the constructor.
    ASSERT_EQ(plugin.component->initialize(plugin.host.get()), kResultOk);
    ASSERT_EQ(plugin.controller->initialize(plugin.host.get()), kResultOk);
    plugin.connect(Connection::direct);
    // The component handler is handed over again, as in the constructor's sequence.
    ASSERT_EQ(plugin.controller->setComponentHandler(plugin.handler.get()), kResultOk);

    EXPECT_EQ(plugin.controller->getParameterCount(), 8);
    plugin.activate({44100.0, 512});
    // The latency must be reported again after the second initialisation.
    EXPECT_EQ(plugin.processor->getLatencySamples(), (uint32)reportedLatency);
    const auto output = plugin.run(sine(2, 4096, 44100.0, 440.0, 0.5f), 2);
    EXPECT_TRUE(allFinite(output));
    EXPECT_GT(peakFrom(output, 2048), 0.25f);
}
