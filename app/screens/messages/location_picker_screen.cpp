/*
 * Finds a starting point for the picker, lets the user replace it, and hands one point back.
 * start() runs _determinePosition once, which fills m_selectedLocation with the device's position
 * or the default; taps, marker drags and nearby places overwrite it through select(). send() and
 * _shareCurrentLocation() both end in handOver(), which closes the state and pops the page. The
 * object can be destroyed while a coroutine waits, so each wait is followed by a check of a
 * QPointer before members are touched.
 */
#include "location_picker_screen.h"

#include <QQuickItem>
#include <QVariantMap>

#include "core/navigator.h"
#include "core/overlay_host.h"
#include "foundation/failure.h"
#include "foundation/log.h"
#include "foundation/registry.h"
#include "foundation/unexpected_failure.h"

namespace {
struct NearbyPlace
{
    const char *name;
    const char *address;
    double latitude;
    double longitude;
    const char *icon;
};

// The position in this table is the index selectNearbyPlace() takes, and nearbyPlaces() lists the
// rows in the same order.
const NearbyPlace places[] = {
    {"Kızılay Meydanı", "Kızılay, Çankaya/Ankara", 39.9208, 32.8541, "location_city"},
    {"Anıtkabir", "Anıttepe, Çankaya/Ankara", 39.9252, 32.8369, "account_balance"},
    {"Atatürk Orman Çiftliği", "Gazi, Çankaya/Ankara", 39.9492, 32.8124, "park"},
    {"Ankara Kalesi", "Altındağ/Ankara", 39.9408, 32.8647, "castle"},
};
} // namespace

LocationPickerScreenState::LocationPickerScreenState(QObject *parent) : QObject(parent)
{
    m_notifier.notifyChanged();
}

LocationPickerScreenState::~LocationPickerScreenState() = default;

QString LocationPickerScreenState::selectedLocationText() const
{
    if (!m_selectedLocation)
        return {};
    // The default point reads "39.9255, 32.8663". QString::number ignores the locale and writes a
    // decimal point, so the comma only separates the two numbers.
    return QString::number(m_selectedLocation->latitude, 'f', 4) + QStringLiteral(", ")
        + QString::number(m_selectedLocation->longitude, 'f', 4);
}

QVariantList LocationPickerScreenState::nearbyPlaces()
{
    QVariantList list;
    for (const NearbyPlace &place : places)
        list << QVariantMap{{QStringLiteral("name"), QString::fromUtf8(place.name)},
                            {QStringLiteral("address"), QString::fromUtf8(place.address)},
                            {QStringLiteral("latitude"), place.latitude},
                            {QStringLiteral("longitude"), place.longitude},
                            {QStringLiteral("icon"), QString::fromLatin1(place.icon)}};
    return list;
}

bool LocationPickerScreenState::pageOnStack() const
{
    if (!m_page)
        return false;
    const QList<QQuickItem *> pages = core::Navigator::instance().pageItems();
    // The state's parent may be an item nested inside the page, so the walk climbs through the
    // parents until one of them is a page on the stack.
    for (QQuickItem *item = m_page; item; item = item->parentItem())
        if (pages.contains(item))
            return true;
    return false;
}

bool LocationPickerScreenState::isOnTopPage() const
{
    QQuickItem *top = core::Navigator::instance().topItem();
    for (QQuickItem *item = m_page; item; item = item->parentItem())
        if (item == top)
            return true;
    return false;
}

// The page counts as gone only after it was once seen on the stack, because start() may run before
// the navigator lists it. Once set, m_pageGone stays set.
void LocationPickerScreenState::followPage()
{
    if (m_pageGone)
        return;
    if (pageOnStack())
        m_pageSeen = true;
    else if (m_pageSeen)
        m_pageGone = true;
}

bool LocationPickerScreenState::isOpen() const
{
    // Without a page item m_pageGone stays false, and only m_closed ends the state.
    return !m_closed && !m_pageGone;
}

void LocationPickerScreenState::start()
{
    if (m_started)
        return;
    m_started = true;
    // Shown in a view: follow the page, so that answers for a page that has gone are dropped.
    m_page = qobject_cast<QQuickItem *>(parent());
    if (m_page) {
        followPage();
        connect(&core::Navigator::instance(), &core::Navigator::pagesChanged, this, [this] { followPage(); });
        connect(m_page.data(), &QObject::destroyed, this, [this] {
            if (m_pageSeen)
                m_pageGone = true;
        });
    }
    // The pointer is a parameter, not a capture: parameters are copied into the coroutine frame,
    // while captures would die with this temporary lambda at the first suspension.
    [](QPointer<LocationPickerScreenState> self) -> QCoro::Task<> {
        try {
            co_await self->_determinePosition();
        } catch (...) {
            core::logUnexpected(QStringLiteral("finding the position"));
        }
    }(this);
}

