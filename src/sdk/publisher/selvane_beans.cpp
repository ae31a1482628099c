/*
 * Copies data field by field between the game's records, the bean classes and Java objects.
 * Outgoing, FromRoleInfo or FromPayInfo fills a bean from a record and ToJavaObject builds the
 * Java object from it; incoming, FromJavaObject reads the getters and ToAccountInfo makes the
 * game's record. The login and pay beans are driven by constant field tables, while the role
 * report calls its setters one by one, as two of its numbers must be boxed first.
 */
#include "sdk/publisher/selvane_beans.h"

#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/core/type_builder.h"
#include "sdk/java_bean.h"

NORQ_TYPE(Plugins::SelvaneSDK::SDKGameAccountParam) { b.Ctor<>(); }
NORQ_TYPE_EXTERN(Plugins::SelvaneSDK::SDKGameAccountParam::RoleType) {
    b.Nested<Plugins::SelvaneSDK::SDKGameAccountParam>();
}
NORQ_TYPE(Plugins::SelvaneSDK::SDKLoginUser) { b.Ctor<>(); }
NORQ_TYPE(Plugins::SelvaneSDK::SDKPayParam) { b.Ctor<>(); }

namespace Plugins::SelvaneSDK {

using Norq::Platform::JavaObject;
using Text = std::optional<std::string>;

namespace {

// Maps by name because the two enums are numbered differently: ROLE_DATA_UPDATE has to become
// ROLE_LEVEL_UP, which is 3, a number RoleInfoType does not have, so a cast would not do.
SDKGameAccountParam::RoleType ToRoleType(RoleInfoType type) {
    using R = SDKGameAccountParam::RoleType;
    switch (type) {
        case RoleInfoType::ROLE_DATA_UPDATE: return R::ROLE_LEVEL_UP;
        case RoleInfoType::ENTER_GAME: return R::ENTER_GAME;
        case RoleInfoType::CREATE_ROLE: return R::CREATE_ROLE;
        case RoleInfoType::OTHER: return R::OTHER;
    }
    // Reached by a number cast to the enum without being one of its members.
    throw System::ArgumentOutOfRangeException();
}

// Boxes the number; passed bare it would go as a Java int, as the pay bean's Count does.
JavaObject Integer(int32_t value) { return JavaObject("java.lang.Integer", value); }

// The names are joined to "get" or "set" as they stand, so "Login_time" calls getLogin_time. The
// member's C++ type selects the type asked of the getter, so it has to agree with the Java side.
constexpr std::tuple kLoginUser{
    JavaBeanField{"Uid", &SDKLoginUser::Uid},
    JavaBeanField{"Token", &SDKLoginUser::Token},
    JavaBeanField{"Login_time", &SDKLoginUser::Login_time},
    JavaBeanField{"Identity", &SDKLoginUser::Identity},
    JavaBeanField{"Real_name", &SDKLoginUser::Real_name},
    JavaBeanField{"Age", &SDKLoginUser::Age},
};

// A new field needs its line here and its assignment in FromPayInfo; with only one of them the
// value does not get from the order to Java.
constexpr std::tuple kPayParam{
    JavaBeanField{"Amount", &SDKPayParam::Amount},
    JavaBeanField{"Goods_id", &SDKPayParam::Goods_id},
    JavaBeanField{"Goods_desc", &SDKPayParam::Goods_desc},
    JavaBeanField{"Cp_order_id", &SDKPayParam::Cp_order_id},
    JavaBeanField{"Ext", &SDKPayParam::Ext},
    JavaBeanField{"Count", &SDKPayParam::Count},
};

}  // namespace

// Money and Experience are not set from the record, so they keep the bean's "0".
std::shared_ptr<SDKGameAccountParam> SDKGameAccountParam::FromRoleInfo(const RoleInfo& role) {
    auto bean = std::make_shared<SDKGameAccountParam>();
    bean->Role_type = ToRoleType(role.RoleType);
    bean->Role_id = role.RoleId;
    bean->Role_name = role.RoleName;
    bean->Server_name = role.ServerName;
    bean->Server_id = role.ServerId;
    bean->Create_role_time = role.Create_role_time;
    return bean;
}

JavaObject SDKGameAccountParam::ToJavaObject() const {
    JavaObject o("com.tarnwick.sdk.bean.SDKGameAccountParam");
    // Sends the enum's number, for example 3 for ROLE_LEVEL_UP. A bean whose Role_type was not set
    // would send 0, which is no member.
    o.Call("setRole_type", Integer(static_cast<int32_t>(Role_type)));
    o.Call("setRole_level", Integer(Role_level));
    o.Call("setRole_id", Role_id);
    o.Call("setRole_name", Role_name);
    o.Call("setServer_name", Server_name);
    o.Call("setServer_id", Server_id);
    o.Call("setCreate_role_time", Create_role_time);
    o.Call("setMoney", Money);
    o.Call("setExperience", Experience);
    return o;
}

std::shared_ptr<SDKLoginUser> SDKLoginUser::FromJavaObject(const JavaObject& user) {
    auto bean = std::make_shared<SDKLoginUser>();
    ReadJavaBean(user, *bean, kLoginUser);
    return bean;
}

// Uses the same table as FromJavaObject, so the properties read and written stay the same set.
JavaObject SDKLoginUser::ToJavaObject() const {
    return WriteJavaBean("com.tarnwick.sdk.bean.SDKLoginUser", *this, kLoginUser);
}

AccountInfo SDKLoginUser::ToAccountInfo() const {
    AccountInfo a;
    a.UID = Uid;
    a.Token = Token;
    a.Login_time = Login_time;
    a.Identity = Identity;
    a.Real_name = Real_name;
    a.Age = Age;
    return a;
}

// Uid "u1", Login_time 100 and Age 20 give "Uid<用户唯一ID>:u1  ,  Login_time<用户该次登录的时间>:100  ,
// Age<用户身份证年龄>:20".
std::string SDKLoginUser::ToString() const {
    return "Uid<用户唯一ID>:" + TextOf(Uid) + "  ,  Login_time<用户该次登录的时间>:" + System::ToText(Login_time) +
           "  ,  Age<用户身份证年龄>:" + System::ToText(Age);
}

// Amount and Count are carried as given; neither is computed from the other.
std::shared_ptr<SDKPayParam> SDKPayParam::FromPayInfo(const PayInfo& order) {
    auto bean = std::make_shared<SDKPayParam>();
    bean->Amount = order.Amount;
    bean->Goods_id = order.GoodsId;
    bean->Goods_desc = order.GoodsDesc;
    bean->Cp_order_id = order.OrderId;
    bean->Ext = order.Ext;
    bean->Count = order.Count;
    return bean;
}

JavaObject SDKPayParam::ToJavaObject() const {
    return WriteJavaBean("com.tarnwick.sdk.bean.SDKPayParam", *this, kPayParam);
}

}  // namespace Plugins::SelvaneSDK
