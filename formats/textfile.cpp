#include "formats/textfile.h"
