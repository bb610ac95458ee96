#include "platform/tempfile.h"

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

#include "interrupt.h"

namespace platform {

FilePtr opentempfile()
{
    std::error_code ec;
    std::string dir = std::filesystem::temp_directory_path(ec).string();
    if (ec || dir.empty())
        dir = "/tmp";
    std::string name = dir + "/tunepack-XXXXXX";
    std::vector<char> buf(name.begin(), name.end());
    buf.push_back('\0');

    // mkstemp creates the file with mode 0600; unlinking it at once leaves
    // an open file that no other process can reach by name and that the
    // system removes when it is closed, also when the program is killed.
    int fd = -1;
    {
        // No signal that ends the program comes between the two.
        InterruptsHeld held;
        fd = mkstemp(buf.data());
        if (fd >= 0)
            unlink(buf.data());
    }
    if (fd < 0)
        return nullptr;
    FilePtr file(fdopen(fd, "w+b"));
    if (!file) {
        int saved = errno;
        close(fd);
        errno = saved;
    }
    return file;
}

} // namespace platform
