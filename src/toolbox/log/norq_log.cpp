/*
 * Turns a tagged message into a coloured line and sends it to the engine log. Admit checks the
 * switches and the tag's level range and yields the tag's config, creating it on first use; Output
 * or OutputText then passes that config to the writer of the level. The writer runs the config's
 * handle and hook, if set, builds the line and calls its own Log. Configs, writers and switches
 * live in one process-wide state, so the pointer from Admit is borrowed from there and Reset ends
 * that hold.
 */
#include "toolbox/log/norq_log.h"

#include <unordered_map>

#include "platform/core/boxing.h"
#include "platform/core/datetime.h"
#include "platform/core/format.h"
#include "platform/core/type_builder.h"
#include "platform/log/engine_log.h"

NORQ_TYPE(Norq::Game::ILogExpansionCapabilities) {}
NORQ_TYPE(Norq::Game::LogConfig) {
    b.Ctor<>({});
}
NORQ_TYPE(Norq::Game::ABaseLog) {}
NORQ_TYPE(Norq::Game::DebugLog) { b.Base<Norq::Game::ABaseLog>(); }
NORQ_TYPE(Norq::Game::InfoLog) { b.Base<Norq::Game::ABaseLog>(); }
NORQ_TYPE(Norq::Game::WarningLog) { b.Base<Norq::Game::ABaseLog>(); }
NORQ_TYPE(Norq::Game::ErrorLog) { b.Base<Norq::Game::ABaseLog>(); }
NORQ_TYPE(Norq::Game::FatalLog) { b.Base<Norq::Game::ABaseLog>(); }
NORQ_TYPE(Norq::Game::DataPointLog) { b.Base<Norq::Game::ABaseLog>(); }

