#pragma once
#include <functional>

// When this process readies itself for calls.
//
// What a call needs before its offer (GStreamer's plug-ins for capture and the connection, and the
// DTLS certificate, an RSA key) takes about 20 MB and up to most of a second under load. It is made
// in the background once a screen a call can start from opens: a chat, which has the call buttons,
// or a community's workspace, whose voice channels a tap joins. A person needs far longer than the
// preparation to reach the call button there, so the certificate is made before the press, while
// someone who only reads their chats, statuses and profile never carries that memory.
namespace calls {

// The application installs its preparation at start-up. Without one (a test's own start-up)
// nothing is readied ahead: a call readies what it needs itself.
void setCallPreparation(std::function<void()> prepare);

// A screen a call can start from has opened: the preparation starts after the window's next frame,
// once per process.
void prepareForCalls();

} // namespace calls
