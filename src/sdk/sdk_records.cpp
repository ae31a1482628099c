/*
 * Turns the SDK enumerations into text and registers the record types with the platform's type
 * system. Each ToText overload looks for a named member first and otherwise prints the underlying
 * integer, so a value that arrived as a bare number still gives readable text and raises nothing.
 */
#include "sdk/sdk_records.h"

#include "platform/core/format.h"
#include "platform/core/type_builder.h"

// The bodies are empty: no base, interface or constructor is added for these plain values.
NORQ_TYPE_EXTERN(Plugins::RoleInfoType) {}
NORQ_TYPE_EXTERN(Plugins::PayState) {}
NORQ_TYPE_EXTERN(Plugins::PlayerAge) {}
NORQ_TYPE_EXTERN(Plugins::CallbackType) {}
NORQ_TYPE_EXTERN(Plugins::AccountInfo) {}
NORQ_TYPE_EXTERN(Plugins::RoleInfo) {}
NORQ_TYPE_EXTERN(Plugins::PayInfo) {}

namespace Plugins {

// The switch has no default, so an unlisted value leaves it and reaches the numeric return: a
// stored 3 gives "3", while 4 gives "OTHER".
std::string ToText(RoleInfoType v) {
    switch (v) {
        case RoleInfoType::ROLE_DATA_UPDATE: return "ROLE_DATA_UPDATE";
        case RoleInfoType::ENTER_GAME: return "ENTER_GAME";
        case RoleInfoType::CREATE_ROLE: return "CREATE_ROLE";
        case RoleInfoType::OTHER: return "OTHER";
    }
    return System::ToText(static_cast<int32_t>(v));
}

std::string ToText(PayState v) {
    switch (v) {
        case PayState::PaySuccess: return "PaySuccess";
        case PayState::PayFail: return "PayFail";
        case PayState::PayCancellation: return "PayCancellation";
    }
    return System::ToText(static_cast<int32_t>(v));
}

// Unknown is a member (2) and prints its name; a 3 has no member and prints "3".
std::string ToText(PlayerAge v) {
    switch (v) {
        case PlayerAge::Nonage: return "Nonage";
        case PlayerAge::Adult: return "Adult";
        case PlayerAge::Unknown: return "Unknown";
    }
    return System::ToText(static_cast<int32_t>(v));
}

std::string ToText(CallbackType v) {
    switch (v) {
        case CallbackType::SDKInit: return "SDKInit";
        case CallbackType::Login: return "Login";
        case CallbackType::UpdateAccountInfo: return "UpdateAccountInfo";
        case CallbackType::Pay: return "Pay";
        case CallbackType::Logout: return "Logout";
        case CallbackType::Exit: return "Exit";
        case CallbackType::AntiAddiction: return "AntiAddiction";
    }
    return System::ToText(static_cast<int32_t>(v));
}

}  // namespace Plugins
