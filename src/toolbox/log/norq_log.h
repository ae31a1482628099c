#pragma once
// The tagged logging facade. Each tag has one LogConfig (level range, time stamp,
// colours, a text callback and an optional hook); lines carry rich-text colour
// mark-up and reach the platform log's plain, warning or error channel.

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/boxing.h"
#include "platform/core/delegate.h"
#include "platform/core/exceptions.h"
#include "platform/core/object.h"

namespace Norq::Game {

enum class LogType : int32_t { Debug = 0, Info = 1, Warning = 2, Error = 3, Fatal = 4, DataPoint = 5 };
std::string ToText(LogType type);

// Colours of one level, each a colour name or "#rrggbb".
struct LogColor {
    std::string TagColor;
    std::string MsgColor;
    std::string TimeColor;

    static LogColor DefaultInfoColor();
    static LogColor DefaultDebugColor();
    static LogColor DefaultWarningColor();
    static LogColor DefaultErrorColor();
    static LogColor DefaultFatalColor();
    static LogColor DefaultDataPointColor();
};

// The printed levels of a tag: x <= level <= y.
struct LogLevelRange {
    int32_t x = 0;
    int32_t y = 4;
    bool operator==(const LogLevelRange&) const = default;
};

class ABaseLog;
class LogConfig;

// A tag's hook: may rewrite, suppress or forward each line of the tag.
class ILogExpansionCapabilities : public virtual System::Object {
    NORQ_INTERFACE(ILogExpansionCapabilities)
public:
    // The message to go on with, or empty to drop the line.
    virtual System::ObjectPtr LogPreprocessing(ABaseLog& BaseLog, const std::string& tag, System::ObjectPtr message) = 0;
    // Runs after the line was printed or skipped.
    virtual void LogPostprocessing(ABaseLog& BaseLog, const std::string& tag, System::ObjectPtr message) = 0;
    // True: the line is not printed.
    virtual bool NotPrint() const = 0;
    // The whole line to print; empty prints the standard line.
    virtual std::string RemakeLog(ABaseLog& BaseLog, const std::string& tag, System::ObjectPtr message) = 0;
};

// The settings of one tag.
class LogConfig : public virtual System::Object {
    NORQ_OBJECT(LogConfig)
public:
    LogConfig();
    explicit LogConfig(std::string tag);
    LogConfig(std::string tag, bool isShowTime);
    LogConfig(std::string tag, bool isShowTime, bool isSenderToService);

    // A mark kept with the configuration; nothing decides output by it.
    bool IsShowOnlyInEditorOrDebug() const { return isShowOnlyInEditorOrDebug_; }
    void SetIsShowOnlyInEditorOrDebug(bool v) { isShowOnlyInEditorOrDebug_ = v; }
    bool IsShowTime() const { return isShowTime_; }
    void SetIsShowTime(bool v) { isShowTime_ = v; }
    const std::string& LogTag() const { return logTag_; }
    void SetLogTag(std::string v) { logTag_ = std::move(v); }
    // Lines go only to OnLogHandle: nothing is printed and the hook is not run.
    bool IsSenderToService() const { return isSenderToService_; }
    void SetIsSenderToService(bool v) { isSenderToService_ = v; }
    // Receives the plain text of every line that passes the switches and the range.
    const System::Action<std::string>& OnLogHandle() const { return onLogHandle_; }
    void SetOnLogHandle(System::Action<std::string> v) { onLogHandle_ = std::move(v); }
    const std::shared_ptr<ILogExpansionCapabilities>& LogExpansionCapabilities() const { return hook_; }
    void SetLogExpansionCapabilities(std::shared_ptr<ILogExpansionCapabilities> v) { hook_ = std::move(v); }
    // Data points ignore it.
    LogLevelRange LevelRange() const { return levelRange_; }
    void SetLevelRange(LogLevelRange v) { levelRange_ = v; }

    const LogColor& InfoColor() const { return infoColor_; }
    void SetInfoColor(LogColor v) { infoColor_ = std::move(v); }
    const LogColor& DebugColor() const { return debugColor_; }
    void SetDebugColor(LogColor v) { debugColor_ = std::move(v); }
    const LogColor& WarningColor() const { return warningColor_; }
    void SetWarningColor(LogColor v) { warningColor_ = std::move(v); }
    const LogColor& ErrorColor() const { return errorColor_; }
    void SetErrorColor(LogColor v) { errorColor_ = std::move(v); }
    const LogColor& FatalColor() const { return fatalColor_; }
    void SetFatalColor(LogColor v) { fatalColor_ = std::move(v); }
    const LogColor& DataPointColor() const { return dataPointColor_; }
    void SetDataPointColor(LogColor v) { dataPointColor_ = std::move(v); }

private:
    bool isShowOnlyInEditorOrDebug_ = false;
    bool isShowTime_ = true;
    std::string logTag_;
    bool isSenderToService_ = false;
    System::Action<std::string> onLogHandle_;
    std::shared_ptr<ILogExpansionCapabilities> hook_;
    LogLevelRange levelRange_;
    LogColor infoColor_ = LogColor::DefaultInfoColor();
    LogColor debugColor_ = LogColor::DefaultDebugColor();
    LogColor warningColor_ = LogColor::DefaultWarningColor();
    LogColor errorColor_ = LogColor::DefaultErrorColor();
    LogColor fatalColor_ = LogColor::DefaultFatalColor();
    LogColor dataPointColor_ = LogColor::DefaultDataPointColor();
};

// The writer of one level.
class ABaseLog : public virtual System::Object {
    NORQ_OBJECT(ABaseLog)
public:
    ~ABaseLog() override;

