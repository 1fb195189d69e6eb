#include "formats/workfiles.h"
