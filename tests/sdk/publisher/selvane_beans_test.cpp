/*
 * Checks how roles, purchases and login users are converted between the game's records and the
 * Java beans of the SDK. The fixture tests run the conversions against the headless Java runtime
 * and compare the recorded constructor and setter or getter calls, in order, and several also
 * check that no Java object stays alive afterwards. The plain tests at the end look at the C++
 * side alone: defaults, the fields carried over and the text form. Together they hold down which
 * fields cross, under which name and with which Java type.
 */
#include <climits>
#include <functional>

#include "publisher_fixture.h"

namespace Plugins::Tests {
namespace {

using Norq::Platform::JavaObject;
using RoleType = SDKGameAccountParam::RoleType;

constexpr const char* AccountBean = "com.tarnwick.sdk.bean.SDKGameAccountParam";
constexpr const char* PayBean = "com.tarnwick.sdk.bean.SDKPayParam";
constexpr const char* UserBean = "com.tarnwick.sdk.bean.SDKLoginUser";

// Builds the recorded form of an instance call, with "#" between class and method; static calls
// are recorded with a dot. On(PayBean, "setCount(2)") gives
// "com.tarnwick.sdk.bean.SDKPayParam#setCount(2)".
std::string On(const char* bean, const std::string& call) { return std::string(bean) + "#" + call; }

TEST_F(PublisherTest, RoleTypesMapToTheSdksOrAreRefusedBeforeAnyJavaObject) {
    auto bridge = Made();
    // The numbers are not simply passed through: record 0 becomes 3, while 1, 2 and 4 keep their
    // value. A record of 3 is refused although 3 is a value the bean can hold.
    struct Case {
        int32_t record;
        std::optional<int32_t> bean;  // none: refused
    } cases[] = {{0, 3}, {1, 1}, {2, 2}, {4, 4}, {3, {}}, {-1, {}}, {5, {}}, {INT32_MIN, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        RoleInfo role;
        // The cast lets the record carry numbers that the mapping refuses, such as -1 or
        // INT32_MIN.
        role.RoleType = static_cast<RoleInfoType>(c.record);
        // Cleared for each case, so that an empty list after a refusal proves that not even the
        // bean was constructed.
        java->ClearCalls();
        if (c.bean) {
            EXPECT_EQ(static_cast<int32_t>(SDKGameAccountParam::FromRoleInfo(role)->Role_type), *c.bean);
            bridge->SubmitAccountInfo(role);
            auto calls = java->Calls();
            ASSERT_FALSE(calls.empty());
            // The last call is the static gameAccount, and its one argument is the bean.
            auto sent = calls.back().args.at(0).AsObject();
            // Role_type is held as a java.lang.Integer, so the number has to be read from that
            // object's own value field.
            EXPECT_EQ(sent->Get("Role_type").AsObject()->Get("value").AsInt(), *c.bean);
        } else {
            // Caught by hand instead of with EXPECT_THROW, because the message and the empty
            // parameter name are checked as well.
            try {
                bridge->SubmitAccountInfo(role);
                ADD_FAILURE() << "no error";
            } catch (const System::ArgumentOutOfRangeException& e) {
                EXPECT_EQ(e.Message(), "Specified argument was out of the range of valid values.");
                EXPECT_EQ(e.ParamName(), "");
            }
            // The conversion refuses by itself, without help from the bridge.
            EXPECT_THROW(SDKGameAccountParam::FromRoleInfo(role), System::ArgumentOutOfRangeException);
            EXPECT_EQ(Calls(), std::vector<std::string>{});
        }
        EXPECT_EQ(java->LiveObjectCount(), 0u);
    }
}

TEST_F(PublisherTest, ARoleReportIsABeanOfTwoIntegersAndSevenStrings) {
    auto bridge = Made();
    RoleInfo role;
    role.RoleType = RoleInfoType::CREATE_ROLE;
    role.RoleId = "r1";
    role.RoleName = "鼠鼠";
    role.RoleLevel = 30;  // not carried
    role.ServerName = "s1";
    // An absent text must reach Java as null, not as an empty string.
    role.ServerId = std::nullopt;
    role.Create_role_time = "1700000000";
    bridge->SubmitAccountInfo(role);
    // The whole list is compared, so an extra, missing or reordered call fails. Both integers are
    // boxed, each made just before its setter. The level is sent as 0 although the record says 30,
    // and money and experience go out as the bean's default "0".
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           "new " + std::string(AccountBean) + "()",
                           "new java.lang.Integer(2)",
                           On(AccountBean, "setRole_type(java.lang.Integer(2))"),
                           "new java.lang.Integer(0)",
                           On(AccountBean, "setRole_level(java.lang.Integer(0))"),
                           On(AccountBean, "setRole_id(\"r1\")"),
                           On(AccountBean, "setRole_name(\"鼠鼠\")"),
                           On(AccountBean, "setServer_name(\"s1\")"),
                           On(AccountBean, "setServer_id(null)"),
                           On(AccountBean, "setCreate_role_time(\"1700000000\")"),
                           On(AccountBean, "setMoney(\"0\")"),
                           On(AccountBean, "setExperience(\"0\")"),
                           "com.tarnwick.sdk.SDKHelper.gameAccount(" + std::string(AccountBean) + ")",
                       }));
    EXPECT_EQ(java->LiveObjectCount(), 0u);  // the bean and its integers went with the call
}

