#pragma once
#include <QSettings>
#include <memory>

#include "preferences/preferences.h"

// Preferences kept in an INI file (QSettings) of the installation folder. Each value is written
// with its type, so that a double 50 does not come back as the text "50" and a text "true" does
// not come back as a boolean.
namespace platform {

class IniPreferences : public Preferences
{
public:
    // The installation's file (folders::preferencesFile()).
    IniPreferences();
    explicit IniPreferences(const QString &filePath);

    std::optional<QString> getString(const QString &key) const override;
    std::optional<bool> getBool(const QString &key) const override;
    std::optional<double> getDouble(const QString &key) const override;
    bool containsKey(const QString &key) const override;

    bool setString(const QString &key, const QString &value) override;
    bool setBool(const QString &key, bool value) override;
    bool setDouble(const QString &key, double value) override;
    bool remove(const QString &key) override;

    QString filePath() const;

private:
    std::optional<QString> stored(const QString &key, QChar type, const char *typeName) const;
    bool store(const QString &key, const QString &taggedValue);
    void flush();
    std::unique_ptr<QSettings> m_settings;
};

} // namespace platform
