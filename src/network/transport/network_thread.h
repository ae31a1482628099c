#pragma once
// A transport whose client runs on a worker thread of its own. The worker alone
// touches the client: it carries out the main thread's commands (frames, connect,
// disconnect) in the order they were given, ticks the client about once a
// millisecond, decodes received frames (OnGetOpcode runs there) and hands every notice
// back through a box that Tick drains on the main thread: ends of the link first,
// then link-ups, responses and errors. A worker turn's notices reach the box together.
//
// Attempts: each CreateConnect ends with exactly one OnDisconnected (Disconnect during
// the handshake abandons the attempt and reports it too). Notices of an attempt that a
// later CreateConnect replaced are dropped, so a subscriber that connects anew on the
// end notice is not undone by the error that follows it; after Disconnect, the
// attempt's link-up, responses and errors are dropped and only its end arrives.
//
// OnConnect and OnDisconnected reach the subscribers that were subscribed when the
// notice was queued and still are. OnGetOpcode runs on the worker while its chain is
// held, so a subscriber that leaves it is never called afterwards (it must not change
// the transport's subscriptions from there).
//
// Threads: CreateConnect, Send, Disconnect, Tick, Dispose and the subscriptions are
// called on the main thread; OnConnect, OnDisconnected and OnError reach subscribers
// there, inside Tick. Only OnGetOpcode runs on the worker.
//
// Subclasses implement the client operations (worker thread only). The worker starts
// with the first CreateConnect, when the object is complete; a subclass whose
// overrides the worker calls ends it first in its own destructor (EndWorker).

#include <google/protobuf/message.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "network/base/network_protocol.h"
#include "toolbox/log/norq_log.h"

namespace Main::Network {

class ANetworkThread : public Base::INetworkProtocol {
    NORQ_OBJECT(ANetworkThread)
public:
    ~ANetworkThread() override;

    ConnectHandler OnConnect() const override;
    void SetOnConnect(ConnectHandler handler) override;
    ErrorHandler OnError() const override { return onError_; }
    void SetOnError(ErrorHandler handler) override { onError_ = std::move(handler); }
    ResponseHandler OnResponse() const override { return onResponse_; }
    void SetOnResponse(ResponseHandler handler) override { onResponse_ = std::move(handler); }
    DisconnectedHandler OnDisconnected() const override;
    void SetOnDisconnected(DisconnectedHandler handler) override;
    GetOpcodeHandler OnGetOpcode() const override;
    void SetOnGetOpcode(GetOpcodeHandler handler) override;

    // Copies the frame for the worker: the caller may reuse its buffer at once. Frames
    // wait for the link and go out in order, before the OnConnect notice; a new
    // CreateConnect drops the frames given before it.
    void Send(std::span<const uint8_t> frame) override;
    void CreateConnect(const std::string& host, uint16_t port) override;
    // The end arrives at a later Tick (with the link up, or abandoning the handshake);
    // nothing when no attempt is open.
    void Disconnect() override;
    // Delivers what the worker has handed back since the last Tick.
    void Tick() override;
    // Disconnects, lets the worker carry out everything waiting and one more tick, and
    // returns once it has ended. A later Tick still delivers the attempt's end, and
    // nothing else. Final.
    void Dispose() override;

    // The host and port of the last CreateConnect.
    std::string Host() const;
    uint16_t Port() const;
    // The client's link, as the worker last saw it.
    bool IsLinkUp() const { return linkUp_.load(std::memory_order_acquire); }
    // The worker has started and not ended.
    bool IsWorkerRunning() const { return running_.load(std::memory_order_acquire); }

protected:
    ANetworkThread();

    // The client, on the worker thread. An error they raise ends the worker: the open
    // attempt fails (OnError 6 with its text, then OnDisconnected) and every later
    // attempt fails the same way.
    virtual bool IsClientConnected() = 0;
    virtual void InitClient() = 0;
    virtual void TickClient() = 0;
    virtual void SendToClient(std::span<const uint8_t> frame) = 0;
    virtual void ConnectClient(const std::string& host, uint16_t port) = 0;
    // Ends the link; during the handshake it abandons the attempt (when it reports
    // nothing, the attempt is reported ended anyway).
    virtual void DisconnectClient() = 0;

