/*
 * Registers the transport interface's record, with IDisposable as its parent interface.
 */
#include "network/base/network_protocol.h"

#include "platform/core/type_builder.h"

NORQ_TYPE(Main::Network::Base::INetworkProtocol) { b.Interfaces<System::IDisposable>(); }
