/*
 * Keeps typed preferences as tagged text in one INI file, so that a value read as the wrong type
 * is refused instead of converted. Getters go through stored(), which checks and strips the tag;
 * setters go through store(), which hands the value to QSettings and flushes it to disk before
 * answering. Reads sync first as well, so several objects can work on the same file.
 */
#include "preferences/ini_preferences.h"

#include <QFile>
#include <QFileInfo>

#include "desktop/folders.h"

namespace platform {
namespace {

// Each value is stored as "<type>:<text>": s (text), b (boolean), d (double).
constexpr QChar stringType = QLatin1Char('s');
constexpr QChar boolType = QLatin1Char('b');
constexpr QChar doubleType = QLatin1Char('d');

} // namespace

IniPreferences::IniPreferences() : IniPreferences(folders::preferencesFile()) {}

IniPreferences::IniPreferences(const QString &filePath)
    : m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
}

QString IniPreferences::filePath() const
{
    return m_settings->fileName();
}

// Splits the tag from the text: "d:50" read as a double gives "50", and read as a string it
// throws. "s:" is a stored empty string, which differs from an absent key. The size is tested
// first because at(0) and at(1) need two characters.
std::optional<QString> IniPreferences::stored(const QString &key, QChar type, const char *typeName) const
{
    m_settings->sync(); // picks up what another object wrote to the same file
    const QVariant raw = m_settings->value(key);
    if (!raw.isValid())
        return std::nullopt;
    const QString text = raw.toString();
    if (text.size() < 2 || text.at(1) != QLatin1Char(':') || text.at(0) != type)
        throw PreferencesFailure(
            QStringLiteral("The preference \"%1\" does not hold a %2").arg(key, QLatin1String(typeName)));
    return text.mid(2);
}

std::optional<QString> IniPreferences::getString(const QString &key) const
{
    return stored(key, stringType, "string");
}

std::optional<bool> IniPreferences::getBool(const QString &key) const
{
    const std::optional<QString> text = stored(key, boolType, "bool");
    if (!text)
        return std::nullopt;
    return *text == QLatin1String("true");
}

std::optional<double> IniPreferences::getDouble(const QString &key) const
{
    const std::optional<QString> text = stored(key, doubleType, "double");
    if (!text)
        return std::nullopt;
    bool ok = false;
    const double value = text->toDouble(&ok);
    if (!ok)
        throw PreferencesFailure(QStringLiteral("The preference \"%1\" does not hold a double").arg(key));
    return value;
}

bool IniPreferences::containsKey(const QString &key) const
{
    m_settings->sync();
    return m_settings->contains(key);
}

bool IniPreferences::setString(const QString &key, const QString &value)
{
    return store(key, QString(stringType) + QLatin1Char(':') + value);
}

bool IniPreferences::setBool(const QString &key, bool value)
{
    return store(key, QString(boolType) + QLatin1Char(':') + QLatin1String(value ? "true" : "false"));
}

bool IniPreferences::setDouble(const QString &key, double value)
{
    // 17 significant digits are enough for a double to come back exactly: 0.1 is stored as
    // "d:0.10000000000000001" and reads back as the same value.
    return store(key, QString(doubleType) + QLatin1Char(':') + QString::number(value, 'g', 17));
}

bool IniPreferences::remove(const QString &key)
{
    // QSettings also removes the keys below this one, so removing "a" takes "a/b" with it. An
    // absent key is no error.
    m_settings->remove(key);
    flush();
    return true;
}

bool IniPreferences::store(const QString &key, const QString &taggedValue)
{
    m_settings->setValue(key, taggedValue);
    flush();
    return true;
}

void IniPreferences::flush()
{
    m_settings->sync();
    // setValue() and remove() only change memory, so a failed write shows in the status after
    // sync().
    if (m_settings->status() != QSettings::NoError)
        throw PreferencesFailure(
            QStringLiteral("The preferences could not be written to %1").arg(m_settings->fileName()));
    // Repeated after each write, since sync() may have created or replaced the file.
    QFile::setPermissions(m_settings->fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace platform
