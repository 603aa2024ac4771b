// The built module as a shared object: what it exports, and that a host can unload it and load it
// again in the same process (hosts rescan and reload plug-ins without restarting).

#include "LoadedModules.h"

#include <gtest/gtest.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <dlfcn.h>
#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using namespace Steinberg;
using testsupport::isLoaded;
using testsupport::noThreadNamed;

const std::string modulePath = std::string(DROVAQUEN_BUNDLE) + "/Contents/x86_64-linux/Drova Quen.so";

template <class T> T readAt(const std::vector<char>& bytes, size_t offset)
{
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T))
        throw std::runtime_error("truncated ELF file");
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

/** Names the module defines in its dynamic symbol table: everything dlsym can find in it. */
std::set<std::string> definedDynamicSymbols(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto header = readAt<Elf64_Ehdr>(bytes, 0);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        throw std::runtime_error("not a 64-bit ELF file: " + path);

    const auto section = [&](size_t index)
    { return readAt<Elf64_Shdr>(bytes, header.e_shoff + index * header.e_shentsize); };

    std::set<std::string> names;
    for (size_t i = 0; i < header.e_shnum; ++i)
    {
        const auto symbols = section(i);
        if (symbols.sh_type != SHT_DYNSYM)
            continue;
        const auto strings = section(symbols.sh_link);
        for (size_t offset = symbols.sh_entsize; offset + symbols.sh_entsize <= symbols.sh_size;
             offset += symbols.sh_entsize)
        {
            const auto symbol = readAt<Elf64_Sym>(bytes, symbols.sh_offset + offset);
            if (symbol.st_shndx == SHN_UNDEF || symbol.st_name >= strings.sh_size)
                continue;
            const auto* name = bytes.data() + strings.sh_offset + symbol.st_name;
            names.insert(std::string(name, strnlen(name, strings.sh_size - symbol.st_name)));
        }
    }
    return names;
}
} // namespace

TEST(Vst3ModuleExports, OnlyTheThreeEntryPoints)
{
    // Anything more is a name another module could bind to, and a unique symbol (an inline static,
    // for one) would keep the module from ever being unloaded.
    const std::set<std::string> expected{"GetPluginFactory", "ModuleEntry", "ModuleExit"};
    EXPECT_EQ(definedDynamicSymbols(modulePath), expected);
}

TEST(Vst3ModuleLoading, UnloadsAndLoadsAgainInOneProcess)
{
    ASSERT_FALSE(isLoaded(modulePath));

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE("load " + std::to_string(round + 1));
        void* handle = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        const auto enter = reinterpret_cast<bool (*)(void*)>(dlsym(handle, "ModuleEntry"));
        const auto exit = reinterpret_cast<bool (*)()>(dlsym(handle, "ModuleExit"));
        const auto getFactory = reinterpret_cast<IPluginFactory* (*)()>(dlsym(handle, "GetPluginFactory"));
        ASSERT_TRUE(enter != nullptr && exit != nullptr && getFactory != nullptr);
        ASSERT_TRUE(enter(handle));

        // An instance of the audio class, made and released, so that the module's runtime starts
        // and stops once before it is unloaded.
        auto* factory = getFactory();
        ASSERT_NE(factory, nullptr);
        EXPECT_EQ(factory->countClasses(), 2);
        PClassInfo info{};
        ASSERT_EQ(factory->getClassInfo(0, &info), kResultOk);
        void* component = nullptr;
        ASSERT_EQ(factory->createInstance(info.cid, Vst::IComponent::iid, &component), kResultOk);
        ASSERT_NE(component, nullptr);
        // The instance's update request (answered at once by the loopback-only resolver) ends first:
        // one cut off during its name lookup may rightly keep the module loaded for good.
        EXPECT_TRUE(noThreadNamed("Update Checker", 10000)) << "the update request did not end";
        static_cast<Vst::IComponent*>(component)->release();
        factory->release();

        ASSERT_TRUE(exit());
        ASSERT_EQ(dlclose(handle), 0);
        EXPECT_FALSE(isLoaded(modulePath)) << "the module stayed loaded after dlclose";
    }
}
