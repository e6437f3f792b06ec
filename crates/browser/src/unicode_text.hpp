#pragma once
#include "jvr_ipc/unicode_text.hpp"
