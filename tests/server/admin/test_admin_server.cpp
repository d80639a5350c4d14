// The administration server against the real store, reached through the administration service
// and plain requests: payment requests decided once and checked, the token check, message logs from
// stored chat messages and their deletion, and what a hostile client can hold or break.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpSocket>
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

    // A raw connection the server has accepted (nothing sent yet).
    std::unique_ptr<QTcpSocket> connectRaw()
    {
        const int before = m_server->openConnections();
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, m_server->port());
        if (!socket->waitForConnected(5000))
            return nullptr;
        QElapsedTimer waited;
        waited.start();
        while (m_server->openConnections() != before + 1 && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return m_server->openConnections() == before + 1 ? std::move(socket) : nullptr;
    }
    // Sends bytes on a raw connection and returns the whole reply once the server closes it.
    static QByteArray exchange(QTcpSocket &socket, const QList<QByteArray> &writes)
    {
        for (const QByteArray &bytes : writes) {
            socket.write(bytes);
            socket.waitForBytesWritten(5000);
        }
        QByteArray reply;
        QElapsedTimer waited;
        waited.start();
        while (socket.state() != QAbstractSocket::UnconnectedState && waited.elapsed() < 10000) {
            QCoreApplication::processEvents();
            socket.waitForReadyRead(20);
            reply += socket.readAll();
        }
        return reply + socket.readAll();
    }
    int statusOf(const QList<QByteArray> &writes)
    {
        std::unique_ptr<QTcpSocket> socket = connectRaw();
        if (!socket)
            return -1;
        const QByteArray reply = exchange(*socket, writes);
        return reply.startsWith("HTTP/1.1 ") ? reply.mid(9, 3).toInt() : 0;
    }
    AdminService::HttpReply postPayment(const QByteArray &body)
    {
        return call("POST", "/payment-request", body, false);
    }
    static QByteArray payment(const QByteArray &amount, const QByteArray &phone = "+905551112233")
    {
        return "{\"phoneNumber\":\"" + phone + "\",\"amount\":" + amount + ",\"description\":\"havale\"}";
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

    void paymentRequestsOutsideTheRulesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("negative") << payment("-250.5") << 400;
        QTest::newRow("zero") << payment("0") << 400;
        QTest::newRow("smallest double") << payment("5e-324") << 400;
        QTest::newRow("huge") << payment("1e308") << 400;
        QTest::newRow("three decimals") << payment("10.005") << 400;
        QTest::newRow("over the ceiling") << payment("100000.01") << 400;
        QTest::newRow("no phone number") << payment("50", "") << 400;
        QTest::newRow("phone number as words") << payment("50", "telefonum") << 400;
        QTest::newRow("phone number too short") << payment("50", "+90555") << 400;
        QTest::newRow("body over 4 KiB") << QByteArray("{\"phoneNumber\":\"+905551112233\",\"amount\":5,\"description\":\"" +
                                                       QByteArray(5000, 'a') + "\"}")
                                         << 413;
    }
    void paymentRequestsOutsideTheRulesAreRefused()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        const AdminService::HttpReply reply = postPayment(body);
        QCOMPARE(reply.status, status);
        QCOMPARE(json(reply)["success"], false);
        QVERIFY(awaitTask(service().getPaymentRequests()).isEmpty());
    }

    void paymentAmountsAreStoredInWholeCents()
    {
        for (const QByteArray &amount : {QByteArray("150"), QByteArray("99.5"), QByteArray("0.30000000000000004"),
                                          QByteArray("100000")}) {
            const AdminService::HttpReply reply = postPayment(payment(amount, "+90555111" + QByteArray::number(2200 + amount.size())));
            QVERIFY2(reply.status == 200, amount.constData());
        }
        QList<double> stored;
        for (const WalletRecord &request : awaitTask(service().getPaymentRequests()))
            stored << request["amount"].get<double>();
        std::sort(stored.begin(), stored.end());
        QCOMPARE(stored, (QList<double>{0.3, 99.5, 150.0, 100000.0}));
    }

    void aPhoneNumberMakesAFewRequestsAMinute()
    {
        for (int i = 0; i < AdminServer::maxPaymentRequestsPerMinute; ++i)
            QCOMPARE(postPayment(payment("10")).status, 200);
        const AdminService::HttpReply refused = postPayment(payment("10"));
        QCOMPARE(refused.status, 429);
        QCOMPARE(json(refused)["success"], false);
        QCOMPARE(postPayment(payment("10", "+905559998877")).status, 200); // another number is not held up
        m_clock->advance(60'000);
        QCOMPARE(postPayment(payment("10")).status, 200);
        QCOMPARE(awaitTask(service().getPaymentRequests()).size(), AdminServer::maxPaymentRequestsPerMinute + 2);
    }

    void aRequestStoredBeforeTheRulesNeverReachesTheBalance()
    {
        QCOMPARE(postPayment(payment("25.5")).status, 200);
        {
            // As an older server stored it: an amount no request may carry today.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "legacy-wallet");
            db.setDatabaseName(m_data->filePath("admin_server.sqlite"));
            QVERIFY(db.open());
            QSqlQuery insert(db);
            QVERIFY(insert.exec("INSERT INTO payment_requests (id, amount, status, phone_number, description, created_at,"
                                " created_ms) VALUES ('legacy', 1e308, 'pending', '+905551112233', '', '', 0)"));
            insert.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase("legacy-wallet");
        QVERIFY(!awaitTask(service().approvePaymentRequest("legacy")));
        for (const WalletRecord &request : awaitTask(service().getPaymentRequests()))
            if (request["id"] != "legacy")
                QVERIFY(awaitTask(service().approvePaymentRequest(QString::fromStdString(request["id"].get<std::string>()))));
        const WalletRecord stats = awaitTask(service().getWalletStats());
        QCOMPARE(stats["totalBalance"], 25.5);
        QCOMPARE(stats["pendingRequests"], 1);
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
        // The deleted message was sent: it stays in the total the deletion share is taken of.
        QCOMPARE(stats.value("totalMessages").toLongLong(), 3);
        QCOMPARE(stats.value("totalDeletes").toLongLong(), 1);
        QCOMPARE(stats.value("totalCommunities").toLongLong(), 1);
        QCOMPARE(stats.value("dailyMessages").toLongLong(), 2);
        const QList<ActivityItem> activities = awaitTask(service().getRecentActivities());
        QCOMPARE(activities.size(), 2);
        QCOMPARE(activities.first().value("description").toString(), QString("Bilinmeyen yeni mesaj gönderdi"));
    }

    // One of two sent messages deleted is half of them in the dashboard's alert, not all of them.
    void dashboardDeletionShareIsOfAllSentMessages()
    {
        Firestore &console = m_backend->console();
        QStringList ids;
        for (int i = 0; i < 2; ++i) {
            const DocumentReference added = awaitTask(console.collection("chats/chat_a_u1/messages")
                                                          .add({{"text", QString("mesaj %1").arg(i)}, {"senderId", "u1"},
                                                                {"createdAt", FieldValue::serverTimestamp()}}));
            ids << "chat_a_u1/" + added.id();
        }
        QCOMPARE(call("DELETE", "/admin/messages/" + *AdminService::pathSegment(ids[0]), R"({"reason":"spam"})").status, 200);
        // The alert the dashboard shows, as this server's statistics make it.
        QStringList alerts;
        for (const SystemAlert &alert : awaitTask(service().getSystemAlerts()))
            alerts << alert.value("description").toString();
        QVERIFY2(alerts.contains("Mesajların %50'i silindi"), qPrintable(alerts.join(" | ")));
    }

    void oneUnreadableMessageLeavesTheRestOfThePage()
    {
        Firestore &console = m_backend->console();
        awaitTask(console.doc("users/u1").set({{"username", "ayse"}}));
        awaitTask(console.doc("users/u2").set({{"username", "bora"}}));
        QStringList ids;
        for (int i = 0; i < 3; ++i) {
            const DocumentReference added = awaitTask(console.collection("chats/c1/messages")
                                                          .add({{"text", QString("mesaj %1").arg(i)}, {"senderId", i == 2 ? "u2" : "u1"}}));
            ids << added.id();
            m_clock->advance(1000);
        }
        QVERIFY(m_backend->storeRawDocument("chats/c1/messages", ids[1], "{not json"));
        QVERIFY(m_backend->storeRawDocument("users", "u2", QByteArray(40, '[')));

        for (int round = 0; round < 2; ++round) {
            const AdminService::HttpReply reply = call("GET", "/admin/messages?page=1&limit=20");
            QCOMPARE(reply.status, 200);
            const ordered_json logs = json(reply)["data"]["logs"];
            QCOMPARE(logs.size(), 2u);
            QCOMPARE(logs[0]["content"], "mesaj 2");
            QVERIFY(!logs[0].contains("username")); // its sender's document cannot be read
            QCOMPARE(logs[1]["content"], "mesaj 0");
            QCOMPARE(logs[1]["username"], "ayse");
        }
        // A filter on the sender reads past them too.
        const AdminService::HttpReply filtered = call("GET", "/admin/messages?page=1&limit=20&userId=u1");
        QCOMPARE(filtered.status, 200);
        QCOMPARE(json(filtered)["data"]["logs"].size(), 1u);
        QCOMPARE(m_fixture->log.lines().count("⚠️ Skipped an unreadable document: chats/c1/messages/" + ids[1]), 1);
        QCOMPARE(m_fixture->log.lines().count("⚠️ Skipped an unreadable document: users/u2"), 1);
    }

    // ---- hostile clients on raw connections

    void silentAndSlowClientsAreClosed()
    {
        // Silent: closed once the time for the headers is over.
        std::unique_ptr<QTcpSocket> silent = connectRaw();
        QVERIFY(silent);
        m_clock->advance(AdminServer::headerDeadlineMs - 1);
        QCOMPARE(m_server->openConnections(), 1);
        m_clock->advance(1);
        QCOMPARE(m_server->openConnections(), 0);
        QTRY_COMPARE(silent->state(), QAbstractSocket::UnconnectedState);

        // Trickling headers a byte a second: the time for the headers is not renewed by each byte.
        std::unique_ptr<QTcpSocket> trickling = connectRaw();
        QVERIFY(trickling);
        const QByteArray head = "GET /api/admin/stats HTTP/1.1\r\n";
        for (qint64 second = 0; second < AdminServer::headerDeadlineMs / 1000; ++second) {
            QCOMPARE(m_server->openConnections(), 1);
            trickling->write(head.mid(second, 1));
            trickling->waitForBytesWritten(1000);
            QCoreApplication::processEvents();
            m_clock->advance(1000);
        }
        QCOMPARE(m_server->openConnections(), 0);

        // Headers in time, then a body that never comes: closed once the request's time is over.
        std::unique_ptr<QTcpSocket> stalled = connectRaw();
        QVERIFY(stalled);
        m_clock->advance(AdminServer::headerDeadlineMs - 1000);
        stalled->write("POST /api/payment-request HTTP/1.1\r\nContent-Length: 100\r\n\r\n{\"a\"");
        QTRY_COMPARE(m_server->requestsInProgress(), 1);
        m_clock->advance(AdminServer::requestDeadlineMs - 1);
        QCOMPARE(m_server->openConnections(), 1);
        m_clock->advance(1);
        QCOMPARE(m_server->openConnections(), 0);
        QVERIFY(awaitTask(service().getPaymentRequests()).isEmpty());
    }

    void connectionsAreCapped()
    {
        std::vector<std::unique_ptr<QTcpSocket>> held;
        for (int i = 0; i < AdminServer::maxConnections; ++i) {
            held.push_back(connectRaw());
            QVERIFY(held.back());
        }
        QTcpSocket extra;
        extra.connectToHost(QHostAddress::LocalHost, m_server->port());
        QVERIFY(extra.waitForConnected(5000));
        QVERIFY(exchange(extra, {}).startsWith("HTTP/1.1 503 "));
        QCOMPARE(m_server->openConnections(), AdminServer::maxConnections);

        m_clock->advance(AdminServer::headerDeadlineMs);
        QCOMPARE(m_server->openConnections(), 0);
        QCOMPARE(call("GET", "/admin/stats").status, 200);
    }

    void malformedHeadsAreRefused_data()
    {
        QTest::addColumn<QList<QByteArray>>("writes");
        QTest::addColumn<int>("status");
        const QByteArray line = "GET /api/admin/stats HTTP/1.1\r\n";
        const QByteArray tokenHeader = "admin-token: @token@\r\n"; // the administrator's ID token, filled in below
        const QByteArray padding = "X-Pad: " + QByteArray(60 * 1024, 'p') + "\r\n";
        QTest::newRow("60 KB of headers in one write") << QList<QByteArray>{line + tokenHeader + padding + "\r\n"} << 431;
        QTest::newRow("60 KB of headers in two writes")
            << QList<QByteArray>{line + tokenHeader + padding.left(30000), padding.mid(30000) + "\r\n"} << 431;
        QTest::newRow("two admin-token headers") << QList<QByteArray>{line + tokenHeader + tokenHeader + "\r\n"} << 400;
        QTest::newRow("two admin-token headers, another case")
            << QList<QByteArray>{line + tokenHeader + "Admin-Token: @token@\r\n\r\n"} << 400;
        QTest::newRow("two body lengths")
            << QList<QByteArray>{"POST /api/payment-request HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 90\r\n\r\n{}"} << 400;
        QTest::newRow("no request line") << QList<QByteArray>{"\r\n\r\n"} << 400;
        QTest::newRow("the same call, well formed") << QList<QByteArray>{line + tokenHeader + "\r\n"} << 200;
    }
    void malformedHeadsAreRefused()
    {
        QFETCH(QList<QByteArray>, writes);
        QFETCH(int, status);
        const QByteArray token = idToken();
        for (QByteArray &write : writes)
            write.replace("@token@", token);
        QCOMPARE(statusOf(writes), status);
    }

    void idsThatCannotBeDocumentIdsAreBadRequests_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        const QString nul = "a%00b";
        const QString tooLong = QString(1501, 'x');
        QTest::newRow("message, NUL in the chat id") << QByteArray("DELETE") << "/admin/messages/" + nul + "%2Fm1";
        QTest::newRow("message, NUL in the message id") << QByteArray("DELETE") << "/admin/messages/c1%2F" + nul;
        QTest::newRow("message, long id") << QByteArray("DELETE") << "/admin/messages/c1%2F" + tooLong;
        QTest::newRow("community, NUL") << QByteArray("DELETE") << "/admin/communities/" + nul;
        QTest::newRow("community, long id") << QByteArray("DELETE") << "/admin/communities/" + tooLong;
        QTest::newRow("suspension, NUL") << QByteArray("POST") << "/admin/communities/" + nul + "/suspend";
        QTest::newRow("suspension, long id") << QByteArray("POST") << "/admin/communities/" + tooLong + "/suspend";
        QTest::newRow("approval, NUL") << QByteArray("POST") << "/admin/payment-requests/" + nul + "/approve";
        QTest::newRow("rejection, long id") << QByteArray("POST") << "/admin/payment-requests/" + tooLong + "/reject";
    }
    void idsThatCannotBeDocumentIdsAreBadRequests()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        const AdminService::HttpReply reply = call(method, path, R"({"reason":"x"})");
        QCOMPARE(reply.status, 400);
        QCOMPARE(json(reply)["success"], false);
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