    // The configuration of the line being written (a hook reads it here).
    const std::shared_ptr<::Norq::Game::LogConfig>& LogConfig() const { return logConfig_; }
    void SetLogConfig(std::shared_ptr<::Norq::Game::LogConfig> v) { logConfig_ = std::move(v); }

    virtual LogType LogLevel() const = 0;
    // The standard line: label, time stamp, " => ", message, each in its colour.
    virtual std::string MakeLog(const ::Norq::Game::LogConfig& logConfig, const System::ObjectPtr& message);
    // Writes a finished line to the platform log.
    virtual void Log(const std::string& log) = 0;
    // The output path of one line.
    virtual void OutputLog(std::shared_ptr<::Norq::Game::LogConfig> logConfig, System::ObjectPtr message);
    // OutputLog of a text message, boxed only when a handle or a hook will see it.
    void OutputText(std::shared_ptr<::Norq::Game::LogConfig> logConfig, std::string_view text);

    const LogColor& GetColor(const ::Norq::Game::LogConfig& logConfig) const;
    // "[Info Init]", "[Debug]", "[DataPoint  key]".
    std::string GetTag(const ::Norq::Game::LogConfig& logConfig) const;
    // "<color=...>[yyyy -MM -dd HH:mm:ss:ffff]</color>" of the local time.
    static std::string GetTime(const std::string& color);

private:
    std::string MakeLine(const ::Norq::Game::LogConfig& logConfig, std::string_view text) const;
    std::shared_ptr<::Norq::Game::LogConfig> logConfig_;
};

#define NORQ_DECLARE_LOG_WRITER(Name)                              \
    class Name final : public ABaseLog {                           \
        NORQ_OBJECT(Name)                                          \
    public:                                                        \
        LogType LogLevel() const override;                         \
        void Log(const std::string& log) override;                 \
    };
NORQ_DECLARE_LOG_WRITER(DebugLog)
NORQ_DECLARE_LOG_WRITER(InfoLog)
NORQ_DECLARE_LOG_WRITER(WarningLog)
NORQ_DECLARE_LOG_WRITER(ErrorLog)
NORQ_DECLARE_LOG_WRITER(FatalLog)
NORQ_DECLARE_LOG_WRITER(DataPointLog)
#undef NORQ_DECLARE_LOG_WRITER

// A tag as callers pass it. A null C string is refused with an argument-null error,
// as the tag map refuses a missing key; the empty text is a tag like any other.
class LogTagText {
public:
    LogTagText(std::string_view tag) noexcept : text_(tag) {}
    LogTagText(const std::string& tag) noexcept : text_(tag) {}
    LogTagText(const char* tag) noexcept : text_(tag ? std::string_view(tag) : std::string_view()), null_(!tag) {}
    LogTagText(std::nullptr_t) noexcept : null_(true) {}
    // The text; argument-null for a missing tag.
    std::string_view Text() const {
        if (null_) ThrowMissing();
        return text_;
    }

private:
    [[noreturn]] static void ThrowMissing();
    std::string_view text_;
    bool null_ = false;
};

// The message of a line as an object: objects as they are, values boxed, errors as
// their full text, empty values empty (printed "Null").
template <class M>
System::ObjectPtr ToLogMessage(const M& message) {
    using U = std::remove_cvref_t<M>;
    if constexpr (std::is_same_v<U, std::exception_ptr>) {
        return message ? System::Box(System::ExceptionText(message)) : nullptr;
    } else if constexpr (std::is_base_of_v<std::exception, U>) {
        return System::Box(System::ExceptionText(message));
    } else if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>) {
        return message ? System::Box(std::string(message)) : nullptr;
    } else {
        return System::Box(message);
    }
}

class NorqLog {
public:
    template <class M>
    static void Debug(LogTagText tag, const M& message) { Level(LogType::Debug, tag, message); }
    template <class M>
    static void Info(LogTagText tag, const M& message) { Level(LogType::Info, tag, message); }
    template <class M>
    static void Warning(LogTagText tag, const M& message) { Level(LogType::Warning, tag, message); }
    template <class M>
    static void Error(LogTagText tag, const M& message) { Level(LogType::Error, tag, message); }
    template <class M>
    static void Fatal(LogTagText tag, const M& message) { Level(LogType::Fatal, tag, message); }

