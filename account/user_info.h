#pragma once

// The signed-in user as read back from the stored login reply. Each value is taken as it
// stands in the reply (text, or a number when the server sends one); an invalid QVariant
// means none.

#include <QDataStream>
#include <QJsonValue>
#include <QVariant>

namespace kestrune {

class UserInfo {
public:
    UserInfo() = default;
    explicit UserInfo(const QJsonValue &dictionary); // initWithDictionary
    static UserInfo modelObjectWithDictionary(const QJsonValue &dictionary);

    QVariant userName() const { return m_userName; }
    QVariant showName() const { return m_showName; }
    QVariant headImage() const { return m_headImage; }
    QVariant sessionId() const { return m_sessionId; }
    QVariant userId() const { return m_userId; }

    void setUserName(const QVariant &value) { m_userName = value; }
    void setShowName(const QVariant &value) { m_showName = value; }
    void setHeadImage(const QVariant &value) { m_headImage = value; }
    void setSessionId(const QVariant &value) { m_sessionId = value; }
    void setUserId(const QVariant &value) { m_userId = value; }

    // Keyed coding of the five values by their names.
    friend QDataStream &operator<<(QDataStream &out, const UserInfo &info);
    friend QDataStream &operator>>(QDataStream &in, UserInfo &info);

private:
    QVariant m_userName;
    QVariant m_showName;
    QVariant m_headImage;
    QVariant m_sessionId;
    QVariant m_userId;
};

} // namespace kestrune
