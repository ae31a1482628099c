/*
 * Turns each callback into one line of text and stores it with the id of the thread that delivered
 * it. One mutex guards all the lists, and the readers return copies, so a test can look at them
 * while callbacks are still arriving.
 */
#pragma once
// A game callback that writes down every SDK outcome it receives, from any thread.

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sdk/sdk_interfaces.h"

namespace Plugins::Tests {

class RecordingCallback : public ISDKCallback {
public:
    void InitCallBack(bool success, const std::optional<std::string>& message) override {
        Add("InitCallBack(" + Flag(success) + ", " + Text(message) + ")");
    }
    // Takes the lock itself and then uses AddLocked, so the account and its line appear together.
    // Calling Add here would lock a non-recursive mutex twice. The account is kept for failed
    // logins too, giving one entry per call.
    void LoginCallBack(bool success, const AccountInfo& account, const std::optional<std::string>& message) override {
        std::lock_guard lock(mutex_);
        accounts_.push_back(account);
        AddLocked("LoginCallBack(" + Flag(success) + ", " + Text(message) + ")");
    }
    void PayCallBack(PayState state, const std::optional<std::string>& message) override {
        Add("PayCallBack(" + ToText(state) + ", " + Text(message) + ")");
    }
    void LogoutCallBack(bool success, const std::optional<std::string>& message) override {
        Add("LogoutCallBack(" + Flag(success) + ", " + Text(message) + ")");
    }
    void ExitGameCallBack(bool success) override { Add("ExitGameCallBack(" + Flag(success) + ")"); }
    void AntiAddictionCallBack(PlayerAge age) override { Add("AntiAddictionCallBack(" + ToText(age) + ")"); }
    void UpdateAccount(bool success, const std::optional<std::string>& message) override {
        Add("UpdateAccount(" + Flag(success) + ", " + Text(message) + ")");
    }

    std::vector<std::string> Calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    std::vector<AccountInfo> Accounts() const {
        std::lock_guard lock(mutex_);
        return accounts_;
    }
    std::vector<std::thread::id> Threads() const {
        std::lock_guard lock(mutex_);
        return threads_;
    }
    // Empties the lists under one lock, so lines and thread ids still match by index afterwards.
    void Clear() {
        std::lock_guard lock(mutex_);
        calls_.clear();
        accounts_.clear();
        threads_.clear();
    }

private:
    static std::string Flag(bool v) { return v ? "true" : "false"; }
    // An absent message becomes null and an empty one leaves nothing, as in "InitCallBack(true,
    // )".
    static std::string Text(const std::optional<std::string>& t) { return t ? *t : "null"; }
    void Add(std::string call) {
        std::lock_guard lock(mutex_);
        AddLocked(std::move(call));
    }
    // The caller must hold mutex_. Both lists grow together, so threads_[i] is the thread that
    // made calls_[i].
    void AddLocked(std::string call) {
        calls_.push_back(std::move(call));
        threads_.push_back(std::this_thread::get_id());
    }

    // Mutable so that the const readers can lock it.
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    std::vector<AccountInfo> accounts_;
    std::vector<std::thread::id> threads_;
};

}  // namespace Plugins::Tests
