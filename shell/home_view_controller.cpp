/*
 * Builds the home screen and reacts to it. configView places the banner, four inert row buttons
 * and four round tiles from homeGridLayout inside a full-screen scroll view. Each tile's click
 * calls functionBtnClick with its tag, which pushes a screen, and viewDidLoad then asks the server
 * for adverts. The reply reaches showAdverts, which gives the image URLs to the banner and keeps
 * the parsed pages in m_adverts, so a banner tap can map its index to a target URL. Every callback
 * holds a QPointer, so late replies after the controller is gone are ignored.
 */
#include "shell/home_view_controller.h"

#include <QLabel>
#include <QTimer>

#include "account/login.h"
#include "account/message_list_view_controller.h"
#include "net/app_settings.h"
#include "net/http_request.h"
#include "platform/button.h"
#include "platform/device_profile.h"
#include "platform/navigation_controller.h"
#include "platform/scroll_view.h"
#include "platform/theme.h"
#include "shell/banner_view.h"
#include "shell/home_grid_layout.h"
#include "shell/screen_factory.h"
#include "shell/web_view_controller.h"
#include "ui/color_hex.h"
#include "ui/image_common.h"

namespace kestrune::shell {

namespace {

const char *const kTileImages[] = {"车辆采集", "工作签到", "待办指令", "定制采集"};
const char *const kTileLabels[] = {"车辆采集", "车辆缓存", "消息中心", "个人中心"};

} // namespace

ViewController::ViewController(QObject *parent) : kestrune::ViewController(parent) {}

void ViewController::viewDidLoad() {
    // Title first, then the base load that builds the view; the advert request comes last, so the
    // banner it fills already exists.
    setTitle(QStringLiteral("Kestrune"));
    kestrune::ViewController::viewDidLoad(); // configView
    request_Advertising();
}

void ViewController::configView() {
    const DeviceProfile screen = DeviceProfile::current();
    const double w = screen.width;
    const HomeGridLayout layout = homeGridLayout(w);

    m_scrollView = new ScrollView(view());
    m_scrollView->setGeometry(0, 0, screen.width, screen.height);
    QWidget *content = m_scrollView->contentView();

    m_bannerView = new BannerView(layout.banner.toRect(), QImage(), content);

    for (int i = 0; i < 4; ++i) {
        auto *row = new Button(content);
        row->setGeometry(layout.rowButtons[i].toRect());
        row->setTitle(QString());
        row->setTitleColor(themeColor());
        row->setTitleFont(systemFont(layout.rowFontSize));
        row->setBackgroundColor(colorWithHexString(QStringLiteral("ededed")));
        row->setProperty("tag", 99 + i);
        m_rowButtons << row; // no action: a band that does nothing
    }

    for (int i = 0; i < 4; ++i) {
        const QRectF frame = layout.tiles[i];
        auto *tile = new Button(content);
        tile->setGeometry(frame.toRect());
        // A corner radius of half the width turns the square tile into a circle.
        tile->setCornerRadius(frame.width() / 2);
        tile->setBackgroundImage(
            imageNamed(QStringLiteral("%1_normal").arg(QString::fromUtf8(kTileImages[i]))));
        const int tag = 999 + i;
        tile->setProperty("tag", tag);
        // The tag is captured by value, so each tile reports its own 999..1002 to
        // functionBtnClick.
        connect(tile, &Button::clicked, this, [this, tag] { functionBtnClick(tag); });
        m_tiles << tile;

        auto *label = new QLabel(QString::fromUtf8(kTileLabels[i]), content);
        label->setGeometry(layout.tileLabels[i].toRect());
        label->setAlignment(Qt::AlignCenter);
        label->setFont(systemFont(14));
    }
    m_scrollView->setContentSize(layout.contentSize);
}

void ViewController::functionBtnClick(int tag) {
    NavigationController *nav = navigationController();
    // Without a navigation stack there is nowhere to push, so the tap is dropped.
    if (!nav)
        return;
    kestrune::ViewController *next = nullptr;
    switch (tag) {
    case 999:
        next = makeCartingUploadViewController();
        break;
    case 1000:
        // The cache list is kept between visits so a bulk upload goes on meanwhile.
        next = nav->hangViewController();
        if (!next) {
            next = makeCartCacheViewController();
            nav->setHangViewController(next);
        }
        break;
    case 1001:
        next = new MessageListViewController;
        break;
    case 1002:
        next = makeSetingViewController();
        break;
    // Any other tag opens nothing.
    default:
        return;
    }
    nav->pushViewController(next, true);
}

void ViewController::request_Advertising() {
    const QVariant userId = Login::getUserInfo().userId();
    const QVariantMap params{
        {QStringLiteral("user_id"), userId.isValid() && !userId.isNull() ? userId : QString()}};
    QPointer<ViewController> self(this);
    HTTPRequest::sheadRequest()->request_Advertising_WithParams(
        params, [self](const JsonReply &reply, const std::optional<NetError> &) {
            // The guard drops replies that arrive after the controller is destroyed; a reply
            // without content passes an invalid QVariant.
            if (self)
                self->showAdverts(reply ? reply->toVariant() : QVariant());
        });
}

void ViewController::showAdverts(const QVariant &data) {
    const std::optional<AdvertPages> pages =
        advertPagesFromData(data, appSettings().imageBaseUrl());
    if (!pages)
        return;
    // The banner changes in a later turn of the event loop.
    QPointer<ViewController> self(this);
    QTimer::singleShot(0, this, [self, pages] {
        if (!self || !self->m_bannerView)
            return;
        // The pages are stored before the banner reloads, so a tap's index looks up the same list
        // the banner shows.
        self->m_adverts = *pages;
        self->m_bannerView->reloadBannerImage(QVariant(pages->imageUrls).toList(), [self](int i) {
            if (!self)
                return;
            const QString url = advertTargetUrl(self->m_adverts, i);
            // A page without a target URL, or a controller no longer on a navigation stack, makes
            // the tap do nothing.
            if (url.isEmpty() || !self->navigationController())
                return;
            auto *web = new WebViewController;
            web->setUrlStr(url);
            self->navigationController()->pushViewController(web, true);
        });
    });
}

kestrune::ViewController *instantiateRootScene() {
    return new NavigationController(new ViewController);
}

} // namespace kestrune::shell
