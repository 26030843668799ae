// SPDX-License-Identifier: Apache-2.0
#pragma once
// Everything the tests share: a capturing log sink and a temporary folder (optionally the home).
#include "support/CaptureLog.h"
#include "support/TempDir.h"
