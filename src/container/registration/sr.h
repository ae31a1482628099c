#pragma once
// Message texts of the container. Its messages are resource keys without
// placeholders, so unless the host asks for resource keys with their arguments (the
// switch below) a message reads exactly as its key.

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/format.h"

namespace Norq {

class SR {
public:
    // The host switch that asks for bare keys followed by their arguments.
    static constexpr std::string_view UseResourceKeysSwitch = "System.Resources.UseSystemResourceKeys";

    // Read once, on first use, from the switch above; false unless the host set it.
    static bool UsingResourceKeys();

    static std::string Format(std::string_view resourceFormat, const System::FormatArg& p1);
    static std::string Format(std::string_view resourceFormat, const System::FormatArg& p1,
                              const System::FormatArg& p2);
    static std::string Format(std::string_view resourceFormat, const System::FormatArg& p1,
                              const System::FormatArg& p2, const System::FormatArg& p3);
    // The array form: the key when there is no array, else the key formatted with the
    // arguments, whatever the switch says.
    static std::string Format(std::string_view resourceFormat, const std::vector<System::FormatArg>* args);

    // Forgets the value read, so the next use reads the switch again (tests).
    static void ResetUsingResourceKeys();
};

}  // namespace Norq
