/*
 * Converts between the game's records, plain C++ beans and the channel SDK's Java objects. Each
 * bean has one table pairing property names with members; the constructor from a Java object reads
 * through it, and ToJavaObject writes through the same table, so both directions stay in step.
 * Orders and role reports go from record to bean to Java, while a login entity goes from Java to
 * bean to AccountInfo.
 */
#include "sdk/channel/rq_beans.h"

#include "platform/core/format.h"
#include "platform/core/type_builder.h"
#include "sdk/java_bean.h"

NORQ_TYPE_EXTERN(Plugins::RQ_SDK::RQEntity) { b.Class(); }
NORQ_TYPE_EXTERN(Plugins::RQ_SDK::RQPayGoods) { b.Class(); }
NORQ_TYPE_EXTERN(Plugins::RQ_SDK::RoleInfo) { b.Class(); }

namespace Plugins::RQ_SDK {

using Norq::Platform::JavaObject;

namespace {

// Each name is the Java spelling that follows "get": "User_id" is read by getUser_id. Changing one
// letter or its case names another Java method.
constexpr std::tuple kEntity{
    JavaBeanField{"Logintype", &RQEntity::Logintype},
    JavaBeanField{"Nickname", &RQEntity::Nickname},
    JavaBeanField{"Sex", &RQEntity::Sex},
    JavaBeanField{"Headimg", &RQEntity::Headimg},
    JavaBeanField{"Ext", &RQEntity::Ext},
    JavaBeanField{"Gameid", &RQEntity::Gameid},
    JavaBeanField{"Channelid", &RQEntity::Channelid},
    JavaBeanField{"User_id", &RQEntity::User_id},
    JavaBeanField{"Account_token", &RQEntity::Account_token},
};

// The Java name may differ from the member, as with Goodsid for GoodsId. The order of the entries
// is the order of the setter calls.
constexpr std::tuple kPayGoods{
    JavaBeanField{"Goodsid", &RQPayGoods::GoodsId},
    JavaBeanField{"GoodsName", &RQPayGoods::GoodsName},
    JavaBeanField{"GoodsDesc", &RQPayGoods::GoodsDesc},
    JavaBeanField{"Price", &RQPayGoods::Price},
    JavaBeanField{"CoinNum", &RQPayGoods::CoinNum},
    JavaBeanField{"BuyNum", &RQPayGoods::BuyNum},
    JavaBeanField{"Currency", &RQPayGoods::Currency},
    JavaBeanField{"Rate", &RQPayGoods::Rate},
    JavaBeanField{"Extension", &RQPayGoods::Extension},
};

constexpr std::tuple kRole{
    JavaBeanField{"Sendtype", &RoleInfo::SendType},
    JavaBeanField{"Roleid", &RoleInfo::RoleId},
    JavaBeanField{"Rolename", &RoleInfo::RoleName},
    JavaBeanField{"Rolelevel", &RoleInfo::RoleLevel},
    JavaBeanField{"Viplevel", &RoleInfo::VipLevel},
    JavaBeanField{"Serverid", &RoleInfo::ServerId},
    JavaBeanField{"Laborunion", &RoleInfo::Laborunion},
    JavaBeanField{"Servername", &RoleInfo::ServerName},
    JavaBeanField{"RoleCreateTime", &RoleInfo::RoleCreateTime},
    JavaBeanField{"RoleLevelMTime", &RoleInfo::RoleLevelMTime},
};

}  // namespace

RQEntity::RQEntity(const JavaObject& entity) { ReadJavaBean(entity, *this, kEntity); }

AccountInfo RQEntity::ToAccountInfo() const {
    AccountInfo a;
    a.UID = User_id;
    a.Token = Account_token;
    a.ChannelId = Channelid;
    a.GameId = Gameid;
    a.Nickname = Nickname;
    a.Sex = Sex;
    a.Headimg = Headimg;
    a.LoginType = Logintype;
    a.Ext = Ext;
    return a;
}

RQPayGoods::RQPayGoods(const JavaObject& goods) { ReadJavaBean(goods, *this, kPayGoods); }

// Currency, Rate and Extension have no source in the order and stay null, so ToJavaObject passes
// Java null to their setters.
RQPayGoods RQPayGoods::FromPayInfo(const PayInfo& order) {
    RQPayGoods g;
    g.GoodsId = order.GoodsId;
    g.GoodsName = order.GoodsName;
    g.GoodsDesc = order.GoodsDesc;
    g.CoinNum = order.CoinNum;
    g.Price = order.Amount;
    // The bean carries text only, so a Count of 3 becomes "3".
    g.BuyNum = System::ToText(order.Count);
    return g;
}

JavaObject RQPayGoods::ToJavaObject() const { return WriteJavaBean("com.rq.sdk.RQPayGoods", *this, kPayGoods); }

RoleInfo::RoleInfo(const JavaObject& role) { ReadJavaBean(role, *this, kRole); }

// VipLevel, Laborunion and RoleLevelMTime have no source here either and keep their default "0".
RoleInfo RoleInfo::FromRoleInfo(const Plugins::RoleInfo& role) {
    RoleInfo r;
    r.SendType = System::ToText(static_cast<int32_t>(role.RoleType));
    r.RoleId = role.RoleId;
    r.RoleName = role.RoleName;
    r.ServerId = role.ServerId;
    r.ServerName = role.ServerName;
    return r;
}

JavaObject RoleInfo::ToJavaObject() const { return WriteJavaBean("com.rq.sdk.RoleInfo", *this, kRole); }

}  // namespace Plugins::RQ_SDK
