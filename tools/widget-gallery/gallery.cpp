/*
 * Builds a demonstration app of the platform and UI helpers: a root list whose rows either open
 * alerts, sheets, a picker, HUDs and a status banner in place, or push one of five demo screens.
 * Each screen is a ViewController that builds its widgets in configView and sets their geometry
 * either in viewWillAppear or from an event filter on view resizes. Callbacks that can fire after
 * a screen is gone hold a QPointer to it and do nothing once it is cleared.
 * makeGalleryViewController wraps the root list in a NavigationController, which the pushes rely
 * on.
 */
#include "tools/widget-gallery/gallery.h"

#include <optional>

#include <QEvent>
#include <QPointer>
#include <QTimer>

#include "account/dept_cascade.h"
#include "platform/action_sheet.h"
#include "platform/alert_view.h"
#include "platform/button.h"
#include "platform/device_profile.h"
#include "platform/hud.h"
#include "platform/image_view.h"
#include "platform/keyboard_notifications.h"
#include "platform/label.h"
#include "platform/navigation_controller.h"
#include "platform/page_control.h"
#include "platform/paging_scroll_view.h"
#include "platform/scroll_view.h"
#include "platform/status_banner.h"
#include "platform/table_view.h"
#include "platform/text_field.h"
#include "platform/text_view.h"
#include "platform/theme.h"
#include "ui/account_view.h"
#include "ui/alert_additions.h"
#include "ui/color_hex.h"
#include "ui/get_image_path.h"
#include "ui/image_common.h"
#include "ui/standard_controls.h"
#include "ui/table_view_common.h"
#include "ui/view_short.h"
#include "ui/view_size.h"

namespace kestrune::gallery {

namespace {

// Shows the tip on the window of the screen's view, so the screen's view must already be loaded.
void tip(ViewController *screen, const QString &text) {
    Hud::showTip(screen->view()->window(), text);
}

// A list of 30 rows with separator lines drawn into each cell; rows swipe to delete.
class TableDemo : public ViewController, private TableViewDataSource, private TableViewDelegate {
public:
    // The rows are filled before the view exists, so the first reloadData in configView already
    // sees all 30.
    TableDemo() {
        setTitle(QStringLiteral("列表"));
        for (int i = 1; i <= 30; ++i)
            m_rows << QStringLiteral("第 %1 行：向左滑动可删除").arg(i);
    }

protected:
    void configView() override {
        m_table = new TableView(view());
        // The table's own separators are turned off because addLineforPlainCell gives each cell
        // its line.
        m_table->setSeparatorStyle(TableView::SeparatorStyle::None);
        m_table->setTableFooterView(new QWidget);
        m_table->setDataSource(this);
        m_table->setDelegate(this);
        m_table->setGeometry(view()->rect());
        m_table->reloadData();
    }
    void viewWillAppear(bool animated) override {
        ViewController::viewWillAppear(animated);
        // The geometry is set again here because the view's size can change between configView and
        // appearing on the navigation stack.
        m_table->setGeometry(view()->rect());
    }

private:
    int numberOfRowsInSection(TableView *, int) override { return int(m_rows.size()); }
    TableViewCell *cellForRowAtIndexPath(TableView *table, const IndexPath &path) override {
        // Cells are reused under the "row" identifier; a new one is made only when none is free.
        TableViewCell *cell = table->dequeueReusableCellWithIdentifier(QStringLiteral("row"));
        if (!cell)
            cell = new TableViewCell(QStringLiteral("row"));
        cell->textLabel()->setText(m_rows[path.row]);
        addLineforPlainCell(table, cell, path, 15);
        return cell;
    }
    bool canEditRowAtIndexPath(TableView *, const IndexPath &) override { return true; }
    void commitDeleteForRowAtIndexPath(TableView *table, const IndexPath &path) override {
        // The row leaves m_rows before the table is told, so the row count the table asks for
        // afterwards already matches.
        m_rows.removeAt(path.row);
        table->deleteRowsAtIndexPaths({path}, TableView::RowAnimation::Left);
    }
    void didSelectRowAtIndexPath(TableView *table, const IndexPath &path) override {
        table->deselectRowAtIndexPath(path, true);
        // Reads the current list, so after deletions the tip shows the text of the row now at that
        // index.
        tip(this, m_rows[path.row]);
    }

