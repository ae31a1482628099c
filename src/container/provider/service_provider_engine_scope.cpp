#include "container/provider/service_provider_engine_scope.h"

#include <utility>

#include "container/callsite/type_name_helper.h"
#include "container/provider/service_provider.h"
#include "container/registration/sr.h"
#include "container/registration/throw_helper.h"
#include "platform/core/boxing.h"
#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"

namespace Norq {

using System::ObjectPtr;
using System::Threading::Tasks::Task;
using System::Threading::Tasks::TaskCompletionSource;

namespace {

System::Object* AsObject(ServiceProviderEngineScope* scope) { return static_cast<System::Object*>(scope); }

[[noreturn]] void ThrowAsyncOnly(const ObjectPtr& service) {
    throw System::InvalidOperationException(
        SR::Format("AsyncDisposableServiceDispose", TypeNameHelper::GetTypeDisplayName(service.get(), true)));
}

// The asynchronous disposal walk: newest first, each asynchronous disposal awaited
// before the next object, every object disposed whatever failed before it.
class AsyncDisposeWalk : public std::enable_shared_from_this<AsyncDisposeWalk> {
public:
    explicit AsyncDisposeWalk(std::vector<ObjectPtr> items) : items_(std::move(items)), next_(items_.size()) {}

    Task<> Start() {
        Task<> result = done_.GetTask();
        Continue();
        return result;
    }

private:
    void Continue() {
        while (next_ > 0) {
            ObjectPtr item = std::move(items_[--next_]);
            try {
                if (auto* async = dynamic_cast<System::IAsyncDisposable*>(item.get())) {
                    Task<> pending = async->DisposeAsync();
                    if (!pending.IsValid()) continue;
                    if (!pending.IsCompleted()) {
                        // Resumes on whichever thread completes the disposal.
                        pending.ContinueWith([self = shared_from_this(), pending] {
                            self->Note(pending.Exception());
                            self->Continue();
                        });
                        return;
                    }
                    Note(pending.Exception());
                } else if (auto* disposable = dynamic_cast<System::IDisposable*>(item.get())) {
                    disposable->Dispose();
                }
            } catch (...) {
                Note(std::current_exception());
            }
        }
        if (first_) {
            done_.SetException(first_);
        } else {
            done_.SetResult();
        }
    }

    void Note(std::exception_ptr error) {
        if (error && !first_) first_ = std::move(error);
    }

