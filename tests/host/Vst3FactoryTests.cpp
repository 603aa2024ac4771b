// Raw VST3 checks on the built bundle: the module's entry points and its factory.

#include "Vst3TestHost.h"

using namespace vst3host;

//==============================================================================
// Module and factory

TEST(Vst3Module, ExportsTheEntryPointsAndCountsEntries)
{
    // One module object serves every test through get(). Loading it first gives the handle that
    // dlsym and enterModule use below.
    auto& module = PluginModule::get();
    module.load();
    EXPECT_NE(dlsym(module.handle, "GetPluginFactory"), nullptr);

    // Nested entries, as when two hosts in one process share the module.
    EXPECT_TRUE(module.enterModule(module.handle));
    EXPECT_TRUE(module.exitModule());

    // The module stays usable afterwards.
    PluginInstance plugin;
    // A fresh instance still reports its 8 parameters after the extra exit, which shows the
    // factory and controller still work.
    EXPECT_EQ(plugin.controller->getParameterCount(), 8);
}

TEST(Vst3Module, EveryFactoryReferenceIsUsableAndReleasable)
{
    auto& module = PluginModule::get();
    module.load();
    // adopt takes over the reference that each getFactory call hands out without adding another,
    // so the two ComPtrs hold one reference each.
    auto first = ComPtr<IPluginFactory>::adopt(module.getFactory());
    auto second = ComPtr<IPluginFactory>::adopt(module.getFactory());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->countClasses(), 2);
    EXPECT_EQ(second->countClasses(), 2);
    // Dropping the first reference must not destroy the factory while the second still holds one.
    // The countClasses call after it goes through that second reference.
    first.reset();
    EXPECT_EQ(second->countClasses(), 2);
}

TEST(Vst3Factory, FactoryInfo)
{
    PFactoryInfo info{};
    // The info struct is zero-initialised, so any field the factory leaves unset reads as an empty
    // string.
    ASSERT_EQ(PluginModule::get().pluginFactory()->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "Kestrune");
    EXPECT_GT(std::strlen(info.url), 0u);
    EXPECT_NE(std::strchr(info.email, '@'), nullptr) << info.email;
    // kUnicode declares the factory's strings as Unicode, which goes with the IPluginFactory3
    // infos read in the next test.
    EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);

    // A null out-pointer must be refused with kInvalidArgument, not written through.
    EXPECT_EQ(PluginModule::get().pluginFactory()->getFactoryInfo(nullptr), kInvalidArgument);
}

TEST(Vst3Factory, BothClassesInAllThreeInfoForms)
{
    auto* factory = PluginModule::get().pluginFactory();
    // factoryAs queries the newer factory interfaces; both are needed for the three info forms
    // below.
    auto factory2 = PluginModule::get().factoryAs<IPluginFactory2>();
    auto factory3 = PluginModule::get().factoryAs<IPluginFactory3>();
    ASSERT_TRUE(factory2 && factory3);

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

        // Name, vendor and version are the same for both classes, so the category in the trace
        // tells which class a failure came from.
        SCOPED_TRACE(info2.category);
        EXPECT_STREQ(info2.name, "Drova Quen");
        EXPECT_STREQ(info2.vendor, "Kestrune");
        EXPECT_STREQ(info2.version, "1.1.0");
        EXPECT_STREQ(info2.subCategories, "Fx|Distortion");
        EXPECT_STREQ(info2.sdkVersion, kVstVersionString);
        EXPECT_EQ(info2.classFlags, 0u);
        EXPECT_EQ(info2.cardinality, PClassInfo::kManyInstances);
        // Bytes 8 to 15 of the 16-byte id are the same text for both classes, so the inequality of
        // the ids checked after the loop must come from the first eight bytes.
        EXPECT_EQ(std::string(info2.cid + 8, 8), "KeStDrQu");

        // The three forms describe the same class.
        EXPECT_EQ(std::memcmp(info.cid, info2.cid, sizeof(TUID)), 0);
        EXPECT_EQ(std::memcmp(infoW.cid, info2.cid, sizeof(TUID)), 0);
        EXPECT_STREQ(info.category, info2.category);
        EXPECT_STREQ(info.name, info2.name);
        EXPECT_EQ(info.cardinality, info2.cardinality);
        EXPECT_STREQ(infoW.category, info2.category);
        // The W form holds name, vendor, version and sdkVersion as UTF-16, so fromVst converts
        // them for comparison. Category and subCategories stay char, so they are compared as C
        // strings.
        EXPECT_EQ(fromVst(infoW.name), info2.name);
        EXPECT_EQ(fromVst(infoW.vendor), info2.vendor);
        EXPECT_EQ(fromVst(infoW.version), info2.version);
        EXPECT_EQ(fromVst(infoW.sdkVersion), info2.sdkVersion);
        EXPECT_STREQ(infoW.subCategories, info2.subCategories);
        EXPECT_EQ(infoW.classFlags, info2.classFlags);
        EXPECT_EQ(infoW.cardinality, info2.cardinality);

        categories.push_back(info2.category);
        // The id is kept as its raw TUID bytes rather than as a C string, since it may hold zero
        // bytes.
        cids.emplace_back(info2.cid, info2.cid + sizeof(TUID));
    }

    // Sorting makes the comparison independent of the index at which the factory lists each class.
    std::sort(categories.begin(), categories.end());
    EXPECT_EQ(categories, (std::vector<std::string>{kVstAudioEffectClass, kVstComponentControllerClass}));
    EXPECT_NE(cids[0], cids[1]);

    EXPECT_EQ(factory3->setHostContext(makeHostObject<HostApplication>().get()), kResultTrue);
}

TEST(Vst3Factory, RefusesUnknownClassesAndInterfaces)
{
    auto* factory = PluginModule::get().pluginFactory();
    const auto componentInfo = PluginModule::get().classInfo(kVstAudioEffectClass);

    TUID unknownCid{};
    std::memset(unknownCid, 0x5a, sizeof(unknownCid));
    // The out-pointer starts as a non-null value so that the null check afterwards shows that
    // createInstance cleared it on failure.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_NE(factory->createInstance(unknownCid, vst::IComponent::iid, &object), kResultOk);
    EXPECT_EQ(object, nullptr);

    // The component class is no edit controller.
    object = reinterpret_cast<void*>(1);
    // The class exists here, but it does not offer IEditController, so creation must still fail
    // and null the pointer.
    EXPECT_NE(factory->createInstance(componentInfo.cid, vst::IEditController::iid, &object), kResultOk);
    EXPECT_EQ(object, nullptr);
}
