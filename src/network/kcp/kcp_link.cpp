/*
 * Supplies the names, error texts, default clock and log output shared by the KCP link code. Log
 * lines go to a handler when one is set for their level and to the engine log otherwise. The
 * handlers are process-wide and guarded by one mutex, so lines may be written and handlers
 * exchanged from different threads.
 */
#include "network/kcp/kcp_link.h"

#include <chrono>
#include <mutex>

#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/log/engine_log.h"

namespace Norq::Network::Kcp {

std::string_view ToText(ErrorCode code) {
    switch (code) {
        case ErrorCode::DnsResolve: return "DnsResolve";
        case ErrorCode::Timeout: return "Timeout";
        case ErrorCode::Congestion: return "Congestion";
        case ErrorCode::InvalidReceive: return "InvalidReceive";
        case ErrorCode::InvalidSend: return "InvalidSend";
        case ErrorCode::ConnectionClosed: return "ConnectionClosed";
        case ErrorCode::Unexpected: return "Unexpected";
    }
    // Reached for a value outside the enumeration, such as a number cast to ErrorCode.
    return "";
}

std::string_view ToText(KcpHeader kind) {
    switch (kind) {
        case KcpHeader::Handshake: return "Handshake";
        case KcpHeader::Ping: return "Ping";
        case KcpHeader::Data: return "Data";
        case KcpHeader::Disconnect: return "Disconnect";
    }
    return "";
}

std::string_view ToText(KcpState state) {
    switch (state) {
        case KcpState::Handshaking: return "Handshaking";
        case KcpState::Authenticated: return "Authenticated";
        case KcpState::Ended: return "Ended";
    }
    return "";
}

// The range test relies on Unexpected being the highest code and on the codes having no gaps: 1
// gives "Timeout", 7 gives "7" and -1 gives "-1".
std::string ErrorCodeName(int32_t code) {
    if (code >= 0 && code <= static_cast<int32_t>(ErrorCode::Unexpected))
        return std::string(ToText(static_cast<ErrorCode>(code)));
    return std::to_string(code);
}

std::string ConnectionClosedText(std::string_view name, const System::SocketException& error) {
    return System::Format("{0}: Disconnecting because {1}. This is fine.", std::string(name), error.Message());
}

KcpClock SteadyClock() {
    return [] {
        return static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
    };
}

namespace {

struct LogHandlers {
    std::mutex mutex;
    KcpLog::Handler info, warning, error;
};

// Built on first use, so logging also works while other static objects are still being
// initialised.
LogHandlers& Handlers() {
    static LogHandlers handlers;
    return handlers;
}

void Write(KcpLog::Handler LogHandlers::*which, Platform::LogChannel channel, std::string_view line) {
    // Copied under the lock and called after its release, so a handler may itself log or call
    // SetHandlers without a deadlock. A handler just replaced can therefore still receive a line
    // already on its way.
    KcpLog::Handler handler;
    {
        std::lock_guard lock(Handlers().mutex);
        handler = Handlers().*which;
    }
    if (handler)
        handler(line);
    else
        Platform::EngineLog::Write(channel, line);
}

}  // namespace

void KcpLog::Info(std::string_view line) { Write(&LogHandlers::info, Platform::LogChannel::Info, line); }
void KcpLog::Warning(std::string_view line) { Write(&LogHandlers::warning, Platform::LogChannel::Warning, line); }
void KcpLog::Error(std::string_view line) { Write(&LogHandlers::error, Platform::LogChannel::Error, line); }

// Exchanges all three under one lock; an empty handler sends its level back to the engine log.
void KcpLog::SetHandlers(Handler info, Handler warning, Handler error) {
    std::lock_guard lock(Handlers().mutex);
    Handlers().info = std::move(info);
    Handlers().warning = std::move(warning);
    Handlers().error = std::move(error);
}

void KcpLog::Reset() { SetHandlers({}, {}, {}); }

}  // namespace Norq::Network::Kcp
