/*
 * Exercises the shared JSON client against the local dev server. Each test sends requests or
 * uploads through the client and waits on an Outcome recorder for the completion callback. It then
 * reads back what the server logged through received, lastReceived or receivedCount, checking the
 * method, the fields and the parts. DevServerTest::SetUp asserts that the server runs and resets
 * it before each test. The failure table pairs each server answer with the reply and error that a
 * JSON request and an upload must each hand their caller.
 */
#include "net/qv_net_api_client.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include "net/json_reply_decoder.h"
#include "tests/support/dev_server_test.h"

namespace kestrune::test {
namespace {

using test::DevServer;
using test::Outcome;

// Endpoint paths relative to the base URL; the server logs each request under this same string,
// which lastReceived and receivedCount look up.
const QString kLogin = QStringLiteral("User/Login.do");
const QString kUpload = QStringLiteral("CarStatic/createApp.do");

QVariantMap demoLogin() {
    return {{QStringLiteral("username"), QStringLiteral("13800138000")},
            {QStringLiteral("password"), QStringLiteral("kestrune")}};
}

// A solid, non-null image so an upload has something to encode; the null QImage in
// UploadWithoutProgressOrPhoto is its counterpart.
QImage samplePhoto() {
    QImage photo(320, 240, QImage::Format_RGB32);
    photo.fill(QColor(40, 120, 200));
    return photo;
}

class NetApiClient : public test::DevServerTest {
protected:
    QVNetAPIClient *client() { return QVNetAPIClient::sharedJsonClient(); }
};

TEST_F(NetApiClient, SharedClientUsesTheConfiguredServer) {
    EXPECT_EQ(client(), QVNetAPIClient::sharedJsonClient());
    // The base URL is the dev server address followed by the "/kvrx/" path, with the trailing
    // slash, so relative paths such as kLogin resolve under it.
    EXPECT_EQ(client()->baseURL().toString(),
              QStringLiteral("http://%1/kvrx/").arg(server().address()));
}

// Type 0 sends a GET with the parameters as query text (5 arrives as "5"), and type 1 sends a
// multipart POST. Type 2 and an empty path send nothing and never call back.
TEST_F(NetApiClient, MethodTypesAndEmptyPath) {
    Outcome get;
    client()->requestJsonDataWithPath(QStringLiteral("data/dept.json"), {{QStringLiteral("q"), 5}},
                                      0, false, get.recorder());
    ASSERT_TRUE(get.wait());

    // One recorder serves both calls that must stay silent; it is checked only after the later
    // POST has completed.
    Outcome never;
    client()->requestJsonDataWithPath(kLogin, demoLogin(), 2, never.recorder());
    client()->requestJsonDataWithPath(QString(), demoLogin(), 1, never.recorder());

    Outcome post;
    client()->requestJsonDataWithPath(kLogin, demoLogin(), 1, post.recorder());
    ASSERT_TRUE(post.wait());
    EXPECT_TRUE(post.reply);
    EXPECT_FALSE(post.error);

    const QJsonArray received = server().received();
    ASSERT_EQ(received.size(), 2); // the GET and one POST; type 2 and the empty path sent nothing
    const QJsonObject first = received.at(0).toObject();
    EXPECT_EQ(first.value("method").toString(), QStringLiteral("GET"));
    EXPECT_EQ(first.value("query").toObject().value("q").toString(), QStringLiteral("5"));
    const QJsonObject second = received.at(1).toObject();
    EXPECT_EQ(second.value("method").toString(), QStringLiteral("POST"));
    EXPECT_EQ(second.value("endpoint").toString(), kLogin);
    EXPECT_TRUE(second.value("contentType").toString().startsWith("multipart/form-data"));
    EXPECT_FALSE(never.called);
}

// Every value becomes a text part: 30.5 stays "30.5", the int 17 and the double 17.0 both give
// "17", and the float latitude gives "31.23042". A null value gives an empty part and true gives
// "1".
TEST_F(NetApiClient, ParametersTravelAsTextParts) {
    Outcome outcome;
    QVariantMap params = demoLogin();
    params.insert(QStringLiteral("half"), 30.5);
    params.insert(QStringLiteral("whole"), 17);
    params.insert(QStringLiteral("wholeDouble"), 17.0);
    params.insert(QStringLiteral("latitude"), 31.2304163f);
    params.insert(QStringLiteral("nothing"), QVariant());
    params.insert(QStringLiteral("name"), QStringLiteral("王警官"));
    params.insert(QStringLiteral("flag"), true);
    client()->requestJsonDataWithPath(kLogin, params, 1, outcome.recorder());
    ASSERT_TRUE(outcome.wait());

    const QJsonObject received = server().lastReceived(kLogin);
    const QJsonObject fields = received.value("fields").toObject();
    EXPECT_EQ(fields.value("half").toString(), QStringLiteral("30.5"));
    EXPECT_EQ(fields.value("whole").toString(), QStringLiteral("17"));
    EXPECT_EQ(fields.value("wholeDouble").toString(), QStringLiteral("17"));
    EXPECT_EQ(fields.value("latitude").toString(), QStringLiteral("31.23042"));
    ASSERT_TRUE(fields.contains("nothing")); // a null value is an empty part, not left out
    EXPECT_EQ(fields.value("nothing").toString(), QString());
    EXPECT_EQ(fields.value("name").toString(), QStringLiteral("王警官"));
    EXPECT_EQ(fields.value("flag").toString(), QStringLiteral("1"));
    // Nine map entries give nine parts (two from demoLogin plus seven added), so no entry, not
    // even the null one, is dropped.
    EXPECT_EQ(received.value("parts").toArray().size(), params.size());
}

// The fields travel as text parts next to exactly one file part, which has the given name, type
// image/jpeg and a 14-digit stamped file name. Progress fractions stay in [0, 1], never decrease
// and end at exactly 1.
TEST_F(NetApiClient, UploadSendsFieldsAndOneJpegPartWithProgress) {
    Outcome outcome;
    QList<float> fractions;
    client()->uploadImage(
        samplePhoto(), kUpload, QStringLiteral("img1"),
        {{QStringLiteral("carCode"), QStringLiteral("沪A12345")}, {QStringLiteral("bsss"), 0}},
        outcome.recorder(), [&fractions](float f) { fractions << f; });
    ASSERT_TRUE(outcome.wait());
    EXPECT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.reply);
    EXPECT_EQ(outcome.reply->toObject().value("code").toInt(), 1);

