#pragma once

// What the application server's endpoints share: the folder they live under and the answer
// to a change the store could not keep.

#include <QString>

#include "tools/devserver/dev_http_server.h"

namespace kestrune::devserver {

inline const QString kApi = QStringLiteral("/kvrx/");

// A change the store could not keep (a full disk, a broken database): code 0, never a
// success.
inline Reply storeFailed() {
    return Reply::refused(QStringLiteral("服务器保存数据失败，请稍后再试"), 0);
}

} // namespace kestrune::devserver
