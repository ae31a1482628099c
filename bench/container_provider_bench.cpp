// Resolution costs of the service provider against hand-written equivalents.

#include <benchmark/benchmark.h>

#include <unordered_map>

#include "container/provider/service_provider.h"
#include "container/provider/service_provider_service_extensions.h"
#include "container/registration/service_collection_descriptor_extensions.h"
#include "platform/core/type_builder.h"

namespace Norq::Bench {

class ISingle : public virtual System::Object {
    NORQ_INTERFACE(ISingle)
};
class Single : public ISingle {
    NORQ_OBJECT(Single)
public:
    Single() = default;
};
class Leaf : public virtual System::Object {
    NORQ_OBJECT(Leaf)
public:
    Leaf() = default;
};
class Transient0 : public virtual System::Object {
    NORQ_OBJECT(Transient0)
public:
    Transient0() = default;
};
class Transient1 : public virtual System::Object {
    NORQ_OBJECT(Transient1)
public:
    explicit Transient1(std::shared_ptr<Leaf> a) : a_(std::move(a)) {}

private:
    std::shared_ptr<Leaf> a_;
};
class Transient4 : public virtual System::Object {
    NORQ_OBJECT(Transient4)
public:
    Transient4(std::shared_ptr<Leaf> a, std::shared_ptr<Leaf> b, std::shared_ptr<Leaf> c, std::shared_ptr<Leaf> d)
        : a_(std::move(a)), b_(std::move(b)), c_(std::move(c)), d_(std::move(d)) {}

private:
    std::shared_ptr<Leaf> a_, b_, c_, d_;
};

}  // namespace Norq::Bench

using namespace Norq::Bench;
using LeafPtr = std::shared_ptr<Leaf>;
NORQ_TYPE(Norq::Bench::ISingle) {}
NORQ_TYPE(Norq::Bench::Single) { b.Interfaces<ISingle>().Ctor<>(); }
NORQ_TYPE(Norq::Bench::Leaf) { b.Ctor<>(); }
NORQ_TYPE(Norq::Bench::Transient0) { b.Ctor<>(); }
NORQ_TYPE(Norq::Bench::Transient1) { b.Ctor<LeafPtr>({System::Param("a")}); }
NORQ_TYPE(Norq::Bench::Transient4) {
    b.Ctor<LeafPtr, LeafPtr, LeafPtr, LeafPtr>(
        {System::Param("a"), System::Param("b"), System::Param("c"), System::Param("d")});
}

