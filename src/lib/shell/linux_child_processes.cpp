/*
 * Scans the numbered folders of /proc and counts the processes whose stat line names this one as
 * parent. The wait repeats the whole scan every 10 ms until the count is zero or the time is up.
 */
#include "linux_child_processes.hpp"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace vimora::shell {

namespace {

struct ProcessStatus {
    char state = '?';
    long parent = -1;
};

// /proc/PID/stat is "PID (COMM) STATE PPID ...", where COMM may itself hold spaces and ")".
bool read_status(const std::filesystem::path& stat_file, ProcessStatus& status) {
    std::ifstream in(stat_file);
    std::string line;
    if (!std::getline(in, line)) return false;
    // Searching from the end survives a ")" in the name: "12 (a) b) S 7" leaves " S 7", read as
    // state S and parent 7.
    const auto close = line.rfind(')');
    if (close == std::string::npos) return false;
    std::istringstream rest(line.substr(close + 1));
    return static_cast<bool>(rest >> status.state >> status.parent);
}

}  // namespace

std::size_t count_running_children() {
    const long self = static_cast<long>(getpid());
    std::size_t running = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        ProcessStatus status;
        if (!read_status(entry.path() / "stat", status)) continue;  // gone meanwhile
        // An ended child keeps its entry as Z until it is reaped; counting it could hold the wait
        // until its limit.
        if (status.parent == self && status.state != 'Z' && status.state != 'X') ++running;
    }
    return running;
}

bool wait_for_children_to_exit(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (count_running_children() == 0) return true;
        // Tested after a scan, so a zero limit still counts once.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace vimora::shell
