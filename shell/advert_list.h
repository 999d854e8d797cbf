#pragma once

#include <optional>

#include <QList>
#include <QStringList>
#include <QVariant>

namespace kestrune {

// The adverts the banner shows: page i shows imageUrls[i] and opens items[i].
struct AdvertPages {
    QStringList imageUrls;
    QList<QVariantMap> items;
};

// Reads the advert request's "data". None when it is not a list (the banner then keeps
// its pages). Items that are not dictionaries or have no "SMALLIMGURL" are left out, so
// the pages and the items stay in step. An image address is the image base URL followed
// directly by the item's "SMALLIMGURL".
std::optional<AdvertPages> advertPagesFromData(const QVariant &data, const QString &imageBaseUrl);

// The web address a page opens: the item's "URL", or empty when it has none.
QString advertTargetUrl(const AdvertPages &pages, int pageIndex);

} // namespace kestrune