namespace {

using Ext = Norq::ServiceCollectionDescriptorExtensions;
using Get = Norq::ServiceProviderServiceExtensions;
using System::TypeOf;

std::shared_ptr<Norq::IServiceProvider> Provider() {
    static const std::shared_ptr<Norq::IServiceProvider> provider = [] {
        auto services = std::make_shared<Norq::ServiceCollection>();
        Ext::TryAddSingleton(services, TypeOf<ISingle>(), TypeOf<Single>());
        Ext::TryAddTransient(services, TypeOf<Leaf>(), TypeOf<Leaf>());
        Ext::TryAddTransient(services, TypeOf<Transient0>(), TypeOf<Transient0>());
        Ext::TryAddTransient(services, TypeOf<Transient1>(), TypeOf<Transient1>());
        Ext::TryAddTransient(services, TypeOf<Transient4>(), TypeOf<Transient4>());
        auto p = Norq::ServiceCollectionContainerBuilderExtensions::BuildServiceProvider(services);
        p->GetService(TypeOf<ISingle>());
        return p;
    }();
    return provider;
}

// The floor: a hash-map lookup by type and a shared_ptr copy.
void BM_BaselineMapLookup(benchmark::State& state) {
    std::unordered_map<const System::Type*, System::ObjectPtr> map;
    map[TypeOf<ISingle>()] = std::make_shared<Single>();
    map[TypeOf<Leaf>()] = std::make_shared<Leaf>();
    map[TypeOf<Transient0>()] = std::make_shared<Transient0>();
    const System::Type* key = TypeOf<ISingle>();
    for (auto _ : state) {
        System::ObjectPtr got = map.find(key)->second;
        benchmark::DoNotOptimize(got);
    }
}
BENCHMARK(BM_BaselineMapLookup);

void BM_SingletonGetService(benchmark::State& state) {
    auto provider = Provider();
    const System::Type* key = TypeOf<ISingle>();
    for (auto _ : state) {
        System::ObjectPtr got = provider->GetService(key);
        benchmark::DoNotOptimize(got);
    }
}
BENCHMARK(BM_SingletonGetService);

void BM_SingletonGetRequiredServiceT(benchmark::State& state) {
    auto provider = Provider();
    for (auto _ : state) {
        auto got = Get::GetRequiredService<ISingle>(provider);
        benchmark::DoNotOptimize(got);
    }
}
BENCHMARK(BM_SingletonGetRequiredServiceT);

void BM_SingletonGetServiceThreads(benchmark::State& state) {
    auto provider = Provider();
    const System::Type* key = TypeOf<ISingle>();
    for (auto _ : state) {
        System::ObjectPtr got = provider->GetService(key);
        benchmark::DoNotOptimize(got);
    }
}
BENCHMARK(BM_SingletonGetServiceThreads)->Threads(8)->UseRealTime();

void BM_BaselineMapLookupThreads(benchmark::State& state) {
    static std::unordered_map<const System::Type*, System::ObjectPtr>* map = [] {
        auto* m = new std::unordered_map<const System::Type*, System::ObjectPtr>();
        (*m)[TypeOf<ISingle>()] = std::make_shared<Single>();
        return m;
    }();
    const System::Type* key = TypeOf<ISingle>();
    for (auto _ : state) {
        System::ObjectPtr got = map->find(key)->second;
        benchmark::DoNotOptimize(got);
    }
}
BENCHMARK(BM_BaselineMapLookupThreads)->Threads(8)->UseRealTime();

template <class T>
void BM_Transient(benchmark::State& state) {
    auto provider = Provider();
    const System::Type* key = TypeOf<T>();
    for (auto _ : state) {
        System::ObjectPtr got = provider->GetService(key);
        benchmark::DoNotOptimize(got);
    }
}
BENCHMARK_TEMPLATE(BM_Transient, Transient0);
BENCHMARK_TEMPLATE(BM_Transient, Transient1);
BENCHMARK_TEMPLATE(BM_Transient, Transient4);

void BM_DirectTransient0(benchmark::State& state) {
    for (auto _ : state) {
        System::ObjectPtr got = std::make_shared<Transient0>();
        benchmark::DoNotOptimize(got);
    }
}
BENCHMARK(BM_DirectTransient0);

void BM_DirectTransient1(benchmark::State& state) {
    for (auto _ : state) {
        System::ObjectPtr got = std::make_shared<Transient1>(std::make_shared<Leaf>());
        benchmark::DoNotOptimize(got);
    }
}
BENCHMARK(BM_DirectTransient1);

void BM_DirectTransient4(benchmark::State& state) {
    for (auto _ : state) {
        System::ObjectPtr got = std::make_shared<Transient4>(std::make_shared<Leaf>(), std::make_shared<Leaf>(),
                                                             std::make_shared<Leaf>(), std::make_shared<Leaf>());
        benchmark::DoNotOptimize(got);
    }
}
BENCHMARK(BM_DirectTransient4);

}  // namespace

namespace {
// The cross-cast from Object that every typed read pays, remembered and not.
void BM_CastObjectRemembered(benchmark::State& state) {
    System::ObjectPtr single = std::make_shared<Single>();
    for (auto _ : state) {
        auto got = System::detail::CastObject<ISingle>(single);
        benchmark::DoNotOptimize(got);
    }
}
BENCHMARK(BM_CastObjectRemembered);

void BM_CastObjectDynamic(benchmark::State& state) {
    System::ObjectPtr single = std::make_shared<Single>();
    for (auto _ : state) {
        auto got = std::dynamic_pointer_cast<ISingle>(single);
        benchmark::DoNotOptimize(got);
    }
}
BENCHMARK(BM_CastObjectDynamic);
}  // namespace
