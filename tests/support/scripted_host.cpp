#include "scripted_host.h"