void LocationPickerScreenState::select(platform::GeoPosition position)
{
    m_selectedLocation = position;
    m_notifier.notifyChanged();
}

QCoro::Task<> LocationPickerScreenState::_determinePosition()
{
    QPointer<LocationPickerScreenState> self(this);
    // Starts as the default, so a disabled service, a refusal or an exception all end with a
    // usable point.
    platform::GeoPosition chosen{defaultLatitude, defaultLongitude};
    try {
        auto &positioning = platform::require<platform::Positioning>();
        const bool enabled = co_await positioning.isLocationServiceEnabled();
        if (!self)
            co_return;
        if (enabled) {
            using platform::LocationPermission;
            LocationPermission permission = co_await positioning.checkPermission();
            if (!self)
                co_return;
            // A permanent refusal skips both the request and the query. A plain refusal is asked
            // about once, and the new answer decides.
            bool query = permission != LocationPermission::deniedForever;
            if (permission == LocationPermission::denied) {
                permission = co_await positioning.requestPermission();
                if (!self)
                    co_return;
                query = permission != LocationPermission::denied && permission != LocationPermission::deniedForever;
            }
            if (query) {
                const platform::GeoPosition position = co_await positioning.getCurrentPosition(positionTimeLimitMs);
                if (!self)
                    co_return;
                chosen = position;
            }
        }
    } catch (...) {
        // Any failure selects the default location, silently.
    }
    // Also reached after the catch, where the object may have gone during the wait that threw, so
    // self is tested again.
    if (!self || !self->isOpen())
        co_return;
    m_selectedLocation = chosen;
    m_isLoading = false;
    m_notifier.notifyChanged();
}

void LocationPickerScreenState::onMapCreated(QObject *controller)
{
    // An object of another type casts to null, which leaves hasMapController() false. The QPointer
    // does not own the controller and clears itself when that is deleted.
    m_mapController = qobject_cast<MapController *>(controller);
    m_notifier.notifyChanged();
}

void LocationPickerScreenState::onMarkerDragEnd(double latitude, double longitude)
{
    select({latitude, longitude});
}

void LocationPickerScreenState::onMapTap(double latitude, double longitude)
{
    select({latitude, longitude});
}

void LocationPickerScreenState::selectNearbyPlace(int index)
{
    // With four places, 0 to 3 pass, while -1 and 4 are ignored. The cast to int keeps the
    // comparison signed.
    if (index < 0 || index >= int(std::size(places)))
        return;
    const NearbyPlace &place = places[index];
    select({place.latitude, place.longitude});
    if (m_mapController)
        m_mapController->animateCamera(place.latitude, place.longitude);
}

void LocationPickerScreenState::shareCurrentLocation()
{
    [](QPointer<LocationPickerScreenState> self) -> QCoro::Task<> {
        try {
            co_await self->_shareCurrentLocation();
        } catch (...) {
            core::logUnexpected(QStringLiteral("sharing the location"));
        }
    }(this);
}

// Asks for a new position instead of sending m_selectedLocation, which may be the default or a
// point picked by hand. On failure the page stays open and the selection is unchanged.
QCoro::Task<> LocationPickerScreenState::_shareCurrentLocation()
{
    QPointer<LocationPickerScreenState> self(this);
    std::optional<platform::GeoPosition> position;
    try {
        auto &positioning = platform::require<platform::Positioning>();
        position = co_await positioning.getCurrentPosition(positionTimeLimitMs);
    } catch (...) {
    }
    if (!self || !self->isOpen())
        co_return;
    if (!position) {
        // The default point is not the person's position: say so and let them choose.
        core::SnackBar notice;
        notice.text = QStringLiteral("Konum alınamadı");
        core::OverlayHost::instance().showSnackBar(notice);
        co_return;
    }
    handOver(*position);
}

void LocationPickerScreenState::send()
{
    if (!m_selectedLocation)
        return;
    handOver(*m_selectedLocation);
}

// Hands over at most one point: m_closed is set before the signal, so a slot that calls send()
// again, or a second share still waiting, stops at isOpen().
void LocationPickerScreenState::handOver(platform::GeoPosition position)
{
    if (!isOpen())
        return;
    m_closed = true;
    emit locationSelected(position.latitude, position.longitude);
    // pop() acts on the top page, so it is called only when that page holds this state; otherwise
    // another page would be closed with this result.
    if (m_page && isOnTopPage())
        core::Navigator::instance().pop(QVariantMap{{QStringLiteral("latitude"), position.latitude},
                                                    {QStringLiteral("longitude"), position.longitude}});
}
