// codepage.h - conversions between the kit's code page (CP932) and UTF-8.
#pragma once
#include <cstddef>