    QStringList m_rows;
    TableView *m_table = nullptr;
};

// The three guide pages in a paging view with page dots.
class PagingDemo : public ViewController {
public:
    PagingDemo() { setTitle(QStringLiteral("分页")); }

protected:
    void configView() override {
        QWidget *v = view();
        auto *pager = new PagingScrollView(v);
        auto *dots = new PageControl(v);
        const QStringList pages{QStringLiteral("guide_01"), QStringLiteral("guide_02"),
                                QStringLiteral("guide_03")};
        dots->setNumberOfPages(int(pages.size()));
        dots->setPageIndicatorTintColor(lightGreyColor());
        dots->setCurrentPageIndicatorTintColor(whiteColor());
        // Captures the view, pager, dots and page list so the same layout can rerun on every
        // resize; each page image i is placed at x = i * w, and the content is three view widths
        // wide.
        m_layout = [v, pager, dots, pages] {
            const int w = v->width(), h = v->height();
            pager->setGeometry(0, 0, w, h);
            pager->setContentSize(QSizeF(w * pages.size(), h));
            // Images are found as children of the content view, so they take the order in which
            // they were created, matching the page order.
            const auto images = pager->contentView()->findChildren<ImageView *>();
            for (int i = 0; i < images.size(); ++i)
                images[i]->setGeometry(i * w, 0, w, h);
            // The enter button is centred at the bottom of the last page: with w 375 and h 667 it
            // sits at x 750 + 69.5 = 819.5, y 595, 236 by 36.
            if (auto *enter = pager->contentView()->findChild<Button *>())
                setFrame(enter, QRectF(w * (pages.size() - 1) + (w - 236) / 2.0, h - 72, 236, 36));
            dots->setGeometry(0, h - 40, w, 20);
        };
        for (const QString &page : pages) {
            auto *image = new ImageView(imageNamed(page), pager->contentView());
            image->setContentMode(ContentMode::ScaleAspectFill);
            image->setClipsToBounds(true);
        }
        auto *enter = new Button(pager->contentView());
        enter->setBackgroundImage(imageNamed(QStringLiteral("立即体验")));
        // The click may come after the screen is gone, so it checks the guard before showing a
        // tip.
        QPointer<ViewController> self(this);
        QObject::connect(enter, &Button::clicked, enter, [self] {
            if (self)
                tip(self, QStringLiteral("立即体验"));
        });
        // The dots follow the pager's current page on every scroll; using the dots as context ends
        // the connection when the dots are destroyed.
        QObject::connect(pager, &ScrollView::didScroll, dots,
                         [pager, dots] { dots->setCurrentPage(pager->currentPage()); });
        dots->raise();
        v->installEventFilter(this);
        // Run once at once so the pages have geometry before the first resize event arrives.
        m_layout();
    }
    // Laid out whenever the view is sized: the navigation stack gives it the area under
    // the bar only once it is on screen.
    bool eventFilter(QObject *watched, QEvent *event) override {
        // Only resizes of this controller's own view relayout, and only once m_layout has been set
        // by configView.
        if (isViewLoaded() && watched == view() && event->type() == QEvent::Resize && m_layout)
            m_layout();
        return ViewController::eventFilter(watched, event);
    }

private:
    std::function<void()> m_layout;
};

// The standard controls, image views and a title/value row, in a scroll view so the last
// line can be reached on the smallest screen; the bar at the bottom rides on the keyboard
// notifications.
class ControlsDemo : public ViewController {
public:
    ControlsDemo() { setTitle(QStringLiteral("控件")); }

protected:
    void configView() override {
        QWidget *v = view();
        m_scroll = new ScrollView(v);
        QWidget *content = m_scroll->contentView();
        // Frames use the device's width rather than the view's, so they are fixed once and do not
        // follow later resizes.
        const qreal w = DeviceProfile::current().width;
        auto *label = new Label(QStringLiteral("车牌号码"), content);
        setFrame(label, QRectF(10, 15, 80, 30));
        auto *field =
            userTFWithFrame(QRectF(90, 15, w - 150, 30), QStringLiteral("例如：粤BU36V2"), content);
        Q_UNUSED(field);
        auto *recognise = commintBtnWithFrame(
            QRectF(w - 55, 18, 40, 24), QStringLiteral("识别"), v,
            [this] { tip(this, QStringLiteral("识别")); }, content);
        recognise->setTitleFont(systemFont(14));
        auto *secure =
            userTFWithFrame(QRectF(90, 55, w - 150, 30), QStringLiteral("密码"), content);
        secure->setSecureTextEntry(true);
        auto *choice = new Button(content);
        setFrame(choice, QRectF(90, 95, w - 150, 30));
        choice->setTitle(QStringLiteral("蓝牌"));
        choice->setTitleColor(blackColor());
        choice->setBackgroundImage(imageNamed(QStringLiteral("button_bg")));
        choice->setBorder(1, greyColor());
        choice->setContentHorizontalAlignment(Qt::AlignLeft);
        choice->setContentEdgeInsets(QMarginsF(10, 0, 0, 0));
        // One picker covering the whole view is kept and refilled on each click.
        m_picker = new AccountView(QRectF(v->rect()), v);
        QPointer<Button> choiceGuard(choice);
        // Each click rebuilds the four choices with ids "1" to "4" and replaces the picker's
        // handler, so only the latest handler updates the button.
        QObject::connect(choice, &Button::clicked, choice, [this, choiceGuard] {
            QList<UserDept> items;
            const QStringList names{QStringLiteral("蓝牌"), QStringLiteral("黄牌"),
                                    QStringLiteral("黑牌"), QStringLiteral("白牌")};
            for (int i = 0; i < names.size(); ++i)
                items << UserDept{QString::number(i + 1), names[i], QString()};
            m_picker->setDataArray(items);
            m_picker->setAccountViewHandler([this, choiceGuard](const IndexPath &path) {
                if (choiceGuard)
                    choiceGuard->setTitle(m_picker->dataArray().value(path.row).name);
            });
            m_picker->setShow(true);
        });
        auto *note = cartInfoTVWithFrame(QRectF(90, 135, w - 150, 60), content);
        note->setText(QStringLiteral("多行备注"));
        // Two buttons 50 points apart act as one radio group: the first starts selected, and a
        // click selects only the clicked one.
        for (int i = 0; i < 2; ++i) {
            auto *radio = new Button(content);
            setFrame(radio, QRectF(90 + i * 50, 205, 40, 30));
            radio->setTitle(i == 0 ? QStringLiteral("男") : QStringLiteral("女"));
            radio->setTitleColor(blackColor());
            radio->setImage(imageNamed(QStringLiteral("couponBt")));
            radio->setImage(imageNamed(QStringLiteral("couponSelectedBt")),
                            Button::State::Selected);
            radio->setSelected(i == 0);
            m_radios << radio;
            QObject::connect(radio, &Button::clicked, radio, [this, radio] {
                for (Button *r : std::as_const(m_radios))
                    r->setSelected(r == radio);
            });
        }
        auto *photo = new ImageView(imageNamed(QStringLiteral("cheliang.jpg")), content);
        setFrame(photo, QRectF(10, 245, w / 2 - 15, 100));
        photo->setContentMode(ContentMode::ScaleAspectFill);
        photo->setClipsToBounds(true);
        auto *avatar = new ImageView(imageNamed(QStringLiteral("pushIcon@2x.jpg")), content);
        setFrame(avatar, QRectF(w / 2 + 20, 265, 60, 60));
        avatar->setContentMode(ContentMode::ScaleAspectFit);
        avatar->setClipsToBounds(true);
        // A radius of half the 60-point side makes the avatar round.
        avatar->setCornerRadius(30);
        QWidget *row = payinInfoWithFrame(
            QRectF(15, 355, w - 30, 0), QStringLiteral("采集地址:"),
            payinInfoNormalAttributed(
                QStringLiteral("一条较长的地址，会按标签的实际宽度换行，最后一行不会被截掉。"),
                blackColor()),
            content);
        // The row's height is passed as 0, so the content height is taken from where the row
        // actually ends, plus a 15-point margin.
        m_contentHeight = bottom(row) + 15;

        // The bar is a child of the view, not of the scroll content, so it stays put while the
        // controls scroll.
        m_bar = new Label(QStringLiteral("键盘通知：这一条随键盘升降"), v);
        m_bar->setBackgroundColor(colorWithHexString(QStringLiteral("ededed")));
        m_bar->setTextAlignment(Qt::AlignCenter);
        QObject::connect(KeyboardNotifications::instance(),
                         &KeyboardNotifications::keyboardWillChangeFrame, m_bar,
                         [this](const KeyboardFrameChange &change) {
                             // An empty end frame is taken as the keyboard leaving, which puts the
                             // bar back at the bottom.
                             m_keyboardTop = change.endFrame.isEmpty()
                                                 ? std::nullopt
                                                 : std::optional(change.endFrame.top());
                             layout();
                         });
        // Laid out whenever the view is sized: the navigation stack gives it the area under
        // the bar only once it is on screen.
        v->installEventFilter(this);
        layout();
    }
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (isViewLoaded() && watched == view() && event->type() == QEvent::Resize)
            layout();
        return ViewController::eventFilter(watched, event);
    }

private:
    // The bar lies on the keyboard's top edge, or at the view's bottom without a keyboard;
    // the controls scroll above it.
    void layout() {
        QWidget *v = view();
        int barBottom = v->height();
        if (m_keyboardTop && v->window())
            barBottom =
                std::min(barBottom, v->mapFrom(v->window(), QPoint(0, int(*m_keyboardTop))).y());
        // Clamped at 0 so a keyboard above the view's top never gives the bar a negative top.
        const int barTop = std::max(0, barBottom - kBarHeight);
        m_bar->setGeometry(0, barTop, v->width(), kBarHeight);
        m_bar->raise();
        m_scroll->setGeometry(0, 0, v->width(), barTop);
        // The content height stays fixed while the scroll view shrinks, so hidden controls become
        // reachable by scrolling.
        m_scroll->setContentSize(QSizeF(v->width(), m_contentHeight));
    }