    const QJsonObject received = server().lastReceived(kUpload);
    EXPECT_EQ(received.value("fields").toObject().value("carCode").toString(),
              QStringLiteral("沪A12345"));
    EXPECT_EQ(received.value("fields").toObject().value("bsss").toString(), QStringLiteral("0"));
    QJsonObject file;
    // Only the file part carries a fileName, so this picks it out of the text parts.
    for (const QJsonValue &part : received.value("parts").toArray()) {
        if (part.toObject().contains("fileName"))
            file = part.toObject();
    }
    EXPECT_EQ(file.value("name").toString(), QStringLiteral("img1"));
    EXPECT_EQ(file.value("contentType").toString(), QStringLiteral("image/jpeg"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^global_key_\\d{14}\\.jpg$"))
                    .match(file.value("fileName").toString())
                    .hasMatch());
    EXPECT_GT(file.value("size").toInt(), 0);

    ASSERT_FALSE(fractions.isEmpty());
    for (int i = 0; i < fractions.size(); ++i) {
        EXPECT_GE(fractions[i], 0.0f);
        EXPECT_LE(fractions[i], 1.0f);
        if (i > 0) {
            EXPECT_GE(fractions[i], fractions[i - 1]);
        }
    }
    EXPECT_FLOAT_EQ(fractions.last(), 1.0f);
}

// An upload without a progress callback still completes. A null image sends nothing and never
// calls back, which is checked after a later login has finished, and the server counts only one
// upload.
TEST_F(NetApiClient, UploadWithoutProgressOrPhoto) {
    Outcome plain;
    client()->uploadImage(samplePhoto(), kUpload, QStringLiteral("img1"), {}, plain.recorder());
    ASSERT_TRUE(plain.wait());
    EXPECT_FALSE(plain.error);

    Outcome none;
    client()->uploadImage(QImage(), kUpload, QStringLiteral("img1"), {}, none.recorder());
    Outcome after;
    client()->requestJsonDataWithPath(kLogin, demoLogin(), 1, after.recorder());
    ASSERT_TRUE(after.wait());
    EXPECT_FALSE(none.called);
    EXPECT_EQ(server().receivedCount(kUpload), 1);
}

// What a JSON request and an upload give their callers for each kind of server answer.
struct FailureCase {
    const char *name;
    DevServer::Switch serverSwitch;
    bool jsonReply;     // a JSON request's completion gets a reply
    bool uploadReply;   // an upload's callback gets a reply
    bool error;         // both get an error
    const char *domain; // nullptr: the base URL (a reply error)
    // The expected NetError code: an HTTP status, the reply's own code, or a decoder value such as
    // NotJson.
    qint64 code;
    bool readableText; // the error carries a text to show
};

// A reply whose code is 2 reaches an upload's callback as a reply plus an error, while the JSON
// request gets only the error. An HTTP 500, a body that is not JSON, an empty body or a wrong
// content type give neither caller a reply. A charset parameter and a 300 ms delay still succeed.
TEST_F(NetApiClient, ReplyAndErrorPairsPerServerAnswer) {
    const FailureCase cases[] = {
        {"normal", {}, true, true, false, nullptr, 0, false},
        {"charset parameter accepted",
         {QStringLiteral("normal"), {}, QStringLiteral("application/json; charset=utf-8"), 0},
         true,
         true,
         false,
         nullptr,
         0,
         false},
        {"refusal",
         {QStringLiteral("refuse"), QStringLiteral("服务器拒绝"), {}, 0},
         false,
         true,
         true,
         nullptr,
         2,
         true},
        {"http 500",
         {QStringLiteral("http500"), {}, {}, 0},
         false,
         false,
         true,
         kHttpErrorDomain,
         500,
         true},
        {"not json",
         {QStringLiteral("notjson"), {}, {}, 0},
         false,
         false,
         true,
         kJsonErrorDomain,
         NotJson,
         true},
        // Told, like a body that is not JSON: the user never meets silence.
        {"empty body",
         {QStringLiteral("empty"), {}, {}, 0},
         false,
         false,
         true,
         kJsonErrorDomain,
         EmptyReply,
         true},
        {"unaccepted content type",
         {QStringLiteral("normal"), {}, QStringLiteral("text/xml"), 0},
         false,
         false,
         true,
         kJsonErrorDomain,
         UnacceptableContentType,
         true},
        {"delayed", {QStringLiteral("normal"), {}, {}, 300}, true, true, false, nullptr, 0, false},
    };
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.name);
        // "*" applies the case to every endpoint, so the login and the upload both meet it.
        ASSERT_TRUE(server().setSwitch(QStringLiteral("*"), c.serverSwitch));

