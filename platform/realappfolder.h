#pragma once
#include "platform/appfolder.h"

#include <functional>

namespace velmora {

// The folder that holds the program; when it is not writable (an installed
// program), one per-user data folder instead.
class RealAppFolder final : public AppFolder {
public:
    using WritableCheck = std::function<bool(const QString& dir)>;
    explicit RealAppFolder(QString programDir, WritableCheck writable = {});
    QString path() const override { return path_; }

    static bool isWritableDir(const QString& dir);

private:
    QString path_;
};

} // namespace velmora
