// codepage.cpp - CP932 <-> UTF-8. (stub)
#include "platform/codepage.h"
