/*
 * Sends the game's data points, which are log lines at the DataPoint level, to the channel SDK and
 * to analytics. DataPointConfig holds the tags that game code logs with, and a fixed table gives
 * each known tag its description. InitDataPoint must run before the first data point, as it
 * attaches one DataPointHandle to the tags. That hook looks up the description, builds the printed
 * line and forwards the result to both services, resolving the SDK service when it is first
 * needed.
 */
#include "sdk/data_point.h"

#include "container/provider/service_provider_service_extensions.h"
#include "container/registry/container_manager.h"
#include "platform/analytics/analytics_sdk.h"
#include "platform/core/type_builder.h"
#include "platform/log/engine_log.h"

NORQ_TYPE(Main::DataPointHandle) { b.Interfaces<Norq::Game::ILogExpansionCapabilities>().Ctor<>(); }

namespace Main {

// The values are the tags themselves, and contexts() spells them out again. A value changed only
// here is still registered by InitDataPoint but no longer finds its description.
std::string DataPointConfig::开始游戏 = "Game_Start";
std::string DataPointConfig::检查更新 = "Game_Check_Update";
std::string DataPointConfig::检查更失败新 = "Game_Check_Update_Fail";
std::string DataPointConfig::初始化更新 = "Game_Check_Update_init";
std::string DataPointConfig::开始更新 = "Game_Start_Update";
std::string DataPointConfig::结束更新 = "Game_End_Update";
std::string DataPointConfig::更新失败 = "Game_Fail_Update";
std::string DataPointConfig::获取公告 = "Game_Get_Announcement";
std::string DataPointConfig::获取服務器公告列表 = "Game_Get_Server_List";
std::string DataPointConfig::选择服务器 = "Game_Select_Server";
std::string DataPointConfig::账号登录 = "Game_User_Login";
std::string DataPointConfig::账号登录失败 = "Game_User_Login_Fail";
std::string DataPointConfig::角色创建 = "Game_Create_Role";
std::string DataPointConfig::角色创建失败 = "Game_Create_Role_Fail";
std::string DataPointConfig::角色登录 = "Game_Role_Login";
std::string DataPointConfig::角色登录失败 = "Game_Role_Login_Fail";
std::string DataPointConfig::角色引导开启 = "Game_Role_Guide_Start";
std::string DataPointConfig::角色引导关闭 = "Game_Role_Guide_End";
std::string DataPointConfig::隐私弹窗确认 = "Game_Check_PrivacyWindow";
std::string DataPointConfig::隐私弹窗拒绝 = "Game_Check_PrivacyWindow_Fail";
std::string DataPointConfig::授权确认 = "Game_Check_AgreeWindows";
std::string DataPointConfig::授权拒绝 = "Game_Check_AgreeWindows_Fail";
std::string DataPointConfig::点击开始游戏 = "Game_Start_Click";
std::string DataPointConfig::弹出注册界面 = "Game_User_register_interface";
// The numbered steps go on in contexts() from Game_4_ to Game_44_; those have no field here.
std::string DataPointConfig::起名 = "Game_1_Name_Enter";
std::string DataPointConfig::起名完成_点击_确定 = "Game_2_Name_Submit";
std::string DataPointConfig::确认名称_点击_准备好了 = "Game_3_Ready";
std::string DataPointConfig::领取福袋 = "Game_LuckPage";
std::string DataPointConfig::玩家内购 = "Game_IAPNotifyMsg";
// The two-digit tags are a separate series from the numbered steps above: Game_01 and
// Game_1_Name_Enter are unrelated.
std::string DataPointConfig::点击兑换松果1 = "Game_01";
std::string DataPointConfig::点击兑换松果2 = "Game_02";
std::string DataPointConfig::点击兑换松果3 = "Game_03";
std::string DataPointConfig::点击兑换松果4 = "Game_04";
std::string DataPointConfig::点击今日限定 = "Game_05";
std::string DataPointConfig::点击小窝同乐 = "Game_06";
std::string DataPointConfig::点击家具套装购买键 = "Game_07";
std::string DataPointConfig::点击摇椰子游戏 = "Game_08";
std::string DataPointConfig::点击购买 = "Game_09";
// Tags are matched whole, so Game_10 does not collide with Game_10_Archive_Finish in the table.
std::string DataPointConfig::点击赠送 = "Game_10";
// The number in the tag is a running one, not the amount bought: Game_12 stands for 5 and Game_14
// for 50.
std::string DataPointConfig::点击购买1个桔子 = "Game_11";
std::string DataPointConfig::点击购买5个桔子 = "Game_12";
std::string DataPointConfig::点击购买10个桔子 = "Game_13";
std::string DataPointConfig::点击购买50个桔子 = "Game_14";
std::string DataPointConfig::点击立刻到货 = "Game_15";
std::string DataPointConfig::点击游戏异常_Bug = "Game_16";
std::string DataPointConfig::点击办理同居 = "Game_17";
std::string DataPointConfig::点击搜索鼠鼠 = "Game_18";

namespace {

// The fields in declaration order.
std::string* const Fields[] = {
    &DataPointConfig::开始游戏,
    &DataPointConfig::检查更新,
    &DataPointConfig::检查更失败新,
    &DataPointConfig::初始化更新,
    &DataPointConfig::开始更新,
    &DataPointConfig::结束更新,
    &DataPointConfig::更新失败,
    &DataPointConfig::获取公告,
    &DataPointConfig::获取服務器公告列表,
    &DataPointConfig::选择服务器,
    &DataPointConfig::账号登录,
    &DataPointConfig::账号登录失败,
    &DataPointConfig::角色创建,
    &DataPointConfig::角色创建失败,
    &DataPointConfig::角色登录,
    &DataPointConfig::角色登录失败,
    &DataPointConfig::角色引导开启,
    &DataPointConfig::角色引导关闭,
    &DataPointConfig::隐私弹窗确认,
    &DataPointConfig::隐私弹窗拒绝,
    &DataPointConfig::授权确认,
    &DataPointConfig::授权拒绝,
    &DataPointConfig::点击开始游戏,
    &DataPointConfig::弹出注册界面,
    &DataPointConfig::起名,
    &DataPointConfig::起名完成_点击_确定,
    &DataPointConfig::确认名称_点击_准备好了,
    &DataPointConfig::领取福袋,
    &DataPointConfig::玩家内购,
    &DataPointConfig::点击兑换松果1,
    &DataPointConfig::点击兑换松果2,
    &DataPointConfig::点击兑换松果3,
    &DataPointConfig::点击兑换松果4,
    &DataPointConfig::点击今日限定,
    &DataPointConfig::点击小窝同乐,
    &DataPointConfig::点击家具套装购买键,
    &DataPointConfig::点击摇椰子游戏,
    &DataPointConfig::点击购买,
    &DataPointConfig::点击赠送,
    &DataPointConfig::点击购买1个桔子,
    &DataPointConfig::点击购买5个桔子,
    &DataPointConfig::点击购买10个桔子,
    &DataPointConfig::点击购买50个桔子,
    &DataPointConfig::点击立刻到货,
    &DataPointConfig::点击游戏异常_Bug,
    &DataPointConfig::点击办理同居,
    &DataPointConfig::点击搜索鼠鼠,
};

}  // namespace

// Attaches one shared hook to every tag. The container's base provider must be ready by now,
// because the hook's constructor reads it.
void DataPointConfig::InitDataPoint() {
    auto hook = std::make_shared<DataPointHandle>();
    // The strings are read through their pointers at this moment, so a value assigned to a field
    // before the call is the one registered.
    for (std::string* key : Fields) Norq::Game::NorqLog::SetLogExpansionCapabilities(*key, hook);
    // With the values above, every field's tag is in the table too and is passed again with the
    // same hook. The loop is needed for tags without a field, such as Game_User_register.
    for (const auto& entry : DataPointHandle::contexts()) {
        Norq::Game::NorqLog::SetLogExpansionCapabilities(entry.first, hook);
    }
}

// The index stores positions in entries_, so the list must not be reordered or shortened
// afterwards.
DataPointContexts::DataPointContexts(std::vector<Entry> entries) : entries_(std::move(entries)) {
    // emplace does not overwrite, so if a key were listed twice, Find would return the first
    // description while a loop over the entries would still meet both.
    for (size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].first, i);
}