    static constexpr int kBarHeight = 30;
    ScrollView *m_scroll = nullptr;
    AccountView *m_picker = nullptr;
    QList<Button *> m_radios;
    Label *m_bar = nullptr;
    qreal m_contentHeight = 0;
    std::optional<qreal> m_keyboardTop;
};

// Every drawn picture with its name.
class AssetsDemo : public ViewController {
public:
    AssetsDemo() { setTitle(QStringLiteral("图片")); }

protected:
    void configView() override {
        auto *scroll = new ScrollView(view());
        m_scroll = scroll;
        const QStringList names{QStringLiteral("guide_01"),
                                QStringLiteral("guide_02"),
                                QStringLiteral("guide_03"),
                                QStringLiteral("iPhone4_start"),
                                QStringLiteral("登陆界面_02"),
                                QStringLiteral("立即体验"),
                                QStringLiteral("登陆界面_04"),
                                QStringLiteral("登陆界面_06"),
                                QStringLiteral("pushIcon@2x.jpg"),
                                QStringLiteral("车辆采集_normal"),
                                QStringLiteral("工作签到_normal"),
                                QStringLiteral("待办指令_normal"),
                                QStringLiteral("定制采集_normal"),
                                QStringLiteral("cheliang.jpg"),
                                QStringLiteral("tablist"),
                                QStringLiteral("button_bg"),
                                QStringLiteral("user_default"),
                                QStringLiteral("couponBt"),
                                QStringLiteral("couponSelectedBt"),
                                QStringLiteral("keyboard"),
                                QStringLiteral("delete")};
        const int columns = 3;
        // Three square cells across the device width, each row 20 points taller than a cell to fit
        // its caption.
        const qreal side = DeviceProfile::current().width / qreal(columns);
        for (int i = 0; i < names.size(); ++i) {
            auto *image = new ImageView(imageNamed(names[i]), scroll->contentView());
            image->setContentMode(ContentMode::ScaleAspectFit);
            image->setBackgroundColor(colorWithHexString(QStringLiteral("606670")));
            // Each image is inset by 4 on every side; with a width of 375 the side is 125, so item
            // 4 (column 1, row 1) sits at 129, 149 and is 117 square.
            setFrame(image, QRectF((i % columns) * side + 4, (i / columns) * (side + 20) + 4,
                                   side - 8, side - 8));
            auto *caption = new Label(names[i], scroll->contentView());
            caption->setFont(systemFont(11));
            caption->setTextAlignment(Qt::AlignCenter);
            setFrame(caption, QRectF((i % columns) * side, (i / columns) * (side + 20) + side - 4,
                                     side, 20));
        }
        // Rows are rounded up, so the 21 names fill 7 rows, 7 * 145 = 1015 points with a width of
        // 375.
        m_contentHeight = ((names.size() + columns - 1) / columns) * (side + 20);
    }
    void viewWillAppear(bool animated) override {
        ViewController::viewWillAppear(animated);
        // The scroll view and its content size are set when appearing, from the view's size at
        // that time.
        m_scroll->setGeometry(view()->rect());
        m_scroll->setContentSize(QSizeF(view()->width(), m_contentHeight));
    }

private:
    ScrollView *m_scroll = nullptr;
    qreal m_contentHeight = 0;
};

// A photo from the sheet and picker, shown on the screen.
class PhotoDemo : public ViewController {
public:
    PhotoDemo() { setTitle(QStringLiteral("拍照或相册")); }

protected:
    void configView() override {
        const qreal w = DeviceProfile::current().width;
        m_image = new ImageView(imageNamed(QStringLiteral("cheliang.jpg")), view());
        setFrame(m_image, QRectF(0, 0, w, 200));
        m_image->setContentMode(ContentMode::ScaleAspectFit);
        m_image->setClipsToBounds(true);
        m_image->setBackgroundColor(colorWithHexString(QStringLiteral("525151")));
        // Interaction is turned on so taps on the picture reach the tapped signal.
        m_image->setUserInteractionEnabled(true);
        QObject::connect(m_image, &ImageView::tapped, m_image, [this] { choose(); });
        auto *button = commintBtnWithFrame(
            QRectF(15, 215, w - 30, 40), QStringLiteral("选择照片"), view(), [this] { choose(); },
            view());
        Q_UNUSED(button);
    }

private:
    void choose() {
        QPointer<ImageView> image(m_image);
        // The picked image is set only if the image view still exists when the picker finishes.
        getImagecompleted(this, [image](const QImage &picked) {
            if (image)
                image->setImage(picked);
        });
    }
    ImageView *m_image = nullptr;
};

class GalleryViewController : public ViewController,
                              private TableViewDataSource,
                              private TableViewDelegate {
public:
    GalleryViewController() {
        setTitle(QStringLiteral("控件一览"));
        // The order of these titles is the order of the switch cases in didSelectRowAtIndexPath,
        // from 0 to 11.
        m_rows = {QStringLiteral("提示框"),     QStringLiteral("两个提示框叠放"),
                  QStringLiteral("操作表"),     QStringLiteral("列表与滑动删除"),
                  QStringLiteral("弹出列表"),   QStringLiteral("分页与页码"),
                  QStringLiteral("控件"),       QStringLiteral("图片资源"),
                  QStringLiteral("拍照或相册"), QStringLiteral("文字提示 HUD"),
                  QStringLiteral("等待 HUD"),   QStringLiteral("状态栏横幅")};
    }

protected:
    void configView() override {
        m_table = new TableView(view());
        m_table->setTableFooterView(new QWidget);
        m_table->setDataSource(this);
        m_table->setDelegate(this);
        // Made once here and shared by every opening of the picker row.
        m_picker = new AccountView(QRectF(view()->rect()), view());
    }
    void viewWillAppear(bool animated) override {
        ViewController::viewWillAppear(animated);
        m_table->setGeometry(view()->rect());
        m_table->reloadData();
    }

private:
    int numberOfRowsInSection(TableView *, int) override { return int(m_rows.size()); }
    TableViewCell *cellForRowAtIndexPath(TableView *table, const IndexPath &path) override {
        TableViewCell *cell = table->dequeueReusableCellWithIdentifier(QStringLiteral("row"));
        if (!cell)
            cell = new TableViewCell(QStringLiteral("row"));
        cell->textLabel()->setText(m_rows[path.row]);
        return cell;
    }
    void didSelectRowAtIndexPath(TableView *table, const IndexPath &path) override {
        table->deselectRowAtIndexPath(path, true);
        QPointer<ViewController> self(this);
        // Each alert and sheet reports the index of the button pressed through this, guarded
        // against the list controller being gone.
        auto report = [self](int index) {
            if (self)
                tip(self, QStringLiteral("按钮 %1").arg(index));
        };
        switch (path.row) {
        case 0:
            alertWithCallBackBlock(report, QStringLiteral("确定要退出当前用户吗？"), QString(),
                                   QStringLiteral("取消"), {QStringLiteral("退出")}, this);
            break;
        case 1:
            // Two alerts are opened one after the other from the same tap.
            alertWithCallBackBlock(report, QStringLiteral("第一个"), QStringLiteral("在下面"),
                                   QStringLiteral("OK"), {}, this);
            alertWithCallBackBlock(
                report, QStringLiteral("提示"),
                QStringLiteral("请在iPhone的“设置->隐私->相机”中打开本应用的访问权限"),
                QStringLiteral("取消"), {QStringLiteral("设置")}, this);
            break;
        case 2: {
            auto *sheet = new ActionSheet(QString(), QStringLiteral("取消"),
                                          {QStringLiteral("拍照"), QStringLiteral("从相册选择")});
            sheet->setClickedHandler(report);
            sheet->showInView(view()->window());
            break;
        }
        case 3:
            navigationController()->pushViewController(new TableDemo, true);
            break;
        case 4: {
            m_picker->setDataArray(personTypes());
            // this is only used after the guard confirms the controller still exists.
            m_picker->setAccountViewHandler([self, this](const IndexPath &chosen) {
                if (self)
                    tip(self, m_picker->dataArray().value(chosen.row).name);
            });
            m_picker->setShow(true);
            break;
        }
        case 5:
            navigationController()->pushViewController(new PagingDemo, true);
            break;
        case 6:
            navigationController()->pushViewController(new ControlsDemo, true);
            break;
        case 7:
            navigationController()->pushViewController(new AssetsDemo, true);
            break;
        case 8:
            navigationController()->pushViewController(new PhotoDemo, true);
            break;
        case 9:
            tip(this, QStringLiteral("请填写有效车牌"));
            break;
        case 10: {
            // The spinner hides itself after 1500 milliseconds.
            Hud::showSpinner(view()->window())->hideAfter(1500);
            break;
        }
        case 11: {
            StatusBanner &banner = StatusBanner::instance();
            banner.show(QStringLiteral("正在上传采集资料"), BannerStyle::Success, 0);
            banner.setActivityIndicator(true);
            // Ten progress steps 150 ms apart move the bar from 0.1 to 1.0, the last at 1500 ms,
            // before the final message at 1700 ms.
            for (int step = 1; step <= 10; ++step)
                banner.runLater(step * 150,
                                [step] { StatusBanner::instance().setProgress(step / 10.0f); });
            banner.runLater(1700, [] {
                StatusBanner::instance().setActivityIndicator(false); // the upload is over
                StatusBanner::instance().show(QStringLiteral("上传成功"), BannerStyle::Success,
                                              1500);
            });
            break;
        }
        default:
            break;
        }
    }

    QStringList m_rows;
    TableView *m_table = nullptr;
    AccountView *m_picker = nullptr;
};

} // namespace

ViewController *makeGalleryViewController() {
    // The root list sits in a NavigationController so navigationController() is available for the
    // rows that push demo screens.
    return new NavigationController(new GalleryViewController);
}

} // namespace kestrune::gallery
