#pragma once

// The avatar row of the profile view: a label on the left and the round avatar on the
// right, loaded from its address with "user_default" in its place until (and unless) the
// picture arrives.

#include <functional>

#include <QUrl>

#include "platform/table_view.h"

namespace kestrune {

class ImageView;
class Label;

class UserHeaderCell : public TableViewCell {
    Q_OBJECT
public:
    static constexpr qreal kRowHeight = 80;
    static qreal rowHeight() { return kRowHeight; }
    static QString identifier() { return QStringLiteral("UserHeaderCell"); }

    explicit UserHeaderCell(QWidget *parent = nullptr);

    // Shows the placeholder at once and loads the picture; an empty address loads nothing.
    void configHeaderImage(const QUrl &imageUrl, const QString &userName);

    ImageView *headerImage() const { return m_headerImage; }
    Label *userName() const { return m_userName; }
    // The address asked for last (empty when none).
    QUrl loadingUrl() const { return m_loadingUrl; }

    // Called with the avatar view when the avatar is tapped.
    std::function<void(ImageView *)> uploadImageClickBlock;

private:
    void uploadImage();

    ImageView *m_headerImage = nullptr;
    Label *m_userName = nullptr;
    QUrl m_loadingUrl;
};

} // namespace kestrune