        Outcome json;
        client()->requestJsonDataWithPath(kLogin, demoLogin(), 1, false, json.recorder());
        Outcome upload;
        client()->uploadImage(samplePhoto(), kUpload, QStringLiteral("img1"), {},
                              upload.recorder());
        ASSERT_TRUE(json.wait());
        ASSERT_TRUE(upload.wait());
        // Each completion must fire exactly once, whatever the server answered.
        EXPECT_EQ(json.calls, 1);
        EXPECT_EQ(upload.calls, 1);

        EXPECT_EQ(json.reply.has_value(), c.jsonReply);
        EXPECT_EQ(upload.reply.has_value(), c.uploadReply);
        ASSERT_EQ(json.error.has_value(), c.error);
        ASSERT_EQ(upload.error.has_value(), c.error);
        if (!c.error) {
            continue;
        }
        // A case with no domain expects the base URL string as the domain. The readable text comes
        // from "msg" first and falls back to "NSLocalizedDescription".
        for (const NetError &error : {*json.error, *upload.error}) {
            const QString domain = c.domain
                                       ? QString::fromLatin1(c.domain)
                                       : QVNetAPIClient::sharedJsonClient()->baseURL().toString();
            EXPECT_EQ(error.domain, domain);
            EXPECT_EQ(error.code, c.code);
            const QString text =
                error.details
                    .value(QStringLiteral("msg"),
                           error.details.value(QStringLiteral("NSLocalizedDescription")))
                    .toString();
            EXPECT_EQ(!text.isEmpty(), c.readableText) << qPrintable(text);
        }
    }
}

// Each image is paired with the name at the same index. Its file name is 14 digits plus ".jpg",
// without the prefix that uploadImage uses.
TEST_F(NetApiClient, PostUpImagesNamesEachPart) {
    Outcome outcome;
    client()->postUpImagesWithApiName(
        kUpload, {{QStringLiteral("carCode"), QStringLiteral("x")}}, {samplePhoto(), samplePhoto()},
        {QStringLiteral("img1"), QStringLiteral("img2")}, outcome.recorder());
    ASSERT_TRUE(outcome.wait());
    EXPECT_FALSE(outcome.error);
    QStringList names;
    for (const QJsonValue &part : server().lastReceived(kUpload).value("parts").toArray()) {
        if (part.toObject().contains("fileName")) {
            names << part.toObject().value("name").toString();
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{14}\\.jpg$"))
                            .match(part.toObject().value("fileName").toString())
                            .hasMatch());
        }
    }
    EXPECT_EQ(names, QStringList({QStringLiteral("img1"), QStringLiteral("img2")}));
}

// The bytes are a QDataStream-serialized QVariantMap whose "talkData" entry holds the given map.
TEST(NetApiClientArchive, ReturnDataWithDictionaryKeepsTalkData) {
    const QByteArray bytes = QVNetAPIClient::returnDataWithDictionary({{"a", 1}});
    QDataStream stream(bytes);
    QVariantMap root;
    stream >> root;
    EXPECT_EQ(root.value(QStringLiteral("talkData")).toMap().value(QStringLiteral("a")), 1);
}

} // namespace
} // namespace kestrune::test
