#pragma once
#include <QStringList>
#include <QVariantMap>
#include <optional>

// The store's own upkeep of the QR login requests, run on every write to qr_sessions (the rules
// table names it): what the trusted side keeps of a request and how long it keeps it.
namespace backend::detail {

class UpkeepStore;

// How long a request is kept after it expired: long enough for every screen that shows it to see
// its last status; after that the store deletes it, so the requests stay as many as a few hours make.
inline constexpr qint64 qrRequestKeptAfterExpiryMs = 60 * 60 * 1000;

// A used request (redeemed, rejected or cancelled) and one that expired lose their approver's
// personal data; one stamped later than the server's now counts as made now (it lives its five
// minutes from here, however far ahead the clock of its writer ran); one expired longer than the
// grace above is deleted. Other desktops' requests are judged at the earlier of now and the
// store's previous write, so a writer whose clock runs ahead does not end them.
void keepQrRequests(UpkeepStore &store, const QStringList &segments, std::optional<QVariantMap> &after,
                    qint64 serverNowMs, qint64 previousWriteMs);

} // namespace backend::detail
