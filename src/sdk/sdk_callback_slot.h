#pragma once
// The game's callback inside a listener proxy: written on the main thread, read on the
// SDK's. Each relay loads it once and calls it outside the lock, holding its own
// reference, so the callback may replace or drop itself while it runs.

#include <memory>
#include <mutex>

#include "sdk/sdk_interfaces.h"

namespace Plugins {

class SdkCallbackSlot {
public:
    std::shared_ptr<ISDKCallback> Load() const {
        std::lock_guard lock(mutex_);
        return callback_;
    }
    void Store(std::shared_ptr<ISDKCallback> callback) {
        {
            std::lock_guard lock(mutex_);
            callback_.swap(callback);
        }
        // The replaced callback is released here, outside the lock.
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<ISDKCallback> callback_;
};

}  // namespace Plugins
