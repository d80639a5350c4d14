/*
 * Checks how route names and their arguments turn into screens, working on the process-wide
 * Navigator that each test fills with the program's routes and resets afterwards. The table-driven
 * test calls resolve directly and compares the screen's name, its properties and the captured log
 * for each row. A last test goes through pushNamed instead, to show that the same fallback also
 * ends up as a page on the stack.
 */
#include <QtTest>

#include "core/navigator.h"
#include "log_capture.h"
#include "main.h"

// The route table: fixed routes, generated routes with their argument checks, and the
// unknown-route fallback to a new AuthWrapper.
class TestRoutes : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this pair around each data row too, so no row sees routes or pages left by the
    // one before.
    void init() { app::installRoutes(core::Navigator::instance()); }
    void cleanup() { core::Navigator::instance().reset(); }

    void resolve_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QVariantMap>("properties");
        QTest::addColumn<bool>("unknown");

        // Serves as both the argument and the expected properties, so the two accepting rows also
        // prove that the map reaches the screen unchanged.
        const QVariantMap phone{{"phoneNumber", "+905551112233"}};
        QTest::newRow("root") << "/" << QVariant() << "AuthWrapper" << QVariantMap() << false;
        QTest::newRow("login") << "/login" << QVariant() << "LoginScreen" << QVariantMap() << false;
        QTest::newRow("register") << "/register" << QVariant() << "UserRegistrationScreen" << QVariantMap() << false;
        QTest::newRow("register ignores argument")
            << "/register" << QVariant(QVariantMap{{"x", 1}}) << "UserRegistrationScreen" << QVariantMap() << false;
        QTest::newRow("main") << "/main" << QVariant() << "MainScreen" << QVariantMap() << false;
        QTest::newRow("otp with phone") << "/otp-verification" << QVariant(phone) << "OTPVerificationScreen" << phone
                                        << false;
        QTest::newRow("profile with phone")
            << "/mandatory-profile" << QVariant(phone) << "MandatoryProfileScreen" << phone << false;
        QTest::newRow("qr scanner") << "/qr-scanner" << QVariant() << "QRScannerScreen" << QVariantMap() << false;
        QTest::newRow("qr login") << "/qr-login" << QVariant() << "QRLoginScreen" << QVariantMap() << false;

        QTest::newRow("otp without argument")
            << "/otp-verification" << QVariant() << "AuthWrapper" << QVariantMap() << true;
        QTest::newRow("profile without argument")
            << "/mandatory-profile" << QVariant() << "AuthWrapper" << QVariantMap() << true;
        // The number itself is well formed; only its container is wrong, as a list has no
        // phoneNumber key.
        QTest::newRow("otp with a list") << "/otp-verification" << QVariant(QVariantList{"+905551112233"})
                                         << "AuthWrapper" << QVariantMap() << true;
        QTest::newRow("otp with a text") << "/otp-verification" << QVariant("+905551112233") << "AuthWrapper"
                                         << QVariantMap() << true;
        // QVariant could convert this number to text, so the row passes only if the route checks
        // the stored type instead of converting.
        QTest::newRow("otp phone not text")
            << "/otp-verification" << QVariant(QVariantMap{{"phoneNumber", 905551112233LL}}) << "AuthWrapper"
            << QVariantMap() << true;
        QTest::newRow("profile map without phone") << "/mandatory-profile" << QVariant(QVariantMap{{"phone", "+90555"}})
                                                   << "AuthWrapper" << QVariantMap() << true;
        QTest::newRow("unknown name") << "/settings" << QVariant() << "AuthWrapper" << QVariantMap() << true;
        // One trailing slash is enough to miss "/qr-login": names must match exactly.
        QTest::newRow("near miss") << "/qr-login/" << QVariant() << "AuthWrapper" << QVariantMap() << true;
    }
    void resolve()
    {
        QFETCH(QString, name);
        QFETCH(QVariant, arguments);
        QFETCH(QString, screen);
        QFETCH(QVariantMap, properties);
        QFETCH(bool, unknown);

        // Has to exist before resolve runs, or the warning would go uncaptured.
        LogCapture log;
        const core::Screen resolved = core::Navigator::instance().resolve(name, arguments);
        QCOMPARE(resolved.name(), screen);
        QCOMPARE(resolved.properties, properties);
        // Comparing the whole list also catches surplus lines: "/qr-login/" must log exactly one
        // warning, and "/login" none.
        QCOMPARE(log.lines(), unknown ? QStringList{"⚠️ Unknown route: " + name} : QStringList());
    }

    // A named push of a route that does not fit opens a page with a new AuthWrapper.
    void unknownRouteOpensAuthWrapperPage()
    {
        core::Navigator &navigator = core::Navigator::instance();
        navigator.pushNamed("/otp-verification");
        // The stack starts empty, so one push gives depth 1; a failure returns here, before top()
        // is dereferenced.
        QCOMPARE(navigator.depth(), 1);
        QCOMPARE(navigator.top()->screen.name(), QStringLiteral("AuthWrapper"));
    }
};

QTEST_MAIN(TestRoutes)
#include "test_routes.moc"
