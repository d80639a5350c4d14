#pragma once
#include <QStringList>
#include <QtGlobal>

#include "backend/access_rules.h"

// How fast QR login requests may be made by installations that nobody is signed in to. Anyone can
// write those, and an installation names itself, so two bounds hold: one per installation (no one
// desktop takes the whole) and one for them all (no number of made-up installations grows the
// store by more than the second bound's requests, about 3.2 KiB each with their index, in a window).
// Signed-in callers are not counted: the desktop's QR screen is shown before sign-in.
namespace backend::detail {

class DocumentStore;

inline constexpr qint64 signedOutQrWindowMs = 10 * 60 * 1000;
// The QR screen makes one request when it opens, one when its five minutes end and the person asks
// for another, and one per press of its button: two a window, and room for 18 presses besides.
inline constexpr int maxSignedOutQrRequestsPerInstallation = 20;
// 720 requests an hour (about 2.3 MiB). A request is kept an hour after its five minutes, so the
// store holds at most 840 signed-out requests (about 2.6 MiB) however many write.
inline constexpr int maxSignedOutQrRequestsInAll = 120;

// Before a write that countSignedOutQrRequest may count, in a transaction of its own (kept when the
// write is refused): requests stamped by a clock that ran ahead count as made now, so setting it
// right holds nobody back for longer than a window, and those older than the window are dropped.
void ageSignedOutQrRequests(DocumentStore &store, const Caller &caller, const QStringList &segments);

// Counts a signed-out caller's new request (a write that creates a qr_sessions document), inside the
// write's transaction; past either bound throws BackendFailure ("resource-exhausted") and the write
// is rolled back, uncounted. Other writes pass untouched.
void countSignedOutQrRequest(DocumentStore &store, const Caller &caller, const QStringList &segments, bool creates,
                             qint64 serverNowMs);

} // namespace backend::detail
