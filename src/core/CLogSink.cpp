// SPDX-License-Identifier: Apache-2.0
#include "core/CLogSink.h"

#include <atomic>
#include <mutex>

namespace {
std::mutex g_sinkMutex;
std::atomic<ILogSink*> g_sink{nullptr};
} // namespace

void SetLogSink(ILogSink* sink) {
    // Taking the lock waits for a Write in progress, so the old sink may be destroyed afterwards.
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    g_sink.store(sink);
}

ILogSink* GetLogSink() { return g_sink.load(); }

void LogWrite(const std::string& text) {
    if (g_sink.load() == nullptr) return;
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    if (ILogSink* sink = g_sink.load()) sink->Write(text);
}
