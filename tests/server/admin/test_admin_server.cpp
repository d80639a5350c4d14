// The administration server against the real store, reached through the administration service
// and plain requests: payment requests decided once and checked, the token check, message logs from
// stored chat messages and their deletion, and what a hostile client can hold or break.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QtTest>
#include <sys/socket.h>

#include "admin_server.h"
#include "wallet_store.h"
#include "backend/shared_rules.h"
#include "await_task.h"
#include "helper_process.h"
#include "core/http_client.h"
#include "core/singleton.h"
#include "foundation/scheduler.h"
#include "services/admin_service.h"
#include "backend_test_fixture.h"
#include "store_write_lock.h"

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

    AdminServer::Options serverOptions() const
    {
        AdminServer::Options options;
        options.port = 0;
        options.suspendPort = 0;
        options.dataFolder = m_data->path();
        return options;
    }
    void startServer() { startServer(serverOptions()); }
    void startServer(const AdminServer::Options &options)
    {
        m_server.reset();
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
    // A payment request as the profile sends it, with this Authorization header: the signed-in
    // person's own ID token as a bearer credential unless another is given (none when empty).
    AdminService::HttpReply postPayment(const QByteArray &body, std::optional<QByteArray> authorization = std::nullopt)
    {
        const QByteArray header = authorization.value_or("Bearer " + idToken());
        core::http::Headers headers{{"Content-Type", "application/json"}};
        if (!header.isEmpty())
            headers.append({"Authorization", header});
        return awaitTask(core::http::send("POST", AdminService::apiUrl("/payment-request"), headers, body, 30'000));
    }
    // Lets the next payment request of the same person through the per-minute limit.
    void waitForTheNextRequest() { m_clock->advance(60'000 / AdminServer::maxPaymentRequestsPerMinute); }
    static QByteArray payment(const QByteArray &amount, const QByteArray &phone = "+905551112233")
    {
        return "{\"phoneNumber\":\"" + phone + "\",\"amount\":" + amount + ",\"description\":\"havale\"}";
    }

    // The server's own records on a full disk: SQLite is let grow no further (the limit on its
    // pages, which fails a write as a full disk does) once their tables have no room left.
    void fillTheServersRecords()
    {
        const QStringList names = QSqlDatabase::connectionNames().filter("admin-server-wallet-");
        QCOMPARE(names.size(), 1);
        QSqlDatabase db = QSqlDatabase::database(names.first());
        QSqlQuery query(db);
        QVERIFY(query.exec("PRAGMA page_count") && query.next());
        const int pages = query.value(0).toInt();
        query.finish();
        QVERIFY(query.exec(QString("PRAGMA max_page_count = %1").arg(pages + 2)));
        query.finish();
        for (const char *insert :
             {"INSERT INTO payment_requests (id, amount, status, phone_number, description, created_at, created_ms,"
              " requester_uid) VALUES (?, 1, 'rejected', '', 'filler', '', 0, 'filler')",
              "INSERT INTO wallet_transactions (id, amount, type, from_phone, to_phone, description, created_at,"
              " created_ms) VALUES (?, 0, 'filler', '', '', 'filler', '', 0)"}) {
            QSqlQuery filler(db);
            filler.prepare(insert);
            int rows = 0;
            for (; rows < 100'000; ++rows) {
                filler.addBindValue(QString("filler-%1").arg(rows));
                if (!filler.exec())
                    break;
            }
            QCOMPARE(filler.lastError().nativeErrorCode(), QString("13")); // SQLITE_FULL
        }
    }
    static QList<WalletRecord> withoutFillers(QList<WalletRecord> records)
    {
        records.removeIf([](const WalletRecord &r) { return r["description"] == "filler"; });
        return records;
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
        // Posted as the profile posts it, with the person's own token.
        const AdminService::HttpReply posted =
            postPayment(R"({"phoneNumber":"+905551112233","amount":150.0,"description":"+905551112233"})");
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
        const AdminService::HttpReply reply = postPayment(body);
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
        // The text is checked, not the double it parses to: these round to whole cents.
        QTest::newRow("three decimals, rounding up to the ceiling") << payment("99999.999") << 400;
        QTest::newRow("three decimals above a thousand") << payment("1234.567") << 400;
        QTest::newRow("three decimals, the last a zero") << payment("150.000") << 400;
        QTest::newRow("float noise") << payment("0.30000000000000004") << 400;
        QTest::newRow("exponent") << payment("1.5e2") << 400;
        // The number is the caller's: one that names anyone else, or no one, is refused.
        QTest::newRow("another's phone number") << payment("50", "+905559998877") << 403;
        QTest::newRow("phone number as words") << payment("50", "telefonum") << 403;
        QTest::newRow("phone number too short") << payment("50", "+90555") << 403;
        QTest::newRow("body over 4 KiB") << QByteArray(
            "{\"phoneNumber\":\"+905551112233\",\"amount\":5,\"description\":\"" + QByteArray(5000, 'a') + "\"}")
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
        // As the profile writes them (150 goes as 150.0) and as other clients may.
        const QList<std::pair<QByteArray, double>> amounts{
            {"150", 150.0}, {"150.0", 150.0},       {"99.5", 99.5},       {"0.3", 0.3},
            {"0.01", 0.01}, {"99999.99", 99999.99}, {"100000", 100000.0}, {"100000.00", 100000.0}};
        QList<double> expected;
        for (qsizetype i = 0; i < amounts.size(); ++i) {
            const AdminService::HttpReply reply = postPayment(payment(amounts[i].first));
            QVERIFY2(reply.status == 200, amounts[i].first.constData());
            expected << amounts[i].second;
            waitForTheNextRequest();
        }
        QList<double> stored;
        for (const WalletRecord &request : awaitTask(service().getPaymentRequests()))
            stored << request["amount"].get<double>();
        std::sort(stored.begin(), stored.end());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(stored, expected);
    }

    // Signs a second person in on an installation of their own and gives their ID token; the
    // administrator is signed in again here afterwards.
    QByteArray anotherPersonsToken(const QString &phone = "+905559998877")
    {
        core::resetSingletons(); // the service holds the installation's clients
        m_backend->useInstallation("other");
        m_backend->signInWithPhone(phone);
        const QByteArray token = idToken();
        core::resetSingletons();
        m_backend->useInstallation("desktop");
        return token;
    }

    void aPersonMakesAFewRequestsAMinute()
    {
        const QByteArray other = anotherPersonsToken();
        for (int i = 0; i < AdminServer::maxPaymentRequestsPerMinute; ++i)
            QCOMPARE(postPayment(payment("10")).status, 200);
        const AdminService::HttpReply refused = postPayment(payment("10"));
        QCOMPARE(refused.status, 429);
        QCOMPARE(json(refused)["success"], false);
        // Another person is not held up, and the number is taken from their own account.
        const AdminService::HttpReply otherPersons = postPayment(payment("10", ""), "Bearer " + other);
        QCOMPARE(otherPersons.status, 200);
        m_clock->advance(60'000);
        QCOMPARE(postPayment(payment("10")).status, 200);
        const QList<WalletRecord> requests = awaitTask(service().getPaymentRequests());
        QCOMPARE(requests.size(), AdminServer::maxPaymentRequestsPerMinute + 2);
        const auto theirs = [](const WalletRecord &r) { return r["phoneNumber"] == "+905559998877"; };
        QCOMPARE(int(std::count_if(requests.begin(), requests.end(), theirs)), 1);
    }

    // The flood that once held everyone up: requests from made-up numbers with no token, a forged
    // token, or another person's token naming this person's number, one every two seconds beside
    // this person's own requests. No caller spends another's limit, and nothing unproven counts.
    void aFloodOfMadeUpRequestsHoldsNoOneUp()
    {
        const QByteArray other = anotherPersonsToken();
        const QByteArray own = idToken();
        const auto madeUp = [](int i) { return "+90555" + QByteArray::number(2000000 + i); };
        int passed = 0;
        for (int round = 0; round < 14; ++round) {
            for (int i = 0; i < 10; ++i) {
                const int n = round * 10 + i;
                QCOMPARE(postPayment(payment("10", madeUp(n)), QByteArray()).status, 401);
                QCOMPARE(postPayment(payment("10", madeUp(n)), "Bearer forged-" + QByteArray::number(n)).status, 401);
                QCOMPARE(postPayment(payment("10", madeUp(n)), own).status, 401); // not in the bearer form
                QCOMPARE(postPayment(payment("10", "+905551112233"), "Bearer " + other).status, 403);
                m_clock->advance(2000);
            }
            passed += postPayment(payment("25")).status == 200 ? 1 : 0;
        }
        QCOMPARE(passed, 14);
        QCOMPARE(awaitTask(service().getWalletStats())["pendingRequests"], 14);
    }

    // A full disk answers 507 with its cause, and what the call would have written is not there
    // in part: the request stays pending, no deposit is made.
    void aFullDiskIsInsufficientStorage()
    {
        QCOMPARE(postPayment(payment("150")).status, 200);
        const QString id =
            QString::fromStdString(awaitTask(service().getPaymentRequests()).first()["id"].get<std::string>());
        fillTheServersRecords();
        m_clock->advance(60'000);

        const AdminService::HttpReply posted = postPayment(payment("20"));
        QCOMPARE(posted.status, 507);
        QCOMPARE(json(posted)["success"], false);
        QVERIFY2(QString::fromStdString(json(posted)["error"]).contains("full"), posted.body.constData());
        const AdminService::HttpReply approval = call("POST", "/admin/payment-requests/" + id + "/approve");
        QCOMPARE(approval.status, 507);
        QVERIFY2(QString::fromStdString(json(approval)["error"]).startsWith("Insufficient storage: "),
                 approval.body.constData());

        const QList<WalletRecord> requests = withoutFillers(awaitTask(service().getPaymentRequests()));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first()["status"], "pending");
        QCOMPARE(withoutFillers(awaitTask(service().getWalletTransactions())).size(), 0);
    }

    // A store bound met is the caller's to know, not an internal error: a suspension that would
    // make the community's document larger than the store allows is 413 and names the bound.
    void aDocumentTooLargeIsRefusedWithItsBound()
    {
        Firestore &console = m_backend->console();
        // 1 MiB less 200 bytes as the store measures it: the text and the document's own JSON.
        const QString padding(1024 * 1024 - 200 - 30, 'a');
        awaitTask(console.doc("communities/k1").set({{"name", "Kod"}, {"about", padding}}));
        const QString reason(5000, 'r');
        const AdminService::HttpReply reply =
            call("POST", "/admin/communities/k1/suspend", "{\"reason\":\"" + reason.toUtf8() + "\"}");
        QCOMPARE(reply.status, 413);
        QCOMPARE(json(reply)["success"], false);
        QVERIFY2(QString::fromStdString(json(reply)["error"]).contains("1 MiB"), reply.body.constData());
        QVERIFY(!awaitTask(console.doc("communities/k1").get()).get("isSuspended").isValid()); // nothing written
    }

    // A flood of refused calls is logged as a count a minute, so it cannot fill the disk; the first
    // refusal of a minute is still logged at once with its cause.
    void aFloodOfRefusalsIsLoggedAsACount()
    {
        const QByteArray other = anotherPersonsToken();
        m_fixture->log.clear();
        const auto post = [this](const QByteArray &body, const QByteArray &authorization) {
            AdminServer::Request request;
            request.method = "POST";
            request.rawPath = "/api/payment-request";
            request.localPort = m_server->port();
            request.headers.insert("authorization", authorization);
            request.body = body;
            return awaitTask(m_server->handle(request)).status;
        };
        for (int i = 0; i < 1001; ++i) {
            QCOMPARE(post(payment("10"), ""), 401);
            QCOMPARE(post(payment("10"), "Bearer forged-" + QByteArray::number(i)), 401);
            QCOMPARE(post(payment("10", "+905551112233"), "Bearer " + other), 403); // not their number
        }
        QCOMPARE(statusWith(QByteArray("forged")), 401);
        QCOMPARE(statusWith(other), 403);
        const auto refusals = [this] {
            QStringList lines = m_fixture->log.startingWith("⚠️ Payment request refused");
            return lines + m_fixture->log.startingWith("⚠️ Administration call refused");
        };
        QCOMPARE(refusals().size(), 2); // the first of each kind
        m_clock->advance(60'000);
        QCOMPARE(refusals().size(), 4);
        QVERIFY2(refusals().contains("⚠️ Payment request refused 3002 more times in 60 s; the last: the phone "
                                     "number is not the caller's"),
                 qPrintable(refusals().join('\n')));
        QVERIFY(refusals().contains("⚠️ Administration call refused 1 more times in 60 s; the last: not an active "
                                    "administrator"));
        // A quiet minute later, a refusal is logged at once again.
        QCOMPARE(post(payment("10"), ""), 401);
        QCOMPARE(refusals().size(), 5);
        QVERIFY(m_fixture->log.lines().last().startsWith("⚠️ Payment request refused: "));
    }

    void paymentRequestsArePaged_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("totalPages");
        QTest::addColumn<int>("firstIndex"); // of the 45 requests, newest first
        QTest::newRow("no paging asked: the first 20") << "" << 20 << 1 << 3 << 0;
        QTest::newRow("second page") << "?page=2&limit=20" << 20 << 2 << 3 << 20;
        QTest::newRow("last page") << "?page=3&limit=20" << 5 << 3 << 3 << 40;
        QTest::newRow("past the end") << "?page=9&limit=20" << 0 << 9 << 3 << -1;
        QTest::newRow("a limit over 100 is 100") << "?page=1&limit=5000" << 45 << 1 << 1 << 0;
        QTest::newRow("nonsense is the default") << "?page=x&limit=-4" << 20 << 1 << 3 << 0;
    }
    void paymentRequestsArePaged()
    {
        QFETCH(QString, query);
        QFETCH(int, count);
        QFETCH(int, page);
        QFETCH(int, totalPages);
        QFETCH(int, firstIndex);
        // 45 requests of 1, 2, ... 45, as fast as the limit lets one person make them.
        for (int i = 1; i <= 45; ++i) {
            QCOMPARE(postPayment(payment(QByteArray::number(i))).status, 200);
            waitForTheNextRequest();
        }
        const AdminService::HttpReply reply = call("GET", "/admin/payment-requests" + query);
        QCOMPARE(reply.status, 200);
        const ordered_json body = json(reply);
        QVERIFY(body["data"].is_array());
        QCOMPARE(int(body["data"].size()), count);
        QCOMPARE(body["page"], page);
        QCOMPARE(body["totalPages"], totalPages);
        QCOMPARE(body["total"], 45);
        if (firstIndex >= 0)
            QCOMPARE(body["data"][0]["amount"], double(45 - firstIndex));
    }

    void theServiceReadsOnePageAtATime()
    {
        for (int i = 1; i <= 25; ++i) {
            QCOMPARE(postPayment(payment(QByteArray::number(i))).status, 200);
            waitForTheNextRequest();
        }
        const WalletPage first = awaitTask(service().getPaymentRequestPage(1));
        QCOMPARE(first.items.size(), AdminService::paymentRequestPageSize);
        QCOMPARE(first.page, 1);
        QCOMPARE(first.totalPages, 2);
        QCOMPARE(first.total, 25);
        const WalletPage second = awaitTask(service().getPaymentRequestPage(2));
        QCOMPARE(second.items.size(), 5);
        QCOMPARE(second.page, 2);
        QCOMPARE(awaitTask(service().getPaymentRequests()).size(), AdminService::paymentRequestPageSize);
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
            QVERIFY(
                insert.exec("INSERT INTO payment_requests (id, amount, status, phone_number, description, created_at,"
                            " created_ms) VALUES ('legacy', 1e308, 'pending', '+905551112233', '', '', 0)"));
            insert.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase("legacy-wallet");
        QVERIFY(!awaitTask(service().approvePaymentRequest("legacy")));
        for (const WalletRecord &request : awaitTask(service().getPaymentRequests()))
            if (request["id"] != "legacy")
                QVERIFY(awaitTask(
                    service().approvePaymentRequest(QString::fromStdString(request["id"].get<std::string>()))));
        const WalletRecord stats = awaitTask(service().getWalletStats());
        QCOMPARE(stats["totalBalance"], 25.5);
        QCOMPARE(stats["pendingRequests"], 1);
    }

    // Two server processes on the same records decide the same requests at once: every call gets
    // the answer one process gives (decided, or already decided), never "database is locked".
    void twoServerProcessesDecideEachRequestOnce()
    {
        // The helpers run on the machine's clock: the token is minted on it too.
        m_backend->setServerTime(QDateTime::currentMSecsSinceEpoch());
        const QByteArray token = awaitTask(m_backend->auth().getIdToken(true)).toLatin1();
        constexpr int requests = 80;
        QStringList ids;
        {
            WalletStore records;
            QString error;
            QVERIFY2(records.open(m_data->path(), &error), qPrintable(error));
            for (int i = 0; i < requests; ++i)
                ids << *records.addPaymentRequest({10.0 + i, "+905551112233", "u" + QString::number(i), "havale"},
                                                  m_clock->nowMs(), 1);
        }
        std::vector<std::unique_ptr<test_support::HelperProcess>> servers;
        QList<quint16> ports;
        for (const char *name : {"server-a", "server-b"}) {
            auto server = std::make_unique<test_support::HelperProcess>(name);
            server->environment().insert("TOLVIX_ADMIN_SERVER_DIR", m_data->path());
            server->environment().insert("TOLVIX_BACKEND_DIR", m_backend->backendDir());
            server->start(ADMIN_SERVER_PATH, {"--port", "0", "--suspend-port", "0"});
            static const QRegularExpression listening("listening on 127\\.0\\.0\\.1:(\\d+)");
            QTRY_VERIFY2_WITH_TIMEOUT(listening.match(server->errors()).hasMatch(), qPrintable(server->diagnostics()),
                                      20000);
            ports << listening.match(server->errors()).captured(1).toUShort();
            servers.push_back(std::move(server));
        }

        // For each request: an approval from each server and a rejection from the second, all at once.
        struct Call
        {
            QString id;
            QCoro::Task<core::http::Reply> reply;
        };
        std::vector<Call> calls;
        const core::http::Headers headers{{"admin-token", token}, {"Content-Type", "application/json"}};
        const std::pair<quint16, const char *> decisions[] = {
            {ports[0], "approve"}, {ports[1], "approve"}, {ports[1], "reject"}};
        for (const QString &id : ids)
            for (const auto &[port, decision] : decisions) {
                const QUrl url(QString("http://127.0.0.1:%1/api/admin/payment-requests/%2/%3")
                                   .arg(port)
                                   .arg(id, QString::fromLatin1(decision)));
                calls.push_back({id, core::http::send("POST", url, headers, {}, 60'000)});
            }
        QHash<QString, int> decided;
        QStringList unclear;
        for (Call &call : calls) {
            const core::http::Reply reply = awaitTask(std::move(call.reply), 60000);
            ordered_json body = ordered_json::parse(reply.body.toStdString(), nullptr, false);
            if (!body.is_object())
                body = ordered_json::object();
            if (reply.status == 200 && body.value("success", false))
                ++decided[call.id];
            else if (reply.status != 200 || body.value("error", std::string()) != "Bu istek zaten sonuçlandırılmış")
                unclear << QString("%1 %2").arg(reply.status).arg(QString::fromUtf8(reply.body));
        }
        QVERIFY2(unclear.isEmpty(),
                 qPrintable(unclear.join('\n') + servers[0]->diagnostics() + servers[1]->diagnostics()));
        for (const QString &id : ids)
            QCOMPARE(decided.value(id), 1);
        const WalletRecord stats = awaitTask(service().getWalletStats());
        QCOMPARE(stats["pendingRequests"], 0);
        QCOMPARE(int(awaitTask(service().getWalletTransactions()).size()),
                 int(stats["completedTransactions"].get<qint64>()));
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

    // Who is an administrator is one rule: the store's rules, the server's routes and the
    // administration service (its check and its watch) answer alike for every kind of `isActive`.
    void everyReaderAppliesTheOneAdministratorRule_data()
    {
        QTest::addColumn<QVariant>("isActive"); // invalid: no `admins` document
        QTest::addColumn<bool>("administrator");
        QTest::newRow("true") << QVariant(true) << true;
        QTest::newRow("false") << QVariant(false) << false;
        QTest::newRow("the text true") << QVariant("true") << false;
        QTest::newRow("the number 1") << QVariant(1) << false;
        QTest::newRow("null") << QVariant::fromValue(nullptr) << false;
        QTest::newRow("no document") << QVariant() << false;
    }
    void everyReaderAppliesTheOneAdministratorRule()
    {
        QFETCH(QVariant, isActive);
        QFETCH(bool, administrator);
        const DocumentReference admin = m_backend->console().doc("admins/" + m_admin);
        if (isActive.isValid())
            awaitTask(admin.set({{"isActive", isActive}}));
        else
            awaitTask(admin.remove());
        const QVariantMap document{{"isActive", isActive}};
        QCOMPARE(backend::rules::isActiveAdministrator(isActive.isValid(), document), administrator);

        QCOMPARE(statusWith(idToken()), administrator ? 200 : 403);
        QCOMPARE(awaitTask(service().isAdmin()), administrator);
        std::optional<bool> watched;
        {
            QObject watcher; // the watch lives as long as it does
            service().watchAdminStatus(&watcher, [&watched](bool active) { watched = active; });
            QTRY_VERIFY(watched);
            QCOMPARE(*watched, administrator);
        }
        // The store's rules: only an administrator writes the administration logs.
        const QString written =
            test_support::failureOf(m_backend->firestore().collection("admin_logs").add({{"action", "x"}}));
        QVERIFY2(written.isEmpty() == administrator, qPrintable(written));
    }

    // The route table: who may call each path, and what a path or method of no route gets.
    void routesCheckTheirCallerFirst_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("signedOut");
        QTest::addColumn<int>("administrator");
        QTest::newRow("root probe") << QByteArray("GET") << QByteArray("/") << 200 << 200;
        QTest::newRow("payment request, no bearer")
            << QByteArray("POST") << QByteArray("/api/payment-request") << 401 << 401;
        QTest::newRow("payment request, another method")
            << QByteArray("GET") << QByteArray("/api/payment-request") << 405 << 405;
        QTest::newRow("statistics") << QByteArray("GET") << QByteArray("/api/admin/stats") << 401 << 200;
        QTest::newRow("statistics, another method")
            << QByteArray("PUT") << QByteArray("/api/admin/stats") << 401 << 405;
        QTest::newRow("wallet statistics") << QByteArray("GET") << QByteArray("/api/admin/wallet-stats") << 401 << 200;
        QTest::newRow("no such administration call")
            << QByteArray("GET") << QByteArray("/api/admin/nothing") << 401 << 404;
        QTest::newRow("a decision without its verb")
            << QByteArray("POST") << QByteArray("/api/admin/payment-requests/p1") << 401 << 404;
        QTest::newRow("no such path") << QByteArray("GET") << QByteArray("/api/nothing") << 404 << 404;
    }
    void routesCheckTheirCallerFirst()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(int, signedOut);
        QFETCH(int, administrator);
        AdminServer::Request request;
        request.method = method;
        request.rawPath = path;
        request.localPort = m_server->port();
        QCOMPARE(awaitTask(m_server->handle(request)).status, signedOut);
        request.headers.insert("admin-token", idToken());
        QCOMPARE(awaitTask(m_server->handle(request)).status, administrator);
    }

    void messageLogsComeFromStoredChatMessagesAndDeleteRemovesOne()
    {
        Firestore &console = m_backend->console();
        awaitTask(console.doc("users/u1").set({{"uid", "u1"}, {"username", "ayse"}}));
        QStringList ids;
        for (int i = 0; i < 3; ++i) {
            const DocumentReference added =
                awaitTask(console.collection(i < 2 ? "chats/chat_a_u1/messages" : "chats/chat_b_u2/messages")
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
        QCOMPARE(call("DELETE", "/admin/messages/" + *AdminService::pathSegment(ids[0]), R"({"reason":"x"})").status,
                 404);
        QCOMPARE(call("DELETE", "/admin/messages/" + *AdminService::pathSegment("../x"), "{}").status, 400);

        DashboardStatistics stats = awaitTask(service().getDashboardStatistics());
        // The deleted message was sent: it stays in the total the deletion share is taken of, and
        // in the counts of the last day and week, by one rule.
        QCOMPARE(stats.value("totalMessages").toLongLong(), 3);
        QCOMPARE(stats.value("totalDeletes").toLongLong(), 1);
        QCOMPARE(stats.value("totalCommunities").toLongLong(), 1);
        QCOMPARE(stats.value("dailyMessages").toLongLong(), 3);
        QCOMPARE(stats.value("weeklyMessages").toLongLong(), 3);
        const QList<ActivityItem> activities = awaitTask(service().getRecentActivities());
        QCOMPARE(activities.size(), 2);
        QCOMPARE(activities.first().value("description").toString(), QString("Bilinmeyen yeni mesaj gönderdi"));

        // Two days on, and one more deleted: sent in the week, not in the last day; the one sent
        // now counts in all three.
        m_clock->advance(2 * 24 * 3600 * 1000LL);
        QCOMPARE(call("DELETE", "/admin/messages/" + *AdminService::pathSegment(ids[1]), R"({"reason":"spam"})").status,
                 200);
        awaitTask(console.collection("chats/chat_b_u2/messages")
                      .add({{"text", "yeni"}, {"senderId", "u2"}, {"createdAt", FieldValue::serverTimestamp()}}));
        stats = awaitTask(service().getDashboardStatistics());
        QCOMPARE(stats.value("totalMessages").toLongLong(), 4);
        QCOMPARE(stats.value("totalDeletes").toLongLong(), 2);
        QCOMPARE(stats.value("dailyMessages").toLongLong(), 1);
        QCOMPARE(stats.value("weeklyMessages").toLongLong(), 4);
    }

    // One of two sent messages deleted is half of them in the dashboard's alert, not all of them.
    void dashboardDeletionShareIsOfAllSentMessages()
    {
        Firestore &console = m_backend->console();
        QStringList ids;
        for (int i = 0; i < 2; ++i) {
            const DocumentReference added = awaitTask(console.collection("chats/chat_a_u1/messages")
                                                          .add({{"text", QString("mesaj %1").arg(i)},
                                                                {"senderId", "u1"},
                                                                {"createdAt", FieldValue::serverTimestamp()}}));
            ids << "chat_a_u1/" + added.id();
        }
        QCOMPARE(call("DELETE", "/admin/messages/" + *AdminService::pathSegment(ids[0]), R"({"reason":"spam"})").status,
                 200);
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
            const DocumentReference added =
                awaitTask(console.collection("chats/c1/messages")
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

    // A stored message's sender and text as the list shows them, whatever the document holds: no
    // text field is no content, a long text comes whole, a value of another kind in its text form.
    void messageLogsShowSenderAndTextOfAnyStoredKind_data()
    {
        QTest::addColumn<QVariantMap>("document");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QVariant>("content"); // invalid: no content key

        // More than the store's long-text threshold, in two-byte letters and a four-byte emoji.
        const QString longText = QString(9000, u'ğ') + QString::fromUtf8("😀") + "son";
        QTest::newRow("no text field") << QVariantMap{{"senderId", "u1"}} << "u1" << QVariant();
        QTest::newRow("empty text") << QVariantMap{{"text", ""}, {"senderId", "u1"}} << "u1" << QVariant("");
        QTest::newRow("null text") << QVariantMap{{"text", QVariant::fromValue(nullptr)}, {"senderId", "u1"}} << "u1"
                                   << QVariant("");
        QTest::newRow("long text") << QVariantMap{{"text", longText}, {"senderId", "u1"}} << "u1" << QVariant(longText);
        QTest::newRow("text a number") << QVariantMap{{"text", 5}, {"senderId", "u1"}} << "u1" << QVariant("5");
        QTest::newRow("no sender") << QVariantMap{{"text", "selam"}} << "" << QVariant("selam");
        QTest::newRow("sender a number") << QVariantMap{{"text", "selam"}, {"senderId", 42}} << "42"
                                         << QVariant("selam");
        QTest::newRow("sender a bool") << QVariantMap{{"text", "selam"}, {"senderId", true}} << "true"
                                       << QVariant("selam");
        QTest::newRow("sender a map") << QVariantMap{{"text", "selam"}, {"senderId", QVariantMap{{"uid", "u1"}}}} << ""
                                      << QVariant("selam");
        QTest::newRow("sender null") << QVariantMap{{"text", "selam"}, {"senderId", QVariant::fromValue(nullptr)}} << ""
                                     << QVariant("selam");
    }
    void messageLogsShowSenderAndTextOfAnyStoredKind()
    {
        QFETCH(QVariantMap, document);
        QFETCH(QString, userId);
        QFETCH(QVariant, content);
        awaitTask(m_backend->console().collection("chats/c1/messages").add(document));

        const AdminService::HttpReply reply = call("GET", "/admin/messages?page=1&limit=20");
        QCOMPARE(reply.status, 200);
        const ordered_json logs = json(reply)["data"]["logs"];
        QCOMPARE(logs.size(), 1u);
        // The whole entry, keys in their order: nothing more, nothing less.
        ordered_json expected = {
            {"id", logs[0]["id"]},        {"type", "message_sent"}, {"timestamp", logs[0]["timestamp"]},
            {"messageId", logs[0]["id"]}, {"channelId", "c1"},      {"userId", userId.toStdString()}};
        if (content.isValid())
            expected["content"] = content.toString().toStdString();
        QCOMPARE(QString::fromStdString(logs[0].dump()), QString::fromStdString(expected.dump()));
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
        AdminServer::Options options = serverOptions();
        options.maxConnections = 64; // the rule of the real cap, with fewer sockets than it
        startServer(options);
        std::vector<std::unique_ptr<QTcpSocket>> held;
        for (int i = 0; i < options.maxConnections; ++i) {
            held.push_back(connectRaw());
            QVERIFY(held.back());
        }
        // Full of connections that have sent nothing: a newcomer is taken, the oldest makes room.
        QTcpSocket extra;
        extra.connectToHost(QHostAddress::LocalHost, m_server->port());
        QVERIFY(extra.waitForConnected(5000));
        QTRY_COMPARE(held.front()->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(m_server->openConnections(), options.maxConnections);
        for (size_t i = 1; i < held.size(); ++i)
            QCOMPARE(held[i]->state(), QAbstractSocket::ConnectedState);

        m_clock->advance(AdminServer::headerDeadlineMs);
        QCOMPARE(m_server->openConnections(), 0);
        QCOMPARE(call("GET", "/admin/stats").status, 200);
    }

    // Every place holds a request being answered: a newcomer is refused with 503 and none of the
    // requests in hand is closed to make room; each still gets its answer.
    void requestsBeingAnsweredAreNeverClosedToMakeRoom()
    {
        HttpServer::Limits limits;
        limits.maxConnections = 4;
        int handed = 0;
        HttpServer server(limits, [&handed](HttpRequest) -> QCoro::Task<HttpResponse> {
            ++handed;
            co_await core::sleep(1000); // a handler still at work
            co_return HttpResponse{200, {{"success", true}}};
        });
        QString error;
        QVERIFY2(server.listen(QHostAddress::LocalHost, 0, &error), qPrintable(error));
        std::vector<std::unique_ptr<QTcpSocket>> inHand;
        for (int i = 0; i < limits.maxConnections; ++i) {
            inHand.push_back(std::make_unique<QTcpSocket>());
            inHand.back()->connectToHost(QHostAddress::LocalHost, server.serverPort(0));
            QVERIFY(inHand.back()->waitForConnected(5000));
            inHand.back()->write("GET / HTTP/1.1\r\n\r\n");
        }
        QTRY_COMPARE(handed, limits.maxConnections);

        QTcpSocket newcomer;
        newcomer.connectToHost(QHostAddress::LocalHost, server.serverPort(0));
        QVERIFY(newcomer.waitForConnected(5000));
        QByteArray refusal;
        QTRY_VERIFY((refusal += newcomer.readAll()).startsWith("HTTP/1.1 503"));
        QCOMPARE(server.openConnections(), limits.maxConnections);
        for (const auto &socket : inHand)
            QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);

        m_clock->advance(1000);
        for (const auto &socket : inHand) {
            QByteArray reply;
            QTRY_VERIFY((reply += socket->readAll()).startsWith("HTTP/1.1 200"));
        }
    }

    void slowAndSilentClientsHoldNoOneUp()
    {
        // A small house and a short time for the headers, on the manual clock: the same rules as
        // the real ones, in seconds of real time.
        AdminServer::Options options = serverOptions();
        options.maxConnections = 16;
        options.headerDeadlineMs = 2000;
        startServer(options);
        const auto open = [this] {
            auto socket = std::make_unique<QTcpSocket>();
            socket->connectToHost(QHostAddress::LocalHost, m_server->port());
            return socket;
        };
        // One legitimate call, served within a bound of real time whatever the others hold.
        const auto served = [this] {
            QElapsedTimer took;
            took.start();
            const AdminService::HttpReply reply =
                awaitTask(service().send("GET", AdminService::apiUrl("/admin/wallet-stats")), 3000);
            return reply.status == 200 && took.elapsed() < 2000;
        };

        // Every place taken by sockets that say nothing.
        std::vector<std::unique_ptr<QTcpSocket>> silent;
        for (int i = 0; i < options.maxConnections; ++i)
            silent.push_back(open());
        QTRY_COMPARE(m_server->openConnections(), options.maxConnections);
        QVERIFY(served());
        silent.push_back(open()); // full again
        QTRY_COMPARE(m_server->openConnections(), options.maxConnections);
        QVERIFY(served());

        // Half the places trickle a request line a byte every half second, reopened when dropped,
        // for longer than the time for headers; a legitimate call comes every half second.
        const QByteArray line = "GET /api/admin/stats HTTP/1.1\r\n";
        std::vector<std::unique_ptr<QTcpSocket>> trickling;
        for (int i = 0; i < options.maxConnections / 2; ++i)
            trickling.push_back(open());
        int calls = 0, ok = 0;
        for (int tick = 0; tick < 12; ++tick) {
            for (auto &socket : trickling) {
                if (socket->state() == QAbstractSocket::UnconnectedState)
                    socket = open();
                else if (socket->state() == QAbstractSocket::ConnectedState)
                    socket->write(line.mid(tick % line.size(), 1));
            }
            QCoreApplication::processEvents();
            m_clock->advance(500);
            ++calls;
            ok += served() ? 1 : 0;
        }
        QCOMPARE(ok, calls);
        // What still says nothing goes when its time for headers is over.
        m_clock->advance(options.headerDeadlineMs);
        QTRY_COMPARE(m_server->openConnections(), 0);
    }

    void theDataFolderAndItsFilesAreTheOwnersAlone_data()
    {
        QTest::addColumn<bool>("leftWide");
        QTest::newRow("made by this server") << false;
        QTest::newRow("left world-readable by an older one") << true;
    }
    void theDataFolderAndItsFilesAreTheOwnersAlone()
    {
        QFETCH(bool, leftWide);
        const QString folder = m_data->filePath("admin-server");
        const QString database = folder + "/admin_server.sqlite";
        const QFileDevice::Permissions wideFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner
            | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
            | QFileDevice::ExeOther;
        const QFileDevice::Permissions wideFile =
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        if (leftWide) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(QFile::setPermissions(folder, wideFolder));
            for (const QString &suffix : {QString(), QString("-wal"), QString("-shm")}) {
                QFile file(database + suffix);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.close();
                QVERIFY(QFile::setPermissions(database + suffix, wideFile));
            }
        }
        AdminServer::Options options = serverOptions();
        options.dataFolder = folder;
        startServer(options);
        QCOMPARE(postPayment(payment("25")).status, 200); // the phone number is written

        const QFileDevice::Permissions ownerFolder =
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        const QFileDevice::Permissions ownerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        const auto mode = [](const QString &path) {
            // Only the owner's, group's and others' bits: Qt adds the "user" bits of the caller.
            return QFileInfo(path).permissions()
                & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
        };
        QCOMPARE(mode(folder), ownerFolder);
        for (const QString &suffix : {QString(), QString("-wal"), QString("-shm")}) {
            QVERIFY2(QFile::exists(database + suffix), qPrintable(suffix));
            QCOMPARE(mode(database + suffix), ownerFile);
        }
    }

    // The server stops while requests are in flight (the caller still being checked, the store
    // still reading): each finishes its work without touching the server that is gone, so what it
    // changed is whole (the message removed and its deletion recorded), and its client's
    // connection is closed rather than left waiting.
    void requestsInFlightFinishWhenTheServerStops()
    {
        Firestore &console = m_backend->console();
        QList<DocumentReference> messages;
        QByteArrayList paths;
        for (int i = 0; i < 2; ++i) {
            messages << awaitTask(
                console.collection("chats/c1/messages")
                    .add({{"text", "spam"}, {"senderId", "u1"}, {"createdAt", FieldValue::serverTimestamp()}}));
            paths << "/api/admin/messages/" + AdminService::pathSegment("c1/" + messages.last().id())->toUtf8();
        }
        const QByteArray token = idToken();
        // The store's writes wait behind another connection's write lock, so both requests are
        // still in flight when the server stops, however fast the machine answers.
        StoreWriteLock lock(m_backend->databaseFile());
        QVERIFY(lock.isHeld());
        AdminServer::Request deletion;
        deletion.method = "DELETE";
        deletion.rawPath = paths[0];
        deletion.localPort = m_server->port();
        deletion.headers.insert("admin-token", token);
        deletion.body = R"({"reason":"spam"})";
        QCoro::Task<AdminServer::Response> deleting = m_server->handle(deletion);

        // And one over HTTP, with its handler when the server stops.
        std::unique_ptr<QTcpSocket> client = connectRaw();
        QVERIFY(client);
        const QByteArray body = R"({"reason":"spam"})";
        client->write("DELETE " + paths[1] + " HTTP/1.1\r\nadmin-token: " + token
                      + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        QVERIFY(client->waitForBytesWritten(5000));
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requestsBeingAnswered(), 1, 10000);

        m_server.reset();
        lock.release();
        QCOMPARE(awaitTask(std::move(deleting)).status, 200);
        QTRY_COMPARE_WITH_TIMEOUT(client->state(), QAbstractSocket::UnconnectedState, 10000);
        WalletStore records;
        QString error;
        QVERIFY2(records.open(m_data->path(), &error), qPrintable(error));
        QTRY_COMPARE_WITH_TIMEOUT(records.deletedMessages({}).total, 2, 10000);
        for (const DocumentReference &message : messages)
            QVERIFY(!awaitTask(message.get()).exists());
    }

    // A backend that cannot be set up (its folder would be under a regular file) ends the program
    // with the cause, whether it serves or changes an administrator: it never stays alive idle.
    void anUnusableBackendEndsTheProgram_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("serving") << QStringList{"--port", "0", "--suspend-port", "0"};
        QTest::newRow("granting") << QStringList{"--grant", "u1"};
        QTest::newRow("revoking") << QStringList{"--revoke", "u1"};
    }
    void anUnusableBackendEndsTheProgram()
    {
        QFETCH(QStringList, arguments);
        QTemporaryDir folder;
        QFile regularFile(folder.filePath("file"));
        QVERIFY(regularFile.open(QIODevice::WriteOnly));
        regularFile.close();
        test_support::HelperProcess server("admin-server");
        server.environment().insert("TOLVIX_ADMIN_SERVER_DIR", folder.filePath("data"));
        server.environment().insert("TOLVIX_INSTALLATION_DIR", folder.filePath("installation"));
        server.environment().insert("TOLVIX_BACKEND_DIR", folder.filePath("file/backend"));
        server.start(ADMIN_SERVER_PATH, arguments);
        // It ends within a second here; the wait is long only for a loaded machine.
        QVERIFY2(server.waitForFinished(15000), qPrintable(server.diagnostics()));
        QCOMPARE(server.exitCode(), 1);
        QVERIFY2(server.errors().contains("❌") && server.errors().contains("the backend folder cannot be created"),
                 qPrintable(server.diagnostics()));
    }

    void malformedHeadsAreRefused_data()
    {
        QTest::addColumn<QList<QByteArray>>("writes");
        QTest::addColumn<int>("status");
        const QByteArray line = "GET /api/admin/stats HTTP/1.1\r\n";
        const QByteArray tokenHeader = "admin-token: @token@\r\n"; // the administrator's ID token, filled in below
        const QByteArray padding = "X-Pad: " + QByteArray(60 * 1024, 'p') + "\r\n";
        QTest::newRow("60 KB of headers in one write")
            << QList<QByteArray>{line + tokenHeader + padding + "\r\n"} << 431;
        QTest::newRow("60 KB of headers in two writes")
            << QList<QByteArray>{line + tokenHeader + padding.left(30000), padding.mid(30000) + "\r\n"} << 431;
        QTest::newRow("two admin-token headers") << QList<QByteArray>{line + tokenHeader + tokenHeader + "\r\n"} << 400;
        QTest::newRow("two admin-token headers, another case")
            << QList<QByteArray>{line + tokenHeader + "Admin-Token: @token@\r\n\r\n"} << 400;
        QTest::newRow("two bearer credentials")
            << QList<QByteArray>{"POST /api/payment-request HTTP/1.1\r\nAuthorization: Bearer a\r\nauthorization: "
                                 "Bearer b\r\n\r\n"}
            << 400;
        QTest::newRow("two body lengths") << QList<
            QByteArray>{"POST /api/payment-request HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 90\r\n\r\n{}"}
                                          << 400;
        QTest::newRow("no request line") << QList<QByteArray>{"\r\n\r\n"} << 400;
        QTest::newRow("a chunked body") << QList<QByteArray>{"POST /api/payment-request HTTP/1.1\r\n"
                                                             "Transfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n"}
                                        << 411;
        QTest::newRow("a damaged version")
            << QList<QByteArray>{"GET /api/admin/stats HTXP/1.1\r\n" + tokenHeader + "\r\n"} << 400;
        QTest::newRow("a version with letters")
            << QList<QByteArray>{"GET /api/admin/stats HTTP/1.x\r\n" + tokenHeader + "\r\n"} << 400;
        QTest::newRow("another major version")
            << QList<QByteArray>{"GET /api/admin/stats HTTP/2.0\r\n" + tokenHeader + "\r\n"} << 505;
        QTest::newRow("a header line without a colon")
            << QList<QByteArray>{line + tokenHeader + "this is no header\r\n\r\n"} << 400;
        QTest::newRow("a blank before the colon") << QList<QByteArray>{line + "admin-token : @token@\r\n\r\n"} << 400;
        QTest::newRow("a folded header") << QList<QByteArray>{line + tokenHeader + "X-A: 1\r\n 2\r\n\r\n"} << 400;
        QTest::newRow("two blanks in the request line")
            << QList<QByteArray>{"GET  /api/admin/stats HTTP/1.1\r\n" + tokenHeader + "\r\n"} << 400;
        QTest::newRow("HTTP/1.0 is served")
            << QList<QByteArray>{"GET /api/admin/stats HTTP/1.0\r\n" + tokenHeader + "\r\n"} << 200;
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

    // A client may close its sending side once its request is out (as `curl -T` or a shell's
    // `printf ... | nc -N` do): it still gets its answer, refused or served.
    void aClientThatHalfClosesGetsItsAnswer_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::newRow("served") << QByteArray("GET /api/admin/stats HTTP/1.1\r\nadmin-token: @token@\r\n\r\n") << 200;
        QTest::newRow("with a body") << QByteArray(
            "DELETE /api/admin/communities/none HTTP/1.1\r\nadmin-token: @token@\r\n"
            "Content-Length: 2\r\n\r\n{}")
                                     << 404;
        QTest::newRow("refused as it is read") << QByteArray("GET /api/admin/stats HTTP/9.9\r\n\r\n") << 505;
    }
    void aClientThatHalfClosesGetsItsAnswer()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        request.replace("@token@", idToken());
        std::unique_ptr<QTcpSocket> socket = connectRaw();
        QVERIFY(socket);
        socket->write(request);
        QVERIFY(socket->waitForBytesWritten(5000));
        QCOMPARE(::shutdown(int(socket->socketDescriptor()), SHUT_WR), 0);
        const QByteArray reply = exchange(*socket, {});
        QVERIFY2(reply.startsWith("HTTP/1.1 " + QByteArray::number(status) + " "), reply.constData());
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

    void suspensionsAreBounded_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("hours"); // of the stored end; -1: none (indefinite)
        QTest::newRow("48 hours") << QByteArray(R"({"reason":"r","duration":"48"})") << 200 << qint64(48);
        QTest::newRow("ten years, the longest")
            << QByteArray(R"({"reason":"r","duration":"87600"})") << 200 << qint64(87600);
        QTest::newRow("no duration: indefinite") << QByteArray(R"({"reason":"r"})") << 200 << qint64(-1);
        QTest::newRow("an hour past ten years")
            << QByteArray(R"({"reason":"r","duration":"87601"})") << 400 << qint64(0);
        QTest::newRow("overflowing the time stamp")
            << QByteArray(R"({"reason":"r","duration":"2562047788016"})") << 400 << qint64(0);
        QTest::newRow("the largest integer")
            << QByteArray(R"({"reason":"r","duration":"9223372036854775807"})") << 400 << qint64(0);
        QTest::newRow("leading zeros") << QByteArray(R"({"reason":"r","duration":"0048"})") << 200 << qint64(48);
        // Present but not whole hours from 1 to ten years in plain digits: refused, never indefinite.
        const auto refused = [](const char *name, const QByteArray &duration) {
            QTest::newRow(name) << QByteArray("{\"reason\":\"r\",\"duration\":" + duration + "}") << 400 << qint64(0);
        };
        refused("minus one", "\"-1\"");
        refused("minus ten years", "\"-87600\"");
        refused("as the dialog sends a typed -5", "\"-5\"");
        refused("zero", "\"0\"");
        refused("a fraction", "\"87600.5\"");
        refused("an exponent", "\"1e3\"");
        refused("hexadecimal", "\"0x10\"");
        refused("words", "\"abc\"");
        refused("Arabic-Indic digits", QByteArray("\"") + QString::fromUtf8("٨٧٦٠٠").toUtf8() + "\"");
        refused("twenty digits", "\"99999999999999999999\"");
        refused("a plus sign", "\"+48\"");
        refused("a blank around", "\" 48\"");
        refused("empty text", "\"\"");
        refused("a JSON number", "24");
        refused("null", "null");
    }
    void suspensionsAreBounded()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(qint64, hours);
        Firestore &console = m_backend->console();
        awaitTask(console.doc("communities/k1").set({{"name", "Kod"}}));
        const AdminService::HttpReply reply = call("POST", "/admin/communities/k1/suspend", body);
        QCOMPARE(reply.status, status);
        const DocumentSnapshot community = awaitTask(console.doc("communities/k1").get());
        if (status != 200) {
            QCOMPARE(json(reply)["success"], false);
            QCOMPARE(json(reply)["error"], "Geçersiz süre");
            QVERIFY(!community.get("isSuspended").isValid()); // nothing written
            return;
        }
        const QVariant until = community.get("suspendedUntil");
        if (hours < 0) {
            QVERIFY(backend::isNull(until));
        } else {
            QVERIFY(until.canConvert<Timestamp>());
            QCOMPARE(until.value<Timestamp>().toMSecsSinceEpoch(), m_clock->nowMs() + hours * 3'600'000);
        }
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
