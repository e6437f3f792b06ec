#pragma once
#include "jvr_browser/unicode_text.hpp"
