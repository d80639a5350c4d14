// The application's own GStreamer registry, over a plug-in folder of copies of installed plug-ins
// (so a test can install, replace and remove them). Which plug-ins GStreamer knows is process
// state, so every start-up is a child process of this program: `test_gst_registry child <cache>
// <plug-in folder> [complete]` prints whether its start-up was partial and which of the probed
// elements it finds before and after the completion.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

#include <gst/gst.h>

#include "media/gst_registry.h"
#include "media/gst_support.h"

using namespace media;

namespace {

// fakesink and volume are early plug-ins, flvmux and wavenc are not.
const QStringList copiedPlugins{"libgstcoreelements.so", "libgstvolume.so", "libgstflv.so", "libgstwavenc.so"};
const QStringList probes{"fakesink", "volume", "flvmux", "wavenc"};

QString foundProbes()
{
    QStringList found;
    for (const QString &factory : probes)
        if (GstElementFactory *made = gst_element_factory_find(factory.toLatin1().constData())) {
            found << factory;
            gst_object_unref(made);
        }
    return found.join(QLatin1Char(' '));
}

int runChild(const QStringList &args)
{
    useOwnRegistry(RegistryFolders{args.value(2), {args.value(3)}});
    std::printf("partial\t%d\n", registryStartsPartial() ? 1 : 0);
    ensureGStreamer();
    std::printf("started\t%s\n", qPrintable(foundProbes()));
    if (args.value(4) == QLatin1String("complete")) {
        completeRegistry();
        std::printf("completed\t%s\n", qPrintable(foundProbes()));
    }
    // An element of a plug-in: its file loads and works.
    if (GstElement *volume = gst_element_factory_make("volume", nullptr)) {
        std::printf("volume\tmade\n");
        gst_object_unref(gst_object_ref_sink(volume));
    }
    return 0;
}

struct ChildResult
{
    QMap<QString, QString> fields;
    QString errors;
};

ChildResult startUp(const QString &cache, const QString &plugins, bool complete,
                    const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess child;
    child.setProcessEnvironment(environment);
    QStringList args{QStringLiteral("child"), cache, plugins};
    if (complete)
        args << QStringLiteral("complete");
    child.start(QCoreApplication::applicationFilePath(), args);
    ChildResult result;
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        result.errors = QString::fromLocal8Bit(child.readAllStandardError());
        return result;
    }
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split('\t');
        if (parts.size() == 2)
            result.fields.insert(QString::fromUtf8(parts[0]), QString::fromUtf8(parts[1]));
    }
    result.errors = QString::fromLocal8Bit(child.readAllStandardError());
    return result;
}

ino_t inodeOf(const QString &path)
{
    struct stat status
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

// A fresh copy, as a package upgrade leaves it: a new file in place of the old one.
bool install(const QString &installed, const QString &folder, const QString &name)
{
    const QString target = QDir(folder).filePath(name);
    const QString partial = target + QStringLiteral(".new");
    QFile::remove(partial);
    return QFile::copy(QDir(installed).filePath(name), partial)
        && ::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) == 0;
}

} // namespace

class TestGstRegistry : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;
    QString m_cache, m_plugins;

    QString registryFile() const { return QDir(m_cache).filePath(QStringLiteral("registry.bin")); }

