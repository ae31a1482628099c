#include "network/transport/network_thread.h"

#include <chrono>

#include "network/frame/message_frame.h"
#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/core/type_builder.h"

namespace Main::Network {

using Norq::Game::LogType;
using Norq::Game::NorqLog;

namespace {

constexpr const char* kTag = "主工程_Network";

// The entries of `queued` that `now` still holds: a subscriber that left after the
// notice was queued (and may be gone) is not called.
System::Action<> StillSubscribed(const System::Action<>& queued, const System::Action<>& now) {
    if (queued == now || !queued) return queued;
    std::vector<System::Action<>> current = now.GetInvocationList();
    System::Action<> result;
    for (const System::Action<>& entry : queued.GetInvocationList()) {
        for (auto it = current.begin(); it != current.end(); ++it) {
            if (*it == entry) {
                result += entry;
                current.erase(it);
                break;
            }
        }
    }
    return result;
}

}  // namespace

bool ANetworkThread::Box::Empty() const {
    return disconnects.empty() && connects.empty() && responses.empty() && errors.empty() && lines.empty() &&
           !workerEnded;
}

void ANetworkThread::Box::Append(Box& more) {
    auto move = [](auto& to, auto& from) {
        if (to.empty()) {
            to.swap(from);
            return;
        }
        for (auto& e : from) to.push_back(std::move(e));
        from.clear();
    };
    move(disconnects, more.disconnects);
    move(connects, more.connects);
    move(responses, more.responses);
    move(errors, more.errors);
    move(lines, more.lines);
    workerEnded = workerEnded || more.workerEnded;
    more.workerEnded = false;
}

void ANetworkThread::Box::Clear() {
    disconnects.clear();
    connects.clear();
    responses.clear();
    errors.clear();
    lines.clear();
    workerEnded = false;
}

ANetworkThread::ANetworkThread() = default;

ANetworkThread::~ANetworkThread() {
    // A subclass ends the worker in its own destructor; this is the last resort.
    StopWorker(true);
}

ANetworkThread::ConnectHandler ANetworkThread::OnConnect() const {
    std::lock_guard lock(mutex_);
    return onConnect_;
}

void ANetworkThread::SetOnConnect(ConnectHandler handler) {
    std::lock_guard lock(mutex_);
    onConnect_ = std::move(handler);
}

ANetworkThread::DisconnectedHandler ANetworkThread::OnDisconnected() const {
    std::lock_guard lock(mutex_);
    return onDisconnected_;
}

void ANetworkThread::SetOnDisconnected(DisconnectedHandler handler) {
    std::lock_guard lock(mutex_);
    onDisconnected_ = std::move(handler);
}

ANetworkThread::GetOpcodeHandler ANetworkThread::OnGetOpcode() const {
    std::lock_guard lock(getOpcodeMutex_);
    return onGetOpcode_;
}

void ANetworkThread::SetOnGetOpcode(GetOpcodeHandler handler) {
    std::lock_guard lock(getOpcodeMutex_);
    onGetOpcode_ = std::move(handler);
}

std::string ANetworkThread::Host() const {
    std::lock_guard lock(mutex_);
    return host_;
}

uint16_t ANetworkThread::Port() const {
    std::lock_guard lock(mutex_);
    return port_;
}

void ANetworkThread::Push(Command command) {
    const bool wake = command.kind != Command::Kind::Frame;
    {
        std::lock_guard lock(mutex_);
        commands_.push_back(std::move(command));
    }
    if (wake) wake_.notify_one();
}

void ANetworkThread::Send(std::span<const uint8_t> frame) {
    // Before the first CreateConnect (which would drop it) and once the worker is gone,
    // nothing keeps the frame.
    if (disposed_ || attempt_ == 0 || faulted_.load(std::memory_order_acquire)) return;
    Command command;
    command.kind = Command::Kind::Frame;
    command.bytes.assign(frame.begin(), frame.end());
    Push(std::move(command));
}

void ANetworkThread::CreateConnect(const std::string& host, uint16_t port) {
    if (disposed_) {
        throw System::ObjectDisposedException(System::Format("Cannot access a disposed object.\nObject name: '{0}'.",
                                                             GetType() ? GetType()->Name() : "ANetworkThread"));
    }
    {
        std::lock_guard lock(mutex_);
        host_ = host;
        port_ = port;
    }
    ++attempt_;
    abandoned_ = false;
    endDelivered_ = false;
    upDelivered_ = false;
    // With the worker gone the next Tick fails the attempt (see Tick).
    if (faulted_.load(std::memory_order_acquire)) return;
    Command command;
    command.kind = Command::Kind::Connect;
    command.given = Give();
    command.attempt = attempt_;
    command.host = host;
    command.port = port;
    Push(std::move(command));
    if (!worker_.joinable()) StartWorker();
}

void ANetworkThread::Disconnect() {
    if (disposed_ || attempt_ == 0 || abandoned_ || endDelivered_) return;
    abandoned_ = true;
    if (faulted_.load(std::memory_order_acquire)) return;  // its end is queued already
    Command command;
    command.kind = Command::Kind::Disconnect;
    command.attempt = attempt_;
    command.given = Give();
    Push(std::move(command));
}

uint64_t ANetworkThread::Give() {
    std::lock_guard lock(getOpcodeMutex_);
    return ++given_;
}

void ANetworkThread::StartWorker() {
    running_.store(true, std::memory_order_release);
    try {
        worker_ = std::thread([this] { ThreadUpdate(); });
    } catch (...) {
        running_.store(false, std::memory_order_release);
        throw;
    }
}

void ANetworkThread::StopWorker(bool disconnect) {
    if (!worker_.joinable()) return;
    if (worker_.get_id() == std::this_thread::get_id()) {
        throw System::InvalidOperationException("The network thread cannot end itself.");
    }
    {
        std::lock_guard lock(mutex_);
        if (disconnect && attempt_ != 0 && !abandoned_ && !endDelivered_) {
            abandoned_ = true;
            Command command;
            command.kind = Command::Kind::Disconnect;
            command.attempt = attempt_;
            command.given = Give();
            commands_.push_back(std::move(command));
        }
        // Read by the worker together with the commands: the turn that sees it has
        // taken the disconnect too.
        stopFlag_ = true;
    }
    wake_.notify_one();
    worker_.join();
}

void ANetworkThread::EndWorker() { StopWorker(true); }

void ANetworkThread::Dispose() {
    if (disposed_) return;
    auto keep = weak_from_this().lock();
    StopWorker(true);
    disposed_ = true;
    onError_ = nullptr;
    onResponse_ = nullptr;
    // The worker's last lines now, in the order they were written; its notices wait
    // for a Tick.
    std::vector<LogLine> lines;
    {
        std::lock_guard lock(mutex_);
        lines.swap(box_.lines);
    }
    WriteLines(lines);
    NorqLog::Debug("销毁Session");
}

void ANetworkThread::ThreadUpdate() {
    bool stopped = false;
    try {
        InitClient();
        std::vector<Command> commands;
        for (;;) {
            bool stopping;
            {
                std::lock_guard lock(mutex_);
                commands.swap(commands_);
                stopping = stopFlag_;
            }
            // Every command given so far, then one tick, before the flag counts: with
            // the link up, Dispose's disconnect message goes out and the end is queued.
            for (Command& command : commands) Carry(command);
            commands.clear();
            TickClient();
            linkUp_.store(IsClientConnected(), std::memory_order_release);
            Publish();
            if (stopping) break;
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, std::chrono::milliseconds(1), [this] { return stopFlag_ || !commands_.empty(); });
        }
        stopped = true;
    } catch (...) {
        Fault(std::current_exception());
    }
    if (stopped) {
        WorkerLog(LogType::Warning, "", "退出ThreadUpdate");
        Publish();
    }
    linkUp_.store(false, std::memory_order_release);
    running_.store(false, std::memory_order_release);
}

