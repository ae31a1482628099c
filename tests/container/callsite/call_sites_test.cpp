/*
 * Tests call sites, the nodes that describe how a service is to be made, from three sides. The
 * first test has a real CallSiteFactory build trees and walks them with a visitor that returns the
 * hooks it passed as text, so one string comparison covers both order and nesting. The others
 * build cache keys, locations and call sites directly and compare hash codes, error messages and
 * the disposal flag. The registered classes come from fixtures.h, their run-time descriptions from
 * fixtures.cpp.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "container/callsite/call_site_visitor.h"
#include "fixtures.h"
#include "platform/core/boxing.h"
#include "platform/core/exceptions.h"

namespace {

using namespace Norq;
using namespace Norq::Tests;
using System::TypeOf;

// Records the hooks a walk passes through.
class RecordingVisitor final : public CallSiteVisitor<int, std::string> {
protected:
    // The cache hooks go on to VisitCallSiteMain, which chooses by kind. Going back to
    // VisitCallSite would choose by location again and land in the same hook without end.
    std::string VisitRootCache(ServiceCallSite& c, int depth) override { return "root:" + VisitCallSiteMain(c, depth); }
    std::string VisitScopeCache(ServiceCallSite& c, int depth) override {
        return "scope:" + VisitCallSiteMain(c, depth);
    }
    // Parameters go through VisitCallSite, so each one's own cache location is looked at again and
    // a nested singleton gets its own "root:". The ";" follows each parameter, so a constructor
    // without any gives "ctor()".
    std::string VisitConstructor(ConstructorCallSite& c, int depth) override {
        std::string out = "ctor(";
        for (const auto& p : c.ParameterCallSites()) out += VisitCallSite(*p, depth + 1) + ";";
        return out + ")";
    }
    std::string VisitConstant(ConstantCallSite&, int) override { return "constant"; }
    std::string VisitServiceProvider(ServiceProviderCallSite&, int) override { return "provider"; }
    std::string VisitIEnumerable(IEnumerableCallSite& c, int depth) override {
        std::string out = "all[";
        for (const auto& p : c.ServiceCallSites()) out += VisitCallSite(*p, depth + 1) + ";";
        return out + "]";
    }
    std::string VisitFactory(FactoryCallSite&, int) override { return "factory"; }
};

// A call site outside the known locations and kinds.
class StrangeCallSite final : public ServiceCallSite {
public:
    // Stores the kind as given, even a value outside the enum, so that Kind() can hand it to the
    // visitor's dispatch.
    StrangeCallSite(ResultCache cache, CallSiteKind kind) : ServiceCallSite(cache), kind_(kind) {}
    const System::Type* ServiceType() const override { return TypeOf<IA>(); }
    const System::Type* ImplementationType() const override { return nullptr; }
    CallSiteKind Kind() const override { return kind_; }

private:
    CallSiteKind kind_;
};

TEST(CallSiteVisitor, DispatchesByLocationThenKind) {
    // The null result does no harm, since VisitFactory only returns a word and the walk never runs
    // the factory.
    ServiceFactory make([](const std::shared_ptr<IServiceProvider>&) -> System::ObjectPtr { return nullptr; });
    auto factory = BuildFactory({ServiceDescriptor::Singleton<IA, A>(), ServiceDescriptor::Transient<IB, B>(),
                                 ServiceDescriptor::Scoped(TypeOf<IC>(), make),
                                 ServiceDescriptor::Singleton<Defaults, Defaults>()});
    RecordingVisitor visitor;
    auto site = CallSiteOf(*factory, TypeOf<Defaults>());
    // Defaults(int = 0, IX = null, int = 5, IEnumerable<IA>): constants have no cache.
    EXPECT_EQ(visitor.VisitCallSite(*site, 0), "root:ctor(constant;constant;constant;root:all[root:ctor();];)");
    // A transient's location is Dispose, for which RecordingVisitor overrides no hook, so no
    // prefix appears.
    EXPECT_EQ(visitor.VisitCallSite(*CallSiteOf(*factory, TypeOf<IB>()), 0), "ctor()");
    EXPECT_EQ(visitor.VisitCallSite(*CallSiteOf(*factory, TypeOf<IC>()), 0), "scope:factory");
    ServiceProviderCallSite provider(TypeOf<A>());
    EXPECT_EQ(visitor.VisitCallSite(provider, 0), "provider");

    // Each bad site has one wrong value and one valid one, so the exception type tells which stage
    // refused it: location first, then kind.
    StrangeCallSite badLocation(ResultCache(static_cast<CallSiteResultCacheLocation>(9), {}), CallSiteKind::Factory);
    EXPECT_THROW(visitor.VisitCallSite(badLocation, 0), System::ArgumentOutOfRangeException);
    StrangeCallSite badKind(ResultCache::None(), static_cast<CallSiteKind>(9));
    EXPECT_THROW(visitor.VisitCallSite(badKind, 0), System::NotSupportedException);
}

TEST(CallSites, CacheKeysAndLocations) {
    EXPECT_EQ(ServiceCacheKey::Empty().GetHashCode(), 9131);
    // Without a type, 9131 takes the place of the type's part of the hash and the slot is XORed
    // in: slot 5 gives 9134.
    EXPECT_EQ(ServiceCacheKey(nullptr, 5).GetHashCode(), 9131 ^ 5);
    const System::Type* t = TypeOf<IA>();
    // The product is taken in uint32_t because it may wrap, and signed overflow is undefined in
    // C++. The cast back to int32_t comes before the XOR with the slot.
    EXPECT_EQ(ServiceCacheKey(t, 3).GetHashCode(), static_cast<int32_t>(static_cast<uint32_t>(t->GetHashCode()) * 397u) ^ 3);
    EXPECT_EQ(ServiceCacheKey(t, 1), ServiceCacheKey(t, 1));
    EXPECT_FALSE(ServiceCacheKey(t, 1) == ServiceCacheKey(t, 0));
    EXPECT_FALSE(ServiceCacheKey(t, 1) == ServiceCacheKey(TypeOf<IB>(), 1));

    EXPECT_EQ(ResultCache(ServiceLifetime::Singleton, t, 2),
              ResultCache(CallSiteResultCacheLocation::Root, ServiceCacheKey(t, 2)));
    EXPECT_EQ(ResultCache(ServiceLifetime::Transient, t, 0).Location, CallSiteResultCacheLocation::Dispose);
    EXPECT_EQ(ResultCache(ServiceLifetime::Scoped, t, 0).Location, CallSiteResultCacheLocation::Scope);
    // A lifetime outside the enum is not an error here: it falls back to no caching.
    EXPECT_EQ(ResultCache(static_cast<ServiceLifetime>(5), t, 0).Location, CallSiteResultCacheLocation::None);
    EXPECT_EQ(ResultCache::None(), ResultCache(CallSiteResultCacheLocation::None, ServiceCacheKey::Empty()));
    EXPECT_EQ(ToText(CallSiteKind::IEnumerable), "IEnumerable");
    EXPECT_EQ(ToText(CallSiteResultCacheLocation::Dispose), "Dispose");
}

TEST(CallSites, ConstructionChecksAndDisposableCapture) {
    // Index 0 relies on B having a single constructor in its record in fixtures.cpp.
    const System::ConstructorInfo* bCtor = TypeOf<B>()->GetConstructors()[0];
    try {
        // The constructor belongs to B, which implements IB but not IA. ADD_FAILURE marks the test
        // failed if nothing is thrown, yet lets the later checks run.
        ConstructorCallSite(ResultCache::None(), TypeOf<IA>(), bCtor);
        ADD_FAILURE();
    } catch (const System::ArgumentException& e) {
        EXPECT_EQ(e.Message(),
                  "ImplementationTypeCantBeConvertedToServiceType! DeclaringType is Norq.Tests.B , ServiceType is "
                  "Norq.Tests.IA");
    }
    try {
        // Both arguments are null, and the service type is the one reported.
        ConstantCallSite(nullptr, nullptr);
        ADD_FAILURE();
    } catch (const System::ArgumentNullException& e) {
        EXPECT_EQ(e.ParamName(), "serviceType");
    }
    try {
        ConstantCallSite(TypeOf<std::string>(), System::Box(int32_t{1}));
        ADD_FAILURE();
    } catch (const System::ArgumentException& e) {
        EXPECT_EQ(e.Message(),
                  "ConstantCantBeConvertedToServiceType! DeclaringType is System.Int32 , ServiceType is System.String");
    }

    ServiceFactory make([](const std::shared_ptr<IServiceProvider>&) -> System::ObjectPtr { return nullptr; });
    const System::ConstructorInfo* disposableCtor = TypeOf<Disposable>()->GetConstructors()[0];
    // Captured although IA itself is not disposable: a factory's signature promises only an
    // object, so its real type is unknown until it has run.
    EXPECT_TRUE(FactoryCallSite(ResultCache::None(), TypeOf<IA>(), make).CaptureDisposable());
    // For a constructor the class it makes decides: Disposable is captured, B is not.
    EXPECT_TRUE(ConstructorCallSite(ResultCache::None(), TypeOf<System::IDisposable>(), disposableCtor).CaptureDisposable());
    EXPECT_FALSE(ConstructorCallSite(ResultCache::None(), TypeOf<IB>(), bCtor).CaptureDisposable());
    EXPECT_FALSE(ConstantCallSite(TypeOf<IA>(), std::make_shared<A>()).CaptureDisposable());
}

}  // namespace
