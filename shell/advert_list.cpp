/*
 * Turns the advert request's list of dictionaries into parallel lists of image addresses and item
 * dictionaries, and looks up the address a page opens.
 */
#include "shell/advert_list.h"

namespace kestrune {

namespace {

bool hasValue(const QVariant &v) {
    // An absent key gives an invalid QVariant and a stored null gives a null one; both count as
    // missing.
    return v.isValid() && !v.isNull();
}

} // namespace

std::optional<AdvertPages> advertPagesFromData(const QVariant &data, const QString &imageBaseUrl) {
    // A string list passes this check, but its items are not maps, so it yields empty pages rather
    // than none.
    if (data.typeId() != QMetaType::QVariantList && data.typeId() != QMetaType::QStringList)
        return std::nullopt;
    AdvertPages pages;
    for (const QVariant &item : data.toList()) {
        if (item.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap advert = item.toMap();
        const QVariant image = advert.value(QStringLiteral("SMALLIMGURL"));
        if (!hasValue(image))
            continue;
        pages.imageUrls.append(imageBaseUrl + image.toString());
        pages.items.append(advert);
    }
    return pages;
}

QString advertTargetUrl(const AdvertPages &pages, int pageIndex) {
    if (pageIndex < 0 || pageIndex >= pages.items.size())
        return QString();
    const QVariant url = pages.items.at(pageIndex).value(QStringLiteral("URL"));
    return hasValue(url) ? url.toString() : QString();
}

} // namespace kestrune