void ANetworkThread::Fault(const std::exception_ptr& error) {
    try {
        // Waiting calls fail instead of waiting for a worker that is gone.
        WorkerLog(LogType::Error, kTag, System::ExceptionText(error));
        faultText_ = System::ExceptionMessage(error);
        // Before any attempt was carried out, Tick fails the waiting one by itself.
        if (workerAttempt_ != 0) LinkError(6, faultText_);
        LinkEnded();
    } catch (...) {
    }
    // The flag travels with the last notices: Tick fails what they leave open.
    pending_.workerEnded = true;
    try {
        Publish();
    } catch (...) {
    }
    faulted_.store(true, std::memory_order_release);
}

void ANetworkThread::Carry(Command& command) {
    switch (command.kind) {
        case Command::Kind::Frame:
            if (!workerAttemptOpen_) break;  // no attempt: a new one would drop it
            if (stash_.empty() && IsClientConnected()) {
                SendToClient(command.bytes);
            } else {
                stash_.push_back(std::move(command.bytes));
            }
            break;
        case Command::Kind::Connect:
            carried_.store(command.given, std::memory_order_release);
            // After an error that left the link up (a frame the link refused), the
            // client would only warn: the broken link ends first, as one of the
            // replaced attempt.
            if (workerLinkFailed_ && IsClientConnected()) {
                DisconnectClient();
                LinkEnded();
            }
            workerLinkFailed_ = false;
            workerAttempt_ = command.attempt;
            workerAttemptOpen_ = true;
            stash_.clear();
            ConnectClient(command.host, command.port);
            break;
        case Command::Kind::Disconnect:
            carried_.store(command.given, std::memory_order_release);
            if (command.attempt != workerAttempt_ || !workerAttemptOpen_) break;
            DisconnectClient();
            // A client that abandons a handshake without a word still ends the attempt.
            LinkEnded();
            break;
    }
}

