#pragma once
// The ad service the game resolves, with the handles through which it would hear an
// ad's outcome. The system shows no ads: every operation does nothing.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/object.h"

namespace Plugins {

class ILoadAdAfterHandle : public virtual System::Object {
    NORQ_INTERFACE(ILoadAdAfterHandle)
public:
    virtual std::optional<std::string> AdConfig() const = 0;
    virtual void LoadedAdComplete() = 0;
    virtual void LoadedAdFail() = 0;
    virtual void LoadedAdFail(const std::optional<std::string>& message) = 0;
};

class IWatchAdAfterHandle : public virtual System::Object {
    NORQ_INTERFACE(IWatchAdAfterHandle)
public:
    virtual std::optional<std::string> AdConfig() const = 0;
    virtual void WatchAdComplete() = 0;
    virtual void WatchAdCancel() = 0;
    virtual void WatchAdError(const std::optional<std::string>& message) = 0;
};

class IAdService : public virtual System::Object {
    NORQ_INTERFACE(IAdService)
public:
    virtual void InitAd() = 0;
    virtual void LoadAd(std::shared_ptr<ILoadAdAfterHandle> handle) = 0;
    virtual void WatchAd(std::shared_ptr<IWatchAdAfterHandle> handle) = 0;
};

// Neither calls nor keeps a handle.
class AdService : public IAdService {
    NORQ_OBJECT(AdService)
public:
    AdService() = default;
    void InitAd() override {}
    void LoadAd(std::shared_ptr<ILoadAdAfterHandle>) override {}
    void WatchAd(std::shared_ptr<IWatchAdAfterHandle>) override {}
};

}  // namespace Plugins
