#pragma once
#include "foundation/failure.h"

// Whether this platform's authentication client offers phone verification by SMS code. The Linux
// host offers it through the backend stand-in; a platform without it (as the hosted service's
// desktop client) refuses every request at once, and an unregistered kind refuses the same way
// (MissingPluginFailure from platform::require).
namespace platform {

class PhoneVerificationSupport
{
public:
    static constexpr const char *kind = "phone_verification";
    virtual ~PhoneVerificationSupport() = default;

    // Throws the platform's refusal when phone verification is not offered here.
    virtual void ensureOffered() const = 0;
};

class PhoneVerificationOffered : public PhoneVerificationSupport
{
public:
    void ensureOffered() const override {}
};

class PhoneVerificationRefused : public PhoneVerificationSupport
{
public:
    void ensureOffered() const override
    {
        throw Failure(QStringLiteral("Bu platformda telefon doğrulaması desteklenmiyor"),
                      QStringLiteral("operation-not-supported-on-platform"));
    }
};

} // namespace platform
