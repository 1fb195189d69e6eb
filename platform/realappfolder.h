#pragma once
#include "platform/appfolder.h"

#include <functional>

namespace velmora {

// Where the work files live. A program run where it was built or copied to
// keeps them beside itself; an installed program (or one in a folder it
// cannot write) keeps them in the per-user data folder, whoever runs it:
// as root an installed program's folder is writable, and work files have no
// place there.
class RealAppFolder final : public AppFolder {
public:
    using WritableCheck = std::function<bool(const QString& dir)>;
    explicit RealAppFolder(QString programDir, WritableCheck writable = {});
    QString path() const override { return path_; }

    static bool isWritableDir(const QString& dir);
    // True when `programDir` is the bin folder of an installed tree: the
    // install rules put the desktop entry at a fixed place beside it, which a
    // build tree or a copied program does not have.
    static bool isInstalled(const QString& programDir);

private:
    QString path_;
};

} // namespace velmora
