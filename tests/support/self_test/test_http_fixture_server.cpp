/*
 * Exercises an HTTP fixture server through real QNetworkAccessManager requests: scripted and
 * computed answers, the log of received requests, delays and dropped connections. Every test
 * builds its own server and network manager, so no script or recorded request carries over to the
 * next. A test scripts a path first, sends a request, lets finished() run the event loop until the
 * reply ends, and then compares the reply, the server's log or both. Replies are declared after
 * their manager and so destroyed before it, which would otherwise delete them as its children a
 * second time.
 */
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

#include "http_fixture_server.h"
#include "foundation/scheduler.h"

namespace {
// Waits (real time, bounded) for a reply to finish.
bool finished(QNetworkReply *reply, int timeoutMs = 5000)
{
    // Events are processed while waiting, so the reply can progress; on a timeout this returns
    // false and the caller's QVERIFY fails instead of hanging.
    return QTest::qWaitFor([reply] { return reply->isFinished(); }, timeoutMs);
}
int status(QNetworkReply *reply)
{
    // Without an HTTP answer the attribute is an invalid QVariant and toInt() gives 0, which the
    // dropped connection test relies on.
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}
} // namespace

class HttpFixtureServerTest : public QObject
{
    Q_OBJECT
private slots:
    void scriptedAnswersAndRecordedRequests()
    {
        HttpFixtureServer server;
        QNetworkAccessManager network;
        server.respond(QStringLiteral("/api/admin/stats"), 200, R"({"success":true})");
        HttpFixtureServer::Response created;
        created.status = 201;
        created.body = R"({"success":true,"data":{"id":"p1"}})";
        server.respond("POST", QStringLiteral("/api/payment-request"), created);

        // The script names only the path, so this also checks that a query does not prevent the
        // match. %C3%A7 is ç in percent-encoded UTF-8.
        QNetworkRequest get(server.url(QStringLiteral("/api/admin/stats?page=2&q=%C3%A7ay")));
        get.setRawHeader("admin-token", "gizli");
        std::unique_ptr<QNetworkReply> first(network.get(get));
        QVERIFY(finished(first.get()));
        QCOMPARE(status(first.get()), 200);
        QCOMPARE(first->readAll(), QByteArray(R"({"success":true})"));
        // No content type was scripted: this is the one the server adds by itself.
        QCOMPARE(first->header(QNetworkRequest::ContentTypeHeader).toString(),
                 QStringLiteral("application/json; charset=utf-8"));

        QNetworkRequest post(server.url(QStringLiteral("/api/payment-request")));
        post.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        std::unique_ptr<QNetworkReply> second(network.post(post, R"({"amount":150.0})"));
        QVERIFY(finished(second.get()));
        QCOMPARE(status(second.get()), 201);
        std::unique_ptr<QNetworkReply> other(
            network.get(QNetworkRequest(server.url(QStringLiteral("/api/payment-request")))));
        QVERIFY(finished(other.get()));
        QCOMPARE(status(other.get()), 404); // only POST was scripted there

        // The unscripted GET counts too: a request answered with 404 is still recorded.
        QCOMPARE(server.requests().size(), 3);
        const HttpFixtureServer::Request &recorded = server.requests()[0];
        QCOMPARE(recorded.method, QByteArray("GET"));
        QCOMPARE(recorded.path, QStringLiteral("/api/admin/stats"));
        QCOMPARE(recorded.query.queryItemValue(QStringLiteral("page")), QStringLiteral("2"));
        QCOMPARE(recorded.query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), QStringLiteral("çay"));
        // Sent as admin-token and looked up in another case, since HTTP header names ignore case.
        QCOMPARE(recorded.header("Admin-Token"), QByteArray("gizli"));
        QCOMPARE(server.requests()[1].method, QByteArray("POST"));
        QCOMPARE(server.requests()[1].body, QByteArray(R"({"amount":150.0})"));
        QCOMPARE(server.requestsTo(QStringLiteral("/api/payment-request")).size(), 2);
    }

    // A delay runs on the test's manual scheduler: the answer comes only when the clock moves.
    void delayOnTheManualScheduler()
    {
        core::ScopedManualScheduler clock;
        HttpFixtureServer server;
        QNetworkAccessManager network;
        server.respond(QStringLiteral("/slow"), 503, R"({"success":false,"error":"busy"})", 30000);
        server.respond(QStringLiteral("/fast"), 200, "{}");
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(server.url(QStringLiteral("/slow")))));
        // Waits for the request to arrive, not for the reply, which cannot finish before the clock
        // is advanced.
        QVERIFY(QTest::qWaitFor([&] { return server.requests().size() == 1; }, 5000));
        QCOMPARE(clock.pendingCount(), 1); // the answer waits on the clock
        // A request made later is answered while the slow one still waits.
        std::unique_ptr<QNetworkReply> later(network.get(QNetworkRequest(server.url(QStringLiteral("/fast")))));
        QVERIFY(finished(later.get()));
        QCOMPARE(status(later.get()), 200);
        QVERIFY(!reply->isFinished());
        clock.advance(30000);
        QVERIFY(finished(reply.get()));
        QCOMPARE(status(reply.get()), 503);
    }

    void realTimeDelayAndComputedAnswers()
    {
        HttpFixtureServer server;
        server.setRealTimeDelays(true);
        QNetworkAccessManager network;
        int calls = 0;
        server.handle(QStringLiteral("/sequence"), [&](const HttpFixtureServer::Request &request) {
            HttpFixtureServer::Response response;
            // The first call makes calls 1 and answers 500 with the body "GET 1"; the second
            // answers 200 with "GET 2".
            response.status = ++calls == 1 ? 500 : 200;
            response.body = request.method + ' ' + QByteArray::number(calls);
            response.delayMs = 20;
            return response;
        });
        // Each reply is finished before the next request goes out, which keeps the expected order
        // of statuses fixed.
        for (int expected : {500, 200}) {
            std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(server.url(QStringLiteral("/sequence")))));
            QVERIFY(finished(reply.get()));
            QCOMPARE(status(reply.get()), expected);
        }
        QCOMPARE(calls, 2);
    }

    void droppedConnectionIsANetworkFailure()
    {
        HttpFixtureServer server;
        QNetworkAccessManager network;
        HttpFixtureServer::Response drop;
        drop.dropConnection = true;
        server.respond(QStringLiteral("/gone"), drop);
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(server.url(QStringLiteral("/gone")))));
        // A failed reply finishes as well, so this holds without any answer.
        QVERIFY(finished(reply.get()));
        QVERIFY(reply->error() != QNetworkReply::NoError);
        // An HTTP error such as 503 also sets error(); only the missing status shows that no
        // answer came.
        QCOMPARE(status(reply.get()), 0);
    }
};

QTEST_MAIN(HttpFixtureServerTest)
#include "test_http_fixture_server.moc"