private slots:
    void init()
    {
        QVERIFY(m_root.isValid());
        const QString installed = defaultPluginFolders().constLast();
        const QString name = QString::fromLatin1(QTest::currentTestFunction());
        m_cache = m_root.filePath(name + QStringLiteral("/cache"));
        m_plugins = m_root.filePath(name + QStringLiteral("/plugins"));
        QVERIFY(QDir().mkpath(m_plugins));
        for (const QString &plugin : copiedPlugins)
            QVERIFY2(install(installed, m_plugins, plugin), qPrintable(plugin));
    }

    // A new machine: the start-up knows the early plug-ins only, the completion all of them and
    // writes them, and the next start-up is a whole one that finds everything in the registry as
    // written, looking at no plug-in again (it leaves the file as it was).
    void aFreshRegistryStartsWithTheEarlyPluginsAndIsCompleted()
    {
        ChildResult first = startUp(m_cache, m_plugins, true);
        QCOMPARE(first.fields.value("partial"), QStringLiteral("1"));
        QCOMPARE(first.fields.value("started"), QStringLiteral("fakesink volume"));
        QCOMPARE(first.fields.value("completed"), QStringLiteral("fakesink volume flvmux wavenc"));
        QCOMPARE(first.fields.value("volume"), QStringLiteral("made"));

        const ino_t written = inodeOf(registryFile());
        QVERIFY(written != 0);
        ChildResult next = startUp(m_cache, m_plugins, false);
        QCOMPARE(next.fields.value("partial"), QStringLiteral("0"));
        QCOMPARE(next.fields.value("started"), QStringLiteral("fakesink volume flvmux wavenc"));
        QCOMPARE(next.fields.value("volume"), QStringLiteral("made"));
        QCOMPARE(inodeOf(registryFile()), written);
    }

    // GStreamer upgraded: a replaced early plug-in makes the next start-up partial again, and it
    // finds and loads the new file; a removed plug-in is gone from the registry, and an added
    // one is found once the registry is completed.
    void anUpgradeIsSeen()
    {
        QVERIFY(startUp(m_cache, m_plugins, true).fields.value("partial") == QLatin1String("1"));
        const QString installed = defaultPluginFolders().constLast();
        QVERIFY(install(installed, m_plugins, QStringLiteral("libgstvolume.so")));
        QVERIFY(QFile::remove(QDir(m_plugins).filePath(QStringLiteral("libgstflv.so"))));
        QVERIFY(QFile::remove(QDir(m_plugins).filePath(QStringLiteral("libgstwavenc.so"))));

        ChildResult upgraded = startUp(m_cache, m_plugins, true);
        QCOMPARE(upgraded.fields.value("partial"), QStringLiteral("1"));
        QCOMPARE(upgraded.fields.value("started"), QStringLiteral("fakesink volume"));
        QCOMPARE(upgraded.fields.value("completed"), QStringLiteral("fakesink volume"));
        QCOMPARE(upgraded.fields.value("volume"), QStringLiteral("made"));

        QVERIFY(install(installed, m_plugins, QStringLiteral("libgstwavenc.so")));
        ChildResult added = startUp(m_cache, m_plugins, true);
        QCOMPARE(added.fields.value("partial"), QStringLiteral("1"));
        QCOMPARE(added.fields.value("completed"), QStringLiteral("fakesink volume wavenc"));
        QCOMPARE(startUp(m_cache, m_plugins, false).fields.value("started"), QStringLiteral("fakesink volume wavenc"));
    }

    // An early plug-in no longer installed (renamed by an upgrade): its link goes, and the rest
    // starts as before.
    void aRemovedEarlyPluginLeavesNoLink()
    {
        QVERIFY(startUp(m_cache, m_plugins, true).fields.value("partial") == QLatin1String("1"));
        QVERIFY(QFile::exists(QDir(m_cache).filePath(QStringLiteral("early-plugins/libgstvolume.so"))));
        QVERIFY(QFile::remove(QDir(m_plugins).filePath(QStringLiteral("libgstvolume.so"))));
        ChildResult result = startUp(m_cache, m_plugins, true);
        QCOMPARE(result.fields.value("completed"), QStringLiteral("fakesink flvmux wavenc"));
        QVERIFY(!QFileInfo(QDir(m_cache).filePath(QStringLiteral("early-plugins/libgstvolume.so"))).isSymLink());
        QVERIFY(!result.fields.contains("volume"));
    }

    // A registry or a plug-in path chosen in the environment is GStreamer's to follow: no
    // registry of the application's own, no partial start-up.
    void theEnvironmentsChoiceIsKept_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::newRow("registry") << "GST_REGISTRY";
        QTest::newRow("versioned registry") << "GST_REGISTRY_1_0";
        QTest::newRow("plug-in path") << "GST_PLUGIN_SYSTEM_PATH";
    }
    void theEnvironmentsChoiceIsKept()
    {
        QFETCH(QString, variable);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // GStreamer's own registry, where it keeps it by default, in a folder of the test's own.
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_root.filePath(QStringLiteral("xdg-cache")));
        const QString chosenRegistry = m_root.filePath(QStringLiteral("chosen-registry.bin"));
        environment.insert(QStringLiteral("GST_REGISTRY"), chosenRegistry);
        if (variable != QLatin1String("GST_REGISTRY")) {
            environment.remove(QStringLiteral("GST_REGISTRY"));
            environment.insert(variable,
                               variable == QLatin1String("GST_PLUGIN_SYSTEM_PATH") ? m_plugins : chosenRegistry);
        }
        ChildResult result = startUp(m_cache, m_plugins, true, environment);
        QCOMPARE(result.fields.value("partial"), QStringLiteral("0"));
        QVERIFY2(result.fields.contains("volume"), qPrintable(result.errors));
        QVERIFY(!QFile::exists(registryFile()));
    }
};

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (application.arguments().value(1) == QLatin1String("child"))
        return runChild(application.arguments());
    TestGstRegistry test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_gst_registry.moc"
