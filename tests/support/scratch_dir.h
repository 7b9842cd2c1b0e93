#pragma once
// A scratch working directory for whole-program tests.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// A fresh empty directory (so no book file is found there), removed with its files.
class ScratchDir {
public:
    ScratchDir() {
        char templ[] = "/tmp/zandorth-test-XXXXXX";
        if (mkdtemp(templ)) path_ = templ;
    }
    ~ScratchDir() {
        if (path_.empty()) return;
        if (DIR* d = opendir(path_.c_str())) {
            while (dirent* e = readdir(d))
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                    unlink((path_ + "/" + e->d_name).c_str());
            closedir(d);
        }
        rmdir(path_.c_str());
    }
    const std::string& path() const { return path_; }
    void write(const std::string& name, const std::string& text) const {
        if (FILE* f = std::fopen((path_ + "/" + name).c_str(), "w")) {
            std::fputs(text.c_str(), f);
            std::fclose(f);
        }
    }

private:
    std::string path_;
};
