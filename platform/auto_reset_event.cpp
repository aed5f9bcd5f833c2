#include "platform/auto_reset_event.h"
