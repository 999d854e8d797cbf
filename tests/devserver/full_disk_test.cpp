// A full disk: a login, a registration and an upload each answer an error (code 0), and
// the store is whole after a restart. Runs as root (as CI does), on a small tmpfs.
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/devserver/form_post.h"

namespace kestrune::test {
namespace {

using test::DevServer;
using test::FormFile;
using test::loginFields;
using test::postForm;

// A tmpfs of a few megabytes, mounted for the test's life.
class SmallDisk {
public:
    // Without root or a valid temporary directory this returns false, and m_mounted stays false,
    // so the destructor does not unmount.
    bool mount() {
        if (::geteuid() != 0 || !m_dir.isValid())
            return false;
        // A 6 MB tmpfs over the temporary directory; the mount counts as done only when the
        // command exits with status 0.
        m_mounted = QProcess::execute(QStringLiteral("mount"),
                                      {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                       QStringLiteral("-o"), QStringLiteral("size=6m,mode=0700"),
                                       QStringLiteral("tmpfs"), m_dir.path()}) == 0;
        return m_mounted;
    }
    ~SmallDisk() {
        // The -l flag detaches the mount even while files in it are still open.
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_dir.path()});
    }
    QString path() const { return m_dir.path(); }

    // Writes a filler file until the disk is full.
    void fill() {
        QFile filler(fillerPath());
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(64 * 1024, 'x');
        // Writes 64 KB blocks until a write comes up short or a flush fails, then 512-byte blocks,
        // so the space left is smaller than one small block rather than smaller than 64 KB.
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        const QByteArray small(512, 'x');
        while (filler.write(small) == small.size() && filler.flush()) {
        }
    }
    // Freeing the filler gives the restarted server room to start and to take the checks that
    // follow.
    void makeRoom() { QFile::remove(fillerPath()); }

private:
    QString fillerPath() const { return m_dir.path() + QStringLiteral("/filler"); }
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

// The phone number doubles as the user name, and every account made this way gets the password
// full_disk1.
QList<QPair<QString, QString>> registration(const QString &userName) {
    return {{"username", userName},
            {"password", "full_disk1"},
            {"telNumber", userName},
            {"showname", QStringLiteral("吴十")}};
}

TEST(DevServerFullDisk, ChangesAnswerAnErrorAndTheStoreStaysWhole) {
    SmallDisk disk;
    if (!disk.mount())
        GTEST_SKIP() << "needs root to mount a small tmpfs (CI runs as root)";
    const QString data = disk.path() + QStringLiteral("/data");
    DevServer server;
    // The data directory lies on the small tmpfs, so the server's store fills up along with the
    // filler.
    ASSERT_TRUE(server.startIn(data)) << qPrintable(server.errorText());
    // Something kept before the disk filled up.
    ASSERT_EQ(postForm(server, QStringLiteral("/kvrx/UserDo/register.do"),
                       registration(QStringLiteral("13500001111")))
                  .value("code")
                  .toInt(),
              1);

    // From here on the store has no room for any write the server tries.
    disk.fill();
    const QJsonObject login =
        postForm(server, QStringLiteral("/kvrx/User/Login.do"),
                 loginFields(QStringLiteral("13800138000"), QStringLiteral("kestrune")));
    // Even a login is expected to answer code 0 with a non-empty message while the disk is full.
    EXPECT_EQ(login.value("code").toInt(), 0);
    EXPECT_FALSE(login.value("msg").toString().isEmpty());
    const QJsonObject registered = postForm(server, QStringLiteral("/kvrx/UserDo/register.do"),
                                            registration(QStringLiteral("13500002222")));
    EXPECT_EQ(registered.value("code").toInt(), 0);
    const QJsonObject upload =
        postForm(server, QStringLiteral("/kvrx/CarStatic/createApp.do"),
                 {{"carCode", QStringLiteral("粤B00001")}},
                 {FormFile{QStringLiteral("img1"), QStringLiteral("photo.jpg"),
                           QByteArray(2500 * 1024, '\x7f')}});
    EXPECT_EQ(upload.value("code").toInt(), 0);

    disk.makeRoom();
    ASSERT_TRUE(server.restart()) << qPrintable(server.errorText());
    // Both the demo account and the account registered before the fill must still log in with code
    // 1 after the restart.
    for (const auto &[user, password] :
         {std::pair{"13800138000", "kestrune"}, std::pair{"13500001111", "full_disk1"}}) {
        EXPECT_EQ(postForm(server, QStringLiteral("/kvrx/User/Login.do"),
                           loginFields(QString::fromLatin1(user), QString::fromLatin1(password)))
                      .value("code")
                      .toInt(),
                  1)
            << user;
    }
    // The refused registration left no account; its user id was not spent either.
    EXPECT_EQ(postForm(server, QStringLiteral("/kvrx/User/Login.do"),
                       loginFields(QStringLiteral("13500002222"), QStringLiteral("full_disk1")))
                  .value("code")
                  .toInt(),
              2);
    const QJsonObject again = postForm(server, QStringLiteral("/kvrx/UserDo/register.do"),
                                       registration(QStringLiteral("13500002222")));
    // The second attempt must get id 101, the id the refused registration would have taken.
    EXPECT_EQ(again.value("data").toObject().value("userid").toInteger(), 101);
    // No record and no photo, whole or half, of the refused upload.
    EXPECT_EQ(server.records().size(), 0);
    // Hidden files are listed too, so a half-written temporary file left in records also fails the
    // check.
    QDirIterator photos(data + QStringLiteral("/records"), QDir::Files | QDir::Hidden);
    // The message, and with it next(), is evaluated only when the check fails, so it names the
    // first file found.
    EXPECT_FALSE(photos.hasNext()) << qPrintable(photos.next());
    // The server stops while the tmpfs is still mounted, before SmallDisk's destructor unmounts
    // it.
    server.stop();
}

} // namespace
} // namespace kestrune::test
