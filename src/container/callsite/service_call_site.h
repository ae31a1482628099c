#pragma once
// Call sites: the container's recipe for producing one service, with where its
// result is kept. Call sites are shared (the factory's cache, parents, walkers);
// their identity matters to the formatter and to the per-call-site lock.

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "container/callsite/result_cache.h"
#include "container/callsite/stack_guard.h"
#include "container/registration/service_descriptor.h"
#include "platform/core/object.h"
#include "platform/core/type.h"

namespace Norq {

class ServiceCallSite;
// What the runtime resolver knows of a constructor (its own type); kept for the run.
struct ConstructorFacts;
using ServiceCallSitePtr = std::shared_ptr<ServiceCallSite>;

class ServiceCallSite : public virtual System::Object {
public:
    ~ServiceCallSite() override;

    virtual const System::Type* ServiceType() const = 0;
    // Empty for factories.
    virtual const System::Type* ImplementationType() const = 0;
    virtual CallSiteKind Kind() const = 0;

    const ResultCache& Cache() const { return cache_; }
    // The built singleton of a Root call site, the constant of a constant one.
    System::ObjectPtr Value() const {
        const System::ObjectPtr* published = published_.load(std::memory_order_acquire);
        return published ? *published : nullptr;
    }
    // Set once (a singleton under Lock()); later calls and an empty value change nothing.
    void SetValue(System::ObjectPtr value) {
        if (!value || published_.load(std::memory_order_relaxed)) return;
        value_ = std::move(value);
        published_.store(&value_, std::memory_order_release);
    }
    // True when the result may need disposal: no implementation type is known, or it
    // is (asynchronously) disposable.
    bool CaptureDisposable() const;
    // The lock of this call site (a singleton is built once under it); recursive, and
    // held by the resolution, so a walk continued on a worker may take it again.
    ResolutionLock& Lock() const { return lock_; }

protected:
    explicit ServiceCallSite(ResultCache cache) : cache_(cache) {}
    // Releases child call sites without recursing once per level of the tree (a
    // dependency chain may be thousands deep).
    static void ReleaseChildren(std::vector<ServiceCallSitePtr>& children) noexcept;

private:
    ResultCache cache_;
    // Written once before it is published; readers copy it through the published pointer.
    System::ObjectPtr value_;
    std::atomic<const System::ObjectPtr*> published_{nullptr};
    mutable ResolutionLock lock_;
};

class ConstructorCallSite final : public ServiceCallSite {
public:
    // Argument error when the constructor's class is not assignable to the service type.
    ConstructorCallSite(ResultCache cache, const System::Type* serviceType, const System::ConstructorInfo* constructor,
                        std::vector<ServiceCallSitePtr> parameterCallSites = {});
    ~ConstructorCallSite() override;

    const System::Type* ServiceType() const override { return serviceType_; }
    const System::Type* ImplementationType() const override { return constructor_->DeclaringType(); }
    CallSiteKind Kind() const override { return CallSiteKind::Constructor; }
    const System::ConstructorInfo* ConstructorInfo() const { return constructor_; }
    const std::vector<ServiceCallSitePtr>& ParameterCallSites() const { return parameterCallSites_; }
    // The resolver's facts of the constructor, remembered here so a call skips their lookup.
    ConstructorFacts* Facts() const { return facts_.load(std::memory_order_acquire); }
    void SetFacts(ConstructorFacts* facts) const { facts_.store(facts, std::memory_order_release); }

private:
    const System::Type* serviceType_;
    const System::ConstructorInfo* constructor_;
    std::vector<ServiceCallSitePtr> parameterCallSites_;
    mutable std::atomic<ConstructorFacts*> facts_{nullptr};
};

class FactoryCallSite final : public ServiceCallSite {
public:
    FactoryCallSite(ResultCache cache, const System::Type* serviceType, ServiceFactory factory);

    const System::Type* ServiceType() const override { return serviceType_; }
    const System::Type* ImplementationType() const override { return nullptr; }
    CallSiteKind Kind() const override { return CallSiteKind::Factory; }
    const ServiceFactory& Factory() const { return factory_; }

private:
    const System::Type* serviceType_;
    ServiceFactory factory_;
};

class ConstantCallSite final : public ServiceCallSite {
public:
    // Argument-null ("serviceType") for no service type; argument error when the
    // constant is not an instance of the service type.
    ConstantCallSite(const System::Type* serviceType, System::ObjectPtr defaultValue);

    const System::Type* ServiceType() const override { return serviceType_; }
    // The constant's run-time type, or the service type for an empty constant.
    const System::Type* ImplementationType() const override;
    CallSiteKind Kind() const override { return CallSiteKind::Constant; }
    System::ObjectPtr DefaultValue() const { return Value(); }

private:
    const System::Type* serviceType_;
};

class IEnumerableCallSite final : public ServiceCallSite {
public:
    IEnumerableCallSite(ResultCache cache, const System::Type* itemType, std::vector<ServiceCallSitePtr> serviceCallSites);
    ~IEnumerableCallSite() override;

    // IEnumerable<ItemType>
    const System::Type* ServiceType() const override { return serviceType_; }
    // ItemType[]
    const System::Type* ImplementationType() const override { return implementationType_; }
    CallSiteKind Kind() const override { return CallSiteKind::IEnumerable; }
    const System::Type* ItemType() const { return itemType_; }
    const std::vector<ServiceCallSitePtr>& ServiceCallSites() const { return serviceCallSites_; }

private:
    const System::Type* itemType_;
    const System::Type* serviceType_;
    const System::Type* implementationType_;
    std::vector<ServiceCallSitePtr> serviceCallSites_;
};

// Hands out the resolving provider (scope) itself. `providerType` is the provider's
// class (ServiceProvider), given by the provider that registers it.
class ServiceProviderCallSite final : public ServiceCallSite {
public:
    explicit ServiceProviderCallSite(const System::Type* providerType);

    const System::Type* ServiceType() const override;  // IServiceProvider
    const System::Type* ImplementationType() const override { return providerType_; }
    CallSiteKind Kind() const override { return CallSiteKind::ServiceProvider; }

private:
    const System::Type* providerType_;
};

}  // namespace Norq
