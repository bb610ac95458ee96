// mtools and dosfstools in the tests: independent makers and readers of
// floppy disk images. testsupport_disktools(target) in CMake names the
// ones that are installed; a test that needs one skips without it:
//
//     if (const char* missing = testsupport::missingdisktool())
//         GTEST_SKIP() << missing;
#pragma once

#include <string>
#include <vector>

#include "testsupport/process.h"

namespace testsupport {

#ifndef MFORMAT_EXE
#define MFORMAT_EXE ""
#endif
#ifndef MCOPY_EXE
#define MCOPY_EXE ""
#endif
#ifndef MDIR_EXE
#define MDIR_EXE ""
#endif
#ifndef MMD_EXE
#define MMD_EXE ""
#endif
#ifndef MDEL_EXE
#define MDEL_EXE ""
#endif
#ifndef FSCK_FAT_EXE
#define FSCK_FAT_EXE ""
#endif
#ifndef MKFS_FAT_EXE
#define MKFS_FAT_EXE ""
#endif

struct DiskTools {
    std::string mformat = MFORMAT_EXE, mcopy = MCOPY_EXE, mdir = MDIR_EXE, mmd = MMD_EXE, mdel = MDEL_EXE;
    std::string fsck = FSCK_FAT_EXE, mkfs = MKFS_FAT_EXE;
};

inline const DiskTools& disktools()
{
    static const DiskTools tools;
    return tools;
}

// Why the tests of disk images with other tools cannot run here, or null.
inline const char* missingdisktool()
{
    const DiskTools& t = disktools();
    if (t.mformat.empty() || t.mcopy.empty() || t.mdir.empty() || t.mmd.empty() || t.mdel.empty())
        return "needs mtools (mformat, mcopy, mdir, mmd, mdel), which are not installed";
    if (t.fsck.empty() || t.mkfs.empty())
        return "needs dosfstools (fsck.fat, mkfs.fat), which are not installed";
    return nullptr;
}

// Runs one of the tools; mtools take any geometry the image gives.
inline Ran disktool(const std::string& tool, std::vector<std::string> args)
{
    return run(Run(tool, std::move(args), {}, {{"MTOOLS_SKIP_CHECK", "1"}}));
}

// fsck.fat -n on an image: "" when it finds nothing wrong, else its report.
inline std::string fsckproblems(const std::string& image)
{
    const Ran r = disktool(disktools().fsck, {"-n", image});
    return r.status == 0 ? std::string() : "fsck.fat status " + std::to_string(r.status) + ":\n" + r.out + r.err;
}

// The free bytes mdir reports for an image ("729 088 bytes free"); -1 when
// it says none.
inline long long mdirfree(const std::string& image)
{
    const Ran r = disktool(disktools().mdir, {"-i", image, "::"});
    const std::size_t end = r.out.find(" bytes free");
    if (r.status != 0 || end == std::string::npos)
        return -1;
    std::size_t start = r.out.rfind('\n', end);
    start = start == std::string::npos ? 0 : start + 1;
    std::string digits;
    for (std::size_t i = start; i < end; ++i)
        if (r.out[i] >= '0' && r.out[i] <= '9')
            digits += r.out[i];
    return digits.empty() ? -1 : std::stoll(digits);
}

} // namespace testsupport