    // Under the empty tag: nothing is printed (OnLogHandle of "" still receives it).
    template <class M>
    static void Debug(const M& message) { Level(LogType::Debug, std::string_view(), message); }
    template <class M>
    static void Info(const M& message) { Level(LogType::Info, std::string_view(), message); }
    template <class M>
    static void Warning(const M& message) { Level(LogType::Warning, std::string_view(), message); }
    template <class M>
    static void Error(const M& message) { Level(LogType::Error, std::string_view(), message); }
    template <class M>
    static void Fatal(const M& message) { Level(LogType::Fatal, std::string_view(), message); }

    // A data point: the tag is the key; no range applies and IsDisabledALlLog does not stop it.
    template <class M>
    static void DataPoint(LogTagText eventType, const M& context) {
        if (LogConfig* config = AdmitDataPoint(eventType)) Output(LogType::DataPoint, config, ToLogMessage(context));
    }
    static void DataPoint(LogTagText eventType) {
        if (LogConfig* config = AdmitDataPoint(eventType)) Output(LogType::DataPoint, config, nullptr);
    }

    // The tag's configuration, registered with the defaults when absent.
    static std::shared_ptr<LogConfig> CreateLogConfig(LogTagText tag);
    static std::shared_ptr<LogConfig> GetOrCreateLogConfig(LogTagText tag);
    // The registered configuration or empty; registers nothing.
    static std::shared_ptr<LogConfig> GetLogConfig(LogTagText tag);

    static void SetLogExpansionCapabilities(LogTagText tag, std::shared_ptr<ILogExpansionCapabilities> hook);
    static void SetLogExpansionCapabilities(const std::vector<std::string>& tags,
                                            std::shared_ptr<ILogExpansionCapabilities> hook);
    static void SetLogExpansionCapabilities(const std::shared_ptr<LogConfig>& config,
                                            std::shared_ptr<ILogExpansionCapabilities> hook);
    static void SetLogExpansionCapabilities(const std::vector<std::shared_ptr<LogConfig>>& configs,
                                            std::shared_ptr<ILogExpansionCapabilities> hook);

    static bool IsInRange(const LogConfig& config, const ABaseLog& level);
    static bool IsInRange(LogLevelRange range, LogType level);

    // Switches (all off at start).
    static bool IsDisabledALlLog();
    static void SetIsDisabledALlLog(bool v);
    static bool IsDisabledDebugLog();
    static void SetIsDisabledDebugLog(bool v);
    static bool IsDisabledInfoLog();
    static void SetIsDisabledInfoLog(bool v);
    static bool IsDisabledErrorLog();
    static void SetIsDisabledErrorLog(bool v);
    static bool IsDisabledFatalLog();
    static void SetIsDisabledFatalLog(bool v);
    static bool IsDisabledWarningLog();
    static void SetIsDisabledWarningLog(bool v);
    static bool IsDisabledDataPointLog();
    static void SetIsDisabledDataPointLog(bool v);

    // The writer of a level (what a hook receives as BaseLog).
    static ABaseLog& Writer(LogType level);

    // Tests: forgets every configuration and clears the switches.
    static void Reset();

private:
    template <class M>
    static void Level(LogType level, LogTagText tag, const M& message) {
        LogConfig* config = Admit(level, tag);
        if (!config) return;
        using U = std::remove_cvref_t<M>;
        if constexpr (std::is_convertible_v<const U&, std::string_view> && !std::is_same_v<U, std::nullptr_t>) {
            // A text line needs no boxed message unless a handle or hook reads it.
            bool present = true;
            if constexpr (std::is_pointer_v<U>) present = message != nullptr;
            if (present) {
                OutputText(level, config, std::string_view(message));
                return;
            }
        }
        Output(level, config, ToLogMessage(message));
    }
    // The switches, the tag's configuration and its range: the configuration when the
    // line goes on, nullptr when it stops here.
    static LogConfig* Admit(LogType level, LogTagText tag);
    static LogConfig* AdmitDataPoint(LogTagText eventType);
    static void Output(LogType level, LogConfig* config, System::ObjectPtr message);
    static void OutputText(LogType level, LogConfig* config, std::string_view text);
};

// The tags of the toolbox's own parts.
class LogTag {
public:
    static constexpr std::string_view Timer = "Norq_Timer";
    static constexpr std::string_view GamePlay = "Norq_GamePlay";
    static constexpr std::string_view Task = "Norq_Task";
    static constexpr std::string_view WebNet = "Norq_WebNet";
    static constexpr std::string_view SceneManager = "Norq_SceneManager";
    static constexpr std::string_view UIManager = "Norq_UIManager";
    static constexpr std::string_view Audio = "Norq_Audio";

    // Creates the seven configurations in this order, marked IsShowOnlyInEditorOrDebug.
    static void Init();
};

}  // namespace Norq::Game
