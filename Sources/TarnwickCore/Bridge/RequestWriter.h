#pragma once

#include <QByteArray>

#include <chrono>
#include <functional>

namespace tarnwick {

// Writes `bytes` to a child's standard input `fd` until all are written, a write fails
// (the child stopped reading or exited), `deadline` passes or `cancelled` says so; the
// write never raises SIGPIPE in this process and never blocks past the deadline.
void writeRequest(int fd, const QByteArray& bytes, std::chrono::steady_clock::time_point deadline,
                  const std::function<bool()>& cancelled);

} // namespace tarnwick
