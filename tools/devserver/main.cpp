// kestrune-devserver: the local application server for tests and demos.
//   kestrune-devserver --data <folder> [--port <n>] [--push-api-key <key>] [--test-control]
//                      [limits: --max-body-bytes, --max-connections, --idle-timeout-ms, ...]
// Listens on the loopback interface only; with port 0 (the default) it picks a free
// port. Prints the chosen port on the first line of stdout.
#include <algorithm>
#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QHostAddress>
#include <QSocketNotifier>

#include "net/app_settings.h"

#include "tools/devserver/api_routes.h"
#include "tools/devserver/data_store.h"
#include "tools/devserver/dev_http_server.h"
#include "tools/devserver/push_gateway.h"
#include "tools/devserver/routes.h"

// Returns 2 for a missing --data or a bad --port, and 1 when the data folder cannot be opened or
// seeded or the port cannot be bound. Otherwise it runs the event loop until something quits it.
int main(int argc, char **argv) {
    // Images are drawn without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Everything the server writes is for its own user only.
    ::umask(077);
    // Constructed only after QT_QPA_PLATFORM is set, because the platform plugin is chosen when
    // QGuiApplication is constructed.
    QGuiApplication app(argc, argv);
    // The push API key is the application's own setting, read from the same places.
    QGuiApplication::setOrganizationName(QStringLiteral("Kestrune"));
    // Both names are set before any setting is read, and appSettings() is read further down for
    // the push key.
    QGuiApplication::setApplicationName(QStringLiteral("Kestrune"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Kestrune local application server"));
    parser.addHelpOption();
    const QCommandLineOption dataOption(QStringLiteral("data"),
                                        QStringLiteral("Folder that keeps the server's data."),
                                        QStringLiteral("folder"));
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Loopback port; 0 picks a free one."),
                                        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption pushKeyOption(
        QStringLiteral("push-api-key"),
        QStringLiteral("API key the push gateway accepts (default: the application's "
                       "setting: KESTRUNE_PUSH_API_KEY, push/apiKey, the demo key)."),
        QStringLiteral("key"));
    const QCommandLineOption controlOption(
        QStringLiteral("test-control"),
        QStringLiteral("Offer /control/ (test switches, reset, read-backs) for tests."));
    parser.addOption(controlOption);
    // A default-constructed RequestLimits supplies the default shown in --help for each numeric
    // option; the parsed values later replace its fields one by one.
    const kestrune::devserver::RequestLimits defaults;
    const kestrune::devserver::ConnectionLimits &connectionDefaults = defaults.connection;
    // Registers an option whose default is the given value as decimal text, so parser.value()
    // gives that default when the option is not on the command line. The option is returned so it
    // can be queried after process().
    const auto numberOption = [&parser](const char *name, const char *help, const char *unit,
                                        qint64 value) {
        const QCommandLineOption option(QString::fromLatin1(name), QString::fromUtf8(help),
                                        QString::fromLatin1(unit), QString::number(value));
        parser.addOption(option);
        return option;
    };
    const QCommandLineOption maxBodyOption =
        numberOption("max-body-bytes", "Largest request body; larger ones are refused with 413.",
                     "bytes", connectionDefaults.maxBodyBytes);
    const QCommandLineOption maxPartOption =
        numberOption("max-part-bytes", "Largest part of a form; larger ones are refused with 413.",
                     "bytes", defaults.maxPartBytes);
    const QCommandLineOption maxPendingOption = numberOption(
        "max-pending-bytes",
        "Bytes of requests held at once (arriving, or kept after their answer); a request "
        "that would go over closes idle connections that keep one, or gets 503.",
        "bytes", connectionDefaults.maxPendingBytes);
    const QCommandLineOption maxConnectionsOption = numberOption(
        "max-connections",
        "Open connections at most (0: as the open-file limit allows); above it a new one "
        "replaces the one idle longest, or gets 503 when none is idle.",
        "count", connectionDefaults.maxConnections);
    const QCommandLineOption headTimeoutOption =
        numberOption("head-timeout-ms", "Time a request head may take to arrive (then 408).", "ms",
                     connectionDefaults.headTimeoutMs);
    const QCommandLineOption bodyTimeoutOption =
        numberOption("body-timeout-ms", "Longest silence while a request body arrives (then 408).",
                     "ms", connectionDefaults.bodySilenceMs);
    const QCommandLineOption minBodyRateOption = numberOption(
        "min-body-rate", "Slowest average rate of a request body, after the silence allowed.",
        "bytes/s", connectionDefaults.minBodyBytesPerSecond);
    const QCommandLineOption idleTimeoutOption = numberOption(
        "idle-timeout-ms", "Time a connection may wait for its next request before it is closed.",
        "ms", connectionDefaults.idleTimeoutMs);
    const QCommandLineOption stdinOption(
        QStringLiteral("quit-on-stdin-close"),
        QStringLiteral("Quit when standard input closes (the parent process has gone)."));
    parser.addOption(stdinOption);
    parser.addOption(dataOption);
    parser.addOption(pushKeyOption);
    parser.addOption(portOption);
    // QCommandLineParser::process prints help or the error and exits the process on --help or an
    // unknown option, so nothing below runs in those cases.
    parser.process(app);
    if (!parser.isSet(dataOption)) {
        std::fprintf(stderr, "kestrune-devserver: --data <folder> is required\n");
        return 2;
    }
    bool portOk = false;
    // toUInt fails on negative or non-numeric text. "70000" parses but fails the range check, and
    // an unset --port gives its default "0".
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535) {
        std::fprintf(stderr, "kestrune-devserver: bad --port\n");
        return 2;
    }

    // Demo data must be seeded before any route is registered. On failure the store's last error
    // is printed and the exit code is 1.
    kestrune::devserver::DataStore store(parser.value(dataOption));
    if (!store.isOpen() || !store.seedDemoData()) {
        std::fprintf(stderr, "kestrune-devserver: %s\n", qPrintable(store.lastError()));
        return 1;
    }
    // Parses an option as qint64 and raises it to at least `least`. Text that does not parse gives
    // 0 and so becomes `least`; for example, --max-body-bytes 10 becomes 1024.
    const auto number = [&parser](const QCommandLineOption &option, qint64 least) {
        return std::max<qint64>(least, parser.value(option).toLongLong());
    };
    kestrune::devserver::RequestLimits limits;
    kestrune::devserver::ConnectionLimits &connection = limits.connection;
    connection.maxBodyBytes = number(maxBodyOption, 1024);
    limits.maxPartBytes = number(maxPartOption, 1);
    // Depends on maxBodyBytes being set first. The pending budget is never smaller than one
    // largest body, so a single maximal request can always be held.
    connection.maxPendingBytes = number(maxPendingOption, connection.maxBodyBytes);
    // 0 passes through unchanged (left to the open-file limit, per the help text). Larger values
    // are capped at 1 << 20 = 1048576 before the narrowing to int.
    connection.maxConnections = int(std::min<qint64>(number(maxConnectionsOption, 0), 1 << 20));
    // kDay is 86,400,000 ms. Each timeout is capped at one day before the cast, so it fits in an
    // int.
    constexpr qint64 kDay = 24LL * 3600 * 1000;
    connection.headTimeoutMs = int(std::min(number(headTimeoutOption, 1), kDay));
    connection.bodySilenceMs = int(std::min(number(bodyTimeoutOption, 1), kDay));
    connection.minBodyBytesPerSecond = number(minBodyRateOption, 1);
    connection.idleTimeoutMs = int(std::min(number(idleTimeoutOption, 1), kDay));
    // The server gets the final limits, and every route is added before listen() below.
    kestrune::devserver::DevHttpServer server(limits);
    kestrune::devserver::registerAllRoutes(server, store);
    if (parser.isSet(controlOption))
        kestrune::devserver::registerControlRoutes(server, store);
    // An explicit --push-api-key always wins; otherwise the application's configured push key is
    // used.
    const QString pushApiKey = parser.isSet(pushKeyOption) ? parser.value(pushKeyOption)
                                                           : kestrune::appSettings().pushApiKey;
    // The push gateway shares the server; sends by "user_id" find the channel that the
    // user's stored push binding names.
    kestrune::devserver::PushGateway gateway(server.httpServer(), pushApiKey, &store);
    // Captures the store by reference; the store is declared before the gateway and so outlives
    // it. A user with no binding yields empty text.
    gateway.setUserChannelResolver([&store](const QString &userId) {
        return store.pushBinding(userId).value(QStringLiteral("baidu_channelid")).toString();
    });
    // Port 0 lets the system choose a free port. The chosen port comes back, or 0 when binding
    // failed.
    const quint16 chosen = server.listen(QHostAddress::LocalHost, static_cast<quint16>(port));
    if (chosen == 0) {
        std::fprintf(stderr, "kestrune-devserver: cannot listen on port %u\n", port);
        return 1;
    }
    // Flushed at once because stdout to a pipe is block-buffered, and a parent process waits for
    // this first line to learn the port.
    std::printf("%u\n", unsigned(chosen));
    std::fflush(stdout);

    // Created in every run but enabled only with --quit-on-stdin-close, so without that option
    // stdin is never watched.
    QSocketNotifier stdinWatch(STDIN_FILENO, QSocketNotifier::Read);
    stdinWatch.setEnabled(parser.isSet(stdinOption));
    QObject::connect(&stdinWatch, &QSocketNotifier::activated, &app, [&stdinWatch] {
        char buffer[256];
        // read() returns 0 at end of file (the parent closed its end) and -1 on error; both quit.
        // The notifier is disabled first so a descriptor that stays readable at EOF does not fire
        // again. Any bytes that were read are discarded.
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            stdinWatch.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    // Runs until QCoreApplication::quit(); the loop's result becomes the exit code.
    return app.exec();
}
