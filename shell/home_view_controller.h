#pragma once

#include <QList>
#include <QPointer>

#include "platform/scroll_view.h"
#include "platform/view_controller.h"
#include "shell/advert_list.h"
#include "shell/banner_view.h"

namespace kestrune {

class Button;

namespace shell {

// The home screen ("RootVVCC"): the title "Kestrune", the advert banner, a row of four
// inactive buttons and four circular tiles that open the main screens. Named as the
// platform's screen base, so it lives in the shell's own namespace.
class ViewController : public kestrune::ViewController {
    Q_OBJECT
public:
    explicit ViewController(QObject *parent = nullptr);

    ScrollView *scrollView() const { return m_scrollView; }
    BannerView *bannerView() const { return m_bannerView; }
    // Tags 99..102 and 999..1002.
    QList<Button *> rowButtons() const { return m_rowButtons; }
    QList<Button *> tiles() const { return m_tiles; }

    // Opens the screen of a tile's tag.
    void functionBtnClick(int tag);
    void request_Advertising();
    // Shows the adverts of a reply's "data" (left as it is when not a list).
    void showAdverts(const QVariant &data);

protected:
    void viewDidLoad() override;
    void configView() override;

private:
    QPointer<ScrollView> m_scrollView;
    QPointer<BannerView> m_bannerView;
    QList<Button *> m_rowButtons;
    QList<Button *> m_tiles;
    AdvertPages m_adverts;
};

// The navigation stack of the home screen, as the login screen installs it.
kestrune::ViewController *instantiateRootScene();

} // namespace shell
} // namespace kestrune
