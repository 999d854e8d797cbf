/*
 * Reads the carrier's network code and signal quality from ModemManager over the system bus,
 * unless a test reader has been installed. The path first checks that the bus and the service
 * exist, then takes the first modem object found, then reads two properties on it. Each step that
 * fails returns the reading so far, whose defaults are an absent code and strength 0. Every call
 * blocks for at most kCallTimeoutMs.
 */
#include "collection/cellular_info.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QMap>
#include <QRegularExpression>
#include <QVariantMap>

namespace kestrune {

namespace {

const QString kService = QStringLiteral("org.freedesktop.ModemManager1");
const QString kModemInterface = QStringLiteral("org.freedesktop.ModemManager1.Modem");
const QString k3gppInterface = QStringLiteral("org.freedesktop.ModemManager1.Modem.Modem3gpp");
// Each blocking D-Bus call gives up after this many milliseconds, which the caller sees as an
// empty reply.
constexpr int kCallTimeoutMs = 500;

std::function<CellularReading()> &readerOverride() {
    static std::function<CellularReading()> reader;
    return reader;
}

// The first modem object ModemManager manages, empty when none.
QString firstModemPath(QDBusConnection &bus) {
    // The reply maps object paths to their interfaces. The loop reads every entry to the end so
    // the argument stays balanced, keeping the first path that has the modem interface.
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, QStringLiteral("/org/freedesktop/ModemManager1"),
        QStringLiteral("org.freedesktop.DBus.ObjectManager"), QStringLiteral("GetManagedObjects"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    const QDBusArgument objects = reply.arguments().constFirst().value<QDBusArgument>();
    if (objects.currentType() != QDBusArgument::MapType)
        return {};
    QString found;
    objects.beginMap();
    while (!objects.atEnd()) {
        QDBusObjectPath path;
        QMap<QString, QVariantMap> interfaces;
        objects.beginMapEntry();
        objects >> path >> interfaces;
        objects.endMapEntry();
        if (found.isEmpty() && interfaces.contains(kModemInterface))
            found = path.path();
    }
    objects.endMap();
    return found;
}

// Returns an invalid QVariant on an error reply or a timeout; otherwise it unwraps the D-Bus
// variant.
QVariant modemProperty(QDBusConnection &bus, const QString &path, const QString &interface,
                       const QString &name) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << interface << name;
    const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

CellularReading readFromModemManager() {
    CellularReading reading;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected() || !bus.interface())
        return reading;
    if (!bus.interface()->isServiceRegistered(kService).value())
        return reading;
    const QString modem = firstModemPath(bus);
    if (modem.isEmpty())
        return reading;
    // An unreadable OperatorCode converts to an empty string, which leaves the code absent.
    reading.mnc = mncFromOperatorCode(
        modemProperty(bus, modem, k3gppInterface, QStringLiteral("OperatorCode")).toString());
    // SignalQuality is a structure (percent, recent).
    const QVariant quality =
        modemProperty(bus, modem, kModemInterface, QStringLiteral("SignalQuality"));
    // SignalQuality arrives as a (ub) structure; only the percentage is stored.
    if (quality.canConvert<QDBusArgument>()) {
        const QDBusArgument structure = quality.value<QDBusArgument>();
        if (structure.currentType() == QDBusArgument::StructureType) {
            uint percent = 0;
            bool recent = false;
            structure.beginStructure();
            structure >> percent >> recent;
            structure.endStructure();
            reading.signalStrength = percent;
        }
    }
    return reading;
}

} // namespace

// The first three digits are the country code, and the rest is returned: "46000" gives "00",
// "310260" gives "260", "4600" or "46A00" give nothing.
std::optional<QString> mncFromOperatorCode(const QString &operatorCode) {
    static const QRegularExpression code(QStringLiteral("^[0-9]{5,6}$"));
    if (!code.match(operatorCode).hasMatch())
        return std::nullopt;
    return operatorCode.mid(3);
}

// An installed test reader replaces the ModemManager path entirely.
CellularReading readCellularInfo() {
    if (readerOverride())
        return readerOverride()();
    return readFromModemManager();
}

void setCellularReaderForTesting(std::function<CellularReading()> reader) {
    readerOverride() = std::move(reader);
}

} // namespace kestrune
