#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "container/callsite/stack_guard.h"
#include "platform/core/stack.h"
#include "fixtures.h"

namespace {

using namespace Norq;
using System::Type;

class DeepNode : public virtual System::Object {};

// Classes made at run time: each one's constructor takes the previous one.
const Type* previousNode = nullptr;
void BuildDeepNode(System::detail::TypeRecordBuilder& r) {
    std::vector<System::ParameterInfo> parameters;
    if (previousNode) {
        System::ParameterInfo p;
        p.ParameterType = previousNode;
        parameters.push_back(std::move(p));
    }
    r.AddConstructor(std::move(parameters), [](const System::ArgumentList&) { return System::ObjectPtr(); });
}

std::vector<const Type*> MakeChain(int depth) {
    std::vector<const Type*> types;
    previousNode = nullptr;
    for (int i = 0; i < depth; ++i) {
        previousNode = System::detail::RegisterTypeRecord(("Norq::Tests::Deep" + std::to_string(i)).c_str(),
                                                          typeid(DeepNode), System::detail::ShapeOf<DeepNode>(),
                                                          &BuildDeepNode);
        types.push_back(previousNode);
    }
    return types;
}

void RunWithStack(size_t stackSize, const std::function<void()>& body) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, stackSize);
    pthread_t thread;
    auto run = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&body)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

// With the platform's own stack query: the creation continues on workers where the
// stack runs short, and building and releasing the tree never overflows.
TEST(DeepChain, BuildsAndReleasesWithThePlatformsStackQuery) {
    // The platform's answer, counting how often the stack ran short.
    static std::atomic<int> shortStacks{0};
    StackGuard::SetStackQuery([] {
        bool enough = System::Runtime::CompilerServices::RuntimeHelpers::TryEnsureSufficientExecutionStack();
        if (!enough) ++shortStacks;
        return enough;
    });
    constexpr int kDepth = 10000;
    auto types = MakeChain(kDepth);
    ServiceCallSitePtr top;
    auto build = [&] {
        ServiceCollection services;
        for (const Type* t : types) services.Add(ServiceDescriptor::Singleton(t, t));
        CallSiteFactory factory(services);
        CallSiteChain chain;
        top = factory.GetCallSite(types.back(), chain);
    };
    // On a thread with a small stack, so that any build type runs short of it.
    RunWithStack(1 << 20, build);
    int depth = 0;
    for (const ServiceCallSite* site = top.get(); site;) {
        ++depth;
        const auto& parameters = static_cast<const ConstructorCallSite*>(site)->ParameterCallSites();
        site = parameters.empty() ? nullptr : parameters[0].get();
    }
    EXPECT_EQ(depth, kDepth);
    EXPECT_GT(shortStacks, 0) << "the chain never needed a worker";
    // The last reference to the whole tree goes, on a small stack too.
    RunWithStack(1 << 20, [&] { top.reset(); });
    StackGuard::ResetStackQuery();
}

}  // namespace
