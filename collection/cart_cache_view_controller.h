#pragma once

// The screen "车辆采集缓存": the records of the cache archive, read afresh on every show.
// A row opens the record's detail, swipes to delete, and uploads its record; "一键删除"
// deletes every record and "一键上传" sends them all one after another.
//
// Every change of the archive goes through CartCacheArchive by uuid, and every upload
// through CartUploadService, so records cached by the capture screen meanwhile are never
// dropped and an upload outlives its row and this screen. The navigation controller keeps
// the screen while a bulk upload runs, so the next visit shows it going on.

#include <QList>

#include "collection/cart_static.h"
#include "platform/table_view.h"
#include "platform/view_controller.h"

namespace kestrune {

class Button;

class CartCacheViewController : public ViewController,
                                public TableViewDataSource,
                                public TableViewDelegate {
    Q_OBJECT
public:
    static constexpr int kDeleteAllTag = 99;
    static constexpr int kUploadAllTag = 100;

    explicit CartCacheViewController(QObject *parent = nullptr);

    const QList<CartStatic> &dataArray() const { return m_dataArray; }
    TableView *tableView() const { return m_tableView; }
    Button *allUploadButton() const { return m_allUploadBtn; }
    Button *deleteAllButton() const { return m_deleteAllBtn; }

    // Both bottom buttons (by tag).
    void uploadBtnclick(int tag);

    // Table data source and delegate.
    int numberOfRowsInSection(TableView *table, int section) override;
    TableViewCell *cellForRowAtIndexPath(TableView *table, const IndexPath &path) override;
    bool canEditRowAtIndexPath(TableView *, const IndexPath &) override { return true; }
    void commitDeleteForRowAtIndexPath(TableView *table, const IndexPath &path) override;
    qreal heightForRowAtIndexPath(TableView *, const IndexPath &) override;
    void didSelectRowAtIndexPath(TableView *table, const IndexPath &path) override;

protected:
    void configView() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void readArchive();
    void layoutViews();
    int rowOfUuid(const QString &uuid) const;
    void recordUploaded(const QString &uuid);
    void deleteAll();

    QList<CartStatic> m_dataArray;
    TableView *m_tableView = nullptr;
    Button *m_allUploadBtn = nullptr;
    Button *m_deleteAllBtn = nullptr;
};

} // namespace kestrune
