// The administration server against the real store, reached through the administration service
// and plain requests: payment requests decided once, the token check, message logs from stored chat
// messages and their deletion.
#include <QtTest>

#include "admin_server.h"
#include "await_task.h"
#include "core/singleton.h"
#include "foundation/scheduler.h"
#include "services/admin_service.h"
#include "backend_test_fixture.h"

using namespace backend;
using nlohmann::ordered_json;
using test_support::awaitTask;


class TestAdminServer : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<BackendTestFixture> m_fixture; // one per case; the parts below are its own
    core::ManualScheduler *m_clock = nullptr;
    TempBackend *m_backend = nullptr;
    std::unique_ptr<QTemporaryDir> m_data;
    std::unique_ptr<AdminServer> m_server;
    AdminService::ApiSettings m_saved;
    QString m_admin;

    // A request straight to the server with this admin-token header (none when absent).
    int statusWith(const std::optional<QByteArray> &header, const QByteArray &path = "/api/admin/stats")
    {
        AdminServer::Request request;
        request.method = "GET";
        request.rawPath = path;
        request.localPort = m_server->port();
        if (header)
            request.headers.insert("admin-token", *header);
        return awaitTask(m_server->handle(request)).status;
    }
    QByteArray idToken() { return awaitTask(m_backend->auth().getIdToken()).toLatin1(); }

    AdminService &service() { return AdminService::instance(); }

    void startServer()
    {
        m_server.reset();
        AdminServer::Options options;
        options.port = 0;
        options.suspendPort = 0;
        options.dataFolder = m_data->path();
        m_server = std::make_unique<AdminServer>(options);
        QString error;
        QVERIFY2(m_server->start(&error), qPrintable(error));
        const QString base = QString("http://127.0.0.1:%1/api").arg(m_server->port());
        AdminService::apiSettings() = {base, base};
    }

    AdminService::HttpReply call(const QByteArray &method, const QString &path, const QByteArray &body = {},
                                 bool withToken = true)
    {
        return awaitTask(service().send(method, AdminService::apiUrl(path), body, withToken));
    }
    static ordered_json json(const AdminService::HttpReply &reply)
    {
        return ordered_json::parse(reply.body.constData(), reply.body.constData() + reply.body.size());
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<BackendTestFixture>();
        m_clock = &m_fixture->clock;
        m_backend = m_fixture->backend.get();
        m_data = std::make_unique<QTemporaryDir>();
        m_saved = AdminService::apiSettings();
        startServer();
        // The administration calls carry this administrator's own credential.
        m_admin = m_backend->signInWithPhone("+905551112233").uid;
        awaitTask(m_backend->console().doc("admins/" + m_admin).set({{"isActive", true}}));
    }
    void cleanup()
    {
        core::resetSingletons();
        AdminService::apiSettings() = m_saved;
        m_server.reset();
        m_fixture.reset();
        m_data.reset();
    }

    void onlyLoopbackIsServed()
    {
        AdminServer::Options options;
        options.host = QHostAddress::AnyIPv4;
        options.port = 0;
        options.suspendPort = 0;
        options.dataFolder = m_data->path();
        AdminServer open(options);
        QString error;
        QVERIFY(!open.start(&error));
        QVERIFY(error.contains("loopback"));
    }

    void paymentRequestIsDecidedOnce()
    {
        // Posted as the profile posts it: no token.
        const AdminService::HttpReply posted = call(
            "POST", "/payment-request", R"({"phoneNumber":"+905551112233","amount":150.0,"description":"+905551112233"})", false);
        QCOMPARE(posted.status, 200);
        QCOMPARE(json(posted)["success"], true);

        QList<WalletRecord> requests = awaitTask(service().getPaymentRequests());
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first()["status"], "pending");
        QCOMPARE(requests.first()["amount"], 150.0);
        QCOMPARE(awaitTask(service().getWalletStats())["pendingRequests"], 1);
        const QString id = QString::fromStdString(requests.first()["id"].get<std::string>());

        QVERIFY(awaitTask(service().approvePaymentRequest(id)));
        QVERIFY(!awaitTask(service().approvePaymentRequest(id)));
        QVERIFY(!awaitTask(service().rejectPaymentRequest(id)));
        QVERIFY(!awaitTask(service().approvePaymentRequest("unknown")));

        requests = awaitTask(service().getPaymentRequests());
        QCOMPARE(requests.first()["status"], "approved");
        const QList<WalletRecord> transactions = awaitTask(service().getWalletTransactions());
        QCOMPARE(transactions.size(), 1);
        QCOMPARE(transactions.first()["type"], "deposit");
        QCOMPARE(transactions.first()["fromPhone"], "+905551112233");
        QCOMPARE(transactions.first()["toPhone"], "");
        const WalletRecord stats = awaitTask(service().getWalletStats());
        QCOMPARE(stats["pendingRequests"], 0);
        QCOMPARE(stats["completedTransactions"], 1);
        QCOMPARE(stats["totalBalance"], 150.0);
    }

    void malformedPaymentRequestsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not JSON") << QByteArray("amount=5");
        QTest::newRow("amount as text") << QByteArray(R"({"phoneNumber":"","amount":"5","description":"x"})");
        QTest::newRow("no description") << QByteArray(R"({"phoneNumber":"","amount":5})");
    }
    void malformedPaymentRequestsAreRefused()
    {
        QFETCH(QByteArray, body);
        const AdminService::HttpReply reply = call("POST", "/payment-request", body, false);
        QCOMPARE(reply.status, 400);
        QCOMPARE(json(reply)["success"], false);
        QVERIFY(awaitTask(service().getPaymentRequests()).isEmpty());
    }

    void onlyAnActiveAdministratorsOwnCredentialOpensTheApi()
    {
        const QByteArray admin = idToken();
        QCOMPARE(statusWith(admin), 200);
        QCOMPARE(statusWith(admin, "/api/admin/wallet-stats"), 200);
        QCOMPARE(call("GET", "/admin/stats").status, 200); // the service sends it itself
        QCOMPARE(statusWith(std::nullopt), 401);
        QCOMPARE(statusWith(QByteArray()), 401);
        QCOMPARE(statusWith("server-test-token-1"), 401); // a shared secret of old opens nothing
        QCOMPARE(statusWith(admin + "x"), 401);

        // An administrator no longer: the same credential is refused.
        awaitTask(m_backend->console().doc("admins/" + m_admin).set({{"isActive", false}}));
        QCOMPARE(statusWith(admin), 403);
        awaitTask(m_backend->console().doc("admins/" + m_admin).set({{"isActive", true}}));

        // An hour later the ID token has expired; signed out, it is revoked.
        m_backend->setServerTime(m_clock->nowMs() + 3600001);
        QCOMPARE(statusWith(admin), 401);
        const QByteArray renewed = awaitTask(m_backend->auth().getIdToken(true)).toLatin1();
        QCOMPARE(statusWith(renewed), 200);
        awaitTask(m_backend->auth().signOut());
        QCOMPARE(statusWith(renewed), 401);
        QCOMPARE(call("GET", "/admin/payment-requests").status, 401);

        // Another signed-in person, not an administrator.
        core::resetSingletons(); // the service holds the previous installation's clients
        m_backend->useInstallation("phone");
        m_backend->signInWithPhone("+905559998877");
        QCOMPARE(statusWith(idToken()), 403);
        QCOMPARE(call("POST", "/admin/payment-requests/x/approve").status, 403);
    }

    void messageLogsComeFromStoredChatMessagesAndDeleteRemovesOne()
    {
        Firestore &console = m_backend->console();
        awaitTask(console.doc("users/u1").set({{"uid", "u1"}, {"username", "ayse"}}));
        QStringList ids;
        for (int i = 0; i < 3; ++i) {
            const DocumentReference added = awaitTask(console.collection(i < 2 ? "chats/chat_a_u1/messages" : "chats/chat_b_u2/messages")
                                                         .add({{"text", QString("mesaj %1").arg(i)},
                                                               {"senderId", i < 2 ? "u1" : "u2"},
                                                               {"createdAt", FieldValue::serverTimestamp()}}));
            ids << added.parent().parent()->id() + "/" + added.id();
            m_clock->advance(60000);
        }
        awaitTask(console.doc("communities/k1").set({{"name", "Kod"}}));

        AdminService::HttpReply reply = call("GET", "/admin/messages?page=1&limit=2");
        ordered_json page = json(reply)["data"];
        QCOMPARE(page["total"], 3);
        QCOMPARE(page["totalPages"], 2);
        QCOMPARE(page["logs"].size(), 2u);
        QCOMPARE(QString::fromStdString(page["logs"][0]["messageId"]), ids[2]); // newest first
        QCOMPARE(page["logs"][1]["userInfo"]["username"], "ayse");
        QCOMPARE(page["logs"][1]["content"], "mesaj 1");
        QCOMPARE(page["logs"][1]["type"], "message_sent");

        reply = call("GET", "/admin/messages?page=1&limit=20&userId=u1");
        QCOMPARE(json(reply)["data"]["total"], 2);
        reply = call("GET", "/admin/messages?page=1&limit=20&channelId=chat_b_u2");
        QCOMPARE(json(reply)["data"]["total"], 1);
        reply = call("GET", "/admin/communities?page=1&limit=20");
        QCOMPARE(json(reply)["data"]["logs"], ordered_json::array());

        // Deleting through the one encoded segment removes the stored message.
        reply = call("DELETE", "/admin/messages/" + *AdminService::pathSegment(ids[0]), R"({"reason":"spam"})");
        QCOMPARE(reply.status, 200);
        QVERIFY(!awaitTask(console.doc("chats/chat_a_u1/messages/" + ids[0].section('/', 1)).get()).exists());
        QCOMPARE(call("DELETE", "/admin/messages/" + *AdminService::pathSegment(ids[0]), R"({"reason":"x"})").status, 404);
        QCOMPARE(call("DELETE", "/admin/messages/" + *AdminService::pathSegment("../x"), "{}").status, 400);

        const DashboardStatistics stats = awaitTask(service().getDashboardStatistics());
        QCOMPARE(stats.value("totalMessages").toLongLong(), 2);
        QCOMPARE(stats.value("totalDeletes").toLongLong(), 1);
        QCOMPARE(stats.value("totalCommunities").toLongLong(), 1);
        QCOMPARE(stats.value("dailyMessages").toLongLong(), 2);
        const QList<ActivityItem> activities = awaitTask(service().getRecentActivities());
        QCOMPARE(activities.size(), 2);
        QCOMPARE(activities.first().value("description").toString(), QString("Bilinmeyen yeni mesaj gönderdi"));
    }

    void communitiesAreSuspendedAndDeletedOnlyWhenStored()
    {
        Firestore &console = m_backend->console();
        awaitTask(console.doc("communities/k1").set({{"name", "Kod"}}));
        QCOMPARE(call("POST", "/admin/communities/k1/suspend", R"({"reason":"kural","duration":"48"})").status, 200);
        const DocumentSnapshot suspended = awaitTask(console.doc("communities/k1").get());
        QCOMPARE(suspended.get("isSuspended"), QVariant(true));
        QCOMPARE(suspended.get("suspendReason").toString(), QString("kural"));
        QCOMPARE(call("POST", "/admin/communities/none/suspend", R"({"reason":"x"})").status, 404);
        QCOMPARE(call("DELETE", "/admin/communities/k1", R"({"reason":"x"})").status, 200);
        QVERIFY(!awaitTask(console.doc("communities/k1").get()).exists());
        QCOMPARE(call("DELETE", "/admin/communities/k1", R"({"reason":"x"})").status, 404);
    }
};

QTEST_GUILESS_MAIN(TestAdminServer)
#include "test_admin_server.moc"
