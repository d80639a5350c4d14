#pragma once
#include <QString>
#include <functional>
#include <memory>

#include "foundation/failure.h"

// The platform's plug-in registry. The host registers one implementation per platform kind before
// it loads the application; tests register fakes. Each kind is an interface with a static
// `kind` name:
//
//   struct Preferences { static constexpr const char *kind = "preferences"; ... };
//   platform::provide<Preferences>([] { return std::make_unique<IniPreferences>(); });
//   Preferences &prefs = platform::require<Preferences>();
//
// An implementation is made on first use, so an unused kind costs nothing at start-up.
namespace platform {

namespace detail {
using Factory = std::function<std::shared_ptr<void>()>;
void provide(const char *kind, Factory factory);
std::shared_ptr<void> find(const char *kind);
} // namespace detail

template<class Kind> void provide(std::function<std::unique_ptr<Kind>()> factory)
{
    detail::provide(Kind::kind, [factory = std::move(factory)]() -> std::shared_ptr<void> {
        return std::shared_ptr<Kind>(factory());
    });
}

// Registers an existing object (tests keep their fake and inspect it).
template<class Kind> void provideInstance(std::shared_ptr<Kind> instance)
{
    detail::provide(Kind::kind, [instance]() -> std::shared_ptr<void> { return instance; });
}

// The implementation of a kind, or nullptr when none is registered.
template<class Kind> Kind *find()
{
    return static_cast<Kind *>(detail::find(Kind::kind).get());
}

// The failure a call into an unregistered kind raises, as the UI engine reports a missing plug-in.
class MissingPluginFailure : public Failure
{
public:
    explicit MissingPluginFailure(const QString &kind);
    QString toString() const override;
};

// The implementation of a kind; throws MissingPluginFailure when none is registered.
template<class Kind> Kind &require()
{
    if (Kind *implementation = find<Kind>())
        return *implementation;
    throw MissingPluginFailure(QString::fromLatin1(Kind::kind));
}

// Forgets every registration and made implementation (tests, between cases).
void resetRegistry();

} // namespace platform
