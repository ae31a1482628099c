#pragma once
// The channel SDK's result codes and beans, with their conversions from and to the
// game's records and the SDK's Java objects. A Java getter or setter is an instance
// call by name; setters take one Java string (null as Java null).

#include <cstdint>
#include <optional>
#include <string>

#include "platform/java/java_bridge.h"
#include "sdk/sdk_records.h"

namespace Plugins::RQ_SDK {

// The codes the SDK's listener methods carry.
struct RQUnionCallbackCode {
    static constexpr int32_t CODE_NO_NETWORK = 0;
    static constexpr int32_t CODE_INIT_SUCCESS = 1;
    static constexpr int32_t CODE_INIT_FAIL = 2;
    static constexpr int32_t CODE_UNINIT = 3;
    static constexpr int32_t CODE_LOGIN_SUCCESS = 4;
    static constexpr int32_t CODE_LOGIN_FAIL = 5;
    static constexpr int32_t CODE_LOGIN_CANCEL = 6;
    static constexpr int32_t CODE_LOGIN_TIMEOUT = 7;
    static constexpr int32_t CODE_UNLOGIN = 8;
    static constexpr int32_t CODE_LOGOUT_SUCCESS = 9;
    static constexpr int32_t CODE_LOGOUT_FAIL = 10;
    static constexpr int32_t CODE_PAY_SUCCESS = 11;
    static constexpr int32_t CODE_PAY_FAIL = 12;
    static constexpr int32_t CODE_PAY_CANCEL = 13;
    static constexpr int32_t CODE_EXIT_SUCCESS = 14;
    static constexpr int32_t CODE_EXIT_FAIL = 15;
    static constexpr int32_t CODE_AGEL_SUCCESS = 1001;
    static constexpr int32_t CODE_AGEL_CANCEL = 1002;
    static constexpr int32_t CODE_AGEL_FAIL = 1003;
};

// The login result, read from the SDK's login entity.
struct RQEntity {
    // The nine getters, from "getLogintype" to "getAccount_token".
    explicit RQEntity(const Norq::Platform::JavaObject& entity);
    AccountInfo ToAccountInfo() const;

    std::optional<std::string> User_id = "";
    std::optional<std::string> Account_token = "";
    std::optional<std::string> Channelid = "";
    std::optional<std::string> Gameid = "";
    std::optional<std::string> Ext = "";
    std::optional<std::string> Nickname = "";
    std::optional<std::string> Sex = "";
    std::optional<std::string> Headimg = "";
    std::optional<std::string> Logintype;
};

// A purchase order as the SDK takes it. All null when new.
struct RQPayGoods {
    RQPayGoods() = default;
    // Reads the nine getters of a Java goods object.
    explicit RQPayGoods(const Norq::Platform::JavaObject& goods);
    // The order's goods, name, description and coins; Amount as the price, Count in
    // decimal as the number bought. OrderId and Ext are not carried.
    static RQPayGoods FromPayInfo(const PayInfo& order);
    // A new "com.rq.sdk.RQPayGoods" with the nine setters called in order.
    Norq::Platform::JavaObject ToJavaObject() const;

    std::optional<std::string> GoodsId;
    std::optional<std::string> GoodsName;
    std::optional<std::string> GoodsDesc;
    std::optional<std::string> Price;
    std::optional<std::string> CoinNum;
    std::optional<std::string> BuyNum;
    std::optional<std::string> Currency;
    std::optional<std::string> Rate;
    std::optional<std::string> Extension;
};

// A role report as the SDK takes it (the channel role bean).
struct RoleInfo {
    RoleInfo() = default;
    // The defaults, then the ten getters of a Java role object.
    explicit RoleInfo(const Norq::Platform::JavaObject& role);
    // The reason as its decimal number (any value, none refused); id, name and server
    // copied. The record's level and creation time are not carried: they stay "0".
    static RoleInfo FromRoleInfo(const Plugins::RoleInfo& role);
    // A new "com.rq.sdk.RoleInfo" with the ten setters called in order.
    Norq::Platform::JavaObject ToJavaObject() const;

    std::optional<std::string> SendType = "0";
    std::optional<std::string> RoleId;
    std::optional<std::string> RoleName = "0";
    std::optional<std::string> RoleLevel = "0";
    std::optional<std::string> VipLevel = "0";
    std::optional<std::string> ServerId;
    std::optional<std::string> Laborunion = "0";
    std::optional<std::string> ServerName = "0";
    std::optional<std::string> RoleCreateTime = "0";
    std::optional<std::string> RoleLevelMTime = "0";
};

}  // namespace Plugins::RQ_SDK

NORQ_DECLARE_TYPE(Plugins::RQ_SDK::RQEntity)
NORQ_DECLARE_TYPE(Plugins::RQ_SDK::RQPayGoods)
NORQ_DECLARE_TYPE(Plugins::RQ_SDK::RoleInfo)