// Returns a pointer into the table, or null for an unknown key. Game_Start is at position 0 and
// yields "开始游戏". The pointer is valid as long as the table is.
const std::string* DataPointContexts::Find(std::string_view key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
}

// Unlike std::map, an unknown key raises an error and adds nothing. Use Find where a missing key
// is normal.
const std::string& DataPointContexts::operator[](std::string_view key) const {
    if (const std::string* d = Find(key)) return *d;
    throw System::KeyNotFoundException("The given key '" + std::string(key) + "' was not present in the dictionary.");
}

const DataPointContexts& DataPointHandle::contexts() {
    // Built once, on the first call, even if several threads arrive together, and never freed, so
    // pointers from Find stay valid up to process exit. Descriptions from Game_4_ on begin with a
    // space, which is sent on unchanged.
    static const DataPointContexts* table = new DataPointContexts({
        {"Game_Start", "开始游戏"},
        {"Game_Check_Update", "检查更新"},
        {"Game_Check_Update_Fail", "检查更失败新"},
        {"Game_Start_Update", "开始更新"},
        {"Game_End_Update", "结束更新"},
        {"Game_Get_Announcement", "获取公告"},
        {"Game_Get_Server_List", "获取服務器公告列表"},
        {"Game_Select_Server", "选择服务器"},
        {"Game_User_Login", "账号登录"},
        {"Game_User_Login_Fail", "账号登录失败"},
        {"Game_Create_Role", "角色创建"},
        {"Game_Create_Role_Fail", "角色创建失败"},
        {"Game_Role_Login", "角色登录"},
        {"Game_Role_Login_Fail", "角色登录失败"},
        {"Game_Role_Guide_Start", "角色引导开启"},
        {"Game_Role_Guide_End", "角色引导关闭"},
        {"Game_Check_PrivacyWindow", "隐私弹窗确认"},
        {"Game_Check_PrivacyWindow_Fail", "隐私弹窗拒绝"},
        {"Game_Check_AgreeWindows", "授权确认"},
        {"Game_Check_AgreeWindows_Fail", "授权拒绝"},
        {"Game_Start_Click", "点击开始游戏"},
        {"Game_User_register_interface", "弹出注册界面"},
        {"Game_User_register", "注册成功"},
        {"Game_User_register_Fail", "注册失败"},
        {"Game_User_identity", "实名制成功"},
        {"Game_User_identity_Fail", "实名制失败"},
        {"Game_Check_Update_init", "初始化更新"},
        {"Game_Fail_Update", "更新失败"},
        {"Game_1_Name_Enter", "起名"},
        {"Game_2_Name_Submit", "起名完成_点击_确定"},
        {"Game_3_Ready", "确认名称_点击_准备好了"},
        {"Game_LuckPage", "领取福袋"},
        {"Game_IAPNotifyMsg", "玩家内购"},
        {"Game_01", "点击兑换松果1"},
        {"Game_02", "点击兑换松果2"},
        {"Game_03", "点击兑换松果3"},
        {"Game_04", "点击兑换松果4"},
        {"Game_05", "点击今日限定"},
        {"Game_06", "点击小窝同乐"},
        {"Game_07", "点击家具套装购买键"},
        {"Game_08", "点击摇椰子游戏"},
        {"Game_09", "点击购买"},
        {"Game_10", "点击赠送"},
        {"Game_11", "点击购买1个桔子"},
        {"Game_12", "点击购买5个桔子"},
        {"Game_13", "点击购买10个桔子"},
        {"Game_14", "点击购买50个桔子"},
        {"Game_15", "点击立刻到货"},
        {"Game_16", "点击游戏异常_Bug"},
        {"Game_17", "点击办理同居"},
        {"Game_18", "点击搜索鼠鼠"},
        {"Game_4_Dialogue1_Start", " 剧情对话"},
        {"Game_5_FriendHouse_Click", " 点击鼠鼠同乡会"},
        {"Game_6_Archive_Click", " 点击档案处"},
        {"Game_7_Archive_Create", " 点击创建鼠鼠档案"},
        {"Game_8_Sign_Click", " 点击签名处"},
        {"Game_9_MySign_Click", " 点击我的标签"},
        {"Game_10_Archive_Finish", " 点击完成档案"},
        {"Game_11_Dialogue2_cooktop_Start", " 剧情对话，介绍灶台"},
        {"Game_12_Cooktop_Click", " 点击灶台"},
        {"Game_13_Dialogue3_Cooking_Start", " 剧情对话，做菜介绍"},
        {"Game_14_Food_Hint", " 长按一个你喜欢的食谱提示弹出"},
        {"Game_15_Food_Drag", " 拖动一个食谱到制作板"},
        {"Game_16_Food_Make", " 点击制作"},
        {"Game_17_Food_Choose", " 完成菜品选择"},
        {"Game_18_Food_Finish", " 完成菜品的制作"},
        {"Game_19_Locker_Food_Click", " 点击储物柜"},
        {"Game_20_LunchBox_Click", " 点击转入便当"},
        {"Game_21_Flower_Start", " 点击花束台"},
        {"Game_22_Flower_Drag", " 拖动一个花谱到制作板"},
        {"Game_23_Flower_Make", " 点击制作"},
        {"Game_24_Flower_Finish", " 完成花束的制作"},
        {"Game_25_Locker_Flower_Click", " 点击储物柜"},
        {"Game_26_FlowerTableSale_Click", " 点击放入花架出售"},
        {"Game_27_Dialogue4_Sew_Start", " 剧情对话，提供纯棉布"},
        {"Game_28_Material_Click", " 点击材质柜"},
        {"Game_29_SewingTable_Click", " 点击缝纫台"},
        {"Game_30_Sew_Make", " 点击制作"},
        {"Game_31_Sew__Finish", " 完成纽扣花束的制作"},
        {"Game_32_Map_Click", " 点击右下角大地图图标"},
        {"Game_33_Market_Click", " 点击市集"},
        {"Game_34_Dialogue5_Market_Start", " 剧情对话，介绍市集"},
        {"Game_35_Event_Start", " 弹出小游戏界面"},
        {"Game_36_Event_Award_Receive", " 点击领取10松子到账"},
        {"Game_37_Friend_Start", " 点击鼠鼠同乡会"},
        {"Game_38_Friend_Find_Branch1_Click", " 点击暂时还没找到"},
        {"Game_39_Friend_Find_Branch2_Click", " 点击我想邀请另外一只鼠一起生活！"},
        {"Game_40_Friend_Automatch", " 点击左下角自动匹配设备图标"},
        {"Game_41_Friend_Automatch_Click", " 点击自动匹配"},
        {"Game_42_Friend_Match_Branch1_Click", " 点击我就是来这里找室友的"},
        {"Game_43_Friend_Match_Branch2_Click", " 点击已经和另一只鼠鼠约定好了！"},
        {"Game_44_Single_Click", " 点击单身公寓"},
    });
    return *table;
}