    // For the client's callbacks, on the worker thread.
    // The link is up: the waiting frames go out, then OnConnect is queued.
    void LinkUp();
    // Decodes a received frame and queues it. An unregistered opcode or a broken body
    // raises, for the client to end the link with. A frame of a link the main thread
    // has already left, or of one whose error has been reported, is dropped before its
    // opcode is unmasked.
    void ReceiveFrame(std::span<const uint8_t> frame);
    // The link ended: OnDisconnected is queued (once per attempt).
    void LinkEnded();
    void LinkError(int32_t code, std::string text);
    // A log line for the main thread, written at the next Tick (the log is the main
    // thread's).
    void WorkerLog(Norq::Game::LogType level, std::string tag, std::string text);
    // Ends the worker as Dispose does, without its notices; for destructors.
    void EndWorker();

private:
    struct Command {
        enum class Kind : uint8_t { Frame, Connect, Disconnect } kind = Kind::Frame;
        uint64_t attempt = 0;        // a connect or disconnect: the attempt it is for
        uint64_t given = 0;          // and given_ after it
        std::vector<uint8_t> bytes;  // a frame
        std::string host;
        uint16_t port = 0;
    };
    struct Notice {
        uint64_t attempt = 0;
        System::Action<> subscribers;  // OnConnect / OnDisconnected as queued
        std::shared_ptr<google::protobuf::Message> message;
        const MessageInfo* info = nullptr;
        int32_t code = 0;
        std::string text;

        static Notice Of(uint64_t attempt, System::Action<> subscribers) {
            Notice n;
            n.attempt = attempt;
            n.subscribers = std::move(subscribers);
            return n;
        }
        static Notice Error(uint64_t attempt, int32_t code, std::string text) {
            Notice n;
            n.attempt = attempt;
            n.code = code;
            n.text = std::move(text);
            return n;
        }
    };
    struct LogLine {
        Norq::Game::LogType level;
        std::string tag;
        std::string text;
    };
    struct Box {
        std::vector<Notice> disconnects, connects, responses, errors;
        std::vector<LogLine> lines;
        bool workerEnded = false;  // the worker failed: after these, it reports nothing more
        bool Empty() const;
        void Append(Box& more);
        void Clear();
    };

    void Push(Command command);
    // The next value of given_, for a command the main thread queues.
    uint64_t Give();
    void StartWorker();
    void StopWorker(bool disconnect);
    void ThreadUpdate();
    void Carry(Command& command);
    void SendStashed();
    void Publish();
    void Fault(const std::exception_ptr& error);
    void WriteLines(std::vector<LogLine>& lines);
    void Deliver(Box& box);

    // Guards the commands, the box, OnConnect and OnDisconnected, host and port.
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Command> commands_;
    Box box_;
    bool stopFlag_ = false;
    ConnectHandler onConnect_;
    DisconnectedHandler onDisconnected_;
    std::string host_;
    uint16_t port_ = 0;
    // Held while the worker checks a frame is current and unmasks its opcode, and
    // while the main thread moves given_.
    mutable std::mutex getOpcodeMutex_;
    GetOpcodeHandler onGetOpcode_;
    // Moves with every CreateConnect and Disconnect the main thread makes; the worker
    // copies it into carried_ when it carries one out. While they differ, received
    // frames belong to a link the main thread has left.
    uint64_t given_ = 0;

    // Main thread.
    ErrorHandler onError_;
    ResponseHandler onResponse_;
    std::thread worker_;
    uint64_t attempt_ = 0;      // the last CreateConnect
    bool abandoned_ = false;    // Disconnect was asked for it
    bool endDelivered_ = true;  // its end has been delivered (none before the first)
    bool upDelivered_ = false;  // its link-up has been delivered
    bool disposed_ = false;
    bool ticking_ = false;
    bool workerGone_ = false;  // a delivered box said the worker failed
    Box delivering_;

    // Shared.
    std::atomic<bool> linkUp_{false};
    std::atomic<bool> running_{false};
    std::atomic<bool> faulted_{false};  // set once the worker's last box is out
    std::atomic<uint64_t> carried_{0};  // see given_
    std::string faultText_;  // written by the worker before its last box

    // Worker thread.
    uint64_t workerAttempt_ = 0;
    bool workerAttemptOpen_ = false;
    bool workerLinkFailed_ = false;  // an error was reported on a link that is still up
    std::deque<std::vector<uint8_t>> stash_;  // frames of the attempt waiting for its link
    Box pending_;                             // this turn's notices
};

}  // namespace Main::Network