TEST_F(PublisherTest, APurchaseIsABeanOfFiveStringsAndAnIntWithTheOrderIdAsCpOrderId) {
    auto bridge = Made();
    PayInfo order;
    order.Amount = "6";
    order.GoodsId = "g1";
    order.GoodsDesc = "60 钻石";
    // This value and the one in CoinNum would be easy to spot if they turned up in a call.
    order.GoodsName = "GOODS-NAME";  // not carried
    order.OrderId = "order-77";
    order.CoinNum = "COINS-60";  // not carried
    order.Count = 2;
    order.Ext = std::nullopt;
    bridge->Pay(order);
    auto calls = Calls();
    // The count is a plain int, so unlike in the role report no java.lang.Integer is made for it.
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "new " + std::string(PayBean) + "()",
                         On(PayBean, "setAmount(\"6\")"),
                         On(PayBean, "setGoods_id(\"g1\")"),
                         On(PayBean, "setGoods_desc(\"60 钻石\")"),
                         On(PayBean, "setCp_order_id(\"order-77\")"),
                         On(PayBean, "setExt(null)"),
                         On(PayBean, "setCount(2)"),
                         "com.tarnwick.sdk.SDKHelper.pay(" + std::string(PayBean) + ")",
                     }));
    auto sent = java->Calls().back().args.at(0).AsObject();
    // Six fields and no more, so the goods name and coin number did not slip in under another
    // name.
    EXPECT_EQ(sent->Fields().size(), 6u);
    EXPECT_EQ(sent->Get("Count").AsInt(), 2);
    // The test still holds sent at this point, so objects reached through the recorded calls do
    // not add to this count.
    EXPECT_EQ(java->LiveObjectCount(), 0u);
}

