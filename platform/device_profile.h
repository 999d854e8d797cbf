#pragma once

// The phone the window stands for: its screen size in points and its scale (pixels per
// point). Geometry everywhere is in points; the scale only matters for screenshots and
// one-pixel lines.

#include <optional>

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

namespace kestrune {

struct DeviceProfile {
    int width = 375; // points
    int height = 667;
    int scale = 2;

    QSize size() const { return {width, height}; }
    QSize pixelSize() const { return {width * scale, height * scale}; }
    // "375x667@2"
    QString name() const;
    // "750 by 1334": the screen in pixels, as device makers name it.
    QString pixelName() const;

    bool operator==(const DeviceProfile &o) const {
        return width == o.width && height == o.height && scale == o.scale;
    }

    // 320x480@2, 320x568@2, 375x667@2, 414x736@3.
    static const QList<DeviceProfile> &known();
    static DeviceProfile defaultProfile(); // 375x667@2

    // Accepts "375x667", "375x667@2" or "750 by 1334" (case and spaces do not matter);
    // only the known profiles are accepted.
    static std::optional<DeviceProfile> fromName(const QString &text);

    // The profile chosen for this run, looked up in the order every setting is: the
    // command line's value (the option --device), else the environment variable
    // KESTRUNE_DEVICE, else the setting "device", else the default. An unknown name is
    // reported on the log and ignored.
    static DeviceProfile resolve(const QString &commandLineValue);

    // The profile of this process (the default until set); windows made without an
    // explicit profile use it.
    static DeviceProfile current();
    static void setCurrent(const DeviceProfile &profile);
};

} // namespace kestrune
