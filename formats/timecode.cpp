#include "formats/timecode.h"
