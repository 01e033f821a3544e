#include "platform/QtText.h"
