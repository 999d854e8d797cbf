/*
 * Runs the devserver executable as a child process and talks to its test control routes over
 * loopback HTTP. start and startIn choose the data folder and keep the extra arguments, then
 * launch spawns the process and reads the port it prints; restart reuses both. stop ends the
 * process and removes a temporary folder the object owns. Every control helper goes through call,
 * a blocking request that spins a local event loop, so received, records and outbox fetch a fresh
 * list from the server each time they are called.
 */
#include "tests/support/dev_server.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace kestrune::test {

DevServer::~DevServer() {
    stop();
}

bool DevServer::start(const QStringList &extraArguments) {
    // Stopping first drops any earlier process and temporary folder, so a second start never
    // leaves the old server running.
    stop();
    // The QTemporaryDir owns the folder, and resetting m_data in stop removes it.
    m_data = std::make_unique<QTemporaryDir>();
    m_dataFolder = m_data->path();
    m_arguments = extraArguments;
    return launch();
}

bool DevServer::startIn(const QString &dataFolder, const QStringList &extraArguments) {
    stop();
    // m_data stays empty here, so stop clears the path but leaves the caller's folder on disk.
    m_dataFolder = dataFolder;
    m_arguments = extraArguments;
    return launch();
}

bool DevServer::restart() {
    // Before any start, or after stop cleared the folder, there is nothing to reuse, so a fresh
    // start runs with no extra arguments.
    if (m_dataFolder.isEmpty())
        return start();
    // Only the process is stopped, so the data folder and arguments survive for the relaunch.
    stopProcess();
    return launch();
}

bool DevServer::launch() {
    const QString program = qEnvironmentVariable("KESTRUNE_DEVSERVER");
    if (program.isEmpty()) {
        m_error = QStringLiteral("KESTRUNE_DEVSERVER is not set");
        return false;
    }
    m_process = std::make_unique<QProcess>();
    // The server's stderr goes straight to the test's stderr, which leaves stdout for the port
    // line.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The server quits when its stdin closes, so it never outlives a crashed test.
    m_process->start(program,
                     QStringList{QStringLiteral("--data"), m_dataFolder, QStringLiteral("--port"),
                                 QStringLiteral("0"), QStringLiteral("--quit-on-stdin-close"),
                                 QStringLiteral("--test-control")} +
                         m_arguments);
    // Port 0 among the arguments lets the server pick a free port, which it reports on its first
    // line.
    if (!m_process->waitForStarted(10000)) {
        m_error = QStringLiteral("cannot start %1: %2").arg(program, m_process->errorString());
        return false;
    }
    // The first line of its output is the chosen port.
    QByteArray line;
    // Output may come in pieces, so chunks are appended until a newline appears, and each wait
    // gets 20 seconds.
    while (!line.contains('\n')) {
        if (!m_process->waitForReadyRead(20000)) {
            m_error = QStringLiteral("the devserver printed no port");
            stopProcess();
            return false;
        }
        line += m_process->readAllStandardOutput();
    }
    // Only the text before the first newline counts, so "54321\n" gives 54321; non-numeric text
    // gives 0, which the check below treats as failure.
    m_port = static_cast<quint16>(line.left(line.indexOf('\n')).trimmed().toUInt());
    if (m_port == 0) {
        m_error = QStringLiteral("the devserver printed no port: %1").arg(QString::fromUtf8(line));
        stopProcess();
        return false;
    }
    return true;
}

void DevServer::stop() {
    stopProcess();
    m_data.reset();
    m_dataFolder.clear();
}

void DevServer::stopProcess() {
    // The process is asked to terminate first and is killed only if it has not finished within
    // five seconds.
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    // With the port reset, address() reports port 0 until the next launch.
    m_process.reset();
    m_port = 0;
}

bool DevServer::isRunning() const {
    return m_process && m_process->state() == QProcess::Running;
}

QString DevServer::address() const {
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

QString DevServer::dataFolder() const {
    return m_dataFolder;
}

DevServer &DevServer::shared() {
    // The server is allocated and never deleted, so its destructor does not run at exit; the post
    // routine stops it instead.
    static DevServer *const server = [] {
        auto *s = new DevServer;
        // Stopped when the application object goes, while Qt still runs.
        qAddPostRoutine([] { DevServer::shared().stop(); });
        // KESTRUNE_SERVER is set only when the start succeeds; otherwise a warning is logged and
        // the unstarted server is still returned, which isRunning reports as not running.
        if (s->start())
            qputenv("KESTRUNE_SERVER", s->address().toUtf8());
        else
            qWarning("devserver: %s", qPrintable(s->errorText()));
        return s;
    }();
    return *server;
}

QByteArray DevServer::call(const QByteArray &method, const QString &path, const QByteArray &body,
                           int *status, const QByteArray &contentType) const {
    // Each call uses a fresh manager, and the local loop runs until the reply finishes or 30
    // seconds pass.
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(QStringLiteral("http://%1%2").arg(address(), path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    // Any method other than "GET" is sent as a POST with the body.
    QNetworkReply *reply = method == "GET" ? manager.get(request) : manager.post(request, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    // After a timeout there is no status attribute, so the status becomes 0 and callers comparing
    // it with 200 see a failure.
    if (status)
        *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray answer = reply->readAll();
    delete reply;
    return answer;
}

bool DevServer::setSwitch(const QString &endpoint, const Switch &value) {
    const QJsonObject body{{"endpoint", endpoint},
                           {"mode", value.mode},
                           {"msg", value.msg},
                           {"contentType", value.contentType},
                           {"delayMs", value.delayMs}};
    int status = 0;
    call("POST", QStringLiteral("/control/switch"), QJsonDocument(body).toJson(), &status);
    // Only an HTTP 200 counts as the switch being set; the reply body is ignored.
    return status == 200;
}

bool DevServer::reset() {
    int status = 0;
    call("POST", QStringLiteral("/control/reset"), QByteArray(), &status);
    return status == 200;
}

QJsonArray DevServer::received() const {
    // The answer is read as {"data": [...]}; malformed JSON or a missing key gives an empty array.
    return QJsonDocument::fromJson(call("GET", QStringLiteral("/control/received")))
        .object()
        .value(QStringLiteral("data"))
        .toArray();
}

QJsonObject DevServer::lastReceived(const QString &endpoint) const {
    const QJsonArray all = received();
    // The walk runs from newest to oldest, so the first match is the latest request.
    for (qsizetype i = all.size() - 1; i >= 0; --i) {
        const QJsonObject entry = all.at(i).toObject();
        if (entry.value(QStringLiteral("endpoint")).toString() == endpoint)
            return entry;
    }
    return QJsonObject();
}

int DevServer::receivedCount(const QString &endpoint) const {
    int count = 0;
    for (const QJsonValue &entry : received())
        count += entry.toObject().value(QStringLiteral("endpoint")).toString() == endpoint;
    return count;
}

} // namespace kestrune::test

namespace kestrune::test {

QJsonArray DevServer::records() const {
    return QJsonDocument::fromJson(call("GET", QStringLiteral("/control/records")))
        .object()
        .value(QStringLiteral("data"))
        .toArray();
}

QJsonArray DevServer::outbox() const {
    return QJsonDocument::fromJson(call("GET", QStringLiteral("/control/outbox")))
        .object()
        .value(QStringLiteral("data"))
        .toArray();
}

} // namespace kestrune::test
