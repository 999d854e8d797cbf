// devserver_load: logins and uploads per second against the local server, over loopback,
// with a fixed number of requests at each account count; then how long a profile fetch
// takes alone and while bursts of 16 logins run, and how long a wrong login takes for an
// existing and for an unknown account. The accounts are written straight into a fresh
// store (one shared Argon2id hash) before the server starts.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "tools/devserver/data_store.h"
#include "tools/devserver/password_hash.h"

namespace kestrune::bench {
namespace {

const QString kPassword = QStringLiteral("bench_pass1");
const QString kLoginPath = QStringLiteral("/kvrx/User/Login.do");
// The number of requests run keeps outstanding at the same time.
constexpr int kInFlight = 4;

// The index is zero-padded to eight digits after "139", so userName(5) gives "13900000005" and
// every index below 100,000,000 gives a distinct 11-character name.
QString userName(int index) {
    return QStringLiteral("139%1").arg(index, 8, 10, QLatin1Char('0'));
}

struct Form {
    QByteArray contentType;
    QByteArray body;
};

// The multipart body is built by hand: one part per field, an optional file part named img1, then
// the closing boundary.
Form makeForm(const QList<QPair<QString, QString>> &fields, const QByteArray &photo) {
    const QByteArray boundary = "kestrune-load-7a31";
    Form form;
    form.contentType = "multipart/form-data; boundary=" + boundary;
    for (const auto &field : fields)
        form.body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" +
                     field.first.toUtf8() + "\"\r\n\r\n" + field.second.toUtf8() + "\r\n";
    // An empty photo adds no file part, which is how logins and profile fetches are sent.
    if (!photo.isEmpty())
        form.body += "--" + boundary +
                     "\r\nContent-Disposition: form-data; name=\"img1\"; filename=\"p.jpg\"\r\n"
                     "Content-Type: image/jpeg\r\n\r\n" +
                     photo + "\r\n";
    form.body += "--" + boundary + "--\r\n";
    return form;
}

Form loginForm(const QString &userName, const QString &password) {
    return makeForm({{QStringLiteral("username"), userName},
                     {QStringLiteral("password"), password},
                     {QStringLiteral("version"), QStringLiteral("V5.1.3.9")},
                     {QStringLiteral("os"), QStringLiteral("iOS")}},
                    QByteArray());
}

QNetworkReply *post(QNetworkAccessManager &network, quint16 port, const QString &path,
                    const Form &form) {
    // Every request goes to loopback on the port the server reported.
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, form.contentType);
    return network.post(request, form.body);
}

QList<double> sorted(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values;
}

double median(const QList<double> &values) {
    // For an even count this picks the upper middle value: with 4 values it returns index 2, the
    // third smallest.
    return values.isEmpty() ? 0 : sorted(values).at(values.size() / 2);
}

double largest(const QList<double> &values) {
    return values.isEmpty() ? 0 : sorted(values).last();
}

// The index is size*99/100, kept within range: 400 values give index 396, and 10 values give 9,
// the largest.
double p99(const QList<double> &values) {
    return values.isEmpty() ? 0
                            : sorted(values).at(
                                  std::min<qsizetype>(values.size() - 1, values.size() * 99 / 100));
}

struct Figures {
    int requests = 0;
    int failures = 0;
    double perSecond = 0;
    double medianMs = 0;
    double p99Ms = 0;
};

// Sends count requests made by makeRequest(i), kInFlight at a time.
Figures run(quint16 port, const QString &path, int count,
            const std::function<Form(int)> &makeRequest) {
    QNetworkAccessManager network;
    QList<double> latencies;
    int started = 0;
    int finished = 0;
    int failures = 0;
    QEventLoop loop;
    QElapsedTimer total;
    total.start();
    // A std::function is used so the finished handler can start the next request by calling this
    // lambda again. Capturing locals by reference works only because loop.exec below blocks until
    // every reply has finished.
    std::function<void()> startOne = [&] {
        const int index = started++;
        // Each request gets its own timer, held in a shared_ptr so the copied handler can still
        // read it.
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        QNetworkReply *reply = post(network, port, path, makeRequest(index));
        QObject::connect(reply, &QNetworkReply::finished, &loop, [&, reply, timer] {
            latencies << double(timer->nsecsElapsed()) / 1e6;
            // A request counts as failed on a network error or when the body lacks "\"code\":1".
            if (reply->error() != QNetworkReply::NoError ||
                !reply->readAll().contains("\"code\":1"))
                ++failures;
            reply->deleteLater();
            // Each finished request starts one more until count have been started, so kInFlight
            // stay outstanding until the tail.
            if (++finished == count)
                loop.quit();
            else if (started < count)
                startOne();
        });
    };
    // When count is below kInFlight, only count requests are started.
    for (int i = 0; i < std::min(kInFlight, count); ++i)
        startOne();
    loop.exec();
    Figures figures;
    figures.requests = count;
    figures.failures = failures;
    // The rate is taken over the whole wall time, including the ramp-up and the draining tail.
    figures.perSecond = count / (double(total.nsecsElapsed()) / 1e9);
    figures.medianMs = median(latencies);
    figures.p99Ms = p99(latencies);
    return figures;
}

// Profile fetches, one after another, while bursts of kBurst logins of different accounts
// run at once (every fetch during a burst); none when burst is false.
QList<double> profileLatencies(quint16 port, int accounts, int bursts, bool burst) {
    constexpr int kBurst = 16;
    // A client opens at most six connections to one server: each login gets its own
    // client, so that none waits for another, and the fetches have one of their own.
    std::vector<std::unique_ptr<QNetworkAccessManager>> loginClients;
    for (int i = 0; i < kBurst; ++i)
        loginClients.push_back(std::make_unique<QNetworkAccessManager>());
    QNetworkAccessManager network;
    QList<double> latencies;
    QEventLoop loop;
    // Counts the current burst's logins that have not finished; a new burst starts only when a
    // fetch begins and this is zero.
    int loginsLeft = 0;
    int burstsLeft = bursts;
    std::function<void()> fetch;
    // burstsLeft is decremented even when burst is false, so a quiet run makes exactly `bursts`
    // fetches.
    const auto startBurst = [&] {
        --burstsLeft;
        if (!burst)
            return;
        for (int i = 0; i < kBurst; ++i) {
            // Picks among the seeded names 0 to accounts-2; callers use this only with more than
            // one account, so the bound is at least 1.
            const int who = int(QRandomGenerator::global()->bounded(quint32(accounts - 1)));
            QNetworkReply *reply = post(*loginClients[size_t(i)], port, kLoginPath,
                                        loginForm(userName(who), kPassword));
            ++loginsLeft;
            QObject::connect(reply, &QNetworkReply::finished, &loop, [&, reply] {
                reply->deleteLater();
                --loginsLeft;
            });
        }
    };
    fetch = [&] {
        // The burst check runs only as a fetch begins, so every fetch in a busy run starts while
        // logins are still outstanding or just after a new burst begins.
        if (loginsLeft == 0) {
            if (burstsLeft == 0)
                return loop.quit();
            startBurst();
        }
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        // Every fetch asks for the same user, so only the load around it changes.
        QNetworkReply *reply =
            post(network, port, QStringLiteral("/kvrx/User/useDetailsApp.do"),
                 makeForm({{QStringLiteral("user_id"), QStringLiteral("17")}}, {}));
        QObject::connect(reply, &QNetworkReply::finished, &loop, [&, reply, timer] {
            latencies << double(timer->nsecsElapsed()) / 1e6;
            reply->deleteLater();
            // The next fetch starts only after this one has finished, so fetches never overlap.
            fetch();
        });
    };
    fetch();
    loop.exec();
    return latencies;
}

// Wrong logins, one at a time, for existing accounts and for unknown ones, alternating; the
// address may try 20 before it is slowed down.
void wrongLogins(quint16 port, int accounts) {
    QNetworkAccessManager network;
    QList<double> existing;
    QList<double> unknown;
    // Eighteen tries, nine of each kind, stay under the 20 allowed before slowing, so the timings
    // are not inflated by it.
    for (int i = 0; i < 18; ++i) {
        const bool known = i % 2 == 0;
        // Unknown names start with "137", so they match neither the seeded "139" names nor the
        // demo login used in main.
        const QString name = known ? userName(i % std::max(1, accounts - 1))
                                   : QStringLiteral("137%1").arg(i, 8, 10, QLatin1Char('0'));
        QElapsedTimer timer;
        timer.start();
        QNetworkReply *reply =
            post(network, port, kLoginPath, loginForm(name, QStringLiteral("not_it_1")));
        // A local loop blocks until this single reply finishes, so the tries run strictly one
        // after another.
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        (known ? existing : unknown) << double(timer.nsecsElapsed()) / 1e6;
        delete reply;
    }
    std::printf("wrong password, existing account: median %.1f ms, max %.1f ms (%lld)\n",
                median(existing), largest(existing), static_cast<long long>(existing.size()));
    std::printf("wrong password, unknown account:  median %.1f ms, max %.1f ms (%lld)\n",
                median(unknown), largest(unknown), static_cast<long long>(unknown.size()));
}

// The store holds the demo data plus accounts-1 seeded names, so `accounts` counts the demo
// account too. One hash is computed and reused for every name.
bool seed(const QString &folder, int accounts) {
    devserver::DataStore store(folder);
    if (!store.isOpen() || !store.seedDemoData())
        return false;
    const QString hash = devserver::hashPassword(kPassword);
    QStringList names;
    // With one account no names are added, and only the demo login exists.
    for (int i = 0; i < accounts - 1; ++i) // the demo account is the last one
        names << userName(i);
    return store.createAccounts(names, hash);
}

// Port 0 lets the server pick a port, which it prints as its first line on stdout. The read stops
// at a newline or after 30 s without output. Anything that does not parse gives 0, which main
// treats as a failed start.
quint16 startServer(QProcess &server, const QString &program, const QString &folder) {
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(program, {QStringLiteral("--data"), folder, QStringLiteral("--port"),
                           QStringLiteral("0"), QStringLiteral("--quit-on-stdin-close")});
    QByteArray line;
    while (!line.contains('\n') && server.waitForReadyRead(30000))
        line += server.readAllStandardOutput();
    return static_cast<quint16>(line.trimmed().toUInt());
}

void print(const char *what, int accounts, const Figures &f) {
    // One row of the table whose header main prints first.
    std::printf("| %-7s | %7d | %6d | %8.1f | %8.1f | %8.1f | %d |\n", what, accounts, f.requests,
                f.perSecond, f.medianMs, f.p99Ms, f.failures);
    std::fflush(stdout);
}

} // namespace
} // namespace kestrune::bench