void ANetworkThread::SendStashed() {
    while (!stash_.empty() && IsClientConnected()) {
        std::vector<uint8_t> frame = std::move(stash_.front());
        stash_.pop_front();
        SendToClient(frame);
    }
}

void ANetworkThread::LinkUp() {
    if (!workerAttemptOpen_) return;
    // The waiting frames first: their masks were drawn before anything a subscriber of
    // OnConnect sends.
    SendStashed();
    if (!workerAttemptOpen_ || !IsClientConnected()) return;  // a send ended the link
    std::lock_guard lock(mutex_);
    pending_.connects.push_back(Notice::Of(workerAttempt_, onConnect_));
}

void ANetworkThread::ReceiveFrame(std::span<const uint8_t> frame) {
    // The main thread disconnected or connected anew since, or the link's error is on
    // its way (the session then resets its streams, and its next Connect resets them
    // before this side hears of it): unmasking would draw from the receive stream the
    // next attempt starts with.
    if (!workerAttemptOpen_ || workerLinkFailed_) return;
    // The check and the unmask under the lock Give takes: a Disconnect or Connect either
    // comes first (the frame is dropped) or waits until the unmask is done.
    std::unique_lock lock(getOpcodeMutex_);
    if (carried_.load(std::memory_order_acquire) != given_) return;
    MessageFrame::Received received =
        MessageFrame::Read(frame, [this](uint16_t masked) { return onGetOpcode_(masked); });
    lock.unlock();
    Notice notice = Notice::Of(workerAttempt_, {});
    notice.message = std::move(received.message);
    notice.info = received.info;
    pending_.responses.push_back(std::move(notice));
}

void ANetworkThread::LinkEnded() {
    if (!workerAttemptOpen_) return;
    workerAttemptOpen_ = false;
    workerLinkFailed_ = false;
    stash_.clear();
    std::lock_guard lock(mutex_);
    pending_.disconnects.push_back(Notice::Of(workerAttempt_, onDisconnected_));
}

