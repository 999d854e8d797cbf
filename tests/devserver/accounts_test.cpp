// Accounts on the local server: look-alike user names refused, credentials only from the
// form, wrong logins and resets slowed down, a reset that texts a random temporary password
// once it is stored, and password checks that leave the rest of the server answering.
#include <algorithm>
#include <functional>

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include "tests/devserver/form_post.h"
#include "tests/devserver/request_burst.h"
#include "tests/support/dev_server_test.h"

namespace kestrune::test {
namespace {

using test::DevServer;
using test::DevServerTest;
using test::httpPost;
using test::loginFields;
using test::makeForm;
using test::postForm;

const QString kLogin = QStringLiteral("/kvrx/User/Login.do");
const QString kRegister = QStringLiteral("/kvrx/UserDo/register.do");
const QString kReset = QStringLiteral("/kvrx/UserDo/resetPwd.do");
const QString kChange = QStringLiteral("/kvrx/UserDo/changePwd.do");

QList<QPair<QString, QString>> resetFields(const QString &userName) {
    return {{"username", userName}, {"showname", QStringLiteral("郑一")}, {"telNumber", userName}};
}

class DevServerAccounts : public DevServerTest {
protected:
    int registerAs(const QString &userName, const QString &telNumber = QString()) {
        return postForm(server(), kRegister,
                        {{"username", userName},
                         {"password", "look_alike1"},
                         {"telNumber", telNumber.isNull() ? userName : telNumber},
                         {"showname", QStringLiteral("郑一")}})
            .value("code")
            .toInt();
    }
    int loginCode(const QString &userName, const QString &password) {
        return postForm(server(), kLogin, loginFields(userName, password)).value("code").toInt();
    }
    // Password hashes the server has computed since it started.
    qint64 hashesComputed() {
        return QJsonDocument::fromJson(server().call("GET", QStringLiteral("/control/stats")))
            .object()
            .value("data")
            .toObject()
            .value("passwordHashes")
            .toInteger(-1);
    }
};

TEST_F(DevServerAccounts, LookAlikeUserNamesAndPhoneNumbersAreRefused) {
    ASSERT_EQ(registerAs(QStringLiteral("13911112222")), 1);
    const QString lookAlikes[] = {
        QStringLiteral("13911112222") + QChar(0), // trailing NUL
        QStringLiteral("13911112222 "),           // trailing space
        QStringLiteral(" 13911112222"),           // leading space
        QStringLiteral("１３９１１１１２２２２"), // full-width digits
        QStringLiteral("1391111222\t2"),          // a control character
        QStringLiteral("139111122223"),           // twelve digits
        QStringLiteral("12911112222"),            // not a mobile prefix
    };
    for (const QString &name : lookAlikes)
        EXPECT_EQ(registerAs(name), 2) << name.toStdString();
    EXPECT_EQ(registerAs(QStringLiteral("13911113333"), QStringLiteral("1391111333３")), 2);
}

TEST_F(DevServerAccounts, CredentialsComeOnlyFromTheFormBody) {
    const QJsonObject answer =
        postForm(server(), kLogin + QStringLiteral("?username=13800138000&password=kestrune"),
                 {{"version", "V5.1.3.9"}});
    EXPECT_EQ(answer.value("code").toInt(), 2);
    EXPECT_EQ(loginCode(QStringLiteral("13800138000"), QStringLiteral("kestrune")), 1);
}

TEST_F(DevServerAccounts, WrongLoginsAreSlowedDownPerAccount) {
    ASSERT_EQ(registerAs(QStringLiteral("13922223333")), 1);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(
            loginCode(QStringLiteral("13922223333"), QStringLiteral("guess_") + QString::number(i)),
            2);
    // Now even the right password waits; another account does not.
    const QJsonObject refused =
        postForm(server(), kLogin,
                 loginFields(QStringLiteral("13922223333"), QStringLiteral("look_alike1")));
    EXPECT_EQ(refused.value("code").toInt(), 2);
    EXPECT_TRUE(refused.value("msg").toString().contains(QStringLiteral("秒后再试")));
    EXPECT_EQ(loginCode(QStringLiteral("13800138000"), QStringLiteral("kestrune")), 1);
    ASSERT_TRUE(server().reset()); // the test reset forgets the counts
    EXPECT_EQ(loginCode(QStringLiteral("13922223333"), QStringLiteral("look_alike1")), 1);
}

TEST_F(DevServerAccounts, WrongLoginsAreSlowedDownPerAddress) {
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(loginCode(QStringLiteral("1380000%1").arg(1000 + i), QStringLiteral("guess_1")),
                  2);
    EXPECT_EQ(loginCode(QStringLiteral("13800138000"), QStringLiteral("kestrune")), 2);
    ASSERT_TRUE(server().reset());
    EXPECT_EQ(loginCode(QStringLiteral("13800138000"), QStringLiteral("kestrune")), 1);
}

TEST_F(DevServerAccounts, AnUnknownAccountCostsTheSameHashingAsAWrongPassword) {
    const qint64 before = hashesComputed();
    ASSERT_GE(before, 0);
    EXPECT_EQ(loginCode(QStringLiteral("13800138000"), QStringLiteral("wrong_one")), 2);
    const qint64 wrongPassword = hashesComputed() - before;
    EXPECT_EQ(loginCode(QStringLiteral("13999990000"), QStringLiteral("wrong_one")), 2);
    const qint64 unknownAccount = hashesComputed() - before - wrongPassword;
    EXPECT_EQ(wrongPassword, 1);
    EXPECT_EQ(unknownAccount, wrongPassword);
}

// A burst of logins leaves the rest of the server answering: a profile fetch sent after
// sixteen logins is answered while logins are still being checked.
TEST_F(DevServerAccounts, OtherRequestsAreAnsweredWhileLoginsAreChecked) {
    constexpr int kLogins = 16;
    QList<QByteArray> logins;
    for (int i = 0; i < kLogins; ++i) {
        // Unknown accounts: each costs a whole hash, and none is slowed down.
        logins.append(
            httpPost(kLogin, makeForm(loginFields(QStringLiteral("1370000%1").arg(1000 + i),
                                                  QStringLiteral("burst_guess")))));
    }
    const int loginsBeforeProfile = answeredBeforeAProfileFetch(server().port(), logins);
    ASSERT_GE(loginsBeforeProfile, 0);
    EXPECT_LT(loginsBeforeProfile, kLogins);
}

// Registrations, password changes and resets hash a password each: the server goes on
// answering other requests while it hashes for a burst of them, and each request of a burst
// gets its answer.
TEST_F(DevServerAccounts, OtherRequestsAreAnsweredWhilePasswordsAreHashed) {
    constexpr int kBurst = 16;
    QStringList users;
    for (int i = 0; i < kBurst; ++i)
        users.append(QStringLiteral("1366000%1").arg(1000 + i));
    QStringList userIds;
    struct Burst {
        const char *what;
        std::function<QByteArray(int)> request;
    };
    const Burst bursts[] = {
        {"registrations",
         [&](int i) {
             return httpPost(kRegister, makeForm({{"username", users[i]},
                                                  {"password", "look_alike1"},
                                                  {"telNumber", users[i]},
                                                  {"showname", QStringLiteral("郑一")}}));
         }},
        {"password changes",
         [&](int i) {
             return httpPost(kChange, makeForm({{"user_id", userIds.value(i)},
                                                {"oldPwd", "look_alike1"},
                                                {"newPwd", "changed_1"}}));
         }},
        {"resets", [&](int i) { return httpPost(kReset, makeForm(resetFields(users[i]))); }},
    };
    // Each request of a burst is followed by a request for the server's figures, all sent at
    // once: a server that hashes on its own thread never answers one while it hashes.
    const QByteArray figures = "GET /control/stats HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    for (const Burst &burst : bursts) {
        QList<QByteArray> requests;
        for (int i = 0; i < kBurst; ++i)
            requests << burst.request(i) << figures;
        RequestBurst sent(server().port(), requests);
        ASSERT_TRUE(sent.connected()) << burst.what;
        ASSERT_TRUE(QTest::qWaitFor([&] { return sent.answeredNow() == sent.size(); }, 60000))
            << burst.what;
        int mostHashing = 0;
        for (int i = 0; i < kBurst; ++i) {
            const QJsonObject answer = *sent.answer(2 * i);
            EXPECT_EQ(answer.value("code").toInt(), 1)
                << burst.what << ": " << answer.value("msg").toString().toStdString();
            const QJsonValue userId = answer.value("data").toObject().value("userid");
            if (!userId.isUndefined())
                userIds.append(QString::number(userId.toInteger()));
            mostHashing = std::max(mostHashing, sent.answer(2 * i + 1)
                                                    ->value("data")
                                                    .toObject()
                                                    .value("passwordHashesRunning")
                                                    .toInt());
        }
        EXPECT_GT(mostHashing, 0) << burst.what;
    }
    EXPECT_GE(server().outbox().size(), kBurst);
}

// Of registrations of one number that arrive together, one is stored and the others are
// told the number is taken, also while their passwords are hashed side by side.
TEST_F(DevServerAccounts, OfRegistrationsOfOneNumberSentAtOnceOneIsStored) {
    constexpr int kRegistrations = 8;
    QList<QByteArray> requests;
    for (int i = 0; i < kRegistrations; ++i)
        requests.append(httpPost(kRegister, makeForm({{"username", "13966667777"},
                                                      {"password", "at_once_1"},
                                                      {"telNumber", "13966667777"}})));
    RequestBurst burst(server().port(), requests);
    ASSERT_TRUE(burst.connected());
    ASSERT_TRUE(QTest::qWaitFor([&] { return burst.answeredCount() == kRegistrations; }, 60000));
    int stored = 0;
    for (int i = 0; i < kRegistrations; ++i) {
        const QJsonObject answer = *burst.answer(i);
        if (answer.value("code").toInt() == 1)
            ++stored;
        else
            EXPECT_EQ(answer.value("msg").toString(), QStringLiteral("该手机号码已注册"));
    }
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(loginCode(QStringLiteral("13966667777"), QStringLiteral("at_once_1")), 1);
}

// The old password of a password change is a password guess like a login's: wrong ones
// count against the same limits, per account and per address, and once they are reached
// the change is refused as the login is.
TEST_F(DevServerAccounts, WrongOldPasswordsCountAgainstTheLoginLimits) {
    struct Case {
        const char *what;
        int wrongLogins;      // of the account
        int otherWrongLogins; // of unknown accounts, from the same address
        int wrongChanges;     // of the account's password
        bool accountLocked;
        bool addressLocked;
    };
    const Case cases[] = {
        {"wrong old passwords alone", 0, 0, 5, true, false},
        {"wrong logins and old passwords together", 3, 0, 2, true, false},
        {"fewer than the limit", 2, 0, 2, false, false},
        {"the address's limit", 0, 16, 4, true, true},
    };
    int n = 0;
    for (const Case &c : cases) {
        ASSERT_TRUE(server().reset());
        const QString userName = QStringLiteral("1395555%1").arg(1000 + n++);
        const QJsonObject registered = postForm(
            server(), kRegister,
            {{"username", userName}, {"password", "right_one_1"}, {"telNumber", userName}});
        ASSERT_EQ(registered.value("code").toInt(), 1) << c.what;
        const QString userId =
            QString::number(registered.value("data").toObject().value("userid").toInteger());
        const auto change = [&](const QString &oldPassword) {
            return postForm(
                server(), kChange,
                {{"user_id", userId}, {"oldPwd", oldPassword}, {"newPwd", "new_one_1"}});
        };
        for (int i = 0; i < c.wrongLogins; ++i)
            EXPECT_EQ(loginCode(userName, QStringLiteral("guess_%1").arg(i)), 2) << c.what;
        for (int i = 0; i < c.otherWrongLogins; ++i)
            EXPECT_EQ(loginCode(QStringLiteral("1377777%1").arg(1000 + i), "guess"), 2) << c.what;
        for (int i = 0; i < c.wrongChanges; ++i)
            EXPECT_EQ(change(QStringLiteral("guess_%1").arg(i)).value("msg").toString(),
                      QStringLiteral("旧密码错误"))
                << c.what;

        const auto locked = [](const QJsonObject &answer) {
            const QString msg = answer.value("msg").toString();
            return answer.value("code").toInt() == 2 &&
                   msg.startsWith(QStringLiteral("密码错误次数过多，请")) &&
                   msg.endsWith(QStringLiteral("秒后再试"));
        };
        const QJsonObject demoLogin =
            postForm(server(), kLogin, loginFields("13800138000", "kestrune"));
        EXPECT_EQ(locked(demoLogin), c.addressLocked) << c.what;
        EXPECT_EQ(demoLogin.value("code").toInt() == 1, !c.addressLocked) << c.what;
        // The right password: refused alike by the login and the change while locked.
        EXPECT_EQ(locked(change(QStringLiteral("right_one_1"))), c.accountLocked) << c.what;
        const QJsonObject login = postForm(server(), kLogin, loginFields(userName, "right_one_1"));
        EXPECT_EQ(locked(login), c.accountLocked) << c.what;
        if (!c.accountLocked) { // the change went through
            EXPECT_EQ(loginCode(userName, "new_one_1"), 1) << c.what;
        }
    }
}

TEST_F(DevServerAccounts, ResetsAreSlowedDownPerAccount) {
    ASSERT_EQ(registerAs(QStringLiteral("13944445555")), 1);
    const qsizetype before = server().outbox().size();
    int texted = 0;
    QString refusal;
    for (int i = 0; i < 10 && refusal.isEmpty(); ++i) {
        const QJsonObject answer = postForm(server(), kReset, resetFields("13944445555"));
        if (answer.value("code").toInt() == 1)
            ++texted;
        else
            refusal = answer.value("msg").toString();
    }
    EXPECT_EQ(texted, 3);
    EXPECT_TRUE(refusal.contains(QStringLiteral("秒后再试"))) << qPrintable(refusal);
    EXPECT_EQ(server().outbox().size(), before + texted);
    // The account still logs in with the last password texted to it; another account's
    // reset goes through.
    ASSERT_EQ(registerAs(QStringLiteral("13944446666")), 1);
    EXPECT_EQ(postForm(server(), kReset, resetFields("13944446666")).value("code").toInt(), 1);
    ASSERT_TRUE(server().reset()); // the test reset forgets the counts
    EXPECT_EQ(postForm(server(), kReset, resetFields("13944445555")).value("code").toInt(), 1);
}

TEST_F(DevServerAccounts, ResetsAreSlowedDownPerAddress) {
    // Guesses at other accounts' details count against the address.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(postForm(server(), kReset, resetFields(QStringLiteral("1380000%1").arg(2000 + i)))
                      .value("code")
                      .toInt(),
                  2);
    ASSERT_EQ(registerAs(QStringLiteral("13944447777")), 1);
    const QJsonObject refused = postForm(server(), kReset, resetFields("13944447777"));
    EXPECT_EQ(refused.value("code").toInt(), 2);
    EXPECT_TRUE(refused.value("msg").toString().contains(QStringLiteral("秒后再试")));
}

