#include "formats/srt.h"
