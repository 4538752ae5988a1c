#pragma once

// The socket between launches, in plain C++ without the toolkit: the launcher in front of the
// desktop program uses it as well.
#include <string>
#include <string_view>

namespace tarnwick::HandOverSocket {

// The socket's file name in its folder.
inline constexpr std::string_view name = TARNWICK_BUNDLE_ID ".socket";
// How long a launch waits for room in the running copy's queue.
inline constexpr int connectMilliseconds = 2000;
// The running copy may be busy for a few seconds, starting the web view say.
inline constexpr int answerMilliseconds = 10000;

enum class Outcome { answered, silent };

// The address of the socket in `folder`, whatever the length of the folder's path: an address
// too long for a socket names the folder through `folderFd`, a descriptor of it (O_PATH) that
// must stay open while the address is used. Empty when neither form fits.
std::string address(const std::string& folder, int folderFd);

// A new socket connected to the listening socket at `address` of a peer of this user; -1 with
// errno set when there is none. ETIMEDOUT: one listens there, but its queue stayed full.
int connectTo(const std::string& address);
// Binds a new listening socket at `address`, only this user may connect; -1 with errno set.
// Whatever lay there is replaced when it can be removed.
int listenAt(const std::string& address, int backlog);

// The other end of the connected socket `fd` runs as this user.
bool peerIsThisUser(int fd);

// Writes `line` and waits for the answer `expected`. Never raises SIGPIPE.
Outcome handOver(int fd, std::string_view line, std::string_view expected);

} // namespace tarnwick::HandOverSocket