TEST_F(PublisherTest, TheSignatureTablesRefuseAConversionOfTheWrongKind) {
    // A bean conversion that sent an int for an Integer (or the reverse) would fail like these.
    struct Case {
        const char* bean;
        const char* setter;
        // A function per row lets each lambda return its own C++ type, and that type decides which
        // Java type is offered to the setter.
        std::function<Norq::Platform::JavaValue()> value;
    } cases[] = {
        {AccountBean, "setRole_type", [] { return int32_t{3}; }},
        {AccountBean, "setRole_level", [] { return "0"; }},
        {AccountBean, "setMoney", [] { return int32_t{0}; }},
        {PayBean, "setCount", [] { return JavaObject("java.lang.Integer", int32_t{2}); }},
        {PayBean, "setCount", [] { return int64_t{2}; }},
        {UserBean, "setLogin_time", [] { return int32_t{1}; }},
        {UserBean, "setAge", [] { return int64_t{1}; }},
    };
    // Matching is exact: setRole_type refuses a plain int, setCount refuses a boxed one, and
    // setLogin_time refuses an int even though Java source code would widen it to a long.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.bean) + "#" + c.setter);
        // Made outside EXPECT_THROW, so a failing constructor cannot pass for the expected error.
        JavaObject bean(c.bean);
        EXPECT_THROW(bean.Call(c.setter, c.value()), JavaException);
    }
    JavaObject user(UserBean);
    // Return types are held to the same rule: the login time is read as a 64-bit number, the age
    // as a 32-bit one and not as text.
    EXPECT_THROW(user.Call<int32_t>("getLogin_time"), JavaException);
    EXPECT_THROW(user.Call<int64_t>("getAge"), JavaException);
    EXPECT_THROW(user.Call<std::optional<std::string>>("getAge"), JavaException);
}

TEST_F(PublisherTest, ALoginUserReadsItsSixGettersAndTheAccountTakesOnlyThose) {
    // Made and filled on the Java side, which records no calls, so the list below holds nothing
    // but the getters.
    auto object = java->Instantiate(UserBean);
    auto user = SecretUser();
    object->Set("Uid", user.uid);
    object->Set("Token", user.token);
    object->Set("Login_time", user.login_time);
    object->Set("Identity", user.identity);
    object->Set("Real_name", user.real_name);
    object->Set("Age", user.age);
    // The reference is a temporary that ends with this statement. The count of zero below, with
    // bean still alive, shows that the bean copied the values and keeps no hold on the Java
    // object.
    auto bean = SDKLoginUser::FromJavaObject(java->NewReference(object));
    EXPECT_EQ(Calls(), (std::vector<std::string>{On(UserBean, "getUid()"), On(UserBean, "getToken()"),
                                                 On(UserBean, "getLogin_time()"), On(UserBean, "getIdentity()"),
                                                 On(UserBean, "getReal_name()"), On(UserBean, "getAge()")}));
    AccountInfo expected;
    expected.UID = "u1";
    expected.Token = "tok-SECRET-1";
    expected.Login_time = 1700000000123;
    expected.Identity = "ID-SECRET-2";
    expected.Real_name = "NAME-SECRET-3";
    expected.Age = 31;
    EXPECT_EQ(bean->ToAccountInfo(), expected);
    EXPECT_EQ(java->LiveObjectCount(), 0u);

    // An empty JavaObject stands for a null user.
    EXPECT_THROW(SDKLoginUser::FromJavaObject(JavaObject()), System::NullReferenceException);
}

TEST_F(PublisherTest, ALoginUserBecomesAJavaBeanOfStringsALongAndAnInt) {
    SDKLoginUser user;
    user.Uid = "u1";
    user.Token = "tok-SECRET-1";
    user.Login_time = 5;
    user.Identity = "ID-SECRET-2";
    user.Real_name = std::nullopt;
    user.Age = 18;
    auto object = user.ToJavaObject();
    std::vector<std::string> calls;
    // Redacted before comparing, so that a mismatch does not print the secrets; the token shows as
    // "<token>".
    for (const auto& c : Calls()) calls.push_back(Redact(c));
    EXPECT_EQ(calls, (std::vector<std::string>{"new " + std::string(UserBean) + "()", On(UserBean, "setUid(\"u1\")"),
                                               On(UserBean, "setToken(\"<token>\")"),
                                               On(UserBean, "setLogin_time(5L)"),
                                               On(UserBean, "setIdentity(\"<identity>\")"),
                                               On(UserBean, "setReal_name(null)"), On(UserBean, "setAge(18)")}));
    // And back.
    auto back = SDKLoginUser::FromJavaObject(object);
    // The absent real name must survive the round trip as absent.
    EXPECT_EQ(back->ToAccountInfo(), user.ToAccountInfo());
}

