#pragma once
#include <QString>

namespace velmora {

// Where the work files live.
class AppFolder {
public:
    virtual ~AppFolder() = default;
    virtual QString path() const = 0;
};

} // namespace velmora
