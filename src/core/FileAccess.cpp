#include "core/FileAccess.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrune
{
namespace
{
/** Closes a descriptor when it goes out of scope. */
struct ScopedDescriptor
{
    explicit ScopedDescriptor(int descriptor) : fd(descriptor) {}
    ~ScopedDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    ScopedDescriptor(const ScopedDescriptor&) = delete;
    ScopedDescriptor& operator=(const ScopedDescriptor&) = delete;

    int fd;
};

/** A name no other file in the folder has, hidden and without the target's extension, so a scan
    for that extension never lists a half-written file. Created empty (exclusively). */
juce::File createTemporaryBeside(const juce::File& target)
{
    const auto folder = target.getParentDirectory();
    juce::Random random;
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        const auto candidate = folder.getChildFile("." + target.getFileName() + ".tmp" +
                                                   juce::String::toHexString(random.nextInt64()));
        const int fd =
            ::open(candidate.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0)
        {
            ::close(fd);
            return candidate;
        }
        if (errno != EEXIST)
            break;
    }
    return {};
}

bool writeAndSync(const juce::File& file, const void* data, size_t size)
{
    // Unbuffered: each write below goes straight to the file, so its result is the file's.
    juce::FileOutputStream out(file, 0);
    if (!out.openedOk() || out.getPosition() != 0)
        return false;
    if (size > 0 && !out.write(data, size))
        return false;
    out.flush(); // fsync; a failure shows in the status
    return out.getStatus().wasOk() && out.getPosition() == (juce::int64)size;
}
} // namespace

bool readRegularFile(const juce::File& file, size_t maxBytes, juce::MemoryBlock& content)
{
    content.reset();
    if (file == juce::File())
        return false;

    // Only regular files are even opened: opening a device can have effects of its own. Then
    // non-blocking, so that a FIFO put in its place since returns at once; fstat refuses that.
    const auto path = file.getFullPathName();
    struct stat before
    {
    };
    if (::stat(path.toRawUTF8(), &before) != 0 || !S_ISREG(before.st_mode))
        return false;

    const ScopedDescriptor in(::open(path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (in.fd < 0)
        return false;

    struct stat info
    {
    };
    if (::fstat(in.fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
        (juce::uint64)info.st_size > (juce::uint64)maxBytes)
        return false;

    // Room for one byte more than fstat saw, up to one past the bound: a file that grew since is
    // read on, and refused once it passes the bound rather than cut off.
    juce::MemoryBlock buffer((size_t)info.st_size + 1, false);
    size_t total = 0;
    for (;;)
    {
        if (total == buffer.getSize())
        {
            if (total > maxBytes)
                return false;
            buffer.setSize(maxBytes + 1);
        }
        const auto got =
            ::read(in.fd, static_cast<char*>(buffer.getData()) + total, buffer.getSize() - total);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        total += (size_t)got;
    }

    buffer.setSize(total);
    content.swapWith(buffer);
    return true;
}

bool replaceFileContent(const juce::File& target, const void* data, size_t size)
{
    if (target == juce::File() || target.isDirectory() || (data == nullptr && size > 0))
        return false;

    const auto temporary = createTemporaryBeside(target);
    if (temporary == juce::File())
        return false;

    if (!writeAndSync(temporary, data, size) ||
        ::rename(temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        ::unlink(temporary.getFullPathName().toRawUTF8());
        return false;
    }

    // Makes the rename itself durable; the new content is in place either way.
    const ScopedDescriptor folder(::open(target.getParentDirectory().getFullPathName().toRawUTF8(),
                                         O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd >= 0)
        ::fsync(folder.fd);
    return true;
}
} // namespace kestrune