namespace Norq::Game {

using Platform::EngineLog;

// A value outside the enum falls past the switch and comes out as its number, so 9 gives "9".
std::string ToText(LogType type) {
    switch (type) {
        case LogType::Debug: return "Debug";
        case LogType::Info: return "Info";
        case LogType::Warning: return "Warning";
        case LogType::Error: return "Error";
        case LogType::Fatal: return "Fatal";
        case LogType::DataPoint: return "DataPoint";
    }
    return System::ToText(static_cast<int32_t>(type));
}

// The strings here and below are pasted unchanged into the opening colour markup, which is why a
// colour name can stand beside hex codes.
LogColor LogColor::DefaultInfoColor() { return {"#8BE9FD", "#999999", "#b5af9e"}; }
LogColor LogColor::DefaultDebugColor() { return {"#48F967", "#ffffff", "#8BE9FD"}; }
LogColor LogColor::DefaultWarningColor() { return {"#ff8b39", "#fede5d", "#8BE9FD"}; }
LogColor LogColor::DefaultErrorColor() { return {"red", "#ff7dd9", "#DB6B96"}; }
LogColor LogColor::DefaultFatalColor() { return {"#745c9f", "#745c9f", "#DB6B96"}; }
LogColor LogColor::DefaultDataPointColor() { return {"#8BE9FD", "#999999", "#b5af9e"}; }

LogConfig::LogConfig() = default;
LogConfig::LogConfig(std::string tag) : logTag_(std::move(tag)) {}
LogConfig::LogConfig(std::string tag, bool isShowTime) : isShowTime_(isShowTime), logTag_(std::move(tag)) {}
LogConfig::LogConfig(std::string tag, bool isShowTime, bool isSenderToService)
    : isShowTime_(isShowTime), logTag_(std::move(tag)), isSenderToService_(isSenderToService) {}

ABaseLog::~ABaseLog() = default;

// The reference points into c, so c must outlive its use. A level outside the enum gets the info
// colours.
const LogColor& ABaseLog::GetColor(const ::Norq::Game::LogConfig& c) const {
    switch (LogLevel()) {
        case LogType::Debug: return c.DebugColor();
        case LogType::Info: return c.InfoColor();
        case LogType::Warning: return c.WarningColor();
        case LogType::Error: return c.ErrorColor();
        case LogType::Fatal: return c.FatalColor();
        case LogType::DataPoint: return c.DataPointColor();
    }
    return c.InfoColor();
}

namespace {

// Builds the bracketed label: Info with the tag Audio gives "[Info Audio]", and with an empty tag
// "[Info]".
void AppendTag(std::string& out, LogType level, const std::string& tag) {
    switch (level) {
        case LogType::Debug: out += "[Debug"; break;
        case LogType::Info: out += "[Info"; break;
        case LogType::Warning: out += "[Warning"; break;
        case LogType::Error: out += "[Error"; break;
        case LogType::Fatal: out += "[Fatal"; break;
        case LogType::DataPoint: out += "[DataPoint "; break;
    }
    if (!tag.empty()) {
        out += ' ';
        out += tag;
    }
    out += ']';
}

// A boxed text is read in place rather than copied out by ToText.
const std::string* BoxedText(const System::ObjectPtr& message) {
    using Text = System::Boxed<std::string>;
    // Null when the object is not a boxed string. Otherwise the result points into the box, so the
    // caller must keep message alive while reading it.
    void* p = System::detail::CastFromObject(message.get(), typeid(Text), [](System::Object* x) -> void* {
        return static_cast<void*>(dynamic_cast<Text*>(x));
    });
    return p ? &static_cast<Text*>(p)->Value : nullptr;
}

}  // namespace

// Shares AppendTag with MakeLine, so this plain label and the one in a printed line stay the same.
std::string ABaseLog::GetTag(const ::Norq::Game::LogConfig& c) const {
    std::string label;
    AppendTag(label, LogLevel(), c.LogTag());
    return label;
}

namespace {

// Appends Now() as "yyyy -MM -dd HH:mm:ss:ffff". Everything up to the minute changes once
// a minute, so each thread keeps that part and formats only the seconds and the fraction.
void AppendTimeStamp(std::string& out) {
    using System::TimeSpan;
    // Trivially destroyed, so a line written by a thread's or the program's last
    // destructors still finds it.
    struct MinuteText {
        // No real time has minute -1, so a thread's first call fills text and size before they are
        // read.
        int64_t minute = -1;
        // The pattern gives 19 characters, which fit. No terminator is stored; size marks the end.
        char text[24];  // "yyyy -MM -dd HH:mm:"
        size_t size;
    };
    thread_local MinuteText cached;
    const System::DateTime now = System::DateTime::Now();
    const int64_t ticks = now.Ticks();
    const int64_t minute = ticks / TimeSpan::TicksPerMinute;
    if (minute != cached.minute) {
        // minute is updated last: if ToString throws, the old text still goes with the old minute.
        const std::string text = now.ToString("yyyy -MM -dd HH:mm:");
        cached.size = text.copy(cached.text, sizeof cached.text);
        cached.minute = minute;
    }
    const int64_t inMinute = ticks % TimeSpan::TicksPerMinute;
    // With 10,000,000 ticks a second, 425,678,901 ticks into the minute give 42 seconds and a rest
    // of 5,678,901; divided by 1000 that is 5678, so the tail reads "42:5678".
    const int seconds = static_cast<int>(inMinute / TimeSpan::TicksPerSecond);
    const int fraction = static_cast<int>(inMinute % TimeSpan::TicksPerSecond / 1000);  // "ffff" truncates
    char tail[8] = {static_cast<char>('0' + seconds / 10),
                    static_cast<char>('0' + seconds % 10),
                    ':',
                    static_cast<char>('0' + fraction / 1000),
                    static_cast<char>('0' + fraction / 100 % 10),
                    static_cast<char>('0' + fraction / 10 % 10),
                    static_cast<char>('0' + fraction % 10)};
    out.append(cached.text, cached.size);
    // Seven characters are set above; the eighth is a zero and must stay out of the line.
    out.append(tail, 7);
}

}  // namespace

std::string ABaseLog::GetTime(const std::string& color) {
    std::string out = "<color=";
    out += color;
    out += ">[";
    AppendTimeStamp(out);
    out += "]</color>";
    return out;
}

// A boxed string goes to MakeLine as a view of the box. Null or another kind of object is turned
// into text by ToText first.
std::string ABaseLog::MakeLog(const ::Norq::Game::LogConfig& c, const System::ObjectPtr& message) {
    if (const std::string* text = message ? BoxedText(message) : nullptr) return MakeLine(c, *text);
    return MakeLine(c, System::ToText(message));
}

std::string ABaseLog::MakeLine(const ::Norq::Game::LogConfig& c, std::string_view text) const {
    const LogColor& color = GetColor(c);
    std::string line;
    // Only a starting capacity: the string still grows when colours and time need more.
    line.reserve(96 + c.LogTag().size() + text.size());
    line += "<color=";
    line += color.TagColor;
    line += '>';
    AppendTag(line, LogLevel(), c.LogTag());
    line += "</color>";
    if (c.IsShowTime()) {
        line += "<color=";
        line += color.TimeColor;
        line += ">[";
        AppendTimeStamp(line);
        line += "]</color>";
    }
    line += " => <color=";
    line += color.MsgColor;
    line += '>';
    line += text;
    line += "</color>";
    return line;
}

// The short path for plain text: without a handle or a hook the message is printed unboxed. Its
// checks must stay in step with OutputLog, or setting a handle would change which lines are
// printed.
void ABaseLog::OutputText(std::shared_ptr<::Norq::Game::LogConfig> c, std::string_view text) {
    // A handle or a hook sees the message as an object: take the general path.
    if (c->OnLogHandle() || c->LogExpansionCapabilities()) {
        // OutputLog sets the config itself, so c can be moved away. The box gets a string of its
        // own, as text is just a view.
        OutputLog(std::move(c), System::Box(std::string(text)));
        return;
    }
    SetLogConfig(c);
    if (c->LogTag().empty() || c->IsSenderToService()) return;
    Log(MakeLine(*c, text));
}

// The handle gets the message first, even when an empty tag or the service flag then stops the
// print. The hook comes after those checks and can drop, replace or reword the message.
void ABaseLog::OutputLog(std::shared_ptr<::Norq::Game::LogConfig> c, System::ObjectPtr message) {
    SetLogConfig(c);
    // From here on message is not null: handle and hook get the text "Null" instead.
    if (!message) message = System::Box(std::string("Null"));
    if (c->OnLogHandle()) c->OnLogHandle()(System::ToText(message));
    if (c->LogTag().empty() || c->IsSenderToService()) return;
    auto hook = c->LogExpansionCapabilities();
    if (!hook) {
        Log(MakeLog(*c, message));
        return;
    }
    // Copy the tag: a hook may change the configuration while it runs.
    const std::string tag = c->LogTag();
    // A null result drops the message, with no print and no postprocessing. Otherwise result takes
    // the place of message in the later steps.
    System::ObjectPtr result = hook->LogPreprocessing(*this, tag, message);
    if (!result) return;
    // NotPrint holds back only the line; postprocessing still runs.
    if (!hook->NotPrint()) {
        std::string text = hook->RemakeLog(*this, tag, result);
        // An empty text from the hook asks for the default line, built from the preprocessed
        // result.
        if (text.empty()) text = MakeLog(*c, result);
        Log(text);
    }
    // Read from the config again: if the hook was replaced or removed during the calls above, the
    // one now set, or none, does the postprocessing.
    if (auto after = c->LogExpansionCapabilities()) after->LogPostprocessing(*this, tag, result);
}

LogType DebugLog::LogLevel() const { return LogType::Debug; }
void DebugLog::Log(const std::string& log) { EngineLog::Log(log); }
LogType InfoLog::LogLevel() const { return LogType::Info; }
void InfoLog::Log(const std::string& log) { EngineLog::Log(log); }
LogType WarningLog::LogLevel() const { return LogType::Warning; }
void WarningLog::Log(const std::string& log) { EngineLog::LogWarning(log); }
LogType ErrorLog::LogLevel() const { return LogType::Error; }
void ErrorLog::Log(const std::string& log) { EngineLog::LogError(log); }
LogType FatalLog::LogLevel() const { return LogType::Fatal; }
// Uses the same engine call as ErrorLog; the label in the line tells the two apart.
void FatalLog::Log(const std::string& log) { EngineLog::LogError(log); }
LogType DataPointLog::LogLevel() const { return LogType::DataPoint; }
void DataPointLog::Log(const std::string& log) { EngineLog::Log(log); }

namespace {

// Together with the transparent equal_to, is_transparent lets find take a string_view, so looking
// up a known tag builds no std::string.
struct TagHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

struct LogState {
    std::unordered_map<std::string, std::shared_ptr<LogConfig>, TagHash, std::equal_to<>> configs;
    // Writer picks a slot by the number of the LogType, so this order must follow the enum's
    // values.
    std::shared_ptr<ABaseLog> writers[6] = {std::make_shared<DebugLog>(),   std::make_shared<InfoLog>(),
                                            std::make_shared<WarningLog>(), std::make_shared<ErrorLog>(),
                                            std::make_shared<FatalLog>(),   std::make_shared<DataPointLog>()};
    bool disabledAll = false;
    // Per level, DataPoint included.
    bool disabled[6] = {};
};

// Created on first use and not deleted, so code that logs while static objects are being destroyed
// still finds it.
LogState& State() {
    static LogState* state = new LogState;
    return *state;
}

}  // namespace

void LogTagText::ThrowMissing() { throw System::ArgumentNullException("key"); }

// Later calls with the same tag return the same object, so a setting made through it holds for
// everyone who uses the tag. Key and config each own a copy of the text, since tag is only a view.
std::shared_ptr<LogConfig> NorqLog::GetOrCreateLogConfig(LogTagText tagText) {
    const std::string_view tag = tagText.Text();
    auto& configs = State().configs;
    auto it = configs.find(tag);
    if (it != configs.end()) return it->second;
    auto config = std::make_shared<LogConfig>(std::string(tag));
    configs.emplace(std::string(tag), config);
    return config;
}
std::shared_ptr<LogConfig> NorqLog::CreateLogConfig(LogTagText tag) { return GetOrCreateLogConfig(tag); }
// Adds nothing, unlike GetOrCreateLogConfig: an unknown tag gives null.
std::shared_ptr<LogConfig> NorqLog::GetLogConfig(LogTagText tag) {
    auto& configs = State().configs;
    auto it = configs.find(tag.Text());
    return it == configs.end() ? nullptr : it->second;
}

// Registers an unknown tag, so a hook can be set before the tag's first message.
void NorqLog::SetLogExpansionCapabilities(LogTagText tag, std::shared_ptr<ILogExpansionCapabilities> hook) {
    GetOrCreateLogConfig(tag)->SetLogExpansionCapabilities(std::move(hook));
}
void NorqLog::SetLogExpansionCapabilities(const std::vector<std::string>& tags,
                                          std::shared_ptr<ILogExpansionCapabilities> hook) {
    // The pointer is passed on without a move, as each tag must get the same hook.
    for (const auto& tag : tags) SetLogExpansionCapabilities(tag, hook);
}
void NorqLog::SetLogExpansionCapabilities(const std::shared_ptr<LogConfig>& config,
                                          std::shared_ptr<ILogExpansionCapabilities> hook) {
    if (!config) throw System::NullReferenceException();
    config->SetLogExpansionCapabilities(std::move(hook));
}
void NorqLog::SetLogExpansionCapabilities(const std::vector<std::shared_ptr<LogConfig>>& configs,
                                          std::shared_ptr<ILogExpansionCapabilities> hook) {
    // A null entry throws, and by then the entries before it have the new hook.
    for (const auto& config : configs) SetLogExpansionCapabilities(config, hook);
}

// Both ends count: a range from 1 to 3 admits 1, 2 and 3, and one whose x is above y admits
// nothing.
bool NorqLog::IsInRange(LogLevelRange range, LogType level) {
    const auto v = static_cast<int32_t>(level);
    return range.x <= v && v <= range.y;
}
bool NorqLog::IsInRange(const LogConfig& config, const ABaseLog& level) {
    return IsInRange(config.LevelRange(), level.LogLevel());
}

bool NorqLog::IsDisabledALlLog() { return State().disabledAll; }
void NorqLog::SetIsDisabledALlLog(bool v) { State().disabledAll = v; }
// The indices in these accessors are the LogType values by which Admit reads the same array.
bool NorqLog::IsDisabledDebugLog() { return State().disabled[0]; }
void NorqLog::SetIsDisabledDebugLog(bool v) { State().disabled[0] = v; }
bool NorqLog::IsDisabledInfoLog() { return State().disabled[1]; }
void NorqLog::SetIsDisabledInfoLog(bool v) { State().disabled[1] = v; }
bool NorqLog::IsDisabledWarningLog() { return State().disabled[2]; }
void NorqLog::SetIsDisabledWarningLog(bool v) { State().disabled[2] = v; }
bool NorqLog::IsDisabledErrorLog() { return State().disabled[3]; }
void NorqLog::SetIsDisabledErrorLog(bool v) { State().disabled[3] = v; }
bool NorqLog::IsDisabledFatalLog() { return State().disabled[4]; }
void NorqLog::SetIsDisabledFatalLog(bool v) { State().disabled[4] = v; }
bool NorqLog::IsDisabledDataPointLog() { return State().disabled[5]; }
void NorqLog::SetIsDisabledDataPointLog(bool v) { State().disabled[5] = v; }

ABaseLog& NorqLog::Writer(LogType level) {
    auto i = static_cast<int32_t>(level);
    if (i < 0 || i > 5) throw System::ArgumentOutOfRangeException("level");
    return *State().writers[i];
}

// Config objects held elsewhere live on but are no longer registered: the next use of their tag
// creates a new one. The writers stay and only let go of their config.
void NorqLog::Reset() {
    auto& s = State();
    s.configs.clear();
    s.disabledAll = false;
    for (auto& d : s.disabled) d = false;
    for (auto& w : s.writers) w->SetLogConfig(nullptr);
}

// Null means the message is not to be written. The switches are tested first, so a disabled level
// registers no tag, while a level outside the tag's range does. level indexes the array directly
// and must be 0 to 5.
LogConfig* NorqLog::Admit(LogType level, LogTagText tagText) {
    auto& s = State();
    if (s.disabledAll || s.disabled[static_cast<int32_t>(level)]) return nullptr;
    const std::string_view tag = tagText.Text();
    auto it = s.configs.find(tag);
    // The temporary shared pointer ends with this statement; the map's own keeps the config alive.
    LogConfig* config = it != s.configs.end() ? it->second.get() : GetOrCreateLogConfig(tag).get();
    return IsInRange(config->LevelRange(), level) ? config : nullptr;
}

// Depends on the data point switch alone: neither disabledAll nor the level range is read here.
LogConfig* NorqLog::AdmitDataPoint(LogTagText eventType) {
    if (State().disabled[5]) return nullptr;
    return GetOrCreateLogConfig(eventType).get();
}

void NorqLog::Output(LogType level, LogConfig* config, System::ObjectPtr message) {
    // The writer takes a shared pointer, so the config outlasts the call even if a handle or hook
    // calls Reset.
    Writer(level).OutputLog(System::SharedFrom(config), std::move(message));
}
void NorqLog::OutputText(LogType level, LogConfig* config, std::string_view text) {
    Writer(level).OutputText(System::SharedFrom(config), text);
}

// May be called again: tags already registered keep their config and just have the flag set once
// more. After Reset it registers them anew.
void LogTag::Init() {
    for (std::string_view tag : {Timer, GamePlay, Task, WebNet, SceneManager, UIManager, Audio}) {
        NorqLog::CreateLogConfig(tag)->SetIsShowOnlyInEditorOrDebug(true);
    }
}

}  // namespace Norq::Game