TEST(DevServerAccountStore, AResetTextsThePasswordOnlyOnceItIsStored) {
    DevServer server;
    ASSERT_TRUE(server.start()) << qPrintable(server.errorText());
    ASSERT_EQ(postForm(server, kRegister,
                       {{"username", "13955556666"},
                        {"password", "kept_old_1"},
                        {"telNumber", "13955556666"},
                        {"showname", QStringLiteral("郑一")}})
                  .value("code")
                  .toInt(),
              1);
    {
        // The store refuses every password change from now on.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "reset-order");
        db.setDatabaseName(server.dataFolder() + QStringLiteral("/store.db"));
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral(
            "CREATE TRIGGER refuse_passwords BEFORE UPDATE OF password_hash ON accounts "
            "BEGIN SELECT RAISE(ABORT, 'read-only for this test'); END")))
            << qPrintable(query.lastError().text());
        db.close();
    }
    QSqlDatabase::removeDatabase("reset-order");

    const qsizetype before = server.outbox().size();
    EXPECT_EQ(postForm(server, kReset, resetFields("13955556666")).value("code").toInt(), 0);
    EXPECT_EQ(server.outbox().size(), before); // no password the account does not have
    EXPECT_EQ(
        postForm(server, kLogin, loginFields("13955556666", "kept_old_1")).value("code").toInt(),
        1);
}