void ANetworkThread::LinkError(int32_t code, std::string text) {
    if (IsClientConnected()) workerLinkFailed_ = true;
    pending_.errors.push_back(Notice::Error(workerAttempt_, code, std::move(text)));
}

void ANetworkThread::WorkerLog(LogType level, std::string tag, std::string text) {
    pending_.lines.push_back(LogLine{level, std::move(tag), std::move(text)});
}

void ANetworkThread::Publish() {
    if (pending_.Empty()) return;
    std::lock_guard lock(mutex_);
    box_.Append(pending_);
}

void ANetworkThread::WriteLines(std::vector<LogLine>& lines) {
    for (LogLine& line : lines) {
        switch (line.level) {
            case LogType::Debug: NorqLog::Debug(line.tag, line.text); break;
            case LogType::Info: NorqLog::Info(line.tag, line.text); break;
            case LogType::Warning: NorqLog::Warning(line.tag, line.text); break;
            default: NorqLog::Error(line.tag, line.text); break;
        }
    }
    lines.clear();
}

void ANetworkThread::Tick() {
    // A subscriber's Tick inside this one would deliver newer notices first.
    if (ticking_) return;
    auto keep = weak_from_this().lock();
    ticking_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{ticking_};
    Box& box = delivering_;
    {
        std::lock_guard lock(mutex_);
        std::swap(box, box_);
    }
    if (box.workerEnded) workerGone_ = true;
    WriteLines(box.lines);
    Deliver(box);
    // A worker that ended in error reports nothing more: the open attempt (one it
    // never carried out included) fails here rather than waiting for ever.
    if (workerGone_ && attempt_ != 0 && !endDelivered_) {
        box.disconnects.push_back(Notice::Of(attempt_, OnDisconnected()));
        box.errors.push_back(Notice::Error(attempt_, 6, faultText_));
        Deliver(box);
    }
}

void ANetworkThread::Deliver(Box& box) {
    // Every notice is delivered even when a subscriber raises; the first error goes on
    // to the caller afterwards.
    std::exception_ptr first;
    auto guarded = [&first](auto&& call) {
        try {
            call();
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    };
    auto current = [this](const DisconnectedHandler& chain) {
        std::lock_guard lock(mutex_);
        return chain;
    };
    for (Notice& n : box.disconnects) {
        if (n.attempt != attempt_ || endDelivered_) continue;
        endDelivered_ = true;
        if (auto handler = StillSubscribed(n.subscribers, current(onDisconnected_))) guarded([&] { handler(); });
    }
    for (Notice& n : box.connects) {
        // A link that came up and ended in one turn has ended: no link-up after its end.
        if (disposed_ || n.attempt != attempt_ || abandoned_ || endDelivered_ || upDelivered_) continue;
        upDelivered_ = true;
        if (auto handler = StillSubscribed(n.subscribers, current(onConnect_))) guarded([&] { handler(); });
    }
    for (Notice& n : box.responses) {
        if (disposed_ || n.attempt != attempt_ || abandoned_ || !upDelivered_) continue;
        if (auto handler = onResponse_) guarded([&] { handler(n.message, *n.info); });
    }
    for (Notice& n : box.errors) {
        if (disposed_ || abandoned_) continue;
        if (n.attempt != attempt_) {
            // The attempt was replaced from its end notice: the error must not fail the
            // new one.
            NorqLog::Warning(kTag, System::Format("Dropped error {0} of a replaced connection: {1}", n.code, n.text));
            continue;
        }
        if (auto handler = onError_) guarded([&] { handler(n.code, n.text); });
    }
    box.Clear();
    if (first) std::rethrow_exception(first);
}

}  // namespace Main::Network

NORQ_TYPE(Main::Network::ANetworkThread) { b.Interfaces<Main::Network::Base::INetworkProtocol>(); }
