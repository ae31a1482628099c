#pragma once
// The session over one transport: the connect task, the two opcode mask streams, the
// frame writer and the connection state; each decoded message goes to the call table
// or to the message handlers of the subclass (NetSession).
//
// State changes are final before any notice goes out: a continuation or subscriber
// that connects anew, changes the transport or disposes the session is never undone
// by the code that notified it. Errors of continuations and subscribers are logged
// under "主工程"; they never reach the transport.
//
// Threads: the main thread's, except the receive stream: a threaded transport decodes
// opcodes on its own thread (OnGetOpcode, DecodeOpcode), so that stream and ResetSeed
// share a lock. The send stream is the main thread's alone.

#include <google/protobuf/message.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "network/base/network_protocol.h"
#include "network/base/opcode_type_map.h"
#include "network/frame/xrandom.h"
#include "platform/core/system.h"
#include "toolbox/task/value_task.h"

namespace Main::Network {

class SessionBase : public virtual System::IDisposable {
    NORQ_OBJECT(SessionBase)
public:
    // Socket error numbers the session fails its tasks with.
    static constexpr int32_t ConnectFailed = 10050;
    static constexpr int32_t CallCutOff = 10053;

    explicit SessionBase(std::shared_ptr<Base::INetworkProtocol> protocol);
    ~SessionBase() override;
    SessionBase(const SessionBase&) = delete;
    SessionBase& operator=(const SessionBase&) = delete;

    // Connecting or connected: frames are written only while it holds.
    bool IsConnect() const { return isConnect_; }
    // The last attempt ended in a transport error; cleared when Connect starts.
    bool IsNetworkError() const { return isNetworkError_; }
    const std::shared_ptr<Base::INetworkProtocol>& Protocol() const { return protocol_; }

    // Starts an attempt and gives its task: success when the link is up, socket error
    // 10050 when it fails or ends first. While an attempt runs every caller gets a task
    // of its own that completes with it; while connected the task is complete.
    Norq::Game::ValueTask<> Connect(std::string host, uint16_t port);

    // Detaches the old transport, attaches the new one, clears IsConnect, and then
    // disposes the old one, whose end notice fails the calls and raises the event.
    virtual void ChangeNetworkProtocol(std::shared_ptr<Base::INetworkProtocol> protocol);
    // Clears IsConnect, resets the streams, then ends the link (the transport reports
    // the end inside the call).
    virtual void Disconnect();
    // Both mask streams restart from `seed`, widened with its sign.
    virtual void ResetSeed(int32_t seed);
    // Ends the link and disposes the transport. Final: Connect gives a failed task.
    void Dispose() override;
    virtual void Tick();

    // Unmasks a received opcode with the receive stream (may run on a transport's own
    // thread; ResetSeed shares its lock).
    virtual uint16_t DecodeOpcode(uint16_t masked);
    // Writes one frame and hands it to the transport; nothing (no mask drawn) while idle.
    // A frame the encoder or the transport's size limit refuses raises before a mask
    // is drawn.
    virtual void SendFrame(uint16_t opcode, const google::protobuf::Message& message);

protected:
    // A session without a transport (attach one with ChangeNetworkProtocol).
    SessionBase();

    virtual void OnRpcResponse(const std::shared_ptr<google::protobuf::Message>& message, const MessageInfo& info) = 0;
    virtual void DispatchMessage(const std::shared_ptr<google::protobuf::Message>& message,
                                 const MessageInfo& info) = 0;
    virtual void AttachProtocol(std::shared_ptr<Base::INetworkProtocol> protocol);
    // The link ended (IsConnect is false already). Base: fails a waiting connect.
    virtual void HandleDisconnected();
    virtual void HandleConnected();
    // The transport reported an error. Base: the error state, then a waiting connect
    // fails with 10050.
    virtual void HandleNetworkError(int32_t code, const std::string& message);

    // The promises of an attempt still waiting for its outcome.
    struct PendingConnect {
        std::shared_ptr<Norq::Game::TaskCompletionSource<>> task;
        std::vector<std::shared_ptr<Norq::Game::TaskCompletionSource<>>> waiters;
    };
    // Takes the waiting attempt's promises (none when its outcome is known).
    PendingConnect TakePendingConnect();
    // Fails them with socket error 10050.
    void FailConnect(PendingConnect connect);
    // The warning with the error's name, the streams reset, IsConnect false, IsNetworkError true.
    void EnterErrorState(int32_t code, const std::string& message);
    // Runs a continuation or a subscriber: its error is logged under "主工程".
    template <class F>
    static void Guarded(F&& f) noexcept {
        try {
            f();
        } catch (...) {
            LogCallbackError(std::current_exception());
        }
    }
    static void LogCallbackError(std::exception_ptr error) noexcept;
    bool IsDisposed() const { return disposed_; }

private:
    void OnProtocolConnect();
    void OnProtocolDisconnected();
    void DispatchResponse(const std::shared_ptr<google::protobuf::Message>& message, const MessageInfo& info);
    void Subscribe(Base::INetworkProtocol& protocol);
    void Unsubscribe(Base::INetworkProtocol& protocol, bool disconnected);

    struct Handlers {
        Base::INetworkProtocol::ResponseHandler response;
        Base::INetworkProtocol::GetOpcodeHandler getOpcode;
        Base::INetworkProtocol::ConnectHandler connect;
        Base::INetworkProtocol::ErrorHandler error;
        Base::INetworkProtocol::DisconnectedHandler disconnected;
    } handlers_;
    bool isConnect_ = false;
    bool isNetworkError_ = false;
    bool disposed_ = false;
    // An attempt whose end the transport has not reported yet.
    bool attemptOpen_ = false;
    // Disconnect asked for that end and the transport will report it later.
    bool endOutstanding_ = false;
    uint64_t ends_ = 0;        // end notices handled
    uint64_t generation_ = 0;  // moves on at every attempt's start and end
    std::shared_ptr<Base::INetworkProtocol> protocol_;
    std::mutex streamMutex_;
    Norq::XRandom sendRandom_;
    Norq::XRandom receiveRandom_;
    std::shared_ptr<Norq::Game::TaskCompletionSource<>> connectTask_;
    std::vector<std::shared_ptr<Norq::Game::TaskCompletionSource<>>> connectWaiters_;
    std::vector<uint8_t> frame_;  // reused by the frame writer
};

}  // namespace Main::Network
