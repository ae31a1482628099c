#include "platform/core/app_context.h"

#include <map>
#include <mutex>
#include <string>

namespace System {

namespace {
struct Switches {
    std::mutex mutex;
    std::map<std::string, bool, std::less<>> values;
};
Switches& S() {
    static Switches* s = new Switches;
    return *s;
}
}  // namespace

void AppContext::SetSwitch(std::string_view switchName, bool isEnabled) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.values.insert_or_assign(std::string(switchName), isEnabled);
}

bool AppContext::TryGetSwitch(std::string_view switchName, bool& isEnabled) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    auto it = s.values.find(switchName);
    if (it == s.values.end()) {
        isEnabled = false;
        return false;
    }
    isEnabled = it->second;
    return true;
}

void AppContext::ResetSwitches() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.values.clear();
}

}  // namespace System
