#pragma once
// The publisher SDK's beans (role report, login user, purchase order) with their
// conversions from and to the game's records and the SDK's Java beans. A bean is a
// class held by shared_ptr, made anew for each call or result.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/java/java_bridge.h"
#include "sdk/sdk_records.h"

namespace Plugins::SelvaneSDK {

// A role report as the SDK takes it.
class SDKGameAccountParam : public virtual System::Object {
    NORQ_OBJECT(SDKGameAccountParam)
public:
    // There is no member 0, a new bean's value.
    enum class RoleType : int32_t { ENTER_GAME = 1, CREATE_ROLE = 2, ROLE_LEVEL_UP = 3, OTHER = 4 };

    SDKGameAccountParam() = default;
    // A new bean from the record. ROLE_DATA_UPDATE is reported as ROLE_LEVEL_UP; a reason
    // without a member (3, negative, 5 and above) is an ArgumentOutOfRangeException.
    // The record's level is not carried (the bean's stays 0).
    static std::shared_ptr<SDKGameAccountParam> FromRoleInfo(const RoleInfo& role);
    // A new "com.tarnwick.sdk.bean.SDKGameAccountParam" with its nine setters called in
    // order: the reason and the level as java.lang.Integer objects, the rest as strings.
    Norq::Platform::JavaObject ToJavaObject() const;

    RoleType Role_type{};
    std::optional<std::string> Role_id;
    std::optional<std::string> Role_name;
    int32_t Role_level = 0;
    std::optional<std::string> Server_name;
    std::optional<std::string> Server_id;
    std::optional<std::string> Create_role_time;
    std::optional<std::string> Money = "0";
    std::optional<std::string> Experience = "0";
};

// The user of a successful login, as the SDK reports it.
class SDKLoginUser : public virtual System::Object {
    NORQ_OBJECT(SDKLoginUser)
public:
    SDKLoginUser() = default;
    // Reads the six getters of a Java login user, in order.
    static std::shared_ptr<SDKLoginUser> FromJavaObject(const Norq::Platform::JavaObject& user);
    // A new "com.tarnwick.sdk.bean.SDKLoginUser" with its six setters called in order.
    Norq::Platform::JavaObject ToJavaObject() const;
    // Uid, token, login time, identity number, legal name and age; every other field null.
    AccountInfo ToAccountInfo() const;
    // The user id, login time and age. Never the token, identity number or legal name:
    // this text goes to the log.
    std::string ToString() const override;

    std::optional<std::string> Uid;
    std::optional<std::string> Token;
    int64_t Login_time = 0;  // in the SDK's unit
    std::optional<std::string> Identity;   // identity-card number
    std::optional<std::string> Real_name;  // legal name
    int32_t Age = 0;
};

// A purchase order as the SDK takes it.
class SDKPayParam : public virtual System::Object {
    NORQ_OBJECT(SDKPayParam)
public:
    SDKPayParam() = default;
    // A new bean from the order: the game's order id travels as Cp_order_id; the goods
    // name and the coins are not carried.
    static std::shared_ptr<SDKPayParam> FromPayInfo(const PayInfo& order);
    // A new "com.tarnwick.sdk.bean.SDKPayParam": five string setters, then "setCount"
    // with a Java int.
    Norq::Platform::JavaObject ToJavaObject() const;

    std::optional<std::string> Amount;
    std::optional<std::string> Goods_id;
    std::optional<std::string> Goods_desc;
    std::optional<std::string> Cp_order_id;
    std::optional<std::string> Ext;
    int32_t Count = 0;
};

}  // namespace Plugins::SelvaneSDK

NORQ_DECLARE_TYPE(Plugins::SelvaneSDK::SDKGameAccountParam::RoleType)
