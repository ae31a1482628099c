#pragma once
// Handles of the asset store's operations. A handle is a value: copies share one
// operation. Operations complete on the main thread in the store's frame pump, in a
// frame after the one that started them, never inside the call that starts them.
//
//   auto load = AssetStore::LoadAssetAsync<MarletEngine::TextAsset>("/wordlibrary.txt");
//   load.Completed([](const AssetOperation<std::shared_ptr<MarletEngine::TextAsset>>& op) {
//       if (op.Status() == AsyncOperationStatus::Succeeded) Use(op.Result());
//   });
//   auto text = co_await load;                 // in any coroutine; a failure raises
//   AssetStore::Release(load);                 // the asset unloads with its last handle
//
// Once released, a handle is invalid: IsValid() is false and every other reader raises
// InvalidOperationException (so does a second release).

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/assets/asset_types.h"
#include "platform/core/boxing.h"

namespace Norq::Platform {

class AssetOperationHandle;
template <class T>
class AssetOperation;

namespace detail {
struct OperationAccess;
// What the typed handles read of an operation (asset_store.cpp).
const System::ObjectPtr& OperationAsset(const Operation& op);
const std::vector<System::ObjectPtr>& OperationAssets(const Operation& op);
const std::vector<AssetLocationPtr>& OperationLocations(const Operation& op);
int64_t OperationSize(const Operation& op);
const SceneInstance& OperationScene(const Operation& op);
void CheckValid(const Operation* op);
}  // namespace detail

// An untyped handle: what the loader helper watches.
class AssetOperationHandle {
public:
    AssetOperationHandle() = default;

    // Not released (and not default-made).
    bool IsValid() const;
    bool IsDone() const;
    // 0 to 1: the download's share while dependencies download, 1 once done.
    float PercentComplete() const;
    DownloadStatus GetDownloadStatus() const;
    AsyncOperationStatus Status() const;
    // The error of a failed operation, else empty.
    std::exception_ptr OperationException() const;
    // What the operation is about ("LoadAsset /version.asset").
    std::string DebugName() const;

    // Runs `callback` when the operation completes, after the callbacks registered
    // before it; at once when it is already done. A callback's error is reported
    // (UnhandledError) and the others still run. A released pending operation never
    // runs its callbacks.
    void Completed(std::function<void(const AssetOperationHandle&)> callback) const;

    // The same operation.
    bool operator==(const AssetOperationHandle& other) const { return op_ == other.op_; }

    // Awaiting goes on when the operation completes; a failed one raises its error, a
    // handle released before completion raises InvalidOperationException.
    class Awaiter;
    inline Awaiter operator co_await() const;

protected:
    friend struct detail::OperationAccess;
    explicit AssetOperationHandle(std::shared_ptr<detail::Operation> op) : op_(std::move(op)) {}
    const detail::Operation& Op() const;
    void Await(std::coroutine_handle<> h) const;
    void ThrowIfFailed() const;

    std::shared_ptr<detail::Operation> op_;
};

class AssetOperationHandle::Awaiter {
public:
    explicit Awaiter(const AssetOperationHandle& handle) : handle_(handle) {}
    bool await_ready() const { return handle_.IsDone(); }
    void await_suspend(std::coroutine_handle<> h) const { handle_.Await(h); }
    void await_resume() const { handle_.ThrowIfFailed(); }

protected:
    void ThrowIfFailed() const { handle_.ThrowIfFailed(); }
    AssetOperationHandle handle_;
};

inline AssetOperationHandle::Awaiter AssetOperationHandle::operator co_await() const { return Awaiter(*this); }

// A typed handle. T is std::shared_ptr<X> (one asset), std::vector<std::shared_ptr<X>>
// (the assets of a label), std::vector<AssetLocationPtr> (locations), int64_t (a
// download size), SceneInstance (a scene) or void (a download).
template <class T>
class AssetOperation : public AssetOperationHandle {
public:
    AssetOperation() = default;
    // A handle of this operation typed anew (the result must be of T's kind).
    explicit AssetOperation(const AssetOperationHandle& handle) : AssetOperationHandle(handle) {}

    // The result once succeeded; empty (or 0) while pending and after a failure.
    template <class U = T>
        requires(!std::is_void_v<U>)
    U Result() const {
        const detail::Operation& op = Op();
        if constexpr (std::is_same_v<U, int64_t>) {
            return detail::OperationSize(op);
        } else if constexpr (std::is_same_v<U, SceneInstance>) {
            return detail::OperationScene(op);
        } else if constexpr (std::is_same_v<U, std::vector<AssetLocationPtr>>) {
            return detail::OperationLocations(op);
        } else if constexpr (System::detail::IsSharedPtr<U>::value) {
            return System::detail::CastObject<typename U::element_type>(detail::OperationAsset(op));
        } else {
            using Item = typename U::value_type::element_type;
            U out;
            for (const auto& a : detail::OperationAssets(op)) out.push_back(System::detail::CastObject<Item>(a));
            return out;
        }
    }

    void Completed(std::function<void(const AssetOperation&)> callback) const {
        AssetOperationHandle::Completed(
            [callback = std::move(callback)](const AssetOperationHandle& h) { callback(AssetOperation(h)); });
    }

    class TypedAwaiter : public Awaiter {
    public:
        using Awaiter::Awaiter;
        auto await_resume() const {
            this->ThrowIfFailed();
            if constexpr (!std::is_void_v<T>) return AssetOperation(this->handle_).Result();
        }
    };
    TypedAwaiter operator co_await() const { return TypedAwaiter(*this); }

private:
    friend struct detail::OperationAccess;
    explicit AssetOperation(std::shared_ptr<detail::Operation> op) : AssetOperationHandle(std::move(op)) {}
};

}  // namespace Norq::Platform
