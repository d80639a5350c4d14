// The INI preferences store, the installation's folders and owner-only files.
#include <QtTest>

#include "fake_preferences.h"
#include "desktop/folders.h"
#include "preferences/ini_preferences.h"
#include "foundation/private_file.h"

using platform::IniPreferences;
using platform::PreferencesFailure;

// Runs the preferences, folder and file cases in one process. They share the temporary folder and
// the process environment, so each case uses its own file names, and the case that sets
// environment variables unsets them again before it ends.
class TestPreferencesAndFolders : public QObject
{
    Q_OBJECT

private:
    // Qt Test runs the cases on one object, so this folder and what a case leaves in it last until
    // the whole run ends.
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    // Qt Test calls this before each case and skips the case when it fails, so none runs without a
    // usable folder.
    void init() { QVERIFY(m_dir.isValid()); }

    // The writing instance is destroyed before a second one reads, so the values must come from
    // the file and not from memory.
    void valuesKeepTheirTypesAcrossInstances()
    {
        // Equals sign, semicolon, brackets and quotes have a meaning in INI syntax, and the name
        // is not ASCII: all must come back unchanged.
        const QString userData = "{\"firstName\":\"Çağla\",\"note\":\"a=b; [x] \\\"q\\\"\"}";
        const QString file = path("prefs.ini");
        {
            IniPreferences prefs(file);
            QVERIFY(prefs.setString("user_data", userData));
            QVERIFY(prefs.setString("looks_like_bool", "true"));
            QVERIFY(prefs.setString("empty", ""));
            QVERIFY(prefs.setBool("auto_login_enabled", false));
            QVERIFY(prefs.setDouble("audio_input_volume", 50));
            // This value needs all 17 significant digits. The optionals are compared with ==, not
            // with Qt's tolerance for plain doubles, so a shortened number in the file would fail.
            QVERIFY(prefs.setDouble("audio_voice_threshold", 33.333333333333336));
        }
        IniPreferences prefs(file);
        QCOMPARE(prefs.getString("user_data"), std::optional<QString>(userData));
        QCOMPARE(prefs.getString("looks_like_bool"), std::optional<QString>("true"));
        // A stored empty text is a value; std::nullopt is the answer for an absent key, as for
        // "missing" below.
        QCOMPARE(prefs.getString("empty"), std::optional<QString>(""));
        QCOMPARE(prefs.getBool("auto_login_enabled"), std::optional<bool>(false));
        QCOMPARE(prefs.getDouble("audio_input_volume"), std::optional<double>(50));
        QCOMPARE(prefs.getDouble("audio_voice_threshold"), std::optional<double>(33.333333333333336));
        QCOMPARE(prefs.getString("missing"), std::nullopt);
        QVERIFY(prefs.containsKey("empty"));
        // Reading a key as another type throws instead of converting: the text "true" is no bool
        // and the number 50 is no text.
        QVERIFY_THROWS_EXCEPTION(PreferencesFailure, prefs.getBool("looks_like_bool"));
        QVERIFY_THROWS_EXCEPTION(PreferencesFailure, prefs.getString("audio_input_volume"));
        QVERIFY(prefs.remove("user_data"));
        // A fresh instance reads the file while the first is still alive, so the removal must
        // already be on disk.
        QVERIFY(!IniPreferences(file).containsKey("user_data"));
        QCOMPARE(QFile::permissions(file) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
    }

    void aWriteThatCannotBeStoredThrows()
    {
        QVERIFY(QDir().mkpath(path("blocked.ini"))); // a folder where the file should be
        // Construction stands outside the exception check, so only the write may report the
        // blocked path.
        IniPreferences prefs(path("blocked.ini"));
        QVERIFY_THROWS_EXCEPTION(PreferencesFailure, prefs.setString("user_data", "{}"));
    }

    void fakeWritesCanBeMadeToFail()
    {
        FakePreferences prefs;
        QVERIFY(prefs.setDouble("audio_output_volume", 70));
        // Switched on after one value is stored, so the checks below can show that a failed remove
        // keeps the 70 and a failed set leaves no key.
        prefs.setFailWrites(true);
        QVERIFY_THROWS_EXCEPTION(PreferencesFailure, prefs.setString("user_data", "{}"));
        QVERIFY_THROWS_EXCEPTION(PreferencesFailure, prefs.remove("audio_output_volume"));
        QCOMPARE(prefs.getDouble("audio_output_volume"), std::optional<double>(70));
        QVERIFY(!prefs.containsKey("user_data"));
    }

    void foldersFollowTheEnvironmentAndAreOwnerOnly()
    {
        // The expected folders change within this one process, so the functions must follow the
        // current environment rather than keep their first answer.
        qputenv("TOLVIX_BACKEND_DIR", path("shared").toUtf8());
        qputenv("TOLVIX_INSTALLATION_DIR", path("second").toUtf8());
        qputenv("TOLVIX_ASSETS_DIR", path("assets").toUtf8());
        QCOMPARE(platform::folders::backendFolder(), path("shared"));
        QCOMPARE(platform::folders::installationFolder(), path("second"));
        QCOMPARE(platform::folders::documentsFolder(), path("second/documents"));
        QCOMPARE(platform::folders::assetsFolder(), path("assets"));
        QCOMPARE(platform::folders::preferencesFile(), path("second/preferences.ini"));
        QCOMPARE(QFile::permissions(path("shared")) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());

        // Without the two overrides the XDG base folders decide. They point into the temporary
        // folder, which keeps the case out of the user's real home.
        qunsetenv("TOLVIX_BACKEND_DIR");
        qunsetenv("TOLVIX_INSTALLATION_DIR");
        qputenv("XDG_DATA_HOME", path("xdg-data").toUtf8());
        qputenv("XDG_CONFIG_HOME", path("xdg-config").toUtf8());
        QVERIFY(platform::folders::backendFolder().startsWith(path("xdg-data")));
        QVERIFY(platform::folders::installationFolder().startsWith(path("xdg-config")));
        // Documents now lie under the data home, while with the override they were inside the
        // installation folder.
        QVERIFY(platform::folders::documentsFolder().startsWith(path("xdg-data")));
        qunsetenv("TOLVIX_ASSETS_DIR");
        // Looks for a real sound file, so a path that merely looks right is not enough.
        QVERIFY(QFileInfo(platform::folders::assetsFolder() + "/sounds/message.wav").isFile());
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
    }

    void privateFilesAreOwnerOnlyFromTheStart()
    {
        QVERIFY(platform::writePrivateFile(path("secret"), "one"));
        // The second write replaces the content: "two", not "onetwo".
        QVERIFY(platform::writePrivateFile(path("secret"), "two"));
        QCOMPARE(platform::readFile(path("secret")), std::optional<QByteArray>("two"));
        QVERIFY(platform::appendPrivateLine(path("outbox"), "a"));
        QVERIFY(platform::appendPrivateLine(path("outbox"), "b"));
        // appendPrivateLine ends each line itself: "a" and "b" give "a\nb\n".
        QCOMPARE(platform::readFile(path("outbox")), std::optional<QByteArray>("a\nb\n"));
        // Qt also reports the current user's rights as "User" bits; they are masked out so that
        // exactly owner read and write must remain.
        for (const char *name : {"secret", "outbox"})
            QCOMPARE(QFile::permissions(path(name)) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // A missing parent folder is not created; the write returns false.
        QVERIFY(!platform::writePrivateFile(path("no/such/folder/file"), "x"));
        QCOMPARE(platform::readFile(path("missing")), std::nullopt);
    }

    // The one assets resolver: the environment first, then the installed folders beside the
    // program, then the source tree. Folders are relative to a fresh root; the program is in "bin".
    void assetsFolderOrder_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("expected");
        // Only the "installed" folders are created, so the configured one is chosen here although
        // it does not exist.
        QTest::newRow("environment over everything") << "configured" << QStringList{"bin/assets"} << "configured";
        QTest::newRow("beside the program")
            << QString() << QStringList{"bin/assets", "share/tolvix2/assets"} << "bin/assets";
        QTest::newRow("installed share folder")
            << QString() << QStringList{"share/tolvix2/assets"} << "share/tolvix2/assets";
        // The source folder is not created either: it is the answer when nothing else is found.
        QTest::newRow("source tree last") << QString() << QStringList{} << "source/assets";
    }
    void assetsFolderOrder()
    {
        QFETCH(QString, configured);
        QFETCH(QStringList, installed);
        QFETCH(QString, expected);
        QTemporaryDir root;
        QVERIFY(QDir().mkpath(root.filePath("bin")));
        for (const QString &folder : installed)
            QVERIFY(QDir().mkpath(root.filePath(folder)));
        // An unset value must stay empty, because filePath of an empty name gives the root itself
        // and would count as configured.
        const QString chosen =
            platform::folders::chooseAssetsFolder(configured.isEmpty() ? QString() : root.filePath(configured),
                                                  root.filePath("bin"), root.filePath("source/assets"));
        // Paths are compared as text, so the share folder must come back without a "bin/.." in it.
        QCOMPARE(chosen, root.filePath(expected));
    }
};

QTEST_GUILESS_MAIN(TestPreferencesAndFolders)
#include "test_preferences_and_folders.moc"
