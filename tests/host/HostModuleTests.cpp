/*
 * Loads the built VST3 module the way a Linux host does, through dlopen and the module's exported
 * entry points, and checks the class list its factory reports. classesOf reads each class through
 * IPluginFactory2 when the factory offers it, or through the older getClassInfo otherwise, and
 * turns it into a FactoryClass. operator== and PrintTo let GoogleTest compare and print whole
 * lists. ModuleEntry must run before GetPluginFactory, and the factory is released before
 * ModuleExit.
 */
#include "host/HostedPlugin.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Steinberg;

// Class details copied out of the SDK's fixed char arrays into strings, so that lists compare by
// value.
struct FactoryClass
{
    std::string category;
    std::string name;
    std::string subCategories;
    std::string vendor;
    std::string version;
    int32 cardinality;

    bool operator== (const FactoryClass& other) const
    {
        return category == other.category && name == other.name && subCategories == other.subCategories &&
               vendor == other.vendor && version == other.version && cardinality == other.cardinality;
    }
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to print mismatched
// elements rather than raw bytes.
void PrintTo (const FactoryClass& c, std::ostream* os)
{
    *os << "{" << c.category << ", " << c.name << ", " << c.subCategories << ", " << c.vendor << ", "
        << c.version << ", cardinality " << c.cardinality << "}";
}

// The class list a host reads from the module's factory, with the details of IPluginFactory2.
std::vector<FactoryClass> classesOf (IPluginFactory& factory)
{
    IPluginFactory2* factory2 = nullptr;
    // On success queryInterface hands back a counted reference, released at the end; on failure
    // factory2 stays null and the plain getClassInfo path is used.
    EXPECT_EQ (factory.queryInterface (IPluginFactory2::iid, (void**)&factory2), kResultOk);

    std::vector<FactoryClass> classes;
    for (int32 i = 0; i < factory.countClasses(); ++i)
    {
        // Zeroed first: the fallback fills only the fields PClassInfo2 shares with PClassInfo at
        // its start, so subCategories, vendor and version stay zeroed there.
        PClassInfo2 info{};
        if (factory2 != nullptr)
            EXPECT_EQ (factory2->getClassInfo2 (i, &info), kResultOk) << i;
        else
            EXPECT_EQ (factory.getClassInfo (i, reinterpret_cast<PClassInfo*> (&info)), kResultOk) << i;

        classes.push_back (
            {info.category, info.name, info.subCategories, info.vendor, info.version, info.cardinality});
    }

    if (factory2 != nullptr)
        factory2->release();
    return classes;
}

// JUCE 7.0.5's VST3 client registers the effect and its controller and nothing else: it has no compatibility
// class, and the framework is not ours to change.
TEST (HostedModule, FactoryListsTheEffectAndItsControllerOnly)
{
    const auto library = juce::File (hosted::bundlePath())
                             .getChildFile ("Contents/x86_64-linux/MORVELIAN.so")
                             .getFullPathName();

    // As a Linux host opens the module: dlopen, ModuleEntry with the handle, GetPluginFactory; ModuleExit
    // last.
    const std::unique_ptr<void, int (*) (void*)> handle (dlopen (library.toRawUTF8(), RTLD_NOW | RTLD_LOCAL),
                                                         dlclose);
    ASSERT_NE (handle, nullptr) << dlerror();

    using EntryFunction = bool (*) (void*);
    using ExitFunction = bool (*)();
    using FactoryFunction = IPluginFactory* (*)();
    const auto moduleEntry = reinterpret_cast<EntryFunction> (dlsym (handle.get(), "ModuleEntry"));
    const auto moduleExit = reinterpret_cast<ExitFunction> (dlsym (handle.get(), "ModuleExit"));
    const auto getPluginFactory =
        reinterpret_cast<FactoryFunction> (dlsym (handle.get(), "GetPluginFactory"));
    ASSERT_NE (moduleEntry, nullptr);
    ASSERT_NE (moduleExit, nullptr);
    ASSERT_NE (getPluginFactory, nullptr);

    ASSERT_TRUE (moduleEntry (handle.get()));
    if (auto* factory = getPluginFactory(); factory != nullptr)
    {
        // Order matters: the vectors compare element by element, in the factory's index order.
        const std::vector<FactoryClass> expected = {
            {"Audio Module Class", "MORVELIAN", "Fx", "Velto", "1.0.0", PClassInfo::kManyInstances},
            {"Component Controller Class", "MORVELIAN", "Fx", "Velto", "1.0.0", PClassInfo::kManyInstances},
        };
        EXPECT_EQ (classesOf (*factory), expected);
        // The factory is released before ModuleExit runs; the handle's deleter closes the library
        // afterwards, and on any early ASSERT return too.
        factory->release();
    }
    else
    {
        ADD_FAILURE() << "GetPluginFactory returned no factory";
    }
    EXPECT_TRUE (moduleExit());
}
} // namespace
