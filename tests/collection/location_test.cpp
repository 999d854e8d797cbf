/*
 * Tests Location, which joins a PositionSource replaying a recorded NMEA log with a
 * ReverseGeocoder aimed at the shared local development server, and reports each lookup through
 * one completion callback. Each test builds the component with makeLocation and collects answers
 * with recorder. settle waits until the component is Idle and one more server round trip has
 * passed, so a stray extra answer would already have arrived. The last two tests exercise
 * ReverseGeocoder alone: one against the server, one on parseReply with fixed reply bodies.
 */
#include "collection/location.h"

#include <QTest>

#include <gtest/gtest.h>

#include "tests/support/wait_until.h"

#include "collection/position_source.h"
#include "collection/reverse_geocoder.h"
#include "tests/support/dev_server_test.h"

namespace kestrune::test {
namespace {

// The first fix of the log kept in the repository.
constexpr double kFirstFixLat = 22 + 32.5858 / 60;
// Both constants turn the log's degrees-and-minutes form into decimal degrees: 22 + 32.5858 / 60 ≈
// 22.543097 and 114 + 3.4719 / 60 ≈ 114.057865.
constexpr double kFirstFixLon = 114 + 3.4719 / 60;

struct Answer {
    QString address;
    double latitude = 0;
    double longitude = 0;
};

class LocationTest : public DevServerTest {
protected:
    QUrl geocoderUrl() const {
        return QUrl(QStringLiteral("http://%1/geocoder/").arg(DevServer::shared().address()));
    }
    Location *makeLocation() {
        // Assigning to m_location destroys any component made earlier in the test, which the
        // no-source test relies on.
        m_location = std::make_unique<Location>(new PositionSource(KESTRUNE_TEST_NMEA_LOG),
                                                new ReverseGeocoder(geocoderUrl()));
        return m_location.get();
    }
    Location::Completion recorder(QList<Answer> *answers) {
        return [answers](const QString &address, double lat, double lon) {
            // The completion only appends, so a test can count answers and read them in arrival
            // order.
            answers->append({address, lat, lon});
        };
    }
    // Lets the event loop run until the location component is idle again and a little
    // beyond (a second answer would have come by then).
    void settle() {
        ASSERT_TRUE(
            waitUntil([this] { return m_location->state() == Location::State::Idle; }, 20000));
        // One more round trip to the server: any further lookup would be answered first.
        DevServer::shared().received();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<Location> m_location;
};

TEST_F(LocationTest, OneAnswerPerRequestAndTheServiceStopsAfterIt) {
    Location *location = makeLocation();
    QList<Answer> answers;
    // Setting the completion alone starts a lookup, since no reloadLocation call comes before the
    // first answer.
    location->setReloadLocationCompleted(recorder(&answers));
    ASSERT_TRUE(waitUntil([&] { return !answers.isEmpty(); }, 20000));
    settle();
    // Because settle has already run, a duplicate answer would have arrived by now, so a count of
    // one is meaningful.
    ASSERT_EQ(answers.size(), 1);
    EXPECT_TRUE(answers[0].address.contains(QStringLiteral("深圳市")))
        << answers[0].address.toStdString();
    EXPECT_NEAR(answers[0].latitude, kFirstFixLat, 1e-6);
    EXPECT_NEAR(answers[0].longitude, kFirstFixLon, 1e-6);
    EXPECT_FALSE(location->locationService()->isUpdating());
    EXPECT_EQ(DevServer::shared().receivedCount(QStringLiteral("/geocoder/reverse")), 1);

    // A later request reuses the same completion and must give a second answer with the same
    // address.
    location->reloadLocation();
    ASSERT_TRUE(waitUntil([&] { return answers.size() == 2; }, 20000));
    settle();
    EXPECT_EQ(answers.size(), 2);
    EXPECT_EQ(answers[1].address, answers[0].address);
}

TEST_F(LocationTest, TwoRequestsBeforeAFixGiveOneAnswerToTheLastCompletion) {
    Location *location = makeLocation();
    QList<Answer> first;
    QList<Answer> last;
    location->setReloadLocationCompleted(recorder(&first));
    // Both requests are made before the event loop runs, so before any fix. The first completion
    // is replaced before any answer and must receive nothing.
    location->reloadLocation();
    location->setReloadLocationCompleted(recorder(&last));
    location->reloadLocation();
    ASSERT_TRUE(waitUntil([&] { return !last.isEmpty(); }, 20000));
    settle();
    EXPECT_EQ(last.size(), 1);
    EXPECT_TRUE(first.isEmpty());
}

TEST_F(LocationTest, AGeocoderErrorKeepsTheFixWithAnEmptyAddress) {
    // The server answers the reverse route with HTTP 500. The completion still runs, with the
    // fix's coordinates and a null address.
    DevServer::Switch failing;
    failing.mode = QStringLiteral("http500");
    ASSERT_TRUE(DevServer::shared().setSwitch(QStringLiteral("/geocoder/reverse"), failing));
    Location *location = makeLocation();
    QList<Answer> answers;
    location->setReloadLocationCompleted(recorder(&answers));
    ASSERT_TRUE(waitUntil([&] { return !answers.isEmpty(); }, 20000));
    EXPECT_EQ(answers[0].address, QString());
    EXPECT_NEAR(answers[0].latitude, kFirstFixLat, 1e-6);
    EXPECT_NEAR(answers[0].longitude, kFirstFixLon, 1e-6);
}

TEST_F(LocationTest, NoCompletionDropsTheAnswerAndNoSourceNeverAnswers) {
    Location *location = makeLocation();
    // No completion is set, so the first answer has nowhere to go; settle only checks that the
    // component returns to Idle.
    settle(); // answered into nothing
    QList<Answer> answers;
    // A log path that does not exist leaves the position source unavailable, so no lookup starts
    // and nothing is answered.
    m_location = std::make_unique<Location>(new PositionSource(QStringLiteral("/nonexistent.nmea")),
                                            new ReverseGeocoder(geocoderUrl()));
    m_location->setReloadLocationCompleted(recorder(&answers));
    EXPECT_FALSE(m_location->locationService()->isAvailable());
    DevServer::shared().received();
    QCoreApplication::processEvents();
    EXPECT_TRUE(answers.isEmpty());
    Q_UNUSED(location);
}

TEST_F(LocationTest, GeocoderClientAgainstTheLocalServer) {
    ReverseGeocoder geocoder(geocoderUrl());
    std::optional<std::pair<ReverseGeoCodeResult, GeocoderError>> got;
    QObject::connect(&geocoder, &ReverseGeocoder::onGetReverseGeoCodeResult,
                     [&got](const ReverseGeoCodeResult &r, GeocoderError e) {
                         got = {r, e};
                     });
    // reverseGeoCode returns false for an invalid coordinate, and true once a request has been
    // sent.
    EXPECT_FALSE(geocoder.reverseGeoCode(QGeoCoordinate()));
    ASSERT_TRUE(geocoder.reverseGeoCode(QGeoCoordinate(22.5431, 114.0579)));
    ASSERT_TRUE(waitUntil([&] { return got.has_value(); }, 20000));
    EXPECT_EQ(got->second, GeocoderError::None);
    EXPECT_FALSE(got->first.address.isEmpty());
    EXPECT_NEAR(got->first.location.latitude(), 22.5431, 1e-6);
    const QJsonObject request =
        DevServer::shared().lastReceived(QStringLiteral("/geocoder/reverse"));
    const QJsonObject query = request.value(QStringLiteral("query")).toObject();
    // The client sends coordinates as text with seven decimals, so 22.5431 becomes 22.5431000.
    EXPECT_EQ(query.value(QStringLiteral("lat")).toString(), QStringLiteral("22.5431000"));
    EXPECT_EQ(query.value(QStringLiteral("lon")).toString(), QStringLiteral("114.0579000"));
    EXPECT_EQ(query.value(QStringLiteral("format")).toString(), QStringLiteral("jsonv2"));
}

TEST(ReverseGeocoderReply, ParsesAnswersAndRefusesTheRest) {
    struct Case {
        QByteArray body;
        GeocoderError error;
        QString address;
        bool hasLocation;
    };
    // lat and lon may be strings or numbers. A reply without them still succeeds, with an address
    // but no valid location. An error field gives NotFound. An empty or non-string display_name, a
    // non-object top level, non-JSON text or an empty body gives BadReply with a null address.
    const QList<Case> cases = {
        {R"({"display_name":"1号, 深南大道","lat":"22.5","lon":"114.1"})", GeocoderError::None,
         QStringLiteral("1号, 深南大道"), true},
        {R"({"display_name":"深南大道","lat":22.5,"lon":114.1})", GeocoderError::None,
         QStringLiteral("深南大道"), true},
        {R"({"display_name":"深南大道"})", GeocoderError::None, QStringLiteral("深南大道"), false},
        {R"({"error":"Unable to geocode"})", GeocoderError::NotFound, QString(), false},
        {R"({"display_name":""})", GeocoderError::BadReply, QString(), false},
        {R"({"display_name":17})", GeocoderError::BadReply, QString(), false},
        {R"(["深南大道"])", GeocoderError::BadReply, QString(), false},
        {"<html>", GeocoderError::BadReply, QString(), false},
        {QByteArray(), GeocoderError::BadReply, QString(), false},
    };
    for (const Case &c : cases) {
        GeocoderError error = GeocoderError::None;
        const ReverseGeoCodeResult result = ReverseGeocoder::parseReply(c.body, &error);
        EXPECT_EQ(error, c.error) << c.body.toStdString();
        EXPECT_EQ(result.address, c.address) << c.body.toStdString();
        EXPECT_EQ(result.location.isValid(), c.hasLocation) << c.body.toStdString();
    }
}

} // namespace
} // namespace kestrune::test
