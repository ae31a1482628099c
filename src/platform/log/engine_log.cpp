/*
 * Sends log lines to one process-wide sink, by default the standard streams. The three shorthand
 * calls go through EngineLog::Write, which copies the sink's shared pointer under the slot's lock
 * and then calls the sink. Another thread may therefore replace the sink during a write: the old
 * one finishes its line, kept alive by that copy. The recording sink guards its lines with its own
 * lock and hands out copies.
 */
#include "platform/log/engine_log.h"

#include <cstdio>

namespace Norq::Platform {

ILogSink::~ILogSink() = default;

namespace {
class StdioSink final : public ILogSink {
public:
    void Write(LogChannel channel, std::string_view line) override {
        std::FILE* out = channel == LogChannel::Info ? stdout : stderr;
        std::fwrite(line.data(), 1, line.size(), out);
        std::fputc('\n', out);
        std::fflush(out);
    }
};

struct SinkSlot {
    std::mutex mutex;
    std::shared_ptr<ILogSink> sink = std::make_shared<StdioSink>();
};
// Allocated on first use and never deleted, so a line written by a destructor at program exit
// still finds a live slot.
SinkSlot& Slot() {
    static SinkSlot* s = new SinkSlot;
    return *s;
}
}  // namespace

void EngineLog::Write(LogChannel channel, std::string_view line) {
    std::shared_ptr<ILogSink> sink;
    {
        std::lock_guard lock(Slot().mutex);
        sink = Slot().sink;
    }
    // Called after the lock is released: a sink that logs or replaces the sink from here would
    // otherwise lock the same mutex twice.
    sink->Write(channel, line);
}
void EngineLog::Log(std::string_view line) { Write(LogChannel::Info, line); }
void EngineLog::LogWarning(std::string_view line) { Write(LogChannel::Warning, line); }
void EngineLog::LogError(std::string_view line) { Write(LogChannel::Error, line); }

void EngineLog::SetSink(std::shared_ptr<ILogSink> sink) {
    if (!sink) sink = std::make_shared<StdioSink>();
    std::lock_guard lock(Slot().mutex);
    Slot().sink = std::move(sink);
}
void EngineLog::ResetSink() { SetSink(nullptr); }

void RecordingLogSink::Write(LogChannel channel, std::string_view line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(Line{channel, std::string(line)});
}
std::vector<RecordingLogSink::Line> RecordingLogSink::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}
std::vector<std::string> RecordingLogSink::Texts() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& l : lines_) out.push_back(l.text);
    return out;
}
bool RecordingLogSink::Contains(std::string_view fragment) const {
    std::lock_guard lock(mutex_);
    for (const auto& l : lines_) {
        if (l.text.find(fragment) != std::string::npos) return true;
    }
    return false;
}
void RecordingLogSink::Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

ScopedLogCapture::ScopedLogCapture() : sink_(std::make_shared<RecordingLogSink>()) { EngineLog::SetSink(sink_); }
// Goes back to the default sink, not to one installed before the capture.
ScopedLogCapture::~ScopedLogCapture() { EngineLog::ResetSink(); }

}  // namespace Norq::Platform