    std::vector<ObjectPtr> items_;
    size_t next_;
    std::exception_ptr first_;
    TaskCompletionSource<> done_;
};

}  // namespace

ServiceProviderEngineScope::ServiceProviderEngineScope(Norq::ServiceProvider* provider, bool isRootScope)
    : isRootScope_(isRootScope), rootProvider_(provider) {}

ServiceProviderEngineScope::~ServiceProviderEngineScope() = default;

namespace {
// The owners' share of a scope: the scope lets go of its objects when it goes.
class ScopeOwners {
public:
    explicit ScopeOwners(std::shared_ptr<ServiceProviderEngineScope> scope) : scope_(std::move(scope)) {}
    ScopeOwners(const ScopeOwners&) = delete;
    ScopeOwners& operator=(const ScopeOwners&) = delete;
    ~ScopeOwners() { scope_->Release(); }

private:
    std::shared_ptr<ServiceProviderEngineScope> scope_;
};
}  // namespace

std::shared_ptr<IServiceScope> ServiceProviderEngineScope::Own(const std::shared_ptr<ServiceProviderEngineScope>& scope) {
    auto owners = std::make_shared<ScopeOwners>(scope);
    scope->owner_ = owners;
    return std::shared_ptr<IServiceScope>(owners, static_cast<IServiceScope*>(scope.get()));
}

std::shared_ptr<IServiceProvider> ServiceProviderEngineScope::ServiceProvider() {
    if (auto owners = owner_.lock()) return std::shared_ptr<IServiceProvider>(owners, static_cast<IServiceProvider*>(this));
    return ProviderHandle();
}

void ServiceProviderEngineScope::Release() noexcept {
    std::vector<ObjectPtr> tracked;
    {
        std::lock_guard lock(disposeMutex_);
        disposed_.store(true, std::memory_order_release);
        tracked.swap(disposables_);
    }
    ResolvedServiceMap scoped;
    {
        std::lock_guard lock(sync_);
        scoped.swap(resolvedServices_);
    }
    // The objects go here, outside the locks: their destructors may reach the scope.
}

ObjectPtr ServiceProviderEngineScope::GetService(const System::Type* serviceType) {
    if (IsDisposed()) ThrowHelper::ThrowObjectDisposedException();
    // The scope and its provider are held for the request: a factory may drop the last
    // reference to either.
    if (!linked_) {
        if (rootProvider_ == nullptr) ThrowHelper::ThrowObjectDisposedException();
        const std::shared_ptr<System::Object> provider = rootProvider_->weak_from_this().lock();
        return rootProvider_->GetService(serviceType, *this);
    }
    const std::shared_ptr<IServiceProvider> self = ProviderHandle();
    auto provider = providerLink_.lock();
    if (!provider) ThrowHelper::ThrowObjectDisposedException();
    return provider->GetService(serviceType, *this);
}

std::shared_ptr<IServiceScope> ServiceProviderEngineScope::CreateScope() {
    if (!linked_) {
        if (rootProvider_ == nullptr) ThrowHelper::ThrowObjectDisposedException();
        return rootProvider_->CreateScope();
    }
    auto provider = providerLink_.lock();
    if (!provider) ThrowHelper::ThrowObjectDisposedException();
    return provider->CreateScope();
}

ObjectPtr ServiceProviderEngineScope::CaptureDisposable(ObjectPtr service) {
    if (!service || service.get() == AsObject(this)) return service;
    auto* disposable = static_cast<System::IDisposable*>(System::detail::CastFromObject(
        service.get(), typeid(System::IDisposable),
        [](System::Object* o) -> void* { return dynamic_cast<System::IDisposable*>(o); }));
    auto* async = disposable ? nullptr
                             : static_cast<System::IAsyncDisposable*>(System::detail::CastFromObject(
                                   service.get(), typeid(System::IAsyncDisposable),
                                   [](System::Object* o) -> void* { return dynamic_cast<System::IAsyncDisposable*>(o); }));
    if (disposable == nullptr && async == nullptr) return service;
    {
        std::lock_guard lock(disposeMutex_);
        if (!IsDisposed()) {
            disposables_.push_back(service);
            return service;
        }
    }
    // A resolution that was under way when the scope was disposed: the object is
    // disposed here and never handed out.
    if (disposable != nullptr) {
        disposable->Dispose();
    } else {
        Task<>::Run([service, async] { async->DisposeAsync().Wait(); }).Wait();
    }
    ThrowHelper::ThrowObjectDisposedException();
}

std::vector<ObjectPtr> ServiceProviderEngineScope::Disposables() const {
    std::lock_guard lock(disposeMutex_);
    return disposables_;
}

std::optional<std::vector<ObjectPtr>> ServiceProviderEngineScope::BeginDispose() {
    std::lock_guard lock(disposeMutex_);
    if (IsDisposed()) return std::nullopt;
    disposed_.store(true, std::memory_order_release);
    return std::exchange(disposables_, {});
}

void ServiceProviderEngineScope::Dispose() {
    auto items = BeginDispose();
    if (!items) return;
    std::exception_ptr first;
    for (size_t i = items->size(); i-- > 0;) {
        ObjectPtr item = std::move((*items)[i]);
        try {
            if (auto* disposable = dynamic_cast<System::IDisposable*>(item.get())) {
                disposable->Dispose();
            } else {
                ThrowAsyncOnly(item);
            }
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

Task<> ServiceProviderEngineScope::DisposeAsync() {
    auto items = BeginDispose();
    if (!items || items->empty()) return Task<>::CompletedTask();
    return std::make_shared<AsyncDisposeWalk>(std::move(*items))->Start();
}

}  // namespace Norq

NORQ_TYPE(Norq::ServiceProviderEngineScope) {
    b.Interfaces<Norq::IServiceScope, System::IDisposable, Norq::IServiceProvider, System::IAsyncDisposable,
                 Norq::IServiceScopeFactory>()
        .Sealed();
}