// Takes the provider only. The SDK service is not resolved here but at the first data point, so
// creating the hook does not need it.
DataPointHandle::DataPointHandle() : serviceProvider(Norq::ContainerManager::BaseProvider()) {}

// Replaces the sender's message, which is ignored, by the tag's description. Game_09 at the
// DataPoint level gives "点击购买"; the same tag at another level gives null.
System::ObjectPtr DataPointHandle::LogPreprocessing(Norq::Game::ABaseLog& BaseLog, const std::string& tag,
                                                    System::ObjectPtr) {
    if (BaseLog.LogLevel() != Norq::Game::LogType::DataPoint) return nullptr;
    // Find is used rather than the index operator so that an unknown tag gives null and does not
    // throw into the logging code.
    const std::string* description = contexts().Find(tag);
    return description ? System::Box(*description) : nullptr;
}

namespace {

// Call it only from inside a catch block, since it reads the exception being handled.
void ReportFailure() { Norq::Platform::EngineLog::LogError(System::ExceptionText(std::current_exception())); }

}  // namespace

// Sends the tag with its description to the SDK, then the description alone to analytics. For
// Game_09 that is ("Game_09", "点击购买") and then "点击购买".
void DataPointHandle::LogPostprocessing(Norq::Game::ABaseLog&, const std::string& tag, System::ObjectPtr message) {
    const std::string description = System::ToText(message);
    // Senders are start-up steps and game code that never expect a data point to fail.
    try {
        // Resolving the service happens inside the try as well, so a failure there is logged and
        // analytics still gets its event.
        GetSDKService()->DataPoint(tag, description);
    } catch (...) {
        ReportFailure();
    }
    // A second try of its own, so that an SDK failure does not cost the analytics event, and an
    // analytics failure is logged the same way.
    try {
        // Analytics does not see the tag. Steps with equal descriptions, such as Game_16_Food_Make
        // and Game_23_Flower_Make, are told apart only by what the SDK receives.
        Norq::Platform::AnalyticsSdk::Current()->Event(description, 0);
    } catch (...) {
        ReportFailure();
    }
}

// Builds the printed line from the log's own settings, with a fixed prefix before the message:
// "点击购买" becomes "数据打点 : 点击购买".
std::string DataPointHandle::RemakeLog(Norq::Game::ABaseLog& BaseLog, const std::string& tag,
                                       System::ObjectPtr message) {
    auto config = BaseLog.LogConfig();
    // MakeLog needs a config by reference, so a log without one gets a config made from the tag.
    // It is used for this line and not set on the log here.
    if (!config) config = std::make_shared<Norq::Game::LogConfig>(tag);
    return BaseLog.MakeLog(*config, System::Box("数据打点 : " + System::ToText(message)));
}

// Resolves the service on the first call and keeps it for later ones. If resolving throws, the
// field stays empty and the next data point tries again.
std::shared_ptr<Plugins::ISDKService> DataPointHandle::GetSDKService() {
    if (!sdkService) {
        sdkService = Norq::ServiceProviderServiceExtensions::GetRequiredService<Plugins::ISDKService>(serviceProvider);
    }
    return sdkService;
}

}  // namespace Main
