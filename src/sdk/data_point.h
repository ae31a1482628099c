#pragma once
// Data points: log entries of level DataPoint whose tag is the key. The hook on every
// known key suppresses the line and sends the key with its description to the SDK
// service, and the description as a named event to the analytics SDK.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "container/abstractions/service_provider.h"
#include "sdk/sdk_interfaces.h"
#include "toolbox/log/norq_log.h"

namespace Main {

// The keys the game sends, each in a field named by its description.
class DataPointConfig {
public:
    static std::string 开始游戏;
    static std::string 检查更新;
    static std::string 检查更失败新;
    static std::string 初始化更新;
    static std::string 开始更新;
    static std::string 结束更新;
    static std::string 更新失败;
    static std::string 获取公告;
    static std::string 获取服務器公告列表;
    static std::string 选择服务器;
    static std::string 账号登录;
    static std::string 账号登录失败;
    static std::string 角色创建;
    static std::string 角色创建失败;
    static std::string 角色登录;
    static std::string 角色登录失败;
    static std::string 角色引导开启;
    static std::string 角色引导关闭;
    static std::string 隐私弹窗确认;
    static std::string 隐私弹窗拒绝;
    static std::string 授权确认;
    static std::string 授权拒绝;
    static std::string 点击开始游戏;
    static std::string 弹出注册界面;
    static std::string 起名;
    static std::string 起名完成_点击_确定;
    static std::string 确认名称_点击_准备好了;
    static std::string 领取福袋;
    static std::string 玩家内购;
    static std::string 点击兑换松果1;
    static std::string 点击兑换松果2;
    static std::string 点击兑换松果3;
    static std::string 点击兑换松果4;
    static std::string 点击今日限定;
    static std::string 点击小窝同乐;
    static std::string 点击家具套装购买键;
    static std::string 点击摇椰子游戏;
    static std::string 点击购买;
    static std::string 点击赠送;
    static std::string 点击购买1个桔子;
    static std::string 点击购买5个桔子;
    static std::string 点击购买10个桔子;
    static std::string 点击购买50个桔子;
    static std::string 点击立刻到货;
    static std::string 点击游戏异常_Bug;
    static std::string 点击办理同居;
    static std::string 点击搜索鼠鼠;

    // Puts one new hook on the key of every field (in declaration order, read now) and
    // then on every key of DataPointHandle::contexts().
    static void InitDataPoint();
};

// The known keys with their descriptions, in table order.
class DataPointContexts {
public:
    using Entry = std::pair<std::string, std::string>;
    explicit DataPointContexts(std::vector<Entry> entries);

    // The description of `key` (compared exactly), or nullptr.
    const std::string* Find(std::string_view key) const;
    bool ContainsKey(std::string_view key) const { return Find(key) != nullptr; }
    // A key-not-found error for an unknown key.
    const std::string& operator[](std::string_view key) const;
    size_t Count() const { return entries_.size(); }
    std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries_.end(); }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    std::vector<Entry> entries_;
    std::unordered_map<std::string, size_t, Hash, std::equal_to<>> index_;
};

class DataPointHandle : public Norq::Game::ILogExpansionCapabilities {
    NORQ_OBJECT(DataPointHandle)
public:
    // Takes the base provider; resolves nothing yet.
    DataPointHandle();

    static const DataPointContexts& contexts();

    // The key's description for a data point, empty otherwise (the line is dropped).
    System::ObjectPtr LogPreprocessing(Norq::Game::ABaseLog& BaseLog, const std::string& tag,
                                       System::ObjectPtr message) override;
    // The key and description to the SDK service, then the description as an analytics
    // event. A failure of either is one error line; the sender never sees it.
    void LogPostprocessing(Norq::Game::ABaseLog& BaseLog, const std::string& tag, System::ObjectPtr message) override;
    bool NotPrint() const override { return true; }
    std::string RemakeLog(Norq::Game::ABaseLog& BaseLog, const std::string& tag, System::ObjectPtr message) override;

private:
    std::shared_ptr<Plugins::ISDKService> GetSDKService();

    std::shared_ptr<Norq::IServiceProvider> serviceProvider;
    std::shared_ptr<Plugins::ISDKService> sdkService;
};

}  // namespace Main