int main(int argc, char **argv) {
    using namespace kestrune::bench;
    // The demo data (advert images) is drawn without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption requestsOption(QStringLiteral("requests"),
                                            QStringLiteral("Requests of each kind."),
                                            QStringLiteral("n"), QStringLiteral("400"));
    const QCommandLineOption accountsOption(QStringLiteral("accounts"),
                                            QStringLiteral("Account counts, comma-separated."),
                                            QStringLiteral("list"), QStringLiteral("100,100000"));
    const QCommandLineOption serverOption(
        QStringLiteral("server"), QStringLiteral("The kestrune-devserver executable."),
        QStringLiteral("path"), QStringLiteral(KESTRUNE_DEVSERVER_PATH));
    parser.addOptions({requestsOption, accountsOption, serverOption});
    parser.process(app);
    // At least 10 requests are run, so the burst count derived below is never zero.
    const int requests = std::max(10, parser.value(requestsOption).toInt());

    // One 200 KiB photo of random bytes is made once and sent with every upload.
    QByteArray photo(200 * 1024, '\0');
    for (char &c : photo)
        c = char(QRandomGenerator::global()->bounded(256));

    std::printf("| request | accounts | requests | per second | median ms | p99 ms | failed |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    // Each account count gets its own fresh store and server process.
    for (const QString &count : parser.value(accountsOption).split(QLatin1Char(','))) {
        const int accounts = std::max(1, count.trimmed().toInt());
        QTemporaryDir data;
        if (!seed(data.path(), accounts)) {
            std::fprintf(stderr, "devserver_load: cannot fill a store with %d accounts\n",
                         accounts);
            return 1;
        }
        // The server is declared after the data folder, so the process is destroyed before the
        // folder is removed.
        QProcess server;
        const quint16 port = startServer(server, parser.value(serverOption), data.path());
        if (port == 0) {
            std::fprintf(stderr, "devserver_load: the server did not start\n");
            return 1;
        }
        // With one account only the demo login can succeed; otherwise a random seeded name is
        // used.
        const Figures logins = run(port, kLoginPath, requests, [&](int) {
            const int who =
                int(QRandomGenerator::global()->bounded(quint32(std::max(1, accounts - 1))));
            return accounts > 1
                       ? loginForm(userName(who), kPassword)
                       : loginForm(QStringLiteral("13800138000"), QStringLiteral("kestrune"));
        });
        print("login", accounts, logins);
        const Figures uploads =
            run(port, QStringLiteral("/kvrx/CarStatic/createApp.do"), requests, [&](int i) {
                return makeForm({{QStringLiteral("user_id"), QStringLiteral("17")},
                                 {QStringLiteral("carCode"),
                                  QStringLiteral("粤B%1").arg(i, 5, 10, QLatin1Char('0'))}},
                                photo);
            });
        print("upload", accounts, uploads);
        // The profile and wrong-login timings need seeded accounts besides the demo one.
        if (accounts > 1) {
            // With 400 requests this gives 10 bursts, so the quiet run makes 400 fetches.
            const int bursts = std::max(1, requests / 40);
            const QList<double> quiet = profileLatencies(port, accounts, bursts * 40, false);
            const QList<double> busy = profileLatencies(port, accounts, bursts, true);
            std::printf("profile fetch, %d accounts: alone median %.1f ms, p99 %.1f ms, max "
                        "%.1f ms (%lld); during bursts of 16 logins median %.1f ms, p99 %.1f "
                        "ms, max %.1f ms (%lld)\n",
                        accounts, median(quiet), p99(quiet), largest(quiet),
                        static_cast<long long>(quiet.size()), median(busy), p99(busy),
                        largest(busy), static_cast<long long>(busy.size()));
            wrongLogins(port, accounts);
        }
        // Closing stdin makes the server quit; it is killed if it has not exited after 10 s.
        server.closeWriteChannel();
        if (!server.waitForFinished(10000))
            server.kill();
    }
    return 0;
}
