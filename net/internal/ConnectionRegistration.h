#pragma once
// Error texts and classes of the connection layer of this folder: the TCP and
// UDP framed connections, the double-connection handshake, the message event
// handler, the router helper client and the network state machine. The
// folder's registration function adds them; the classes that need them also
// reach it on construction, so that they work in a program that has not
// called it.

#include <span>

#include "core/ZErrorMap.h"

std::span<const ErrorText> NetObjectEthernetTcpErrorTexts();
std::span<const ErrorText> NetObjectEthernetUdpErrorTexts();
std::span<const ErrorText> DoubleConnectionAcceptorErrorTexts();
std::span<const ErrorText> RouterHelperMessageErrorTexts();
std::span<const ErrorText> RouterHelperProxyErrorTexts();
std::span<const ErrorText> NetworkStateMachineErrorTexts();

// Registers every table above and the message classes of the handshake and
// the router helper protocol; once per process, from any thread.
void RegisterConnectionLayer();
