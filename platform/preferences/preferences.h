#pragma once
#include <QString>
#include <optional>

#include "foundation/failure.h"

// The key-value preferences store of one installation: strings, booleans and doubles.
//
// A getter answers nothing when the key is absent and throws PreferencesFailure when the key holds
// a value of another type. A setter or remove() answers true once the value is stored; it throws
// PreferencesFailure when the store cannot be written (a full disk, a read-only file, a failing
// test double), so callers can log the reason.
namespace platform {

class PreferencesFailure : public Failure
{
public:
    using Failure::Failure;
};

class Preferences
{
public:
    static constexpr const char *kind = "preferences";
    virtual ~Preferences() = default;

    virtual std::optional<QString> getString(const QString &key) const = 0;
    virtual std::optional<bool> getBool(const QString &key) const = 0;
    virtual std::optional<double> getDouble(const QString &key) const = 0;
    virtual bool containsKey(const QString &key) const = 0;

    virtual bool setString(const QString &key, const QString &value) = 0;
    virtual bool setBool(const QString &key, bool value) = 0;
    virtual bool setDouble(const QString &key, double value) = 0;
    virtual bool remove(const QString &key) = 0;
};

} // namespace platform