TEST_F(DevServerAccounts, ResetTextsARandomPasswordThatIsNeverInTheReply) {
    ASSERT_EQ(registerAs(QStringLiteral("13933334444")), 1);
    const QList<QPair<QString, QString>> reset{{"username", "13933334444"},
                                               {"showname", QStringLiteral("郑一")},
                                               {"telNumber", "13933334444"}};
    // Wrong details change nothing and send nothing.
    EXPECT_EQ(
        postForm(server(), QStringLiteral("/kvrx/UserDo/resetPwd.do"),
                 {{"username", "13933334444"}, {"showname", "x"}, {"telNumber", "13933334444"}})
            .value("code")
            .toInt(),
        2);
    const qsizetype before = server().outbox().size();

    const QByteArray reply =
        server().call("POST", QStringLiteral("/kvrx/UserDo/resetPwd.do"),
                      test::makeForm(reset).body, nullptr, test::makeForm(reset).contentType);
    EXPECT_TRUE(reply.contains("\"code\":1")) << reply.constData();
    const QJsonArray outbox = server().outbox();
    ASSERT_EQ(outbox.size(), before + 1);
    const QJsonObject message = outbox.last().toObject();
    EXPECT_EQ(message.value("to").toString(), QStringLiteral("13933334444"));
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("([A-Za-z0-9]{10})"))
                                              .match(message.value("text").toString());
    ASSERT_TRUE(match.hasMatch());
    const QString temporary = match.captured(1);
    EXPECT_FALSE(reply.contains(temporary.toUtf8()));
    EXPECT_NE(temporary, QStringLiteral("334444")); // not derivable from the number
    EXPECT_EQ(loginCode(QStringLiteral("13933334444"), QStringLiteral("look_alike1")), 2);
    EXPECT_EQ(loginCode(QStringLiteral("13933334444"), QStringLiteral("334444")), 2);
    EXPECT_EQ(loginCode(QStringLiteral("13933334444"), temporary), 1);

    // A second reset makes another password.
    server().call("POST", QStringLiteral("/kvrx/UserDo/resetPwd.do"), test::makeForm(reset).body,
                  nullptr, test::makeForm(reset).contentType);
    EXPECT_FALSE(server().outbox().last().toObject().value("text").toString().contains(temporary));
}

} // namespace
} // namespace kestrune::test
