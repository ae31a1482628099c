// Building call-site trees: a dependency graph (10% leaves, the rest with three
// dependencies each) and a chain whose depth is the size. The cost per service must
// stay flat as the size grows, and a deep chain must not overflow the stack.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "container/callsite/call_site_factory.h"
#include "container/registration/service_collection.h"
#include "platform/core/type_builder.h"

namespace {

using System::Type;

class BenchNode : public virtual System::Object {};

// Records are made at run time: one class per service whose single constructor
// takes the given services.
const std::vector<const Type*>* pendingDependencies = nullptr;

void BuildNode(System::detail::TypeRecordBuilder& r) {
    std::vector<System::ParameterInfo> parameters;
    for (const Type* d : *pendingDependencies) {
        System::ParameterInfo p;
        p.ParameterType = d;
        parameters.push_back(std::move(p));
    }
    r.AddConstructor(std::move(parameters), [](const System::ArgumentList&) { return System::ObjectPtr(); });
}

const Type* MakeNode(const std::string& name, const std::vector<const Type*>& dependencies) {
    pendingDependencies = &dependencies;
    const Type* t = System::detail::RegisterTypeRecord(name.c_str(), typeid(BenchNode),
                                                       System::detail::ShapeOf<BenchNode>(), &BuildNode);
    pendingDependencies = nullptr;
    return t;
}

struct Graph {
    std::vector<const Type*> types;
    std::shared_ptr<Norq::ServiceCollection> services = std::make_shared<Norq::ServiceCollection>();
};

// 10% leaves first; every later service needs three earlier ones (no cycles).
Graph MakeGraph(int size) {
    Graph g;
    std::mt19937 random(12345);
    const int leaves = std::max(1, size / 10);
    for (int i = 0; i < size; ++i) {
        std::vector<const Type*> dependencies;
        if (i >= leaves) {
            std::uniform_int_distribution<int> pick(0, i - 1);
            for (int k = 0; k < 3; ++k) dependencies.push_back(g.types[static_cast<size_t>(pick(random))]);
        }
        g.types.push_back(MakeNode("Norq::Bench::Graph" + std::to_string(size) + "_" + std::to_string(i), dependencies));
    }
    for (const Type* t : g.types) g.services->Add(Norq::ServiceDescriptor::Singleton(t, t));
    return g;
}

Graph MakeChain(int depth) {
    Graph g;
    for (int i = 0; i < depth; ++i) {
        std::vector<const Type*> dependencies;
        if (i > 0) dependencies.push_back(g.types.back());
        g.types.push_back(MakeNode("Norq::Bench::Chain" + std::to_string(depth) + "_" + std::to_string(i), dependencies));
    }
    for (const Type* t : g.types) g.services->Add(Norq::ServiceDescriptor::Singleton(t, t));
    return g;
}

const Graph& GraphOf(int size) {
    static auto* graphs = new std::map<int, Graph>;
    auto it = graphs->find(size);
    if (it == graphs->end()) it = graphs->emplace(size, MakeGraph(size)).first;
    return it->second;
}

const Graph& ChainOf(int depth) {
    static auto* chains = new std::map<int, Graph>;
    auto it = chains->find(depth);
    if (it == chains->end()) it = chains->emplace(depth, MakeChain(depth)).first;
    return it->second;
}

// Every service of the graph asked for once, from a new factory.
void CallSiteGraph(benchmark::State& state) {
    const Graph& g = GraphOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Norq::CallSiteFactory factory(*g.services);
        for (const Type* t : g.types) {
            Norq::CallSiteChain chain;
            benchmark::DoNotOptimize(factory.GetCallSite(t, chain));
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(CallSiteGraph)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The deepest service of a chain, from a new factory: one request, `depth` levels.
void CallSiteChainDepth(benchmark::State& state) {
    const Graph& g = ChainOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Norq::CallSiteFactory factory(*g.services);
        Norq::CallSiteChain chain;
        benchmark::DoNotOptimize(factory.GetCallSite(g.types.back(), chain));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// 20000 levels need more than one thread's stack: the guard continues on workers.
BENCHMARK(CallSiteChainDepth)->Arg(100)->Arg(1000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// The factory built over the graph alone: copying and checking the registrations.
void CallSiteFactoryPopulate(benchmark::State& state) {
    const Graph& g = GraphOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Norq::CallSiteFactory factory(*g.services);
        benchmark::DoNotOptimize(&factory);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(CallSiteFactoryPopulate)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
