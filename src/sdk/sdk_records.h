#pragma once
// The records and enumerations that travel between the game and the SDK bridges.
// Records are values (copied when passed); a text is std::optional<std::string>, so a
// missing text (null) and the empty text stay apart.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/type_builder.h"

namespace Plugins {

// Why a role is reported. There is no member 3; a stored 3 still travels.
enum class RoleInfoType : int32_t { ROLE_DATA_UPDATE = 0, ENTER_GAME = 1, CREATE_ROLE = 2, OTHER = 4 };
enum class PayState : int32_t { PaySuccess = 0, PayFail = 1, PayCancellation = 2 };
enum class PlayerAge : int32_t { Nonage = 0, Adult = 1, Unknown = 2 };
enum class CallbackType : int32_t {
    SDKInit = 0,
    Login = 1,
    UpdateAccountInfo = 2,
    Pay = 3,
    Logout = 4,
    Exit = 5,
    AntiAddiction = 6
};

// A text as C#'s + prints it: null prints as nothing.
inline std::string TextOf(const std::optional<std::string>& text) { return text ? *text : std::string(); }

// C# names ("ENTER_GAME"); a value without a member prints as its number.
std::string ToText(RoleInfoType v);
std::string ToText(PayState v);
std::string ToText(PlayerAge v);
std::string ToText(CallbackType v);

// The result of a login.
struct AccountInfo {
    std::optional<std::string> UID;
    std::optional<std::string> Token;
    int64_t Login_time = 0;
    std::optional<std::string> Identity;   // identity-card number
    std::optional<std::string> Real_name;  // legal name
    int32_t Age = 0;
    std::optional<std::string> ChannelId;
    std::optional<std::string> GameId;
    std::optional<std::string> Nickname;
    std::optional<std::string> Sex;
    std::optional<std::string> Headimg;
    std::optional<std::string> LoginType;
    std::optional<std::string> Ext;
    bool operator==(const AccountInfo&) const = default;
};

// A role report.
struct RoleInfo {
    RoleInfoType RoleType = RoleInfoType::ROLE_DATA_UPDATE;
    std::optional<std::string> RoleId;
    std::optional<std::string> RoleName;
    int32_t RoleLevel = 0;
    std::optional<std::string> ServerName;
    std::optional<std::string> ServerId;
    std::optional<std::string> Create_role_time;
    bool operator==(const RoleInfo&) const = default;
};

// A purchase order.
struct PayInfo {
    std::optional<std::string> Amount;
    std::optional<std::string> GoodsId;
    std::optional<std::string> GoodsDesc;
    std::optional<std::string> GoodsName;
    std::optional<std::string> OrderId;
    std::optional<std::string> CoinNum;
    int32_t Count = 0;
    std::optional<std::string> Ext;
    bool operator==(const PayInfo&) const = default;
};

}  // namespace Plugins

NORQ_DECLARE_TYPE(Plugins::RoleInfoType)
NORQ_DECLARE_TYPE(Plugins::PayState)
NORQ_DECLARE_TYPE(Plugins::PlayerAge)
NORQ_DECLARE_TYPE(Plugins::CallbackType)
NORQ_DECLARE_TYPE(Plugins::AccountInfo)
NORQ_DECLARE_TYPE(Plugins::RoleInfo)
NORQ_DECLARE_TYPE(Plugins::PayInfo)
