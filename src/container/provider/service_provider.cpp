#include "container/provider/service_provider.h"

#include <utility>
#include <vector>

#include "container/callsite/call_site_chain.h"
#include "container/callsite/call_site_factory.h"
#include "container/callsite/service_call_site.h"
#include "container/provider/call_site_runtime_resolver.h"
#include "container/registration/throw_helper.h"
#include "container/validation/call_site_validator.h"
#include "platform/core/boxing.h"
#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/core/type_builder.h"

namespace Norq {

using System::ObjectPtr;
using System::Type;

namespace {
// A shared pointer that does not own: for the links from the provider's own call
// sites back to the provider's parts, which would otherwise be cycles.
template <class T>
ObjectPtr Unowned(T* object) {
    return ObjectPtr(std::shared_ptr<void>(), static_cast<System::Object*>(object));
}

}  // namespace

const std::shared_ptr<ServiceProviderOptions>& ServiceProviderOptions::Default() {
    static const std::shared_ptr<ServiceProviderOptions> options = std::make_shared<ServiceProviderOptions>();
    return options;
}

RuntimeServiceProviderEngine& RuntimeServiceProviderEngine::Instance() {
    static RuntimeServiceProviderEngine* const instance = new RuntimeServiceProviderEngine();
    return *instance;
}

ServiceAccessor RuntimeServiceProviderEngine::RealizeService(const std::shared_ptr<ServiceCallSite>& callSite) {
    return [callSite](ServiceProviderEngineScope& scope) {
        return CallSiteRuntimeResolver::Instance().Resolve(*callSite, scope);
    };
}

bool ServiceProvider::VerifyOpenGenericServiceTrimmability() {
    return Norq::CallSiteFactory::VerifyOpenGenericServiceTrimmability();
}

ServiceProvider::ServiceProvider(const std::shared_ptr<IServiceCollection>& services,
                                 const std::shared_ptr<ServiceProviderOptions>& options)
    : root_(std::make_shared<ServiceProviderEngineScope>(this, true)),
      engine_(&RuntimeServiceProviderEngine::Instance()) {
    ThrowHelper::ThrowIfNull(services);
    ThrowHelper::ThrowIfNull(options);
    callSiteFactory_ = std::make_shared<Norq::CallSiteFactory>(*services);
    callSiteFactory_->Add(System::TypeOf<IServiceProvider>(),
                          std::make_shared<ServiceProviderCallSite>(System::TypeOf<ServiceProvider>()));
    // The root as a handle: a service keeping the scope factory past the provider gets
    // the null-reference error of a disposed scope, not a dangling scope.
    callSiteFactory_->Add(System::TypeOf<IServiceScopeFactory>(),
                          std::make_shared<ConstantCallSite>(
                              System::TypeOf<IServiceScopeFactory>(),
                              System::ObjectPtr(System::SharedFrom<IServiceScopeFactory>(root_.get()))));
    callSiteFactory_->Add(System::TypeOf<IServiceProviderIsService>(),
                          std::make_shared<ConstantCallSite>(System::TypeOf<IServiceProviderIsService>(),
                                                             Unowned(callSiteFactory_.get())));
    if (options->ValidateScopes) callSiteValidator_ = std::make_unique<CallSiteValidator>();
    if (options->IsAutoUpdateService) {
        serviceCollection_ = std::dynamic_pointer_cast<ServiceCollection>(services);
        if (!serviceCollection_) throw System::InvalidCastException();
        updateHandler_ = AddServiceHandler::Bind(this, &ServiceProvider::UpdateService, "ServiceProvider.UpdateService");
        serviceCollection_->SetOnAddService(serviceCollection_->OnAddService() + updateHandler_);
    }
    if (options->ValidateOnBuild) {
        std::vector<std::exception_ptr> errors;
        for (const ServiceDescriptorPtr& item : *services) {
            try {
                auto typed = std::dynamic_pointer_cast<ServiceDescriptor>(item);
                if (!typed) throw System::InvalidCastException();
                ValidateService(typed);
            } catch (...) {
                errors.push_back(std::current_exception());
            }
        }
        if (!errors.empty()) {
            DisposeCore();  // no destructor runs for a provider that failed to build
            throw System::AggregateException("Some services are not able to be constructed", std::move(errors));
        }
    }
}

ServiceProvider::~ServiceProvider() {
    DisposeCore();
    root_->rootProvider_ = nullptr;
    // Objects holding the root's handle keep only the empty root scope.
    root_->Release();
    // Singletons go first (the accessors and call sites hold them), the root scope last.
    realizedServices_.Clear();
    callSiteFactory_.reset();
}

ObjectPtr ServiceProvider::GetService(const Type* serviceType) { return GetService(serviceType, *root_); }

ObjectPtr ServiceProvider::GetService(const Type* serviceType, ServiceProviderEngineScope& scope) {
    if (IsDisposed()) ThrowHelper::ThrowObjectDisposedException();
    ThrowHelper::ThrowIfNull(serviceType);
    // The accessor is found and kept by node: nodes outlive removals, so a factory that
    // registers services while the accessor runs cannot pull it from under us.
    const auto* node = realizedServices_.Find(serviceType);
    if (node == nullptr) node = realizedServices_.GetOrAdd(serviceType, CreateServiceAccessor(serviceType));
    if (callSiteValidator_) callSiteValidator_->ValidateResolution(serviceType, scope, *root_);
    return node->value(scope);
}

namespace {
const std::type_info* const kSetting = &typeid(void);  // a writer holds the view
}  // namespace

void TypedView::Set(const std::type_info& type, void* object) const {
    const std::type_info* none = nullptr;
    if (!type_.compare_exchange_strong(none, kSetting, std::memory_order_relaxed)) return;
    object_.store(object, std::memory_order_relaxed);
    type_.store(&type, std::memory_order_release);
}

std::shared_ptr<void> ServiceProvider::CastSingleton(const RealizedService& service, const std::type_info& target,
                                                     void* (*cast)(System::Object*)) {
    void* object = System::detail::CastFromObject(service.Value.get(), target, cast);
    if (object == nullptr) return nullptr;  // the general path raises the invalid cast
    service.Typed.Set(target, object);
    return std::shared_ptr<void>(service.Value, object);
}

RealizedService ServiceProvider::CreateServiceAccessor(const Type* serviceType) {
    CallSiteChain chain;
    ServiceCallSitePtr callSite = callSiteFactory_->GetCallSite(serviceType, chain);
    if (!callSite) return RealizedService{};  // empty until a registration of the type drops it
    if (callSiteValidator_) callSiteValidator_->ValidateCallSite(*callSite);
    if (callSite->Cache().Location == CallSiteResultCacheLocation::Root) {
        return RealizedService{true, CallSiteRuntimeResolver::Instance().Resolve(*callSite, *root_), nullptr, {}};
    }
    return RealizedService{false, nullptr, engine_->RealizeService(callSite), {}};
}

void ServiceProvider::UpdateService(const ServiceDescriptorPtr& descriptor) {
    ThrowHelper::ThrowIfNull(descriptor);
    realizedServices_.Remove(descriptor->ServiceType());
    auto typed = std::dynamic_pointer_cast<ServiceDescriptor>(descriptor);
    if (!typed) throw System::InvalidCastException();
    callSiteFactory_->Make(typed);
}

void ServiceProvider::ValidateService(const std::shared_ptr<ServiceDescriptor>& descriptor) {
    if (descriptor->ServiceType()->IsGenericTypeDefinition()) return;
    try {
        CallSiteChain chain;
        ServiceCallSitePtr callSite = callSiteFactory_->GetCallSite(descriptor, chain);
        if (callSite && callSiteValidator_) callSiteValidator_->ValidateCallSite(*callSite);
    } catch (...) {
        auto inner = std::current_exception();
        throw System::InvalidOperationException(
            System::Format("Error while validating the service descriptor '{0}': {1}", descriptor->ToString(),
                           System::ExceptionMessage(inner)),
            inner);
    }
}

std::shared_ptr<IServiceScope> ServiceProvider::CreateScope() {
    if (IsDisposed()) ThrowHelper::ThrowObjectDisposedException();
    auto scope = std::make_shared<ServiceProviderEngineScope>(this, false);
    if (auto self = weak_from_this().lock()) {
        scope->providerLink_ = std::shared_ptr<ServiceProvider>(self, this);
        scope->linked_ = true;
    }
    return ServiceProviderEngineScope::Own(scope);
}

void ServiceProvider::DisposeCore() {
    disposed_.store(true, std::memory_order_release);
    if (serviceCollection_ && !updateHandler_.IsEmpty()) {
        serviceCollection_->SetOnAddService(serviceCollection_->OnAddService() - updateHandler_);
        updateHandler_ = AddServiceHandler();
    }
}

void ServiceProvider::Dispose() {
    DisposeCore();
    root_->Dispose();
}

System::Threading::Tasks::Task<> ServiceProvider::DisposeAsync() {
    DisposeCore();
    return root_->DisposeAsync();
}

std::shared_ptr<IServiceProvider> ServiceCollectionContainerBuilderExtensions::BuildServiceProvider(
    const std::shared_ptr<IServiceCollection>& services) {
    return BuildServiceProvider(services, ServiceProviderOptions::Default());
}

std::shared_ptr<IServiceProvider> ServiceCollectionContainerBuilderExtensions::BuildServiceProvider(
    const std::shared_ptr<IServiceCollection>& services, bool validateScopes) {
    auto options = std::make_shared<ServiceProviderOptions>();
    options->ValidateScopes = validateScopes;
    return BuildServiceProvider(services, options);
}

std::shared_ptr<IServiceProvider> ServiceCollectionContainerBuilderExtensions::BuildServiceProvider(
    const std::shared_ptr<IServiceCollection>& services, const std::shared_ptr<ServiceProviderOptions>& options) {
    if (!services) throw System::ArgumentNullException("services");
    if (!options) throw System::ArgumentNullException("options");
    return std::make_shared<ServiceProvider>(services, options);
}

}  // namespace Norq

NORQ_TYPE(Norq::ISupportRequiredService) {}
NORQ_TYPE(Norq::ServiceProviderOptions) { b.Ctor<>(); }
NORQ_TYPE(Norq::ServiceProvider) {
    b.Interfaces<Norq::IServiceProvider, System::IDisposable, System::IAsyncDisposable>().Sealed();
}
