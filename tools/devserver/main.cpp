// kestrune-devserver: the local application server for tests and demos.
//   kestrune-devserver --data <folder> [--port <n>]
// Listens on the loopback interface only; with port 0 (the default) it picks a free
// port. Prints the chosen port on the first line of stdout.
#include <cstdio>

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QHostAddress>

#include "tools/devserver/data_store.h"
#include "tools/devserver/dev_http_server.h"
#include "tools/devserver/routes.h"

int main(int argc, char **argv) {
    // Images are drawn without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("kestrune-devserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Kestrune local application server"));
    parser.addHelpOption();
    const QCommandLineOption dataOption(QStringLiteral("data"),
                                        QStringLiteral("Folder that keeps the server's data."),
                                        QStringLiteral("folder"));
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Loopback port; 0 picks a free one."),
                                        QStringLiteral("port"), QStringLiteral("0"));
    parser.addOption(dataOption);
    parser.addOption(portOption);
    parser.process(app);
    if (!parser.isSet(dataOption)) {
        std::fprintf(stderr, "kestrune-devserver: --data <folder> is required\n");
        return 2;
    }
    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535) {
        std::fprintf(stderr, "kestrune-devserver: bad --port\n");
        return 2;
    }

    kestrune::devserver::DataStore store(parser.value(dataOption));
    store.seedDemoData();
    kestrune::devserver::DevHttpServer server;
    kestrune::devserver::registerAllRoutes(server, store);
    const quint16 chosen = server.listen(QHostAddress::LocalHost, static_cast<quint16>(port));
    if (chosen == 0) {
        std::fprintf(stderr, "kestrune-devserver: cannot listen on port %u\n", port);
        return 1;
    }
    std::printf("%u\n", unsigned(chosen));
    std::fflush(stdout);
    return app.exec();
}
