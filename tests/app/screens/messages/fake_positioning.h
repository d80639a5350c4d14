/*
 * Answers location questions from public fields that a test may change at any time, and records
 * the calls for it to check. By default the service is on, permission is given and a position is
 * known.
 */
#pragma once
#include <optional>

#include "foundation/failure.h"
#include "positioning/positioning.h"
#include "foundation/scheduler.h"

// Positioning whose answers a test sets. A position answer can be held back for answerDelayMs on
// the scheduler, so a test decides when it arrives.
class FakePositioning : public platform::Positioning
{
public:
    bool serviceEnabled = true;
    platform::LocationPermission permission = platform::LocationPermission::whileInUse;
    platform::LocationPermission requestAnswer = platform::LocationPermission::whileInUse;
    std::optional<platform::GeoPosition> position = platform::GeoPosition{39.92556, 32.8};
    qint64 answerDelayMs = 0;
    int requests = 0;
    int queries = 0;
    QList<qint64> timeLimits;

    QCoro::Task<bool> isLocationServiceEnabled() override { co_return serviceEnabled; }
    QCoro::Task<platform::LocationPermission> checkPermission() override { co_return permission; }
    // The answer does not change permission, so a later checkPermission still returns the old
    // value unless the test sets it.
    QCoro::Task<platform::LocationPermission> requestPermission() override
    {
        ++requests;
        co_return requestAnswer;
    }
    QCoro::Task<platform::GeoPosition> getCurrentPosition(qint64 timeLimitMs) override
    {
        ++queries;
        timeLimits << timeLimitMs;
        // Copied before the wait, so a position changed while this query sleeps counts only for
        // the next one.
        const std::optional<platform::GeoPosition> answer = position;
        // With 0 the query does not suspend and is answered at once.
        if (answerDelayMs > 0)
            co_await core::sleep(answerDelayMs);
        // Thrown after the delay, so a failure can also arrive late.
        if (!answer)
            throw Failure(QStringLiteral("Konum servisi yanıt vermedi"));
        co_return *answer;
    }
};
