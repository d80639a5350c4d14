#pragma once
#include <functional>

// When this process readies itself for calls.
//
// What a call needs before its offer besides the DTLS certificate (which the start-up has made once
// someone signed in): GStreamer's plug-ins for capture and the connection, about 13 MB. They load in
// the background, in about a tenth of a second, once a screen a call can start from opens: a chat,
// which has the call buttons, or a community's workspace, whose voice channels a tap joins. A person
// takes longer than that to reach the call button there, while someone who only reads their chats,
// statuses and profile never carries that memory.
namespace calls {

// The application installs its preparation at start-up. Without one (a test's own start-up)
// nothing is readied ahead: a call readies what it needs itself.
void setCallPreparation(std::function<void()> prepare);

// A screen a call can start from has opened: the preparation starts after the window's next frame,
// once per process.
void prepareForCalls();

} // namespace calls