TEST(SelvaneBeans, NewBeansHoldTheirDefaults) {
    SDKGameAccountParam account;
    // Zero is not what any of the accepted records above maps to, so a bean whose type was not set
    // can be told apart.
    EXPECT_EQ(static_cast<int32_t>(account.Role_type), 0);
    EXPECT_EQ(account.Role_level, 0);
    EXPECT_EQ(account.Money, "0");
    EXPECT_EQ(account.Experience, "0");
    // Unset texts are absent, not empty, which is why they arrive in Java as null.
    for (const auto* t : {&account.Role_id, &account.Role_name, &account.Server_name, &account.Server_id,
                          &account.Create_role_time}) {
        EXPECT_EQ(*t, std::nullopt);
    }
    SDKPayParam pay;
    EXPECT_EQ(pay.Count, 0);
    for (const auto* t : {&pay.Amount, &pay.Goods_id, &pay.Goods_desc, &pay.Cp_order_id, &pay.Ext}) {
        EXPECT_EQ(*t, std::nullopt);
    }
    EXPECT_EQ(SDKLoginUser().ToAccountInfo(), AccountInfo());
}

TEST(SelvaneBeans, ThePurchaseAndRoleConversionsCarryTheirFieldsAndNoOthers) {
    // Filled by position with a different value in every field, so two swapped fields would show.
    // The values "name" and "coins" have no counterpart in the bean.
    PayInfo order{"6", "g", "d", "name", "o", "coins", 3, "x"};
    auto pay = SDKPayParam::FromPayInfo(order);
    EXPECT_EQ(pay->Amount, "6");
    EXPECT_EQ(pay->Goods_id, "g");
    EXPECT_EQ(pay->Goods_desc, "d");
    EXPECT_EQ(pay->Cp_order_id, "o");
    EXPECT_EQ(pay->Ext, "x");
    EXPECT_EQ(pay->Count, 3);

    RoleInfo role{RoleInfoType::ENTER_GAME, "id", "name", 99, "server", "7", "t0"};
    auto account = SDKGameAccountParam::FromRoleInfo(role);
    EXPECT_EQ(account->Role_type, RoleType::ENTER_GAME);
    EXPECT_EQ(account->Role_id, "id");
    EXPECT_EQ(account->Role_name, "name");
    // The record's 99 is dropped and the bean keeps its default.
    EXPECT_EQ(account->Role_level, 0);
    EXPECT_EQ(account->Server_name, "server");
    EXPECT_EQ(account->Server_id, "7");
    EXPECT_EQ(account->Create_role_time, "t0");
    EXPECT_EQ(account->Money, "0");
    EXPECT_EQ(account->Experience, "0");
}

TEST(SelvaneBeans, TheTextFormShowsTheUserIdLoginTimeAndAgeOnly) {
    SDKLoginUser user;
    user.Uid = "u1";
    user.Token = "tok-SECRET-1";
    user.Login_time = 1700000000123;
    user.Identity = "ID-SECRET-2";
    user.Real_name = "NAME-SECRET-3";
    user.Age = 31;
    // A secret in the text would be replaced by a marker here, so the comparison would still fail,
    // but without printing it.
    EXPECT_EQ(Redact(user.ToString()),
              "Uid<用户唯一ID>:u1  ,  Login_time<用户该次登录的时间>:1700000000123  ,  Age<用户身份证年龄>:31");
    // An absent user id prints as nothing, and the numbers print as 0.
    EXPECT_EQ(SDKLoginUser().ToString(), "Uid<用户唯一ID>:  ,  Login_time<用户该次登录的时间>:0  ,  Age<用户身份证年龄>:0");
}

}  // namespace
}  // namespace Plugins::Tests
