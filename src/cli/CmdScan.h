// SPDX-License-Identifier: Apache-2.0
#pragma once
#include <functional>
#include <string>

// Called on the scan's worker thread whenever "veskar scan" enters a folder (its text as the progress
// shows it). The program leaves it empty; tests interrupt a scan at a known point with it.
void SetScanFolderHook(std::function<void(const std::string& folder)> hook);
