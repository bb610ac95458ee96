// A private temporary directory for one test, removed with everything in it.
#pragma once

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include <chrono>

namespace testsupport {

class TempDir {
public:
    TempDir()
    {
        static std::atomic<unsigned> counter{0};
        auto base = std::filesystem::temp_directory_path();
        auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        for (;;) {
            path_ = base / ("tunepack-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
            std::error_code ec;
            if (std::filesystem::create_directory(path_, ec))
                break;
        }
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    // The UTF-8 path of a file in the directory, for names outside ASCII as
    // platform::openfile takes them (file() gives the system's narrow form,
    // which on Windows is the ANSI code page and cannot spell most names).
    std::string utf8file(const std::string& utf8name) const
    {
        return (path_ / std::filesystem::u8path(utf8name)).u8string();
    }

    // Writes bytes to a file in the directory and returns its path.
    template <class ByteContainer>
    std::string write(const std::string& name, const ByteContainer& bytes) const
    {
        std::string p = file(name);
        std::ofstream out(p, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return p;
    }

    static std::vector<unsigned char> read(const std::string& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // The names of the entries of the directory (or of a directory in it).
    std::set<std::string> names(const std::string& subdir = "") const
    {
        std::set<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(subdir.empty() ? path_ : path_ / subdir))
            out.insert(e.path().filename().string());
        return out;
    }

private:
    std::filesystem::path path_;
};

} // namespace testsupport
