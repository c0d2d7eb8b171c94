#include "platform/pixel_format.h"
