/*
 * Holds preferences in a hash of QVariants and hands them back through typed getters. The typed
 * getters share one template that checks the stored type, and the setters share one write path
 * that checks the failure switch first and then counts the write. Removal follows the same order
 * by itself.
 */
#pragma once
#include <QHash>
#include <QVariant>

#include "preferences/preferences.h"

// An in-memory preferences store for tests. setFailWrites(true) makes every write and remove throw
// PreferencesFailure with failureMessage (nothing is stored); reads keep working.
class FakePreferences : public platform::Preferences
{
public:
    std::optional<QString> getString(const QString &key) const override
    {
        return typed<QString>(key, QMetaType::QString);
    }
    std::optional<bool> getBool(const QString &key) const override { return typed<bool>(key, QMetaType::Bool); }
    std::optional<double> getDouble(const QString &key) const override { return typed<double>(key, QMetaType::Double); }
    bool containsKey(const QString &key) const override { return m_values.contains(key); }

    bool setString(const QString &key, const QString &value) override { return write(key, value); }
    bool setBool(const QString &key, bool value) override { return write(key, value); }
    bool setDouble(const QString &key, double value) override { return write(key, value); }
    // Counts as a write even when the key was not stored.
    bool remove(const QString &key) override
    {
        failIfAsked();
        ++m_writeCount;
        m_values.remove(key);
        return true;
    }

    void setFailWrites(bool fail) { m_failWrites = fail; }
    QString failureMessage = QStringLiteral("Preferences write failed");
    // Every stored value, as the test set or the code wrote it.
    const QHash<QString, QVariant> &values() const { return m_values; }
    // Goes around both the failure switch and the write counter, so a test can plant a value of
    // another type: after setRaw("k", 1) the stored type is int, and getDouble("k") throws instead
    // of converting.
    void setRaw(const QString &key, const QVariant &value) { m_values.insert(key, value); }
    int writeCount() const { return m_writeCount; }

private:
    template<class T> std::optional<T> typed(const QString &key, QMetaType::Type type) const
    {
        auto it = m_values.constFind(key);
        if (it == m_values.cend())
            return std::nullopt;
        // The match is exact, although QVariant could convert many types. A missing key has
        // already returned nullopt above.
        if (it->metaType().id() != type)
            throw platform::PreferencesFailure(QStringLiteral("The preference \"%1\" has another type").arg(key));
        return it->value<T>();
    }
    bool write(const QString &key, const QVariant &value)
    {
        // Must come before the counter and the insert: a refused write leaves the old value and
        // the count as they were.
        failIfAsked();
        ++m_writeCount;
        m_values.insert(key, value);
        return true;
    }
    void failIfAsked() const
    {
        if (m_failWrites)
            throw platform::PreferencesFailure(failureMessage);
    }

    QHash<QString, QVariant> m_values;
    bool m_failWrites = false;
    int m_writeCount = 0;
};
