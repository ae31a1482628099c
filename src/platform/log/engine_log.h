#pragma once
// The engine's plain, warning and error output channels, as a replaceable sink.
// Standard output and standard error by default; tests install a recording sink.
// This is the platform log, apart from the system's own tagged logging.
//
// Threads: every call may come from any thread; a sink is called on the writer's
// thread, so a sink must be thread-safe (the recording sink is).

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Norq::Platform {

enum class LogChannel { Info, Warning, Error };

class ILogSink {
public:
    virtual ~ILogSink();
    virtual void Write(LogChannel channel, std::string_view line) = 0;
};

struct EngineLog {
    static void Log(std::string_view line);
    static void LogWarning(std::string_view line);
    static void LogError(std::string_view line);
    static void Write(LogChannel channel, std::string_view line);
    // Replaces the sink (nullptr restores the default one).
    static void SetSink(std::shared_ptr<ILogSink> sink);
    static void ResetSink();
};

// Keeps every line, for tests.
class RecordingLogSink final : public ILogSink {
public:
    struct Line {
        LogChannel channel;
        std::string text;
    };
    void Write(LogChannel channel, std::string_view line) override;
    std::vector<Line> Lines() const;
    std::vector<std::string> Texts() const;
    bool Contains(std::string_view fragment) const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
};

// Installs a recording sink for its lifetime.
class ScopedLogCapture {
public:
    ScopedLogCapture();
    ~ScopedLogCapture();
    RecordingLogSink& Sink() { return *sink_; }

private:
    std::shared_ptr<RecordingLogSink> sink_;
};

}  // namespace Norq::Platform
