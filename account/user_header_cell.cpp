/*
 * Builds the avatar row: a 60-point round, bordered avatar near the right edge and a name label on
 * the left, with the picture loaded through the shared web image loader. configHeaderImage resets
 * the avatar to the placeholder and records the address it asked for. A late answer is shown only
 * when its image is not null and its address is still the last one asked. Tapping the avatar
 * passes the avatar view to uploadImageClickBlock when one is set.
 */
#include "account/user_header_cell.h"

#include "platform/device_profile.h"
#include "platform/image_view.h"
#include "platform/label.h"
#include "platform/web_image_loader.h"
#include "ui/color_hex.h"
#include "ui/image_common.h"
#include "ui/view_size.h"

namespace kestrune {

namespace {

constexpr qreal kAvatarSize = 60;

QImage placeholder() {
    return imageNamed(QStringLiteral("user_default"));
}

} // namespace

UserHeaderCell::UserHeaderCell(QWidget *parent) : TableViewCell(identifier(), parent) {
    const qreal w = DeviceProfile::current().width;
    resize(int(w), int(kRowHeight));
    m_headerImage = new ImageView(placeholder(), contentView());
    // x = w - 75 leaves 15 between the 60-wide avatar and the right edge, and y = 10 centres it in
    // the 80-high row.
    setFrame(m_headerImage, QRectF(w - 75, 10, kAvatarSize, kAvatarSize));
    m_headerImage->setContentMode(ContentMode::ScaleAspectFit);
    m_headerImage->setBackgroundColor(Qt::white);
    // A corner radius of half the side, together with clipping, makes the square view round.
    m_headerImage->setCornerRadius(kAvatarSize / 2);
    m_headerImage->setClipsToBounds(true);
    m_headerImage->setBorder(2, colorWithHexString(QStringLiteral("dfe0e2")));
    m_headerImage->setUserInteractionEnabled(true);
    connect(m_headerImage, &ImageView::tapped, this, &UserHeaderCell::uploadImage);

    m_userName = new Label(contentView());
    setFrame(m_userName, QRectF(15, 10, w - 100, 60));
}

void UserHeaderCell::configHeaderImage(const QUrl &imageUrl, const QString &userName) {
    m_userName->setText(userName);
    // The placeholder goes in first, so a reused cell does not keep the previous picture while the
    // new one loads.
    m_headerImage->setImage(placeholder());
    m_loadingUrl = imageUrl;
    if (imageUrl.isEmpty())
        return;
    // A reused cell may be asked for another picture before this one arrives.
    WebImageLoader::shared().loadImage(imageUrl, this, [this, imageUrl](const QImage &image) {
        if (!image.isNull() && imageUrl == m_loadingUrl)
            m_headerImage->setImage(image);
    });
}

void UserHeaderCell::uploadImage() {
    if (uploadImageClickBlock)
        uploadImageClickBlock(m_headerImage);
}

} // namespace kestrune
