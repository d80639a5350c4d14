#pragma once
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "scanner/barcode_scanner.h"
#include "scanner/camera_permission.h"
#include "foundation/failure.h"

// Camera permission whose answers a test sets; a set failure is thrown by both calls.
class FakeCameraPermission : public platform::CameraPermission
{
public:
    platform::PermissionStatus statusAnswer = platform::PermissionStatus::granted;
    platform::PermissionStatus requestAnswer = platform::PermissionStatus::granted;
    std::optional<QString> failure;
    int requests = 0;

    QCoro::Task<platform::PermissionStatus> status() override
    {
        if (failure)
            throw Failure(*failure);
        co_return statusAnswer;
    }
    QCoro::Task<platform::PermissionStatus> request() override
    {
        ++requests;
        if (failure)
            throw Failure(*failure);
        co_return requestAnswer;
    }
};

// A frame source that delivers nothing by itself: tests report detections on the controller.
class FakeFrameSource : public platform::FrameSource
{
    Q_OBJECT
public:
    std::optional<QString> startFailure;
    bool hasTorch = false;
    bool running = false;
    std::optional<bool> torch;

    QCoro::Task<> start() override
    {
        if (startFailure)
            throw Failure(*startFailure);
        running = true;
        co_return;
    }
    void stop() override { running = false; }
    // Stops on its own, as a camera unplugged or a display gone does.
    void failLater(const QString &message)
    {
        running = false;
        emit failed(message);
    }
    QCoro::Task<> setTorch(bool on) override
    {
        if (!hasTorch)
            co_await platform::FrameSource::setTorch(on);
        torch = on;
    }
};

// Makes controllers over fake sources and remembers them; counts how many are alive at once.
class FakeBarcodeScanner : public platform::BarcodeScanner
{
public:
    std::optional<QString> nextStartFailure;
    bool nextHasTorch = false;
    QList<QPointer<platform::ScannerController>> made;
    QList<int> aliveWhenMade; // controllers still alive when each new one was made

    std::unique_ptr<platform::ScannerController> createController(const platform::ScannerOptions &options) override
    {
        aliveWhenMade << alive();
        auto source = std::make_unique<FakeFrameSource>();
        source->startFailure = nextStartFailure;
        source->hasTorch = nextHasTorch;
        auto controller = std::make_unique<platform::ScannerController>(std::move(source), options);
        made << controller.get();
        return controller;
    }
    int alive() const
    {
        int count = 0;
        for (const auto &controller : made)
            count += controller ? 1 : 0;
        return count;
    }
    platform::ScannerController *last() const { return made.isEmpty() ? nullptr : made.last().data(); }
    FakeFrameSource *lastSource() const { return last() ? static_cast<FakeFrameSource *>(last()->source()) : nullptr; }
};

// A report as the scanner sends it: one code per text, std::nullopt for a code without text.
inline platform::BarcodeCapture captureOf(std::initializer_list<std::optional<QString>> texts)
{
    platform::BarcodeCapture capture;
    for (const auto &text : texts)
        capture.barcodes << platform::Barcode{text, QStringLiteral("QRCode")};
    return capture;
}
