/*
 * Holds the process-wide device profile and parses profile names against a fixed list of known
 * phones. resolve checks the command line, then the environment, then the settings, and finally
 * the default. Each source is tried in turn, and a nonempty unknown name is logged and skipped.
 */
#include "platform/device_profile.h"

#include <QDebug>
#include <QRegularExpression>
#include <QSettings>

namespace kestrune {

namespace {

DeviceProfile g_current = DeviceProfile::defaultProfile();

// Empty text means the source is unset and is skipped silently; unknown text logs a warning and
// also yields nullopt.
std::optional<DeviceProfile> pick(const QString &text, const char *from) {
    if (text.isEmpty())
        return std::nullopt;
    auto profile = DeviceProfile::fromName(text);
    if (!profile)
        qWarning().noquote() << "unknown device" << text << "from" << from << "- ignored";
    return profile;
}

} // namespace

QString DeviceProfile::name() const {
    return QStringLiteral("%1x%2@%3").arg(width).arg(height).arg(scale);
}

QString DeviceProfile::pixelName() const {
    return QStringLiteral("%1 by %2").arg(width * scale).arg(height * scale);
}

const QList<DeviceProfile> &DeviceProfile::known() {
    // Built once, on the first call.
    static const QList<DeviceProfile> profiles{
        {320, 480, 2}, {320, 568, 2}, {375, 667, 2}, {414, 736, 3}};
    return profiles;
}

DeviceProfile DeviceProfile::defaultProfile() {
    return {375, 667, 2};
}

std::optional<DeviceProfile> DeviceProfile::fromName(const QString &text) {
    static const QRegularExpression points(QStringLiteral("^(\\d+)x(\\d+)(?:@(\\d+))?$"));
    static const QRegularExpression pixels(QStringLiteral("^(\\d+)by(\\d+)$"));
    // Lowercased and stripped of whitespace first, so "750 By 1334" is matched as "750by1334".
    QString compact = text.toLower();
    compact.remove(QRegularExpression(QStringLiteral("\\s+")));

    if (const auto m = points.match(compact); m.hasMatch()) {
        const int w = m.captured(1).toInt();
        const int h = m.captured(2).toInt();
        // A missing scale becomes 0, which matches any scale; the first known profile of that size
        // wins.
        const int s = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
        for (const auto &p : known()) {
            if (p.width == w && p.height == h && (s == 0 || p.scale == s))
                return p;
        }
        return std::nullopt;
    }
    if (const auto m = pixels.match(compact); m.hasMatch()) {
        // Compared in pixels: "828 by 1472" gives 414x736@3.
        const QSize px(m.captured(1).toInt(), m.captured(2).toInt());
        for (const auto &p : known()) {
            if (p.pixelSize() == px)
                return p;
        }
    }
    return std::nullopt;
}

DeviceProfile DeviceProfile::resolve(const QString &commandLineValue) {
    if (auto p = pick(commandLineValue, "the command line"))
        return *p;
    if (auto p = pick(qEnvironmentVariable("KESTRUNE_DEVICE"), "KESTRUNE_DEVICE"))
        return *p;
    // The default QSettings constructor uses the application's organisation and name.
    if (auto p = pick(QSettings().value(QStringLiteral("device")).toString(), "the settings"))
        return *p;
    return defaultProfile();
}

DeviceProfile DeviceProfile::current() {
    return g_current;
}

void DeviceProfile::setCurrent(const DeviceProfile &profile) {
    g_current = profile;
}

} // namespace kestrune
