/*
 * Gives each test its own directory, made by mkdtemp under a base (the system temp directory by
 * default) and removed with everything in it when the object is destroyed. readBytes and
 * writeBytes read and replace a whole file as raw bytes, with no line-ending translation.
 */
#pragma once
// A fresh directory for one test, removed afterwards.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class TempDir {
public:
    explicit TempDir(const std::filesystem::path& base = std::filesystem::temp_directory_path())
    {
        // mkdtemp replaces the six trailing X characters in place, so the pattern must be a
        // writable buffer whose name ends in them.
        std::string pattern = (base / "nkdb-test-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Joins with a plain slash and no checks, so a name may also reach into a subdirectory.
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

inline std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
