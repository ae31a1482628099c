#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/core/assembly.h"
#include "platform/core/boxing.h"
#include "platform/core/exceptions.h"
#include "platform/core/system.h"
#include "platform/core/type.h"

using namespace System;
using System::Reflection::Assembly;

namespace {

void CheckModule(Assembly* module) {
    auto types = module->GetTypes();
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(types[0]->FullName(), "Hotfix.Probe");  // definition order
    EXPECT_EQ(types[1]->FullName(), "Hotfix.HotfixMain");
    const Type* probe = module->GetType("Hotfix.Probe");
    EXPECT_EQ(probe->Assembly(), module);
    // By name alone the first module loaded in this process answers.
    ASSERT_NE(Type::GetType("Hotfix.Probe"), nullptr);
    EXPECT_EQ(Type::GetType("Hotfix.Probe")->FullName(), "Hotfix.Probe");
    // The module's record points at the host's interface record.
    EXPECT_TRUE(TypeOf<IDisposable>()->IsAssignableFrom(probe));
    EXPECT_TRUE(probe->IsDefined(TypeOf<Attribute>()));

    auto instance = module->CreateInstance("Hotfix.Probe");
    auto disposable = std::dynamic_pointer_cast<IDisposable>(instance);
    ASSERT_TRUE(disposable);
    EXPECT_EQ(instance->GetType(), probe);
    disposable->Dispose();

    const Type* main = module->GetType("Hotfix.HotfixMain");
    const auto flags = BindingFlags::Public | BindingFlags::Static;
    EXPECT_EQ(Unbox<int>(main->GetMethod("Disposals", flags)->Invoke(nullptr, {})), 1);
    try {
        main->GetMethod("Fail", flags)->Invoke(nullptr, {});
        FAIL() << "the module's error did not arrive";
    } catch (const InvalidOperationException& e) {
        EXPECT_EQ(e.Message(), "from the module");
    }
    EXPECT_EQ(module->CreateInstance("Hotfix.Missing"), nullptr);
}

TEST(Module, LoadFromFile) { CheckModule(Assembly::LoadFile(NORQ_TEST_MODULE)); }

TEST(Module, LoadFromImageInMemory) {
    std::ifstream in(NORQ_TEST_MODULE, std::ios::binary);
    std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(image.empty());
    Assembly* module = Assembly::Load(image, "hotfixproject_dll");
    EXPECT_EQ(module->GetName(), "hotfixproject_dll");
    CheckModule(module);
    EXPECT_EQ(Assembly::GetAssemblies().front(), Assembly::Host());
}

TEST(Module, EachImageInMemoryLoadsAsAModuleOfItsOwn) {
    // The loader knows a module by the path it was opened under; a second image must
    // not be taken for the first one.
    std::ifstream in(NORQ_TEST_MODULE, std::ios::binary);
    std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Assembly* first = Assembly::Load(image, "first");
    Assembly* second = Assembly::Load(image, "second");
    ASSERT_NE(first, second);
    CheckModule(first);
    CheckModule(second);
}

TEST(Module, TheCheckReadsTheSealedCopyThatLoads) {
    std::ifstream in(NORQ_TEST_MODULE, std::ios::binary);
    std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t before = Assembly::GetAssemblies().size();
    auto refuse = [](std::span<const uint8_t>) { throw InvalidOperationException("refused"); };
    EXPECT_THROW(Assembly::Load(image, "refused", refuse), InvalidOperationException);
    EXPECT_EQ(Assembly::GetAssemblies().size(), before);

    // Whatever happens to the caller's buffer once the check has passed, the loader
    // reads the bytes the check read.
    const std::vector<uint8_t> original = image;
    Assembly* module = Assembly::Load(image, "checked", [&](std::span<const uint8_t> sealed) {
        EXPECT_NE(sealed.data(), image.data());
        EXPECT_TRUE(std::ranges::equal(sealed, original));
        std::fill(image.begin(), image.end(), uint8_t{0});
    });
    EXPECT_EQ(Assembly::GetAssemblies().size(), before + 1);
    CheckModule(module);
}

TEST(Module, NotAModuleIsAnIoError) {
    const uint8_t junk[] = {1, 2, 3, 4};
    EXPECT_THROW(Assembly::Load(junk, "junk"), IOException);
    EXPECT_THROW(Assembly::LoadFile("/nonexistent/module.so"), IOException);
}

}  // namespace
