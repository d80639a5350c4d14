#pragma once
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcoro/qcorotask.h>

#include "positioning/positioning.h"
#include "core/property_notifier.h"

// What an interactive map view hands the picker once it is ready: the camera's animated move.
// This build has no interactive map, so no view ever makes one; tests do.
class MapController : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // Moves the camera to the point with an animation, the zoom unchanged.
    virtual void animateCamera(double latitude, double longitude) = 0;
};

// The chat's location picker: asks the platform for the device's position (falling back to a
// fixed point in central Ankara), shows the map area, the current-location card, four nearby
// places and the selected point, and hands one point back to the opener as the page's pop result
// {"latitude", "longitude"}. Leaving it any other way pops with nothing. LocationPickerScreen.qml
// makes it and only lays out what it holds.
class LocationPickerScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY hasSelectionChanged)
    Q_PROPERTY(double latitude READ latitude NOTIFY latitudeChanged)
    Q_PROPERTY(double longitude READ longitude NOTIFY longitudeChanged)
    Q_PROPERTY(QString selectedLocationText READ selectedLocationText NOTIFY selectedLocationTextChanged)
    Q_PROPERTY(QVariantList nearbyPlaces READ nearbyPlaces CONSTANT)
    Q_PROPERTY(bool hasMapController READ hasMapController NOTIFY hasMapControllerChanged)

public:
    static constexpr double defaultLatitude = 39.925533;
    static constexpr double defaultLongitude = 32.866287;
    // A desktop without a position source would otherwise wait for ever.
    static constexpr qint64 positionTimeLimitMs = 15000;

    explicit LocationPickerScreenState(QObject *parent = nullptr);
    ~LocationPickerScreenState() override;

    bool isLoading() const { return m_isLoading; }
    bool hasSelection() const { return m_selectedLocation.has_value(); }
    double latitude() const { return m_selectedLocation ? m_selectedLocation->latitude : 0; }
    double longitude() const { return m_selectedLocation ? m_selectedLocation->longitude : 0; }
    // "39.9256, 32.8000": each with four decimals, rounded.
    QString selectedLocationText() const;
    // The nearby places: {name, address, latitude, longitude, icon}.
    static QVariantList nearbyPlaces();
    bool hasMapController() const { return m_mapController != nullptr; }

    // The page was first shown: find the position.
    Q_INVOKABLE void start();
    // The map view is ready (never on this build).
    Q_INVOKABLE void onMapCreated(QObject *controller);
    Q_INVOKABLE void onMarkerDragEnd(double latitude, double longitude);
    Q_INVOKABLE void onMapTap(double latitude, double longitude);
    Q_INVOKABLE void selectNearbyPlace(int index);
    // The current-location card: sends the device's position at once.
    Q_INVOKABLE void shareCurrentLocation();
    // "Gönder": sends the selected point.
    Q_INVOKABLE void send();
    // The title bar's search button does nothing.
    Q_INVOKABLE void search() {}

    // The steps, awaitable by tests. Neither throws.
    QCoro::Task<> _determinePosition();
    QCoro::Task<> _shareCurrentLocation();

signals:
    void isLoadingChanged();
    void hasSelectionChanged();
    void latitudeChanged();
    void longitudeChanged();
    void selectedLocationTextChanged();
    void hasMapControllerChanged();
    // The point handed to the opener, just before the page pops with it.
    void locationSelected(double latitude, double longitude);

private:
    void select(platform::GeoPosition position);
    void handOver(platform::GeoPosition position);
    // Whether the page still stands: not closed by this state, and (when it was shown on a page)
    // still on the navigator's stack.
    bool isOpen() const;
    bool pageOnStack() const;
    bool isOnTopPage() const;

    QPointer<MapController> m_mapController;
    std::optional<platform::GeoPosition> m_selectedLocation;
    bool m_isLoading = true;
    bool m_started = false;
    bool m_closed = false;
    // The page this state is shown on: seen on the navigator's stack, and gone from it since.
    void followPage();
    QPointer<QQuickItem> m_page;
    bool m_pageSeen = false;
    bool m_pageGone = false;
    PropertyNotifier m_notifier{this};
};
