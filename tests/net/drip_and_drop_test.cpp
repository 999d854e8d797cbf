// Requests against a server that drips its reply a byte at a time (the silence limit never
// strikes, the whole-request deadline does) and against a server that drops connections
// (each call reaches the server once: the HTTP layer never sends a POST again by itself).
#include "net/qv_net_api_client.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include "net/net_error.h"
#include "net/transport_error_text.h"
#include "net/user_feedback.h"
#include "tests/support/dev_server_test.h"
#include "tests/support/hand_answering_server.h"

namespace kestrune::test {
namespace {

QString tipOf(const Outcome &outcome) {
    return outcome.error ? tipFromError(outcome.error).value_or(QString()) : QString();
}

QImage grayPhoto() {
    QImage photo(64, 48, QImage::Format_RGB32);
    photo.fill(Qt::gray);
    return photo;
}

TEST(DrippingServer, EveryRequestEndsAtItsDeadlineWithTheTimeOutTip) {
    DripServer server(100);
    ASSERT_TRUE(server.isListening());
    QVNetAPIClient client(server.base());
    ReplyLimits limits;
    limits.transferTimeoutMs = 500; // five times the drip: the silence limit never strikes
    limits.requestDeadlineMs = 1500;
    limits.uploadDeadlineMs = 3000;
    client.setReplyLimits(limits);
    resetUserFeedback();

    QElapsedTimer clock;
    clock.start();
    Outcome login;
    QStringList tipsAtLoginEnd;
    client.requestJsonDataWithPath(
        QStringLiteral("User/Login.do"),
        {{QStringLiteral("username"), QStringLiteral("13800138000")}}, 1,
        [&, record = login.recorder()](const JsonReply &reply, const std::optional<NetError> &e) {
            record(reply, e);
            tipsAtLoginEnd = visibleHudTips();
        });
    Outcome upload;
    client.uploadImage(grayPhoto(), QStringLiteral("CarStatic/createApp.do"),
                       QStringLiteral("img1"), {}, upload.recorder());
    ASSERT_TRUE(login.wait(20000));
    const qint64 loginEnded = clock.elapsed();
    ASSERT_TRUE(upload.wait(20000));
    const qint64 uploadEnded = clock.elapsed();
    for (const Outcome *outcome : {&login, &upload}) {
        EXPECT_FALSE(outcome->reply);
        ASSERT_TRUE(outcome->error);
        EXPECT_EQ(outcome->error->code, QNetworkReply::TimeoutError);
        EXPECT_EQ(tipOf(*outcome), transferTimeoutText());
        EXPECT_EQ(outcome->calls, 1);
    }
    // Each kind has its own deadline: the small request ends first, the upload later.
    EXPECT_GE(loginEnded, limits.requestDeadlineMs);
    EXPECT_GE(uploadEnded, limits.uploadDeadlineMs);
    // The JSON request shows it: the spinner of its screen goes with this tip.
    EXPECT_TRUE(tipsAtLoginEnd.contains(transferTimeoutText()));
}

class DroppingServer : public DevServerTest {
protected:
    QUrl serverBase() { return QUrl(QStringLiteral("http://%1/kvrx/").arg(server().address())); }
};

// The connection the request goes out on has served a request before (kept alive), and the
// server closes it without answering: that is where the HTTP layer would send it again.
TEST_F(DroppingServer, EachPostReachesTheServerOnce) {
    const QString login = QStringLiteral("User/Login.do");
    const QString upload = QStringLiteral("CarStatic/createApp.do");
    QVNetAPIClient client(serverBase());
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(server().reset());
        Outcome warmUp;
        client.requestJsonDataWithPath(QStringLiteral("Advertising/getAdvertisingApp.do"), {}, 1,
                                       false, warmUp.recorder());
        ASSERT_TRUE(warmUp.wait());
        ASSERT_FALSE(warmUp.error);
        DevServer::Switch drop;
        drop.mode = QStringLiteral("drop");
        ASSERT_TRUE(server().setSwitch(QStringLiteral("*"), drop));

        Outcome loggedIn;
        client.requestJsonDataWithPath(login, {{QStringLiteral("username"), QStringLiteral("1")}},
                                       1, false, loggedIn.recorder());
        Outcome uploaded;
        client.uploadImage(grayPhoto(), upload, QStringLiteral("img1"),
                           {{QStringLiteral("uuid"), QStringLiteral("ONE-TAP")}},
                           uploaded.recorder());
        ASSERT_TRUE(loggedIn.wait());
        ASSERT_TRUE(uploaded.wait());
        for (const Outcome *outcome : {&loggedIn, &uploaded}) {
            EXPECT_FALSE(outcome->reply);
            ASSERT_TRUE(outcome->error);
            EXPECT_EQ(tipOf(*outcome), QStringLiteral("服务器断开了连接，请稍后再试"));
        }
        EXPECT_EQ(server().receivedCount(login), 1);
        EXPECT_EQ(server().receivedCount(upload), 1);
    }
}

} // namespace
} // namespace kestrune::test
