#include "sdk/channel/rq_beans.h"

#include "platform/core/format.h"
#include "platform/core/type_builder.h"

NORQ_TYPE_EXTERN(Plugins::RQ_SDK::RQEntity) { b.Class(); }
NORQ_TYPE_EXTERN(Plugins::RQ_SDK::RQPayGoods) { b.Class(); }
NORQ_TYPE_EXTERN(Plugins::RQ_SDK::RoleInfo) { b.Class(); }

namespace Plugins::RQ_SDK {

using Norq::Platform::JavaObject;

namespace {

std::optional<std::string> Get(const JavaObject& o, const char* getter) {
    return o.Call<std::optional<std::string>>(getter);
}

}  // namespace

RQEntity::RQEntity(const JavaObject& entity) {
    Logintype = Get(entity, "getLogintype");
    Nickname = Get(entity, "getNickname");
    Sex = Get(entity, "getSex");
    Headimg = Get(entity, "getHeadimg");
    Ext = Get(entity, "getExt");
    Gameid = Get(entity, "getGameid");
    Channelid = Get(entity, "getChannelid");
    User_id = Get(entity, "getUser_id");
    Account_token = Get(entity, "getAccount_token");
}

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

RQPayGoods::RQPayGoods(const JavaObject& goods) {
    GoodsId = Get(goods, "getGoodsid");
    GoodsName = Get(goods, "getGoodsName");
    GoodsDesc = Get(goods, "getGoodsDesc");
    Price = Get(goods, "getPrice");
    CoinNum = Get(goods, "getCoinNum");
    BuyNum = Get(goods, "getBuyNum");
    Currency = Get(goods, "getCurrency");
    Rate = Get(goods, "getRate");
    Extension = Get(goods, "getExtension");
}

RQPayGoods RQPayGoods::FromPayInfo(const PayInfo& order) {
    RQPayGoods g;
    g.GoodsId = order.GoodsId;
    g.GoodsName = order.GoodsName;
    g.GoodsDesc = order.GoodsDesc;
    g.CoinNum = order.CoinNum;
    g.Price = order.Amount;
    g.BuyNum = System::ToText(order.Count);
    return g;
}

JavaObject RQPayGoods::ToJavaObject() const {
    JavaObject o("com.rq.sdk.RQPayGoods");
    o.Call("setGoodsid", GoodsId);
    o.Call("setGoodsName", GoodsName);
    o.Call("setGoodsDesc", GoodsDesc);
    o.Call("setPrice", Price);
    o.Call("setCoinNum", CoinNum);
    o.Call("setBuyNum", BuyNum);
    o.Call("setCurrency", Currency);
    o.Call("setRate", Rate);
    o.Call("setExtension", Extension);
    return o;
}

RoleInfo::RoleInfo(const JavaObject& role) {
    SendType = Get(role, "getSendtype");
    RoleId = Get(role, "getRoleid");
    RoleName = Get(role, "getRolename");
    RoleLevel = Get(role, "getRolelevel");
    VipLevel = Get(role, "getViplevel");
    ServerId = Get(role, "getServerid");
    Laborunion = Get(role, "getLaborunion");
    ServerName = Get(role, "getServername");
    RoleCreateTime = Get(role, "getRoleCreateTime");
    RoleLevelMTime = Get(role, "getRoleLevelMTime");
}

RoleInfo RoleInfo::FromRoleInfo(const Plugins::RoleInfo& role) {
    RoleInfo r;
    r.SendType = System::ToText(static_cast<int32_t>(role.RoleType));
    r.RoleId = role.RoleId;
    r.RoleName = role.RoleName;
    r.ServerId = role.ServerId;
    r.ServerName = role.ServerName;
    return r;
}

JavaObject RoleInfo::ToJavaObject() const {
    JavaObject o("com.rq.sdk.RoleInfo");
    o.Call("setSendtype", SendType);
    o.Call("setRoleid", RoleId);
    o.Call("setRolename", RoleName);
    o.Call("setRolelevel", RoleLevel);
    o.Call("setViplevel", VipLevel);
    o.Call("setServerid", ServerId);
    o.Call("setLaborunion", Laborunion);
    o.Call("setServername", ServerName);
    o.Call("setRoleCreateTime", RoleCreateTime);
    o.Call("setRoleLevelMTime", RoleLevelMTime);
    return o;
}

}  // namespace Plugins::RQ_SDK
