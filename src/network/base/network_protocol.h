#pragma once
// What carries the session's frames to the game server. The session attaches to one
// transport at a time and subscribes to its events; a transport raises them only
// inside its own operations (Tick above all), except where it says otherwise.
//
// Events are delegate values (OnX() gives the chain, SetOnX(v) replaces it): join with
// SetOnConnect(OnConnect() + h), leave with "-". Getters return a copy, so a transport
// that runs a thread of its own can guard the chain.

#include <google/protobuf/message.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "network/base/opcode_type_map.h"
#include "platform/core/delegate.h"
#include "platform/core/system.h"

namespace Main::Network::Base {

class INetworkProtocol : public virtual System::IDisposable {
    NORQ_INTERFACE(INetworkProtocol)
public:
    // The link is up as far as the transport can tell; at most once per CreateConnect.
    using ConnectHandler = System::Action<>;
    // The link failed or broke: the transport's own code and text.
    using ErrorHandler = System::Action<int32_t, const std::string&>;
    // One received frame, decoded; the info is the registry's (valid for the process).
    using ResponseHandler = System::Action<const std::shared_ptr<google::protobuf::Message>&, const MessageInfo&>;
    // The link (or the attempt) ended.
    using DisconnectedHandler = System::Action<>;
    // Masked opcode in, opcode out: the session's decoder, once per received frame
    // (possibly on a transport's own thread). With several entries the last one's
    // result counts.
    using GetOpcodeHandler = System::Func<uint16_t, uint16_t>;

    virtual ConnectHandler OnConnect() const = 0;
    virtual void SetOnConnect(ConnectHandler handler) = 0;
    virtual ErrorHandler OnError() const = 0;
    virtual void SetOnError(ErrorHandler handler) = 0;
    virtual ResponseHandler OnResponse() const = 0;
    virtual void SetOnResponse(ResponseHandler handler) = 0;
    virtual DisconnectedHandler OnDisconnected() const = 0;
    virtual void SetOnDisconnected(DisconnectedHandler handler) = 0;
    virtual GetOpcodeHandler OnGetOpcode() const = 0;
    virtual void SetOnGetOpcode(GetOpcodeHandler handler) = 0;

    // Sends one whole frame as one transport message. The bytes are valid only during
    // the call: a transport that cannot send at once keeps a copy.
    virtual void Send(std::span<const uint8_t> frame) = 0;
    // The largest frame Send can carry. The session refuses a longer one before it
    // draws a mask, so a refused frame never moves the send stream.
    virtual size_t MaxFrameSize() const = 0;
    // Starts connecting; the outcome comes later: OnConnect, or OnError then OnDisconnected.
    virtual void CreateConnect(const std::string& host, uint16_t port) = 0;
    // Ends the link.
    virtual void Disconnect() = 0;
    // Called by the session on every main-thread frame.
    virtual void Tick() = 0;
    // Dispose() (IDisposable): ends the link and releases everything; final.
};

}  // namespace Main::Network::Base
