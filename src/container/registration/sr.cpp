#include "container/registration/sr.h"

#include <atomic>

#include "platform/core/app_context.h"

namespace Norq {

namespace {
// 0 not read yet, 1 off, 2 on.
std::atomic<int> usingResourceKeys{0};

std::string KeyAndArguments(std::string_view key, std::initializer_list<const System::FormatArg*> args) {
    std::string out(key);
    for (const auto* a : args) {
        out += ", ";
        out += a->Render({});
    }
    return out;
}
}  // namespace

bool SR::UsingResourceKeys() {
    int v = usingResourceKeys.load(std::memory_order_acquire);
    if (v == 0) {
        bool enabled = false;
        System::AppContext::TryGetSwitch(UseResourceKeysSwitch, enabled);
        v = enabled ? 2 : 1;
        usingResourceKeys.store(v, std::memory_order_release);
    }
    return v == 2;
}

void SR::ResetUsingResourceKeys() { usingResourceKeys.store(0, std::memory_order_release); }

std::string SR::Format(std::string_view resourceFormat, const System::FormatArg& p1) {
    if (UsingResourceKeys()) return KeyAndArguments(resourceFormat, {&p1});
    return System::FormatComposite(resourceFormat, &p1, 1);
}

std::string SR::Format(std::string_view resourceFormat, const System::FormatArg& p1, const System::FormatArg& p2) {
    if (UsingResourceKeys()) return KeyAndArguments(resourceFormat, {&p1, &p2});
    const System::FormatArg args[] = {p1, p2};
    return System::FormatComposite(resourceFormat, args, 2);
}

std::string SR::Format(std::string_view resourceFormat, const System::FormatArg& p1, const System::FormatArg& p2,
                       const System::FormatArg& p3) {
    if (UsingResourceKeys()) return KeyAndArguments(resourceFormat, {&p1, &p2, &p3});
    const System::FormatArg args[] = {p1, p2, p3};
    return System::FormatComposite(resourceFormat, args, 3);
}

std::string SR::Format(std::string_view resourceFormat, const std::vector<System::FormatArg>* args) {
    if (!args) return std::string(resourceFormat);
    return System::FormatComposite(resourceFormat, args->data(), args->size());
}

}  // namespace Norq
